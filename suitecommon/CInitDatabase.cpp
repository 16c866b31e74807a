#include "suitecommon/CInitDatabase.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/uitoolkit/CQelRegex.h"
#include "platform/log/CQelLog.h"
#include "studystore/CAASMSleepStageDefineDao.h"
#include "studystore/CAASMSleepStageInfoDao.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CBPIFragmentDao.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CConfigDao.h"
#include "studystore/CEcgHRVDao.h"
#include "studystore/CEcgPTTDao.h"
#include "studystore/CEcgRWaveDao.h"
#include "studystore/CEcgSTDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CJ8ChannelInfoDao.h"
#include "studystore/CJ8EliteChannelInfoDao.h"
#include "studystore/CJ8EliteCharacteristicWaveSelectDao.h"
#include "studystore/CJ8EliteEventTypeToSubTypeDao.h"
#include "studystore/CJ8EliteEventWaveSelectDao.h"
#include "studystore/CJ8EliteSleepStageWaveSelectDao.h"
#include "studystore/CJ8EliteTrendInfoDao.h"
#include "studystore/CJ8EliteWorkspaceInfoDao.h"
#include "studystore/CJ8EventTypeToSubTypeDao.h"
#include "studystore/CJ8EventWaveSelectDao.h"
#include "studystore/CJ8PlusChannelInfoDao.h"
#include "studystore/CJ8PlusEventTypeToSubTypeDao.h"
#include "studystore/CJ8PlusEventWaveSelectDao.h"
#include "studystore/CJ8PlusTrendInfoDao.h"
#include "studystore/CJ8PlusWorkspaceInfoDao.h"
#include "studystore/CJ8ProChannelInfoDao.h"
#include "studystore/CJ8ProCharacteristicWaveSelectDao.h"
#include "studystore/CJ8ProEventTypeToSubTypeDao.h"
#include "studystore/CJ8ProEventWaveSelectDao.h"
#include "studystore/CJ8ProSleepStageWaveSelectDao.h"
#include "studystore/CJ8ProTrendInfoDao.h"
#include "studystore/CJ8ProWorkspaceInfoDao.h"
#include "studystore/CJ8TrendInfoDao.h"
#include "studystore/CJ8WorkspaceInfoDao.h"
#include "studystore/CNoEEGSleepStageDefineDao.h"
#include "studystore/CNoEEGSleepStageInfoDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/CRQ1000CChannelInfoDao.h"
#include "studystore/CRQ1000CEventWaveSelectDao.h"
#include "studystore/CRQ1000CTrendInfoDao.h"
#include "studystore/CRQ1000CTypeToSubTypeDao.h"
#include "studystore/CRQ1000CWorkspaceInfoDao.h"
#include "studystore/CRQ600AChannelInfoDao.h"
#include "studystore/CRQ600AEventTypeToSubTypeDao.h"
#include "studystore/CRQ600AEventWaveSelectDao.h"
#include "studystore/CRQ600ATrendInfoDao.h"
#include "studystore/CRQ600AWorkspaceInfoDao.h"
#include "studystore/CRQ600BChannelInfoDao.h"
#include "studystore/CRQ600BEventTypeToSubTypeDao.h"
#include "studystore/CRQ600BEventWaveSelectDao.h"
#include "studystore/CRQ600BTrendInfoDao.h"
#include "studystore/CRQ600BWorkspaceInfoDao.h"
#include "studystore/CRuleAnaRangeDao.h"
#include "studystore/CRuleBadDataDao.h"
#include "studystore/CRuleEcgEventDao.h"
#include "studystore/CRuleEcgSTDao.h"
#include "studystore/CRuleLMEventDao.h"
#include "studystore/CRuleResEventDao.h"
#include "studystore/CRuleSnoreEventDao.h"
#include "studystore/CRuleSpO2EventDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "studystore/CSysSetupDao.h"
#include "studystore/CSystemConfigDao.h"
#include "studystore/CTechnicianMarkerDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "studystore/CTrendInfoDao.h"
#include "studystore/CVtltDeviceInfoDao.h"
#include "studystore/CVtltSysSetupDao.h"
#include "studystore/CWorkspaceSUMDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/internal/CDaoChain.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;
using namespace QEL::VY7::DAL;
using internal::CDaoChain;
using When = CDaoChain::When;

namespace {

constexpr When kAlways = When::Always;
constexpr When kIfMissing = When::IfMissing;

fs::path BackupPathOf(const fs::path& database) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
    fs::path backup = database;
    backup += stamp;
    return backup;
}

// "DBVersion" of a file; a missing row counts as 0. False when the file
// cannot be opened.
bool ReadVersion(const fs::path& database, std::uint64_t& version) {
    CConfigDao config;
    if (!config.Open(database))
        return false;
    std::string text = "0";
    if (config.IsTableExist(config.GetTableName()))
        config.GetConfig("DBVersion", text);
    version = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

int WriteCurrentVersion(const fs::path& database) {
    CConfigDao config;
    if (!config.Open(database))
        return 0;
    if (!config.IsTableExist(config.GetTableName()))
        return config.CreateTable();
    return config.SetConfig("DBVersion", std::to_string(CBaseDao::GetDBVersion()));
}

fs::path SystemDatabase(const fs::path& sysDBPath) {
    if (!sysDBPath.empty())
        return sysDBPath;
    if (const CAppPath* appPath = GetCommonAppPath())
        return appPath->GetSysDBPath();
    return CAppPath().GetSysDBPath();
}

// True when `inner` lies inside `outer` once links and dots are resolved.
bool StaysInside(const fs::path& outer, const fs::path& inner) {
    std::error_code error;
    const fs::path base = fs::weakly_canonical(outer, error);
    if (error)
        return false;
    const fs::path resolved = fs::weakly_canonical(inner, error);
    if (error)
        return false;
    const auto mismatch = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    return mismatch.first == base.end() && mismatch.second != resolved.end();
}

// A record folder's own name; a trailing separator does not count.
fs::path FolderName(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    if (normal.filename().empty())
        normal = normal.parent_path();
    return normal.filename();
}

// Copies a folder tree; symbolic links are skipped, never followed.
bool CopyTreeWithoutLinks(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (fs::is_symlink(from, error) || !fs::is_directory(from, error))
        return false;
    if (!fs::create_directory(to, error))
        return false;
    for (auto it = fs::recursive_directory_iterator(from, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path target = to / fs::relative(it->path(), from);
        const fs::file_status status = it->symlink_status(error);
        if (error)
            return false;
        if (fs::is_symlink(status)) {
            QEL_LOG_WARN("Import skips the symbolic link %s", it->path().c_str());
            continue;
        }
        if (fs::is_directory(status)) {
            if (!fs::create_directory(target, error) && error)
                return false;
        } else if (fs::is_regular_file(status)) {
            if (!fs::copy_file(it->path(), target, fs::copy_options::none, error))
                return false;
        }
    }
    return !error;
}

// Puts every file that the upgrade replaced back, newest change first.
class CUpgradeRollback {
public:
    void Renamed(const fs::path& database, const fs::path& backup) {
        m_renamed.push_back({database, backup});
    }
    void Copied(const fs::path& database, const fs::path& backup) { m_copied.push_back({database, backup}); }
    void Restore() {
        std::error_code error;
        for (auto it = m_renamed.rbegin(); it != m_renamed.rend(); ++it) {
            fs::remove(it->database, error);
            fs::rename(it->backup, it->database, error);
            if (error)
                QEL_LOG_ERROR("Cannot put back %s", it->database.c_str());
        }
        for (auto it = m_copied.rbegin(); it != m_copied.rend(); ++it) {
            fs::copy_file(it->backup, it->database, fs::copy_options::overwrite_existing, error);
            if (error)
                QEL_LOG_ERROR("Cannot put back %s", it->database.c_str());
            else
                fs::remove(it->backup, error);
        }
        m_renamed.clear();
        m_copied.clear();
    }

private:
    struct Entry {
        fs::path database;
        fs::path backup;
    };
    std::vector<Entry> m_renamed;
    std::vector<Entry> m_copied;
};

// Carries the rows of one table over from the old file, where both files have it.
template <typename Dao>
bool CarryOver(CDaoChain& chain, const std::vector<std::string>& oldTables, const fs::path& backup,
               std::uint64_t oldVersion, unsigned deviceType) {
    CBaseDao* dao = chain.Join(std::make_unique<Dao>());
    if (dao == nullptr)
        return false;
    // Channel and trend definitions come from the model's own older table,
    // which those classes know; the others copy their table of the same name.
    if constexpr (std::is_same_v<Dao, CChannelInfoDao> || std::is_same_v<Dao, CTrendInfoDao>) {
        return static_cast<Dao*>(dao)->Upgrade(CBaseDao::GetDBVersion(), oldVersion, backup, deviceType) == 1;
    } else {
        const std::string table = dao->GetTableName();
        if (!dao->IsTableExist(table) ||
            std::find(oldTables.begin(), oldTables.end(), table) == oldTables.end())
            return true;
        return dao->Upgrade(CBaseDao::GetDBVersion(), oldVersion, backup) == 1;
    }
}

template <typename... Daos>
bool CarryOverAll(CDaoChain& chain, const std::vector<std::string>& oldTables, const fs::path& backup,
                  std::uint64_t oldVersion, unsigned deviceType) {
    return (CarryOver<Daos>(chain, oldTables, backup, oldVersion, deviceType) && ...);
}

std::vector<std::string> TablesOf(const fs::path& database, const std::vector<const char*>& names) {
    std::vector<std::string> present;
    CConfigDao probe;
    if (!probe.Open(database))
        return present;
    for (const char* name : names) {
        if (probe.IsTableExist(name))
            present.push_back(name);
    }
    return present;
}

// Rebuilds one analysis database of an older version, keeping its rows.
bool UpgradeAnalysis(const fs::path& database, unsigned deviceType, CUpgradeRollback& rollback) {
    std::error_code error;
    if (!fs::exists(database, error))
        return CInitDatabase::InitSingleAnalysisDB(database, deviceType) == 1;
    std::uint64_t version = 0;
    if (!ReadVersion(database, version))
        return false;
    if (version == CBaseDao::GetDBVersion())
        return true;
    if (version != 0)
        return false;
    const fs::path backup = BackupPathOf(database);
    fs::rename(database, backup, error);
    if (error) {
        QEL_LOG_ERROR("单次分析数据库重命名失败%s", database.c_str());
        return false;
    }
    rollback.Renamed(database, backup);
    if (!CInitDatabase::InitSingleAnalysisDB(database, deviceType))
        return false;
    // Table names of the carried-over classes, to skip those the old file lacks.
    std::vector<const char*> names;
    {
        CChannelInfoDao a;
        CTrendInfoDao b;
        CEventsLogDao c;
        CEcgHRVDao d;
        CEcgPTTDao e;
        CRuleBadDataDao f;
        CRuleEcgSTDao g;
        CRuleEcgEventDao h;
        CRuleLMEventDao i;
        CRuleResEventDao j;
        CRuleSnoreEventDao k;
        CRuleSpO2EventDao l;
        CEcgRWaveDao m;
        CSleepStageLogDao n;
        CEcgSTDao o;
        CTechnicianMarkerLogDao p;
        CRuleAnaRangeDao q;
        for (const CBaseDao* dao : std::initializer_list<const CBaseDao*>{&a, &b, &c, &d, &e, &f, &g, &h, &i,
                                                                          &j, &k, &l, &m, &n, &o, &p, &q})
            names.push_back(dao->GetTableName());
    }
    const std::vector<std::string> oldTables = TablesOf(backup, names);
    CDaoChain chain(database);
    if (!chain.IsOpen())
        return false;
    return CarryOverAll<CChannelInfoDao, CTrendInfoDao, CEventsLogDao, CEcgHRVDao, CEcgPTTDao,
                        CRuleBadDataDao, CRuleEcgSTDao, CRuleEcgEventDao, CRuleLMEventDao, CRuleResEventDao,
                        CRuleSnoreEventDao, CRuleSpO2EventDao, CEcgRWaveDao, CSleepStageLogDao, CEcgSTDao,
                        CTechnicianMarkerLogDao, CRuleAnaRangeDao>(chain, oldTables, backup, 0, deviceType);
}

int RegisterPatient(const Entity::Patient& patient, const fs::path& sysDBPath) {
    CPatientDao dao(SystemDatabase(sysDBPath));
    if (dao.IsDataExistByGUID(patient.GUID))
        return dao.UpdatePatient(patient);
    return dao.AddPatient(patient);
}

bool ReadSinglePatient(const fs::path& personalDB, Entity::Patient& patient) {
    std::error_code error;
    if (!fs::is_regular_file(personalDB, error))
        return false;
    std::vector<Entity::Patient> patients;
    CPatientDao dao(personalDB);
    if (!dao.GetAllPatient(patients) || patients.size() != 1)
        return false;
    patient = patients.front();
    return true;
}

} // namespace

int CInitDatabase::InitSysDB(const fs::path& path) {
    CDaoChain chain(path);
    chain.Create<CSystemConfigDao>(kAlways);
    chain.Create<CPatientDao>(kAlways);
    chain.Create<CSysSetupDao>(kIfMissing);
    chain.Create<CTechnicianMarkerDao>(kIfMissing);
    chain.Create<CJ8ChannelInfoDao>(kIfMissing);
    chain.Create<CJ8EliteChannelInfoDao>(kIfMissing);
    chain.Create<CJ8PlusChannelInfoDao>(kIfMissing);
    chain.Create<CJ8ProChannelInfoDao>(kIfMissing);
    chain.Create<CRQ1000CChannelInfoDao>(kIfMissing);
    chain.Create<CRQ600BChannelInfoDao>(kIfMissing);
    chain.Create<CRQ600AChannelInfoDao>(kIfMissing);
    chain.Create<CJ8WorkspaceInfoDao>(kIfMissing);
    chain.Create<CJ8EliteWorkspaceInfoDao>(kIfMissing);
    chain.Create<CJ8PlusWorkspaceInfoDao>(kIfMissing);
    chain.Create<CJ8ProWorkspaceInfoDao>(kIfMissing);
    chain.Create<CRQ1000CWorkspaceInfoDao>(kIfMissing);
    chain.Create<CRQ600BWorkspaceInfoDao>(kIfMissing);
    chain.Create<CRQ600AWorkspaceInfoDao>(kIfMissing);
    chain.Create<CWorkspaceSUMDao>(kIfMissing);
    chain.Create<CJ8TrendInfoDao>(kIfMissing);
    chain.Create<CJ8EliteTrendInfoDao>(kIfMissing);
    chain.Create<CJ8PlusTrendInfoDao>(kIfMissing);
    chain.Create<CJ8ProTrendInfoDao>(kIfMissing);
    chain.Create<CRQ1000CTrendInfoDao>(kIfMissing);
    chain.Create<CRQ600BTrendInfoDao>(kIfMissing);
    chain.Create<CRQ600ATrendInfoDao>(kIfMissing);
    chain.Create<CRuleSpO2EventDao>(kIfMissing);
    chain.Create<CRuleSnoreEventDao>(kIfMissing);
    chain.Create<CRuleResEventDao>(kIfMissing);
    chain.Create<CRuleLMEventDao>(kIfMissing);
    chain.Create<CRuleEcgEventDao>(kIfMissing);
    chain.Create<CCloudPatientFileDao>(kAlways);
    return chain.Result();
}

int CInitDatabase::InitPersonalDB(const fs::path& path, unsigned deviceType) {
    CDaoChain chain(path);
    chain.Create<CAnalysisDataDao>(kAlways);
    chain.Create<CPatientDao>(kAlways);
    chain.Create<CTechnicianMarkerDao>(kIfMissing);
    chain.Create<CTechnicianMarkerLogDao>(kAlways);
    chain.Create<CSleepStageLogDao>(kAlways);
    chain.Create<CEventsLogDao>(kAlways);
    if (deviceType == 0x60003 || deviceType == 0x60004)
        chain.Create<CAASMSleepStageDefineDao>(kIfMissing);
    else
        chain.Create<CNoEEGSleepStageDefineDao>(kIfMissing);
    return chain.Result();
}

int CInitDatabase::InitTitrationDB(const fs::path& path) {
    CDaoChain chain(path);
    chain.Create<CVtltDeviceInfoDao>(kAlways);
    chain.Create<CVtltSysSetupDao>(kAlways);
    return chain.Result();
}

int CInitDatabase::InitSingleAnalysisDB(const fs::path& path, unsigned deviceType) {
    CDaoChain chain(path);
    chain.Create<CEventsLogDao>(kAlways);
    chain.Create<CTechnicianMarkerDao>(kIfMissing);
    chain.Create<CTechnicianMarkerLogDao>(kAlways);
    chain.Create<CRuleAnaRangeDao>(kAlways);
    chain.Create<CRuleSpO2EventDao>(kIfMissing);
    chain.Create<CRuleSnoreEventDao>(kIfMissing);
    chain.Create<CRuleResEventDao>(kIfMissing);
    chain.Create<CRuleBadDataDao>(kAlways);
    chain.Create<CBPIFragmentDao>(kAlways);
    chain.Create<CChannelInfoDao>(kAlways);
    chain.Create<CTrendInfoDao>(kAlways);
    chain.Create<CSleepStageLogDao>(kAlways);
    const auto ecgTables = [&chain] {
        chain.Create<CEcgRWaveDao>(kAlways);
        chain.Create<CEcgHRVDao>(kAlways);
        chain.Create<CEcgPTTDao>(kAlways);
        chain.Create<CEcgSTDao>(kAlways);
        chain.Create<CRuleEcgEventDao>(kIfMissing);
        chain.Create<CRuleEcgSTDao>(kIfMissing);
    };
    switch (deviceType) {
        case 0x30001:
            chain.Create<CRQ600AEventTypeToSubTypeDao>(kIfMissing);
            chain.Create<CRQ600AEventWaveSelectDao>(kIfMissing);
            chain.Create<CNoEEGSleepStageInfoDao>(kIfMissing);
            break;
        case 0x30002:
            chain.Create<CRQ600BEventTypeToSubTypeDao>(kIfMissing);
            chain.Create<CRQ600BEventWaveSelectDao>(kIfMissing);
            chain.Create<CNoEEGSleepStageInfoDao>(kIfMissing);
            break;
        case 0x40000:
            chain.Create<CRQ1000CTypeToSubTypeDao>(kIfMissing);
            chain.Create<CRQ1000CEventWaveSelectDao>(kIfMissing);
            chain.Create<CNoEEGSleepStageInfoDao>(kIfMissing);
            break;
        case 0x60001:
            chain.Create<CJ8EventTypeToSubTypeDao>(kIfMissing);
            chain.Create<CJ8EventWaveSelectDao>(kIfMissing);
            chain.Create<CNoEEGSleepStageInfoDao>(kIfMissing);
            break;
        case 0x60002:
            chain.Create<CJ8PlusEventTypeToSubTypeDao>(kIfMissing);
            chain.Create<CJ8PlusEventWaveSelectDao>(kIfMissing);
            chain.Create<CNoEEGSleepStageInfoDao>(kIfMissing);
            ecgTables();
            break;
        case 0x60003:
            chain.Create<CJ8EliteEventTypeToSubTypeDao>(kIfMissing);
            chain.Create<CJ8EliteEventWaveSelectDao>(kIfMissing);
            chain.Create<CJ8EliteCharacteristicWaveSelectDao>(kIfMissing);
            chain.Create<CAASMSleepStageInfoDao>(kIfMissing);
            chain.Create<CJ8EliteSleepStageWaveSelectDao>(kIfMissing);
            ecgTables();
            chain.Create<CRuleLMEventDao>(kIfMissing);
            break;
        case 0x60004:
            chain.Create<CJ8ProEventTypeToSubTypeDao>(kIfMissing);
            chain.Create<CJ8ProEventWaveSelectDao>(kIfMissing);
            chain.Create<CJ8ProCharacteristicWaveSelectDao>(kIfMissing);
            chain.Create<CAASMSleepStageInfoDao>(kIfMissing);
            chain.Create<CJ8ProSleepStageWaveSelectDao>(kIfMissing);
            ecgTables();
            chain.Create<CRuleLMEventDao>(kIfMissing);
            break;
        default:
            break;
    }
    return chain.Result();
}

bool CInitDatabase::IsSafeAnalysisName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return !CAppPath::IsReservedDirName(name);
}

int CInitDatabase::Upgrade(const fs::path& recordFolder, const fs::path& sysDBPath) {
    const fs::path personalDB = recordFolder / "PersonalDB";
    std::error_code error;
    if (!fs::is_regular_file(personalDB, error))
        return 0;
    std::uint64_t version = 0;
    if (!ReadVersion(personalDB, version))
        return 0;
    Entity::Patient patient;
    if (!ReadSinglePatient(personalDB, patient))
        return 0;
    if (version != CBaseDao::GetDBVersion()) {
        // Only 0 to 1 is known; a newer file is left alone.
        if (version != 0 || CBaseDao::GetDBVersion() != 1)
            return 0;
        CUpgradeRollback rollback;
        const fs::path backup = BackupPathOf(personalDB);
        if (!fs::copy_file(personalDB, backup, fs::copy_options::overwrite_existing, error))
            return 0;
        rollback.Copied(personalDB, backup);
        std::vector<Entity::AnalysisData> analyses;
        bool ok = false;
        {
            CAnalysisDataDao analysisList(personalDB);
            ok = analysisList.Upgrade(1, 0, {}) == 1 && analysisList.GetAllAnaData(analyses) == 1;
        }
        const unsigned deviceType = static_cast<unsigned>(GetDeviceType(patient.DeviceModel.c_str()));
        for (std::size_t i = 0; ok && i < analyses.size(); ++i) {
            const std::string& name = analyses[i].AnalysisName;
            if (!IsSafeAnalysisName(name) || !StaysInside(recordFolder, recordFolder / name)) {
                QEL_LOG_ERROR("Record %s names an analysis folder outside itself; not upgraded",
                              recordFolder.c_str());
                ok = false;
                break;
            }
            ok = UpgradeAnalysis(recordFolder / name / "SingleAnalysis", deviceType, rollback);
        }
        if (ok)
            ok = WriteCurrentVersion(personalDB) == 1;
        if (!ok) {
            rollback.Restore();
            return 0;
        }
    }
    return RegisterPatient(patient, sysDBPath) == 1 ? 1 : 0;
}

int CInitDatabase::ImportSingleRecord(const fs::path& recordFolder, const fs::path& dataRoot,
                                      const fs::path& sysDBPath) {
    if (dataRoot.empty())
        return Upgrade(recordFolder, sysDBPath);
    const fs::path name = FolderName(recordFolder);
    if (name.empty() || name == "." || name == "..")
        return 0;
    const fs::path target = dataRoot / name;
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error)))
        return 1;
    if (!CopyTreeWithoutLinks(recordFolder, target)) {
        QEL_LOG_ERROR("Cannot copy record %s into %s", recordFolder.c_str(), dataRoot.c_str());
        fs::remove_all(target, error);
        return 0;
    }
    Entity::Patient patient;
    bool ok = ReadSinglePatient(target / "PersonalDB", patient);
    if (ok) {
        patient.FilePath = dataRoot.string();
        CPatientDao dao(target / "PersonalDB");
        ok = dao.UpdatePatient(patient) == 1;
    }
    if (ok)
        ok = Upgrade(target, sysDBPath) == 1;
    if (!ok) {
        // A half-imported copy would make a later import believe it is done.
        fs::remove_all(target, error);
        return 0;
    }
    return 1;
}

int CInitDatabase::ImportData(const fs::path& folder, const fs::path& dataRoot, const fs::path& sysDBPath) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return 0;
    const QEL::Util::CQelRegex regex;
    if (regex.IsGUID(FolderName(folder).string(), 1) && fs::is_regular_file(folder / "PersonalDB", error)) {
        ImportSingleRecord(folder, dataRoot, sysDBPath);
        return 1;
    }
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_symlink(error) || !entry.is_directory(error))
            continue;
        if (regex.IsGUID(entry.path().filename().string(), 1))
            ImportSingleRecord(entry.path(), dataRoot, sysDBPath);
    }
    return 1;
}

} // namespace QEL::VY7::Common
