#pragma once
// EdfConverter: a plain-function EDF+ exporter of one recording of the
// recording store. It writes the stored values without scaling (VY7
// recordings lose the 32768 offset, except Pulse and 1-Hz channels), covers
// the whole recording from its device start, offers every channel but
// Impedance (32), reports progress through its own callback and no errors:
// results are the only outcome. Seconds the recording lacks are written as 0
// with one "Data gap" annotation each.
//
// Sequence: create, set the callback, set the paths (opens the recording),
// list the channels, convert, destroy. Every function accepts a null object
// and then does nothing and returns false or null. Arrays handed out stay
// owned by the object until its next listing or its destruction. One thread
// uses an object at a time. C++ callers use CConvertEdfHandle.

#include "plugins/edfconverter/edfconverter_export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct CConvertEDF;

// One offered channel; 56 bytes, no padding.
struct EDF_ConvertChnInfo {
    int code;       // channel code
    int rate;       // samples per second
    char label[32]; // the channel head's label (NUL-padded bytes as stored)
    char unit[16];  // the channel head's unit
};

// Called after each written 60-s block with (60 x block, total seconds).
typedef void (*ConvertEdfCallBack)(int secondsDone, int totalSeconds);

// A new object, or null when memory is exhausted.
EDFCONVERTER_EXPORT struct CConvertEDF* Convert_EDF_CreateObject(void);

// Closes the recording and frees the object with its arrays; null is ignored.
EDFCONVERTER_EXPORT void Convert_EDF_DestroyObject(struct CConvertEDF* obj);

// Keeps both paths and opens the recording read-only unless it is open
// already, then collects its channels again. False when it cannot be opened.
EDFCONVERTER_EXPORT bool Convert_EDF_SetPath(struct CConvertEDF* obj, const wchar_t* recordingFolder,
                                             const wchar_t* edfPath);

// Sets *count to the number of offered channels and returns them; null and 0
// when the object is not open or holds no channel.
EDFCONVERTER_EXPORT struct EDF_ConvertChnInfo* Convert_EDF_GetAllChnInfo(struct CConvertEDF* obj, int* count);

// Writes the EDF+ file with the first channel of each listed code. True when
// the file is complete; false for a null object, a null or empty list, no
// listed channel, a closed object or a file that cannot be written (then no
// file is left behind).
EDFCONVERTER_EXPORT bool Convert_EDF_Go(struct CConvertEDF* obj, const int* codes, int count);

// Keeps the callback (null for none); returns the object.
EDFCONVERTER_EXPORT struct CConvertEDF* Convert_EDF_SetCallBack(struct CConvertEDF* obj,
                                                                ConvertEdfCallBack callback);

#ifdef __cplusplus
} // extern "C"
static_assert(sizeof(EDF_ConvertChnInfo) == 56, "EDF_ConvertChnInfo is 56 bytes");
#endif
