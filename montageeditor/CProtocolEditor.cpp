/*
 * Keeps one montage in three parallel forms, label groups, picture flags and tree ticks, and
 * carries user actions into them. Open and SelectModel list the montages and load an empty one,
 * SelectProtocol loads a named one; they end in ReadProtocolInfo, which refills the groups from
 * the file and derives tree, flags and pictures from them. Clicks enter through ClickTreeCheckBox
 * or PressToolbarButton, which recompute the pictures last. Save hands only the groups to the
 * writer, so ticks and flags are derived anew at the next read. Open has to come first, because
 * the tree is empty until a read succeeds.
 */
#include "montageeditor/CProtocolEditor.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "montageeditor/ProtocolModule.h"
#include "montageeditor/internal/CProtocolFile.h"
#include "montageeditor/internal/CProtocolWriter.h"
#include "platform/langpack/CQelLangPack.h"

#include <algorithm>
#include <cstdlib>

namespace QEL::VY7::Montage {

namespace {

constexpr std::array<unsigned int, 4> kFamilyModels = {kDeviceJ8, kDeviceJ8Plus, kDeviceJ8Elite,
                                                       kDeviceJ8Pro};
// Buttons 0 to 6 of kToolbarLabels, Flow to CPAP, do not depend on the model; ECG (7) or EEG (8)
// is appended after them.
constexpr int kFixedToolbarButtons = 7;
// Command ids are the first id plus the label index: ECG is 32782 + 7 = 32789, EEG 32790.
constexpr int kEcgCommand = kFirstToolbarCommand + kFlagEcg;
constexpr int kEegCommand = kFirstToolbarCommand + kFlagEeg;
// Group indexes (0-based) of the five label groups.
constexpr int kMainGroup = 0;
constexpr int kPlusEcgGroup = 1;
constexpr int kEliteGroup = 2;
constexpr int kProGroup = 3;
// Filled from the montage's CPAP attribute and used as a yes/no: the editor only asks whether it
// is empty.
constexpr int kCpapGroup = 4;

// CPAP is not among the captions although it has a tool-bar button, since it is a real label with
// a group of its own.
bool IsCaption(std::string_view label) {
    return label == kTreeRootCaption || label == kMainUnitCaption || label == kEcgCaption ||
           label == kEegCaption;
}

template <std::size_t N>
bool InList(const std::array<std::string_view, N>& list, std::string_view label) {
    return std::find(list.begin(), list.end(), label) != list.end();
}

} // namespace

CProtocolEditor::CProtocolEditor(unsigned int modelCode)
    : CProtocolEditor(modelCode, GetProtocolFilePath()) {}

CProtocolEditor::CProtocolEditor(unsigned int modelCode, std::filesystem::path protocolFile)
    : m_protocolFile(std::move(protocolFile)), m_modelCode(modelCode), m_currentModel(kDeviceJ8) {
    // Gives UpdateToolbarButtons its fixed part: that method only cuts back to these seven and
    // appends.
    for (int i = 0; i < kFixedToolbarButtons; ++i)
        m_toolbarCommands.push_back(kFirstToolbarCommand + i);
}

// The current model is set before the two reads because both look up its device elements. The null
// name then builds an unticked tree with no montage chosen.
void CProtocolEditor::Open() {
    m_modelNames.clear();
    if (m_modelCode != 0) {
        m_modelNames.emplace_back(GetDeviceName(m_modelCode));
        m_currentModel = m_modelCode;
    } else {
        for (unsigned int model : kFamilyModels)
            m_modelNames.emplace_back(GetDeviceName(model));
        m_currentModel = kDeviceJ8;
    }
    ReadProtocolNames(m_currentModel);
    ReadProtocolInfo(m_currentModel, nullptr);
}

// Returns 0 when the file cannot be loaded; the list is then empty and the tool bar keeps its
// buttons. Rows follow the order of the file.
int CProtocolEditor::ReadProtocolNames(unsigned int model) {
    m_protocolRows.clear();
    pugi::xml_document document;
    if (!CProtocolFile::Load(m_protocolFile, document))
        return 0;
    UpdateToolbarButtons(model);
    for (const pugi::xml_node& device : CProtocolFile::DeviceElements(document, GetDeviceName(model))) {
        for (const pugi::xml_node& protocol : device.children()) {
            if (protocol.type() != pugi::node_element)
                continue;
            // A missing attribute reads as empty text, which strtol turns into 0, so such a
            // montage gets icon 2; "1" gives icon 0.
            const bool isDefault = std::strtol(protocol.attribute("default").value(), nullptr, 10) != 0;
            m_protocolRows.push_back({protocol.attribute("name").value(), isDefault ? 0 : 2});
        }
    }
    return 1;
}

int CProtocolEditor::ReadProtocolInfo(unsigned int model, const std::string* name) {
    // Without a name the current name becomes empty, and Save refuses until a montage is chosen.
    m_currentProtocolName = name ? *name : std::string();
    pugi::xml_document document;
    if (!CProtocolFile::Load(m_protocolFile, document))
        return 0;
    for (std::vector<std::string>& group : m_groups)
        group.clear();
    for (const pugi::xml_node& device : CProtocolFile::DeviceElements(document, GetDeviceName(model))) {
        for (const pugi::xml_node& protocol : device.children()) {
            if (!name || protocol.type() != pugi::node_element || *name != protocol.attribute("name").value())
                continue;
            // Counts element nodes only, so a comment between groups does not shift the index.
            // Position decides the group, not the element's name: the third element goes to
            // m_groups[2] whatever it is called.
            std::size_t k = 0;
            for (const pugi::xml_node& group : protocol.children()) {
                if (group.type() != pugi::node_element)
                    continue;
                // Stops before a sixth element would index past the five groups.
                if (k == m_groups.size())
                    break;
                for (std::string& label : CProtocolFile::SplitLabels(CProtocolFile::GroupText(group)))
                    m_groups[k].push_back(std::move(label));
                ++k;
            }
            // Only the exact text "1" switches CPAP on; the group then holds the single label that
            // UpdataTreeCtrl and the conflict checks look for.
            if (std::string_view(protocol.attribute("CPAP").value()) == "1")
                m_groups[kCpapGroup].emplace_back(kCpapLabel);
        }
    }
    // Has to precede the tree step, which sets the flags of labels it finds but does not clear
    // those of missing main labels. The pictures come last because they are computed from the
    // finished flags.
    m_flags.fill(0);
    UpdataTreeCtrl(model, m_groups);
    UpdataToolbarAndPictures();
    return 1;
}

// Rebuilds the tree from nothing, so item ids taken before the call no longer name the same items.
// It also sets the flags of the labels found, which makes it more than a display step.
void CProtocolEditor::UpdataTreeCtrl(unsigned int model, const Groups& groups) {
    m_tree.Clear();
    const int root = m_tree.InsertItem(std::string(kTreeRootCaption), CProtocolTree::kNone);
    const int mainUnit = m_tree.InsertItem(std::string(kMainUnitCaption), root);
    bool allFound = true;
    for (std::size_t i = 0; i < kMainLabels.size(); ++i) {
        const int item = m_tree.InsertItem(std::string(kMainLabels[i]), mainUnit);
        const std::vector<std::string>& main = groups[kMainGroup];
        if (std::find(main.begin(), main.end(), kMainLabels[i]) != main.end()) {
            m_tree.SetCheck(item, true);
            // The index doubles as the flag number because kMainLabels and the first six of
            // kToolbarLabels share their order: Flow-T is 2 in both. Reordering one list alone
            // would light the wrong picture.
            SetFlag(static_cast<int>(i), true);
        } else {
            allFound = false;
        }
    }
    // The caption is ticked only when all six labels are held; five of six leave it unticked.
    m_tree.SetCheck(mainUnit, allFound);
    // CPAP sits directly under the root, not under the main unit; ChangeCheckByItemName relies on
    // that place.
    const int cpap = m_tree.InsertItem(std::string(kCpapLabel), root);
    if (!groups[kCpapGroup].empty()) {
        m_tree.SetCheck(cpap, true);
        SetFlag(kFlagCpap, true);
    }
    m_tree.Expand(root);
    m_tree.Expand(mainUnit);
    m_tree.Expand(cpap);
    AddModelBranch(model, groups);
}

// The electrode branch of the model: ECG leads of the J8 Plus, electrode
// pairs of the J8 Elite and J8 Pro; the plain J8 has none.
void CProtocolEditor::AddModelBranch(unsigned int model, const Groups& groups) {
    if (!IsVY7(model))
        return;
    // Both flags are dropped first so that only the branch built below can set one; the plain J8
    // ends with neither.
    SetFlag(kFlagEcg, false);
    SetFlag(kFlagEeg, false);
    std::string_view caption;
    const std::string_view* labels = nullptr;
    std::size_t count = 0;
    int group = 0;
    int flag = 0;
    if (IsVY7J8Plus(model)) {
        caption = kEcgCaption, labels = kPlusEcgLabels.data(), count = kPlusEcgLabels.size();
        group = kPlusEcgGroup, flag = kFlagEcg;
    } else if (IsVY7J8Elite(model)) {
        caption = kEegCaption, labels = kEliteLabels.data(), count = kEliteLabels.size();
        group = kEliteGroup, flag = kFlagEeg;
    } else if (IsVY7J8Pro(model)) {
        caption = kEegCaption, labels = kProLabels.data(), count = kProLabels.size();
        group = kProGroup, flag = kFlagEeg;
    } else {
        return;
    }
    const std::vector<std::string>& held = groups[static_cast<std::size_t>(group)];
    const auto holds = [&](std::string_view label) {
        return std::find(held.begin(), held.end(), label) != held.end();
    };
    const int branch = m_tree.InsertItem(std::string(caption), RootItem());
    bool allFound = true;
    for (std::size_t i = 0; i < count; ++i) {
        const int item = m_tree.InsertItem(std::string(labels[i]), branch);
        m_tree.SetCheck(item, holds(labels[i]));
        allFound = allFound && holds(labels[i]);
    }
    m_tree.SetCheck(branch, allFound);
    // Set for the model as such, whatever the montage holds: an empty J8 Plus montage still shows
    // the ECG picture and a pressed ECG button.
    SetFlag(flag, true);
    // Limb pictures follow single labels. "LA-RA" is entry 2 of kLimbLabels and so sets flag 10 +
    // 2 = 12, on the J8 Plus as well as the J8 Pro.
    for (std::size_t j = 0; j < kLimbLabels.size(); ++j) {
        if (holds(kLimbLabels[j]))
            SetFlag(kFirstLimbFlag + static_cast<int>(j), true);
    }
    m_tree.Expand(branch);
}

void CProtocolEditor::UpdateToolbarButtons(unsigned int model) {
    if (!IsVY7(model))
        return;
    // Cuts off the ECG or EEG button of the model shown before, so switching models does not pile
    // up buttons.
    m_toolbarCommands.resize(kFixedToolbarButtons);
    if (IsVY7J8Plus(model))
        m_toolbarCommands.push_back(kEcgCommand);
    else if (IsVY7J8Elite(model) || IsVY7J8Pro(model))
        m_toolbarCommands.push_back(kEegCommand);
}

// SetFlag does not touch m_overlayShown, so this has to run after the last flag change of an
// action.
void CProtocolEditor::UpdataToolbarAndPictures() {
    const auto& rules = CProtocolOverlays::GetRules();
    for (std::size_t i = 0; i < rules.size(); ++i)
        m_overlayShown[i] = CProtocolOverlays::IsShown(rules[i], m_flags);
}

// Applies one label's new state to flags and groups and settles the CPAP/Flow conflict. The tick
// of the item itself is left to the caller; only the losing side of a conflict is unticked here.
// Captions can set flags too: "ECG" matches entry 7 of kToolbarLabels.
void CProtocolEditor::ResponseCheck(const std::string& label, bool state) {
    for (std::size_t i = 0; i < kToolbarLabels.size(); ++i) {
        if (kToolbarLabels[i] == label)
            SetFlag(static_cast<int>(i), state);
    }
    for (std::size_t j = 0; j < kLimbLabels.size(); ++j) {
        if (kLimbLabels[j] == label)
            SetFlag(kFirstLimbFlag + static_cast<int>(j), state);
    }
    const bool isFlow = label == kToolbarLabels[kFlagFlow] || label == kToolbarLabels[kFlagFlowT];
    if (state) {
        // Tests the groups, which still show the state before this click because ChangeVector runs
        // at the end. The newly ticked side wins: CPAP removes Flow and Flow-T, and either of
        // those removes CPAP.
        if (label == kCpapLabel && (GroupHolds(kMainGroup, kToolbarLabels[kFlagFlow]) ||
                                    GroupHolds(kMainGroup, kToolbarLabels[kFlagFlowT]))) {
            ShowMessage(QEL::LANGPACK::Tr("montageeditor_flow_with_cpap"));
            SetFlag(kFlagCpap, true);
            DropFlowLabels();
        } else if (isFlow && !m_groups[kCpapGroup].empty()) {
            ShowMessage(QEL::LANGPACK::Tr("montageeditor_flow_with_cpap"));
            UntickCpap();
        }
    } else if (label == kCpapLabel) {
        SetFlag(kFlagCpap, false);
    }
    ChangeVector(label, state);
}

void CProtocolEditor::ChangeVector(const std::string& label, bool state) {
    if (IsCaption(label))
        return;
    if (label == kCpapLabel) {
        if (!state)
            m_groups[kCpapGroup].clear();
        else if (m_groups[kCpapGroup].empty())
            m_groups[kCpapGroup].push_back(label);
        return;
    }
    // A label outside the main list is taken as an electrode of the current model. The plain J8
    // has no such group, so the label is ignored there.
    std::vector<std::string>* group =
        InList(kMainLabels, label) ? &m_groups[kMainGroup] : ModelElectrodeGroup();
    if (!group)
        return;
    if (!state) {
        // Removal takes out every copy, so labels repeated in the file go together; adding skips a
        // label already held.
        group->erase(std::remove(group->begin(), group->end(), label), group->end());
    } else if (std::find(group->begin(), group->end(), label) == group->end()) {
        group->push_back(label);
    }
}

void CProtocolEditor::ChangeCheckByItemName(const std::string& label, bool state) {
    const int root = RootItem();
    // Searches only the main unit's children, or the root's for CPAP. Other labels, such as "ECG",
    // are not found, and SetCheck ignores the resulting kNone.
    const int parent = label == kCpapLabel ? root : m_tree.FindChild(root, kMainUnitCaption);
    if (parent == CProtocolTree::kNone)
        return;
    m_tree.SetCheck(m_tree.FindChild(parent, label), state);
}

// Gives all descendants the opposite of the clicked item's old tick, whatever their own ticks
// were. Ticking the root reaches the main unit before CPAP, so Flow and Flow-T are ticked and then
// dropped again when CPAP's turn comes.
void CProtocolEditor::TreeTravesal(int item, bool oldState) {
    const bool newState = !oldState;
    // Copied: ticks may change while the children are walked, the tree may not.
    const std::vector<int> children = m_tree.GetChildren(item);
    for (int child : children) {
        ResponseCheck(m_tree.GetItem(child).text, newState);
        m_tree.SetCheck(child, newState);
        TreeTravesal(child, oldState);
    }
}

// Leaves `model` untouched when nothing matches; SelectModel depends on this to keep its current
// model.
int CProtocolEditor::GetDeviceByName(unsigned int& model, const std::string& name) {
    for (unsigned int candidate : kFamilyModels) {
        if (name == GetDeviceName(candidate)) {
            model = candidate;
            return 1;
        }
    }
    return 0;
}

void CProtocolEditor::ClickTreeCheckBox(int item) {
    if (!m_tree.IsValid(item))
        return;
    // Read before anything changes, since both the item and its subtree take their new state from
    // it.
    const bool oldState = m_tree.GetCheck(item);
    ResponseCheck(m_tree.GetItem(item).text, !oldState);
    TreeTravesal(item, oldState);
    // The tree control toggles the clicked box itself.
    m_tree.SetCheck(item, !oldState);
    UpdataToolbarAndPictures();
}

bool CProtocolEditor::PressToolbarButton(int index) {
    if (index < 0 || index >= static_cast<int>(kToolbarLabels.size()) ||
        std::find(m_toolbarCommands.begin(), m_toolbarCommands.end(), kFirstToolbarCommand + index) ==
            m_toolbarCommands.end())
        return false;
    // The flag, not the tree tick, says whether a button is pressed. The new state goes into flag,
    // tick and group before the conflict check, which can therefore read the flags; it then clears
    // only the opposite side.
    const bool state = !GetFlag(index);
    SetFlag(index, state);
    const std::string label(kToolbarLabels[static_cast<std::size_t>(index)]);
    ChangeCheckByItemName(label, state);
    ChangeVector(label, state);
    if (state && (index == kFlagFlow || index == kFlagFlowT) && GetFlag(kFlagCpap)) {
        ShowMessage(QEL::LANGPACK::Tr("montageeditor_flow_with_cpap"),
                    QEL::LANGPACK::Tr("montageeditor_notice"), EditorMessageIcon::Information);
        UntickCpap();
    } else if (state && index == kFlagCpap && (GetFlag(kFlagFlow) || GetFlag(kFlagFlowT))) {
        ShowMessage(QEL::LANGPACK::Tr("montageeditor_flow_with_cpap"),
                    QEL::LANGPACK::Tr("montageeditor_notice"), EditorMessageIcon::Information);
        DropFlowLabels();
    }
    UpdataToolbarAndPictures();
    return true;
}

void CProtocolEditor::SelectModel(const std::string& modelName) {
    GetDeviceByName(m_currentModel, modelName);
    ReadProtocolNames(m_currentModel);
    ReadProtocolInfo(m_currentModel, nullptr);
}

void CProtocolEditor::SelectProtocol(const std::string& name) {
    ReadProtocolInfo(m_currentModel, &name);
}

// Writes to the file at once, unlike label changes, which wait for Save. On success only the name
// is kept; the montage is loaded by AfterNewProtocol.
NewProtocolResult CProtocolEditor::CreateProtocol(const std::string& modelName, const std::string& name) {
    if (name.empty()) {
        ShowMessage(QEL::LANGPACK::Tr("montageeditor_name_empty"));
        return NewProtocolResult::EmptyName;
    }
    switch (CProtocolWriter::AddProtocol(m_protocolFile, modelName, name)) {
        case WriteOutcome::Written:
            SetNewProtocolName(name);
            return NewProtocolResult::Added;
        case WriteOutcome::NameExists:
            ShowMessage(QEL::LANGPACK::Tr("montageeditor_name_exists"));
            return NewProtocolResult::NameExists;
        case WriteOutcome::NoDevice:
        case WriteOutcome::NoProtocol:
            return NewProtocolResult::NoDevice;
        case WriteOutcome::WriteFailed:
            ShowMessage(QEL::LANGPACK::Tr("montageeditor_write_failed"));
            return NewProtocolResult::WriteFailed;
        case WriteOutcome::NoFile:
            break;
    }
    return NewProtocolResult::NoFile;
}

// Both reads use the current model, so the new montage is found only if it was created for that
// model.
void CProtocolEditor::AfterNewProtocol() {
    ReadProtocolNames(m_currentModel);
    ReadProtocolInfo(m_currentModel, &m_newProtocolName);
    m_currentProtocolName = m_newProtocolName;
}

SaveResult CProtocolEditor::Save() {
    if (m_currentProtocolName.empty()) {
        ShowMessage(QEL::LANGPACK::Tr("montageeditor_no_montage_chosen"));
        return SaveResult::NoProtocolName;
    }
    switch (CProtocolWriter::SaveGroups(m_protocolFile, GetDeviceName(m_currentModel), m_currentProtocolName,
                                        m_groups)) {
        case WriteOutcome::NoFile:
            return SaveResult::NoFile;
        case WriteOutcome::WriteFailed:
            ShowMessage(QEL::LANGPACK::Tr("montageeditor_write_failed"));
            return SaveResult::WriteFailed;
        default:
            return SaveResult::Saved;
    }
}

// Out-of-range numbers read as not set, so callers may pass an unchecked index.
bool CProtocolEditor::GetFlag(int flag) const {
    return flag >= 0 && flag < kPictureFlagCount && m_flags[static_cast<std::size_t>(flag)] != 0;
}

bool CProtocolEditor::IsOverlayShown(int index) const {
    return index >= 0 && index < CProtocolOverlays::kCount && m_overlayShown[static_cast<std::size_t>(index)];
}

// Without a sink the message is dropped. The sink runs inside the action: in a CPAP/Flow conflict
// it is called before the losing side is cleared, so it sees a half-changed state.
void CProtocolEditor::ShowMessage(std::string text, std::string caption, EditorMessageIcon icon) const {
    if (m_messageSink)
        m_messageSink({std::move(text), std::move(caption), icon});
}

void CProtocolEditor::SetFlag(int flag, bool set) {
    if (flag >= 0 && flag < kPictureFlagCount)
        m_flags[static_cast<std::size_t>(flag)] = set ? 1 : 0;
}

// Follows m_currentModel and returns null for a model without electrode labels, which the caller
// has to test.
std::vector<std::string>* CProtocolEditor::ModelElectrodeGroup() {
    if (IsVY7J8Plus(m_currentModel))
        return &m_groups[kPlusEcgGroup];
    if (IsVY7J8Elite(m_currentModel))
        return &m_groups[kEliteGroup];
    if (IsVY7J8Pro(m_currentModel))
        return &m_groups[kProGroup];
    return nullptr;
}

// The group index is not checked and has to be 0 to 4.
bool CProtocolEditor::GroupHolds(int group, std::string_view label) const {
    const std::vector<std::string>& held = m_groups[static_cast<std::size_t>(group)];
    return std::find(held.begin(), held.end(), label) != held.end();
}

void CProtocolEditor::RemoveFromGroup(int group, std::string_view label) {
    std::vector<std::string>& held = m_groups[static_cast<std::size_t>(group)];
    held.erase(std::remove(held.begin(), held.end(), label), held.end());
}

// The rebuilt tree has one top-level item; before the first successful read there is none and the
// result is kNone.
int CProtocolEditor::RootItem() const {
    const std::vector<int>& top = m_tree.GetChildren(CProtocolTree::kNone);
    return top.empty() ? CProtocolTree::kNone : top.front();
}

// CPAP gives way to a flow sensor.
void CProtocolEditor::UntickCpap() {
    // Flag, tick and group are cleared together so the three forms agree; recomputing the pictures
    // is left to the caller.
    SetFlag(kFlagCpap, false);
    ChangeCheckByItemName(std::string(kCpapLabel), false);
    m_groups[kCpapGroup].clear();
}

// Flow and Flow-T give way to CPAP.
void CProtocolEditor::DropFlowLabels() {
    // Both are cleared even if only one was held, as removing an absent label changes nothing. The
    // main unit's own tick stays as it is.
    for (int flag : {kFlagFlow, kFlagFlowT}) {
        const std::string label(kToolbarLabels[static_cast<std::size_t>(flag)]);
        SetFlag(flag, false);
        ChangeCheckByItemName(label, false);
        RemoveFromGroup(kMainGroup, label);
    }
}

} // namespace QEL::VY7::Montage
