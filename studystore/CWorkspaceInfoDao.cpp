/*
 * Holds what the workspace property tables of the recorder models have in common: the column
 * layout, the reading of rows into a map and the update of the user-adjustable display settings. A
 * derived class supplies the table name and the default rows, and hands those rows to
 * CreateModelTable. Reading and updating then go to whatever table GetTableName names. Records are
 * read into a map keyed by WaveNumber, while updates find their rows by WaveIndex.
 */
#include "studystore/CWorkspaceInfoDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::WorkspaceInfo;
using Kompex::SQLiteStatement;

namespace {

// SQLite derives a column's affinity from parts of the declared type, so INTERGER and INTEGET,
// which both contain INT, give integer columns. Zoom and the four filter columns are TEXT.
constexpr std::string_view kColumnDefinitions =
    "'WaveName' TEXT DEFAULT (null), 'WaveNumber' INTERGER DEFAULT (null), 'WaveLabel' TEXT DEFAULT (null), "
    "'WaveIndex' INTERGER DEFAULT (null), 'Color' INTERGER DEFAULT (null), 'Reversal' bool DEFAULT false, "
    "'Voltmeter' BOOL DEFAULT (null), 'Zoom' TEXT DEFAULT (null), 'LowPassFilterRecommend' TEXT DEFAULT "
    "(null), "
    "'LowPassFrequencyCurrent' TEXT DEFAULT (null), 'HighPassFilterRecommend' TEXT DEFAULT (null), "
    "'HighPassFrequencyCurrent' TEXT DEFAULT (null), 'NotchFilterFlagCurrent' BOOL DEFAULT (null), "
    "'ShowFlag' INTEGET DEFAULT (null), 'WaveOrder' INTERGER DEFAULT (null), "
    "'Sensitivity' FLOAT(0,3) DEFAULT (1.000), 'AutoAdjust' BOOL DEFAULT FALSE";

// The VALUES clauses of the model classes carry no column names, so their 17 values must follow
// exactly this order.
constexpr std::string_view kColumnNames =
    "WaveName,WaveNumber,WaveLabel,WaveIndex,Color,Reversal,Voltmeter,Zoom,LowPassFilterRecommend,"
    "LowPassFrequencyCurrent,HighPassFilterRecommend,HighPassFrequencyCurrent,NotchFilterFlagCurrent,"
    "ShowFlag,"
    "WaveOrder,Sensitivity,AutoAdjust";

// Reduces any non-zero number to 1, so callers can rely on 0 or 1.
int Flag(SQLiteStatement& st, const char* column) {
    return st.GetColumnInt(std::string(column)) != 0 ? 1 : 0;
}

double Number(SQLiteStatement& st, const char* column) {
    return CDefinitionDao::TextToDouble(st.GetColumnString(std::string(column)));
}

} // namespace

CWorkspaceInfoDao::CWorkspaceInfoDao(const char* logName, const std::filesystem::path& path)
    : CDefinitionDao(logName, path) {}
CWorkspaceInfoDao::CWorkspaceInfoDao(const CWorkspaceInfoDao&) = default;
CWorkspaceInfoDao& CWorkspaceInfoDao::operator=(const CWorkspaceInfoDao&) = default;
CWorkspaceInfoDao::~CWorkspaceInfoDao() = default;

int CWorkspaceInfoDao::CreateModelTable(std::string_view tableName,
                                        std::span<const std::string_view> valuesClauses) {
    return CreateDefaultTable(tableName, kColumnDefinitions, kColumnNames, valuesClauses);
}

int CWorkspaceInfoDao::GetAllWSInfo(Entity::WorkspaceInfoMap& channels) {
    // The count is added to the present size because the map may already hold channels from an
    // earlier read.
    const auto reserve = [&](std::size_t count) { channels.reserve(channels.size() + count); };
    return ReadAllRows(reserve, [&](SQLiteStatement& st) {
        auto info = std::make_unique<WorkspaceInfo>();
        info->WaveName = st.GetColumnString(std::string("WaveName"));
        info->WaveLabel = st.GetColumnString(std::string("WaveLabel"));
        info->WaveNumber = st.GetColumnInt(std::string("WaveNumber"));
        info->WaveIndex = st.GetColumnInt(std::string("WaveIndex"));
        info->Color = st.GetColumnInt(std::string("Color"));
        info->ShowFlag = st.GetColumnInt(std::string("ShowFlag"));
        info->WaveOrder = st.GetColumnInt(std::string("WaveOrder"));
        info->Sensitivity = st.GetColumnInt(std::string("Sensitivity"));
        info->NotchFilterFlagCurrent = st.GetColumnInt(std::string("NotchFilterFlagCurrent"));
        info->Reversal = Flag(st, "Reversal");
        info->Voltmeter = Flag(st, "Voltmeter");
        info->AutoAdjust = Flag(st, "AutoAdjust");
        // The engine's conversion: "-" gives 0.
        info->Zoom = st.GetColumnDouble(std::string("Zoom"));
        info->LowPassFilterRecommend = Number(st, "LowPassFilterRecommend");
        info->LowPassFrequencyCurrent = Number(st, "LowPassFrequencyCurrent");
        info->HighPassFilterRecommend = Number(st, "HighPassFilterRecommend");
        info->HighPassFrequencyCurrent = Number(st, "HighPassFrequencyCurrent");
        const int key = info->WaveNumber;
        // The map takes ownership. If the code is already present, the old record is destroyed,
        // and raw pointers to it become invalid.
        channels[key] = std::move(info);
    });
}

int CWorkspaceInfoDao::UpdateWSInfo(const WorkspaceInfo* info) {
    if (!info) {
        LogFailure("no channel given", std::source_location::current());
        return 0;
    }
    // SQLite numbers named parameters by first appearance, so @WaveLabel is 1 and @WaveIndex is 5.
    // Reordering the SET list means renumbering the binds below.
    const std::string sql = std::string("UPDATE ") + GetTableName() +
                            " SET WaveLabel=@WaveLabel, Color=@Color, Reversal=@Reversal, Zoom=@Zoom  "
                            "WHERE WaveIndex=@WaveIndex;";
    return ExecBound(sql, [&](SQLiteStatement& st) {
        st.BindString(1, info->WaveLabel);
        st.BindInt(2, info->Color);
        st.BindInt(3, info->Reversal != 0 ? 1 : 0);
        // The column has TEXT affinity, so SQLite stores the bound number as text: 2.0 becomes
        // '2.0'.
        st.BindDouble(4, info->Zoom);
        st.BindInt(5, info->WaveIndex);
    });
}

} // namespace QEL::VY7::DAL
