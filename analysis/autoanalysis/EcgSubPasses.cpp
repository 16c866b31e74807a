/*
 * Turns the R waves and beats of a finished R-wave run into the rows of three tables. HRV, PTT and
 * ST each hand the same arrays to the detector again, set their own parameters, start the analysis
 * and copy the answer into rows, which ReplaceTable then swaps in. HRV needs nothing but those
 * arrays, while PTT and ST make the library read samples through the callback context in `state`,
 * so they clear `unreadChannel` before the call and test it afterwards. A pass that fails before
 * ReplaceTable has not touched its table.
 */
#include "analysis/autoanalysis/EcgSubPasses.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/internal/AnalysisDbScope.h"

#include "analysis/shell/CStudyDatabase.h"
#include "platform/log/CQelLog.h"
#include "studystore/CRuleEcgSTDao.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace QEL::VY7::Analysis::Auto {

namespace {

// The text doubles as a test for zero at table precision: 0.004 gives "0.00", which
// HRVAutoAnalysis compares against.
std::string Fixed2(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The value as the table shows it: rounded to two decimals.
double Rounded2(double value) {
    // Going through the text makes the stored number the one that is shown: 0.126 becomes "0.13"
    // and then 0.13.
    return std::strtod(Fixed2(value).c_str(), nullptr);
}

// 5-second blocks of the review axis before the library's time 0.
int BlocksBefore(Buffer::CKXBuffer& recording, const AnalysedRange& range) {
    // The division drops a started block: 62000 ms gives 12, so the first PTT row after it is
    // number 13.
    return StoredStartTime(FirstSampleAt(recording, range.start), 0) / 5000;
}

// Deletes the table and inserts the rows in one transaction; when anything
// fails the earlier rows stay and the pass is told as not stored.
template <typename Rows>
PassOutcome ReplaceTable(CStudyDatabase& db, const PassContext& context, AutoPass pass, const char* what,
                         const char* deleteSql, const char* insertSql, const Rows& rows) {
    AnalysisDbScope scope(db, context);
    // `ok` is 1 as long as every step has worked; any other value skips the remaining statements
    // and ends in the rollback below.
    int ok = scope.IsOpen() ? db.BeginTransaction() : 0;
    if (ok == 1)
        ok = db.ExecuteSql(deleteSql, {});
    // With no rows the loop does nothing and the commit still follows, which leaves the table
    // empty.
    for (std::size_t i = 0; ok == 1 && i < rows.size(); ++i)
        ok = db.ExecuteSql(insertSql, rows[i]);
    if (ok == 1 && db.CommitTransaction() == 1)
        return PassOutcome::Done;
    // Reached after any failed step, a refused begin or commit included; without an open scope
    // there is nothing to roll back.
    if (scope.IsOpen())
        db.RollbackTransaction();
    QEL_LOG_ERROR("%s: the rows could not be stored; the earlier ones stay", what);
    return NotStored(context, pass);
}

} // namespace

std::string HrvBlockTime(long long seconds) {
    // Fields are padded with blanks, not zeros: 3661 s gives " 1 :  1 :  1", and 90000 s (25
    // hours) gives " 1 :  0 :  0".
    char text[64];
    std::snprintf(text, sizeof text, "%2d : %2d : %2d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    return text;
}

void PttCalibration(const PassContext& context, int& systolic, int& diastolic) {
    // Whole-number average: 125 and 120 give 122. Systolic and diastolic fall back separately, so
    // a missing diastolic pair does not discard the systolic readings.
    systolic = (context.wakeupSbp + context.bedtimeSbp) / 2;
    diastolic = (context.bedtimeDbp + context.wakeupDbp) / 2;
    if (systolic <= 0)
        systolic = 120;
    if (diastolic <= 0)
        diastolic = 80;
}

PassOutcome HRVAutoAnalysis(const AnalysedRange& range, CStudyDatabase& db, const PassContext& context,
                            EcgDetector* detector, const EcgRunState& state) {
    const EcgDetectApi& api = context.detectors.ecg;
    // The chain stops at the first refusal, so the null test must come first and AnalyzeHrv last,
    // after the arrays and bands are set. The limits are pairs of lower and upper bounds for three
    // adjoining bands.
    if (detector == nullptr || api.SetRWaves(detector, state.rWaves, state.rWaveCount) != 1 ||
        api.SetBeatInfo(detector, state.beats, state.beatCount) != 1 ||
        api.SetHrvBands(detector, HrvBandLimits{0, 0.04, 0.04, 0.15, 0.15, 0.4}) != 1 ||
        api.AnalyzeHrv(detector) != 1) {
        QEL_LOG_ERROR("HRV: the analysis failed; the earlier HRV rows stay");
        return CannotAnalyse(context, AutoPass::Hrv);
    }
    int spectra = 0;
    int count = 0;
    HrvSpectrum* spectrum = api.GetHrvContext(detector, &spectra);
    HrvStatistics* statistics = api.GetHrvResult(detector, &count);
    // The loop reads both arrays with one index, so fewer spectra than statistics would run past
    // the end of the spectra.
    if (spectrum == nullptr || statistics == nullptr || spectra < count)
        count = 0;
    // Blocks start at the analysed start, timed from the recording's start
    // plus one second.
    long long t = (context.startHour * 60LL + context.startMinute) * 60 + context.startSecond + 1 +
                  (range.start - 2000) / 1000;
    std::vector<SqlParams> rows;
    // Each block advances the clock by 300 s. With a start at 22:00:00 and range.start 2000, `t`
    // is 79201 and reads "22 :  0 :  1"; the second block reads "22 :  5 :  1".
    for (int i = 0; i < count; ++i, t += 300) {
        HrvSpectrum& s = spectrum[i];
        const HrvStatistics& r = statistics[i];
        // Copied before `s.hf` may be overwritten below, so the row still stores the measured
        // value.
        const double hf = s.hf;
        double lh = hf != 0.0 ? s.lf / hf : 0.0;
        std::string sdnn = std::to_string(r.sdnn);
        std::string cv = std::to_string(r.cv);
        std::string rmssd = std::to_string(r.rmssd);
        // Tests the value as the table shows it, so a tiny `hf` counts as zero too: with lf 12.5
        // and hf 0.004 the ratio column gets 12.5 instead of 3125.
        if (Fixed2(hf) == "0.00") {
            lh = s.lf;
            // The trend pane divides by it later.
            s.hf = 1.0;
            // Without any RR interval in the block the three variability figures have no meaning
            // and are shown as dashes.
            if (r.maxRR == 0)
                sdnn = cv = rmssd = "-";
        }
        rows.push_back({i + 1, HrvBlockTime(t), static_cast<int>(r.maxRR), static_cast<int>(r.avgRR),
                        static_cast<int>(r.minRR), sdnn, cv, rmssd, Rounded2(s.vlf), Rounded2(s.lf),
                        Rounded2(hf), Rounded2(lh), ""});
    }
    return ReplaceTable(db, context, AutoPass::Hrv, "HRV", "DELETE FROM HRVLogTable",
                        "INSERT INTO HRVLogTable VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows);
}

PassOutcome PTTAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                            const PassContext& context, EcgDetector* detector, EcgRunState& state) {
    const EcgDetectApi& api = context.detectors.ecg;
    if (state.data.pulseRate <= 0) {
        QEL_LOG_WARN("PTT: the recording has no pulse channel; the earlier PTT rows stay");
        return PassOutcome::NotRun;
    }
    int systolic = 0;
    int diastolic = 0;
    PttCalibration(context, systolic, diastolic);
    const PttResult* result = nullptr;
    // The 2 is the callback's kind for the raw pulse. The length is in whole seconds, so a range
    // of 90500 ms is announced as 90.
    if (detector == nullptr || api.SetRWaves(detector, state.rWaves, state.rWaveCount) != 1 ||
        api.SetBeatInfo(detector, state.beats, state.beatCount) != 1 ||
        // The rate the callback delivers the pulse at.
        api.SetSignal(detector, 2, state.data.pulseRate, (range.end - range.start) / 1000) != 1 ||
        api.SetPttParams(detector, systolic, diastolic) != 1) {
        QEL_LOG_ERROR("PTT: the analysis failed; the earlier PTT rows stay");
        return CannotAnalyse(context, AutoPass::Ptt);
    }
    // The context is shared with the other ECG passes, so a channel number left by an earlier read
    // would fail this one.
    state.data.unreadChannel = -1;
    result = api.AnalyzePtt(detector);
    // The callback reports an unreadable channel only through this field, so it is tested before
    // the result is used. The result is released here as well, because this path returns before
    // the release further down.
    if (state.data.unreadChannel != -1) {
        int freed = 0;
        api.FreePttResult(detector, &freed);
        QEL_LOG_ERROR("PTT: channel %d cannot be read; the earlier PTT rows stay", state.data.unreadChannel);
        return CannotRead(context, AutoPass::Ptt, state.data.unreadChannel);
    }
    std::vector<SqlParams> rows;
    const int before = BlocksBefore(recording, range);
    for (int i = 0; result != nullptr && result->items != nullptr && i < result->count; ++i) {
        const EcgPttItem& item = result->items[i];
        // The library's items carry no block number here, so the position counts, from 1 after the
        // blocks before the range. The casts drop the fractions.
        rows.push_back({before + i + 1, static_cast<int>(item.avgPtt), static_cast<int>(item.sbp),
                        static_cast<int>(item.dbp), static_cast<int>(item.mbp)});
    }
    // Only now: the rows were read from the result.
    int freed = 0;
    api.FreePttResult(detector, &freed);
    return ReplaceTable(db, context, AutoPass::Ptt, "PTT", "DELETE FROM PTTInfoTable",
                        "INSERT INTO PTTInfoTable VALUES (?, ?, ?, ?, ?)", rows);
}

PassOutcome STAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                           const PassContext& context, EcgDetector* detector, EcgRunState& state) {
    const EcgDetectApi& api = context.detectors.ecg;
    // These values hold unless the database delivers a rule. It is read into a separate object, so
    // a failed read cannot leave `rule` half changed.
    Entity::RuleEcgST rule{8, -75, 69, 132, 171};
    {
        // This scope ends before the analysis starts; ReplaceTable makes its own for the writing.
        AnalysisDbScope scope(db, context);
        DAL::CRuleEcgSTDao dao(db.GetAnalysisDbPath());
        Entity::RuleEcgST read;
        if (scope.IsOpen() && dao.GetRuleEcgST(read) == 1)
            rule = read;
    }
    // The ECG comes through the callback at the rate the R waves were found at.
    const int rate = state.data.detectorRate;
    const int seconds = (range.end - range.start) / 1000;
    StAnalysisInput input{};
    input.sampleRate = rate;
    input.lengthSeconds = seconds;
    // The library takes narrower types than the rule holds: the points must fit 16 bits signed,
    // and QRS_Num must lie in 0 to 255 to arrive unchanged.
    input.pointI = static_cast<std::int16_t>(rule.ST_I);
    input.pointJ = static_cast<std::int16_t>(rule.ST_J);
    input.pointSt = static_cast<std::int16_t>(rule.ST_ST);
    input.pointK = static_cast<std::int16_t>(rule.ST_K);
    input.qrsNum = static_cast<std::uint8_t>(rule.QRS_Num);
    // Must be cleared before the chain below, since AnalyzeSt, its last link, is what makes the
    // callback read.
    state.data.unreadChannel = -1;
    if (detector == nullptr || rate <= 0 || api.SetSignal(detector, 1, rate, seconds) != 1 ||
        api.SetRWaves(detector, state.rWaves, state.rWaveCount) != 1 ||
        api.SetBeatInfo(detector, state.beats, state.beatCount) != 1 || api.AnalyzeSt(detector, input) != 1) {
        QEL_LOG_ERROR("ST: the analysis failed; the earlier ST rows stay");
        return CannotAnalyse(context, AutoPass::St);
    }
    if (state.data.unreadChannel != -1) {
        QEL_LOG_ERROR("ST: channel %d cannot be read; the earlier ST rows stay", state.data.unreadChannel);
        return CannotRead(context, AutoPass::St, state.data.unreadChannel);
    }
    const StResult* result = api.GetStResult(detector);
    std::vector<SqlParams> rows;
    const int before = BlocksBefore(recording, range);
    for (int i = 0; result != nullptr && result->items != nullptr && i < result->count; ++i) {
        const EcgStItem& item = result->items[i];
        // Unlike PTT, the item brings its own block number, so blocks left out of the answer do
        // not shift the later ones: with 12 blocks before, block 3 is stored as 15.
        rows.push_back({before + item.block, static_cast<int>(item.value), static_cast<int>(item.slope)});
    }
    return ReplaceTable(db, context, AutoPass::St, "ST", "DELETE FROM STInfoTable",
                        "INSERT INTO STInfoTable VALUES (?, ?, ?)", rows);
}

} // namespace QEL::VY7::Analysis::Auto
