/*
 * Turns the model's state into plain data for the settings dialog and carries its choices back. A
 * parameter's current text decides both the items of its list and the selected position. The
 * chosen item's text later goes unchanged into Choose and from there to SetValue, so item texts
 * are input for the model and not just captions. A session takes its snapshot when constructed and
 * must therefore exist before the first choice.
 */
#include "titration/CSettingsLayout.h"

#include "titration/CQelVtlt.h"

#include <cwchar>

namespace QEL::Titration {

namespace {

int ReadInt(const wchar_t* text) {
    return static_cast<int>(std::wcstol(text, nullptr, 10));
}

ListSpec OnOffList(const CQelVtlt& vtlt, const std::wstring& text) {
    // A version other than 1 or 2 gets no items and no selection.
    ListSpec spec{{}, -1};
    if (vtlt.GetMacVersion() == 1)
        spec.items = {L"Enable", L"Disable"};
    else if (vtlt.GetMacVersion() == 2)
        spec.items = {L"ON", L"OFF"};
    // The comparison is with OFF under both versions, because the model keeps ON or OFF even where
    // the items read Enable and Disable.
    if (!spec.items.empty())
        spec.selection = text == L"OFF" ? 1 : 0;
    return spec;
}

ListSpec Pair(const wchar_t* first, const wchar_t* second, const std::wstring& text) {
    // A text that matches neither item selects the first.
    return ListSpec{{first, second}, text == second ? 1 : 0};
}

int Clamp(int selection, const ListSpec& spec) {
    // A position outside the list becomes -1, no selection, and not the nearest item.
    return selection >= 0 && selection < static_cast<int>(spec.items.size()) ? selection : -1;
}

} // namespace

CellRect SettingsCell(int cell) {
    static constexpr int kLeft[] = {40, 150, 260, 290, 400, 510};
    static constexpr int kRight[] = {140, 250, 280, 390, 500, 530};
    const int row = (cell - 1) / 6;
    // Cells count from 1, since 0 would give column -1. Cell 8 is row 1, column 1: left 150, top
    // 75, right 250, bottom 95.
    const int column = (cell - 1) % 6;
    return CellRect{kLeft[column], 45 * row + 30, kRight[column], 45 * row + 50};
}

ListSpec RampList(int maxRamp, int rampTime) {
    ListSpec spec{{}, -1};
    for (int v = 0; v <= maxRamp; v += 5)
        spec.items.push_back(std::to_wstring(v));
    // Division rounds down to the step: a ramp of 12 selects position 2, "10".
    spec.selection = Clamp(rampTime / 5, spec);
    return spec;
}

ListSpec SettingsList(const CQelVtlt& vtlt, int p) {
    const std::wstring text = vtlt.GetParaValue(static_cast<unsigned>(p));
    ListSpec spec{{}, -1};
    switch (p) {
        case 6:
            spec.items = {L"OFF", L"1", L"2", L"3"};
            if (vtlt.GetMacVersion() == 2)
                spec.items.push_back(L"patient");
            // OFF takes position 0, so the digits equal their positions. Position 4 exists only if
            // "patient" was added above; otherwise Clamp turns it into -1.
            spec.selection = text == L"OFF" ? 0 : (text == L"patient" ? 4 : ReadInt(text.c_str()));
            break;
        case 22: {
            const int ramp = ReadInt(text.c_str());
            // The closed list ends at the current ramp, so its last item is the selected one: 12
            // gives 0, 5, 10. Dropping it down extends it to the Max Ramp.
            spec = RampList(ramp - ramp % 5, ramp);
            spec.selection = static_cast<int>(spec.items.size()) - 1;
            return spec;
        }
        case 23:
            spec.items = {L"OFF", L"1", L"2", L"3", L"4", L"5"};
            spec.selection = text == L"OFF" ? 0 : ReadInt(text.c_str());
            break;
        case 24:
        case 25:
        case 26:
        case 30:
            return OnOffList(vtlt, text);
        case 27:
            return Pair(L"cmH2O", L"hPa", text);
        case 28:
            return Pair(L"AUTO", L"ON", text);
        case 29:
            return Pair(L"HIGH", L"LOW", text);
        case 31:
            spec.items = {L"FM", L"NM", L"PM", L"Other"};
            for (std::size_t i = 0; i < spec.items.size(); ++i) {
                if (spec.items[i] == text)
                    spec.selection = static_cast<int>(i);
            }
            return spec;
        case 38:
            if (std::wstring(vtlt.GetMacType()) == L"CPAP") {
                for (int v = 0; v <= 10000; v += 1000)
                    spec.items.push_back(std::to_wstring(v));
            } else {
                spec.items = {L"0", L"1", L"2"};
            }
            spec.selection = ReadInt(text.c_str());
            break;
        case 39:
            spec.items = {L"Enable", L"Disable"};
            spec.selection = text == L"OFF" ? 1 : 0;
            break;
        default:
            break;
    }
    spec.selection = Clamp(spec.selection, spec);
    return spec;
}

CSettingsSession::CSettingsSession(CQelVtlt& vtlt) : m_vtlt(vtlt), m_opening(vtlt.Model().TakeSnapshot()) {}

bool CSettingsSession::Choose(int p, const std::wstring& text) {
    // The check for negatives comes before the cast, which would turn -1 into a huge index.
    return p >= 0 && p <= 200 && m_vtlt.SetValue(static_cast<unsigned>(p), text.c_str());
}

bool CSettingsSession::Ok() {
    // With no change flag set there is nothing to save or send.
    if (m_vtlt.GetSetupFlag() == 0)
        return false;
    if (CIVtltListener* listener = m_vtlt.GetListener())
        listener->OnSaveSetup(0, 0);
    m_vtlt.UpdateSetup();
    return true;
}

void CSettingsSession::Cancel() {
    // The change flags are restored too, so bits raised by cancelled choices disappear.
    m_vtlt.Model().Restore(m_opening);
}

} // namespace QEL::Titration
