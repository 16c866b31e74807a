// studystore-probe: makes the study databases of the suite through StudyStore
// so that outside tools (sqlite3) can check them.
//
//   studystore-probe create-sys FILE        system database
//   studystore-probe create-personal FILE   personal database of a record folder
//   studystore-probe create-analysis FILE   analysis database
//   studystore-probe create-analysis FILE CODE   the same with the catalogues and
//                                          channel selections of a device type code
//   studystore-probe tables FILE            lists the tables of a file
//
// Each create command runs the suite's set-up chain: one connection handed
// from table class to table class, each table created when it is missing.

#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CBPIFragmentDao.h"
#include "studystore/CBaseDao.h"
#include "studystore/CCatalogueDaoFactory.h"
#include "studystore/CSysSetupDao.h"
#include "studystore/CTechnicianMarkerDao.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CConfigDao.h"
#include "studystore/CConnSettingDao.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CJ8WorkspaceInfoDao.h"
#include "studystore/CJ8PlusWorkspaceInfoDao.h"
#include "studystore/CJ8EliteWorkspaceInfoDao.h"
#include "studystore/CJ8ProWorkspaceInfoDao.h"
#include "studystore/CRQ600AWorkspaceInfoDao.h"
#include "studystore/CRQ600BWorkspaceInfoDao.h"
#include "studystore/CRQ1000CWorkspaceInfoDao.h"
#include "studystore/CTrendInfoDao.h"
#include "studystore/CWorkspaceSUMDao.h"
#include "studystore/CEcgHRVDao.h"
#include "studystore/CEcgPTTDao.h"
#include "studystore/CEcgRWaveDao.h"
#include "studystore/CEcgSTDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/CRuleAnaRangeDao.h"
#include "studystore/CRuleBadDataDao.h"
#include "studystore/CRuleEcgEventDao.h"
#include "studystore/CRuleEcgSTDao.h"
#include "studystore/CRuleLMEventDao.h"
#include "studystore/CRuleResEventDao.h"
#include "studystore/CRuleSnoreEventDao.h"
#include "studystore/CRuleSpO2EventDao.h"
#include "studystore/CSleepStageFragmentDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "studystore/CSystemConfigDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::DAL;

namespace {

using DaoFactory = std::function<std::unique_ptr<CBaseDao>()>;

template <class Dao>
DaoFactory Make() {
    return [] { return std::make_unique<Dao>(); };
}

// Appends the system database's channel, trend and workspace tables of every
// recorder model, with their default rows.
std::vector<DaoFactory> WithDefinitionTables(std::vector<DaoFactory> tables) {
    for (unsigned int deviceType : {kDeviceJ8, kDeviceJ8Plus, kDeviceJ8Elite, kDeviceJ8Pro, kDeviceRQ600A,
                                    kDeviceRQ600B, kDeviceRQ1000C}) {
        tables.push_back([deviceType] {
            return std::unique_ptr<CBaseDao>(CChannelInfoDao::GetChannelInfoDao(deviceType));
        });
        tables.push_back(
            [deviceType] { return std::unique_ptr<CBaseDao>(CTrendInfoDao::GetTrendInfoDao(deviceType)); });
    }
    for (DaoFactory make :
         {Make<CJ8WorkspaceInfoDao>(), Make<CJ8PlusWorkspaceInfoDao>(), Make<CJ8EliteWorkspaceInfoDao>(),
          Make<CJ8ProWorkspaceInfoDao>(), Make<CRQ600AWorkspaceInfoDao>(), Make<CRQ600BWorkspaceInfoDao>(),
          Make<CRQ1000CWorkspaceInfoDao>(), Make<CWorkspaceSUMDao>()})
        tables.push_back(std::move(make));
    return tables;
}

// The tables of each kind of study database that StudyStore knows so far.
const std::map<std::string, std::vector<DaoFactory>>& Kinds() {
    static const std::map<std::string, std::vector<DaoFactory>> kinds = {
        {"create-sys",
         WithDefinitionTables({Make<CRuleSpO2EventDao>(), Make<CRuleSnoreEventDao>(),
                               Make<CRuleResEventDao>(), Make<CRuleLMEventDao>(), Make<CRuleEcgEventDao>(),
                               Make<CConfigDao>(), Make<CPatientDao>(), Make<CCloudPatientFileDao>(),
                               Make<CSystemConfigDao>(), Make<CConnSettingDao>()})},
        {"create-personal",
         {Make<CTechnicianMarkerLogDao>(), Make<CAnalysisDataDao>(), Make<CEventsLogDao>(),
          Make<CSleepStageLogDao>(), Make<CConfigDao>(), Make<CPatientDao>()}},
        {"create-analysis",
         {Make<CTechnicianMarkerLogDao>(), Make<CBPIFragmentDao>(), Make<CRuleAnaRangeDao>(),
          Make<CRuleBadDataDao>(), Make<CRuleSpO2EventDao>(), Make<CRuleSnoreEventDao>(),
          Make<CRuleResEventDao>(), Make<CRuleEcgEventDao>(), Make<CRuleEcgSTDao>(), Make<CRuleLMEventDao>(),
          Make<CEcgHRVDao>(), Make<CEcgPTTDao>(), Make<CEcgRWaveDao>(), Make<CEcgSTDao>(),
          Make<CEventsLogDao>(), Make<CSleepStageLogDao>(), Make<CSleepStageFragmentDao>()}},
    };
    return kinds;
}

int Create(const std::vector<DaoFactory>& tables, const fs::path& file) {
    // A DAO without a table of its own only carries the connection.
    struct Opener : CBaseDao {
        explicit Opener(const fs::path& path) : CBaseDao("StudyStoreProbe", path) {}
        int CreateTable() override { return 1; }
        const char* GetTableName() const override { return ""; }
    };
    std::unique_ptr<CBaseDao> holder = std::make_unique<Opener>(file);
    if (!holder->IsOpen()) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        return 1;
    }
    for (const DaoFactory& make : tables) {
        std::unique_ptr<CBaseDao> dao = make();
        if (!dao || !dao->OpenAndTakeover(holder.get())) {
            std::fprintf(stderr, "cannot chain a table class on %s\n", file.c_str());
            return 1;
        }
        if (!dao->IsTableExist(dao->GetTableName()) && !dao->CreateTable()) {
            std::fprintf(stderr, "cannot create %s\n", dao->GetTableName());
            return 1;
        }
        holder = std::move(dao);
    }
    std::printf("created %s\n", file.c_str());
    return 0;
}

// The catalogue tables every database of a kind gets; the analysis database
// adds those of the recording's device type code (none without a code).
std::vector<DaoFactory> WithCatalogues(const std::string& kind, std::vector<DaoFactory> tables,
                                       const unsigned int* deviceCode = nullptr) {
    if (kind == "create-sys")
        tables.push_back(Make<CSysSetupDao>());
    tables.push_back(Make<CTechnicianMarkerDao>());
    if (kind != "create-analysis" || !deviceCode)
        return tables;
    // The tables of the model, as the suite's analysis set-up picks them.
    const unsigned int code = *deviceCode;
    const std::size_t count = CCatalogueDaoFactory::CreateAnalysisTableDaos(code).size();
    for (std::size_t i = 0; i < count; ++i)
        tables.push_back(
            [code, i] { return std::move(CCatalogueDaoFactory::CreateAnalysisTableDaos(code)[i].dao); });
    return tables;
}

int ListTables(const fs::path& file) {
    // Opening would create a missing file.
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        std::fprintf(stderr, "no database file %s\n", file.c_str());
        return 1;
    }
    try {
        Kompex::SQLiteDatabase db(file);
        Kompex::SQLiteStatement st(&db);
        st.Prepare(std::string("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"));
        while (st.FetchRow())
            std::printf("%s\n", st.GetColumnString(0).c_str());
        st.FinalizeQuery();
        return 0;
    } catch (const Kompex::SQLiteException& e) {
        std::fprintf(stderr, "%s\n", e.GetErrorDescription().c_str());
        return 1;
    }
}

constexpr const char* kUsage = "usage: studystore-probe create-sys FILE\n"
                               "       studystore-probe create-personal FILE\n"
                               "       studystore-probe create-analysis FILE [DEVICE_TYPE_CODE]\n"
                               "       studystore-probe tables FILE\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "create-analysis") {
        char* end = nullptr;
        const unsigned long code = std::strtoul(argv[3], &end, 0);
        if (!*argv[3] || *end || code > 0xFFFFFFFFul)
            return Usage();
        const unsigned int deviceCode = static_cast<unsigned int>(code);
        return Create(WithCatalogues(argv[1], Kinds().at(argv[1]), &deviceCode), argv[2]);
    }
    if (argc != 3)
        return Usage();
    const std::string command = argv[1];
    const fs::path file = argv[2];
    if (command == "tables")
        return ListTables(file);
    const auto it = Kinds().find(command);
    if (it == Kinds().end())
        return Usage();
    return Create(WithCatalogues(command, it->second), file);
}
