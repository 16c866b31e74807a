/*
 * Holds the logic behind the rule pages without any widgets: each model reads its rows from the
 * analysis database, keeps them as editable texts or selections, checks them and writes them back.
 * Load fills the state, the page changes it, and Save either returns a message that explains the
 * refusal or returns nothing on success. The numeric pages keep the texts as loaded beside the
 * current ones, to recognise edits and to put a refused value back. Most writes go through
 * AnalysisDb, which opens the database for one operation and runs the statements as one
 * transaction.
 */
#include "analysis/autoanalysis/sheets/RulePageModels.h"

#include "analysis/autoanalysis/sheets/RuleLimits.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "platform/langpack/CQelLangPack.h"
#include "studystore/CCharacteristicWaveSelectDao.h"
#include "suitecommon/rules/CRulePageSurface.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>

namespace QEL::VY7::Analysis::Auto::Sheets {

namespace {

constexpr const char* kWarning = "MD_Dlg_MessageBox_Title_Warning";
constexpr const char* kTips = "MD_Dlg_MessageBox_Title_Tips";
constexpr const char* kRaTips = "RA_Dlg_MessageBox_Title_Tips";

// The keys stay untranslated in the message; PageMessage::Text looks them up when the text is
// needed.
PageMessage Message(std::vector<std::string> keys, std::string suffix, const char* caption,
                    UI::MessageIcon icon = UI::MessageIcon::Warning) {
    return PageMessage{std::move(keys), std::move(suffix), caption, icon};
}

PageMessage WriteFailed() {
    return Message({Common::Rules::kWriteFailedKey}, "", kWarning, UI::MessageIcon::Error);
}

std::string Interval(int low, int high) {
    return "[" + std::to_string(low) + "," + std::to_string(high) + "]";
}

// The analysis database of the context, open for the life of the object.
class AnalysisDb {
public:
    explicit AnalysisDb(AnalysisContext& context) : m_db(context.m_db) {
        // Opens the database on the context's shared CStudyDatabase, so the object must not
        // outlive the context.
        m_open = m_db.OpenAnalysisDb(context.m_strPatientFolder / context.m_strAnalysisName) == 1;
    }
    // Closes on every way out of the caller's scope, also when opening failed.
    ~AnalysisDb() { m_db.CloseAnalysisDb(); }
    AnalysisDb(const AnalysisDb&) = delete;
    AnalysisDb& operator=(const AnalysisDb&) = delete;
    bool IsOpen() const { return m_open; }
    CStudyDatabase* operator->() { return &m_db; }

    // The statements in one transaction; false (nothing kept) when one fails.
    bool Write(const std::vector<std::pair<std::string, SqlParams>>& statements) {
        // An unopened database counts as a failed write, so the Save methods need no separate
        // IsOpen check before calling this.
        if (!m_open || m_db.BeginTransaction() != 1)
            return false;
        for (const auto& [sql, params] : statements)
            if (m_db.ExecuteSql(sql, params) != 1) {
                m_db.RollbackTransaction();
                return false;
            }
        return m_db.CommitTransaction() == 1;
    }

private:
    CStudyDatabase& m_db;
    bool m_open = false;
};

// One rule row of the analysis database; an empty row when it cannot be opened.
template <typename Row>
Row AnalysisRuleRow(AnalysisContext& context, int (CStudyDatabase::*select)(StudyDb, Row&)) {
    // The member pointer lets one function serve the ECG, leg, respiration and snore tables. The
    // result of the select is not reported, so a caller cannot tell a failed read from an empty
    // row.
    AnalysisDb db(context);
    Row row;
    if (db.IsOpen())
        (db.operator->()->*select)(StudyDb::Analysis, row);
    return row;
}

// The system database's row, a page's defaults; none when it cannot be read.
template <typename Row>
std::optional<Row> SystemRuleRow(AnalysisContext& context, int (CStudyDatabase::*select)(StudyDb, Row&)) {
    Row row;
    // Reads through the context's database without opening the analysis database. Unlike
    // AnalysisRuleRow it reports failure, so a page can keep its texts when there are no defaults
    // to take.
    if ((context.m_db.*select)(StudyDb::System, row) != 1)
        return std::nullopt;
    return row;
}

// An empty SaveResult means success, so true turns into nullopt and false into the write error.
SaveResult Written(bool ok) {
    if (ok)
        return std::nullopt;
    return WriteFailed();
}

// Accepts digits without a sign, nine at most: 999999999 still fits an int, so std::stoi cannot
// throw. Leading zeros count towards the nine. On failure value is left untouched.
bool ToInt(const std::string& text, int& value) {
    if (!IsDigits(text) || text.size() > 9)
        return false;
    value = std::stoi(text);
    return true;
}

// A whole-number field of a page: refused when empty (its own key) or out of
// [low, high]; a field left as loaded keeps its stored value even where this
// page's limits are narrower than the other editor's.
std::optional<PageMessage> CheckIntField(const std::string& text, bool edited, const char* emptyKey,
                                         const char* labelKey, const RuleLimit& limit, const char* caption,
                                         int& value) {
    // Emptiness is tested first because it has its own message; ToInt would refuse an empty text
    // as well, but with the interval.
    if (text.empty())
        return Message({emptyKey}, "", kWarning);
    const bool number = ToInt(text, value);
    // With the limits 2 to 10 a stored 12 that was left alone passes, while a 12 typed by the user
    // is refused with "[2,10]". A text that is not a number is refused either way.
    if (number && (!edited || (value >= limit.low && value <= limit.high)))
        return std::nullopt;
    return Message({labelKey, "ANALYSIS_EFFECTIVE_INTERVAL"}, Interval(limit.low, limit.high), caption);
}

// Turns stored milliseconds into the seconds a page shows; %g drops trailing zeros, so "300" gives
// "0.3" and "10000" gives "10". An empty text gives "0".
std::string FormatSecondsOf(const std::string& ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::atof(ms.c_str()) / 1000.0);
    return text;
}

} // namespace

// Joins the translated keys without a separator and appends the suffix as it is. Anything in the
// suffix that needs translating must be translated by whoever builds the message.
std::string PageMessage::Text() const {
    std::string text;
    for (const std::string& key : keys)
        text += LANGPACK::Tr(key);
    return text + suffix;
}

// Refuses an empty text, signs and spaces, so the values ToInt reads are never negative.
bool IsDigits(const std::string& text) {
    static const std::regex pattern("^[0-9]+$");
    return std::regex_match(text, pattern);
}

// Also lets through "", ".", "5." and ".5"; a caller that needs a number must rule out the first
// two itself, as the leg page does.
bool IsUnsignedDecimal(const std::string& text) {
    static const std::regex pattern("^[0-9]*([.][0-9]*){0,1}$");
    return std::regex_match(text, pattern);
}

// regex_match needs the whole text to match one of the alternatives: 1 to 99, 100 to 299, or 300.
// "0", "007" and "301" are refused.
bool IsSpO2Duration(const std::string& text) {
    static const std::regex pattern("^([1-9]|[1-9][0-9])|([1-2][0-9][0-9])|[3][0][0]$");
    return std::regex_match(text, pattern);
}

// Whole numbers from 1 to 10, without leading zeros.
bool IsSpO2Percent(const std::string& text) {
    static const std::regex pattern("^([1-9]|[1][0])$");
    return std::regex_match(text, pattern);
}

// Points may lie before the reference, so a leading minus is allowed: "-40" passes, "-" and "+5"
// do not.
bool IsStPoint(const std::string& text) {
    static const std::regex pattern("^[-]?[0-9][0-9]*$");
    return std::regex_match(text, pattern);
}

ChannelFilter RecordingChannels(const AnalysisContext& context) {
    auto recording = std::make_shared<Buffer::CKXBuffer>(3600, 1, 0);
    // An empty function stands for no readable recording; the channel models test for it and leave
    // their lists empty.
    if (context.m_strRawDataPath.empty() || recording->Open(context.m_strRawDataPath, 2, nullptr, 0) != 1)
        return {};
    // The lambda shares ownership of the buffer, so the recording stays available for as long as a
    // copy of the filter exists.
    return [recording](int code) { return recording->HasChannel(static_cast<std::uint32_t>(code)) == 1; };
}

// --- Analysis range.

void CAnalysisRangeModel::Load() {
    // Everything is reset first, so a failed read, or a table without exactly one row, leaves no
    // choice and the marker -1.
    m_choice = Choice::None;
    m_marker = -1;
    m_start.clear();
    m_end.clear();
    AnalysisDb db(m_context);
    std::vector<AnalysisRangeRow> rows;
    if (db.IsOpen() && db->SelectAnalysisRange(rows) == 1 && rows.size() == 1) {
        m_marker = std::atoi(rows[0].AnalysisRangeMarker.c_str());
        // Markers other than 0 and 1 select neither choice, but m_marker keeps the number, so Save
        // can write it back unchanged.
        m_choice = m_marker == 0 ? Choice::WholeFile : m_marker == 1 ? Choice::EpochRange : Choice::None;
        m_start = rows[0].AnalysisRangeStartFrame;
        m_end = rows[0].AnalysisRangeEndFrame;
    }
    // The last stored texts, to which a refused Save returns.
    m_keptStart = m_start;
    m_keptEnd = m_end;
}

void CAnalysisRangeModel::SetTexts(const std::string& start, const std::string& end) {
    m_start = start;
    m_end = end;
}

int CAnalysisRangeModel::EpochCount() const {
    // Counts full 30-second epochs: 28800 s gives 960, and so does 28815 s because a started epoch
    // does not count.
    return static_cast<int>(std::floor(m_context.m_nDurationSeconds / 30.0));
}

// Checks the range if one is chosen, then writes range and marker in one transaction, so the
// stored marker never points at a range that failed to be stored. For the whole file the stored
// start and end frames are left as they are.
SaveResult CAnalysisRangeModel::Save() {
    const int n = EpochCount();
    std::vector<std::pair<std::string, SqlParams>> statements;
    int marker = m_marker;
    if (m_choice == Choice::EpochRange) {
        marker = 1;
        int s = 0;
        int e = 0;
        // An empty or non-numeric text reads as 0 and is refused.
        if (!ToInt(m_start, s))
            s = 0;
        if (!ToInt(m_end, e))
            e = 0;
        std::optional<PageMessage> refusal;
        const std::string interval = "[ 1 , " + std::to_string(n) + " ]";
        // Epochs count from 1 and the end is included. With n = 960, 1 to 960 passes, as does 5 to
        // 5; a start of 0 or 961 is refused, and so is 10 to 5. With n = 0 no start can pass.
        if (s <= 0 || s > n)
            refusal = Message({"ANALYSIS_START_FRAME_INDEX", "ANALYSIS_EFFECTIVE_INTERVAL"}, interval,
                              kRaTips, UI::MessageIcon::Information);
        else if (e <= 0 || e > n)
            refusal = Message({"ANALYSIS_END_FRAME_INDEX", "ANALYSIS_EFFECTIVE_INTERVAL"}, interval, kRaTips,
                              UI::MessageIcon::Information);
        else if (e < s)
            refusal = Message({"ANALYSIS_START_FRAME_INDEX_MUST_NO_MORE_THAN_END_FRAME_INDEX"}, "", kRaTips,
                              UI::MessageIcon::Information);
        // Both texts go back to the last stored pair, even when just one of them was wrong.
        if (refusal) {
            m_start = m_keptStart;
            m_end = m_keptEnd;
            return refusal;
        }
        statements.push_back(
            {"UPDATE IniParametersTable SET AnalysisRangeStartFrame = ?, AnalysisRangeEndFrame = ?", {s, e}});
        // Writes the parsed numbers back, so "007" is shown as "7".
        m_start = std::to_string(s);
        m_end = std::to_string(e);
    } else if (m_choice == Choice::WholeFile) {
        marker = 0;
    }
    // No choice made and no marker loaded: there is nothing to store, and that counts as success.
    if (marker < 0 && statements.empty())
        return std::nullopt;
    if (marker >= 0)
        statements.push_back({"UPDATE IniParametersTable SET AnalysisRangeMarker = ?", {marker}});
    AnalysisDb db(m_context);
    if (!db.Write(statements))
        return WriteFailed();
    // The remembered state moves on only after the commit; a failed write leaves the old marker
    // and the old texts to return to.
    m_marker = marker;
    m_keptStart = m_start;
    m_keptEnd = m_end;
    return std::nullopt;
}

// --- One-channel allocation.

namespace {

const char* TableOf(ChannelPage page) {
    return page == ChannelPage::SleepStage ? "SleepStageToWaveNumber" : "EventTypeNumberToWaveNumberTable";
}

// The EventTypeNumber of each page's rows. The sleep stage query in Load has its 2 written into
// the SQL, so a change here must be made there too.
int TypeOf(ChannelPage page) {
    switch (page) {
        case ChannelPage::SleepStage:
            return 2;
        case ChannelPage::Arousal:
            return 3;
        case ChannelPage::Ecg:
            return 7;
        case ChannelPage::Snore:
            return 6;
    }
    return 0;
}

} // namespace

const char* CChannelListModel::PromptKey(ChannelPage page) {
    switch (page) {
        case ChannelPage::SleepStage:
            return "ANALYSIS_IDD_CHANNEL_ALLOCATE_SLEEPSTAGE";
        case ChannelPage::Arousal:
            return "ANALYSIS_IDD_CHANNEL_ALLOCATE_AROUSAL";
        case ChannelPage::Ecg:
            return "ANALYSIS_IDD_CHANNEL_ALLOCATE_ECG";
        case ChannelPage::Snore:
            return "ANALYSIS_IDD_CHANNEL_ALLOCATE_SNORE";
    }
    return "";
}

void CChannelListModel::Load(const ChannelFilter& recorded) {
    m_entries.clear();
    m_selected = -1;
    const bool filter = UsesRecording(m_page);
    // A page that filters by recording shows nothing without one. m_selected stays -1, which Save
    // answers with a request to select a channel.
    if (filter && !recorded)
        return;
    AnalysisDb db(m_context);
    std::vector<EventWaveSelectionRow> rows;
    const std::string sql =
        m_page == ChannelPage::SleepStage
            ? "SELECT * FROM SleepStageToWaveNumber WHERE EventTypeNumber = 2 AND MainWaveFlag = 1 "
              "ORDER BY CurrentMainWaveFlag DESC"
            : "SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = ? "
              "ORDER BY CurrentMainWaveFlag DESC";
    // The sleep stage query has no placeholder, so it must get an empty parameter list.
    const SqlParams params = m_page == ChannelPage::SleepStage ? SqlParams{} : SqlParams{TypeOf(m_page)};
    if (!db.IsOpen() || db->SelectEventWaveSelection(sql, params, rows) != 1)
        return;
    for (const EventWaveSelectionRow& row : rows) {
        const int code = std::atoi(row.WaveNameNumber.c_str());
        if (filter && !recorded(code))
            continue;
        m_entries.push_back({row.WaveName, code});
    }
    // The queries sort the current channel first, so entry 0 is the stored choice. If the
    // recording lacks that channel, the filter has dropped it and the first recorded one is
    // preselected instead.
    if (!m_entries.empty())
        m_selected = 0;
}

// Takes the first entry with that name; an unknown name keeps the old selection and returns false.
bool CChannelListModel::SelectName(const std::string& name) {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name) {
            m_selected = static_cast<int>(i);
            return true;
        }
    return false;
}

SaveResult CChannelListModel::Save() {
    if (m_selected < 0 || m_selected >= static_cast<int>(m_entries.size()))
        return Message({"ANALYSIS_PLEASE_SELECT_CHANNEL_NEEDED"}, "", kRaTips, UI::MessageIcon::Information);
    const int code = m_entries[static_cast<std::size_t>(m_selected)].code;
    const int type = TypeOf(m_page);
    const std::string table = TableOf(m_page);
    AnalysisDb db(m_context);
    // The first statement flags the chosen channel and the second clears the flag on the other
    // rows of the same type. In one transaction, readers are not left with two current channels or
    // none.
    return Written(db.Write({
        {"UPDATE " + table +
             " SET CurrentMainWaveFlag = '1' WHERE WaveNameNumber = ? AND EventTypeNumber = ?",
         {code, type}},
        {"UPDATE " + table +
             " SET CurrentMainWaveFlag = '0' WHERE WaveNameNumber != ? AND EventTypeNumber = ?",
         {code, type}},
    }));
}

// --- K-complex and spindle channels.

void CCharacteristicWaveChannelModel::Load(const ChannelFilter& recorded) {
    m_lists = {};
    if (!recorded)
        return;
    std::vector<Entity::CharacteristicWaveSelect> rows;
    DAL::CCharacteristicWaveSelectDao dao(m_context.m_strPatientFolder / m_context.m_strAnalysisName /
                                          "SingleAnalysis");
    dao.GetAllChnnelInfo(rows, -1);
    for (const auto& row : rows) {
        // Subtypes 1 and 2 map to lists 0 and 1. Other subtypes are skipped before the
        // subtraction, which would otherwise give an index outside m_lists.
        if ((row.EventTypeSubNumber != 1 && row.EventTypeSubNumber != 2) || !recorded(row.WaveNameNumber))
            continue;
        List& list = m_lists[static_cast<std::size_t>(row.EventTypeSubNumber - 1)];
        list.entries.push_back({row.WaveName, row.WaveNameNumber});
        // The entry was just added, so its index is the size minus 1. A current channel that is
        // not in the recording was skipped above and selects nothing.
        if (row.CurrentMainWaveFlag == 1)
            list.selected = static_cast<int>(list.entries.size()) - 1;
    }
}

SaveResult CCharacteristicWaveChannelModel::Save() {
    DAL::CCharacteristicWaveSelectDao dao(m_context.m_strPatientFolder / m_context.m_strAnalysisName /
                                          "SingleAnalysis");
    bool ok = true;
    for (int subtype = 1; subtype <= 2; ++subtype) {
        const List& list = m_lists[static_cast<std::size_t>(subtype - 1)];
        // An index outside the list means no channel is chosen for this subtype; its stored
        // channel is kept and this is not an error.
        if (list.selected < 0 || list.selected >= static_cast<int>(list.entries.size()))
            continue;
        // The call stands before "&& ok" so the second subtype is still written when the first one
        // failed. The two writes are separate, so one may be stored although the save reports
        // failure.
        ok = dao.SetNewMainWave(subtype, list.entries[static_cast<std::size_t>(list.selected)].code) == 1 &&
             ok;
    }
    return Written(ok);
}

// --- Respiration channels.

void CRespirationChannelModel::Load() {
    m_boxes.clear();
    AnalysisDb db(m_context);
    std::vector<EventWaveSelectionRow> rows;
    if (!db.IsOpen() ||
        db->SelectEventWaveSelection(
            "SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = 5", {}, rows) != 1)
        return;
    for (const EventWaveSelectionRow& row : rows)
        m_boxes.push_back(
            {row.WaveName, std::atoi(row.WaveNameNumber.c_str()), row.CurrentMainWaveFlag == "1"});
}

// All names are checked before a box is touched, so one unknown name returns false and leaves the
// boxes unchanged. An empty list unchecks them all and returns true; Save then refuses.
bool CRespirationChannelModel::CheckOnly(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        bool found = false;
        for (const Box& box : m_boxes)
            found = found || box.name == name;
        if (!found)
            return false;
    }
    for (Box& box : m_boxes) {
        box.checked = false;
        for (const std::string& name : names)
            box.checked = box.checked || box.name == name;
    }
    return true;
}

// Several channels may be current here, unlike on the one-channel pages, but at least one must be.
// Each box gets its own statement with its flag, checked or not, and they all go into one
// transaction.
SaveResult CRespirationChannelModel::Save() {
    bool any = false;
    for (const Box& box : m_boxes)
        any = any || box.checked;
    if (!any)
        return Message({"ANALYSIS_PLEASE_SELECT_AT_LEAST_NOE_CHANNEL"}, "", kWarning);
    std::vector<std::pair<std::string, SqlParams>> statements;
    for (const Box& box : m_boxes)
        statements.push_back({"UPDATE EventTypeNumberToWaveNumberTable SET CurrentMainWaveFlag = ? "
                              "WHERE WaveNameNumber = ? AND EventTypeNumber = 5",
                              {box.checked ? "1" : "0", box.code}});
    AnalysisDb db(m_context);
    return Written(db.Write(statements));
}

// --- Numeric pages.

bool CFieldPageModel::SetField(const std::string& name, const std::string& text) {
    // Stores the text unchecked; Save does the checking.
    const auto& fields = Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (name == fields[i].name) {
            m_texts[i] = text;
            return true;
        }
    return false;
}

const std::vector<FieldInfo>& CEcgParameterModel::Fields() const {
    // The position in this list is the field's index everywhere: Take must fill m_texts, and Save
    // must list its empty keys, columns and SQL values, in this same order.
    static const std::vector<FieldInfo> fields = {
        {"Bradycardia", "RULE_ECG_EVENT_IDC_STATIC_BRADYCARDIA_THRESH", "b/min", false, 3, true},
        {"Tachycardia", "RULE_ECG_EVENT_IDC_STATIC_TACHYCARDIA_THRESH", "b/min", false, 3, true},
        {"HeartPause", "RULE_ECG_EVENT_IDC_STATIC_HEART_PAUSE_THRESH", "s", false, 2, true},
        {"InsistBeat", "RULE_ECG_EVENT_IDC_STATIC_CONTINUOUS_HEART_BEATS", "", false, 3, true},
        {"WaveWidth", "RULE_ECG_EVENT_IDC_STATIC_QRS_WIDTH_THRESH", "ms", false, 3, true},
        {"HeartRate", "RULE_ECG_EVENT_IDC_STATIC_MIN_HEART_RATE", "b/min", false, 3, true},
    };
    return fields;
}

void CEcgParameterModel::Take(const RuleEcgRow& row) {
    m_texts = {row.Bradycardia, row.Tachycardia, row.HeartPause,
               row.InsistBeat,  row.WaveWidth,   row.HeartRate};
}

void CEcgParameterModel::Load() {
    Take(AnalysisRuleRow(Context(), &CStudyDatabase::SelectRuleEcg));
    MarkLoaded();
}

// Replaces the texts with the system database's values but stores nothing and, unlike Load, does
// not mark them as loaded; Save is what writes them. Without a system row the texts stay as they
// are.
bool CEcgParameterModel::RestoreDefaults() {
    const auto row = SystemRuleRow(Context(), &CStudyDatabase::SelectRuleEcg);
    if (!row)
        return false;
    Take(*row);
    return true;
}

SaveResult CEcgParameterModel::Save() {
    static const char* const emptyKeys[] = {
        "ANALYSIS_BRADYCARDIA_CANNOT_EMPTY", "ANALYSIS_TACHYCARDIA_CANNOT_EMPTY",
        "ANALYSIS_HEART_PAUSE_CANNOT_EMPTY", "ANALYSIS_CONTINUOUS_HEART_BEATS_CANNOT_EMPTY",
        "ANALYSIS_WAVE_WIDTH_CANNOT_EMPTY",  "ANALYSIS_MIN_HEART_RATE_CANNOT_EMPTY"};
    static const RuleColumn columns[] = {RuleColumn::Bradycardia, RuleColumn::Tachycardia,
                                         RuleColumn::HeartPause,  RuleColumn::InsistBeat,
                                         RuleColumn::WaveWidth,   RuleColumn::HeartRate};
    std::array<int, 6> values{};
    // Stops at the first refused field, so one message appears at a time and nothing has been
    // written yet.
    for (std::size_t i = 0; i < 6; ++i) {
        auto refusal = CheckIntField(m_texts[i], Edited(i), emptyKeys[i], Fields()[i].labelKey,
                                     LimitOf(columns[i]), kTips, values[i]);
        if (refusal) {
            // A wrong text returns to the loaded one, while an emptied field stays empty.
            if (!m_texts[i].empty())
                m_texts[i] = m_loaded[i];
            return refusal;
        }
    }
    AnalysisDb db(Context());
    if (!db.Write(
            {{"UPDATE RuleECGTable SET Bradycardia = ?, Tachycardia = ?, HeartPause = ?, InsistBeat = ?, "
              "WaveWidth = ?, HeartRate = ?",
              {values[0], values[1], values[2], values[3], values[4], values[5]}}}))
        return WriteFailed();
    // Shows the numbers as stored, so "060" becomes "60", and makes them the new loaded state for
    // later edits.
    for (std::size_t i = 0; i < 6; ++i)
        m_texts[i] = std::to_string(values[i]);
    MarkLoaded();
    return std::nullopt;
}

const std::vector<FieldInfo>& CLegParameterModel::Fields() const {
    static const std::vector<FieldInfo> fields = {
        {"Sensibility", "RULE_LEG_MOVEMENT_IDC_STATIC_LEG_SENSITIVITY", "%", false, 3, true},
        {"SingleMinTime", "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_DURATION", "PublicText_SECOND", true, 4, false},
        {"SingleMaxTime", "RULE_LEG_MOVEMENT_IDC_STATIC_MAX_DURATION", "PublicText_SECOND", true, 3, true},
        {"PLMSMinTime", "RULE_LEG_MOVEMENT_IDC_STATIC_PLMS_MIN_DURATION", "PublicText_SECOND", true, 2, true},
        {"PLMSMaxTime", "RULE_LEG_MOVEMENT_IDC_STATIC_PLMS_MAX_DURATION", "PublicText_SECOND", true, 2, true},
        {"PLMSMinNumber", "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_NUMBER", "PublicText_TIME", true, 1, true},
    };
    return fields;
}

void CLegParameterModel::Take(const RuleLegMovementRow& row) {
    // Durations are kept as seconds in m_texts but stored as milliseconds. A row that could not be
    // read gives "0" in each field rather than empty texts.
    m_texts = {std::to_string(std::atoi(row.Sensibility.c_str())),
               FormatSecondsOf(row.SingleMinTime),
               FormatSecondsOf(row.SingleMaxTime),
               FormatSecondsOf(row.PLMSMinTime),
               FormatSecondsOf(row.PLMSMaxTime),
               std::to_string(std::atoi(row.PLMSMinNumber.c_str()))};
}

void CLegParameterModel::Load() {
    Take(AnalysisRuleRow(Context(), &CStudyDatabase::SelectRuleLegMovement));
    MarkLoaded();
}

bool CLegParameterModel::RestoreDefaults() {
    const auto row = SystemRuleRow(Context(), &CStudyDatabase::SelectRuleLegMovement);
    if (!row)
        return false;
    Take(*row);
    return true;
}

SaveResult CLegParameterModel::Save() {
    const auto& f = Fields();
    auto restore = [this](std::size_t field) { m_texts[field] = m_loaded[field]; };
    // The two whole-number fields go through the framework's integer
    // exchange first: a text it cannot read stops the save there.
    int sensibility = 0;
    int count = 0;
    // A failure here leaves the typed text in place, since nothing is restored before the message.
    for (const std::size_t field : {std::size_t{Sensibility}, std::size_t{PlmsCount}}) {
        int value = 0;
        if (!ToInt(m_texts[field], value))
            return Message({"ANALYSIS_INPUT_ERROR"}, "", kTips);
        (field == Sensibility ? sensibility : count) = value;
    }
    // Puts the one field back and names it in the message. The interval is a fixed text in the
    // page's units, so it must be kept in step with the row in RuleLimits.
    auto outOfRange = [&](std::size_t field, const std::string& interval) {
        restore(field);
        return Message({f[field].labelKey, "ANALYSIS_TIP_OUT_RANGE"}, interval, kTips);
    };
    const RuleLimit& sens = LimitOf(RuleColumn::LegSensibility);
    if (Edited(Sensibility) && (sensibility < sens.low || sensibility > sens.high))
        return outOfRange(Sensibility, "[ 1, 100 ]");
    // Seconds typed, milliseconds stored: the decimal text is read digit by
    // digit, so 0.3 s is 300 ms and never 299.
    std::array<int, 4> ms{};
    // Same order as the fields from SingleMin on, so SingleMin + i and columns[i] mean the same
    // value.
    const RuleColumn columns[] = {RuleColumn::LegSingleMin, RuleColumn::LegSingleMax, RuleColumn::LegPlmsMin,
                                  RuleColumn::LegPlmsMax};
    const char* intervals[] = {"[ 0.1, 10.0 ]", "[ 0.1, 10.0 ]", "[ 1.0, 200.0 ]", "[ 1.0, 200.0 ]"};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t field = SingleMin + i;
        const std::string& text = m_texts[field];
        const RuleLimit& limit = LimitOf(columns[i]);
        // The pattern lets "" and "." through, so both are ruled out before parsing.
        bool ok = IsUnsignedDecimal(text) && !text.empty() && text != "." &&
                  Common::Rules::ParseMilliseconds(text, ms[i]);
        // The lower bounds allow for a float's error, as the typed seconds
        // were always compared.
        if (ok && Edited(field)) {
            // Only edited fields are held to the limits. For a lower limit of 100 ms the bound is
            // 0.1 - 0.000001 = 0.099999, so a typed 0.1 passes and 0.09 does not; the upper bound
            // has no such margin.
            const double seconds = std::atof(text.c_str());
            ok = seconds >= limit.low / 1000.0 - 0.000001 && seconds <= limit.high / 1000.0;
        }
        if (!ok)
            return outOfRange(field, intervals[i]);
        // Compared once the maximum has been parsed, in whole milliseconds. Equal values are
        // refused: 0.5 s and 0.5 s give 500 <= 500. The typed texts stay, because the message
        // concerns two fields.
        if (i == 1 && ms[1] <= ms[0])
            return Message({f[SingleMin].labelKey, "ANALYSIS_RELATION_LESS", f[SingleMax].labelKey}, "",
                           kTips);
        if (i == 3 && ms[3] <= ms[2])
            return Message({f[PlmsMin].labelKey, "ANALYSIS_RELATION_LESS", f[PlmsMax].labelKey}, "", kTips);
    }
    const RuleLimit& number = LimitOf(RuleColumn::LegPlmsCount);
    if (Edited(PlmsCount) && (count < number.low || count > number.high))
        return outOfRange(PlmsCount, "[ 2, 9 ]");
    AnalysisDb db(Context());
    if (!db.Write({{"UPDATE RuleLegMovementTable SET Sensibility = ?, SingleMinTime = ?, SingleMaxTime = ?, "
                    "PLMSMinTime = ?, PLMSMaxTime = ?, PLMSMinNumber = ?",
                    {sensibility, ms[0], ms[1], ms[2], ms[3], count}}}))
        return WriteFailed();
    // The texts stay as typed, so "0.30" is still shown as "0.30" while 300 is stored.
    MarkLoaded();
    return std::nullopt;
}

const std::vector<FieldInfo>& CRespirationParameterModel::Fields() const {
    static const std::vector<FieldInfo> fields = {
        {"APNDropThresh", "RULE_RESPIRATION_IDC_STATIC_APN_THRESH", "%", false, 2, true},
        {"HYPDropThresh", "RULE_RESPIRATION_IDC_STATIC_HYP_THRESH", "%", false, 2, true},
        {"MinTime", "RULE_RESPIRATION_IDC_STATIC_MIN_DURATION", "PublicText_SECOND", true, 3, true},
        {"MaxTime", "RULE_RESPIRATION_IDC_STATIC_MAX_DURATION", "PublicText_SECOND", true, 3, true},
    };
    return fields;
}

void CRespirationParameterModel::Load() {
    const RuleRespirationRow row = AnalysisRuleRow(Context(), &CStudyDatabase::SelectRuleRespiration);
    m_texts = {row.APNDropThresh, row.HYPDropThresh, row.MinTime, row.MaxTime};
    m_checked = std::atoi(row.IncludeSPO2Flag.c_str()) == 1;
    MarkLoaded();
}

SaveResult CRespirationParameterModel::Save() {
    static const char* const emptyKeys[] = {
        "ANALYSIS_APN_DROP_CANNOT_EMPTY", "ANALYSIS_HYP_DROP_CANNOT_EMPTY",
        "ANALYSIS_MIN_DURATION_TIME_CANNOT_EMPTY", "ANALYSIS_MAX_DURATION_TIME_CANNOT_EMPTY"};
    static const RuleColumn columns[] = {RuleColumn::ApneaDrop, RuleColumn::HypopneaDrop,
                                         RuleColumn::RespMinTime, RuleColumn::RespMaxTime};
    std::array<int, 4> values{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto refusal = CheckIntField(m_texts[i], Edited(i), emptyKeys[i], Fields()[i].labelKey,
                                     LimitOf(columns[i]), kTips, values[i]);
        if (refusal) {
            if (!m_texts[i].empty())
                m_texts[i] = m_loaded[i];
            return refusal;
        }
    }
    // For a conflict between two fields: neither is wrong by itself, so both return to their
    // loaded texts.
    auto both = [this](std::size_t a, std::size_t b, const char* key) {
        m_texts[a] = m_loaded[a];
        m_texts[b] = m_loaded[b];
        return Message({key}, "", "ANALYSIS_INPUT_ERROR");
    };
    // Equal values pass. 30 for apnea with 50 for hypopnea is accepted, 50 with 30 is refused. The
    // comparison also covers fields the user did not edit.
    if (values[ApneaDrop] > values[HypopneaDrop])
        return both(ApneaDrop, HypopneaDrop, "ANALYSIS_APN_DROP_VALUE_MUST_NO_MORE_THAN_HYP_DROP_VALUE");
    if (values[MaxTime] < values[MinTime])
        return both(MinTime, MaxTime, "ANALYSIS_MIN_DURATION_TIME_MUST_NO_MORE_THAN_MAX_DURATION_TIME");
    AnalysisDb db(Context());
    // The statement names the hypopnea column first, unlike the order of the fields, so the values
    // are listed to match the SQL.
    if (!db.Write({{"UPDATE RuleRespirationTable SET HYPDropThresh = ?, APNDropThresh = ?, MinTime = ?, "
                    "MaxTime = ?, IncludeSPO2Flag = ?",
                    {values[HypopneaDrop], values[ApneaDrop], values[MinTime], values[MaxTime],
                     m_checked ? 1 : 0}}}))
        return WriteFailed();
    for (std::size_t i = 0; i < 4; ++i)
        m_texts[i] = std::to_string(values[i]);
    MarkLoaded();
    return std::nullopt;
}

const std::vector<FieldInfo>& CSnoreParameterModel::Fields() const {
    static const std::vector<FieldInfo> fields = {
        {"Sensibility", "PublicText_Filter_Sensitivity", "%", false, 3, true},
    };
    return fields;
}

void CSnoreParameterModel::Load() {
    const RuleSnoreRow row = AnalysisRuleRow(Context(), &CStudyDatabase::SelectRuleSnore);
    m_texts = {row.Sensibility};
    MarkLoaded();
}

SaveResult CSnoreParameterModel::Save() {
    const RuleLimit& limit = LimitOf(RuleColumn::SnoreSensibility);
    if (m_texts[0].empty())
        return Message({"ANALYSIS_SENSITIVITY_CANNOT_EMPTY"}, "", kWarning);
    int value = 0;
    // As on the other pages, a stored value outside 10 to 100 passes as long as it was not edited.
    if (!ToInt(m_texts[0], value) || (Edited(0) && (value < limit.low || value > limit.high))) {
        m_texts[0] = m_loaded[0];
        // PageMessage::Text translates the keys alone, so the words in the suffix are translated
        // here.
        return Message({"PublicText_Filter_Sensitivity"},
                       " " + LANGPACK::Tr("PublicText_InputInterval") + Interval(limit.low, limit.high),
                       kTips);
    }
    AnalysisDb db(Context());
    if (!db.Write({{"UPDATE RuleSnoreTable SET Sensibility = ?", {value}}}))
        return WriteFailed();
    m_texts[0] = std::to_string(value);
    MarkLoaded();
    return std::nullopt;
}

std::string CSnoreParameterModel::RangeHint(std::size_t) const {
    const RuleLimit& limit = LimitOf(RuleColumn::SnoreSensibility);
    return Interval(limit.low, limit.high);
}

std::string CSpO2RuleModel::RangeHint(std::size_t field) const {
    // Follows the order of Fields, where the maximum comes before the minimum.
    const RuleColumn columns[] = {RuleColumn::SpO2MaxTime, RuleColumn::SpO2MinTime, RuleColumn::SpO2Drop};
    const RuleLimit& limit = LimitOf(columns[field]);
    return Interval(limit.low, limit.high);
}

const std::vector<FieldInfo>& CSpO2RuleModel::Fields() const {
    static const std::vector<FieldInfo> fields = {
        {"MaxODSecond", "RULE_SPO2_IDC_STATIC_SPO2MAXTIME", "PublicText_SECOND", true, 3, true},
        {"MinODSecond", "RULE_SPO2_IDC_STATIC_SPO2MINTIME", "PublicText_SECOND", true, 3, true},
        {"ODPercent", "RULE_SPO2_IDC_STATIC_SPO2PERCENTAGE", "%", false, 2, true},
    };
    return fields;
}

void CSpO2RuleModel::Load() {
    AnalysisDb db(Context());
    std::vector<RuleSpo2Row> rows;
    RuleSpo2Row row;
    // Anything but exactly one row is treated as unreadable, and the page then shows the values of
    // a default-constructed row.
    if (db.IsOpen() && db->SelectRuleSpo2(StudyDb::Analysis, rows) == 1 && rows.size() == 1)
        row = rows[0];
    m_texts = {std::to_string(row.MaxODSecond), std::to_string(row.MinODSecond),
               std::to_string(row.ODPercent)};
    MarkLoaded();
}

SaveResult CSpO2RuleModel::Save() {
    // The patterns carry the limits themselves, 1 to 300 s and 1 to 10 percent, and apply to
    // unedited fields too. They must stay in step with the SpO2 rows of RuleLimits, which
    // RangeHint shows. What passes has three digits at most, so the std::stoi calls below cannot
    // throw.
    const bool checks[] = {IsSpO2Duration(m_texts[MaxTime]), IsSpO2Duration(m_texts[MinTime]),
                           IsSpO2Percent(m_texts[Percent])};
    for (std::size_t i = 0; i < 3; ++i)
        if (!checks[i]) {
            m_texts[i] = m_loaded[i];
            return Message({Fields()[i].labelKey, "ANALYSIS_INPUT_ERROR"}, "", kWarning);
        }
    const int longest = std::stoi(m_texts[MaxTime]);
    const int shortest = std::stoi(m_texts[MinTime]);
    const int percent = std::stoi(m_texts[Percent]);
    // Equal durations are allowed; otherwise both fields go back, since either could be the wrong
    // one.
    if (longest < shortest) {
        m_texts[MaxTime] = m_loaded[MaxTime];
        m_texts[MinTime] = m_loaded[MinTime];
        return Message({"ANALYSIS_MIN_SPO2_REDUCE_VALUE_MUST_NO_MORE_THAN_MAX_SPO2_REDUCE_VALUE"}, "",
                       "ANALYSIS_INPUT_ERROR");
    }
    AnalysisDb db(Context());
    if (!db.Write({{"UPDATE RuleSpo2Table SET MaxODSecond = ?, MinODSecond = ?, ODPercent = ?",
                    {longest, shortest, percent}}}))
        return WriteFailed();
    MarkLoaded();
    return std::nullopt;
}

// --- Bad-data limits.

void CBadDataRuleModel::Refresh() {
    std::vector<RuleBadDataRow> rows;
    AnalysisDb db(m_context);
    if (db.IsOpen())
        db->SelectRuleBadData(rows);
    // Reverses the order of the query, so the row read last is listed first. When the database
    // cannot be opened the list becomes empty.
    m_rows.assign(rows.rbegin(), rows.rend());
}

// Lists channels that have no limits yet. Add takes an index into this vector, so the page must
// pass back the same vector it showed.
std::vector<ChannelInfoRow> CBadDataRuleModel::AddCandidates() {
    std::vector<ChannelInfoRow> rows;
    AnalysisDb db(m_context);
    if (db.IsOpen())
        db->ReadChannelInfoRows(
            StudyDb::Analysis,
            "SELECT * FROM ChannelInfoTable WHERE ShowFlag != 2 AND BadDataSettedFlag = 0 "
            "ORDER BY WaveIndex ASC",
            {}, rows);
    return rows;
}

// high and low can be written before a later check refuses, so they may be used only when nothing
// is returned. Limits have at most five digits and no sign, and the lower one must be strictly
// less: 100 and 100 is refused.
SaveResult CBadDataRuleModel::CheckLimits(const std::string& upper, const std::string& lower, int& high,
                                          int& low) {
    if (upper.empty())
        return Message({"RA_Dlg_MessageBox_Content_InputUpperLimit"}, "", kRaTips, UI::MessageIcon::None);
    if (lower.empty())
        return Message({"RA_Dlg_MessageBox_Content_InputLowerLimit"}, "", kRaTips, UI::MessageIcon::None);
    if (!ToInt(upper, high) || !ToInt(lower, low) || upper.size() > 5 || lower.size() > 5)
        return Message({"ANALYSIS_INPUT_ERROR"}, "", kRaTips, UI::MessageIcon::None);
    if (low >= high)
        return Message({"ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT"}, "", kRaTips,
                       UI::MessageIcon::None);
    return std::nullopt;
}

SaveResult CBadDataRuleModel::Add(const std::vector<ChannelInfoRow>& candidates, int candidate,
                                  const std::string& upper, const std::string& lower) {
    if (candidate < 0 || candidate >= static_cast<int>(candidates.size()))
        return Message({"RA_Dlg_MessageBox_Content_ChooseChannel"}, "", kRaTips, UI::MessageIcon::None);
    int high = 0;
    int low = 0;
    if (auto refusal = CheckLimits(upper, lower, high, low))
        return refusal;
    const ChannelInfoRow& channel = candidates[static_cast<std::size_t>(candidate)];
    AnalysisDb db(m_context);
    // Flag and limits change in one transaction: the flag takes the channel out of AddCandidates,
    // so it must not be set without a row. The INSERT names no columns, so its values depend on
    // the table's column order.
    const bool ok = db.Write({
        {"UPDATE ChannelInfoTable SET BadDataSettedFlag = 1 WHERE WaveNumber = ?", {channel.WaveNumber}},
        {"INSERT INTO RuleBadDataTable VALUES (?, ?, ?)", {channel.WaveName, high, low}},
    });
    if (ok)
        Refresh();
    return Written(ok);
}

SaveResult CBadDataRuleModel::Modify(const std::string& channel, const std::string& upper,
                                     const std::string& lower) {
    if (channel.empty())
        return Message({"RA_Dlg_MessageBox_Content_ChooseChannel"}, "", kRaTips, UI::MessageIcon::None);
    int high = 0;
    int low = 0;
    if (auto refusal = CheckLimits(upper, lower, high, low))
        return refusal;
    AnalysisDb db(m_context);
    // The channel keeps its row and its flag; only the two limits change.
    const bool ok =
        db.Write({{"UPDATE RuleBadDataTable SET UpperLimit = ?, LowerLimit = ? WHERE ChannelName = ?",
                   {high, low, channel}}});
    if (ok)
        Refresh();
    return Written(ok);
}

SaveResult CBadDataRuleModel::Delete(const std::string& channel) {
    if (channel.empty())
        return Message({"ANALYSIS_PLEASE_SELECT_CHANNEL"}, "", kRaTips, UI::MessageIcon::Information);
    AnalysisDb db(m_context);
    // Undoes Add: the row goes and the cleared flag makes the channel a candidate again. The
    // channel is known by name here, so the flag is found through WaveName rather than WaveNumber.
    const bool ok = db.Write({
        {"DELETE FROM RuleBadDataTable WHERE ChannelName = ?", {channel}},
        {"UPDATE ChannelInfoTable SET BadDataSettedFlag = 0 WHERE WaveName = ?", {channel}},
    });
    // Unlike Add and Modify, this reads the list again after a failure as well.
    Refresh();
    return Written(ok);
}

} // namespace QEL::VY7::Analysis::Auto::Sheets
