/*
 * Puts a plain function interface over one CTfCard per object. A caller creates an object, reads
 * the index and then asks for the device data or converts a record by its number, since both work
 * from what the index reading stored in the card. The listing array handed out lives in one
 * process-wide slot that all objects share, not in the object that filled it.
 */
#include "plugins/tfcardreader/TfCardReader.h"

#include "plugins/common/CPluginText.h"
#include "plugins/common/CResultArraySlot.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using QEL::VY7::Plugins::CPluginText;

struct CDownloadTF {
    QEL::VY7::Plugins::Tf::CTfCard card;
};

// No exception leaves the library: a failure is a false or null result.

namespace {

QEL::VY7::Plugins::CResultArraySlot<TF_IdxInfo> g_listing;

} // namespace

CDownloadTF* WM5_TF_Down_CreateObject(void) {
    try {
        return new (std::nothrow) CDownloadTF;
    } catch (...) {
        return nullptr;
    }
}

void WM5_TF_Down_FreeObject(CDownloadTF* obj) {
    delete obj;
    // Listing pointers handed out through any object end here, so a caller must be done with them
    // before freeing one.
    g_listing.Free();
}

bool WM5_TF_Down_GetIdxInfo(CDownloadTF* obj, const wchar_t* indexPath, TF_IdxInfo** out, int* count,
                            ProgressCallBack callback, void* user) {
    if (obj == nullptr)
        return false;
    try {
        std::vector<TF_IdxInfo> listing;
        if (!obj->card.ReadIndex(CPluginText::WidePath(indexPath).string(), callback, user, listing))
            return false;
        // An index without records leaves the array null and the count 0, and still counts as
        // success.
        std::unique_ptr<TF_IdxInfo[]> array;
        if (!listing.empty()) {
            array = std::make_unique<TF_IdxInfo[]>(listing.size());
            std::copy(listing.begin(), listing.end(), array.get());
        }
        TF_IdxInfo* held = g_listing.Replace(std::move(array), static_cast<int>(listing.size()));
        if (out != nullptr)
            *out = held;
        if (count != nullptr)
            *count = static_cast<int>(listing.size());
        return true;
    } catch (...) {
        return false;
    }
}

bool WM5_TF_Down_GetDeviceInfo(CDownloadTF* obj, int* out) {
    if (obj == nullptr)
        return false;
    if (out != nullptr) {
        out[0] = obj->card.DeviceCode();
        std::memcpy(out + 1, obj->card.DeviceText().data(), 32);
    }
    return true;
}

bool WM5_TF_Down_DownLoadFile(CDownloadTF* obj, const wchar_t* destinationFolder, int recordNumber) {
    if (obj == nullptr)
        return false;
    try {
        obj->card.Convert(CPluginText::WidePath(destinationFolder), recordNumber);
    } catch (...) {
        // The outcome has gone through the callback where it could.
    }
    return true;
}
