/*
 * Reads and writes the channel definitions of a study and gives the model classes the schema for
 * their default channel tables. One column list drives both: InsertSql names the columns, BindRow
 * fills them by position, and both kinds of table are created from the same definitions. Saving
 * appends rows, while replacing first deletes the rows of the given codes; reading collects the
 * rows into a map keyed by WaveNumber. The insert, update and delete statements take their table
 * from GetTableName, and the base class runs them and supplies the transactions.
 */
#include "studystore/CChannelInfoDao.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CJ8ChannelInfoDao.h"
#include "studystore/CJ8EliteChannelInfoDao.h"
#include "studystore/CJ8PlusChannelInfoDao.h"
#include "studystore/CJ8ProChannelInfoDao.h"
#include "studystore/CRQ1000CChannelInfoDao.h"
#include "studystore/CRQ600AChannelInfoDao.h"
#include "studystore/CRQ600BChannelInfoDao.h"
#include "studystore/internal/CRecorderModel.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::ChannelInfo;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "ChannelInfoTable";

// The stored schema, misspelt types included: the upgrade copies by position.
constexpr std::string_view kColumnDefinitions =
    "'WaveName' TEXT DEFAULT (null), 'WaveNumber' INTERGER DEFAULT (null), 'WaveLabel' TEXT DEFAULT (null), "
    "'WaveIndex' INTERGER DEFAULT (null), 'WaveProtocolConfigItem' TEXT DEFAULT (null), "
    "'WaveSampleFrequency' INTEGER DEFAULT (null), 'Color' INTERGER DEFAULT (null), "
    "'EventNumber' INTEGER DEFAULT (null), 'DataUnit' TEXT DEFAULT (null), 'Reversal' BOOL DEFAULT (null), "
    "'Voltmeter' BOOL DEFAULT (null), 'Zoom' TEXT DEFAULT (null), 'LowPassFilterRecommend' TEXT DEFAULT "
    "(null), "
    "'LowPassFrequencyCurrent' TEXT DEFAULT (null), 'HighPassFilterRecommend' TEXT DEFAULT (null), "
    "'HighPassFrequencyCurrent' TEXT DEFAULT (null), 'NotchFilterFlagCurrent' BOOL DEFAULT (null), "
    "'ShowFlag' INTEGET DEFAULT (null), 'WaveOrder' INTERGER DEFAULT (null), "
    "'Sensitivity' FLOAT(0, 3) DEFAULT '1.000', 'K' FLOAT(0, 6) DEFAULT '1.000000', "
    "'BaseValue' int DEFAULT '-1', 'BadDataSettedFlag' INTERGER DEFAULT '0', 'AutoAdjust' BOOL DEFAULT "
    "(null)";

// Twenty-four names whose order is a contract: the placeholders in InsertSql and the parameter
// numbers in BindRow follow it, and CreateModelTable pairs its VALUES clauses with it. A new
// column needs a change in the definitions, here, in the placeholders and in BindRow together, or
// values land in the wrong column.
constexpr std::string_view kColumnNames =
    "WaveName,  WaveNumber,  WaveLabel,  WaveIndex,  WaveProtocolConfigItem,  WaveSampleFrequency,  Color,  "
    "EventNumber,  DataUnit,  Reversal,  Voltmeter,  Zoom,  LowPassFilterRecommend,  "
    "LowPassFrequencyCurrent,  "
    "HighPassFilterRecommend,  HighPassFrequencyCurrent,  NotchFilterFlagCurrent,  ShowFlag,  WaveOrder,  "
    "Sensitivity,  K,  BaseValue,  BadDataSettedFlag,  AutoAdjust";

// The study's tables of version 0 carried the model's name.
constexpr CDefinitionDao::ModelTable kOldTables[] = {
    {kDeviceJ8, "J8WaveNumberToWaveIndexTable"},
    {kDeviceJ8Plus, "J8PlusWaveNumberToWaveIndexTable"},
    {kDeviceJ8Elite, "J8EliteWaveNumberToWaveIndexTable"},
    {kDeviceJ8Pro, "J8ProWaveNumberToWaveIndexTable"},
    {kDeviceRQ600A, "RQ600AWaveNumberToWaveIndexTable"},
    {kDeviceRQ600B, "RQ600BWaveNumberToWaveIndexTable"},
    {kDeviceRQ1000C, "RQ1000CWaveNumberToWaveIndexTable"},
};

// "-", empty or NULL: no filter.
double FilterValue(SQLiteStatement& st, const char* column) {
    // "0.3" gives 0.3 and "-" gives -1.0. A cut-off of -1 saved by BindRow comes back as "-1.0",
    // which is not the bare dash, so it takes the conversion below and still ends as -1.
    const std::string text = st.GetColumnString(std::string(column));
    if (text.empty() || text == "-")
        return -1.0;
    return CDefinitionDao::TextToDouble(text);
}

// One row's columns in the order of kColumnNames.
std::string InsertSql(const char* table) {
    // The table name is joined in as text because SQL takes no identifier as a parameter. The
    // row's values stay parameters, one question mark for each of the 24 columns.
    std::string sql = "INSERT INTO ";
    sql.append(table)
        .append(" (")
        .append(kColumnNames)
        .append(") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    return sql;
}

// Fills all 24 parameters, numbered from 1. SQLite keeps bindings across a reset, so a parameter
// left out here would carry the previous row's value into the next one.
void BindRow(SQLiteStatement& st, const ChannelInfo& info) {
    st.BindString(1, info.WaveName);
    st.BindInt(2, info.WaveNumber);
    st.BindString(3, info.WaveLabel);
    st.BindInt(4, info.WaveIndex);
    st.BindString(5, info.WaveProtocolConfigItem);
    st.BindInt(6, info.WaveSampleFrequency);
    st.BindInt(7, info.Color);
    st.BindInt(8, info.EventNumber);
    st.BindString(9, info.DataUnit);
    st.BindInt(10, info.Reversal);
    st.BindInt(11, info.Voltmeter);
    // Parameters 12 to 16 are numbers bound for TEXT columns. SQLite turns them into text when it
    // stores them, which is why GetAllChnnelInfo fetches these columns as text and converts them
    // back.
    st.BindDouble(12, info.Zoom);
    st.BindDouble(13, info.LowPassFilterRecommend);
    st.BindDouble(14, info.LowPassFrequencyCurrent);
    st.BindDouble(15, info.HighPassFilterRecommend);
    st.BindDouble(16, info.HighPassFrequencyCurrent);
    st.BindInt(17, info.NotchFilterFlagCurrent);
    st.BindInt(18, info.ShowFlag);
    st.BindInt(19, info.WaveOrder);
    st.BindInt(20, info.Sensitivity);
    st.BindDouble(21, info.K);
    st.BindInt(22, info.BaseValue);
    st.BindInt(23, info.BadDataSettedFlag);
    st.BindInt(24, info.AutoAdjust);
}

} // namespace

CChannelInfoDao::CChannelInfoDao(const std::filesystem::path& path)
    : CDefinitionDao("ChannelInfoDao", path) {}
// For subclasses: differs from the public constructor just in the log name passed to the base.
CChannelInfoDao::CChannelInfoDao(const char* logName, const std::filesystem::path& path)
    : CDefinitionDao(logName, path) {}
CChannelInfoDao::CChannelInfoDao(const CChannelInfoDao&) = default;
CChannelInfoDao& CChannelInfoDao::operator=(const CChannelInfoDao&) = default;
CChannelInfoDao::~CChannelInfoDao() = default;

// The definitions declare no key, so they do not stop two rows from sharing a WaveNumber. Reading
// and ReplaceChnnelInfo are written with such duplicates in mind.
int CChannelInfoDao::CreateTable() {
    return CreateStudyTable(kColumnDefinitions);
}

// Virtual: a subclass that returns another name redirects the update, save and replace statements
// to its own table.
const char* CChannelInfoDao::GetTableName() const {
    return kTableName;
}

// Uses the study table's own definitions, so a model's default rows have the columns that
// GetAllChnnelInfo looks up by name.
int CChannelInfoDao::CreateModelTable(std::string_view tableName,
                                      std::span<const std::string_view> valuesClauses) {
    return CreateDefaultTable(tableName, kColumnDefinitions, kColumnNames, valuesClauses);
}

// The map is not cleared first: codes found in the table overwrite their entries, and entries with
// other codes stay.
int CChannelInfoDao::GetAllChnnelInfo(Entity::ChannelInfoMap& channels) {
    // Room for the entries already present plus the rows to come: 10 channels in the map and 30
    // rows reserve 40.
    const auto reserve = [&](std::size_t count) { channels.reserve(channels.size() + count); };
    return ReadAllRows(reserve, [&](SQLiteStatement& st) {
        auto info = std::make_unique<ChannelInfo>();
        info->WaveNumber = st.GetColumnInt(std::string("WaveNumber"));
        info->WaveIndex = st.GetColumnInt(std::string("WaveIndex"));
        info->WaveName = st.GetColumnString(std::string("WaveName"));
        info->WaveLabel = st.GetColumnString(std::string("WaveLabel"));
        info->DataUnit = st.GetColumnString(std::string("DataUnit"));
        info->Color = st.GetColumnInt(std::string("Color"));
        info->Sensitivity = st.GetColumnInt(std::string("Sensitivity"));
        info->K = st.GetColumnDouble(std::string("K"));
        info->BaseValue = st.GetColumnInt(std::string("BaseValue"));
        info->WaveSampleFrequency = st.GetColumnInt(std::string("WaveSampleFrequency"));
        info->Reversal = st.GetColumnInt(std::string("Reversal"));
        // Zoom has no "no filter" form, so it is converted directly instead of through
        // FilterValue.
        info->Zoom = TextToDouble(st.GetColumnString(std::string("Zoom")));
        info->WaveOrder = st.GetColumnInt(std::string("WaveOrder"));
        info->ShowFlag = st.GetColumnInt(std::string("ShowFlag"));
        info->Voltmeter = st.GetColumnInt(std::string("Voltmeter"));
        info->NotchFilterFlagCurrent = st.GetColumnInt(std::string("NotchFilterFlagCurrent"));
        info->AutoAdjust = st.GetColumnInt(std::string("AutoAdjust"));
        info->BadDataSettedFlag = st.GetColumnInt(std::string("BadDataSettedFlag"));
        info->EventNumber = st.GetColumnInt(std::string("EventNumber"));
        info->WaveProtocolConfigItem = st.GetColumnString(std::string("WaveProtocolConfigItem"));
        info->LowPassFilterRecommend = FilterValue(st, "LowPassFilterRecommend");
        info->LowPassFrequencyCurrent = FilterValue(st, "LowPassFrequencyCurrent");
        info->HighPassFilterRecommend = FilterValue(st, "HighPassFilterRecommend");
        info->HighPassFrequencyCurrent = FilterValue(st, "HighPassFrequencyCurrent");
        // The code is copied while `info` still owns the record; the next line hands the record to
        // the map.
        const int key = info->WaveNumber;
        channels[key] = std::move(info);
    });
}

// Name, index, sampling rate and the recommended cut-offs are not in the statement, so changes to
// them in `info` are not stored here.
int CChannelInfoDao::UpdateChnnelInfo(const ChannelInfo* info) {
    if (!info) {
        LogFailure("no channel given", std::source_location::current());
        return 0;
    }
    // SQLite numbers named parameters by first appearance from 1, so @WaveLabel is 1 and
    // @WaveNumber, last in the text, is 10. Moving a column in the text means renumbering the
    // binds below.
    const std::string sql =
        std::string("UPDATE ") + GetTableName() +
        " SET WaveLabel=@WaveLabel, Color=@Color, K=@K, Reversal=@Reversal, Zoom=@Zoom, "
        "NotchFilterFlagCurrent=@NotchFilterFlagCurrent, LowPassFrequencyCurrent=@LowPassFrequencyCurrent, "
        "HighPassFrequencyCurrent= @HighPassFrequencyCurrent, BadDataSettedFlag = @BadDataSettedFlag "
        "WHERE WaveNumber=@WaveNumber;";
    return ExecBound(sql, [&](SQLiteStatement& st) {
        st.BindString(1, info->WaveLabel);
        st.BindInt(2, info->Color);
        st.BindDouble(3, info->K);
        st.BindInt(4, info->Reversal);
        st.BindDouble(5, info->Zoom);
        st.BindInt(6, info->NotchFilterFlagCurrent);
        st.BindDouble(7, info->LowPassFrequencyCurrent);
        st.BindDouble(8, info->HighPassFrequencyCurrent);
        st.BindInt(9, info->BadDataSettedFlag);
        st.BindInt(10, info->WaveNumber);
    });
}

int CChannelInfoDao::SaveChnnelInfo(const std::vector<ChannelInfo>& channels) {
    // Pointers into the caller's vector, not copies; they are used up before this method returns.
    std::vector<const ChannelInfo*> rows;
    rows.reserve(channels.size());
    for (const ChannelInfo& info : channels)
        rows.push_back(&info);
    return SaveRows(rows);
}

int CChannelInfoDao::SaveChnnelInfo(const Entity::ChannelInfoMap& channels) {
    std::vector<const ChannelInfo*> rows;
    rows.reserve(channels.size());
    // The row takes its code from the record's own WaveNumber, not from the map key. Null entries
    // are skipped, so three entries with one null give two rows.
    for (const auto& [code, info] : channels) {
        if (info)
            rows.push_back(info.get());
    }
    return SaveRows(rows);
}

// Both overloads end here, so their rows are written by the same statement and binding. The
// pointers must be non-null, as they are dereferenced unchecked.
int CChannelInfoDao::SaveRows(const std::vector<const ChannelInfo*>& rows) {
    return RunBatch(InsertSql(GetTableName()), rows.size(), [&](SQLiteStatement& st, std::size_t i) {
        BindRow(st, *rows[i]);
        return true;
    });
}

// The deletes for the whole list come before the first insert. Two records with code 65 therefore
// both end up in the table; deleting and inserting record by record would let the second remove
// the first.
int CChannelInfoDao::ReplaceChnnelInfo(const std::vector<ChannelInfo>& channels) {
    const std::string erase = std::string("DELETE FROM ") + GetTableName() + " WHERE WaveNumber = ?;";
    const std::string insert = InsertSql(GetTableName());
    return RunInTransaction([&](SQLiteStatement& st) {
        st.Prepare(erase);
        for (const ChannelInfo& info : channels) {
            st.BindInt(1, info.WaveNumber);
            // SQLite refuses new bindings on a statement that has been stepped and not reset,
            // hence the reset after each execution.
            st.Execute();
            st.Reset();
        }
        // The same statement object serves both loops, so the delete is finalised before the
        // insert is prepared in its place.
        st.FinalizeQuery();
        st.Prepare(insert);
        for (const ChannelInfo& info : channels) {
            BindRow(st, info);
            st.Execute();
            st.Reset();
        }
    });
}

// The first type is the base handed back; the seven after it stand in the same model order as
// kOldTables. Callers must test the result for null before using it.
std::unique_ptr<CChannelInfoDao> CChannelInfoDao::GetChannelInfoDao(unsigned int deviceType) {
    return CRecorderModel::Make<CChannelInfoDao, CJ8ChannelInfoDao, CJ8PlusChannelInfoDao,
                                CJ8EliteChannelInfoDao, CJ8ProChannelInfoDao, CRQ600AChannelInfoDao,
                                CRQ600BChannelInfoDao, CRQ1000CChannelInfoDao>(deviceType);
}

// kOldTables supplies the old name for the device type: the J8 Pro code leads to
// "J8ProWaveNumberToWaveIndexTable".
int CChannelInfoDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                             const std::filesystem::path& oldDatabasePath, unsigned int deviceType) {
    return UpgradeFromModelTable(newVersion, oldVersion, oldDatabasePath, deviceType, kOldTables);
}

// COUNT(*) returns one row even when nothing matches, so count is then 0. Channels 65 and 67
// present give count 2 and result 1. Result columns are numbered from 0, unlike parameters, which
// start at 1.
int CChannelInfoDao::IsHasVtltInfo() {
    int count = 0;
    const int read = ReadRows(
        "SELECT COUNT(*) FROM ChannelInfoTable WHERE WaveNumber=65 OR WaveNumber=66 OR WaveNumber=67;", {},
        [&](SQLiteStatement& st) { count = st.GetColumnInt(0); });
    return read && count > 0 ? 1 : 0;
}

} // namespace QEL::VY7::DAL
