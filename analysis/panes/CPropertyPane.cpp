/*
 * Turns one channel row of the analysis database into groups of property items and judges the
 * user's edits of them. ShowChannel reads the row into m_rows and builds m_groups; Find, InRange
 * and OnPropertyChanged then work on these two, so an edit has no effect until a channel is shown.
 * An accepted edit changes only the item in m_groups and goes to the view as text, while a refused
 * one restores the old value and leaves its reason in m_lastEdit. FillSelector builds the channel
 * list separately, from the database and the raw recording together.
 */
#include "analysis/panes/CPropertyPane.h"

#include "analysis/panes/TrendRules.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CNumericText.h"
#include "buffer/CKXBuffer.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace QEL::VY7::Analysis::Panes {

namespace {

constexpr const char* kLabel = "ANALYSIS_Properties_ChannelLabel";
constexpr const char* kUpper = "ANALYSIS_Properties_UpperLimit";
constexpr const char* kLower = "ANALYSIS_Properties_LowerLimit";
constexpr const char* kZoom = "ANALYSIS_Properties_Zoom";
constexpr const char* kLowPass = "ANALYSIS_Properties_LPFreq";
constexpr const char* kHighPass = "ANALYSIS_Properties_HPFreq";
constexpr const char* kFilterClose = "ANALYSIS_Properties_FilterClose";

// With no language pack loaded the key itself serves as the text, so items still have distinct
// names.
std::string Text(const std::string& key) {
    const auto* lang = LANGPACK::CQelLangPack::Current();
    return lang ? (*lang)[key] : key;
}

// The double parameters matter: callers pass int limits, which are converted here before they
// reach the variadic snprintf with its %f and %g formats. Longer output is cut to 95 characters.
std::string Format(const char* format, double a, double b) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// %g drops trailing zeros, so "0.50" comes back as "0.5", and keeps six significant digits.
std::string FormatG(double v) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// A property name without its trailing colon, for the tips.
std::string Trimmed(std::string name) {
    // The three UTF-8 bytes of the colon are compared as one string, so the whole character goes
    // or none of it. At most one colon is removed.
    const std::string wide = "\xEF\xBC\x9A"; // full-width colon
    if (name.size() >= wide.size() && name.compare(name.size() - wide.size(), wide.size(), wide) == 0)
        name.resize(name.size() - wide.size());
    else if (!name.empty() && name.back() == ':')
        name.pop_back();
    return name;
}

// These channels show an upper and a lower limit instead of a zoom. Channel 67 is one of them only
// while the ventilator data is shown.
bool IsLimitChannel(int wave, bool ventilatorShown) {
    return wave == 21 || wave == 31 || wave == 16 || (wave == 67 && ventilatorShown);
}

// The largest limit a channel takes; none for the others.
std::optional<int> LimitMaximum(int wave) {
    switch (wave) {
        case 21:
            return 150;
        case 31:
        case 22:
            return 250;
        case 16:
        case 67:
            return 60;
        case 65:
        case 66:
            return 200;
        default:
            return std::nullopt;
    }
}

// The value is given as shown, already translated where needed. An empty description does not mean
// none: it selects the key with "_Descr" added.
PropertyItem Item(const std::string& key, std::string value, bool editable,
                  std::vector<std::string> options = {}, std::string description = {}) {
    PropertyItem item;
    item.key = key;
    item.name = Text(key);
    item.value = std::move(value);
    item.editable = editable;
    for (const std::string& o : options)
        item.options.push_back(o);
    item.descriptionKey = description.empty() ? key + "_Descr" : description;
    return item;
}

} // namespace

CPropertyPane::CPropertyPane(AnalysisContext& context, MessageSender toView,
                             std::function<void(const std::string&, const std::string&)> warningBox)
    : m_context(context), m_toView(std::move(toView)), m_warningBox(std::move(warningBox)) {}

std::string CPropertyPane::EscapeTip(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// The cast cuts the fraction before the last digit is cleared. With WaveIndex 9, Zoom "0.5" and
// Sensitivity 257 the product is 128.5, whole is 128 and the limit 120. A product below 10 gives
// 0, which ZoomLimit replaces.
int CPropertyPane::ZoomLimitOf(const ChannelInfoRow& row) {
    const double d = (row.WaveIndex >= 9 && row.WaveIndex <= 11) ? 1.0 : 0.1;
    const double raw = std::strtod(row.Zoom.c_str(), nullptr) * row.Sensitivity / d;
    const long long whole = static_cast<long long>(raw);
    return static_cast<int>(whole / 10 * 10);
}

// Works from its arguments and the language pack alone. The order in which items are pushed is
// their order in the groups, and the result has one group or, for channels with filters, two.
std::vector<PropertyGroup> CPropertyPane::BuildGroups(const ChannelInfoRow& row, bool ventilatorShown,
                                                      const std::string& deviceModel, int mainsFrequency) {
    std::vector<PropertyGroup> groups;
    const int wave = row.WaveNumber;
    PropertyGroup look{"ANALYSIS_Properties_Appearance", Text("ANALYSIS_Properties_Appearance"), {}};
    look.items.push_back(Item(kLabel, row.WaveLabel, true));
    look.items.push_back(Item("ANALYSIS_Properties_DataUnit", row.DataUnit, false));
    look.items.push_back(Item("ANALYSIS_Properties_SignalSource", row.WaveName, false));
    // For limit channels the Zoom column packs both limits into one number: the upper in bits 8 to
    // 15, the lower in bits 0 to 7. So 25690, which is 100 * 256 + 90, shows as upper 100 and
    // lower 90.
    const int zoomBits = CNumericText::LeadingInt(row.Zoom);
    if (IsLimitChannel(wave, ventilatorShown)) {
        look.items.push_back(Item(kUpper, std::to_string((zoomBits >> 8) & 0xFF), true));
        look.items.push_back(Item(kLower, std::to_string(zoomBits & 0xFF), true));
    } else if (wave != 19) {
        // Channel 19 gets neither limits nor a zoom.
        look.items.push_back(Item(kZoom, row.Zoom, true, {"0.25", "0.5", "1", "2", "4"}));
    }
    look.items.push_back(Item("ANALYSIS_Properties_WaveColor", row.Color, false));
    const std::string yes = Text("PublicText_TRUE"), no = Text("PublicText_FALSE");
    look.items.push_back(Item("ANALYSIS_Properties_Reversal", row.Reversal ? yes : no, false, {yes, no}));
    // CPAP and Position have no voltmeter, and the same flag ends the function before the filter
    // group.
    const bool voltmeter = row.WaveName != "CPAP" && row.WaveName != "Position";
    if (voltmeter) {
        const std::string on = Text("ANALYSIS_Properties_VoltmeterOn"),
                          off = Text("ANALYSIS_Properties_VoltmeterOff");
        look.items.push_back(
            Item("ANALYSIS_Properties_Voltmeter", row.Voltmeter ? on : off, false, {on, off}));
        if (row.WaveName != "SpO2" && wave != 31 && wave != 16 && !(wave == 67 && ventilatorShown)) {
            const std::string aOn = Text("ANALYSIS_Properties_AutoAdjustOn"),
                              aOff = Text("ANALYSIS_Properties_AutoAdjustOff");
            look.items.push_back(
                Item("ANALYSIS_Properties_AutoAdjust", row.AutoAdjust ? aOn : aOff, false, {aOn, aOff}));
        }
    }
    // look is moved from here, so items for it must be added above this line.
    groups.push_back(std::move(look));
    if (!voltmeter)
        return groups;
    // Filters are left out for the channels named here, for 65 to 67 while the ventilator data is
    // shown, and for every channel of three device models.
    const bool filtered = row.WaveName != "SpO2" && row.WaveName != "PR" && row.WaveName != "Pulse" &&
                          !((wave == 65 || wave == 66 || wave == 67) && ventilatorShown) &&
                          deviceModel != "RQ-600A" && deviceModel != "RQ-600B" && deviceModel != "RQ-1000C";
    if (!filtered)
        return groups;
    const std::string close = Text(kFilterClose);
    PropertyGroup filter{"ANALYSIS_Properties_Filter", Text("ANALYSIS_Properties_Filter"), {}};
    // The row stores "-" for a filter that is off. It is shown as the close text, which is also
    // the first option and the value OnPropertyChanged compares with.
    auto current = [&](const std::string& v) { return v == "-" ? close : v; };
    filter.items.push_back(Item(kLowPass, current(row.LowPassFrequencyCurrent), true,
                                {close, row.LowPassFilterRecommend}, "ANALYSIS_Properties_LPFilter_Descr"));
    filter.items.push_back(Item(kHighPass, current(row.HighPassFrequencyCurrent), true,
                                {close, row.HighPassFilterRecommend}, "ANALYSIS_Properties_HPFilter_Descr"));
    // The notch is offered only if the mains frequency lies below half the sample rate. For 50 Hz
    // mains, a channel sampled at 200 Hz has it (50 < 100), one sampled at 100 Hz does not (50 <
    // 50 fails).
    if (mainsFrequency < row.WaveSampleFrequency / 2) {
        const std::string open = Text("ANALYSIS_Properties_FilterOpen");
        // The blank description only keeps Item from making up a "_Descr" key; it is cleared right
        // after, so the notch item has no description.
        filter.items.push_back(Item("ANALYSIS_Properties_NotchFilter",
                                    row.NotchFilterFlagCurrent ? open : close, false, {open, close}, " "));
        filter.items.back().descriptionKey.clear();
    }
    groups.push_back(std::move(filter));
    return groups;
}

// Opens and closes the database around each query, so nothing stays open between calls. If the
// open fails, rows is left empty; callers here look at the rows and not at the result.
bool CPropertyPane::ReadRows(const char* sql, int waveNumber, std::vector<ChannelInfoRow>& rows) {
    rows.clear();
    const std::filesystem::path folder = m_context.m_strPatientFolder / m_context.m_strAnalysisName;
    if (m_context.m_db.OpenAnalysisDb(folder) != 1)
        return false;
    // The query runs without a parameter only when the number is negative and the SQL has no '?'.
    // A query with ?1 gets its number bound even if it is -1, the value of m_current before any
    // channel is shown.
    const int ok = waveNumber < 0 && std::string(sql).find('?') == std::string::npos
                       ? m_context.m_db.SelectChannelInfo(sql, {}, rows)
                       : m_context.m_db.SelectChannelInfo(sql, {waveNumber}, rows);
    m_context.m_db.CloseAnalysisDb();
    return ok == 1;
}

// Both lists are emptied first, so a recording that cannot be opened leaves the selector empty
// rather than stale.
void CPropertyPane::FillSelector() {
    m_selector.clear();
    m_selectorTips.clear();
    std::vector<ChannelInfoRow> rows;
    ReadRows("SELECT * FROM ChannelInfoTable WHERE ShowFlag = 1 ORDER BY WaveIndex ASC", -1, rows);
    Buffer::CKXBuffer recording(3600, 1, 0);
    if (recording.Open(m_context.m_strRawDataPath, Buffer::CKXBuffer::kModeRead, nullptr, 0) != 1)
        return;
    for (const ChannelInfoRow& row : rows) {
        // A channel may have a row in the table but no data in the recording; it is then not
        // offered.
        if (!recording.HasChannel(static_cast<std::uint32_t>(row.WaveNumber)))
            continue;
        m_selector.emplace_back(row.WaveName, row.WaveNumber);
        m_selectorTips[row.WaveNumber] = EscapeTip(row.WaveName) + " (" + EscapeTip(row.DataUnit) + ")";
    }
}

std::string CPropertyPane::SelectorTip(int waveNumber) const {
    const auto it = m_selectorTips.find(waveNumber);
    return it == m_selectorTips.end() ? std::string() : it->second;
}

// The number becomes current even if no single row is found; m_groups is then empty, and edits are
// ignored. The groups are rebuilt from the database each time, so an edited value shows again only
// if the row has been changed by then.
void CPropertyPane::ShowChannel(int waveNumber) {
    m_current = waveNumber;
    m_groups.clear();
    ReadRows("SELECT * FROM ChannelInfoTable WHERE WaveNumber = ?1", waveNumber, m_rows);
    if (m_rows.size() != 1)
        return;
    const int mains = CNumericText::LeadingInt(m_context.m_strNotchFrequency);
    m_groups = BuildGroups(m_rows.front(), m_context.m_nVtltDataView == 1, m_context.m_strDeviceModel, mains);
}

// Messages from outside go to ShowChannel instead, which sends nothing, so showing a curve's
// properties is not answered with another selection.
void CPropertyPane::SelectChannel(int waveNumber) {
    ShowChannel(waveNumber);
    if (m_toView)
        m_toView(UWM_SELECT_CURVE, 0, waveNumber);
}

Win32::LRESULT CPropertyPane::OnMessage(Win32::UINT message, Win32::WPARAM, Win32::LPARAM lParam) {
    switch (message) {
        case UWM_SHOW_CURVE_PROPERTIES:
            ShowChannel(static_cast<int>(lParam));
            break;
        case UWM_PROPERTIES_RELOAD_CHANNELS:
            FillSelector();
            break;
        case UWM_PROPERTIES_CHANNELS_CHANGED:
            FillSelector();
            // The shown channel may no longer be in the list. Without groups OnPropertyChanged
            // finds no item and returns 0 until a channel is shown again.
            m_groups.clear();
            break;
        default:
            break;
    }
    return 0;
}

// The pointer leads into m_groups and is valid only until the groups are cleared or rebuilt. It is
// null for a property the channel does not have.
const PropertyItem* CPropertyPane::Find(const std::string& key) const {
    for (const PropertyGroup& g : m_groups)
        for (const PropertyItem& i : g.items)
            if (i.key == key)
                return &i;
    return nullptr;
}

// The limit is worked out once per channel and kept as long as the pane lives. It depends on the
// row's Zoom, so a later change of that column does not move it.
int CPropertyPane::ZoomLimit() {
    const auto known = m_zoomLimits.find(m_current);
    if (known != m_zoomLimits.end())
        return known->second;
    std::vector<ChannelInfoRow> rows;
    ReadRows("SELECT * FROM ChannelInfoTable WHERE WaveNumber = ?1", m_current, rows);
    const int limit = rows.size() == 1 ? ZoomLimitOf(rows.front()) : 1000;
    // A limit of 0 would refuse every zoom, as the smallest allowed is 0.1; 1000 stands in for it.
    m_zoomLimits[m_current] = limit > 0 ? limit : 1000;
    return m_zoomLimits[m_current];
}

// Sets tip on every path, also when the value is in range, because the caller needs the text for
// pattern and pair-order refusals too. m_rows must hold a row; OnPropertyChanged checks that
// first.
bool CPropertyPane::InRange(const std::string& key, const std::string& value, std::string& tip) {
    const ChannelInfoRow& row = m_rows.front();
    const std::string prefix = Text("ANALYSIS_Properties_Tip_Number");
    const std::string bigger = Text("ANALYSIS_RELATION_Big");
    if (key == kZoom) {
        const int limit = ZoomLimit();
        tip = prefix + Format("[%g , %.0f]", 0.1, limit) + "!";
        const double v = std::strtod(value.c_str(), nullptr);
        return v >= 0.1 && v <= limit;
    }
    if (key == kUpper || key == kLower) {
        // Both limits share the range from 0 to the channel's maximum, and a channel without a
        // maximum takes any number. That upper exceeds lower is checked by the caller.
        const std::optional<int> max = LimitMaximum(row.WaveNumber);
        tip = prefix + (max ? Format("[%.0f , %.0f]", 0, *max) : std::string()) + ", " +
              Trimmed(Text(kUpper)) + " " + bigger + Trimmed(Text(kLower)) + "!";
        const int v = CNumericText::LeadingInt(value);
        return !max || (v >= 0 && v <= *max);
    }
    // Half the sample rate is the highest frequency the samples can carry: 200 Hz allows up to
    // 100. A 0 is refused, since a filter is switched off by the close text and not by a number.
    const double half = row.WaveSampleFrequency / 2;
    tip = prefix + Format("[%g , %g]", 0.0001, half) + ", " + Trimmed(Text(kLowPass)) + " " + bigger +
          Trimmed(Text(kHighPass)) + "!";
    const double v = std::strtod(value.c_str(), nullptr);
    return v >= 0.0001 && v <= half;
}

// Takes an edit through four steps: find the item, check pattern and range, normalise the number,
// compare it with its partner. The first failure ends it with 0, and m_lastEdit describes the
// outcome either way.
int CPropertyPane::OnPropertyChanged(const std::string& key, const std::string& newValue) {
    m_lastEdit = {};
    // Find gives a const item; this loop gets one that can be written.
    PropertyItem* item = nullptr;
    for (PropertyGroup& g : m_groups)
        for (PropertyItem& i : g.items)
            if (i.key == key)
                item = &i;
    if (!item || m_rows.size() != 1)
        return 0;
    const std::string previous = item->value;
    std::string value = newValue;
    if (key == kLabel && value.empty())
        value = previous; // an empty label reverts, and the old label is what the view hears
    const std::string close = Text(kFilterClose);
    // Restoring the value matters for the pair check below, where the item already holds the new
    // number.
    auto refuse = [&](const std::string& tip) {
        if (m_warningBox)
            m_warningBox(tip, Text("MD_Dlg_MessageBox_Title_Warning"));
        item->value = previous;
        m_lastEdit.warning = tip;
        m_lastEdit.shown = previous;
        return 0;
    };
    const bool limit = key == kUpper || key == kLower;
    const bool frequency = key == kLowPass || key == kHighPass;
    // The close text skips the number checks, which is how a filter is switched off. Labels skip
    // them as well.
    if (value != close && (limit || frequency || key == kZoom)) {
        // Digits with at most one point: no sign, exponent or blank. It also matches "" and ".",
        // which strtod reads as 0, so the zoom and frequency ranges refuse them.
        static const std::regex pattern("^[0-9]*([.][0-9]*){0,1}$");
        std::string tip;
        // Runs before the pattern test so that tip is filled whichever of the two fails.
        const bool inRange = InRange(key, value, tip);
        if (!std::regex_match(value, pattern) || !inRange)
            return refuse(tip);
        value = limit ? std::to_string(CNumericText::LeadingInt(value))
                      : FormatG(std::strtod(value.c_str(), nullptr));
        // Stored before the pair check so that Find sees the new number on the edited side and the
        // current one on the other.
        item->value = value;
        if (limit || frequency) {
            const PropertyItem* first = Find(limit ? kUpper : kLowPass);
            const PropertyItem* second = Find(limit ? kLower : kHighPass);
            // Equal values are refused too: upper 90 with lower 90 fails. A closed filter has no
            // number to compare, so the pair passes.
            if (first && second && first->value != close && second->value != close &&
                std::strtod(second->value.c_str(), nullptr) >= std::strtod(first->value.c_str(), nullptr))
                return refuse(tip);
        }
    }
    item->value = value;
    m_lastEdit.sent = true;
    m_lastEdit.shown = value;
    // The view receives the translated name, with its colon if it has one, and not the key.
    m_lastEdit.text = item->name + "*" + value;
    if (m_toView)
        m_toView(UWM_UPDATE_CURVE, static_cast<Win32::WPARAM>(m_current),
                 MessageRecordParam<UWM_UPDATE_CURVE>(m_lastEdit.text));
    return 1;
}

} // namespace QEL::VY7::Analysis::Panes
