#pragma once
// DeviceBridge: the reader of the maker's older device files, bound at run
// time from an outside library. The import asks four operations of it:
//
//   open(mode, path)                  a handle, null on failure (mode 65537)
//   query(handle, id, argument, 0)    a value or a pointer, by id
//   read(handle, id, argument, 0)     0 on success; the item read is then found
//                                     through the handle at its offset 8
//   close(handle)
//
// A reader library exports them as the C functions DeviceBridge_Open,
// DeviceBridge_Query, DeviceBridge_Read and DeviceBridge_Close. Which library
// serves is a setting: the environment variable DEVICEBRIDGE_READER, else the
// key "Reader" of section [DeviceBridge] in "DeviceBridge.ini" beside the
// program. Without a reader, opening fails.

#include "platform/devicebridge/devicebridge_export.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace QEL::DeviceBridge {

// The ids of the import's questions.
enum BridgeId : int {
    kOpenMode = 65537,
    kQueryStartTime = 8243, // pointer to int64 seconds since 1970 (local time)
    kQueryDuration = 8195,  // seconds
    kQueryPatient = 8223,   // pointer to the 644-byte patient block
    kQueryData = 15111,     // pointer to a data answer for a DataRequest, null when no such channel
    kQueryWristWake = 8713, // the wrist-wake value of a second
    kQueryEventCountA = 9749,
    kQueryEventCountB = 9750,
    kReadStage = 9216, // int at handle offset 8: stage value at a second
    kReadEvent = 9784, // pointer at handle offset 8: the event
};

// Argument of kQueryData.
struct DataRequest {
    int type;
    int index;
    int startMs;
    int lengthMs;
};

// Offsets in the answers.
constexpr int kAnswerSampleCount = 16; // int
constexpr int kAnswerCount = 20;       // int, its low 16 bits the samples per second
constexpr int kAnswerSamples = 40;     // pointer to 16-bit samples
constexpr int kItemOffset = 8;         // in the handle, after a read
constexpr int kEventStartMs = 8;       // int
constexpr int kEventSeconds = 12;      // int
constexpr int kEventKind = 16;         // 16-bit
constexpr int kPatientSize = 644;

class DEVICEBRIDGE_EXPORT CIDeviceBridge {
public:
    virtual ~CIDeviceBridge() = default;
    virtual void* Open(int mode, const char* path) = 0;
    virtual std::intptr_t Query(void* handle, int id, std::intptr_t argument, int reserved) = 0;
    virtual int Read(void* handle, int id, std::intptr_t argument, int reserved) = 0;
    virtual void Close(void* handle) = 0;
};

// A reader library loaded by file name.
class DEVICEBRIDGE_EXPORT CDeviceBridgeLibrary : public CIDeviceBridge {
public:
    CDeviceBridgeLibrary() = default;
    ~CDeviceBridgeLibrary() override;
    CDeviceBridgeLibrary(const CDeviceBridgeLibrary&) = delete;
    CDeviceBridgeLibrary& operator=(const CDeviceBridgeLibrary&) = delete;

    // false with the reason when the file cannot be loaded or lacks an operation.
    bool Load(const std::filesystem::path& file, std::string& why);

    void* Open(int mode, const char* path) override;
    std::intptr_t Query(void* handle, int id, std::intptr_t argument, int reserved) override;
    int Read(void* handle, int id, std::intptr_t argument, int reserved) override;
    void Close(void* handle) override;

private:
    using OpenFn = void* (*)(int, const char*);
    using QueryFn = std::intptr_t (*)(void*, int, std::intptr_t, int);
    using ReadFn = int (*)(void*, int, std::intptr_t, int);
    using CloseFn = void (*)(void*);

    void* m_library = nullptr;
    OpenFn m_open = nullptr;
    QueryFn m_query = nullptr;
    ReadFn m_read = nullptr;
    CloseFn m_close = nullptr;
};

// The configured reader library's path; empty when none is configured.
DEVICEBRIDGE_EXPORT std::filesystem::path ConfiguredReader(const std::filesystem::path& programFolder);
// The configured reader, loaded; null with the reason when there is none or
// it cannot be loaded.
DEVICEBRIDGE_EXPORT std::unique_ptr<CIDeviceBridge>
LoadConfiguredReader(const std::filesystem::path& programFolder, std::string& why);

} // namespace QEL::DeviceBridge
