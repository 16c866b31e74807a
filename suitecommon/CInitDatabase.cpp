/*
 * Creates the tables of the suite's databases, raises records from version 0 to 1 and imports
 * record folders. ImportData collects the records and passes each one to ImportRecord, which
 * copies it under the data root and calls UpgradeRecord on the copy, or on the original when no
 * root is given. UpgradeRecord upgrades the personal database in place, rebuilds each listed
 * analysis database through UpgradeAnalysis, and registers the patient in the system database
 * last. CUpgradeRollback collects the backups made on the way, and UpgradeRecord must call Restore
 * itself when a step fails.
 */
#include "suitecommon/CInitDatabase.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/uitoolkit/CQelRegex.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CBPIFragmentDao.h"
#include "studystore/CCatalogueDaoFactory.h"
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
#include "studystore/CJ8EliteTrendInfoDao.h"
#include "studystore/CJ8EliteWorkspaceInfoDao.h"
#include "studystore/CJ8PlusChannelInfoDao.h"
#include "studystore/CJ8PlusTrendInfoDao.h"
#include "studystore/CJ8PlusWorkspaceInfoDao.h"
#include "studystore/CJ8ProChannelInfoDao.h"
#include "studystore/CJ8ProTrendInfoDao.h"
#include "studystore/CJ8ProWorkspaceInfoDao.h"
#include "studystore/CJ8TrendInfoDao.h"
#include "studystore/CJ8WorkspaceInfoDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/CRQ1000CChannelInfoDao.h"
#include "studystore/CRQ1000CTrendInfoDao.h"
#include "studystore/CRQ1000CWorkspaceInfoDao.h"
#include "studystore/CRQ600AChannelInfoDao.h"
#include "studystore/CRQ600ATrendInfoDao.h"
#include "studystore/CRQ600AWorkspaceInfoDao.h"
#include "studystore/CRQ600BChannelInfoDao.h"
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

// The local time is added to the file name as 14 digits, with += rather than / so that the backup
// stays a sibling of the database. UpgradeAnalysis relies on this, as a rename cannot cross file
// systems. The stamp counts whole seconds, so two calls for one database within a second give the
// same name.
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
    // Text without leading digits turns into 0 as well, and is then treated like a file of the
    // oldest version.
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

// A path given by the caller wins, then the registered CAppPath, then one computed on the spot.
// The result is returned by value because that last object is gone when the function ends.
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
    // weakly_canonical also accepts a path whose last parts do not exist yet, so an analysis
    // folder that is still missing can be checked. An error on either path counts as outside.
    const fs::path base = fs::weakly_canonical(outer, error);
    if (error)
        return false;
    const fs::path resolved = fs::weakly_canonical(inner, error);
    if (error)
        return false;
    // Compares whole path components, not characters: "/data/R2/x" is not inside "/data/R", though
    // the text begins the same. The second condition also refuses the outer folder itself.
    const auto mismatch = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    return mismatch.first == base.end() && mismatch.second != resolved.end();
}

// A record folder's own name; a trailing separator does not count.
fs::path FolderName(const fs::path& folder) {
    // "/data/R/" has an empty last component, so its parent "/data/R" is used and gives "R". For
    // "/" the result stays empty, and ".." comes back as it is; ImportRecord refuses both.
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
    // create_directory also gives false when the folder is already there, so a copy is never
    // merged into an existing one.
    if (!fs::create_directory(to, error))
        return false;
    // The iterator yields a folder before its contents, so the parent of each target exists by the
    // time a file is copied into it. By default it does not descend into linked folders.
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
            // A false result without an error means the folder was already there, which is fine
            // here.
            if (!fs::create_directory(target, error) && error)
                return false;
        } else if (fs::is_regular_file(status)) {
            // With copy_options::none an existing target is an error, so nothing is overwritten.
            // Entries that are neither folder, file nor link, such as sockets, are passed over.
            if (!fs::copy_file(it->path(), target, fs::copy_options::none, error))
                return false;
        }
    }
    // A failed increment ends the loop with the error set, and this reports it. What was copied
    // until then stays, and the caller has to remove it.
    return !error;
}

// Puts every file that the upgrade replaced back, newest change first.
class CUpgradeRollback {
public:
    // Call this only after the rename went through: Restore deletes the file at the database path
    // before it moves the backup there.
    void Renamed(const fs::path& database, const fs::path& backup) {
        m_renamed.push_back({database, backup});
    }
    void Copied(const fs::path& database, const fs::path& backup) { m_copied.push_back({database, backup}); }
    // There is no destructor that restores. If the object goes away without this call, the
    // upgraded files stay and so do the backups beside them. Connections to the databases should
    // be closed before the call, since the files under them are replaced.
    void Restore() {
        std::error_code error;
        for (auto it = m_renamed.rbegin(); it != m_renamed.rend(); ++it) {
            // The new file may not exist if the rebuild failed early, so the result of the removal
            // is not looked at; the rename overwrites the error and decides.
            fs::remove(it->database, error);
            fs::rename(it->backup, it->database, error);
            if (error)
                QEL_LOG_ERROR("Cannot put back %s", it->database.c_str());
        }
        for (auto it = m_copied.rbegin(); it != m_copied.rend(); ++it) {
            std::string why;
            // The backup is deleted only after it was copied back. If the copy fails, it stays on
            // disk as the remaining good state of the database.
            if (!QEL::Util::CNoFollowFile::Copy(it->backup, it->database,
                                                QEL::Util::CNoFollowFile::Existing::Replace, why))
                QEL_LOG_ERROR("Cannot put back %s: %s", it->database.c_str(), why.c_str());
            else
                fs::remove(it->backup, error);
        }
        // Emptying the lists makes a second call do nothing.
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
    // The chain takes the DAO over and gives back a plain pointer, which must not be used after
    // the chain is gone.
    CBaseDao* dao = chain.Join(std::make_unique<Dao>());
    if (dao == nullptr)
        return false;
    // Channel and trend definitions come from the model's own older table,
    // which those classes know; the others copy their table of the same name.
    if constexpr (std::is_same_v<Dao, CChannelInfoDao> || std::is_same_v<Dao, CTrendInfoDao>) {
        // The cast is needed to reach the Upgrade with a device type, which is called on the
        // concrete class.
        return static_cast<Dao*>(dao)->Upgrade(CBaseDao::GetDBVersion(), oldVersion, backup, deviceType) == 1;
    } else {
        const std::string table = dao->GetTableName();
        // A table missing on either side counts as done, not as a failure; false here would stop
        // the tables that follow.
        if (!dao->IsTableExist(table) ||
            std::find(oldTables.begin(), oldTables.end(), table) == oldTables.end())
            return true;
        return dao->Upgrade(CBaseDao::GetDBVersion(), oldVersion, backup) == 1;
    }
}

// The tables an analysis upgrade carries over, in the order they are copied.
template <typename... Daos>
struct CCarriedTables {
    // Builds a temporary DAO of each type just to ask for its table name, so the names and the
    // copy order come from one list.
    static std::vector<std::string> Names() { return {Daos().GetTableName()...}; }
    static bool CarryOverAll(CDaoChain& chain, const std::vector<std::string>& oldTables,
                             const fs::path& backup, std::uint64_t oldVersion, unsigned deviceType) {
        // The fold runs from left to right and stops at the first false, so the tables after a
        // failed one are not touched.
        return (CarryOver<Daos>(chain, oldTables, backup, oldVersion, deviceType) && ...);
    }
};
using CarriedAnalysisTables =
    CCarriedTables<CChannelInfoDao, CTrendInfoDao, CEventsLogDao, CEcgHRVDao, CEcgPTTDao, CRuleBadDataDao,
                   CRuleEcgSTDao, CRuleEcgEventDao, CRuleLMEventDao, CRuleResEventDao, CRuleSnoreEventDao,
                   CRuleSpO2EventDao, CEcgRWaveDao, CSleepStageLogDao, CEcgSTDao, CTechnicianMarkerLogDao,
                   CRuleAnaRangeDao>;

std::vector<std::string> TablesOf(const fs::path& database, const std::vector<std::string>& names) {
    std::vector<std::string> present;
    // The DAO serves only as a connection here; the names it is asked about belong to other
    // classes.
    CConfigDao probe;
    if (!probe.Open(database))
        return present;
    for (const std::string& name : names) {
        if (probe.IsTableExist(name))
            present.push_back(name);
    }
    return present;
}

// Rebuilds one analysis database of an older version, keeping its rows.
bool UpgradeAnalysis(const fs::path& database, unsigned deviceType, CUpgradeRollback& rollback) {
    // A missing file is created empty, one at the current version is left alone, and any other
    // version but 0 is refused. Only version 0 goes through the rebuild: the old file is renamed,
    // a new one is created under its name, and the rows are copied over from the backup.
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
        QEL_LOG_ERROR("Cannot rename the analysis database %s to its backup name", database.c_str());
        return false;
    }
    // Noted right after the rename and before the rebuild, so that a failure in any later step can
    // be undone.
    rollback.Renamed(database, backup);
    if (!CInitDatabase::InitSingleAnalysisDB(database, deviceType))
        return false;
    // Tables the old file lacks are skipped.
    const std::vector<std::string> oldTables = TablesOf(backup, CarriedAnalysisTables::Names());
    // This connection to the new file ends with the function, before the caller can reach Restore.
    CDaoChain chain(database);
    if (!chain.IsOpen())
        return false;
    return CarriedAnalysisTables::CarryOverAll(chain, oldTables, backup, 0, deviceType);
}

int RegisterPatient(const Entity::Patient& patient, const fs::path& sysDBPath) {
    // The GUID decides between update and insert, so importing or upgrading a record again
    // refreshes its row and does not add a second one.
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
    // A personal database belongs to one patient; none or several count as unreadable, and the
    // output is left as it was.
    if (!dao.GetAllPatient(patients) || patients.size() != 1)
        return false;
    patient = patients.front();
    return true;
}

} // namespace

// The channel, workspace and trend tables come in three groups that list the same seven device
// models in the same order; a further model needs an entry in each. Single results are not checked
// here, the chain's Result stands for all of them.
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
    // The one table here that depends on the device type, so the factory picks its class at run
    // time.
    chain.Create(CCatalogueDaoFactory::CreateSleepStageDefineDao(deviceType), kIfMissing);
    return chain.Result();
}

int CInitDatabase::InitTitrationDB(const fs::path& path) {
    CDaoChain chain(path);
    chain.Create<CVtltDeviceInfoDao>(kAlways);
    chain.Create<CVtltSysSetupDao>(kAlways);
    return chain.Result();
}

// Runs for a missing analysis database as well as for the rebuild in UpgradeAnalysis. A table that
// CarriedAnalysisTables copies must also be created here, or CarryOver skips it or has nowhere to
// put its rows.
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
    // These tables vary with the device type, and each brings its own flag for the creation mode.
    // The DAO is moved out, so the list entry is empty afterwards.
    for (auto& table : CCatalogueDaoFactory::CreateAnalysisTableDaos(deviceType))
        chain.Create(std::move(table.dao), table.createAlways ? kAlways : kIfMissing);
    return chain.Result();
}

// The name becomes one folder directly under the record, so separators and dot names are refused.
// The length is counted in bytes, and 255 is the usual limit for a file name on Linux. Names of
// raw-data folders are refused because the analysis database would land among the recordings.
bool CInitDatabase::IsSafeAnalysisName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    // unsigned char keeps the bytes of UTF-8 letters above 0x7F; as negative values they would
    // fall under the test for control characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return !CAppPath::IsReservedDirName(name);
}

// The switch has no default, so a compiler can warn when a new problem gets no text. The texts are
// literals and need no freeing.
const char* CInitDatabase::DescribeImportProblem(ImportProblem problem) {
    switch (problem) {
        case ImportProblem::None:
            return "imported";
        case ImportProblem::NotARecordFolder:
            return "not a record folder";
        case ImportProblem::CopyFailed:
            return "the copy into the data folder failed";
        case ImportProblem::PatientUnreadable:
            return "the personal database is unreadable or does not hold exactly one patient";
        case ImportProblem::UnknownVersion:
            return "the databases are of a version that cannot be upgraded";
        case ImportProblem::UnsafeAnalysisName:
            return "an analysis names a folder outside the record";
        case ImportProblem::AnalysisUpgradeFailed:
            return "an analysis database could not be upgraded";
        case ImportProblem::RegisterFailed:
            return "the patient could not be registered in the system database";
    }
    return "unknown problem";
}

int CInitDatabase::Upgrade(const fs::path& recordFolder, const fs::path& sysDBPath) {
    // The reason is reduced to 0 here; only ImportData passes it on, through its failure list.
    return UpgradeRecord(recordFolder, sysDBPath) == ImportProblem::None ? 1 : 0;
}

int CInitDatabase::ImportSingleRecord(const fs::path& recordFolder, const fs::path& dataRoot,
                                      const fs::path& sysDBPath) {
    return ImportRecord(recordFolder, dataRoot, sysDBPath) == ImportProblem::None ? 1 : 0;
}

int CInitDatabase::ImportData(const fs::path& folder, const fs::path& dataRoot, const fs::path& sysDBPath,
                              std::vector<ImportFailure>* failures) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return 0;
    const QEL::Util::CQelRegex regex;
    std::vector<fs::path> records;
    // A folder with a GUID name and a PersonalDB is the record itself. Otherwise its direct
    // subfolders with GUID names are taken, without looking deeper.
    if (regex.IsGUID(FolderName(folder).string(), 1) && fs::is_regular_file(folder / "PersonalDB", error)) {
        records.push_back(folder);
    } else {
        // The paths are collected before the first import, because an import creates and removes
        // folders and the data root may be this same folder. The link test is needed beside
        // is_directory, which follows links.
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (!entry.is_symlink(error) && entry.is_directory(error) &&
                regex.IsGUID(entry.path().filename().string(), 1))
                records.push_back(entry.path());
        }
    }
    // One failed record turns the result to 0, but the others are still tried. A folder without
    // any record gives 1.
    int result = 1;
    for (const fs::path& record : records) {
        const ImportProblem problem = ImportRecord(record, dataRoot, sysDBPath);
        if (problem == ImportProblem::None)
            continue;
        result = 0;
        QEL_LOG_ERROR("Record %s not imported: %s", record.c_str(), DescribeImportProblem(problem));
        if (failures != nullptr)
            failures->push_back({record, problem});
    }
    return result;
}

CInitDatabase::ImportProblem CInitDatabase::UpgradeRecord(const fs::path& recordFolder,
                                                          const fs::path& sysDBPath) {
    const fs::path personalDB = recordFolder / "PersonalDB";
    std::error_code error;
    if (!fs::is_regular_file(personalDB, error))
        return ImportProblem::NotARecordFolder;
    std::uint64_t version = 0;
    if (!ReadVersion(personalDB, version))
        return ImportProblem::PatientUnreadable;
    // Version and patient are read before the first change, so a record refused up to this point
    // is left untouched.
    Entity::Patient patient;
    if (!ReadSinglePatient(personalDB, patient))
        return ImportProblem::PatientUnreadable;
    if (version != CBaseDao::GetDBVersion()) {
        // Only 0 to 1 is known; a newer file is left alone.
        if (version != 0 || CBaseDao::GetDBVersion() != 1)
            return ImportProblem::UnknownVersion;
        CUpgradeRollback rollback;
        const fs::path backup = BackupPathOf(personalDB);
        // Beside the database in a folder others may write in: never through a link put there.
        std::string why;
        // The personal database is copied, not renamed, because it is upgraded in place and must
        // stay under its name.
        if (!QEL::Util::CNoFollowFile::Copy(personalDB, backup, QEL::Util::CNoFollowFile::Existing::Replace,
                                            why)) {
            QEL_LOG_ERROR("Cannot back up %s: %s", personalDB.c_str(), why.c_str());
            return ImportProblem::CopyFailed;
        }
        rollback.Copied(personalDB, backup);
        std::vector<Entity::AnalysisData> analyses;
        ImportProblem problem = ImportProblem::None;
        {
            // The inner block ends this connection before the analyses are handled and before
            // Restore could replace the file.
            CAnalysisDataDao analysisList(personalDB);
            if (analysisList.Upgrade(1, 0, {}) != 1 || analysisList.GetAllAnaData(analyses) != 1)
                problem = ImportProblem::PatientUnreadable;
        }
        const unsigned deviceType = static_cast<unsigned>(GetDeviceType(patient.DeviceModel.c_str()));
        for (std::size_t i = 0; problem == ImportProblem::None && i < analyses.size(); ++i) {
            const std::string& name = analyses[i].AnalysisName;
            // The first test looks at the text of the name, the second at the disk: a folder "A1"
            // inside the record that is a link to somewhere else passes the first and fails the
            // second.
            if (!IsSafeAnalysisName(name) || !StaysInside(recordFolder, recordFolder / name)) {
                QEL_LOG_ERROR("Record %s names an analysis folder outside itself; not upgraded",
                              recordFolder.c_str());
                problem = ImportProblem::UnsafeAnalysisName;
            } else if (!UpgradeAnalysis(recordFolder / name / "SingleAnalysis", deviceType, rollback)) {
                problem = ImportProblem::AnalysisUpgradeFailed;
            }
        }
        // Comes after the last analysis, so the new number is written only when all of them went
        // through.
        if (problem == ImportProblem::None && WriteCurrentVersion(personalDB) != 1)
            problem = ImportProblem::AnalysisUpgradeFailed;
        if (problem != ImportProblem::None) {
            rollback.Restore();
            return problem;
        }
    }
    // A record already at the current version gets here directly and is only registered. A failure
    // at this point does not undo the upgrade; ImportRecord then deletes its copy, while a record
    // handled in place stays upgraded.
    return RegisterPatient(patient, sysDBPath) == 1 ? ImportProblem::None : ImportProblem::RegisterFailed;
}

CInitDatabase::ImportProblem CInitDatabase::ImportRecord(const fs::path& recordFolder,
                                                         const fs::path& dataRoot,
                                                         const fs::path& sysDBPath) {
    // Without a data root the record is upgraded where it lies and nothing is copied.
    if (dataRoot.empty())
        return UpgradeRecord(recordFolder, sysDBPath);
    const fs::path name = FolderName(recordFolder);
    if (name.empty() || name == "." || name == "..")
        return ImportProblem::NotARecordFolder;
    const fs::path target = dataRoot / name;
    std::error_code error;
    // Anything already under that name counts as imported: it is neither compared nor registered
    // again. symlink_status looks at the link itself, so a link with a missing target counts too.
    if (fs::exists(fs::symlink_status(target, error)))
        return ImportProblem::None;
    if (!CopyTreeWithoutLinks(recordFolder, target)) {
        QEL_LOG_ERROR("Cannot copy record %s into %s", recordFolder.c_str(), dataRoot.c_str());
        // The target did not exist at the check above, so what is removed here came from this
        // copy.
        fs::remove_all(target, error);
        return ImportProblem::CopyFailed;
    }
    Entity::Patient patient;
    ImportProblem problem = ImportProblem::PatientUnreadable;
    if (ReadSinglePatient(target / "PersonalDB", patient)) {
        // The path stored is the data root, not the record's own folder. It has to be written
        // before UpgradeRecord, which reads the patient from this database again and registers
        // what it finds there.
        patient.FilePath = dataRoot.string();
        CPatientDao dao(target / "PersonalDB");
        if (dao.UpdatePatient(patient) == 1)
            problem = UpgradeRecord(target, sysDBPath);
    }
    // A half-imported copy would make a later import believe it is done.
    if (problem != ImportProblem::None)
        fs::remove_all(target, error);
    return problem;
}

} // namespace QEL::VY7::Common
