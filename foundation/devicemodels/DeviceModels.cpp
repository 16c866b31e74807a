/*
 * Translates numeric device, electrode, channel and card event codes through constant tables,
 * behind C linkage. Device names and codes are looked up in the same table in both directions,
 * while the family checks look only at the high half of a code. Electrode pair labels are the one
 * kind of text built at run time: each is made on first request and kept in a map under a mutex,
 * the only state that changes. Unknown input gives a fallback text or number, not an error.
 */
#include "foundation/devicemodels/DeviceModels.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Clears the model half: 0x60004 becomes 0x60000, the VY7 family.
constexpr unsigned int kFamilyMask = 0xFFFF0000u;
constexpr const char* kUnknown = "Unknown";
constexpr const char* kUnknownDevice = "Unknown Device";

struct DeviceEntry {
    unsigned int code;
    const char* name;
};

// Both lookups stop at the first match, so codes and names must each stay unique. A code missing
// here, such as 0x60005, still counts as VY7 but has no name.
constexpr DeviceEntry kDevices[] = {
    {kDeviceVentilator, "Ventilator"}, {kDeviceRQ600A, "RQ-600A"},   {kDeviceRQ600B, "RQ-600B"},
    {kDeviceRQ1000C, "RQ-1000C"},      {kDeviceRQ2000A, "RQ-2000A"}, {kDeviceJ8, "J8"},
    {kDeviceJ8Plus, "J8 Plus"},        {kDeviceJ8Elite, "J8 Elite"}, {kDeviceJ8Pro, "J8 Pro"},
};

// The position is the electrode number, so the order must not change: 2 is M2 and 3 is C3. A new
// label belongs at the end, with the array size raised to match.
constexpr std::array<const char*, 29> kElectrodes{
    "NULL", "M1",   "M2",   "C3",    "C4",    "F3",    "F4",    "O1", "O2",  "EOG1",
    "EOG2", "EMG-", "EMG+", "LEG1+", "LEG1-", "LEG2+", "LEG2-", "LA", "RA",  "LL",
    "CZ",   "RL",   "V1",   "X3+",   "X3-",   "X1",    "ECP+",  "X2", "ECP-"};

struct SensorEntry {
    unsigned int code;
    const char* label;
};

// Searched by code, so gaps are allowed: 28, 29 and 34 to 64 have no entry and come out as
// "Unknown". Codes must stay below 256, since larger ones are read as electrode pairs.
constexpr SensorEntry kSensors[] = {
    {1, "ECG"},        {2, "EEG"},         {3, "MBP"},        {4, "SBP"},         {5, "DBP"},
    {6, "Flow"},       {7, "Chest"},       {8, "Abdomen"},    {9, "SAO2"},        {10, "Hej"},
    {11, "EOG"},       {12, "Pulse"},      {13, "EMG"},       {14, "CO2"},        {15, "Press"},
    {16, "Cpap"},      {17, "Res"},        {18, "Snore"},     {19, "BPI"},        {20, "Leg"},
    {21, "SpO2"},      {22, "Heart Rate"}, {23, "PTT"},       {24, "Spress"},     {25, "Leak"},
    {26, "Flow-T"},    {27, "Sound"},      {30, "Battery"},   {31, "Pulse Rate"}, {32, "Impedance"},
    {33, "WristWake"}, {65, "CPAP-Flow"},  {66, "CPAP-Leak"}, {67, "CPAP-Press"},
};

bool InFamily(unsigned int code, unsigned int family) {
    return (code & kFamilyMask) == family;
}

// Pair labels are made once and never changed, so the pointers handed out stay
// valid; unordered_map nodes do not move when the table grows.
struct PairLabelCache {
    std::mutex lock;
    std::unordered_map<unsigned int, std::string> labels;
};

PairLabelCache& Cache() {
    // Created on the first call; C++ guarantees that this happens once even if several threads
    // arrive together.
    static PairLabelCache cache;
    return cache;
}

} // namespace

extern "C" {

bool IsVtlt(unsigned int code) {
    return InFamily(code, kFamilyVentilator);
}
bool IsRQ600(unsigned int code) {
    return InFamily(code, kFamilyRQ600);
}
bool IsRQ600A(unsigned int code) {
    return code == kDeviceRQ600A;
}
bool IsRQ600B(unsigned int code) {
    return code == kDeviceRQ600B;
}
bool IsRQ1000(unsigned int code) {
    return InFamily(code, kFamilyRQ1000);
}
bool IsRQ2000(unsigned int code) {
    return InFamily(code, kFamilyRQ2000);
}
bool IsVY7(unsigned int code) {
    return InFamily(code, kFamilyVY7);
}
bool IsVY7J8(unsigned int code) {
    return code == kDeviceJ8;
}
bool IsVY7J8Plus(unsigned int code) {
    return code == kDeviceJ8Plus;
}
bool IsVY7J8Elite(unsigned int code) {
    return code == kDeviceJ8Elite;
}
bool IsVY7J8Pro(unsigned int code) {
    return code == kDeviceJ8Pro;
}

const char* GetDeviceName(unsigned int code) {
    for (const DeviceEntry& entry : kDevices) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return kUnknownDevice;
}

int GetDeviceType(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    for (const DeviceEntry& entry : kDevices) {
        if (std::strcmp(entry.name, name) == 0) {
            return static_cast<int>(entry.code);
        }
    }
    // No catalogued code is 0, so it cannot be mistaken for a device. The text "Unknown Device"
    // also leads here.
    return 0;
}

const char* GetElectrodeLabel(unsigned int electrode) {
    // The one comparison covers every bad value, since a negative number converted to unsigned
    // becomes very large.
    return electrode < kElectrodes.size() ? kElectrodes[electrode] : kUnknown;
}

const char* GetChannelLabel(unsigned int code) {
    // Sensor labels are constants and need no lock.
    if (code < 256) {
        for (const SensorEntry& entry : kSensors) {
            if (entry.code == code) {
                return entry.label;
            }
        }
        return kUnknown;
    }
    // Also limits the map to the 65280 codes from 256 to 65535.
    if (code > 0xFFFF) {
        return kUnknown;
    }
    PairLabelCache& cache = Cache();
    // Held from the search to the insertion, because another thread's insertion could rearrange
    // the table during a search.
    std::lock_guard<std::mutex> guard(cache.lock);
    auto found = cache.labels.find(code);
    if (found == cache.labels.end()) {
        // 770 splits into 3 and 2 and gives "C3-M2". A byte above 28 gives "Unknown" for its half
        // only: 456 is "M1-Unknown".
        std::string label = GetElectrodeLabel(code / 256 % 256);
        label += '-';
        label += GetElectrodeLabel(code % 256);
        found = cache.labels.emplace(code, std::move(label)).first;
    }
    return found->second.c_str();
}

int EventIDFromSDToJ8(unsigned int cardEvent) {
    // Maps 96 to 112 onto 1 to 17.
    if (cardEvent >= 96 && cardEvent <= 112) {
        return static_cast<int>(cardEvent) - 95;
    }
    // Listed one by one because 132 has no counterpart: 131 gives 103 and 133 gives 104, so no
    // single offset fits.
    switch (cardEvent) {
        case 129:
            return 101;
        case 130:
            return 102;
        case 131:
            return 103;
        case 133:
            return 104;
        case 134:
            return 105;
        case 135:
            return 106;
        default:
            // Stands for every unlisted event; no listed one maps to 100.
            return 100;
    }
}

} // extern "C"
