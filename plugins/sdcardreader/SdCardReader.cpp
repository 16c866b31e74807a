/*
 * Puts a plain function interface over the card reader: each call checks the object, forwards to
 * its card and turns the result into raw pointers, counts and a bool. The calls depend on state
 * the card keeps between them. Reading the index comes first, then a call with a record number
 * selects a record, and VY7_SD_Down_DownLoadFile, which takes no number, converts the selected
 * one. Listings and events are copied into slots shared by all objects, while channel codes and
 * device text live in the object.
 */
#include "plugins/sdcardreader/SdCardReader.h"

#include "plugins/common/CPluginText.h"
#include "plugins/common/CResultArraySlot.h"
#include "plugins/sdcardreader/core/CSdCard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

using QEL::VY7::Plugins::CPluginText;
using QEL::VY7::Plugins::CResultArraySlot;

// Hosts see only a pointer to this type, so its members can change without touching the interface.
// The codes and text are buffers behind pointers handed out, and end with the object.
struct CDownloadSD {
    QEL::VY7::Plugins::Sd::CSdCard card;
    std::vector<int> codes;
    std::array<char, 33> text{};
};

// No exception leaves the library: a failure is a false or null result.

namespace {

CResultArraySlot<SD_IdxInfo> g_listing;
CResultArraySlot<SD_EventInfo> g_events;

// Copies the items because the caller's vector ends with the call. The array is complete before
// the slot is touched, so a failed allocation leaves the previous one in place.
template <typename T>
T* Publish(CResultArraySlot<T>& slot, const std::vector<T>& items) {
    if (items.empty())
        return slot.Replace(nullptr, 0);
    auto array = std::make_unique<T[]>(items.size());
    std::copy(items.begin(), items.end(), array.get());
    return slot.Replace(std::move(array), static_cast<int>(items.size()));
}

} // namespace

CDownloadSD* VY7_SD_Down_CreateObject(void) {
    try {
        // The nothrow form covers only the allocation; the catch is for exceptions from the
        // members' constructors.
        return new (std::nothrow) CDownloadSD;
    } catch (...) {
        return nullptr;
    }
}

void VY7_SD_Down_FreeObject(CDownloadSD* obj) {
    delete obj;
    g_listing.Free();
    g_events.Free();
}

bool VY7_SD_Down_GetIdxInfo(CDownloadSD* obj, const wchar_t* indexPath, SD_IdxInfo** out, int* count,
                            ProgressCallBack callback, void* user) {
    if (obj == nullptr)
        return false;
    try {
        std::vector<SD_IdxInfo> listing;
        // On failure the slot, *out and *count stay as they were, so the outputs count only after
        // true.
        if (!obj->card.ReadIndex(CPluginText::WidePath(indexPath).string(), callback, user, listing))
            return false;
        SD_IdxInfo* array = Publish(g_listing, listing);
        if (out != nullptr)
            *out = array;
        if (count != nullptr)
            *count = static_cast<int>(listing.size());
        return true;
    } catch (...) {
        return false;
    }
}

bool VY7_SD_Down_GetEvent(CDownloadSD* obj, int recordNumber, SD_EventInfo** out, int* count) {
    if (out != nullptr)
        *out = nullptr;
    if (count != nullptr)
        *count = 0;
    if (obj == nullptr)
        return false;
    try {
        std::vector<SD_EventInfo> events;
        if (!obj->card.Events(recordNumber, events))
            return false;
        SD_EventInfo* array = Publish(g_events, events);
        if (out != nullptr)
            *out = array;
        if (count != nullptr)
            *count = static_cast<int>(events.size());
        return true;
    } catch (...) {
        return false;
    }
}

bool VY7_SD_Down_GetOnePatientInfo(CDownloadSD* obj, int recordNumber, void* destination, int size) {
    try {
        return obj != nullptr && obj->card.PatientBlock(recordNumber, destination, size);
    } catch (...) {
        return false;
    }
}

bool VY7_SD_Down_GetIdxChannelInfo(CDownloadSD* obj, int recordNumber, int** codes, int* count) {
    if (codes != nullptr)
        *codes = nullptr;
    if (count != nullptr)
        *count = 0;
    if (obj == nullptr)
        return false;
    try {
        if (!obj->card.ChannelCodes(recordNumber, obj->codes))
            return false;
        // The pointer leads into the object's vector, so the next call on the same object may move
        // or overwrite the codes.
        if (codes != nullptr)
            *codes = obj->codes.empty() ? nullptr : obj->codes.data();
        if (count != nullptr)
            *count = static_cast<int>(obj->codes.size());
        return true;
    } catch (...) {
        return false;
    }
}

bool VY7_SD_Down_GetDeviceInfo(CDownloadSD* obj, int* deviceCode, char** text, int* length) {
    if (obj == nullptr)
        return false;
    if (deviceCode != nullptr)
        *deviceCode = obj->card.DeviceCode();
    // The 32 bytes need not contain a terminator, so one is added behind them. The reported length
    // is the array size, not the length of the string.
    std::memcpy(obj->text.data(), obj->card.DeviceText().data(), 32);
    obj->text[32] = '\0';
    if (text != nullptr)
        *text = obj->text.data();
    if (length != nullptr)
        *length = static_cast<int>(obj->text.size());
    return true;
}

bool VY7_SD_Down_DownLoadFile(CDownloadSD* obj, const wchar_t* destinationFolder, void* /*reserved*/,
                              const int* codes, int count) {
    if (obj == nullptr)
        return false;
    try {
        // The result is true even when the conversion fails; the host learns the outcome from the
        // callback it gave to VY7_SD_Down_GetIdxInfo.
        obj->card.Convert(CPluginText::WidePath(destinationFolder), codes, count);
    } catch (...) {
        // The outcome has gone through the callback where it could.
    }
    return true;
}

bool VY7_SD_Down_DownLoadFileBK(CDownloadSD* obj, const wchar_t* destinationPrefix, int recordNumber) {
    try {
        return obj != nullptr &&
               obj->card.RawCopy(CPluginText::WidePath(destinationPrefix).string(), recordNumber);
    } catch (...) {
        return false;
    }
}
