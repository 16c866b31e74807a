/*
 * Puts a plain function interface over one CLegacyImport per opaque object: create, open, query or
 * convert, then free. Calls that can throw are caught here, and the results of a conversion reach
 * the caller through the callback given at opening.
 */
#include "plugins/legacyimport/LegacyImport.h"

#include "plugins/common/CPluginText.h"

#include <new>

using QEL::VY7::Plugins::CPluginText;

struct COldFileConvert {
    QEL::VY7::Plugins::Legacy::CLegacyImport import;
};

// No exception leaves the library: a failure is a false or null result.

COldFileConvert* OldFile_Convert_CreateObject(void) {
    try {
        // nothrow covers only the allocation; an exception from the CLegacyImport constructor
        // still needs the catch below.
        return new (std::nothrow) COldFileConvert;
    } catch (...) {
        return nullptr;
    }
}

void OldFile_Convert_FreeObject(COldFileConvert* obj) {
    delete obj;
}

bool OldFile_Convert_Open(COldFileConvert* obj, const wchar_t* path, ProgressCallBack callback, void* user) {
    try {
        return obj != nullptr && obj->import.Open(CPluginText::WidePath(path).string(), callback, user);
    } catch (...) {
        return false;
    }
}

bool OldFile_Convert_GetPatientInfo(COldFileConvert* obj, void* destination, int size) {
    return obj != nullptr && obj->import.PatientInfo(destination, size);
}

// True means only that the object was not null; a failed conversion also returns true.
bool OldFile_Convert_Go(COldFileConvert* obj, const wchar_t* destinationFolder) {
    if (obj == nullptr)
        return false;
    try {
        obj->import.Go(CPluginText::WidePath(destinationFolder));
    } catch (...) {
        // The outcome has gone through the callback where it could.
    }
    return true;
}

bool OldFile_Convert_GetDeviceType(COldFileConvert* obj, int* out) {
    if (obj == nullptr)
        return false;
    if (out != nullptr)
        *out = obj->import.DeviceType();
    // A null out is accepted and still gives true.
    return true;
}
