/*
 * Wraps a CConvertEDF and its session behind plain C functions. Each call checks its object
 * pointer first, then forwards to the session. Calls that can fail run inside a catch-all, so C
 * callers see false or null in place of an exception.
 */
#include "plugins/edfconverter/EdfConverter.h"

#include "plugins/common/CPluginText.h"
#include "plugins/edfconverter/internal/CConvertSession.h"

#include <new>

using QEL::VY7::Plugins::CPluginText;

// No exception leaves the library: a failure is a false or null result.

CConvertEDF* Convert_EDF_CreateObject(void) {
    try {
        // nothrow covers only this allocation; the session's constructor allocates too and may
        // still throw, hence the try.
        return new (std::nothrow) CConvertEDF;
    } catch (...) {
        return nullptr;
    }
}

void Convert_EDF_DestroyObject(CConvertEDF* obj) {
    delete obj;
}

bool Convert_EDF_SetPath(CConvertEDF* obj, const wchar_t* recordingFolder, const wchar_t* edfPath) {
    try {
        return obj != nullptr &&
               obj->session.SetPath(CPluginText::WidePath(recordingFolder), CPluginText::WidePath(edfPath));
    } catch (...) {
        return false;
    }
}

EDF_ConvertChnInfo* Convert_EDF_GetAllChnInfo(CConvertEDF* obj, int* count) {
    // Cleared before the null checks, so a refused call also reports 0 channels.
    if (count != nullptr)
        *count = 0;
    if (obj == nullptr || count == nullptr)
        return nullptr;
    try {
        return obj->session.GetAllChnInfo(*count);
    } catch (...) {
        *count = 0;
        return nullptr;
    }
}

bool Convert_EDF_Go(CConvertEDF* obj, const int* codes, int count) {
    try {
        return obj != nullptr && obj->session.Go(codes, count);
    } catch (...) {
        return false;
    }
}

CConvertEDF* Convert_EDF_SetCallBack(CConvertEDF* obj, ConvertEdfCallBack callback) {
    if (obj != nullptr)
        obj->session.SetCallBack(callback);
    return obj;
}
