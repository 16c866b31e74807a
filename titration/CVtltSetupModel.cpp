/*
 * Holds the settings of a ventilator twice, as texts for display and as a packed byte block, and
 * converts between the two. DecodeSetup fills the texts from the block; Pack stores one text,
 * writes its bits back and raises a change flag. Limits are worked out on request from the current
 * texts and mode, so changing one parameter moves the bounds of others. The blocks must be set
 * before SetDeviceInfo, which derives the mode and maximum pressure, and the mode must be known
 * before DecodeSetup, which reads one byte differently by mode.
 */
#include "titration/CVtltSetupModel.h"

#include "platform/log/CQelLog.h"
#include "titration/internal/SetupFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace QEL::Titration {

using namespace SetupFields;

namespace {

// A mode nibble that leaves the current mode as it is.
constexpr int kNoMode = -1;

// Supported modes form a bit set: modes 0 and 2 together give 1 | 4 = 5.
constexpr int Bit(int mode) {
    return 1 << mode;
}

struct ParamInfo {
    const wchar_t* name; // nullptr: depends on generation or mode
    const wchar_t* defaultText;
    // Zero for the ON/OFF and word choices, and for some numbers such as Ramp Time.
    float step;
};

// Index 9's name carries trailing spaces on purpose: the hosts align on it.
constexpr ParamInfo kParams[CVtltSetupModel::kParamCount] = {
    {L"Treat P", L"6.0", 0.5F},
    {nullptr, L"6.0", 0.5F},
    {L"Manual P", L"0.0", 0.5F},
    {L"Sensitivity", L"4", 1.0F},
    {L"Max Ramp", L"30", 5.0F},
    {nullptr, L"4.0", 0.5F},
    {L"Reslex", L"OFF", 0.0F},
    {nullptr, L"15.0", 0.5F},
    {L"Max IPAP", L"15.0", 0.5F},
    {L"IPAP             ", L"6.0", 0.5F},
    {L"EPAP", L"4.0", 0.5F},
    {L"Ti Max", L"2.0", 0.1F},
    {L"Ti Min", L"0.5", 0.1F},
    {L"Rise Time", L"2.0", 1.0F},
    {L"I Sens", L"6.0", 1.0F},
    {L"E Sens", L"6.0", 1.0F},
    {L"Ti", L"1.0", 0.1F},
    {L"Res Rate", L"10", 1.0F},
    {L"Backup Res Rate", L"OFF", 0.0F},
    {L"VT", L"150", 10.0F},
    {L"VT Max IPAP", L"12.0", 0.5F},
    {L"VT Min IPAP", L"6.0", 0.5F},
    {L"Ramp Time", L"10", 0.0F},
    {L"Heater", L"2", 0.0F},
    {L"Auto On", L"ON", 0.0F},
    {L"Auto Off", L"OFF", 0.0F},
    {nullptr, L"OFF", 0.0F},
    {L"Unit", L"cmH2O", 0.0F},
    {L"BackLight", L"AUTO", 0.0F},
    {L"Brightness", L"HIGH", 0.0F},
    {nullptr, L"OFF", 0.0F},
    {L"Mask Type", L"NM", 0.0F},
    {L"Low Pressure", L"4.0", 0.5F},
    {L"High Pressure", L"20.0", 0.5F},
    {L"Low MV", L"1", 1.0F},
    {L"Low SPO2", L"85", 1.0F},
    {L"Low Rate", L"6", 1.0F},
    {L"High Rate", L"40", 1.0F},
    {L"Altitude", L"0", 0.0F},
    {L"icode", L"OFF", 0.0F},
    {L"E/I Rate", L"1", 0.0F},
};

// GetParaValue returns a reference, so its empty result must be an object that outlives the call.
const std::wstring kEmpty;
const wchar_t* const kMasks[] = {L"FM", L"NM", L"PM", L"Other"};

} // namespace

CVtltSetupModel::CVtltSetupModel() = default;

void CVtltSetupModel::SetBlocks(const std::uint8_t* flag, const std::uint8_t* config,
                                const std::uint8_t* setup) {
    // A null pointer keeps the block already held. Otherwise the full fixed size is read, so the
    // caller's buffer must be at least that long. The texts stay as they are until DecodeSetup
    // runs.
    if (flag != nullptr)
        std::copy_n(flag, kFlagSize, m_flag.begin());
    if (config != nullptr)
        std::copy_n(config, kConfigSize, m_config.begin());
    if (setup != nullptr)
        std::copy_n(setup, kSetupSize, m_setup.begin());
}

float CVtltSetupModel::V(unsigned index) const {
    // Reads the stored text directly and without a range check. Unlike GetParaValue it does not
    // redirect 20 and 21.
    return static_cast<float>(ReadNumber(m_texts[index]));
}

float CVtltSetupModel::MaxP() const {
    return static_cast<float>(ReadNumber(m_maxPressure));
}

bool CVtltSetupModel::VtActive() const {
    return IsVT() != 0 && m_texts[19] != L"OFF";
}

int CVtltSetupModel::IsVT() const {
    // The device must have the feature, and the current mode must be one of the three that use it.
    return m_config[38] != 0 && (m_currentMode == kS || m_currentMode == kST || m_currentMode == kT) ? 1 : 0;
}

bool CVtltSetupModel::SerialStartsWith(const wchar_t* letters) const {
    // Tests the first character against each of the letters, not the whole prefix: "YU" accepts a
    // serial that begins with Y or with U.
    return !m_serial.empty() && std::wcschr(letters, m_serial.front()) != nullptr;
}

float CVtltSetupModel::IpapUpper() const {
    // With a volume target the upper pressure also stays 1 below the device maximum: a V(20) of 12
    // and a maximum of 25 give 12, a V(20) of 25 gives 24.
    if (VtActive())
        return std::min(V(20), MaxP() - 1.0F);
    if (m_currentMode == kAutoS)
        return V(8);
    return MaxP();
}

float CVtltSetupModel::GetIPAP() const {
    // The range test relies on the bi-level modes being numbered in a row, from kS to kAutoS.
    return m_currentMode >= kS && m_currentMode <= kAutoS ? V(9) : 0.0F;
}

float CVtltSetupModel::GetPress() const {
    // Picks the base pressure of the mode: parameter 1 in the automatic single-level modes, 10 in
    // the bi-level modes, otherwise 0.
    if (m_currentMode == kAuto || m_currentMode == kAutoCpap)
        return V(1);
    if (m_currentMode >= kS && m_currentMode <= kAutoS)
        return V(10);
    return V(0);
}

std::wstring CVtltSetupModel::GetModeName(int mode) {
    static const wchar_t* const kNames[] = {L"CPAP", L"Titration", L"Auto", L"AutoCPAP",
                                            L"S",    L"S/T",       L"T",    L"AutoS"};
    return mode >= 0 && mode <= 7 ? kNames[mode] : L"";
}

const std::wstring& CVtltSetupModel::GetParaValue(unsigned index) const {
    if (index >= kParamCount)
        return kEmpty;
    // 20 and 21 show the values of 8 and 9. Pack updates 8 when 20 is written but not the other
    // way round, so reading 8 here gives the current value in both cases.
    if (index == 20)
        return m_texts[8];
    if (index == 21)
        return m_texts[9];
    return m_texts[index];
}

std::wstring CVtltSetupModel::GetParaName(unsigned index) const {
    if (index >= kParamCount)
        return L"";
    // A fixed name wins; the entries with a null name depend on the generation or the mode and are
    // settled below.
    if (kParams[index].name != nullptr)
        return kParams[index].name;
    const bool g1 = m_generation == 1;
    const bool g2 = m_generation == 2;
    switch (index) {
        case 1:
            return m_currentMode == kTitration ? L"Min TPAP" : L"Min APAP";
        case 5:
            if (g1)
                return m_currentMode >= kS ? L"Init EPAP" : L"Init P";
            return g2 ? L"Ramp P" : L"Unknow";
        case 7:
            if (m_currentMode == kTitration)
                return g1 ? L"Max APAP" : (g2 ? L"Max TPAP" : L"Unknow");
            return m_currentMode == kAuto || m_currentMode == kAutoCpap ? L"Max APAP" : L"Unknow";
        case 26:
            return g1 ? L"DelayOff" : (g2 ? L"Delay" : L"Unknow");
        case 30:
            return g1 ? L"Alert" : (g2 ? L"Leak Alert" : L"Unknow");
        default:
            return L"";
    }
}

std::wstring CVtltSetupModel::GetParaDefaultValue(unsigned index) const {
    return index < kParamCount ? kParams[index].defaultText : L"";
}

float CVtltSetupModel::GetParaStep(unsigned index) const {
    return index < kParamCount ? kParams[index].step : 0.0F;
}

// Many lower bounds are the current value of the neighbour below. In bi-level modes the chain runs
// 5, 10, 9, 8: with the default texts 4.0, 4.0, 6.0 and 15.0, parameter 9 may not go under 4.0.
// Parameters without a numeric range return 0.
float CVtltSetupModel::GetParaMin(unsigned index) const {
    const bool g2 = m_generation == 2;
    switch (index) {
        case 0:
            if (m_currentMode == kCpap)
                return V(5);
            // In titration mode generation 2 has parameter 1 as the floor; generation 1 goes down
            // to the start pressure in parameter 5.
            if (m_currentMode == kTitration)
                return g2 ? V(1) : V(5);
            return 0.0F;
        case 1:
            return m_currentMode == kTitration ? 4.0F : V(5);
        case 2:
            return 0.0F;
        case 3:
            return 1.0F;
        case 4:
            return 0.0F;
        case 5:
            return 4.0F;
        case 7:
            if (m_currentMode == kTitration)
                return V(0);
            if (m_currentMode == kAuto || m_currentMode == kAutoCpap)
                return g2 ? V(1) : V(0);
            return 0.0F;
        case 8:
        case 20:
            return V(9);
        case 9:
        case 21:
            return V(10);
        case 10:
            return V(5);
        case 11:
            // The maximum may not fall below the minimum, nor below 0.3: a minimum of 0.1 still
            // gives 0.3.
            return V(12) < 0.3F ? 0.3F : V(12);
        case 12:
            return 0.1F;
        case 13:
        case 14:
        case 15:
            return 1.0F;
        case 16:
            // A pressure difference above 20 calls for a longer time: 26 over 4 is 22 and gives
            // 0.7, while 6 over 4 gives 0.3.
            return V(9) - V(10) > 20.0F ? 0.7F : 0.3F;
        case 17:
            return 3.0F;
        case 19:
            return 150.0F;
        case 32:
            return 3.0F;
        case 33:
            return 5.0F;
        case 34:
            return 1.0F;
        case 35:
            return 70.0F;
        case 36:
            return 4.0F;
        case 37:
            return V(36);
        default:
            return 0.0F;
    }
}

// The counterpart of GetParaMin: here the neighbour above sets the bound. Pairs such as 9 and 10
// limit each other, so moving both upwards means raising 9 first.
float CVtltSetupModel::GetParaMax(unsigned index) const {
    const bool g2 = m_generation == 2;
    switch (index) {
        case 0:
            return m_currentMode == kTitration && g2 ? V(7) : 20.0F;
        case 1:
            return m_currentMode == kTitration ? V(0) : V(7);
        case 2:
            return 2.0F;
        case 3:
            return 5.0F;
        case 4:
            return 60.0F;
        case 5:
            // The start pressure may not exceed the pressure the mode works from, except in
            // titration mode, where the bound is a fixed 20.
            switch (m_currentMode) {
                case kCpap:
                    return V(0);
                case kTitration:
                    return 20.0F;
                case kAuto:
                case kAutoCpap:
                    return g2 ? V(1) : V(0);
                case kS:
                case kST:
                case kT:
                case kAutoS:
                    return V(10);
                default:
                    return 0.0F;
            }
        case 7:
            return 20.0F;
        case 8:
        case 20:
            return MaxP();
        case 9:
        case 21:
            return IpapUpper();
        case 10:
            // Two ceilings apply, the current IPAP and a fixed cap set by the device maximum. A
            // maximum of 30 with an IPAP of 28 gives 25; a maximum of 20 with an IPAP of 18 gives
            // 18.
            return std::min(V(9), MaxP() >= 25.0F ? 25.0F : 20.0F);
        case 11:
            return 3.0F;
        case 12:
            return V(11);
        case 13:
            return 4.0F;
        case 14:
        case 15:
            return 8.0F;
        case 16:
            // Parameters 16 and 17 hold each other so that their product stays within 30. A rate
            // of 20 allows 1.5; a rate of 10 allows 3.0. A rate of 0 divides to infinity, and the
            // minimum still yields 3.0.
            return std::min(30.0F / V(17), 3.0F);
        case 17:
            // The same product seen from the other side: a time of 1.0 allows 30, and 0.5 would
            // allow 60 but is cut to 40.
            return std::min(30.0F / V(16), 40.0F);
        case 19:
            return 1500.0F;
        case 32:
            return MaxP() - 1.0F;
        case 33:
            return MaxP() + 1.0F;
        case 34:
            return 50.0F;
        case 35:
            return 100.0F;
        case 36:
            return 40.0F;
        case 37:
            return 80.0F;
        default:
            return 0.0F;
    }
}

void CVtltSetupModel::SetSetupFlag(unsigned bit) {
    // Shifting a 64-bit value by 64 or more is undefined, so larger bit numbers are ignored.
    if (bit < 64)
        m_changeFlags |= std::uint64_t{1} << bit;
}

void CVtltSetupModel::SetDeviceInfo(int generation, const std::wstring& serial) {
    m_generation = generation;
    // The serial is stored before decoding because the generation 2 branch reads it. Another
    // generation leaves type, modes and maximum pressure as they were.
    m_serial = serial;
    if (generation == 1)
        DecodeIdentityG1();
    else if (generation == 2)
        DecodeIdentityG2();
}

void CVtltSetupModel::DecodeIdentityG1() {
    // Both words are stored low byte first.
    const int option = m_flag[104] | (m_flag[105] << 8);
    const int typeWord = m_flag[106] | (m_flag[107] << 8);
    // Bits 12 to 14 hold the device type: a word of 0x4000 gives 4. A type not listed keeps the
    // earlier text and modes.
    switch ((typeWord >> 12) & 7) {
        case 1:
            m_typeText = L"CPAP";
            m_supportModes = Bit(kCpap);
            break;
        case 2:
            m_typeText = L"AUTO";
            m_supportModes = Bit(kCpap) | Bit(kAuto);
            break;
        case 4:
            m_typeText = L"BPAP";
            m_supportModes = 0;
            // Each option bit adds modes to the set; the third one adds two at once.
            if (option & 1)
                m_supportModes |= Bit(kAutoCpap);
            if (option & 2)
                m_supportModes |= Bit(kS);
            if (option & 4)
                m_supportModes |= Bit(kST) | Bit(kT);
            break;
        default:
            break;
    }
    // Needs the type text settled just above, because the automatic code stands for different
    // modes on different devices.
    SetModeFromSetup(m_typeText == L"BPAP" ? kAutoS : kAuto);
    // Bit 0x10 is tested first and wins if both bits are set; with neither the maximum is 25.0.
    m_maxPressure = (option & 0x10) ? L"30.0" : ((option & 0x20) ? L"20.0" : L"25.0");
}

void CVtltSetupModel::SetModeFromSetup(int autoMode) {
    // The mode nibble of the setup; 1 is the device's own automatic mode.
    static constexpr int kByNibble[] = {kCpap, kNoMode, kS, kST, kT, kTitration, kAutoS};
    const int nibble = m_setup[13] >> 4;
    // Code 1 goes to the caller's automatic mode, so its table entry is never read. A byte of 0x53
    // has the code 5 and selects titration. Codes of 7 and above keep the current mode.
    const int mode = nibble == 1 ? autoMode : nibble < 7 ? kByNibble[nibble] : kNoMode;
    if (mode != kNoMode)
        m_currentMode = mode;
}

void CVtltSetupModel::DecodeIdentityG2() {
    m_typeText.clear();
    // The name ends at the first zero byte or after 28 characters, so it needs no terminator.
    for (int i = 0; i < 28 && m_config[i] != 0; ++i)
        m_typeText.push_back(static_cast<wchar_t>(m_config[i]));
    const int cf = m_config[30] | (m_config[31] << 8);
    // The two letter sets share no letter, so at most one of these flags is true.
    const bool yu = SerialStartsWith(L"YU");
    const bool etv = SerialStartsWith(L"ETV");
    int modes = 0;
    if (cf & 0x02)
        modes |= Bit(kCpap);
    if (cf & 0x04) {
        if (yu)
            modes |= Bit(kAutoCpap);
        // The lowest bit decides which automatic mode this group of serials has.
        if (etv)
            modes |= (cf & 0x01) ? Bit(kAutoS) : Bit(kAuto);
    }
    if (cf & 0x08)
        modes |= Bit(kS);
    if (cf & 0x10)
        modes |= Bit(kST);
    if (cf & 0x20)
        modes |= Bit(kT);
    // Bits 7 to 15 each add this mode too, whatever the serial.
    if (cf & 0xFF80)
        modes |= Bit(kAutoS);
    m_supportModes = modes;
    // With neither serial group the automatic code has no meaning here and leaves the current mode
    // alone.
    SetModeFromSetup(yu ? kAutoCpap : etv ? ((cf & 0x05) == 0x05 ? kAutoS : kAuto) : kNoMode);
    m_maxPressure = Format1(m_config[28]);
}

void CVtltSetupModel::DecodeSetup() {
    const auto& s = m_setup;
    // Pressures are stored in halves and times in tenths: a byte of 13 reads "6.5" as a half, and
    // 15 reads "1.5" as a tenth.
    auto half = [&](int byte) { return Format1(s[byte] / 2.0); };
    auto tenth = [&](int byte) { return Format1(s[byte] / 10.0); };
    auto& t = m_texts;
    t[0] = half(1);
    // In titration mode this value has its own source in byte 0, shared with parameter 5.
    // Otherwise it shares byte 1 with parameters 0 and 10. Pack follows the same split.
    t[1] = m_currentMode == kTitration ? half(0) : half(1);
    t[2] = half(4);
    t[3] = FormatInt(Field(s[13], 0, 3));
    t[4] = FormatInt(s[16]);
    t[5] = half(0);
    // The patient bit overrides the two-bit level, which stays in the block underneath.
    if (s[17] & 0x80)
        t[6] = L"patient";
    else
        t[6] = IntOrOff(Field(s[8], 0, 2));
    // One byte feeds three texts, because these upper limits belong to different modes.
    t[7] = t[8] = t[20] = half(12);
    // The block holds this pressure as its distance above byte 1, in halves. A field of 4 and a
    // byte 1 of 8 give 2.0 + 4.0 = "6.0".
    t[9] = t[21] = Format1(Field(s[8], 2, 6) / 2.0 + s[1] / 2.0);
    t[10] = half(1);
    t[11] = tenth(19);
    t[12] = tenth(18);
    // The fields count from zero and the texts from one, so two bits cover 1 to 4 and three bits
    // cover 1 to 8.
    t[13] = FormatInt(Field(s[15], 6, 2) + 1);
    t[14] = FormatInt(Field(s[9], 0, 3) + 1);
    t[15] = FormatInt(Field(s[9], 3, 3) + 1);
    t[16] = tenth(20);
    t[17] = FormatInt(Field(s[14], 0, 6));
    t[18] = OnOff(s[5] & 0x80);
    // Stored in tens, with 0 for off: 15 reads "150".
    t[19] = s[33] == 0 ? std::wstring(L"OFF") : FormatInt(s[33] * 10);
    t[22] = FormatInt(s[2]);
    t[23] = IntOrOff(s[6]);
    t[24] = OnOff(s[7] & 0x01);
    t[25] = OnOff(s[7] & 0x02);
    t[26] = OnOff(s[7] & 0x20);
    t[30] = OnOff(s[7] & 0x10);
    t[27] = (s[7] & 0x80) ? L"cmH2O" : L"hPa";
    t[28] = (s[7] & 0x04) ? L"ON" : L"AUTO";
    // Either of the two bits counts as LOW; Pack sets or clears both together.
    t[29] = (s[17] & 0x0C) ? L"LOW" : L"HIGH";
    // Three bits can hold up to 7 but there are four names; a higher value keeps the earlier text.
    if (Field(s[32], 0, 3) < 4)
        t[31] = kMasks[Field(s[32], 0, 3)];
    t[32] = half(22);
    t[33] = half(21);
    t[34] = FormatInt(Field(s[5], 0, 7));
    t[35] = FormatInt(s[25]);
    t[36] = IntOrOff(s[24]);
    t[37] = IntOrOff(s[10]);
    t[38] = FormatInt(Field(s[3], 4, 4));
    t[39] = OnOff(s[11] != 0);
    t[40] = FormatInt(Field(s[15], 0, 6));
}

bool CVtltSetupModel::StoreOnOff(unsigned index, const std::wstring& text) {
    // Both wordings end up as ON or OFF, the form the comparisons elsewhere expect. Another text
    // changes nothing, and the result then repeats the stored state, so the caller rewrites the
    // same bit.
    if (text == L"Enable" || text == L"ON")
        m_texts[index] = L"ON";
    else if (text == L"Disable" || text == L"OFF")
        m_texts[index] = L"OFF";
    return m_texts[index] != L"OFF";
}

void CVtltSetupModel::Pack(unsigned index, const std::wstring& text) {
    auto& s = m_setup;
    // Looked up before anything is stored: an unknown name leaves the text, the block and the
    // flags untouched.
    if (index == 31) {
        const auto* found =
            std::find_if(std::begin(kMasks), std::end(kMasks), [&](const wchar_t* m) { return text == m; });
        if (found == std::end(kMasks))
            return;
        m_texts[31] = text;
        SetField(s[32], 0, 3, static_cast<int>(found - std::begin(kMasks)));
        SetSetupFlag(31);
        return;
    }
    // These texts are left to StoreOnOff, which normalises them; storing them here would keep
    // "Enable" as it stands.
    const bool onOff = index == 18 || index == 24 || index == 25 || index == 26 || index == 30 || index == 39;
    if (!onOff)
        m_texts[index] = text;
    const double value = ReadNumber(text);
    const int integer = ReadInt(text);
    auto half = [](double v) { return Scaled(v, 2.0); };
    auto tenths = [](double v) { return Scaled(v, 10.0); };
    // The flag bit equals the parameter index unless a case below replaces it.
    unsigned flagBit = index;
    switch (index) {
        case 0:
            s[1] = Low8(half(value));
            break;
        case 1:
            // Writes back to the byte DecodeSetup reads in this mode. In the remaining modes the
            // text and flag change but no byte does.
            if (m_currentMode == kTitration)
                s[0] = Low8(half(value));
            else if (m_currentMode == kAuto || m_currentMode == kAutoCpap)
                s[1] = Low8(half(value));
            break;
        case 2:
            s[4] = Low8(half(value));
            break;
        case 3:
            SetField(s[13], 0, 3, integer);
            break;
        case 4:
            s[16] = Low8(integer);
            break;
        case 5:
            s[0] = Low8(half(value));
            break;
        case 6:
            // The patient bit is cleared first, so any other choice ends that setting. Choosing
            // "patient" leaves the two-bit level as it was and raises a separate flag.
            SetBit(s[17], 7, false);
            if (text == L"OFF") {
                SetField(s[8], 0, 2, 0);
            } else if (text == L"patient") {
                SetBit(s[17], 7, true);
                flagBit = kPatientReslexBit;
            } else {
                SetField(s[8], 0, 2, integer);
            }
            break;
        case 7:
        case 8:
            s[12] = Low8(half(value));
            break;
        case 9:
        case 10:
            if (index == 10)
                s[1] = Low8(half(value));
            // Parameter 10 is the base the stored distance counts from, so the distance is redone
            // when either value changes. With 10.0 over 4.0 it is 12; raising the base to 5.0
            // makes it 10 and keeps the upper pressure at 10.0. Both texts must already be
            // current.
            SetField(s[8], 2, 6, half(V(9) - V(10)));
            break;
        case 11:
            s[19] = Low8(tenths(value));
            break;
        case 12:
            s[18] = Low8(tenths(value));
            break;
        case 13:
            // Undoes the offset of one that DecodeSetup adds; the next two cases do the same.
            SetField(s[15], 6, 2, integer - 1);
            break;
        case 14:
            SetField(s[9], 0, 3, integer - 1);
            break;
        case 15:
            SetField(s[9], 3, 3, integer - 1);
            break;
        case 16:
            s[20] = Low8(tenths(value));
            break;
        case 17:
            SetField(s[14], 0, 6, static_cast<int>(value));
            break;
        case 18:
            SetBit(s[5], 7, StoreOnOff(index, text));
            break;
        case 19:
            // The last digit is lost in the division: 150 and 155 are both stored as 15.
            s[33] = text == L"OFF" ? 0 : Low8(integer / 10);
            break;
        case 20:
            // Keeps the text behind this parameter in step, since GetParaValue reads 8 when asked
            // for 20. The next case does the same with 9.
            m_texts[8] = text;
            s[12] = Low8(half(value));
            break;
        case 21:
            m_texts[9] = text;
            SetField(s[8], 2, 6, half(V(21) - V(10)));
            break;
        case 22:
            s[2] = Low8(integer);
            break;
        case 23:
            s[6] = text == L"OFF" ? 0 : Low8(integer);
            break;
        case 24:
            SetBit(s[7], 0, StoreOnOff(index, text));
            break;
        case 25:
            SetBit(s[7], 1, StoreOnOff(index, text));
            break;
        case 26:
            SetBit(s[7], 5, StoreOnOff(index, text));
            break;
        case 30:
            SetBit(s[7], 4, StoreOnOff(index, text));
            break;
        case 27:
            // Any text but hPa selects cmH2O.
            SetBit(s[7], 7, text != L"hPa");
            break;
        case 28:
            SetBit(s[7], 2, text == L"ON");
            break;
        case 29:
            SetField(s[17], 2, 2, text == L"HIGH" ? 0 : 3);
            break;
        case 32:
            s[22] = Low8(half(value));
            break;
        case 33:
            s[21] = Low8(half(value));
            break;
        case 34:
            SetField(s[5], 0, 7, integer);
            break;
        case 35:
            s[25] = Low8(integer);
            break;
        case 36:
            s[24] = Low8(integer);
            break;
        case 37:
            s[10] = Low8(integer);
            break;
        case 38: {
            // Accepts both forms of the list, a height or a step number: "3000" becomes 3 and "2"
            // stays 2. The largest item, 10000, becomes 10 and fits the four bits.
            const int n = integer >= 1000 ? integer / 1000 : integer;
            SetField(s[3], 4, 4, n);
            break;
        }
        case 39:
            s[11] = StoreOnOff(index, text) ? 1 : 0;
            break;
        case 40:
            SetField(s[15], 0, 6, integer);
            break;
        default:
            break;
    }
    // Raised even if the new text equals the old one, as nothing above compares them.
    SetSetupFlag(flagBit);
}

void CVtltSetupModel::ChangeMode(int mode) {
    // The reverse of the table in SetModeFromSetup. Three modes share code 1, and the device's
    // type or serial tells them apart on reading.
    static constexpr int kCodes[] = {0, 5, 1, 1, 2, 3, 4, 1};
    if (mode >= 0 && mode <= 7) {
        int code = kCodes[mode];
        // For these serials code 1 reads back as kAutoCpap, so kAutoS needs a code of its own.
        if (mode == kAutoS && SerialStartsWith(L"YU"))
            code = 6;
        SetField(m_setup[13], 4, 4, code);
    }
    SetSetupFlag(kModeChangeBit);
    m_currentMode = mode;
}

// Lists parameter indexes in the order they are to be shown. Groups 0 to 7 match the mode numbers,
// and 20 holds the further settings. An unknown group or generation gives an empty list.
void CVtltSetupModel::InitialVector(unsigned group, std::vector<int>& v) const {
    v.clear();
    const bool r = IsReslex() != 0;
    const bool b = IsBkp() != 0;
    const bool t = (m_supportModes & Bit(kT)) != 0;
    // This looks at the current mode and not at `group`, so asking for another mode's list can
    // leave out 19 and 20.
    const bool vt = IsVT() != 0;
    auto add = [&v](std::initializer_list<int> list) { v.insert(v.end(), list); };
    auto addIf = [&v](bool cond, int index) {
        if (cond)
            v.push_back(index);
    };
    if (m_generation == 1) {
        switch (group) {
            case 0:
                add({0, 5, 2});
                break;
            case 1:
            case 2:
            case 3:
                add({0, 5, 7, 3});
                break;
            case 4:
                add({9, 10, 5, 2, 13, 14, 15});
                // Generation 1 offers this one when mode kT is not supported; generation 2 asks
                // IsBkp instead.
                addIf(!t, 18);
                break;
            case 5:
                add({9, 10, 5, 13, 14, 15, 17});
                break;
            case 6:
                add({9, 10, 5, 13, 17});
                break;
            case 7:
                add({9, 10, 5, 8, 3, 13, 14, 15});
                break;
            case 20:
                add({22, 23, 38});
                addIf(r, 6);
                add({24, 25, 27, 26, 39, 28});
                addIf(!t, 30);
                break;
            default:
                break;
        }
    } else if (m_generation == 2) {
        switch (group) {
            case 0:
                add({0, 2, 4, 5});
                addIf(r, 6);
                break;
            case 1:
                add({0, 1, 3, 4});
                addIf(r, 6);
                add({7});
                break;
            case 2:
            case 3:
                add({1, 3, 4, 5});
                addIf(r, 6);
                add({7});
                break;
            case 4:
                add({9, 10, 4, 5});
                addIf(r, 6);
                add({11, 12, 13, 14, 15});
                addIf(b, 18);
                if (vt)
                    add({19, 20});
                break;
            case 5:
                add({9, 10, 4, 5});
                addIf(r, 6);
                add({11, 12, 13, 14, 15, 16, 17});
                if (vt)
                    add({19, 20});
                break;
            case 6:
                add({9, 10, 4, 5});
                addIf(r, 6);
                add({13, 16, 17});
                if (vt)
                    add({19, 20});
                break;
            case 7:
                add({9, 10, 4, 5});
                addIf(r, 6);
                add({8, 13, 14, 15});
                break;
            case 20:
                add({22, 23, 24, 25, 26, 27, 28, 29, 30, 31});
                break;
            default:
                break;
        }
    }
}

const unsigned char* CVtltSetupModel::GetOriginalStruct() {
    const auto& s = m_setup;
    // The result points into a member that the next call overwrites, so a caller that needs it
    // longer must copy it. Splitting bit fields shifts the positions: byte 6 of the block lands at
    // 7 here.
    auto& u = m_unpacked;
    u[0] = s[0];
    u[1] = s[1];
    u[2] = s[2];
    u[3] = Field(s[3], 4, 4);
    u[4] = s[4];
    u[5] = Field(s[5], 0, 7);
    u[6] = Field(s[5], 7, 1);
    u[7] = s[6];
    u[8] = Field(s[7], 0, 1);
    u[9] = Field(s[7], 1, 1);
    u[10] = Field(s[7], 2, 1);
    u[11] = Field(s[7], 4, 1);
    u[12] = Field(s[7], 5, 1);
    u[13] = Field(s[7], 7, 1);
    u[14] = Field(s[8], 0, 2);
    u[15] = Field(s[8], 2, 6);
    u[16] = Field(s[9], 0, 3);
    u[17] = Field(s[9], 3, 3);
    u[18] = s[10];
    u[19] = s[11];
    u[20] = s[12];
    // Gives the mode number and not the stored code, because code 1 alone does not identify the
    // mode.
    u[21] = static_cast<unsigned char>(m_currentMode);
    u[22] = Field(s[13], 0, 4);
    u[23] = Field(s[14], 0, 6);
    u[24] = Field(s[15], 0, 6);
    u[25] = Field(s[15], 6, 2);
    u[26] = s[16];
    u[27] = Field(s[17], 0, 2);
    u[28] = Field(s[17], 2, 1);
    u[29] = Field(s[17], 4, 1);
    u[30] = Field(s[17], 6, 2);
    u[31] = s[18];
    u[32] = s[19];
    u[33] = s[20];
    u[34] = s[21];
    u[35] = s[22];
    u[36] = s[23];
    u[37] = s[24];
    u[38] = s[25];
    u[39] = Field(s[32], 0, 3);
    u[40] = Field(s[32], 3, 1);
    u[41] = Field(s[32], 4, 1);
    u[42] = s[31];
    u[43] = s[33];
    return u.data();
}

CVtltSetupModel::Snapshot CVtltSetupModel::TakeSnapshot() const {
    // Texts, block, flags and mode are kept together because they describe one state; restoring
    // some of them would leave the texts and the bytes at odds.
    return Snapshot{m_texts, m_setup, m_changeFlags, m_currentMode};
}

void CVtltSetupModel::Restore(const Snapshot& snapshot) {
    // The device's generation, serial, supported modes and maximum pressure are not part of a
    // snapshot, so it fits only the device it was taken from.
    m_texts = snapshot.texts;
    m_setup = snapshot.setup;
    m_changeFlags = snapshot.changeFlags;
    m_currentMode = snapshot.currentMode;
}

} // namespace QEL::Titration
