/*
 * Fills an analysis database with the rows it needs before it can be worked on, taking the device
 * model's defaults from the system database and adapting them to the ventilator's channel list.
 * The range and stage rows go through the context's shared accessor, while the trend, channel and
 * selection steps open their own DAO on the same file, so the accessor is closed before they run.
 * The steps return 1 or 0, but PrepareDefault ignores these results: a failed step does not stop
 * the following ones.
 */
#include "analysis/shell/CAnalysisPreparation.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyTimes.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "platform/log/CQelLog.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CTrendInfoDao.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/CAppPath.h"

#include <algorithm>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;

namespace {

constexpr int kEpochSeconds = 30;
constexpr int kRespirationEvent = 5;
constexpr int kFlowChannel = 6;
constexpr int kVentilatorFlowChannel = 65;
// Trend rows (by WaveIndex) of the ventilator pressure and leak.
constexpr int kVentilatorTrends[] = {19, 21};

// Opens the context's analysis database on its accessor and closes it again
// when the step ends, whatever way it ends.
class AnalysisConnection {
public:
    // OpenAnalysisDb takes the folder of the database, not the file, and reports success as 1. The
    // initialiser of m_open uses m_db, so m_db must stay declared before it.
    explicit AnalysisConnection(AnalysisContext& context)
        : m_db(context.m_db), m_open(m_db.OpenAnalysisDb(context.m_strAnalysisDbPath.parent_path()) == 1) {}
    ~AnalysisConnection() { m_db.CloseAnalysisDb(); }
    // A copy would close the shared accessor a second time, possibly in the middle of another
    // step.
    AnalysisConnection(const AnalysisConnection&) = delete;
    AnalysisConnection& operator=(const AnalysisConnection&) = delete;
    bool IsOpen() const { return m_open; }

private:
    CStudyDatabase& m_db;
    bool m_open;
};

} // namespace

CAnalysisPreparation::CAnalysisPreparation(AnalysisContext& context, const Common::CAppPath& appPath,
                                           const std::vector<xmlInfo>& ventilatorChannels)
    : m_context(context), m_appPath(appPath), m_ventilatorChannels(ventilatorChannels) {}

void CAnalysisPreparation::PrepareDefault() {
    UpdateIniParametersTable();
    bool noTrends = false;
    {
        DAL::CTrendInfoDao trends(m_context.m_strAnalysisDbPath);
        // Only the value 1 leads to a rebuild; with any other result the stored trends stay as
        // they are, and m_mapTrendInfo is not filled here.
        noTrends = trends.IsTableEmpty() == 1;
    }
    if (noTrends)
        SaveNewTrendInfoTable();
    // UpdateIniParametersTable has already added the flow selection if it succeeded. The call
    // below covers its early returns and adds nothing once channel 65 is selected.
    if (m_context.m_nVtltDataPresent == 1) {
        AddVentilatorChannels();
        AddVentilatorFlowSelection();
    }
}

// Models scored without EEG start with every epoch "S"; the wrist recorders
// only when the wrist wake analysis is off.
bool CAnalysisPreparation::PrefillsStages() const {
    const auto type = static_cast<unsigned>(m_context.m_nDeviceType);
    if (type == kDeviceRQ1000C || type == kDeviceJ8 || type == kDeviceJ8Plus)
        return true;
    if (!IsRQ600(type))
        return false;
    Common::CAppConfig config(m_appPath.GetSysDBPath());
    int wristAwake = 1;
    // A setting that cannot be read counts as on and is stored that way, so the stages are not
    // pre-filled, even when storing it fails too.
    if (!config.LoadWristAwakeAnalysisFlag(wristAwake)) {
        wristAwake = 1;
        if (!config.SaveWristAwakeAnalysisFlag(wristAwake))
            QEL_LOG_ERROR("The wrist wake analysis setting cannot be stored");
    }
    return wristAwake == 0;
}

int CAnalysisPreparation::UpdateIniParametersTable() {
    const std::optional<int> seconds = CStudyTimes::ParseDuration(m_context.m_strDuration);
    const int total = seconds ? std::max(*seconds, 0) : 0;
    // The end counts whole epochs, the total also a started one: 3640 s gives endFrame 121 and
    // totalFrames 122. A duration that cannot be parsed gives -1 for both, which also rules out
    // the pre-fill below; a negative one counts as 0.
    const int endFrame = seconds ? total / kEpochSeconds : -1;
    const int totalFrames = seconds ? (total + kEpochSeconds - 1) / kEpochSeconds : -1;
    // May read and write the system database, so it is settled before the transaction on the
    // analysis database begins.
    const bool prefill = PrefillsStages();
    {
        AnalysisConnection connection(m_context);
        CStudyDatabase& db = m_context.m_db;
        std::vector<AnalysisRangeRow> ranges;
        // Each condition runs only if the previous ones succeeded, and the insert only if there is
        // no range row. An existing range is kept, even if it no longer fits the duration.
        if (!connection.IsOpen() || !db.BeginTransaction() || !db.SelectAnalysisRange(ranges) ||
            (ranges.empty() &&
             !db.ExecuteSql("INSERT INTO IniParametersTable (AnalysisRangeMarker, AnalysisRangeStartFrame, "
                            "AnalysisRangeEndFrame, RecordTotalFrame) VALUES (?1, ?2, ?3, ?4)",
                            {0, 1, endFrame, totalFrames}))) {
            // Also reached when opening or BeginTransaction failed, so RollbackTransaction has to
            // cope with there being no transaction.
            db.RollbackTransaction();
            QEL_LOG_ERROR("Set IniParametersTable error!");
            return 0;
        }
        // Stages already in the table, scored or pre-filled, prevent the pre-fill; a negative
        // count means the query failed and is handled as an error.
        const int staged = prefill ? db.QueryInt("SELECT COUNT(*) FROM SleepStageLogTable") : 0;
        const int epochs = totalFrames;
        // The recursion starts with epoch 1 whatever the limit is, so without the test epochs > 0
        // an empty recording would get one stage row. For 122 epochs it inserts the frames 1 to
        // 122. A failure here also undoes the range row, as both share the transaction.
        if (staged < 0 ||
            (prefill && staged == 0 && epochs > 0 &&
             !db.ExecuteSql(
                 "WITH RECURSIVE epoch(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM epoch WHERE n < ?1) "
                 "INSERT INTO SleepStageLogTable (SleepLog_ConfirmedFlag, SleepLog_FrameIndex, "
                 "SleepLog_SleepStage, SleepLog_MarkerType) SELECT 0, n, ?2, 0 FROM epoch",
                 {epochs, kPrefilledStage}))) {
            db.RollbackTransaction();
            QEL_LOG_ERROR("Set SleepStageLogTable error!");
            return 0;
        }
        if (!db.CommitTransaction()) {
            QEL_LOG_ERROR("Set IniParametersTable error!");
            return 0;
        }
    }
    // Stands after the block because the connection must be closed before the DAO opens the same
    // file. Its failure is logged but does not change the result of this method.
    if (m_context.m_nVtltDataPresent == 1)
        AddVentilatorFlowSelection();
    return 1;
}

int CAnalysisPreparation::SaveNewTrendInfoTable() {
    auto model = DAL::CTrendInfoDao::GetTrendInfoDao(static_cast<unsigned>(m_context.m_nDeviceType));
    Entity::TrendInfoMap& trends = m_context.m_mapTrendInfo;
    // The context's map is replaced even if a later part fails: after a failed load the former
    // trends are gone, and after a failed save the map holds trends the table does not.
    trends.clear();
    if (!model || !model->Open(m_appPath.GetSysDBPath()) || !model->GetAllTrendInfo(trends)) {
        QEL_LOG_ERROR("Get SysDB TrendInfo error!");
        return 0;
    }
    if (m_context.m_nVtltDataPresent == 1) {
        // The ventilator's trends follow its recording; they are found by channel code.
        for (const xmlInfo& channel : m_ventilatorChannels) {
            for (auto& [index, trend] : trends) {
                // Compares the channel code, not the map's key, and goes on after a match, so
                // several trends of one channel all get its frequency and factor.
                if (trend && trend->WaveNumber == channel.dataID) {
                    trend->WaveSampleFrequency = channel.frequency;
                    trend->K = channel.fK;
                }
            }
        }
    } else {
        for (const int index : kVentilatorTrends)
            trends.erase(index);
    }
    DAL::CTrendInfoDao study(m_context.m_strAnalysisDbPath);
    if (!study.SaveTrendInfo(trends)) {
        QEL_LOG_ERROR("Save SingleDB TrendInfo error!");
        return 0;
    }
    return 1;
}

int CAnalysisPreparation::AddVentilatorChannels() {
    DAL::CChannelInfoDao study(m_context.m_strAnalysisDbPath);
    // Existing ventilator rows are left alone, even if the channel list has changed since.
    if (study.IsHasVtltInfo())
        return 1;
    auto model = DAL::CChannelInfoDao::GetChannelInfoDao(static_cast<unsigned>(m_context.m_nDeviceType));
    Entity::ChannelInfoMap defaults;
    if (!model || !model->Open(m_appPath.GetSysDBPath()) || !model->GetAllChnnelInfo(defaults)) {
        QEL_LOG_ERROR("Get SysDB ChannelInfo error!");
        return 0;
    }
    std::vector<Entity::ChannelInfo> added;
    for (const xmlInfo& channel : m_ventilatorChannels) {
        // A ventilator channel the model does not define is skipped without an error; if none is
        // left, nothing is written and the step still returns 1.
        const auto found = defaults.find(channel.dataID);
        if (found == defaults.end() || !found->second)
            continue;
        Entity::ChannelInfo info = *found->second;
        info.WaveSampleFrequency = channel.frequency;
        info.K = channel.fK;
        added.push_back(std::move(info));
    }
    if (!added.empty() && !study.SaveChnnelInfo(added)) {
        QEL_LOG_ERROR("Save SingleDB ChannelInfo error!");
        return 0;
    }
    return 1;
}

int CAnalysisPreparation::AddVentilatorFlowSelection() {
    DAL::CEventWaveSelectDao selection(m_context.m_strAnalysisDbPath);
    std::vector<Entity::CharacteristicWaveSelect> rows;
    if (!selection.GetWaveSelectInfo(kRespirationEvent, rows)) {
        QEL_LOG_ERROR("The respiration channel selection cannot be read");
        return 0;
    }
    const auto hasChannel = [&rows](int code) {
        return std::any_of(rows.begin(), rows.end(),
                           [code](const auto& r) { return r.WaveNameNumber == code; });
    };
    // There is nothing to do when the ventilator flow is already selected, and nothing to copy
    // when the flow row is missing; both count as success.
    if (hasChannel(kVentilatorFlowChannel) || !hasChannel(kFlowChannel))
        return 1;
    // The test above guarantees a row with channel 6, so the result of find_if can be
    // dereferenced. Fields not set below keep the values of that row.
    Entity::CharacteristicWaveSelect flow = *std::find_if(
        rows.begin(), rows.end(), [](const auto& r) { return r.WaveNameNumber == kFlowChannel; });
    flow.WaveName = "Vtlt Flow";
    flow.WaveNameNumber = kVentilatorFlowChannel;
    // The flow row may be the current main wave; clearing the flag keeps the copy from becoming a
    // second one.
    flow.CurrentMainWaveFlag = 0;
    if (!selection.AddWaveSelectInfo(flow)) {
        QEL_LOG_ERROR("The ventilator flow selection cannot be added");
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Analysis
