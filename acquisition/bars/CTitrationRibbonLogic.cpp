/*
 * Translates between the titration model and the ribbon without touching a window.
 * VisibleParameters lists a mode's parameters, Describe turns each into an element with range,
 * text or items, and OnParameterText carries edited text back. Values are read from the model on
 * each call; only the selected mode and the run state are cached here, and Begin must load them
 * before they are shown. Field 9 stands for parameter 21 while VT applies, a rule that Describe,
 * OnParameterText and ToggleVt have to share.
 */
#include "acquisition/bars/CTitrationRibbonLogic.h"

#include "titration/CQelVtlt.h"

#include <cmath>
#include <cwchar>

namespace QEL::DAq::Bars {

namespace {

constexpr unsigned kLastElement = 20;
constexpr unsigned kIpap = 9;
constexpr unsigned kBackup = 18;
constexpr unsigned kVt = 19;
constexpr unsigned kVtMax = 20;
// Lies beyond kLastElement on purpose: it has no element of its own and is reached only through
// field 9.
constexpr unsigned kVtMinIpap = 21;
constexpr unsigned kPatientChoice = 6;
constexpr wchar_t kOff[] = L"OFF";
constexpr wchar_t kVtDefault[] = L"150";

// Plain edits whose index is also the parameter shown. Parameters 9, 19 and 20 are edits too, but
// Describe handles them separately because they depend on VT.
bool IsEditIndex(unsigned n) {
    switch (n) {
        case 0:
        case 1:
        case 2:
        case 5:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 16:
        case 17:
            return true;
        default:
            return false;
    }
}

bool IsNumberList(unsigned n) {
    return n == 3 || n == 4 || n == 13 || n == 14 || n == 15;
}

// A null text from the model becomes an empty string, so callers can compare and parse it without
// a check.
std::wstring Value(const Titration::CQelVtlt& vtlt, unsigned n) {
    const wchar_t* text = vtlt.GetParaValue(n);
    return text != nullptr ? std::wstring(text) : std::wstring();
}

void TakeRange(const Titration::CQelVtlt& vtlt, unsigned n, TitrationParameterElement& element) {
    element.minimum = vtlt.GetParaMin(n);
    element.maximum = vtlt.GetParaMax(n);
    element.step = vtlt.GetParaStep(n);
}

} // namespace

CTitrationRibbonLogic::CTitrationRibbonLogic(Titration::CQelVtlt& vtlt) : m_vtlt(vtlt) {}

std::vector<TitrationModeButton> CTitrationRibbonLogic::ModeButtons(const std::wstring& serial) {
    std::vector<TitrationModeButton> buttons;
    buttons.push_back({0, TitrationId::kModeCpap, "CPAP\ns", 4});
    // The empty test must precede front(), which is undefined on an empty string. A serial
    // starting with Y or U gets mode 3, any other mode 2, so there are six buttons either way.
    if (!serial.empty() && (serial.front() == L'Y' || serial.front() == L'U'))
        buttons.push_back({3, TitrationId::kModeAutoCpap, "AutoCPAP\nr", 3});
    else
        buttons.push_back({2, TitrationId::kModeAuto, "Auto\nr", 3});
    buttons.push_back({7, TitrationId::kModeAutoS, "AutoS\nl", 3});
    buttons.push_back({4, TitrationId::kModeS, "S\nn", 5});
    buttons.push_back({5, TitrationId::kModeST, "S/T\ne", 7});
    buttons.push_back({6, TitrationId::kModeT, "T\ny", 6});
    return buttons;
}

// Ids and modes do not run in step, since 30001 is mode 0 and mode 1 has no button; hence the
// explicit table. OnCommand relies on -1 to recognise other commands.
int CTitrationRibbonLogic::ModeOfCommand(Win32::UINT id) {
    switch (id) {
        case TitrationId::kModeCpap:
            return 0;
        case TitrationId::kModeAuto:
            return 2;
        case TitrationId::kModeAutoCpap:
            return 3;
        case TitrationId::kModeS:
            return 4;
        case TitrationId::kModeST:
            return 5;
        case TitrationId::kModeT:
            return 6;
        case TitrationId::kModeAutoS:
            return 7;
        default:
            return -1;
    }
}

void CTitrationRibbonLogic::Begin() {
    const int mode = m_vtlt.GetCurrentMode();
    // Mode 1 has no button to mark, so the earlier selection stays, which is 0 on a new object.
    if (mode != kModeTitration)
        m_selectedMode = mode;
    m_cachedRunState = m_vtlt.GetState();
}

bool CTitrationRibbonLogic::IsModeSupported(int mode) const {
    // Each mode is one bit of the mask: mode 5 tests 1 << 5 = 32. The bounds keep the shift within
    // a signed 32-bit int.
    return mode >= 0 && mode < 31 && (m_vtlt.GetSupportMode() & (1 << mode)) != 0;
}

std::vector<int> CTitrationRibbonLogic::VisibleParameters(int mode) const {
    std::vector<int> indexes;
    m_vtlt.InitialVector(static_cast<unsigned>(mode), indexes);
    return indexes;
}

// Kind None means the parameter gets no element, and AddParameter then skips it. This happens for
// an index above 20, for the VT edits without VT and for parameter 18 without backup.
TitrationParameterElement CTitrationRibbonLogic::Describe(unsigned n) const {
    TitrationParameterElement element;
    if (n > kLastElement)
        return element;
    element.id = TitrationId::kParameterFirst + n;
    element.shown = n;
    const bool vt = m_vtlt.IsVT() != 0;
    if (IsEditIndex(n) || n == kIpap || n == kVt || n == kVtMax) {
        if ((n == kVt || n == kVtMax) && !vt)
            return element;
        element.kind = TitrationElementKind::Edit;
        // Only the parameter shown changes; the id stays 11009, so the same box serves both. The
        // condition must match the one in OnParameterText, or an edit would be written to a
        // parameter other than the one displayed.
        if (n == kIpap && vt && Value(m_vtlt, kVt) != kOff)
            element.shown = kVtMinIpap;
        element.label = m_vtlt.GetParaName(element.shown);
        element.text = Value(m_vtlt, element.shown);
        TakeRange(m_vtlt, element.shown, element);
        if (n == kVt) {
            element.vtSwitch = true;
            // A spin edit cannot show OFF, so it displays the value that switching VT on would
            // set.
            if (element.text == kOff)
                element.text = kVtDefault;
        }
        return element;
    }
    element.label = m_vtlt.GetParaName(n);
    element.text = Value(m_vtlt, n);
    if (IsNumberList(n)) {
        element.kind = TitrationElementKind::Combo;
        TakeRange(m_vtlt, n, element);
        // A zero or negative step would never reach the maximum, so 1 is used instead.
        const float step = element.step > 0.0F ? element.step : 1.0F;
        const long wanted = std::wcstol(element.text.c_str(), nullptr, 10);
        // Whole numbers from the minimum to the maximum; a bounded count guards odd ranges.
        for (float v = element.minimum; v <= element.maximum + 1e-4F && element.items.size() < 1000;
             v += step) {
            const int whole = static_cast<int>(v);
            if (whole == wanted && element.selection < 0)
                element.selection = static_cast<int>(element.items.size());
            element.items.push_back(std::to_wstring(whole));
        }
        // A value off the steps (the ventilator's own setting) is shown in its
        // place rather than leaving the list blank.
        wchar_t* end = nullptr;
        const long value = std::wcstol(element.text.c_str(), &end, 10);
        // Runs only if the text held a number, so an empty text leaves the list unselected. With
        // items 5, 10, 15 and a value of 12, the loop stops at 2 and the list becomes 5, 10, 12,
        // 15 with 12 selected.
        if (element.selection < 0 && end != element.text.c_str()) {
            std::size_t at = 0;
            while (at < element.items.size() && std::wcstol(element.items[at].c_str(), nullptr, 10) < value)
                ++at;
            element.items.insert(element.items.begin() + static_cast<std::ptrdiff_t>(at),
                                 std::to_wstring(value));
            element.selection = static_cast<int>(at);
        }
        return element;
    }
    if (n == kPatientChoice) {
        element.kind = TitrationElementKind::Combo;
        element.items = {L"OFF", L"1", L"2", L"3"};
        // Only version 2 has the fifth item. On others a held "patient" gives index 4 in a list of
        // four, which the bounds check below turns into no selection.
        if (m_vtlt.GetMacVersion() == 2)
            element.items.emplace_back(L"patient");
        if (element.text == kOff)
            element.selection = 0;
        else if (element.text == L"patient")
            element.selection = 4;
        else
            element.selection = static_cast<int>(std::wcstol(element.text.c_str(), nullptr, 10));
        if (element.selection >= static_cast<int>(element.items.size()) || element.selection < 0)
            element.selection = -1;
        return element;
    }
    if (n == kBackup && m_vtlt.IsBkp() != 0) {
        element.kind = TitrationElementKind::Combo;
        element.items = {L"ON", L"OFF"};
        element.selection = element.text == kOff ? 1 : 0;
    }
    return element;
}

// The selection is recorded in both cases, because the radio marks and the next panel fill read it
// even when the model is left alone.
bool CTitrationRibbonLogic::ChooseMode(int deviceMode, int wantedMode) {
    m_selectedMode = wantedMode;
    if (deviceMode == wantedMode)
        return false;
    m_vtlt.ChangeMode(wantedMode);
    return true;
}

bool CTitrationRibbonLogic::OnParameterText(unsigned index, const std::wstring& text) {
    // Index 21 is rejected here as well, so that parameter can be written only by way of field 9.
    if (index > kLastElement || index == kBackup)
        return false;
    // While VT applies, edit 11009 shows VT Min IPAP: the typed value belongs
    // to that parameter (which moves IPAP with it).
    unsigned target = index;
    if (index == kIpap && m_vtlt.IsVT() != 0 && Value(m_vtlt, kVt) != kOff)
        target = kVtMinIpap;
    return m_vtlt.SetValue(target, text.c_str());
}

// Asks the model instead of keeping a flag, so a change made in another dialog is seen at once.
bool CTitrationRibbonLogic::IsVtOff() const {
    return Value(m_vtlt, kVt) == kOff;
}

// The returned name belongs to the parameter field 9 stands for after the switch: 9 when VT goes
// off, 21 when it comes on.
std::wstring CTitrationRibbonLogic::ToggleVt() {
    if (!IsVtOff()) {
        m_vtlt.SetValue(kVt, kOff);
        return m_vtlt.GetParaName(kIpap);
    }
    m_vtlt.SetValue(kVt, kVtDefault);
    return m_vtlt.GetParaName(kVtMinIpap);
}

TitrationSubmitResult CTitrationRibbonLogic::Submit(const std::function<bool()>& store) {
    // A missing store function counts as a failed store, so UpdateSetup is never reached without a
    // successful one.
    if (!store || !store())
        return TitrationSubmitResult::StoreFailed;
    m_vtlt.UpdateSetup();
    return TitrationSubmitResult::Sent;
}

std::string CTitrationRibbonLogic::TherapyQuestionKey() const {
    return m_cachedRunState != 0 ? "titrate_ribbon_panel_submit_stop_tips"
                                 : "titrate_ribbon_panel_submit_start_tips";
}

void CTitrationRibbonLogic::ToggleTherapy() {
    // StandBy needs the state before the flip, so it must come first. With a cached 1 it receives
    // 1 and the cache becomes 0; SyncRunState later corrects the cache if the model reports
    // otherwise.
    m_vtlt.StandBy(m_cachedRunState);
    m_cachedRunState = m_cachedRunState != 0 ? 0 : 1;
}

bool CTitrationRibbonLogic::SyncRunState() {
    const int state = m_vtlt.GetState();
    if (state == m_cachedRunState)
        return false;
    m_cachedRunState = state;
    return true;
}

// Any nonzero state counts as running and offers Stop, the same test that TherapyQuestionKey and
// TherapyImage use.
std::string CTitrationRibbonLogic::TherapyTextKey(int runState) {
    return runState != 0 ? "TITRATE_RIBBON_PANEL_SUBMIT_STOP" : "TITRATE_RIBBON_PANEL_SUBMIT_START";
}

int CTitrationRibbonLogic::TherapyImage(int runState) {
    return runState != 0 ? 9 : 8;
}

} // namespace QEL::DAq::Bars
