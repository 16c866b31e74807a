// What the device cannot hold is refused before it is packed: the value's own
// text, step, limits and bit field, then what the packed change does to the
// values that depend on it.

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

constexpr float kTolerance = 1e-4F;
// s[8] bits 2-7: the largest IPAP - EPAP difference in half units.
constexpr int kMaxDifference = 63;

bool IsOnOffIndex(unsigned index) {
    return index == 18 || index == 24 || index == 25 || index == 26 || index == 30 || index == 39;
}

// The whole text as a number (surrounding blanks allowed); false for anything else.
bool ParseNumber(const std::wstring& text, double& value) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    value = std::wcstod(begin, &end);
    if (end == begin || !std::isfinite(value))
        return false;
    while (*end == L' ' || *end == L'\t')
        ++end;
    return *end == L'\0';
}

std::wstring Number(double value) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%g", value);
    return buffer;
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out.push_back(c > 0 && c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::wstring Trimmed(std::wstring text) {
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    return text;
}

} // namespace

CVtltSetupModel::Limit CVtltSetupModel::LimitOf(unsigned index) const {
    Limit limit;
    switch (index) {
        case 6:
        case 18:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30:
        case 31:
        case 38:
        case 39:
            return limit; // fixed lists, checked by name
        case 19:
            limit = {true, 150.0F, 1500.0F, 10.0F, true};
            return limit;
        case 22:
            // The dialog offers the ramp time in steps of 5 up to Max Ramp.
            limit = {true, 0.0F, V(4), 5.0F, false};
            return limit;
        case 23:
            limit = {true, 0.0F, 5.0F, 1.0F, true};
            return limit;
        case 40:
            limit = {true, 0.0F, 63.0F, 1.0F, false};
            return limit;
        default:
            break;
    }
    if (index >= kParamCount)
        return limit;
    limit.numeric = true;
    limit.low = GetParaMin(index);
    limit.high = GetParaMax(index);
    limit.step = GetParaStep(index);
    // The rate alarms read "OFF" when the device holds 0.
    limit.offAllowed = index == 36 || index == 37;
    return limit;
}

std::vector<unsigned> CVtltSetupModel::GuardedParameters() const {
    std::vector<int> mode;
    std::vector<int> further;
    InitialVector(static_cast<unsigned>(m_currentMode), mode);
    InitialVector(20, further);
    std::vector<unsigned> guarded;
    // The VT pair binds only while VT is on.
    const bool vt = VtActive();
    for (const auto* list : {&mode, &further})
        for (int index : *list)
            if (vt || (index != 20 && index != 21))
                guarded.push_back(static_cast<unsigned>(index));
    for (unsigned alarm = 32; alarm <= 37; ++alarm)
        guarded.push_back(alarm);
    return guarded;
}

std::wstring CVtltSetupModel::Refuse(unsigned index, const std::wstring& text,
                                     const std::wstring& why) const {
    const std::wstring name = Trimmed(GetParaName(index));
    return (name.empty() ? L"parameter " + FormatInt(static_cast<int>(index)) : name) + L" " + text +
           L" refused: " + why;
}

std::wstring CVtltSetupModel::CheckOwn(unsigned index, const std::wstring& text) const {
    if (IsOnOffIndex(index)) {
        if (text == L"ON" || text == L"OFF" || text == L"Enable" || text == L"Disable")
            return {};
        return Refuse(index, text, L"neither ON nor OFF");
    }
    auto oneOf = [&](std::initializer_list<const wchar_t*> names) -> std::wstring {
        for (const wchar_t* name : names)
            if (text == name)
                return {};
        std::wstring list;
        for (const wchar_t* name : names)
            list += (list.empty() ? L"" : L", ") + std::wstring(name);
        return Refuse(index, text, L"not one of " + list);
    };
    switch (index) {
        case 6:
            // Only the second generation lets the patient set Reslex.
            return m_generation == 2 ? oneOf({L"OFF", L"1", L"2", L"3", L"patient"})
                                     : oneOf({L"OFF", L"1", L"2", L"3"});
        case 27:
            return oneOf({L"cmH2O", L"hPa"});
        case 28:
            return oneOf({L"AUTO", L"ON"});
        case 29:
            return oneOf({L"HIGH", L"LOW"});
        case 31:
            return oneOf({L"FM", L"NM", L"PM", L"Other"});
        case 38: {
            double value = 0.0;
            if (!ParseNumber(text, value))
                return Refuse(index, text, L"not a number");
            // A CPAP device lists its altitude in metres (0 to 10000), the others as steps 0 to 2.
            const int highest = m_typeText == L"CPAP" ? 10 : 2;
            const double step = value >= 1000.0 ? value / 1000.0 : value;
            if (std::fabs(step - std::round(step)) > kTolerance)
                return Refuse(index, text, L"off the steps of 1000");
            if (step < 0.0 || step > highest)
                return Refuse(index, text,
                              L"outside 0 to " + FormatInt(highest * (m_typeText == L"CPAP" ? 1000 : 1)));
            return {};
        }
        default:
            break;
    }
    const Limit limit = LimitOf(index);
    if (!limit.numeric)
        return Refuse(index, text, L"no such parameter");
    if (limit.offAllowed && text == L"OFF")
        return {};
    double value = 0.0;
    if (!ParseNumber(text, value))
        return Refuse(index, text, L"not a number");
    if (limit.step > 0.0F) {
        const double steps = value / limit.step;
        if (std::fabs(steps - std::round(steps)) > 1e-3)
            return Refuse(index, text, L"not a multiple of " + Number(limit.step));
    }
    if (value < limit.low - kTolerance)
        return Refuse(index, text, L"below the lower limit " + Number(limit.low));
    if (value > limit.high + kTolerance)
        return Refuse(index, text, L"above the upper limit " + Number(limit.high));
    // IPAP travels as its difference over EPAP in six bits.
    const bool biLevel = m_currentMode >= kS && m_currentMode <= kAutoS;
    if (biLevel && (index == 9 || index == 10 || index == 21)) {
        const double difference = index == 10 ? V(9) - value : value - V(10);
        const int halves = Scaled(difference, 2.0);
        if (halves < 0)
            return Refuse(index, text, L"IPAP would lie below EPAP");
        if (halves > kMaxDifference)
            return Refuse(index, text,
                          L"IPAP would lie more than " + Number(kMaxDifference / 2.0) + L" above EPAP");
    }
    return {};
}

std::wstring CVtltSetupModel::CheckPacked(unsigned index, const std::wstring& text,
                                          const CVtltSetupModel& trial) const {
    // What the device will report for the setup now, and for the one with the change.
    CVtltSetupModel before = *this;
    before.DecodeSetup();
    CVtltSetupModel after = trial;
    after.DecodeSetup();
    const bool textOnly =
        index == 1 && m_currentMode != kTitration && m_currentMode != kAuto && m_currentMode != kAutoCpap;
    const Limit own = LimitOf(index);
    if (own.numeric && !textOnly && !(own.offAllowed && text == L"OFF")) {
        const double held = ReadNumber(after.m_texts[index]);
        if (std::fabs(held - ReadNumber(text)) > 1e-3)
            return Refuse(index, text, L"the device would hold " + after.m_texts[index]);
    }
    for (unsigned k : GuardedParameters()) {
        if (k == index)
            continue;
        auto inRange = [k](const CVtltSetupModel& m) {
            const Limit limit = m.LimitOf(k);
            if (!limit.numeric || (limit.offAllowed && m.m_texts[k] == L"OFF"))
                return true;
            const float v = m.V(k);
            return v >= limit.low - kTolerance && v <= limit.high + kTolerance;
        };
        // A value the device already held outside its range is not this change's doing.
        if (inRange(before) && !inRange(after)) {
            const Limit limit = after.LimitOf(k);
            return Refuse(index, text,
                          Trimmed(after.GetParaName(k)) + L" " + after.m_texts[k] +
                              L" would leave its range " + Number(limit.low) + L" to " + Number(limit.high));
        }
    }
    return {};
}

bool CVtltSetupModel::SetValue(unsigned index, const std::wstring& text) {
    std::wstring why;
    if (index >= kParamCount) {
        why = L"parameter " + FormatInt(static_cast<int>(index)) + L" refused: no such parameter";
    } else {
        why = CheckOwn(index, text);
        if (why.empty()) {
            CVtltSetupModel trial = *this;
            trial.Pack(index, text);
            why = CheckPacked(index, text, trial);
            if (why.empty()) {
                *this = std::move(trial);
                m_lastRefusal.clear();
                return true;
            }
        }
    }
    m_lastRefusal = why;
    QEL_LOG_WARN("Titration: %s", Narrow(why).c_str());
    return false;
}

} // namespace QEL::Titration
