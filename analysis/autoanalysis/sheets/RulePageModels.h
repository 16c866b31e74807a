#pragma once
// The rule sheets' pages without a window: each loads its rows from the
// analysis database of the open analysis, checks typed texts as whole texts
// and saves exactly the rows it shows. A refused save writes nothing and
// says why with a message (language keys and the interval text); the fields
// the page gives back are restored in the model, so the form shows them.
//
// What is written is always the checked number, bound to its statement;
// channel rows are addressed by channel code and event type. Each save runs
// in one transaction on the analysis connection, opened and closed around it.

#include "analysis/autoanalysis/autoanalysis_export.h"

#include "analysis/shell/StudyDatabaseRows.h"
#include "platform/ui/CMessageBox.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::Auto::Sheets {

// A refusal or a warning as the message box shows it: the texts of `keys`
// one after the other, then `suffix` (an interval such as "[30,60]").
struct PageMessage {
    std::vector<std::string> keys;
    std::string suffix;
    std::string captionKey;
    UI::MessageIcon icon = UI::MessageIcon::Warning;

    const std::string& Key() const { return keys.front(); }
    // The texts looked up through LangPack.
    std::string Text() const;
};

// Save: nothing when saved, else why not.
using SaveResult = std::optional<PageMessage>;

// Whole-text checks of the pages.
AUTOANALYSIS_EXPORT bool IsDigits(const std::string& text);
// Digits, optionally one point with digits after it; the empty text matches.
AUTOANALYSIS_EXPORT bool IsUnsignedDecimal(const std::string& text);
AUTOANALYSIS_EXPORT bool IsSpO2Duration(const std::string& text);
AUTOANALYSIS_EXPORT bool IsSpO2Percent(const std::string& text);
AUTOANALYSIS_EXPORT bool IsStPoint(const std::string& text);

// Whether the open recording holds a channel (null: no recording).
using ChannelFilter = std::function<bool(int code)>;
// The recording of the context opened for reading, as the channel pages
// consult it; an empty function when it does not open.
AUTOANALYSIS_EXPORT ChannelFilter RecordingChannels(const AnalysisContext& context);

// --- Analysis range page.
class AUTOANALYSIS_EXPORT CAnalysisRangeModel {
public:
    enum class Choice { None, WholeFile, EpochRange };
    explicit CAnalysisRangeModel(AnalysisContext& context) : m_context(context) {}

    void Load();
    Choice GetChoice() const { return m_choice; }
    void SetChoice(Choice choice) { m_choice = choice; }
    // The edits are enabled unless the whole file is chosen.
    bool EditsEnabled() const { return m_choice != Choice::WholeFile; }
    const std::string& Start() const { return m_start; }
    const std::string& End() const { return m_end; }
    void SetTexts(const std::string& start, const std::string& end);
    // N: whole epochs of the recording.
    int EpochCount() const;
    SaveResult Save();

private:
    AnalysisContext& m_context;
    Choice m_choice = Choice::None;
    int m_marker = -1;
    std::string m_start;
    std::string m_end;
    std::string m_keptStart;
    std::string m_keptEnd;
};

// --- One-channel allocation pages.
enum class ChannelPage { SleepStage, Arousal, Ecg, Snore };

class AUTOANALYSIS_EXPORT CChannelListModel {
public:
    struct Entry {
        std::string name;
        int code = 0;
    };
    CChannelListModel(AnalysisContext& context, ChannelPage page) : m_context(context), m_page(page) {}

    // The kind's rows, the current channel first; pages with the recording
    // filter offer only recorded channels (none when `recorded` is empty).
    void Load(const ChannelFilter& recorded);
    const std::vector<Entry>& Entries() const { return m_entries; }
    int Selected() const { return m_selected; }
    void Select(int index) { m_selected = index; }
    // By name; false when the list lacks it.
    bool SelectName(const std::string& name);
    SaveResult Save();

    static const char* PromptKey(ChannelPage page);
    static bool UsesRecording(ChannelPage page) { return page != ChannelPage::Snore; }

private:
    AnalysisContext& m_context;
    ChannelPage m_page;
    std::vector<Entry> m_entries;
    int m_selected = -1;
};

// --- K-complex and spindle channels.
class AUTOANALYSIS_EXPORT CCharacteristicWaveChannelModel {
public:
    explicit CCharacteristicWaveChannelModel(AnalysisContext& context) : m_context(context) {}
    struct List {
        std::vector<CChannelListModel::Entry> entries;
        int selected = -1;
    };
    void Load(const ChannelFilter& recorded);
    // 0 K-complex, 1 spindle.
    List& Lists(int which) { return m_lists[static_cast<std::size_t>(which)]; }
    // Lists without a selection are skipped; nothing is refused.
    SaveResult Save();

private:
    AnalysisContext& m_context;
    std::array<List, 2> m_lists;
};

// --- Respiration channels: any number, as check boxes.
class AUTOANALYSIS_EXPORT CRespirationChannelModel {
public:
    struct Box {
        std::string name;
        int code = 0;
        bool checked = false;
    };
    explicit CRespirationChannelModel(AnalysisContext& context) : m_context(context) {}
    void Load();
    std::vector<Box>& Boxes() { return m_boxes; }
    // Checks exactly the named boxes; false when a name has no box.
    bool CheckOnly(const std::vector<std::string>& names);
    SaveResult Save();

private:
    AnalysisContext& m_context;
    std::vector<Box> m_boxes;
};

// --- The numeric pages: named text fields in check order.
struct FieldInfo {
    const char* name;
    const char* labelKey;
    // A LangPack key, or a fixed unit text when `unitIsKey` is false.
    const char* unit;
    bool unitIsKey;
    int maxLength;
    // Digits only (else digits and one point).
    bool digitsOnly;
};

class AUTOANALYSIS_EXPORT CFieldPageModel {
public:
    explicit CFieldPageModel(AnalysisContext& context) : m_context(context) {}
    virtual ~CFieldPageModel() = default;
    CFieldPageModel(const CFieldPageModel&) = delete;
    CFieldPageModel& operator=(const CFieldPageModel&) = delete;

    virtual const std::vector<FieldInfo>& Fields() const = 0;
    virtual void Load() = 0;
    virtual SaveResult Save() = 0;
    // Fills the fields from the system database; false when the page has no
    // such button.
    virtual bool RestoreDefaults() { return false; }
    virtual bool HasRestoreDefaults() const { return false; }
    // The page's check box (respiration: SpO2 included); empty key for none.
    virtual const char* CheckBoxKey() const { return ""; }
    // The interval a range label beside the field shows ("[1,300]"); empty
    // for a field without one.
    virtual std::string RangeHint(std::size_t) const { return {}; }

    const std::string& Text(std::size_t field) const { return m_texts[field]; }
    void SetText(std::size_t field, const std::string& text) { m_texts[field] = text; }
    // By field name; false for an unknown name.
    bool SetField(const std::string& name, const std::string& text);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked) { m_checked = checked; }

protected:
    AnalysisContext& Context() { return m_context; }
    void Resize(std::size_t count) {
        m_texts.assign(count, {});
        m_loaded.assign(count, {});
    }
    // The loaded texts become the reference of "not edited".
    void MarkLoaded() { m_loaded = m_texts; }
    bool Edited(std::size_t field) const { return m_texts[field] != m_loaded[field]; }

    std::vector<std::string> m_texts;
    std::vector<std::string> m_loaded;
    bool m_checked = false;

private:
    AnalysisContext& m_context;
};

class AUTOANALYSIS_EXPORT CEcgParameterModel : public CFieldPageModel {
public:
    enum Field { Bradycardia, Tachycardia, HeartPause, InsistBeat, WaveWidth, HeartRate };
    explicit CEcgParameterModel(AnalysisContext& context) : CFieldPageModel(context) { Resize(6); }
    const std::vector<FieldInfo>& Fields() const override;
    void Load() override;
    SaveResult Save() override;
    bool RestoreDefaults() override;
    bool HasRestoreDefaults() const override { return true; }

private:
    void Take(const RuleEcgRow& row);
};

class AUTOANALYSIS_EXPORT CLegParameterModel : public CFieldPageModel {
public:
    enum Field { Sensibility, SingleMin, SingleMax, PlmsMin, PlmsMax, PlmsCount };
    explicit CLegParameterModel(AnalysisContext& context) : CFieldPageModel(context) { Resize(6); }
    const std::vector<FieldInfo>& Fields() const override;
    void Load() override;
    SaveResult Save() override;
    bool RestoreDefaults() override;
    bool HasRestoreDefaults() const override { return true; }

private:
    void Take(const RuleLegMovementRow& row);
};

class AUTOANALYSIS_EXPORT CRespirationParameterModel : public CFieldPageModel {
public:
    enum Field { ApneaDrop, HypopneaDrop, MinTime, MaxTime };
    explicit CRespirationParameterModel(AnalysisContext& context) : CFieldPageModel(context) { Resize(4); }
    const std::vector<FieldInfo>& Fields() const override;
    void Load() override;
    SaveResult Save() override;
    const char* CheckBoxKey() const override { return "RULE_RESPIRATION_IDC_CK_INCLUDE_SPO2_FLAG"; }
};

class AUTOANALYSIS_EXPORT CSnoreParameterModel : public CFieldPageModel {
public:
    explicit CSnoreParameterModel(AnalysisContext& context) : CFieldPageModel(context) { Resize(1); }
    const std::vector<FieldInfo>& Fields() const override;
    void Load() override;
    SaveResult Save() override;
    std::string RangeHint(std::size_t) const override;
};

class AUTOANALYSIS_EXPORT CSpO2RuleModel : public CFieldPageModel {
public:
    enum Field { MaxTime, MinTime, Percent };
    explicit CSpO2RuleModel(AnalysisContext& context) : CFieldPageModel(context) { Resize(3); }
    const std::vector<FieldInfo>& Fields() const override;
    void Load() override;
    SaveResult Save() override;
    std::string RangeHint(std::size_t field) const override;
};

// --- Bad-data limits per channel: every action is written at once.
class AUTOANALYSIS_EXPORT CBadDataRuleModel {
public:
    explicit CBadDataRuleModel(AnalysisContext& context) : m_context(context) {}
    // The rows, newest first.
    void Refresh();
    const std::vector<RuleBadDataRow>& Rows() const { return m_rows; }
    // Channels the add dialog offers (shown, without limits), by WaveIndex.
    std::vector<ChannelInfoRow> AddCandidates();
    // `candidate`: index into AddCandidates(), -1 for none chosen.
    SaveResult Add(const std::vector<ChannelInfoRow>& candidates, int candidate, const std::string& upper,
                   const std::string& lower);
    SaveResult Modify(const std::string& channel, const std::string& upper, const std::string& lower);
    // `channel` empty: nothing selected.
    SaveResult Delete(const std::string& channel);

private:
    static SaveResult CheckLimits(const std::string& upper, const std::string& lower, int& high, int& low);
    AnalysisContext& m_context;
    std::vector<RuleBadDataRow> m_rows;
};

// --- ST rule: the QRS count and the four measuring points.
class AUTOANALYSIS_EXPORT CSTRuleModel {
public:
    static constexpr std::array<int, 4> kQrsChoices{8, 12, 16, 20};
    static constexpr int kPointLow = -500;
    static constexpr int kPointHigh = 500;
    static constexpr int kBeatPoints = 251;
    enum Point { I, J, ST, K };

    explicit CSTRuleModel(AnalysisContext& context) : m_context(context) {}
    void Load();
    int QrsIndex() const { return m_qrsIndex; }
    void SelectQrs(int index) { m_qrsIndex = index; }
    bool SelectQrsText(const std::string& text);
    const std::string& Text(Point point) const { return m_texts[point]; }
    void SetText(Point point, const std::string& text) { m_texts[point] = text; }
    // A typed point: valid texts are rewritten as "%d" (and true); else the
    // old text comes back and `message` says why.
    bool TypePoint(Point point, const std::string& text, PageMessage& message);
    // A dragged label: no range check.
    void DragPoint(Point point, int ms) { m_texts[point] = std::to_string(ms); }
    SaveResult Save();

    // The beat around the sixth R wave, x from -500 to 500 ms; a warning
    // instead when the R waves are missing or too few, nothing when the
    // recording cannot be read.
    struct Beat {
        std::vector<std::pair<int, int>> points;
        int low = 0;
        int high = 0xFFFF;
    };
    std::optional<Beat> ReadBeat(std::optional<PageMessage>& warning) const;

private:
    AnalysisContext& m_context;
    std::array<std::string, 4> m_texts;
    int m_qrsIndex = -1;
    int m_storedQrs = 0;
};

} // namespace QEL::VY7::Analysis::Auto::Sheets
