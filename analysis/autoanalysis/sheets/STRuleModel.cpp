/*
 * Loads, checks and saves the ST measuring points and the QRS count of a study's rule, and reads
 * the beat shown as their preview. Load fills the texts from the rule or from defaults. TypePoint
 * and SelectQrsText change them, and Save passes each text through TypePoint again before it
 * writes. ReadBeat uses none of these values: it takes the R waves and the channel from the
 * databases and the samples from the raw recording.
 */
#include "analysis/autoanalysis/sheets/RulePageModels.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CRuleEcgSTDao.h"
#include "suitecommon/rules/CECGSTRuleLogic.h"

namespace QEL::VY7::Analysis::Auto::Sheets {

namespace {

// ReadBeat centres on rows[5], so this floor also guarantees that the index exists.
constexpr int kMinRWaves = 16;
constexpr int kDefaultEcgChannel = 4882;

std::filesystem::path DbPathOf(const AnalysisContext& context) {
    return context.m_strPatientFolder / context.m_strAnalysisName / "SingleAnalysis";
}

} // namespace

void CSTRuleModel::Load() {
    Entity::RuleEcgST rule;
    DAL::CRuleEcgSTDao dao(DbPathOf(m_context));
    if (dao.GetRuleEcgST(rule) == 1) {
        m_texts = {std::to_string(rule.ST_I), std::to_string(rule.ST_J), std::to_string(rule.ST_ST),
                   std::to_string(rule.ST_K)};
        m_storedQrs = rule.QRS_Num;
        // A failed match leaves m_qrsIndex as it was, so it is set to -1 by hand. Otherwise an
        // index from an earlier load would win over m_storedQrs in Save.
        if (!SelectQrsText(std::to_string(rule.QRS_Num)))
            m_qrsIndex = -1;
    } else {
        m_texts = {"-75", "69", "132", "171"};
        m_storedQrs = kQrsChoices[0];
        m_qrsIndex = 0;
    }
}

// Matches the decimal text of a choice exactly. Without a match the current selection stays.
bool CSTRuleModel::SelectQrsText(const std::string& text) {
    for (std::size_t i = 0; i < kQrsChoices.size(); ++i)
        if (std::to_string(kQrsChoices[i]) == text) {
            m_qrsIndex = static_cast<int>(i);
            return true;
        }
    return false;
}

// Keeps the point only if it parses and lies within kPointLow and kPointHigh, both included. On
// failure the old text stays and the message names the range; on success the message is not
// touched.
bool CSTRuleModel::TypePoint(Point point, const std::string& text, PageMessage& message) {
    int value = 0;
    // The format check comes first because std::stoi throws on text that is no number. Five
    // characters at most also keep the value far inside int.
    if (IsStPoint(text) && text.size() <= 5) {
        value = std::stoi(text);
        if (value >= kPointLow && value <= kPointHigh) {
            m_texts[point] = std::to_string(value);
            return true;
        }
    }
    message = PageMessage{{"ANALYSIS_INPUT_ERROR", "ANALYSIS_TIP_OUT_RANGE"},
                          "[" + std::to_string(kPointLow) + " , " + std::to_string(kPointHigh) + "]",
                          "MD_Dlg_MessageBox_Title_Warning",
                          UI::MessageIcon::Warning};
    return false;
}

// Checks the points in the order I, J, ST, K and returns the message of the first bad one, before
// anything is written. An empty result means the rule was stored.
SaveResult CSTRuleModel::Save() {
    std::array<int, 4> values{};
    for (const Point point : {I, J, ST, K}) {
        PageMessage message;
        const std::string kept = m_texts[point];
        if (!TypePoint(point, kept, message)) {
            m_texts[point] = kept;
            return message;
        }
        values[point] = std::stoi(m_texts[point]);
    }
    Entity::RuleEcgST rule;
    // A stored count that is none of the choices stays as it is.
    rule.QRS_Num = m_qrsIndex >= 0 && m_qrsIndex < static_cast<int>(kQrsChoices.size())
                       ? kQrsChoices[static_cast<std::size_t>(m_qrsIndex)]
                       : m_storedQrs;
    rule.ST_I = values[I];
    rule.ST_J = values[J];
    rule.ST_ST = values[ST];
    rule.ST_K = values[K];
    DAL::CRuleEcgSTDao dao(DbPathOf(m_context));
    if (dao.UpdateEcgST(rule) != 1)
        return PageMessage{
            {"ANALYSIS_RULE_WRITE_FAILED"}, "", "MD_Dlg_MessageBox_Title_Warning", UI::MessageIcon::Error};
    // Updated only after a successful write, so a failed one leaves the last stored count in
    // place.
    m_storedQrs = rule.QRS_Num;
    return std::nullopt;
}

// An empty result comes with a warning only when R waves are missing or too few. If the recording
// does not open or the curve has no points, the warning stays empty too.
std::optional<CSTRuleModel::Beat> CSTRuleModel::ReadBeat(std::optional<PageMessage>& warning) const {
    warning.reset();
    std::vector<RWaveRow> rows;
    int channel = kDefaultEcgChannel;
    int rate = 0;
    {
        CStudyDatabase& db = m_context.m_db;
        if (db.OpenAnalysisDb(m_context.m_strPatientFolder / m_context.m_strAnalysisName) == 1) {
            db.SelectRWaves("SELECT * FROM RWaveTable", {}, rows);
        }
        int waves[15] = {};
        int count = 0;
        DAL::CEventWaveSelectDao dao(DbPathOf(m_context));
        // The first wave selected for event type 7 replaces the default channel.
        if (dao.GetCurrentAnalysedWaveByEvent(7, waves, 15, count) == 1 && count > 0)
            channel = waves[0];
        if (db.IsOpen(StudyDb::Analysis))
            rate = db.GetWaveSampleFrequency("ChannelInfoTable", channel);
        db.CloseAnalysisDb();
    }
    // No rows although the analysis flag is set falls through to the "not enough" warning below.
    if (rows.empty() && m_context.m_nRWaveAnalysed == 0) {
        warning = PageMessage{{"ANALYSIS_R_WAVE_NOT_ANALYSED"},
                              "",
                              "MD_Dlg_MessageBox_Title_Warning",
                              UI::MessageIcon::Warning};
        return std::nullopt;
    }
    if (static_cast<int>(rows.size()) < kMinRWaves) {
        warning = PageMessage{{"ANALYSIS_R_WAVE_NUMBER_IS_NOT_ENOUGH"},
                              "",
                              "MD_Dlg_MessageBox_Title_Warning",
                              UI::MessageIcon::Warning};
        return std::nullopt;
    }
    Buffer::CKXBuffer recording(3600, 1, 0);
    if (m_context.m_strRawDataPath.empty() || recording.Open(m_context.m_strRawDataPath, 2, nullptr, 0) != 1)
        return std::nullopt;
    // The beat is drawn one point per 4 ms; a channel of unknown rate is
    // taken as the 250 Hz ECG it normally is.
    if (rate <= 0)
        rate = 250;
    using Common::Rules::CECGSTRuleLogic;
    // Whole seconds around the sixth R wave, one more at the end so the
    // point at +500 ms is always read (review axis + 2000 = device time).
    const int p = rows[5].Offset;
    // Division rounded down also below zero. For an R wave at 300 ms, p - 500 is -200: plain
    // division gives second 0, this gives -1, and the request starts at 1000.
    auto floorDiv = [](int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); };
    auto plan = CECGSTRuleLogic::PlanPreview(p, rate);
    // Example with p = 62300 at 250 Hz: the request runs from 63000 to 65000, and first is 800 *
    // 250 / 1000 = 200, the sample at p - 500 ms.
    plan.requestStart = floorDiv(p - 500, 1000) * 1000 + 2000;
    plan.requestEnd = floorDiv(p + 500, 1000) * 1000 + 3000;
    plan.first =
        static_cast<int>(static_cast<long long>(p - 500 - floorDiv(p - 500, 1000) * 1000) * rate / 1000);
    int count = 0;
    const std::uint16_t* data =
        recording.GetData(static_cast<std::uint32_t>(channel), plan.requestStart, plan.requestEnd, count);
    const auto curve = CECGSTRuleLogic::BuildPreview(plan, data, count);
    recording.Close();
    if (curve.points.empty())
        return std::nullopt;
    Beat beat;
    beat.points = curve.points;
    beat.low = curve.low;
    beat.high = curve.high;
    return beat;
}

} // namespace QEL::VY7::Analysis::Auto::Sheets
