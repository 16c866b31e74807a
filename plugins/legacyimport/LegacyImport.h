#pragma once
// LegacyImport: converts a recording of the maker's older device format,
// read through DeviceBridge, into a recording with its sleep stages and
// respiratory events in the study's personal database (the destination's
// parent folder + "/PersonalDB"). Plain functions over an opaque object (C++
// callers use CLegacyImport of the core); every function returns false for a
// null object, the free function accepts null and closes the reader's handle.

#include "plugins/common/ProgressCallBack.h"
#include "plugins/legacyimport/core/CLegacyImport.h"
#include "plugins/legacyimport/legacyimport_export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct COldFileConvert;

LEGACYIMPORT_EXPORT struct COldFileConvert* OldFile_Convert_CreateObject(void);
LEGACYIMPORT_EXPORT void OldFile_Convert_FreeObject(struct COldFileConvert* obj);
// Opens the old file through the configured reader; (1031, 2, 0) when it cannot.
LEGACYIMPORT_EXPORT bool OldFile_Convert_Open(struct COldFileConvert* obj, const wchar_t* path,
                                              ProgressCallBack callback, void* user);
// Copies min(size, 644) bytes of the patient block.
LEGACYIMPORT_EXPORT bool OldFile_Convert_GetPatientInfo(struct COldFileConvert* obj, void* destination,
                                                        int size);
// Converts into a new recording folder; the outcome goes through the callback.
LEGACYIMPORT_EXPORT bool OldFile_Convert_Go(struct COldFileConvert* obj, const wchar_t* destinationFolder);
// The device type code found at opening.
LEGACYIMPORT_EXPORT bool OldFile_Convert_GetDeviceType(struct COldFileConvert* obj, int* out);

#ifdef __cplusplus
} // extern "C"
#endif
