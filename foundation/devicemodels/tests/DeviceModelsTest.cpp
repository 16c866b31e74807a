/*
 * Checks the lookups of DeviceModels.h: model codes to names and back, family and model
 * predicates, electrode and channel labels, and card event numbers. The table tests walk inputs
 * with their expected results and print the failing input. The two pair-label tests also compare
 * returned pointers, so they check where a label is stored as well as its text.
 */
#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct NameCase {
    unsigned int code;
    const char* name;
};

// The upper 16 bits select the family and the lower 16 bits the model, so 0x60004 is model 4 of
// family 6.
const NameCase kCatalogue[] = {
    {0x10000, "Ventilator"}, {0x30001, "RQ-600A"},  {0x30002, "RQ-600B"},
    {0x40000, "RQ-1000C"},   {0x50000, "RQ-2000A"}, {0x60001, "J8"},
    {0x60002, "J8 Plus"},    {0x60003, "J8 Elite"}, {0x60004, "J8 Pro"},
};

} // namespace

TEST(DeviceModels, NamesEveryCatalogueCodeAndMapsTheNameBack) {
    for (const NameCase& row : kCatalogue) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(GetDeviceName(row.code), row.name);
        EXPECT_EQ(GetDeviceType(row.name), static_cast<int>(row.code));
    }
}

TEST(DeviceModels, UnlistedCodesAreUnknownDevice) {
    // Some codes pair a known family with a model number the catalogue lacks, such as 0x60005 or
    // 0x10001: a family match alone must not yield a name.
    for (unsigned int code : {0u, 0x20000u, 0x30000u, 0x3FFFFu, 0x60000u, 0x60005u, 0x10001u, 0xFFFFFFFFu}) {
        EXPECT_STREQ(GetDeviceName(code), "Unknown Device") << std::hex << code;
    }
}

TEST(DeviceModels, DeviceTypeNeedsTheExactName) {
    // Case and surrounding spaces count. The fallback text of GetDeviceName must not map back to a
    // code either.
    for (const char* name : {"j8 pro", "J8 Pro ", "", " J8", "J8P", "Unknown Device"}) {
        EXPECT_EQ(GetDeviceType(name), 0) << '"' << name << '"';
    }
    EXPECT_EQ(GetDeviceType(nullptr), 0);
}

TEST(DeviceModels, FamilyAndModelPredicates) {
    using Predicate = bool (*)(unsigned int);
    struct Row {
        const char* name;
        Predicate predicate;
        std::vector<unsigned int> trueFor;
        std::vector<unsigned int> falseFor;
    };
    // The false lists probe the edges of the ranges: 0x0FFFF and 0x20000 lie just outside 0x10000
    // to 0x1FFFF. Values such as 0x130001 and 0x160001 repeat valid lower digits under an extra
    // high bit, which catches a predicate that masks that bit away.
    const Row rows[] = {
        {"IsVtlt", IsVtlt, {0x10000, 0x1FFFF}, {0x0FFFF, 0x20000, 0x60001}},
        {"IsRQ600", IsRQ600, {0x30000, 0x30001, 0x3FFFF}, {0x40000, 0x2FFFF}},
        {"IsRQ600A", IsRQ600A, {0x30001}, {0x30002, 0x30000, 0x130001}},
        {"IsRQ600B", IsRQ600B, {0x30002}, {0x30001}},
        {"IsRQ1000", IsRQ1000, {0x40000, 0x4FFFF}, {0x50000, 0x3FFFF}},
        {"IsRQ2000", IsRQ2000, {0x50000, 0x5ABCD}, {0x60000, 0x150000}},
        {"IsVY7", IsVY7, {0x60000, 0x60001, 0x60004, 0x6FFFF}, {0x70000, 0x5FFFF, 0x160001}},
        {"IsVY7J8", IsVY7J8, {0x60001}, {0x60000, 0x60002, 0x160001}},
        {"IsVY7J8Plus", IsVY7J8Plus, {0x60002}, {0x60001, 0x60003}},
        {"IsVY7J8Elite", IsVY7J8Elite, {0x60003}, {0x60002, 0x60004}},
        {"IsVY7J8Pro", IsVY7J8Pro, {0x60004}, {0x60003, 0x60005}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (unsigned int code : row.trueFor) {
            EXPECT_TRUE(row.predicate(code)) << std::hex << code;
        }
        for (unsigned int code : row.falseFor) {
            EXPECT_FALSE(row.predicate(code)) << std::hex << code;
        }
    }
}

TEST(DeviceModels, ElectrodeLabels) {
    const char* expected[] = {"NULL", "M1",   "M2",   "C3",    "C4",    "F3",    "F4",    "O1", "O2",  "EOG1",
                              "EOG2", "EMG-", "EMG+", "LEG1+", "LEG1-", "LEG2+", "LEG2-", "LA", "RA",  "LL",
                              "CZ",   "RL",   "V1",   "X3+",   "X3-",   "X1",    "ECP+",  "X2", "ECP-"};
    for (unsigned int i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(GetElectrodeLabel(i), expected[i]) << i;
    }
    EXPECT_STREQ(GetElectrodeLabel(29), "Unknown");
    EXPECT_STREQ(GetElectrodeLabel(0xFFFFFFFFu), "Unknown");
}

TEST(DeviceModels, ChannelLabels) {
    struct Row {
        unsigned int code;
        const char* label;
    };
    // From 256 to 65535 a code is a pair of electrode indexes, high byte first. 770 is 0x0302,
    // giving C3 (3) and M2 (2). 7425 is 0x1D01, and 29 is past the last electrode index, 28,
    // giving Unknown-M1.
    const Row rows[] = {
        {1, "ECG"},
        {2, "EEG"},
        {6, "Flow"},
        {9, "SAO2"},
        {10, "Hej"},
        {21, "SpO2"},
        {22, "Heart Rate"},
        {27, "Sound"},
        {30, "Battery"},
        {31, "Pulse Rate"},
        {33, "WristWake"},
        {65, "CPAP-Flow"},
        {66, "CPAP-Leak"},
        {67, "CPAP-Press"},
        {0, "Unknown"},
        {28, "Unknown"},
        {29, "Unknown"},
        {34, "Unknown"},
        {64, "Unknown"},
        {68, "Unknown"},
        {255, "Unknown"},
        {65536, "Unknown"},
        {0xFFFFFFFFu, "Unknown"},
        {770, "C3-M2"},
        {256, "M1-NULL"},
        {7425, "Unknown-M1"},
        {0x0C0B, "EMG+-EMG-"},
        {0xFFFF, "Unknown-Unknown"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(GetChannelLabel(row.code), row.label) << row.code;
    }
}

TEST(DeviceModels, PairLabelKeepsItsPointer) {
    // The pointer must survive later lookups: the loop requests 1744 codes, and the label of 770
    // may not move meanwhile.
    const char* first = GetChannelLabel(770);
    GetChannelLabel(771);
    for (unsigned int code = 256; code < 2000; ++code) {
        GetChannelLabel(code); // grow the cache past a rehash
    }
    EXPECT_EQ(GetChannelLabel(770), first);
    EXPECT_STREQ(first, "C3-M2");
}

TEST(DeviceModels, PairLabelsFromManyThreadsAgree) {
    constexpr int kThreads = 8;
    // Sized before the threads start, so each thread appends to its own element and needs no lock.
    std::vector<std::vector<const char*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (unsigned int code = 0x1000; code < 0x1400; ++code) {
                seen[t].push_back(GetChannelLabel(code));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 1; t < kThreads; ++t) {
        // Compares addresses, not text: all threads must get the same string object for a code.
        EXPECT_EQ(seen[t], seen[0]);
    }
    EXPECT_STREQ(GetChannelLabel(0x1001), "LEG2--M1");
}

TEST(DeviceModels, CardEventTranslation) {
    struct Row {
        unsigned int card;
        int review;
    };
    // The rows 96, 100 and 112 follow card minus 95, so 100 gives 5; 95 and 113 lie just outside.
    // 100 is also the fallback result, as for 132 between its mapped neighbours.
    const Row rows[] = {
        {96, 1},    {100, 5},   {112, 17},  {95, 100},          {113, 100}, {129, 101},
        {130, 102}, {131, 103}, {132, 100}, {133, 104},         {134, 105}, {135, 106},
        {136, 100}, {128, 100}, {0, 100},   {0xFFFFFFFFu, 100},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(EventIDFromSDToJ8(row.card), row.review) << row.card;
    }
}
