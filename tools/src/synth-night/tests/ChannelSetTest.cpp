/*
 * Checks the channel list loaded for a device type and the use the night generator makes of it.
 * Load fills a vector and returns 1, or returns 0 for a device without a list. The generator is
 * then prepared with a rate override, and its first rendered block must hold one second of samples
 * per channel. The last test loads twice between the DAO's global set-up and tear-down, so those
 * calls have to frame it.
 */
#include "tools/src/synth-night/CSynthChannelSet.h"

#include "tools/src/synth-night/CNightGenerator.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CBaseDao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace QEL::Tools::SynthNight {
namespace {

TEST(ChannelSet, J8ProTakesEveryRecordedChannelOfTheDefaultTable) {
    std::vector<SynthChannel> channels;
    ASSERT_EQ(CSynthChannelSet::Load(kDeviceJ8Pro, channels), 1);
    // The set drops order and repeats, so this compares which codes are present and nothing else.
    // The loop over waveIndex below covers the order.
    std::set<std::uint32_t> codes;
    for (const SynthChannel& c : channels)
        codes.insert(c.code);
    const std::set<std::uint32_t> expected = {2306, 2562, 1282, 1537, 770,  1025, 1794, 2049, 3083,
                                              4370, 4882, 3342, 3856, 6402, 6913, 5912, 18,   27,
                                              16,   6,    26,   7,    8,    21,   19,   12,   31};
    EXPECT_EQ(codes, expected); // the three ventilator channels belong to another recording
    EXPECT_EQ(channels.front().waveIndex, 0);
    // Strictly rising, so two channels cannot share a waveIndex, while gaps are allowed.
    for (std::size_t i = 1; i < channels.size(); ++i)
        EXPECT_LT(channels[i - 1].waveIndex, channels[i].waveIndex);
}

TEST(ChannelSet, RatesAndScalingComeFromTheTable) {
    std::vector<SynthChannel> channels;
    ASSERT_EQ(CSynthChannelSet::Load(kDeviceJ8Pro, channels), 1);
    struct Case {
        std::uint32_t code;
        int rateHz;
        const char* name;
        const char* unit;
        double k; // per stored step: electrodes 1 uV times SignalPrep's zoom, whatever unit the row shows
    };
    // LL-RA shows mV in its row, yet its k counts microvolts: 1 uV times a zoom of 8 gives 8.0.
    const Case cases[] = {{1025, 250, "C4-M1", "uV", 1.0}, {4882, 250, "LL-RA", "mV", 8.0},
                          {6, 50, "Flow", "-", 1.0},       {21, 1, "SpO2", "%", 1.0},
                          {31, 1, "PR", "Bpm", 1.0},       {19, 1, "Position", "-", 1.0}};
    for (const Case& c : cases) {
        const auto it = std::find_if(channels.begin(), channels.end(),
                                     [&](const SynthChannel& ch) { return ch.code == c.code; });
        // ASSERT, because the iterator is dereferenced right below.
        ASSERT_NE(it, channels.end()) << c.code;
        EXPECT_EQ(it->rateHz, c.rateHz) << c.code;
        EXPECT_EQ(it->name, c.name);
        EXPECT_EQ(it->unit, c.unit);
        EXPECT_DOUBLE_EQ(it->k, c.k) << c.code;
        // The stored value that means zero. On LL-RA a stored 32868 is (32868 - 32768) * 8 = 800
        // uV.
        EXPECT_EQ(it->baseValue, 32768);
    }
}

// A file from elsewhere may bring a channel at a rate the recorder never uses.
TEST(ChannelSet, RateOptionDrawsTheNamedChannelAtItsRateAndRefusesWhatCannotBe) {
    SynthOptions options;
    options.hours = 0.05;
    options.channelRatesHz = {{"LL-RA", 4000}};
    CNightGenerator generator(options);
    ASSERT_EQ(generator.Prepare(), 1);
    const std::vector<SynthChannel>& channels = generator.GetChannels();
    std::vector<int> rates;
    for (const char* name : {"LL-RA", "C4-M1"})
        rates.push_back(std::find_if(channels.begin(), channels.end(), [&](const SynthChannel& c) {
                            return c.name == name;
                        })->rateHz);
    // The override touches the named channel alone: LL-RA moves to 4000 Hz while C4-M1 keeps its
    // 250.
    EXPECT_EQ(rates, (std::vector<int>{4000, 250}));
    std::vector<std::size_t> sizes;
    generator.Render([&](int, const auto& samples) {
        for (std::size_t i = 0; i < channels.size(); ++i)
            sizes.push_back(samples[i].size());
        return false;
    });
    // Only the sizes from the first callback are compared. at() throws if the callback did not
    // run, where [] would read past the end.
    for (std::size_t i = 0; i < channels.size(); ++i)
        EXPECT_EQ(sizes.at(i), static_cast<std::size_t>(channels[i].rateHz)) << channels[i].name;

    // An unknown name, a rate above the limit and a zero rate. 4000 Hz passed above, so the limit
    // lies from 4000 up to below 5000.
    for (const auto& [name, rateHz] :
         {std::pair<const char*, int>{"XX", 100}, {"LL-RA", 5000}, {"LL-RA", 0}}) {
        options.channelRatesHz = {{name, rateHz}};
        CNightGenerator refused(options);
        EXPECT_EQ(refused.Prepare(), 0) << name << " " << rateHz;
    }
}

TEST(ChannelSet, ModelNamesAndUnknownModels) {
    struct Case {
        const char* name;
        unsigned int code;
    };
    // Case, a space and a hyphen make no difference to the match. An unknown or empty name gives
    // 0.
    const Case cases[] = {{"J8Pro", kDeviceJ8Pro},
                          {"J8 Pro", kDeviceJ8Pro},
                          {"j8-elite", kDeviceJ8Elite},
                          {"J8", kDeviceJ8},
                          {"RQ1000C", kDeviceRQ1000C},
                          {"X9", 0},
                          {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CSynthChannelSet::DeviceTypeOfModel(c.name), c.code) << c.name;
    std::vector<SynthChannel> channels;
    EXPECT_EQ(CSynthChannelSet::Load(kDeviceVentilator, channels), 0);
    EXPECT_TRUE(channels.empty());
    ASSERT_EQ(CSynthChannelSet::Load(kDeviceJ8, channels), 1);
    EXPECT_EQ(channels.size(), 11u); // the J8 has no electrodes: sensors only
}

} // namespace
} // namespace QEL::Tools::SynthNight

namespace QEL::Tools::SynthNight {
namespace {

TEST(ChannelSet, LoadsAgainOverACachedConnection) {
    // With the per-thread connection cache on, the second load meets the table of the first.
    ASSERT_EQ(QEL::VY7::DAL::CBaseDao::GloblaInit(), 1);
    std::vector<SynthChannel> first, second;
    // EXPECT rather than ASSERT, so a failed load still reaches the release calls at the end.
    EXPECT_EQ(CSynthChannelSet::Load(kDeviceJ8Pro, first), 1);
    EXPECT_EQ(CSynthChannelSet::Load(kDeviceJ8Pro, second), 1);
    EXPECT_EQ(first.size(), second.size());
    QEL::VY7::DAL::CBaseDao::RealeseTls();
    QEL::VY7::DAL::CBaseDao::GloblaFree();
}

} // namespace
} // namespace QEL::Tools::SynthNight
