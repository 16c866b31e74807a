/*
 * Applies one property edit to a channel, first in ChannelInfoTable and then on its curve.
 * ApplyPaneText turns a pane's text into a key and a value; ApplyProperty checks the value,
 * prepares an UPDATE and a matching screen action, and runs the action only after the commit. Both
 * return 1 when the edit was stored and 0 otherwise; a refused edit also leaves its message key in
 * m_refusal, while an ignored one doesn't. Filter edits don't touch the curve but set m_refilter.
 */
#include "analysis/view/CChannelProperties.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/view/CCurveBuilders.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

namespace QEL::VY7::Analysis::View {

using Curve::CKXCurve;

namespace {

// Serves both as the list PropertyKeys hands out and as the search list of ApplyPaneText. A new
// key also needs a branch in ApplyProperty, which otherwise returns 0 for it.
constexpr const char* kPropertyKeys[] = {
    "ANALYSIS_Properties_ChannelLabel", "ANALYSIS_Properties_WaveColor", "ANALYSIS_Properties_UpperLimit",
    "ANALYSIS_Properties_LowerLimit",   "ANALYSIS_Properties_Reversal",  "ANALYSIS_Properties_Voltmeter",
    "ANALYSIS_Properties_Zoom",         "ANALYSIS_Properties_HPFreq",    "ANALYSIS_Properties_LPFreq",
    "ANALYSIS_Properties_NotchFilter",  "ANALYSIS_Properties_AutoAdjust"};

// Used for the subtitle of a Zoom edit, where these channels show the sensitivity divided by 1000.
bool IsEcg(int code) {
    return code == 4370 || code == 4882 || code == 5650;
}

// A range that would be empty is widened by one on each side.
void Widen(int& lower, int& upper, const CKXCurve& curve) {
    if (lower < upper)
        return;
    // Both new limits come from the old upper one, so lower must be set first: 50 and 50 become 49
    // and 51.
    lower = upper - 1;
    upper = upper + 1;
    QEL_LOG_INFO("iUpperLimit==iLowerLimit,Current channel main title is %s ",
                 curve.GetMainTitleText().c_str());
}

// Strips dashes at both ends only, so "100.000-" becomes "100.000"; text made of nothing but
// dashes becomes empty.
std::string TrimDashes(const std::string& text) {
    const auto first = text.find_first_not_of('-');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of('-') - first + 1);
}

} // namespace

const std::vector<std::string>& CChannelProperties::PropertyKeys() {
    static const std::vector<std::string> keys(std::begin(kPropertyKeys), std::end(kPropertyKeys));
    return keys;
}

// Gives the number of axis units per unit of a typed limit. The model test matches the start of
// the name only, and the choice between 2 and 10 applies to both prefixes together.
int CChannelProperties::RangeFactor(int channelCode, const std::string& deviceModel, int ventilatorView) {
    if (channelCode == 16)
        return deviceModel.rfind("RQ-600", 0) == 0 || deviceModel.rfind("RQ-1000", 0) == 0 ? 2 : 10;
    if (channelCode == 67 && ventilatorView == 1)
        return 10;
    return 1;
}

// Returns 0 so that a branch can refuse and leave in one statement. The key is recorded even when
// there is no message sink.
int CChannelProperties::Refuse(const std::string& key) {
    m_refusal = key;
    if (m_sources.messages != nullptr)
        m_sources.messages->Ask({key,
                                 "MD_Dlg_MessageBox_Title_Warning",
                                 StudyMessageButtons::Ok,
                                 StudyMessageIcon::Information,
                                 {}});
    return 0;
}

int CChannelProperties::ApplyPaneText(int channelCode, const std::string& paneText) {
    // Splits at the last star, so "a*b*5" gives the name "a*b" and the value "5". The name must
    // equal a key's text in the current language.
    const auto star = paneText.rfind('*');
    if (star == std::string::npos)
        return 0;
    const std::string name = paneText.substr(0, star);
    for (const char* key : kPropertyKeys)
        if (name == LANGPACK::Tr(key))
            return ApplyProperty(channelCode, key, paneText.substr(star + 1));
    return 0;
}

int CChannelProperties::ApplyProperty(int channelCode, const std::string& key, const std::string& value) {
    // Reset before any early return, so both members describe this call and not the one before.
    m_refusal.clear();
    m_refilter = false;
    AnalysisContext* context = m_sources.view.context;
    if (context == nullptr || m_sources.view.container == nullptr || m_sources.curveWave == nullptr)
        return 0;
    CKXCurve* curve = nullptr;
    for (const auto& [id, code] : *m_sources.curveWave)
        if (code == channelCode)
            curve = m_sources.view.container->GetCurveByID(id);
    if (curve == nullptr)
        return 0; // not a channel of the view: ignored
    const int factor = RangeFactor(channelCode, context->m_strDeviceModel, context->m_nVtltDataView);

    // The column written (from this fixed list only), its bound value, an
    // optional Sensitivity, and what the curve shows once stored.
    const char* sql = nullptr;
    // Label, colour and zoom edits store the typed text as it is; other branches replace it.
    SqlValue stored = value;
    std::string sensitivity;
    // The actions capture their values by copy because the locals of each branch are gone when
    // show() runs at the end.
    std::function<void()> show;
    std::vector<ChannelInfoRow> rows;
    auto readRow = [&]() {
        CStudyDatabase& db = context->m_db;
        if (db.OpenAnalysisDb(AnalysisFolderOf(*context)) == 1)
            db.SelectChannelInfo("SELECT * FROM ChannelInfoTable WHERE WaveNumber = ?", {channelCode}, rows);
        db.CloseAnalysisDb();
        // Exactly one row must match, and K must be positive because callers divide by it.
        return rows.size() == 1 && rows.front().K > 0.0f;
    };

    if (key == "ANALYSIS_Properties_ChannelLabel") {
        sql = "UPDATE ChannelInfoTable SET WaveLabel = ? WHERE WaveNumber = ?";
        show = [curve, value] { curve->SetMainTitleText(value); };
    } else if (key == "ANALYSIS_Properties_WaveColor") {
        sql = "UPDATE ChannelInfoTable SET Color = ? WHERE WaveNumber = ?";
        const auto colour = static_cast<Curve::COLORREF>(std::strtoul(value.c_str(), nullptr, 10));
        show = [curve, colour] {
            curve->SetCurveColorAndWidth(colour, 1);
            curve->SetMainTitleTextColor(colour);
        };
    } else if (key == "ANALYSIS_Properties_UpperLimit") {
        const int upper = std::atoi(value.c_str());
        if (upper < 0)
            return Refuse("ANALYSIS_UPPER_LIMIT_MUST_NO_LESS_THAN_ZERO");
        // The axis holds limits multiplied by the factor, so the other limit is divided back
        // before it is compared and stored.
        const int lower = curve->GetVAxisTitleMin() / factor;
        if (upper <= lower)
            return Refuse("ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT");
        sql = "UPDATE ChannelInfoTable SET Zoom = ? WHERE WaveNumber = ?";
        // Both limits share the Zoom column, upper in the high byte and lower in the low byte.
        // With factor 10, an axis minimum of 500 and a typed upper limit of 100, lower is 50, the
        // stored value is 100 * 256 + 50 = 25650 and the axis maximum becomes 1000.
        stored = std::to_string((upper & 0xFF) << 8 | (lower & 0xFF));
        show = [curve, upper, factor] { curve->SetVAxisTitleMax(upper * factor); };
    } else if (key == "ANALYSIS_Properties_LowerLimit") {
        const int lower = std::atoi(value.c_str());
        const int upper = curve->GetVAxisTitleMax() / factor;
        if (upper <= lower)
            return Refuse("ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT");
        sql = "UPDATE ChannelInfoTable SET Zoom = ? WHERE WaveNumber = ?";
        stored = std::to_string((upper & 0xFF) << 8 | (lower & 0xFF));
        show = [curve, lower, factor] { curve->SetVAxisTitleMin(lower * factor); };
    } else if (key == "ANALYSIS_Properties_Reversal") {
        // The value is compared with the translated text, and anything else counts as off. The
        // other switches below work the same way.
        const int on = value == LANGPACK::Tr("PublicText_TRUE") ? 1 : 0;
        sql = "UPDATE ChannelInfoTable SET Reversal = ? WHERE WaveNumber = ?";
        stored = std::to_string(on);
        show = [curve, on] { curve->VAxisReverse(on); };
    } else if (key == "ANALYSIS_Properties_Voltmeter") {
        const int on = value == LANGPACK::Tr("ANALYSIS_Properties_FilterOpen") ? 1 : 0;
        sql = "UPDATE ChannelInfoTable SET Voltmeter = ? WHERE WaveNumber = ?";
        stored = std::to_string(on);
        show = [curve, on] { curve->EnableTooltip(on); };
    } else if (key == "ANALYSIS_Properties_Zoom") {
        const double zoom = std::atof(value.c_str());
        // The new zoom is a divisor, and a stored zoom of zero would make the sensitivity zero.
        // The message is the one used for a failed write.
        if (zoom <= 0.0 || !readRow() || std::atof(rows.front().Zoom.c_str()) <= 0.0)
            return Refuse("ANALYSIS_EDIT_NOT_STORED");
        const ChannelInfoRow& row = rows.front();
        // Keeps zoom times sensitivity constant. Stored zoom 10 and sensitivity 200 with a new
        // zoom of 20 give s = 100; with K 0.5 and base value 2048, half is 100 and the axis runs
        // from 1948 to 2148.
        const double s = std::atof(row.Zoom.c_str()) * row.Sensitivity / zoom;
        const int half = static_cast<int>(s / row.K * 0.5);
        int upper = row.BaseValue + half;
        int lower = row.BaseValue - half;
        // A small s can truncate half to 0, which leaves both limits on the base value.
        Widen(lower, upper, *curve);
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", s);
        sensitivity = text;
        std::snprintf(text, sizeof text, "%.3f", IsEcg(channelCode) ? s / 1000.0 : s);
        const std::string subTitle = TrimDashes(text + row.DataUnit);
        sql = "UPDATE ChannelInfoTable SET Zoom = ?, Sensitivity = ? WHERE WaveNumber = ?";
        show = [curve, lower, upper, subTitle] {
            curve->SetVAxisTitleRange(lower, upper);
            curve->SetSubTitleText(subTitle);
        };
    } else if (key == "ANALYSIS_Properties_HPFreq" || key == "ANALYSIS_Properties_LPFreq") {
        sql = key == "ANALYSIS_Properties_HPFreq"
                  ? "UPDATE ChannelInfoTable SET HighPassFrequencyCurrent = ? WHERE WaveNumber = ?"
                  : "UPDATE ChannelInfoTable SET LowPassFrequencyCurrent = ? WHERE WaveNumber = ?";
        // A closed filter is stored as "-", otherwise the chosen text is stored unchanged.
        stored = value == LANGPACK::Tr("ANALYSIS_Properties_FilterClose") ? std::string("-") : value;
        show = [this] { m_refilter = true; };
    } else if (key == "ANALYSIS_Properties_NotchFilter") {
        sql = "UPDATE ChannelInfoTable SET NotchFilterFlagCurrent = ? WHERE WaveNumber = ?";
        stored = value == LANGPACK::Tr("ANALYSIS_Properties_FilterOpen") ? "1" : "0";
        show = [this] { m_refilter = true; };
    } else if (key == "ANALYSIS_Properties_AutoAdjust") {
        const bool on = value == LANGPACK::Tr("ANALYSIS_Properties_AutoAdjustOn");
        sql = "UPDATE ChannelInfoTable SET AutoAdjust = ? WHERE WaveNumber = ?";
        stored = on ? "1" : "0";
        int lower = 0;
        int upper = 0;
        if (on) {
            // Switching on keeps the present height of the axis and centres it on the channel's
            // computed base value: an axis from 100 to 300 with a mean of 180 becomes 80 to 280.
            const int half = (curve->GetVAxisTitleMax() - curve->GetVAxisTitleMin()) / 2;
            const int mean = CCurveBuilders(m_sources.view, m_sources.messages)
                                 .GetChannelBaseValue(m_position + 2, channelCode, m_screenSeconds, 1);
            lower = mean - half;
            upper = mean + half;
        } else {
            if (!readRow())
                return Refuse("ANALYSIS_EDIT_NOT_STORED");
            // Switching off goes back to the range given by the stored row: sensitivity 200, K 0.5
            // and base value 2048 give 1848 to 2248.
            const int half = static_cast<int>(rows.front().Sensitivity / rows.front().K * 0.5f);
            lower = rows.front().BaseValue - half;
            upper = rows.front().BaseValue + half;
        }
        Widen(lower, upper, *curve);
        show = [curve, lower, upper] { curve->SetVAxisTitleRange(lower, upper); };
    } else {
        return 0;
    }

    CStudyDatabase& db = context->m_db;
    if (db.OpenAnalysisDb(AnalysisFolderOf(*context)) != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED");
    // The order must follow the question marks in the SQL: the new value, then Sensitivity if the
    // Zoom branch set it, then the channel code for the WHERE clause.
    SqlParams params{stored};
    if (!sensitivity.empty())
        params.emplace_back(sensitivity);
    params.emplace_back(channelCode);
    int ok = db.BeginTransaction();
    // Each step runs only if the one before returned 1. The database is closed before the result
    // is judged, so a refusal doesn't leave it open.
    if (ok == 1)
        ok = db.ExecuteSql(sql, params);
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    db.CloseAnalysisDb();
    if (ok != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED");
    // Comes last so that the curve, or m_refilter, changes only for an edit that was stored.
    show();
    return 1;
}

} // namespace QEL::VY7::Analysis::View
