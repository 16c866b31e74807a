#pragma once
// TfCardReader: lists and converts the records of the WM5 recorder's TF card
// through plain functions over an opaque object (C++ callers use CTfCard of
// the core). Every function takes the object first and returns false or null
// for a null object; the free function accepts null and also frees the
// process-wide listing array. Outcomes also go through the host's callback.

#include "plugins/common/ProgressCallBack.h"
#include "plugins/tfcardreader/core/CTfCard.h"
#include "plugins/tfcardreader/tfcardreader_export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct CDownloadTF;

TFCARDREADER_EXPORT struct CDownloadTF* WM5_TF_Down_CreateObject(void);
TFCARDREADER_EXPORT void WM5_TF_Down_FreeObject(struct CDownloadTF* obj);
// Reads the index; true with *count records (newest first, at most 129).
TFCARDREADER_EXPORT bool WM5_TF_Down_GetIdxInfo(struct CDownloadTF* obj, const wchar_t* indexPath,
                                                struct TF_IdxInfo** out, int* count,
                                                ProgressCallBack callback, void* user);
// out[0] the device code, then 32 bytes of device text (36 bytes in all).
TFCARDREADER_EXPORT bool WM5_TF_Down_GetDeviceInfo(struct CDownloadTF* obj, int* out);
// Converts the record into a new recording; the outcome goes through the callback.
TFCARDREADER_EXPORT bool WM5_TF_Down_DownLoadFile(struct CDownloadTF* obj, const wchar_t* destinationFolder,
                                                  int recordNumber);

#ifdef __cplusplus
} // extern "C"
#endif
