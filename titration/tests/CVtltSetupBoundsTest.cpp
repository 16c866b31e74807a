// The settings model never lets a setting leave what the device can hold:
// each bounded parameter of every mode of both generations is accepted at its
// bounds and refused one step beyond, and whatever it accepts leaves the
// values that depend on it inside their ranges as the device will read them.

#include "titration/CVtltSetupModel.h"

#include "VtltModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace QEL::Titration::Test {
namespace {

std::wstring Text(double value, float step) {
    if (std::fabs(value) < 1e-9)
        value = 0.0; // no "-0.0"
    wchar_t buffer[32];
    if (step >= 1.0F)
        std::swprintf(buffer, 32, L"%d", static_cast<int>(std::lround(value)));
    else
        std::swprintf(buffer, 32, L"%.1f", value);
    return buffer;
}

double Number(const std::wstring& text) {
    return text == L"OFF" ? 0.0 : std::wcstod(text.c_str(), nullptr);
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

struct Device {
    const char* name;
    int generation;
    const wchar_t* serial;
    int mode;
};

std::vector<Device> AllModes() {
    std::vector<Device> devices;
    for (int mode = 0; mode <= 7; ++mode) {
        devices.push_back({"G1", 1, L"B100", mode});
        devices.push_back({"G2", 2, L"Y1234567", mode});
    }
    return devices;
}

void LoadDevice(CVtltSetupModel& model, const Device& d) {
    DeviceBlocks blocks = d.generation == 2 ? G2Blocks() : G1Blocks(4, 0x07);
    blocks.setup[2] = 0; // ramp time 0 lets Max Ramp reach its own lower bound
    Load(model, blocks, d.generation, d.serial);
    model.ChangeMode(d.mode);
    model.ClearSetupFlags();
}

// The bounded parameters a host can change in the mode: the mode's own,
// the ramp time of the further settings and the alarms.
std::vector<unsigned> Bounded(const CVtltSetupModel& model) {
    std::vector<int> visible;
    model.InitialVector(static_cast<unsigned>(model.GetCurrentMode()), visible);
    std::vector<unsigned> bounded;
    for (int p : visible)
        if (model.GetParaStep(static_cast<unsigned>(p)) > 0.0F)
            bounded.push_back(static_cast<unsigned>(p));
    for (unsigned alarm = 32; alarm <= 37; ++alarm)
        bounded.push_back(alarm);
    return bounded;
}

// What the device will report once it holds the model's setup.
CVtltSetupModel AsTheDeviceReadsIt(const CVtltSetupModel& model) {
    CVtltSetupModel device = model;
    device.DecodeSetup();
    return device;
}

// Dependent values as the device reads them: IPAP over EPAP without a
// wrapped difference, minima not above maxima, and every bounded value of
// the mode inside its range unless it was outside before.
void ExpectDependentsInRange(const CVtltSetupModel& before, const CVtltSetupModel& after,
                             const std::string& context) {
    const CVtltSetupModel was = AsTheDeviceReadsIt(before);
    const CVtltSetupModel is = AsTheDeviceReadsIt(after);
    const int mode = is.GetCurrentMode();
    if (mode >= 4) {
        EXPECT_GE(Number(is.GetParaValue(9)), Number(is.GetParaValue(10))) << context << ": IPAP under EPAP";
        EXPECT_LE(Number(is.GetParaValue(9)), std::stod(Narrow(is.GetMaxPressureText())) + 1e-6)
            << context << ": IPAP above the device's maximum";
    }
    EXPECT_LE(Number(is.GetParaValue(12)), Number(is.GetParaValue(11)) + 1e-6)
        << context << ": Ti Min above Ti Max";
    for (unsigned k : Bounded(is)) {
        auto inRange = [k](const CVtltSetupModel& m) {
            const double v = Number(m.GetParaValue(k));
            return v >= m.GetParaMin(k) - 1e-4 && v <= m.GetParaMax(k) + 1e-4;
        };
        if (inRange(was)) {
            EXPECT_TRUE(inRange(is)) << context << ": " << Narrow(is.GetParaName(k)) << " "
                                     << Narrow(is.GetParaValue(k)) << " left " << is.GetParaMin(k) << " to "
                                     << is.GetParaMax(k);
        }
    }
}

void ExpectUnchanged(const CVtltSetupModel& model, const CVtltSetupModel::Snapshot& before,
                     const std::string& context) {
    const CVtltSetupModel::Snapshot now = model.TakeSnapshot();
    EXPECT_EQ(now.setup, before.setup) << context;
    EXPECT_EQ(now.texts, before.texts) << context;
    EXPECT_EQ(now.changeFlags, before.changeFlags) << context;
    EXPECT_FALSE(model.GetLastRefusal().empty()) << context;
}

class CVtltSetupBoundsTest : public ::testing::TestWithParam<Device> {};

TEST_P(CVtltSetupBoundsTest, EveryBoundHoldsAndOneStepBeyondIsRefused) {
    const Device& d = GetParam();
    CVtltSetupModel probe;
    LoadDevice(probe, d);
    for (unsigned k : Bounded(probe)) {
        const float step = probe.GetParaStep(k);
        // Bounds off the step grid are held at the nearest step inside.
        const double low = std::ceil(probe.GetParaMin(k) / step - 1e-4) * step;
        const double high = std::floor(probe.GetParaMax(k) / step + 1e-4) * step;
        if (low > high + 1e-6)
            continue; // the device's own values leave no room here
        for (const auto& [inside, beyond] : {std::pair{low, low - step}, std::pair{high, high + step}}) {
            const std::string context = std::string(d.name) + " mode " + std::to_string(d.mode) + " " +
                                        Narrow(probe.GetParaName(k)) + " ";
            CVtltSetupModel model;
            LoadDevice(model, d);
            const CVtltSetupModel before = model;
            if (model.SetValue(k, Text(inside, step))) {
                EXPECT_NE(model.GetSetupFlag(), 0U) << context << Narrow(Text(inside, step));
                ExpectDependentsInRange(before, model, context + Narrow(Text(inside, step)));
            } else {
                // Only a value that depends on this one may hold it back at its bound.
                EXPECT_NE(model.GetLastRefusal().find(L"would leave its range"), std::wstring::npos)
                    << context << Narrow(model.GetLastRefusal());
                ExpectUnchanged(model, before.TakeSnapshot(), context);
            }
            CVtltSetupModel refusing;
            LoadDevice(refusing, d);
            const auto snapshot = refusing.TakeSnapshot();
            EXPECT_FALSE(refusing.SetValue(k, Text(beyond, step))) << context << Narrow(Text(beyond, step));
            EXPECT_NE(refusing.GetLastRefusal().find(L"limit"), std::wstring::npos)
                << context << Narrow(refusing.GetLastRefusal());
            ExpectUnchanged(refusing, snapshot, context + Narrow(Text(beyond, step)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, CVtltSetupBoundsTest, ::testing::ValuesIn(AllModes()),
                         [](const auto& info) {
                             return std::string(info.param.name) + "Mode" + std::to_string(info.param.mode);
                         });

// Refusals that need a particular state, and what they say.
struct Refusal {
    const char* name;
    int generation;
    std::uint8_t highest; // the device's maximum pressure
    int mode;
    std::vector<std::pair<unsigned, const wchar_t*>> accepted; // changes made first
    unsigned index;
    const wchar_t* text;
    const wchar_t* reason;
};

class CVtltSetupRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(CVtltSetupRefusalTest, SaysWhyAndChangesNothing) {
    const Refusal& c = GetParam();
    CVtltSetupModel model;
    DeviceBlocks blocks = c.generation == 2 ? G2Blocks(0x3E, c.highest) : G1Blocks(4, 0x07);
    Load(model, blocks, c.generation, c.generation == 2 ? L"Y1234567" : L"B100");
    model.ChangeMode(c.mode);
    for (const auto& [index, text] : c.accepted)
        ASSERT_TRUE(model.SetValue(index, text)) << index << " " << Narrow(model.GetLastRefusal());
    const auto snapshot = model.TakeSnapshot();
    EXPECT_FALSE(model.SetValue(c.index, c.text));
    EXPECT_NE(model.GetLastRefusal().find(c.reason), std::wstring::npos) << Narrow(model.GetLastRefusal());
    ExpectUnchanged(model, snapshot, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CVtltSetupRefusalTest,
    ::testing::Values(
        Refusal{"EpapAboveIpap", 2, 30, 4, {}, 10, L"10.5", L"EPAP 10.5 refused: above the upper limit 10"},
        Refusal{"NotANumber", 2, 30, 5, {}, 17, L"fast", L"Res Rate fast refused: not a number"},
        Refusal{"TrailingWord", 2, 30, 4, {}, 10, L"5.0 cm", L"not a number"},
        Refusal{"OffStep", 2, 30, 5, {}, 16, L"1.25", L"Ti 1.25 refused: not a multiple of 0.1"},
        Refusal{"OnOffWord", 2, 30, 4, {}, 25, L"maybe", L"Auto Off maybe refused: neither ON nor OFF"},
        Refusal{"UnknownMask", 2, 30, 4, {}, 31, L"XL", L"not one of FM, NM, PM, Other"},
        Refusal{"PatientReslexOnFirstGeneration", 1, 30, 4, {}, 6, L"patient", L"not one of OFF, 1, 2, 3"},
        Refusal{"AltitudeBeyondTheList", 2, 30, 4, {}, 38, L"3000", L"outside 0 to 2"},
        Refusal{"VtOffItsSteps", 2, 30, 4, {}, 19, L"155", L"not a multiple of 10"},
        Refusal{"RampTimeAboveMaxRamp", 2, 30, 4, {}, 22, L"35", L"above the upper limit 30"},
        Refusal{
            "MaxRampUnderTheRampTime", 2, 30, 4, {}, 4, L"5", L"Ramp Time 10 would leave its range 0 to 5"},
        Refusal{"LowRateAboveHighRate",
                2,
                30,
                4,
                {{37, L"30"}},
                36,
                L"35",
                L"High Rate 30 would leave its range 35 to 80"},
        Refusal{"TiUnderItsMinimumForAWideDifference",
                2,
                30,
                5,
                {{16, L"0.5"}, {19, L"OFF"}},
                9,
                L"27.0",
                L"Ti 0.5 would leave its range 0.7 to"},
        // Six bits hold at most 31.5 between EPAP and IPAP.
        Refusal{"DifferenceBeyondItsField",
                2,
                40,
                4,
                {{5, L"4.0"}, {10, L"4.0"}, {19, L"OFF"}},
                9,
                L"36.0",
                L"IPAP 36.0 refused: IPAP would lie more than 31.5 above EPAP"},
        Refusal{"MaxIpapUnderIpapInAutoS", 2, 30, 7, {}, 8, L"9.5", L"below the lower limit 10"},
        Refusal{"NoSuchParameter", 2, 30, 4, {}, 41, L"1", L"parameter 41 refused: no such parameter"}),
    [](const auto& info) { return std::string(info.param.name); });

// An accepted EPAP change moves the packed difference, never IPAP itself.
TEST(CVtltSetupBoundsAccepted, EpapChangesKeepIpapAsTheDeviceReadsIt) {
    CVtltSetupModel model;
    Load(model, G2Blocks(), 2, L"Y1234567");
    for (const wchar_t* epap : {L"10.0", L"4.0", L"7.5"}) {
        ASSERT_TRUE(model.SetValue(10, epap)) << Narrow(model.GetLastRefusal());
        const CVtltSetupModel device = AsTheDeviceReadsIt(model);
        EXPECT_EQ(device.GetParaValue(9), L"10.0") << Narrow(epap);
        EXPECT_EQ(device.GetParaValue(10), std::wstring(epap));
    }
}

} // namespace
} // namespace QEL::Titration::Test
