#pragma once
// What the montage editor knows and does, without a window: the models on
// offer, the montages of the current model, the five label groups of the
// montage read last, the twenty picture flags, the electrode tree, the
// tool-bar buttons, the CPAP/Flow conflicts, the new-montage step and Save.
//
// Ticks, tool-bar toggles and the new-montage step change only the groups,
// flags, tree and pictures until Save writes the groups into "Protocol.xml".
// Tree captions (the root, the main unit, "ECG", "EEG": ProtocolLabels.h)
// stand for groups of labels: ticking them changes ticks, flags and pictures,
// never the groups. Messages the user must see go to the message sink, in the
// program's language. GUI thread only when a dialog shows it.

#include "montageeditor/CProtocolOverlays.h"
#include "montageeditor/CProtocolTree.h"
#include "montageeditor/ProtocolLabels.h"
#include "montageeditor/montageeditor_export.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace QEL::VY7::Montage {

enum class EditorMessageIcon { None, Information };

struct EditorMessage {
    std::string text;
    // Empty for the program's own caption.
    std::string caption;
    EditorMessageIcon icon = EditorMessageIcon::None;
};

// One row of the montage list: its name and its icon of the icon strip
// (0 a default montage, 2 any other).
struct ProtocolRow {
    std::string name;
    int icon = 2;
};

enum class NewProtocolResult {
    // Added and written; the editor holds the new name.
    Added,
    // No device element of the model: the file was written back unchanged.
    NoDevice,
    // Refused with a message; nothing written.
    EmptyName,
    NameExists,
    // The montage file is missing or broken; nothing written, no message.
    NoFile,
    // The file could not be written (message shown); the old file stands.
    WriteFailed,
};

enum class SaveResult { Saved, NoProtocolName, NoFile, WriteFailed };

class MONTAGEEDITOR_EXPORT CProtocolEditor {
public:
    using Groups = std::array<std::vector<std::string>, kGroupCount>;
    using MessageSink = std::function<void(const EditorMessage&)>;

    // `modelCode` 0 offers J8, J8 Plus, J8 Elite and J8 Pro; any other code
    // offers that model only. The montage file is the one of InitProtocolModule.
    explicit CProtocolEditor(unsigned int modelCode);
    CProtocolEditor(unsigned int modelCode, std::filesystem::path protocolFile);

    void SetMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }

    // The opening step: models on offer, first one current, its montage
    // names and an empty montage.
    void Open();

    // The operations the dialog's handlers use.
    int ReadProtocolNames(unsigned int model);
    // `name` null (or a name no montage has) leaves every group empty.
    int ReadProtocolInfo(unsigned int model, const std::string* name);
    void UpdataTreeCtrl(unsigned int model, const Groups& groups);
    void UpdateToolbarButtons(unsigned int model);
    void UpdataToolbarAndPictures();
    void ResponseCheck(const std::string& label, bool state);
    void ChangeVector(const std::string& label, bool state);
    void ChangeCheckByItemName(const std::string& label, bool state);
    void TreeTravesal(int item, bool oldState);
    // 1 and `model` set when the name is one of the four models, else 0.
    static int GetDeviceByName(unsigned int& model, const std::string& name);
    void SetNewProtocolName(const std::string& name) { m_newProtocolName = name; }

    // User actions.
    // A click on the check box of a tree item.
    void ClickTreeCheckBox(int item);
    // The tool-bar button of kToolbarLabels[index]; false when the current
    // model's tool bar lacks it.
    bool PressToolbarButton(int index);
    // The model combo's accepted selection; an unknown name keeps the model.
    void SelectModel(const std::string& modelName);
    // A montage chosen in the list.
    void SelectProtocol(const std::string& name);
    // The new-montage dialog's OK: a new montage of the model of that name.
    NewProtocolResult CreateProtocol(const std::string& modelName, const std::string& name);
    // After the new-montage dialog ended with OK: show the new montage.
    void AfterNewProtocol();
    SaveResult Save();

    // State.
    const std::filesystem::path& GetProtocolFile() const { return m_protocolFile; }
    const std::vector<std::string>& GetModelNames() const { return m_modelNames; }
    unsigned int GetCurrentModel() const { return m_currentModel; }
    const std::vector<ProtocolRow>& GetProtocolRows() const { return m_protocolRows; }
    const std::string& GetCurrentProtocolName() const { return m_currentProtocolName; }
    const Groups& GetGroups() const { return m_groups; }
    const CProtocolOverlays::Flags& GetFlags() const { return m_flags; }
    bool GetFlag(int flag) const;
    const CProtocolTree& GetTree() const { return m_tree; }
    // Command ids of the tool-bar buttons, in tool-bar order.
    const std::vector<int>& GetToolbarCommands() const { return m_toolbarCommands; }
    bool IsToolbarButtonPressed(int index) const { return GetFlag(index); }
    // Whether overlay i of CProtocolOverlays::GetRules() shows.
    bool IsOverlayShown(int index) const;

private:
    void ShowMessage(std::string text, std::string caption = {},
                     EditorMessageIcon icon = EditorMessageIcon::None) const;
    void SetFlag(int flag, bool set);
    std::vector<std::string>* ModelElectrodeGroup();
    bool GroupHolds(int group, std::string_view label) const;
    void RemoveFromGroup(int group, std::string_view label);
    int RootItem() const;
    void AddModelBranch(unsigned int model, const Groups& groups);
    void UntickCpap();
    void DropFlowLabels();

    std::filesystem::path m_protocolFile;
    MessageSink m_messageSink;
    unsigned int m_modelCode = 0;
    unsigned int m_currentModel = 0;
    std::vector<std::string> m_modelNames;
    std::vector<ProtocolRow> m_protocolRows;
    std::string m_currentProtocolName;
    std::string m_newProtocolName;
    Groups m_groups;
    CProtocolOverlays::Flags m_flags{};
    std::array<bool, CProtocolOverlays::kCount> m_overlayShown{};
    CProtocolTree m_tree;
    std::vector<int> m_toolbarCommands;
};

} // namespace QEL::VY7::Montage
