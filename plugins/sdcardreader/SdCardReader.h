#pragma once
// SdCardReader: lists and converts the records of a VY7 recorder's SD card
// through plain functions over an opaque object (C++ callers use CSdCard of
// the core). Every function takes the object first and returns false or null
// for a null object; the free function accepts null. The listing and event
// arrays handed out stay owned by the library: each sits in a process-wide
// slot freed by the next VY7_SD_Down_FreeObject (of any object, also a null
// one) and replaced by the next listing of its kind. Outcomes of the index
// read and the conversion also go through the host's callback.

#include "plugins/common/ProgressCallBack.h"
#include "plugins/sdcardreader/core/SdCardTypes.h"
#include "plugins/sdcardreader/sdcardreader_export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct CDownloadSD;

SDCARDREADER_EXPORT struct CDownloadSD* VY7_SD_Down_CreateObject(void);
SDCARDREADER_EXPORT void VY7_SD_Down_FreeObject(struct CDownloadSD* obj);
// Reads the index; true with *count records (newest first, at most 101).
SDCARDREADER_EXPORT bool VY7_SD_Down_GetIdxInfo(struct CDownloadSD* obj, const wchar_t* indexPath,
                                                struct SD_IdxInfo** out, int* count,
                                                ProgressCallBack callback, void* user);
// Selects the record and returns its events; false when it is not listed.
SDCARDREADER_EXPORT bool VY7_SD_Down_GetEvent(struct CDownloadSD* obj, int recordNumber,
                                              struct SD_EventInfo** out, int* count);
// Selects the record and copies at most 512 bytes of its patient block.
SDCARDREADER_EXPORT bool VY7_SD_Down_GetOnePatientInfo(struct CDownloadSD* obj, int recordNumber,
                                                       void* destination, int size);
// Selects the record and returns its channel codes (object-owned).
SDCARDREADER_EXPORT bool VY7_SD_Down_GetIdxChannelInfo(struct CDownloadSD* obj, int recordNumber, int** codes,
                                                       int* count);
// The card's device code and its 32 device-text bytes with a terminating 0
// (object-owned, *length 33).
SDCARDREADER_EXPORT bool VY7_SD_Down_GetDeviceInfo(struct CDownloadSD* obj, int* deviceCode, char** text,
                                                   int* length);
// Converts the selected record with the listed channels into a new recording.
SDCARDREADER_EXPORT bool VY7_SD_Down_DownLoadFile(struct CDownloadSD* obj, const wchar_t* destinationFolder,
                                                  void* reserved, const int* codes, int count);
// Copies the record unconverted to prefix + "Data.idx" and prefix + "Data.000" ...
SDCARDREADER_EXPORT bool VY7_SD_Down_DownLoadFileBK(struct CDownloadSD* obj, const wchar_t* destinationPrefix,
                                                    int recordNumber);

#ifdef __cplusplus
} // extern "C"
#endif
