/*
 * Handles the ST measuring points and the QRS count, and prepares a stretch of ECG around one R
 * wave as a preview. The settings run from Load through the texts and Check to SetInfoToSignalDB,
 * which updates the shared rule after the write. The preview runs from PreviewRWave and
 * PreviewChannel through ChannelFrequency and PlanPreview to BuildPreview, with LoadPreview
 * calling them in order. Its R waves are read once, in the constructor.
 */
#include "suitecommon/rules/CECGSTRuleLogic.h"

#include "buffer/CKXBuffer.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CEcgRWaveDao.h"
#include "studystore/CRuleEcgSTDao.h"
#include "suitecommon/review/CAnalysisRules.h"

#include <algorithm>
#include <regex>

namespace QEL::VY7::Common::Rules {

CECGSTRuleLogic::CECGSTRuleLogic(unsigned model, std::filesystem::path dbPath, CAnalysisRules* rules,
                                 CIAnalysisRuleHandler* handler, CRulePageSurface* surface)
    : CRulePageLogic(model, std::move(dbPath), rules, handler, surface) {
    // DbPath() is used because the dbPath parameter has been moved from. If the file is absent or
    // does not open, the R-wave list stays empty and PreviewRWave reports that.
    if (!std::filesystem::exists(DbPath()))
        return;
    DAL::CEcgRWaveDao dao;
    if (dao.Open(DbPath()) == 1)
        dao.GetAllInfo(m_rWaves);
}

int CECGSTRuleLogic::RuleValue(Point point) const {
    const auto& rule = Rules()->m_ruleEcgST;
    switch (point) {
        case I:
            return rule.ST_I;
        case J:
            return rule.ST_J;
        case ST:
            return rule.ST_ST;
        default:
            return rule.ST_K;
    }
}

void CECGSTRuleLogic::Load() {
    const int number = Rules()->m_ruleEcgST.QRS_Num;
    // 10 selects "8" as (10 - 8) / 4 does; counts outside 8..23 select nothing.
    const int index = number >= 8 ? (number - 8) / 4 : -1;
    m_qrsIndex = index >= 0 && index < static_cast<int>(kQrsNumbers.size()) ? index : -1;
    m_savedQrsIndex = m_qrsIndex;
    for (const Point point : {I, J, ST, K})
        m_texts[point] = std::to_string(RuleValue(point));
}

// Accepts an optional minus sign followed by digits, within kPointLow to kPointHigh; value is set
// on success only. The balloon goes to edit kFirstPointEdit + point, so the ids of the four edits
// must be consecutive and in Point order.
bool CECGSTRuleLogic::CheckPoint(Point point, int& value) const {
    static const std::regex pattern("^[-]?[0-9][0-9]*$");
    const std::string& text = m_texts[point];
    int parsed = 0;
    if (std::regex_match(text, pattern) && ParseInt(text, parsed) && parsed >= kPointLow &&
        parsed <= kPointHigh) {
        value = parsed;
        return true;
    }
    if (Surface() != nullptr)
        Surface()->ShowControlBalloon(kFirstPointEdit + point, "", "ANALYSIS_EFFECTIVE_INTERVAL", kPointLow,
                                      kPointHigh);
    return false;
}

// Ids 1 to 4 stand for text indexes 0 to 3. The time is stored as text, as if it had been typed,
// so it passes through the same Check.
bool CECGSTRuleLogic::OnLabelMoved(unsigned id, int time) {
    if (id < 1 || id > 4)
        return false;
    m_texts[id - 1] = std::to_string(time);
    return true;
}

bool CECGSTRuleLogic::Check() {
    int value = 0;
    // Stops at the first point that fails, so one balloon is shown at a time.
    for (const Point point : {I, J, ST, K})
        if (!CheckPoint(point, value))
            return false;
    return true;
}

bool CECGSTRuleLogic::HasChanged() const {
    // The count is compared by list index, not by value: a stored 10 loads as index 0 and is no
    // change until another entry is chosen.
    if (m_qrsIndex != m_savedQrsIndex)
        return true;
    for (const Point point : {I, J, ST, K}) {
        if (TrimText(m_texts[point]).empty())
            return false;
        int value = 0;
        if (!ParseInt(m_texts[point], value) || value != RuleValue(point))
            return true;
    }
    return false;
}

bool CECGSTRuleLogic::SetInfoToSignalDB(const std::filesystem::path& path) {
    Entity::RuleEcgST rule = Rules()->m_ruleEcgST;
    // With index -1 the stored count is kept, so a value outside the list, such as 30, survives a
    // change of the points.
    if (m_qrsIndex >= 0 && m_qrsIndex < static_cast<int>(kQrsNumbers.size()))
        rule.QRS_Num = kQrsNumbers[static_cast<std::size_t>(m_qrsIndex)];
    // All texts are parsed before the chain is created, so an unreadable one ends the call with
    // nothing written. The range is not tested again here; that is left to Check.
    std::array<int, 4> values{};
    for (const Point point : {I, J, ST, K})
        if (!ParseInt(m_texts[point], values[point]))
            return false;
    rule.ST_I = values[I];
    rule.ST_J = values[J];
    rule.ST_ST = values[ST];
    rule.ST_K = values[K];
    WriteChain chain(path);
    auto* dao = chain.Next<DAL::CRuleEcgSTDao>();
    if (dao == nullptr || dao->UpdateEcgST(rule) != 1)
        return false;
    Rules()->m_ruleEcgST = rule;
    m_savedQrsIndex = m_qrsIndex;
    return true;
}

// Prefers the channel flagged as analysed over the one currently chosen, since the two can differ.
// The last flagged row wins in each case, and -1 means that neither flag is set.
int CECGSTRuleLogic::PreviewChannel() const {
    int analysed = -1;
    int current = -1;
    for (const auto& row : Rules()->m_ecgWaveSelect) {
        if (row.CurrentAnalysedMainWaveFlag == 1)
            analysed = row.WaveNameNumber;
        if (row.CurrentMainWaveFlag == 1)
            current = row.WaveNameNumber;
    }
    return analysed >= 0 ? analysed : current;
}

bool CECGSTRuleLogic::PreviewRWave(int& r) {
    const char* warning = nullptr;
    if (m_rWaves.empty())
        warning = "ANALYSIS_R_WAVE_NOT_ANALYSED";
    else if (static_cast<int>(m_rWaves.size()) < kMinRWaves)
        warning = "ANALYSIS_R_WAVE_NUMBER_IS_NOT_ENOUGH";
    if (warning != nullptr) {
        // The warning is shown once per logic object; later calls still return false, but
        // silently.
        if (!m_warned && Surface() != nullptr)
            Surface()->ShowWarning(warning);
        m_warned = true;
        return false;
    }
    // This index relies on kRWaveUsed being smaller than kMinRWaves, the count tested above.
    r = m_rWaves[kRWaveUsed].Offset;
    return true;
}

// Widens the stretch from 500 ms before to 500 ms after the R wave to whole seconds. For r = 12345
// at 200 Hz, s is 11000, e is 13000, and first is 845 * 200 / 1000 = 169, the sample where the
// curve begins.
STPreviewPlan CECGSTRuleLogic::PlanPreview(int r, int frequency) {
    STPreviewPlan plan;
    plan.r = r;
    plan.frequency = frequency;
    // Integer division toward zero, as the stored times are whole milliseconds.
    plan.s = (r - 500) / 1000 * 1000;
    plan.e = (r + 1499) / 1000 * 1000;
    plan.requestStart = plan.s + kReviewOffsetMs;
    plan.requestEnd = plan.e + kReviewOffsetMs;
    plan.first = static_cast<int>(static_cast<long long>(r - 500 - plan.s) * frequency / 1000);
    return plan;
}

STPreviewCurve CECGSTRuleLogic::BuildPreview(const STPreviewPlan& plan, const std::uint16_t* data,
                                             int count) {
    STPreviewCurve curve;
    // A negative first arises when the R wave lies too near the start: r = 200 at 200 Hz gives s =
    // 0 and first = -60. The curve is then left empty.
    if (data == nullptr || count <= 0 || plan.frequency <= 0 || plan.first < 0)
        return curve;
    int low = 65535;
    int high = 0;
    for (long long k = 0;; ++k) {
        // Each time is computed from k, not added up, so rounding does not accumulate: at 300 Hz
        // the offsets are 0, 3, 6 and 10 ms.
        const int t = kPointLow + static_cast<int>(k * 1000 / plan.frequency);
        const long long index = plan.first + k;
        if (t > kPointHigh || index >= count)
            break;
        const int sample = data[index];
        curve.points.emplace_back(t, sample);
        low = std::min(low, sample);
        high = std::max(high, sample);
    }
    // A margin of 1000 is added on both sides, so samples from 32000 to 33000 give 31000 to 34000.
    // A flat curve keeps the default bounds.
    if (!curve.points.empty() && high > low) {
        curve.low = low - 1000;
        curve.high = high + 1000;
    }
    return curve;
}

// The stored channel table comes first; the recording is the fallback, at two bytes per sample, so
// 400 bytes per second mean 200 Hz. The result is 0 when neither gives a rate.
int CECGSTRuleLogic::ChannelFrequency(int wave, Buffer::CKXBuffer* recording) const {
    if (std::filesystem::exists(DbPath())) {
        DAL::CChannelInfoDao dao;
        Entity::ChannelInfoMap map;
        if (dao.Open(DbPath()) == 1 && dao.GetAllChnnelInfo(map) == 1) {
            const auto it = map.find(wave);
            if (it != map.end() && it->second && it->second->WaveSampleFrequency > 0)
                return it->second->WaveSampleFrequency;
        }
    }
    if (recording != nullptr && wave >= 0) {
        const int bytes = recording->GetChannelDataBytesPerSecond(static_cast<std::uint32_t>(wave));
        if (bytes > 0)
            return bytes / 2;
    }
    return 0;
}

bool CECGSTRuleLogic::LoadPreview(Buffer::CKXBuffer* recording, STPreviewCurve& curve) {
    int r = 0;
    // The R wave is tested first, so its warning appears even when no channel or recording is
    // available. These early returns leave curve untouched.
    if (!PreviewRWave(r))
        return false;
    const int wave = PreviewChannel();
    if (wave < 0 || recording == nullptr)
        return false;
    const int frequency = ChannelFrequency(wave, recording);
    if (frequency <= 0)
        return false;
    const STPreviewPlan plan = PlanPreview(r, frequency);
    int count = 0;
    const std::uint16_t* data =
        recording->GetData(static_cast<std::uint32_t>(wave), plan.requestStart, plan.requestEnd, count);
    // The samples are copied into the curve, so it no longer depends on the recording's buffer
    // afterwards.
    curve = BuildPreview(plan, data, count);
    return !curve.points.empty();
}

} // namespace QEL::VY7::Common::Rules
