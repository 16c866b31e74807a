// The EDF rules that need no file: units, ranges, labels and scaling by
// channel code, the placement of seconds and blocks, and the import's choice
// of signals, rates and stored values.

#include "plugins/edf/core/CEdfImportRules.h"
#include "plugins/edf/core/CEdfSignalRules.h"
#include "plugins/edf/core/CEdfTimeline.h"
#include "plugins/common/CChannelHeadBuilder.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/COleDate.h"

#include <edflib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace QEL::VY7::EDF {
namespace {

using QEL::Util::COleDate;

// Pairs a channel code with the unit text it must give; an empty text means the code has no unit.
struct UnitCase {
    std::uint32_t code;
    const char* unit;
};

// The codes share units in groups: 6, 7, 8 and 17 all give ml/s, 21 and 30 a percentage, 22 and 31
// beats per minute. Codes 1, 12, 19 and 255 must give an empty text, not a default unit.
TEST(EdfSignalRules, UnitFollowsTheChannelCode) {
    const UnitCase cases[] = {{770, "uV"},  {256, "uV"},   {6, "ml/s"}, {7, "ml/s"}, {8, "ml/s"},
                              {17, "ml/s"}, {16, "cmH2O"}, {21, "%"},   {30, "%"},   {22, "bpm"},
                              {31, "bpm"},  {1, ""},       {12, ""},    {19, ""},    {255, ""}};
    for (const UnitCase& c : cases)
        EXPECT_EQ(CEdfSignalRules::ChannelUnit(c.code), c.unit) << "code " << c.code;
}

// Selects which of the two parameter builders a RangeCase runs. They agree on most codes but not
// on 16, which export limits to 0..100 and the converter writes over the full 16-bit range.
enum class Writer { Export, Converter };

// One row of the range table: a channel code and factor, and the digital and physical limits the
// chosen writer must put in the header.
struct RangeCase {
    const char* name;
    Writer writer;
    std::uint32_t code;
    // Physical units per digital step where the code has no fixed range; fixed-range codes ignore
    // it.
    double factor;
    int digitalMin, digitalMax;
    double physicalMin, physicalMax;
};

class SignalRange : public ::testing::TestWithParam<RangeCase> {};

// The sample rate passed in, 50, must come out unchanged; the four limits depend on writer, code
// and factor only.
TEST_P(SignalRange, FollowsTheChannelCodeAndFactor) {
    const RangeCase& c = GetParam();
    const edf_Set_Para p = c.writer == Writer::Export ? CEdfSignalRules::ExportPara(c.code, 50, c.factor)
                                                      : CEdfSignalRules::ConverterPara(c.code, 50, c.factor);
    EXPECT_EQ(p.samplesPerSecond, 50);
    EXPECT_EQ(p.digitalMin, c.digitalMin);
    EXPECT_EQ(p.digitalMax, c.digitalMax);
    EXPECT_DOUBLE_EQ(p.physicalMin, c.physicalMin);
    EXPECT_DOUBLE_EQ(p.physicalMax, c.physicalMax);
}

constexpr Writer kExport = Writer::Export;
constexpr Writer kConverter = Writer::Converter;

// Fixed-range rows carry factor 7 on purpose: if it were applied, SpO2 would end at 700 instead of
// 100. In the scaled rows the factor multiplies both digital limits, so the ECG with factor 8 runs
// from -32768 x 8 = -262144 to 32767 x 8 = 262136. The case name becomes part of the test name, so
// it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EdfSignalRules, SignalRange,
    ::testing::Values(
        RangeCase{"ExportCpap", kExport, 16, 7.0, 0, 100, 0, 100},
        RangeCase{"ExportSpO2", kExport, 21, 7.0, 0, 100, 0, 100},
        RangeCase{"ExportBattery", kExport, 30, 7.0, 0, 100, 0, 100},
        RangeCase{"ExportPosition", kExport, 19, 7.0, 0, 10, 0, 10},
        RangeCase{"ExportHeartRate", kExport, 22, 7.0, 0, 250, 0, 250},
        RangeCase{"ExportPulseRate", kExport, 31, 7.0, 0, 250, 0, 250},
        // One digital step per stored step: the limits are the digital ones times the factor.
        RangeCase{"ExportElectrodePairFactorOne", kExport, 770, 1.0, -32768, 32767, -32768, 32767},
        RangeCase{"ExportEegFactor", kExport, 2, 0.1225, -32768, 32767, -32768 * 0.1225, 32767 * 0.1225},
        RangeCase{"ExportFlowFactorTwo", kExport, 6, 2.0, -32768, 32767, -65536, 65534},
        RangeCase{"ExportEcg", kExport, 4882, 8, -32768, 32767, -262144, 262136},
        // Limits beyond the header's eight characters: the widest they hold.
        RangeCase{"ExportHugeFactor", kExport, 770, 1e4, -32768, 32767, -9999999, 9999999},
        // The converter writes the stored value less 32768; the header scales it by the factor.
        RangeCase{"ConverterSpO2", kConverter, 21, 7, 0, 100, 0, 100},
        RangeCase{"ConverterBattery", kConverter, 30, 7, 0, 100, 0, 100},
        RangeCase{"ConverterHeartRate", kConverter, 22, 7, 0, 250, 0, 250},
        RangeCase{"ConverterPulseRate", kConverter, 31, 7, 0, 250, 0, 250},
        RangeCase{"ConverterCpap", kConverter, 16, 1, -32768, 32767, -32768, 32767},
        RangeCase{"ConverterElectrodePair", kConverter, 770, 1, -32768, 32767, -32768, 32767},
        // An ECG stored in 8-uV steps reads back in microvolts.
        RangeCase{"ConverterEcg", kConverter, 4882, 8, -32768, 32767, -262144, 262136},
        RangeCase{"ConverterEegFactor", kConverter, 770, 0.1225, -32768, 32767, -32768 * 0.1225,
                  32767 * 0.1225}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(EdfSignalRules, LabelIsTheCatalogueLabelInPrintableAscii) {
    EXPECT_EQ(std::string(CEdfSignalRules::ExportPara(770, 1, 1.0).label), "C3-M2");
    EXPECT_EQ(std::string(CEdfSignalRules::ExportPara(21, 1, 1.0).label), "SpO2");
    // The unit is a C string, so it is wrapped in std::string to compare the text and not the
    // pointers.
    EXPECT_EQ(std::string(CEdfSignalRules::ExportPara(16, 1, 1.0).unit), "cmH2O");
    EXPECT_EQ(CEdfSignalRules::ChannelLabel(22), "Heart Rate");
}

// The product is used when it is a real factor: 1.0 x 0.1225 stays 0.1225. A product of zero, or
// one as small as 1e-12, falls back to 1, since a scale of zero would flatten every sample.
TEST(EdfSignalRules, FactorIsZoomTimesCoefficientOrOne) {
    EXPECT_DOUBLE_EQ(CEdfSignalRules::ChannelFactor(2.0, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(CEdfSignalRules::ChannelFactor(1.0, 0.1225), 0.1225);
    EXPECT_DOUBLE_EQ(CEdfSignalRules::ChannelFactor(0.0, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(CEdfSignalRules::ChannelFactor(1e-12, 1.0), 1.0);
}

// What bytes 226-241 of an imported channel's head hold: the file's limits
// as the import keeps them, zeros (heads written before it kept them, and the
// store's format, which reserves them), or values of another writer.
enum class KeptLimits { File, Zero, Other };

// One signal as its EDF header describes it, plus what the stored head holds in place of the kept
// limits when the channel goes out again.
struct ImportedCase {
    const char* name;
    double physicalMin, physicalMax;
    int digitalMin, digitalMax;
    KeptLimits kept;
    // The limits come back as the file's; else only the step and the whole-number cut.
    bool exact;
};

class ImportedHead : public ::testing::TestWithParam<ImportedCase> {};

// An imported channel goes back out at the file's step whatever the head
// holds at bytes 226-241, with the file's limits where its whole-number
// limits and step tell them.
TEST_P(ImportedHead, GoesOutAtTheFilesStepAndLimits) {
    const ImportedCase& c = GetParam();
    // Only label, unit and limits are filled in; the braces leave the other fields zero.
    edf_param_struct signal{};
    std::snprintf(signal.label, sizeof signal.label, "%s", "Sig");
    std::snprintf(signal.physdimension, sizeof signal.physdimension, "%s", "mV");
    signal.phys_min = c.physicalMin;
    signal.phys_max = c.physicalMax;
    signal.dig_min = c.digitalMin;
    signal.dig_max = c.digitalMax;
    const Plugins::CChannelHeadBuilder builder(Plugins::ImporterKind::EdfImport, 45000.0);
    Buffer::FileDataHead head = builder.Build(CEdfImportRules::HeadValues(signal, 0, 8, {45000.0, 0}));
    // The head is built the normal way first and only the two kept limits are changed, so all its
    // other fields still describe the file's signal.
    if (c.kept == KeptLimits::Zero)
        head.edfPhysicalMin = head.edfPhysicalMax = 0.0;
    if (c.kept == KeptLimits::Other) {
        // These limits span 1, the same as the -0.5..0.5 of the row that uses them, so their step
        // agrees with the file's. Only their position is wrong, and the export must still return
        // -0.5 and 0.5.
        head.edfPhysicalMin = 1.5;
        head.edfPhysicalMax = 2.5;
    }
    // Negative when the physical range runs downward: 8711 to -8711 over 65535 steps gives about
    // -0.266. The tolerances below therefore take its absolute value.
    const double step = (c.physicalMax - c.physicalMin) / (c.digitalMax - c.digitalMin);
    EXPECT_NEAR(CEdfSignalRules::ChannelFactor(head), step, std::abs(step) * 1e-12);
    // Stops the test here if the head is not recognised, because the parameters and transform
    // below are those of imported channels.
    ASSERT_TRUE(CEdfSignalRules::IsFromEdfImport(head));
    const edf_Set_Para para = CEdfSignalRules::ImportedPara(head);
    EXPECT_STREQ(para.unit, "mV");
    EXPECT_EQ(para.digitalMin, c.digitalMin);
    EXPECT_EQ(para.digitalMax, c.digitalMax);
    EXPECT_NEAR(CEdfSignalRules::Step(para), step, std::abs(step) * 1e-9);
    // Exact rows must return the limits to within a millionth of a step. The others need only
    // agree after cutting to whole numbers: -0.00327 cuts to -0.0, which compares equal to 0.
    if (c.exact) {
        EXPECT_NEAR(para.physicalMin, c.physicalMin, std::abs(step) * 1e-6);
        EXPECT_NEAR(para.physicalMax, c.physicalMax, std::abs(step) * 1e-6);
    } else {
        EXPECT_EQ(std::trunc(para.physicalMin), std::trunc(c.physicalMin));
        EXPECT_EQ(std::trunc(para.physicalMax), std::trunc(c.physicalMax));
    }
    // A stored sample reads as the file's physical value of its digital value.
    const SampleTransform transform = CEdfSignalRules::ImportedTransform(head);
    // Checks both ends and the middle, so that an error in offset shows as well as one in scale.
    // For -32768..32767 the integer division gives 0 as the middle.
    for (const int digital : {c.digitalMin, (c.digitalMin + c.digitalMax) / 2, c.digitalMax}) {
        const double physical = c.physicalMin + (digital - c.digitalMin) * step;
        const double read = transform.PhysicalOf(CEdfImportRules::ToStored(digital));
        // Without exact limits the step is still right but the whole range may be shifted, so the
        // reading is only held to within one physical unit.
        if (c.exact)
            EXPECT_NEAR(read, physical, std::abs(step) * 1e-6) << "digital " << digital;
        else
            EXPECT_NEAR(read, physical, 1.0) << "digital " << digital;
    }
}

// HalfMillivoltZeroed and FromZeroBelowOneZeroed both have limits that cut to 0 and 0, yet must
// come back exactly, one centred on zero and the other starting there. The last row cuts to 0 and
// 0 too but is slightly off centre, so it is the one row not marked exact.
INSTANTIATE_TEST_SUITE_P(
    EdfSignalRules, ImportedHead,
    ::testing::Values(
        ImportedCase{"FileLimitsKept", -0.00327, 0.003276, -32767, 32767, KeptLimits::File, true},
        ImportedCase{"HalfMillivoltZeroed", -0.5, 0.5, -32768, 32767, KeptLimits::Zero, true},
        ImportedCase{"HalfMillivoltAnotherWritersBytes", -0.5, 0.5, -32768, 32767, KeptLimits::Other, true},
        ImportedCase{"TenthStepsZeroed", -3276.8, 3276.7, -32768, 32767, KeptLimits::Zero, true},
        ImportedCase{"WholeAsymmetricZeroed", -197, 196, -2048, 2047, KeptLimits::Zero, true},
        ImportedCase{"TemperatureZeroed", 34, 40, -2849, 2731, KeptLimits::Zero, true},
        ImportedCase{"PercentZeroed", 0, 100, 0, 100, KeptLimits::Zero, true},
        ImportedCase{"FromZeroBelowOneZeroed", 0, 9e-06, -32767, 32767, KeptLimits::Zero, true},
        ImportedCase{"DownwardZeroed", 8711, -8711, -32768, 32767, KeptLimits::Zero, true},
        // Below one unit and off centre: the cut limits cannot tell where the range lies.
        ImportedCase{"OffCentreBelowOneZeroed", -0.00327, 0.003276, -32767, 32767, KeptLimits::Zero, false}),
    [](const ::testing::TestParamInfo<ImportedCase>& info) { return std::string(info.param.name); });

// The offset of 32768 needs both a VY7 device and more than one sample per second in these cases:
// the J8 Pro at rate 1 and the RQ600A at rate 256 get none. The RQ600A also keeps scale 1 although
// 0.5 is passed in.
TEST(EdfSignalRules, OnlyVy7WaveformsLoseTheOffset) {
    const auto exportVy7 = CEdfSignalRules::ExportTransform(kDeviceJ8Pro, 256, 0.5);
    EXPECT_EQ(exportVy7.offset, 32768);
    EXPECT_DOUBLE_EQ(exportVy7.scale, 0.5);
    EXPECT_EQ(CEdfSignalRules::ExportTransform(kDeviceJ8Pro, 1, 0.5).offset, 0);
    EXPECT_EQ(CEdfSignalRules::ExportTransform(kDeviceRQ600A, 256, 0.5).offset, 0);
    EXPECT_DOUBLE_EQ(CEdfSignalRules::ExportTransform(kDeviceRQ600A, 256, 0.5).scale, 1.0);

    EXPECT_EQ(CEdfSignalRules::ConverterTransform(kDeviceJ8, 50, 1.0).offset, 32768);
    EXPECT_EQ(CEdfSignalRules::ConverterTransform(kDeviceJ8, 1, 1.0).offset, 0);
    EXPECT_EQ(CEdfSignalRules::ConverterTransform(kDeviceRQ600A, 25, 1.0).offset, 0);
}

TEST(EdfSignalRules, Vy7SampleIsWrittenAsItsStoredStepAndReadsBackWithoutAShift) {
    // Export and converter alike: the digital value is the stored one less
    // 32768, and the readers' rule (physical = step x (offset + digital))
    // gives (s - 32768) x factor, not half a step away.
    for (double factor : {1.0, 8.0, 0.0447 * 8, 0.1225}) {
        for (const edf_Set_Para& para : {CEdfSignalRules::ExportPara(4882, 250, factor),
                                         CEdfSignalRules::ConverterPara(4882, 250, factor)}) {
            // The table is indexed by the stored 16-bit value, so it must reach entry 65535. The
            // rate of 250 makes this a waveform, which is what brings in the 32768 offset.
            const std::vector<int> table = CEdfSignalRules::DigitalTable(
                para, CEdfSignalRules::ExportTransform(kDeviceJ8Pro, 250, factor));
            const double step = (para.physicalMax - para.physicalMin) / (para.digitalMax - para.digitalMin);
            // The limits are the digital ones times the factor, so the step equals the factor and
            // this offset comes to 0. With factor 8, stored 1000 becomes digital -31768 and reads
            // back as -254144.
            const double offset = para.physicalMax / step - para.digitalMax;
            // Takes both ends of the range and the values on either side of 32768, where the sign
            // of the digital value changes.
            for (int s : {0, 1, 1000, 32767, 32768, 32769, 65535}) {
                EXPECT_EQ(table[static_cast<std::size_t>(s)], s - 32768) << "factor " << factor;
                EXPECT_NEAR(step * (offset + table[static_cast<std::size_t>(s)]), (s - 32768) * factor,
                            1e-9 * 32768 * factor)
                    << "factor " << factor << ", stored " << s;
            }
        }
    }
}

// OLE dates count in days, so the tests add seconds to the result as n / 86400.0.
double OleDate(int year, int month, int day, int hour, int minute, int second) {
    double date = 0.0;
    COleDate::FromFields({year, month, day, hour, minute, second, 0, 0}, date);
    return date;
}

// The expected total is deviceSeconds + 1 - skip, but not below 0, and a block holds at most 60
// seconds.
struct BlockCase {
    const char* name;
    int deviceSeconds; // device end minus device start
    // Seconds left out at the start of the recording; the file's second 0 is device second skip.
    int skip;
    int total;
    int blocks;
    int lastBlock;
};

class Blocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Blocks, SplitTheCoveredSecondsIntoMinutes) {
    const BlockCase& c = GetParam();
    // Entry k holds the device time of stored second k, as seconds x 1000. Both ends are included,
    // so a device span of 3599 seconds gives 3600 entries.
    std::vector<int> index;
    for (int s = 0; s <= c.deviceSeconds; ++s)
        index.push_back(s * 1000);
    const double start = OleDate(2024, 3, 1, 22, 0, 0);
    const CEdfTimeline t(start, start + c.deviceSeconds / 86400.0, c.skip, index.data(),
                         static_cast<int>(index.size()));
    EXPECT_EQ(t.TotalSeconds(), c.total);
    // Must hold before the blocks are indexed below.
    ASSERT_EQ(t.BlockCount(), c.blocks);
    for (int k = 0; k + 1 < c.blocks; ++k)
        EXPECT_EQ(t.BlockSeconds(k), 60);
    // With no blocks there is no last one, and the index would be -1.
    if (c.blocks > 0) {
        EXPECT_EQ(t.BlockSeconds(c.blocks - 1), c.lastBlock);
    }
    EXPECT_TRUE(t.Gaps().empty());
    // The index has no holes here, so the file's second j is stored exactly skip places further
    // on.
    for (int j = 0; j < c.total; ++j)
        ASSERT_EQ(t.StoredPosition(j), j + c.skip);
}

// ExportOfAnHour covers 3599 + 1 - 2 = 3598 seconds: 59 full blocks make 3540 and the last holds
// 58. ExportShorterThanItsSkip would come to -1 and must give 0 seconds and no block.
INSTANTIATE_TEST_SUITE_P(EdfTimeline, Blocks,
                         // The last stored second (device end) is covered to its end.
                         ::testing::Values(BlockCase{"ExportOfAnHour", 3599, 2, 3598, 60, 58},
                                           BlockCase{"ExportOfWholeMinutes", 3601, 2, 3600, 60, 60},
                                           BlockCase{"ConverterOfTenMinutes", 599, 0, 600, 10, 60},
                                           BlockCase{"ExportShorterThanItsSkip", 0, 2, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<BlockCase>& info) {
                             return std::string(info.param.name);
                         });

// Device seconds 40 to 49 are absent from the index. The missing seconds keep their places in the
// file and report -1, so that later data is not moved forward in time.
TEST(EdfTimeline, HoleInTheIndexBecomesOneGapAndLaterSecondsKeepTheirPlace) {
    std::vector<int> index;
    for (int s = 0; s < 40; ++s)
        index.push_back(s * 1000);
    for (int s = 50; s <= 100; ++s)
        index.push_back(s * 1000);
    const double start = OleDate(2024, 3, 1, 22, 0, 0);
    const CEdfTimeline t(start, start + 100 / 86400.0, 2, index.data(), static_cast<int>(index.size()));
    EXPECT_EQ(t.TotalSeconds(), 99);     // to the end of device second 100
    EXPECT_EQ(t.StoredPosition(37), 39); // device second 39
    EXPECT_EQ(t.StoredPosition(38), -1); // device second 40: missing
    EXPECT_EQ(t.StoredPosition(47), -1);
    EXPECT_EQ(t.StoredPosition(48), 40); // device second 50, the 41st stored second
    // The gap is given as first second and length, counted in the file after the skip: device
    // second 40 is file second 38, and ten seconds are missing.
    EXPECT_EQ(t.Gaps(), (std::vector<DataGap>{{38, 10}}));
}

// Two seconds after 23:59:59 on 31 December is 00:00:01 on 1 January, so the skip must carry
// through minute, hour, day, month and year.
TEST(EdfTimeline, FileStartsAtTheDeviceStartPlusTheSkippedSeconds) {
    const double start = OleDate(2024, 12, 31, 23, 59, 59);
    const int index[] = {0, 1000, 2000, 3000, 4000};
    COleDate::Fields fields;
    ASSERT_EQ(CEdfTimeline(start, start + 4 / 86400.0, 2, index, 5).StartFields(fields), 1);
    // The weekday is taken from the result itself and so is not checked.
    EXPECT_EQ(fields, (COleDate::Fields{2025, 1, 1, 0, 0, 1, 0, fields.dayOfWeek}));
}

// One signal's layout in the file, with either the rate it is stored at or a part of the refusal
// text.
struct StorageCase {
    int samplesPerRecord;
    // In edflib's units of 100 ns, so 10000000 is one second.
    long long recordDuration;
    long long seconds;
    int rate;            // 0: refused
    const char* because; // what the refusal says
};

// The rate is samplesPerRecord x 10000000 / recordDuration: 64 samples in half a second give 128,
// and 3000 in 30 seconds give 100. The size limit falls between 16384 and 16385 seconds at rate
// 65535: at two bytes a sample these take 2147450880 and 2147581950 bytes, on either side of
// 2147483647.
TEST(EdfImportRules, ASignalIsStoredAtSamplesPerRecordOverRecordDurationWhileAChannelHoldsIt) {
    const StorageCase cases[] = {
        {256, 10000000, 30, 256, ""},
        {64, 5000000, 30, 128, ""},
        {3000, 300000000, 60, 100, ""},
        {30, 300000000, 60, 1, ""},
        {8192, 10000000, 28800, 8192, ""},
        {65535, 10000000, 16384, 65535, ""},
        {10, 30000000, 6, 0, "10 samples per 3-s data record are no whole number of samples per second"},
        {1, 20000000, 6, 0, "no whole number"},
        {70000, 10000000, 3, 0, "70000 samples per second, more than the 65535 a channel holds"},
        {7000, 1000000, 3, 0, "70000 samples per second"},
        {65535, 10000000, 16385, 0, "more than the 2147483647 a channel file holds"},
        {0, 10000000, 3, 0, "no samples"},
        {256, 0, 3, 0, "no samples"},
    };
    for (const StorageCase& c : cases) {
        // Starts at a value no case expects, so a refusal passes only if the call itself sets the
        // rate to 0.
        int rate = -1;
        const std::string fault =
            CEdfImportRules::StorageFault(c.samplesPerRecord, c.recordDuration, c.seconds, rate);
        EXPECT_EQ(rate, c.rate) << c.samplesPerRecord << " per " << c.recordDuration << " over " << c.seconds;
        EXPECT_EQ(fault.empty(), c.rate != 0) << fault;
        // Accepted rows have an empty text here, which is found in any string, so this line tests
        // refusals only.
        EXPECT_NE(fault.find(c.because), std::string::npos) << fault;
    }
}

// With first argument 1 the list decides: 7 is dropped because five signals have indexes 0 to 4,
// and the second 3 is dropped as a repeat. A null or empty list then chooses nothing. With 0 the
// list is ignored and all signals are taken.
TEST(EdfImportRules, ListChoosesKnownIndexesOnceInListOrder) {
    const unsigned long oneAndSeven[] = {1, 7};
    EXPECT_EQ(CEdfImportRules::ChooseSignals(1, oneAndSeven, 2, 5), (std::vector<int>{1}));
    const unsigned long repeated[] = {3, 1, 3};
    EXPECT_EQ(CEdfImportRules::ChooseSignals(1, repeated, 3, 5), (std::vector<int>{3, 1}));
    EXPECT_TRUE(CEdfImportRules::ChooseSignals(1, nullptr, 2, 5).empty());
    EXPECT_TRUE(CEdfImportRules::ChooseSignals(1, oneAndSeven, 0, 5).empty());
    EXPECT_EQ(CEdfImportRules::ChooseSignals(0, nullptr, 0, 3), (std::vector<int>{0, 1, 2}));
}

// Adding 32768 maps the signed 16-bit range onto 0..65535, the reverse of what the export takes
// off a VY7 waveform.
TEST(EdfImportRules, DigitalValueIsStoredWithTheOffset) {
    EXPECT_EQ(CEdfImportRules::ToStored(-32768), 0);
    EXPECT_EQ(CEdfImportRules::ToStored(0), 32768);
    EXPECT_EQ(CEdfImportRules::ToStored(32767), 65535);
    EXPECT_EQ(CEdfImportRules::ToStored(-1), 32767);
}

// The arguments come as maximum before minimum, digital before physical: 65535 / 6553.5 = 10
// digital steps per unit. Equal physical limits would divide by zero and give 1 instead.
TEST(EdfImportRules, CoefficientIsDigitalSpanOverPhysicalSpan) {
    EXPECT_NEAR(CEdfImportRules::ConvertCoef(32767, -32768, 3276.7, -3276.8), 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(CEdfImportRules::ConvertCoef(100, 0, 100, 0), 1.0);
    EXPECT_DOUBLE_EQ(CEdfImportRules::ConvertCoef(100, 0, 5, 5), 1.0);
}

} // namespace
} // namespace QEL::VY7::EDF
