/*
 * Maps trend definitions between table rows and TrendInfo records held in a map keyed by
 * WaveIndex. Reading, updating and saving work on the table named by the virtual GetTableName, so
 * a model's subclass can reuse them for a table of its own. Creation, reading all rows and the
 * version upgrade are delegated to CDefinitionDao, which receives the schema, the column list and
 * the old table names from here. The schema, the column list and the binds in SaveTrendInfo share
 * one column order and must change together.
 */
#include "studystore/CTrendInfoDao.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CJ8EliteTrendInfoDao.h"
#include "studystore/CJ8PlusTrendInfoDao.h"
#include "studystore/CJ8ProTrendInfoDao.h"
#include "studystore/CJ8TrendInfoDao.h"
#include "studystore/CRQ1000CTrendInfoDao.h"
#include "studystore/CRQ600ATrendInfoDao.h"
#include "studystore/CRQ600BTrendInfoDao.h"
#include "studystore/internal/CRecorderModel.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>
#include <vector>

namespace QEL::VY7::DAL {

using Entity::TrendInfo;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "TrendInfoTable";

// The stored schema, misspelt types included: the upgrade copies by position.
constexpr std::string_view kColumnDefinitions =
    "'WaveName' TEXT DEFAULT (null), 'WaveNumber' INTERGER DEFAULT (null), 'WaveLabel' TEXT DEFAULT (null), "
    "'WaveIndex' INTERGER DEFAULT (null), 'WaveSampleFrequency' INTEGER DEFAULT (null), "
    "'Color' INTERGER DEFAULT (null), 'EventTypeNumber' TEXT DEFAULT (null), "
    "'EventSubtypeNumber' TEXT DEFAULT (null), 'DataUnit' TEXT DEFAULT (null), 'Reversal' BOOL DEFAULT "
    "(null), "
    "'Voltmeter' BOOL DEFAULT (null), 'Zoom' TEXT DEFAULT (null), 'ShowFlag' INTEGET DEFAULT (null), "
    "'WaveOrder' INTERGER DEFAULT (null), 'Sensitivity' FLOAT(0,3) DEFAULT (1.000), "
    "'K' FLOAT(0,6) DEFAULT 1.000000, 'BaseValue' int DEFAULT -1, 'AutoAdjust' BOOL DEFAULT (null)";

// Eighteen names in the order of kColumnDefinitions. They head the default rows of the model
// tables and the INSERT in SaveTrendInfo, whose binds 1 to 18 count along this list.
constexpr std::string_view kColumnNames =
    "WaveName,  WaveNumber,  WaveLabel,  WaveIndex, WaveSampleFrequency,  Color,  EventTypeNumber,  "
    "EventSubtypeNumber,  DataUnit,  Reversal,  Voltmeter,  Zoom,  ShowFlag,  WaveOrder,  Sensitivity,  K,  "
    "BaseValue, AutoAdjust";

// In version 0 the study's trend table carried the model's table name.
constexpr CDefinitionDao::ModelTable kOldTables[] = {
    {kDeviceJ8, "J8TrendTable"},           {kDeviceJ8Plus, "J8PlusTrendTable"},
    {kDeviceJ8Elite, "J8EliteTrendTable"}, {kDeviceJ8Pro, "J8ProTrendTable"},
    {kDeviceRQ600A, "RQ600ATrendTable"},   {kDeviceRQ600B, "RQ600BTrendTable"},
    {kDeviceRQ1000C, "RQ1000CTrendTable"},
};

// Reduces a stored flag to 0 or 1: a 2 or a -1 in the column reads as 1.
int Flag(SQLiteStatement& st, const char* column) {
    return st.GetColumnInt(std::string(column)) != 0 ? 1 : 0;
}

} // namespace

CTrendInfoDao::CTrendInfoDao(const std::filesystem::path& path) : CDefinitionDao("TrendInfoDao", path) {}
CTrendInfoDao::CTrendInfoDao(const char* logName, const std::filesystem::path& path)
    : CDefinitionDao(logName, path) {}
CTrendInfoDao::CTrendInfoDao(const CTrendInfoDao&) = default;
CTrendInfoDao& CTrendInfoDao::operator=(const CTrendInfoDao&) = default;
CTrendInfoDao::~CTrendInfoDao() = default;

int CTrendInfoDao::CreateTable() {
    return CreateStudyTable(kColumnDefinitions);
}

const char* CTrendInfoDao::GetTableName() const {
    return kTableName;
}

// Each values clause has to supply its values in the order of kColumnNames, which is passed along
// as the column list.
int CTrendInfoDao::CreateModelTable(std::string_view tableName,
                                    std::span<const std::string_view> valuesClauses) {
    return CreateDefaultTable(tableName, kColumnDefinitions, kColumnNames, valuesClauses);
}

int CTrendInfoDao::GetAllTrendInfo(Entity::TrendInfoMap& trends) {
    // The map may already hold entries, so the new row count is added to its present size: 3
    // entries and 20 rows reserve room for 23.
    const auto reserve = [&](std::size_t count) { trends.reserve(trends.size() + count); };
    return ReadAllRows(reserve, [&](SQLiteStatement& st) {
        auto info = std::make_unique<TrendInfo>();
        // Columns are fetched by name, so reading does not depend on their order as the upgrade
        // and the saving do.
        info->WaveName = st.GetColumnString(std::string("WaveName"));
        info->WaveNumber = st.GetColumnInt(std::string("WaveNumber"));
        info->WaveLabel = st.GetColumnString(std::string("WaveLabel"));
        info->WaveIndex = st.GetColumnInt(std::string("WaveIndex"));
        info->WaveSampleFrequency = st.GetColumnInt(std::string("WaveSampleFrequency"));
        info->Color = st.GetColumnInt(std::string("Color"));
        // "-" converts to 0 in the engine.
        info->EventTypeNumber = st.GetColumnInt(std::string("EventTypeNumber"));
        info->EventSubtypeNumber = st.GetColumnInt(std::string("EventSubtypeNumber"));
        info->DataUnit = st.GetColumnString(std::string("DataUnit"));
        info->Reversal = Flag(st, "Reversal");
        info->Voltmeter = Flag(st, "Voltmeter");
        info->Zoom = st.GetColumnDouble(std::string("Zoom"));
        info->ShowFlag = st.GetColumnInt(std::string("ShowFlag"));
        info->WaveOrder = st.GetColumnInt(std::string("WaveOrder"));
        info->Sensitivity = st.GetColumnInt(std::string("Sensitivity"));
        info->K = st.GetColumnDouble(std::string("K"));
        info->BaseValue = st.GetColumnInt(std::string("BaseValue"));
        info->AutoAdjust = Flag(st, "AutoAdjust");
        // Entries the caller already had in the map are replaced as well: an entry under 5 gives
        // way to a row with WaveIndex 5, while entries whose index is not in the table remain.
        const int key = info->WaveIndex;
        trends[key] = std::move(info);
    });
}

int CTrendInfoDao::UpdateTrendInfo(const TrendInfo* info) {
    // Checked before the statement is built, because the bind callback dereferences `info`.
    if (!info) {
        LogFailure("no trend given", std::source_location::current());
        return 0;
    }
    // The parameters are numbered by first appearance, from WaveLabel as 1 to WaveIndex as 6, and
    // the binds below rely on that. Columns not in the SET list keep their stored values, even if
    // the record holds different ones.
    const std::string sql = std::string("UPDATE ") + GetTableName() +
                            " SET WaveLabel=@WaveLabel, Color=@Color, K=@K, Reversal=@Reversal, Zoom=@Zoom  "
                            "WHERE WaveIndex=@WaveIndex;";
    return ExecBound(sql, [&](SQLiteStatement& st) {
        st.BindString(1, info->WaveLabel);
        st.BindInt(2, info->Color);
        st.BindDouble(3, info->K);
        st.BindInt(4, info->Reversal);
        st.BindDouble(5, info->Zoom);
        st.BindInt(6, info->WaveIndex);
    });
}

int CTrendInfoDao::SaveTrendInfo(const Entity::TrendInfoMap& trends) {
    // RunBatch asks for rows by number, so the map's records are first lined up in a vector. Null
    // entries are left out: five entries with one null give four rows. The pointers are only
    // borrowed and stay valid because the map is not changed during the call.
    std::vector<const TrendInfo*> rows;
    rows.reserve(trends.size());
    for (const auto& [index, info] : trends) {
        if (info)
            rows.push_back(info.get());
    }
    // This is a plain INSERT into a table without a unique column, so saving the same map twice
    // stores every record twice. The map key is not written; the record's own WaveIndex is what a
    // later read uses as key.
    std::string sql = "INSERT INTO ";
    sql.append(GetTableName())
        .append(" (")
        .append(kColumnNames)
        .append(") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    return RunBatch(sql, rows.size(), [&](SQLiteStatement& st, std::size_t i) {
        const TrendInfo& info = *rows[i];
        st.BindString(1, info.WaveName);
        st.BindInt(2, info.WaveNumber);
        st.BindString(3, info.WaveLabel);
        st.BindInt(4, info.WaveIndex);
        st.BindInt(5, info.WaveSampleFrequency);
        st.BindInt(6, info.Color);
        // A "-" that was read as 0 is written back as 0, not as "-"; both read as 0 again.
        st.BindInt(7, info.EventTypeNumber);
        st.BindInt(8, info.EventSubtypeNumber);
        st.BindString(9, info.DataUnit);
        st.BindInt(10, info.Reversal);
        st.BindInt(11, info.Voltmeter);
        st.BindDouble(12, info.Zoom);
        st.BindInt(13, info.ShowFlag);
        st.BindInt(14, info.WaveOrder);
        st.BindInt(15, info.Sensitivity);
        st.BindDouble(16, info.K);
        st.BindInt(17, info.BaseValue);
        st.BindInt(18, info.AutoAdjust);
        return true;
    });
}

// Names the same seven models as kOldTables. A further model needs its class here, and an entry
// there if old study files of that model have to be upgraded.
std::unique_ptr<CTrendInfoDao> CTrendInfoDao::GetTrendInfoDao(unsigned int deviceType) {
    return CRecorderModel::Make<CTrendInfoDao, CJ8TrendInfoDao, CJ8PlusTrendInfoDao, CJ8EliteTrendInfoDao,
                                CJ8ProTrendInfoDao, CRQ600ATrendInfoDao, CRQ600BTrendInfoDao,
                                CRQ1000CTrendInfoDao>(deviceType);
}

int CTrendInfoDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                           const std::filesystem::path& oldDatabasePath, unsigned int deviceType) {
    // kOldTables tells the base class which table of the old file belongs to the device type.
    return UpgradeFromModelTable(newVersion, oldVersion, oldDatabasePath, deviceType, kOldTables);
}

int CTrendInfoDao::IsTableEmpty() {
    int count = 0;
    bool gotRow = false;
    const int read =
        ReadRows(std::string("SELECT COUNT(*) FROM ") + GetTableName() + ";", {}, [&](SQLiteStatement& st) {
            gotRow = true;
            count = st.GetColumnInt(0);
        });
    // A failed count gives 0, the same as a filled table, so a caller that fills empty tables does
    // not write to one it could not read.
    if (!read)
        return 0;
    // A count of 0 gives 1 and a count of 12 gives 0; a query that delivered no row is treated
    // like a count of 0.
    return !gotRow || count <= 0 ? 1 : 0;
}

} // namespace QEL::VY7::DAL
