/*
 * Drives the montage editor without a window: each test writes a montage file, opens an editor on
 * it, clicks tree boxes or toolbar buttons, and checks the state that follows. That state is held
 * in several places which must agree, namely five groups of labels, tree ticks, numbered flags and
 * picture overlays. Messages to the user are collected through a sink, so a test can also check
 * that nothing was said. Save and CreateProtocol are judged by the file they leave, read back as
 * text, through a second editor or with pugixml. The parameterized suites run one check over
 * several models.
 */
#include "montageeditor/CProtocolEditor.h"

#include "ProtocolFixture.h"
#include "foundation/devicemodels/DeviceModels.h"

#include <gmock/gmock.h>
#include <pugixml.hpp>

#include <algorithm>

namespace QEL::VY7::Montage::Test {

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Without a language loaded a message is its key.
constexpr const char* kFlowWithCpap = "montageeditor_flow_with_cpap";

// A label that is not in kToolbarLabels gives the array's size, one past the last valid button
// index, because std::find then returns end().
int Index(std::string_view label) {
    return static_cast<int>(std::find(kToolbarLabels.begin(), kToolbarLabels.end(), label) -
                            kToolbarLabels.begin());
}

// An editor on the family file with its messages collected.
class EditorTest : public ProtocolFixture {
protected:
    // The base must run first: it creates the directory that WriteProtocol writes into. A test
    // that needs other content simply writes the file again before calling Open.
    void SetUp() override {
        ProtocolFixture::SetUp();
        WriteProtocol(FamilyProtocolXml());
    }

    // The sink is set before the editor opens, so messages raised while opening are collected too.
    // An empty montage name skips the selection and leaves the editor as it is right after
    // opening. The returned reference lasts until the next call, which replaces m_editor;
    // m_messages is not cleared by that call.
    CProtocolEditor& Open(unsigned int model, const std::string& montage) {
        m_editor = std::make_unique<CProtocolEditor>(model, ProtocolPath());
        m_editor->SetMessageSink([this](const EditorMessage& message) { m_messages.push_back(message); });
        m_editor->Open();
        if (!montage.empty())
            m_editor->SelectProtocol(montage);
        return *m_editor;
    }

    // This helper and the three below dereference m_editor, so they may be used only after Open.
    int Item(std::string_view text) const { return m_editor->GetTree().FindItem(text); }
    bool Ticked(std::string_view text) const { return m_editor->GetTree().GetCheck(Item(text)); }
    const std::vector<std::string>& Group(int k) const {
        return m_editor->GetGroups()[static_cast<std::size_t>(k)];
    }
    // IsOverlayShown takes a position in the rule table, not a control id, so the id is first
    // looked up there. An id that no rule carries counts as not shown.
    bool OverlayShown(int controlId) const {
        const auto& rules = CProtocolOverlays::GetRules();
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (rules[i].controlId == controlId)
                return m_editor->IsOverlayShown(static_cast<int>(i));
        }
        return false;
    }

    std::unique_ptr<CProtocolEditor> m_editor;
    std::vector<EditorMessage> m_messages;
};

// "Full" keeps its pairs in Pro_EEG, the fourth child element, and they arrive in group 3; group 4
// is empty because the montage has CPAP="0". The EEG caption stays unticked although pairs are
// held, since a partial selection does not tick it.
TEST_F(EditorTest, ReadingAMontageFillsGroupsTreeAndFlags) {
    CProtocolEditor& editor = Open(kDeviceJ8Pro, "Full");
    EXPECT_THAT(Group(0), ElementsAre("Flow", "Flow-T", "SPO2"));
    EXPECT_THAT(Group(3), ElementsAre("C4-M1", "C3-M2", "LA-RA", "L2+-L2-", "EMG+-EMG-"));
    EXPECT_THAT(Group(4), IsEmpty());
    EXPECT_TRUE(Ticked("Flow"));
    EXPECT_FALSE(Ticked("Sound"));
    EXPECT_FALSE(Ticked("主机"));
    EXPECT_TRUE(Ticked("LA-RA"));
    EXPECT_FALSE(Ticked("EEG"));
    // Flag 9 is in neither this list nor the next, so its value is left open here.
    for (int flag : {0, 2, 5, 8, 11, 12, 14})
        EXPECT_TRUE(editor.GetFlag(flag)) << flag;
    for (int flag : {1, 3, 4, 6, 7, 10, 13})
        EXPECT_FALSE(editor.GetFlag(flag)) << flag;
    EXPECT_EQ(editor.GetCurrentProtocolName(), "Full");
}

TEST_F(EditorTest, OpeningOffersTheFourModelsAndShowsTheFirstWithoutAMontage) {
    // Model number 0 matches none of the four models, and the editor falls back to the first of
    // them, J8.
    CProtocolEditor& editor = Open(0, "");
    EXPECT_THAT(editor.GetModelNames(), ElementsAre("J8", "J8 Plus", "J8 Elite", "J8 Pro"));
    EXPECT_EQ(editor.GetCurrentModel(), static_cast<unsigned int>(kDeviceJ8));
    ASSERT_EQ(editor.GetProtocolRows().size(), 2u);
    EXPECT_EQ(editor.GetProtocolRows()[0].name, "Basic");
    EXPECT_EQ(editor.GetProtocolRows()[0].icon, 0);
    EXPECT_EQ(editor.GetProtocolRows()[1].icon, 2);
    EXPECT_TRUE(editor.GetCurrentProtocolName().empty());
    for (const auto& group : editor.GetGroups())
        EXPECT_THAT(group, IsEmpty());

    editor.SelectModel("J8 Elite");
    EXPECT_EQ(editor.GetCurrentModel(), static_cast<unsigned int>(kDeviceJ8Elite));
    ASSERT_EQ(editor.GetProtocolRows().size(), 1u);
    // An unknown model name is ignored and the earlier choice stays, rather than falling back to
    // the first model as at opening.
    editor.SelectModel("No such model");
    EXPECT_EQ(editor.GetCurrentModel(), static_cast<unsigned int>(kDeviceJ8Elite));
}

// The group starts as Flow, Flow-T, SPO2. CPAP excludes both flow signals, so one click removes
// two labels, clears their ticks and flags, and still raises a single message. The newly ticked
// side wins.
TEST_F(EditorTest, TickingCpapWhileFlowIsHeldDropsFlowAndFlowTAndKeepsCpap) {
    CProtocolEditor& editor = Open(kDeviceJ8Pro, "Full");
    editor.ClickTreeCheckBox(Item("CPAP"));
    EXPECT_THAT(Group(0), ElementsAre("SPO2"));
    EXPECT_THAT(Group(4), ElementsAre("CPAP"));
    EXPECT_FALSE(Ticked("Flow"));
    EXPECT_FALSE(Ticked("Flow-T"));
    EXPECT_TRUE(Ticked("CPAP"));
    EXPECT_FALSE(editor.GetFlag(kFlagFlow));
    EXPECT_FALSE(editor.GetFlag(kFlagFlowT));
    EXPECT_TRUE(editor.GetFlag(kFlagCpap));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, kFlowWithCpap);
    // A conflict caused in the tree comes without a caption; the same conflict caused on the
    // toolbar carries one.
    EXPECT_TRUE(m_messages[0].caption.empty());
}

TEST_F(EditorTest, TickingFlowTWhileCpapIsHeldDropsCpap) {
    CProtocolEditor& editor = Open(kDeviceJ8, "Titration");
    // "Titration" has only four child elements, so the CPAP label in group 4 comes from its
    // attribute CPAP="1".
    ASSERT_THAT(Group(4), ElementsAre("CPAP"));
    editor.ClickTreeCheckBox(Item("Flow-T"));
    // A new label goes to the end of its group: Sound, SPO2 becomes Sound, SPO2, Flow-T. Groups
    // keep the order of ticking.
    EXPECT_THAT(Group(0), ElementsAre("Sound", "SPO2", "Flow-T"));
    EXPECT_THAT(Group(4), IsEmpty());
    EXPECT_FALSE(Ticked("CPAP"));
    EXPECT_TRUE(Ticked("Flow-T"));
    EXPECT_FALSE(editor.GetFlag(kFlagCpap));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, kFlowWithCpap);
}

// The button acts as a toggle on group, tick and overlay together. Nothing is reported because
// "Basic" has CPAP="0", so there is no conflict.
TEST_F(EditorTest, TheFlowTButtonAddsAndRemovesFlowTAndTicksItsTreeItem) {
    CProtocolEditor& editor = Open(kDeviceJ8, "Basic");
    ASSERT_TRUE(editor.PressToolbarButton(Index("Flow-T")));
    EXPECT_THAT(Group(0), ElementsAre("Flow", "Sound", "Chest-Effort", "Flow-T"));
    EXPECT_TRUE(Ticked("Flow-T"));
    EXPECT_TRUE(editor.IsToolbarButtonPressed(Index("Flow-T")));
    EXPECT_TRUE(OverlayShown(17013));
    ASSERT_TRUE(editor.PressToolbarButton(Index("Flow-T")));
    EXPECT_THAT(Group(0), ElementsAre("Flow", "Sound", "Chest-Effort"));
    EXPECT_FALSE(Ticked("Flow-T"));
    EXPECT_FALSE(OverlayShown(17013));
    EXPECT_THAT(m_messages, IsEmpty());
}

TEST_F(EditorTest, TheCpapButtonWhileFlowIsSetDropsFlowWithTheToolbarMessage) {
    CProtocolEditor& editor = Open(kDeviceJ8, "Basic");
    ASSERT_TRUE(editor.PressToolbarButton(Index("CPAP")));
    EXPECT_THAT(Group(0), ElementsAre("Sound", "Chest-Effort"));
    EXPECT_THAT(Group(4), ElementsAre("CPAP"));
    EXPECT_TRUE(Ticked("CPAP"));
    EXPECT_FALSE(Ticked("Flow"));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, kFlowWithCpap);
    EXPECT_EQ(m_messages[0].caption, "montageeditor_notice");
    EXPECT_EQ(m_messages[0].icon, EditorMessageIcon::Information);

    // And the other way round: Flow while CPAP is set drops CPAP.
    ASSERT_TRUE(editor.PressToolbarButton(Index("Flow")));
    // Flow was first in the group before it was dropped; coming back, it is appended at the end
    // and does not regain its old place.
    EXPECT_THAT(Group(0), ElementsAre("Sound", "Chest-Effort", "Flow"));
    EXPECT_THAT(Group(4), IsEmpty());
    EXPECT_FALSE(Ticked("CPAP"));
    EXPECT_EQ(m_messages.size(), 2u);
}

// One caption to click, with a model whose tree contains it and a montage of that model.
struct CaptionCase {
    const char* name;
    unsigned int model;
    const char* montage;
    const char* caption;
};

class CaptionsNeverEnterTheGroups : public EditorTest, public ::testing::WithParamInterface<CaptionCase> {};

// Captions are tree items that only gather other items, so their text must not be stored as a
// channel. The first round changes the caption's tick and the second changes it back, which covers
// both directions. Each round looks for all four captions in every group, not just for the one
// clicked.
TEST_P(CaptionsNeverEnterTheGroups, WhenTickedOrUnticked) {
    const CaptionCase& c = GetParam();
    CProtocolEditor& editor = Open(c.model, c.montage);
    for (int round = 0; round < 2; ++round) {
        editor.ClickTreeCheckBox(Item(c.caption));
        for (const auto& group : editor.GetGroups()) {
            for (const char* caption : {"选择电极", "主机", "ECG", "EEG"})
                EXPECT_EQ(std::count(group.begin(), group.end(), caption), 0) << caption;
        }
    }
}

// The name becomes part of the test's name, so it must be unique here and made of letters and
// digits, which is why the Chinese captions have Latin names.
INSTANTIATE_TEST_SUITE_P(Editor, CaptionsNeverEnterTheGroups,
                         ::testing::Values(CaptionCase{"Root", kDeviceJ8Pro, "Full", "选择电极"},
                                           CaptionCase{"MainUnit", kDeviceJ8, "Basic", "主机"},
                                           CaptionCase{"Ecg", kDeviceJ8Plus, "Cardio", "ECG"},
                                           CaptionCase{"Eeg", kDeviceJ8Elite, "Sleep", "EEG"}),
                         [](const ::testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

// Starting from "Empty", everything found in group 3 comes from this one click. The size equals
// that of kProLabels, so the caption itself is not counted among the pairs. The five flags from
// kFirstLimbFlag on must follow the pairs as well.
TEST_F(EditorTest, TickingTheEegCaptionTicksEveryPairAndPutsThemInTheGroup) {
    CProtocolEditor& editor = Open(kDeviceJ8Pro, "Empty");
    editor.ClickTreeCheckBox(Item("EEG"));
    EXPECT_EQ(Group(3).size(), kProLabels.size());
    EXPECT_TRUE(Ticked("EEG"));
    EXPECT_TRUE(Ticked("X3+-X3-"));
    for (int flag = kFirstLimbFlag; flag < kFirstLimbFlag + 5; ++flag)
        EXPECT_TRUE(editor.GetFlag(flag)) << flag;
}

// Unlike the Flow-T and CPAP buttons, this one leaves the tree and the groups alone. Both are
// copied before the press and compared afterwards.
TEST_F(EditorTest, TheEegButtonChangesItsFlagAndPicturesButNoTickOrGroup) {
    CProtocolEditor& editor = Open(kDeviceJ8Elite, "Sleep");
    const CProtocolEditor::Groups before = editor.GetGroups();
    std::vector<bool> ticks;
    // Tree ids run from 0 to GetCount() - 1, so the position in this vector is the id and the loop
    // at the end can compare item by item.
    for (int id = 0; id < editor.GetTree().GetCount(); ++id)
        ticks.push_back(editor.GetTree().GetCheck(id));
    ASSERT_TRUE(editor.GetFlag(kFlagEeg));
    ASSERT_TRUE(editor.PressToolbarButton(Index("EEG")));
    EXPECT_FALSE(editor.GetFlag(kFlagEeg));
    EXPECT_FALSE(OverlayShown(17019));
    EXPECT_FALSE(OverlayShown(17025));
    EXPECT_EQ(editor.GetGroups(), before);
    for (int id = 0; id < editor.GetTree().GetCount(); ++id)
        EXPECT_EQ(editor.GetTree().GetCheck(id), ticks[static_cast<std::size_t>(id)]) << id;
}

// The extra command is the eighth button's id, and it also tells which of the two optional buttons
// the model has.
struct ToolbarCase {
    const char* name;
    unsigned int model;
    int extraCommand; // 0: none
};

class TheToolbarOfAModel : public EditorTest, public ::testing::WithParamInterface<ToolbarCase> {};

// PressToolbarButton returns false for a button the model's toolbar lacks. With extraCommand 32789
// the ECG press must succeed and the EEG press fail, with 32790 the reverse, and with 0 both must
// fail.
TEST_P(TheToolbarOfAModel, HoldsSevenButtonsAndTheModelsEighth) {
    CProtocolEditor& editor = Open(GetParam().model, "");
    std::vector<int> expected = {32782, 32783, 32784, 32785, 32786, 32787, 32788};
    if (GetParam().extraCommand)
        expected.push_back(GetParam().extraCommand);
    EXPECT_EQ(editor.GetToolbarCommands(), expected);
    EXPECT_EQ(editor.PressToolbarButton(Index("ECG")), GetParam().extraCommand == 32789);
    EXPECT_EQ(editor.PressToolbarButton(Index("EEG")), GetParam().extraCommand == 32790);
}

INSTANTIATE_TEST_SUITE_P(Editor, TheToolbarOfAModel,
                         ::testing::Values(ToolbarCase{"J8", kDeviceJ8, 0},
                                           ToolbarCase{"J8Plus", kDeviceJ8Plus, 32789},
                                           ToolbarCase{"J8Elite", kDeviceJ8Elite, 32790},
                                           ToolbarCase{"J8Pro", kDeviceJ8Pro, 32790}),
                         [](const ::testing::TestParamInfo<ToolbarCase>& info) { return info.param.name; });

// Control ids that must be visible or hidden after the read. An id in neither list is not checked,
// such as 17025 for J8PlusNoMontage.
struct PictureCase {
    const char* name;
    unsigned int model;
    const char* montage;
    std::vector<int> shown;
    std::vector<int> hidden;
};

class ModelPicturesAfterARead : public EditorTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ModelPicturesAfterARead, ShowWhateverTheMontageHolds) {
    const PictureCase& c = GetParam();
    CProtocolEditor& editor = Open(c.model, c.montage);
    // Whatever was toggled before, a read shows the model's pictures again.
    editor.PressToolbarButton(Index("ECG"));
    editor.PressToolbarButton(Index("EEG"));
    // For the case without a montage this passes an empty name, which must still bring the model's
    // pictures back.
    editor.SelectProtocol(c.montage);
    for (int id : c.shown)
        EXPECT_TRUE(OverlayShown(id)) << id;
    for (int id : c.hidden)
        EXPECT_FALSE(OverlayShown(id)) << id;
    // These two belong to no particular model and are expected in every case.
    EXPECT_TRUE(OverlayShown(17009));
    EXPECT_TRUE(OverlayShown(17010));
}

// J8ProEmptyMontage shows the EEG pictures although the montage holds no pair: after a read they
// depend on the model, not on the montage's content.
INSTANTIATE_TEST_SUITE_P(
    Editor, ModelPicturesAfterARead,
    ::testing::Values(
        PictureCase{"J8", kDeviceJ8, "Basic", {}, {17018, 17019, 17024, 17025, 17026}},
        PictureCase{"J8PlusEcg", kDeviceJ8Plus, "Cardio", {17018, 17024}, {17019, 17025, 17026}},
        PictureCase{"J8PlusNoMontage", kDeviceJ8Plus, "", {17018, 17024}, {17019}},
        PictureCase{"J8EliteEeg", kDeviceJ8Elite, "Sleep", {17019, 17025, 17026}, {17018, 17024}},
        PictureCase{"J8ProEmptyMontage", kDeviceJ8Pro, "Empty", {17019, 17025, 17026}, {17018}}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

// On J8 only the main group changes here: SPO2 is added at its end. The ECG and EEG texts belong
// to other models, yet they must survive the save unchanged. Each label in the file is followed by
// a semicolon, including the last.
TEST_F(EditorTest, SavingAJ8MontageKeepsTheTextsOfGroupsTwoToFourAsRead) {
    CProtocolEditor& editor = Open(kDeviceJ8, "Basic");
    editor.ClickTreeCheckBox(Item("SPO2"));
    ASSERT_EQ(editor.Save(), SaveResult::Saved);
    const std::string file = ReadProtocol();
    EXPECT_NE(file.find("<Main>Flow;Sound;Chest-Effort;SPO2;</Main>"), std::string::npos) << file;
    EXPECT_NE(file.find("<ECG>LA-RA;</ECG>"), std::string::npos);
    EXPECT_NE(file.find("<Elite_EEG>C4-M1;C3-M2;</Elite_EEG>"), std::string::npos);
    EXPECT_NE(file.find("<Pro_EEG>F3-M2;</Pro_EEG>"), std::string::npos);
}

// C4-M1 is held, so its click removes it; O1-M2 is not, so its click appends it. The CPAP click
// takes Flow and Flow-T out of the main group, which leaves SPO2.
TEST_F(EditorTest, SavingWritesTheGroupsAndTheCpapAttributeOfTheChosenMontageOnly) {
    CProtocolEditor& editor = Open(kDeviceJ8Pro, "Full");
    editor.ClickTreeCheckBox(Item("CPAP"));
    editor.ClickTreeCheckBox(Item("C4-M1"));
    editor.ClickTreeCheckBox(Item("O1-M2"));
    ASSERT_EQ(editor.Save(), SaveResult::Saved);

    // A second editor reads the file afresh, so the expectations rest on what was written and not
    // on the first editor's memory. "Empty" is read as well, to show that the neighbouring montage
    // was left alone.
    CProtocolEditor reread(kDeviceJ8Pro, ProtocolPath());
    reread.Open();
    reread.SelectProtocol("Full");
    EXPECT_THAT(reread.GetGroups()[0], ElementsAre("SPO2"));
    EXPECT_THAT(reread.GetGroups()[3], ElementsAre("C3-M2", "LA-RA", "L2+-L2-", "EMG+-EMG-", "O1-M2"));
    EXPECT_THAT(reread.GetGroups()[4], ElementsAre("CPAP"));
    reread.SelectProtocol("Empty");
    for (const auto& group : reread.GetGroups())
        EXPECT_THAT(group, IsEmpty());
}

// The file is compared as a whole, so even a rewrite that changed only the layout would be
// noticed.
TEST_F(EditorTest, SavingWithoutAMontageNameTellsTheUserAndWritesNothing) {
    CProtocolEditor& editor = Open(kDeviceJ8, "");
    const std::string before = ReadProtocol();
    EXPECT_EQ(editor.Save(), SaveResult::NoProtocolName);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "montageeditor_no_montage_chosen");
    EXPECT_EQ(ReadProtocol(), before);
}

// Children are taken by position and not by element name: A to F fill groups 0 to 4. G comes
// sixth, so its Sound is neither ticked nor touched by the save.
TEST_F(EditorTest, OnlyTheFirstFiveChildElementsAreReadAndWritten) {
    WriteProtocol("<D><Device name=\"J8\"><P name=\"M\" CPAP=\"0\"><A>Flow;</A><B>x;</B><C>y;</C><E>z;</E>"
                  "<F>CPAP;</F><G>Sound;</G></P></Device></D>");
    CProtocolEditor& editor = Open(kDeviceJ8, "M");
    // CPAP is held although the attribute says 0, because the fifth element F contains it.
    EXPECT_THAT(Group(4), ElementsAre("CPAP"));
    EXPECT_FALSE(Ticked("Sound"));
    // CPAP is ticked at this point, so the click removes it. F is then written as an empty
    // element, and the attribute stays at 0.
    editor.ClickTreeCheckBox(Item("CPAP"));
    ASSERT_EQ(editor.Save(), SaveResult::Saved);
    const std::string file = ReadProtocol();
    EXPECT_NE(file.find("<F />"), std::string::npos) << file;
    EXPECT_NE(file.find("<G>Sound;</G>"), std::string::npos) << file;
    EXPECT_NE(file.find("CPAP=\"0\""), std::string::npos) << file;
}

// Both refusals happen before any write, and each sends one message, in the order of the calls.
TEST_F(EditorTest, ANewMontageIsRefusedWithoutANameOrWithATakenOne) {
    CProtocolEditor& editor = Open(kDeviceJ8, "");
    const std::string before = ReadProtocol();
    EXPECT_EQ(editor.CreateProtocol("J8", ""), NewProtocolResult::EmptyName);
    EXPECT_EQ(editor.CreateProtocol("J8", "Basic"), NewProtocolResult::NameExists);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0].text, "montageeditor_name_empty");
    EXPECT_EQ(m_messages[1].text, "montageeditor_name_exists");
    EXPECT_EQ(ReadProtocol(), before);
}

TEST_F(EditorTest, ANewMontageIsAppendedEmptyAndBecomesTheCurrentOne) {
    CProtocolEditor& editor = Open(kDeviceJ8Elite, "Sleep");
    ASSERT_EQ(editor.CreateProtocol("J8 Elite", "Night 2"), NewProtocolResult::Added);
    // AfterNewProtocol takes no argument: it selects the montage that the preceding successful
    // CreateProtocol added, so the order of the two calls matters.
    editor.AfterNewProtocol();
    EXPECT_EQ(editor.GetCurrentProtocolName(), "Night 2");
    ASSERT_EQ(editor.GetProtocolRows().size(), 2u);
    EXPECT_EQ(editor.GetProtocolRows()[1].name, "Night 2");
    for (const auto& group : editor.GetGroups())
        EXPECT_THAT(group, IsEmpty());

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(ProtocolPath().c_str()));
    // The path picks the second child element of the device, which shows that the montage was
    // appended after "Sleep".
    const pugi::xml_node added = document.select_node("//Device[@name='J8 Elite']/*[2]").node();
    ASSERT_TRUE(added);
    EXPECT_STREQ(added.name(), "Protocol");
    std::vector<std::string> attributes;
    for (const pugi::xml_attribute& a : added.attributes())
        attributes.push_back(std::string(a.name()) + "=" + a.value());
    EXPECT_THAT(attributes, ElementsAre("name=Night 2", "default=0", "CPAP=0", "Num=0"));
    std::vector<std::string> children;
    // A child with content would be marked with "+", so the plain names below also prove that all
    // four elements are empty.
    for (const pugi::xml_node& child : added.children())
        children.push_back(std::string(child.name()) + (child.first_child() ? "+" : ""));
    EXPECT_THAT(children, ElementsAre("Main", "ECG", "Elite_EEG", "Pro_EEG"));
}

// CreateProtocol fails because the file has no device for J8 Pro. The following AfterNewProtocol
// then has nothing to select, and "X" must not show up as the current montage.
TEST_F(EditorTest, ANewMontageForAModelWithoutDeviceHandsNoNameOver) {
    WriteProtocol("<D><Device name=\"J8\"/></D>");
    CProtocolEditor& editor = Open(kDeviceJ8Pro, "");
    EXPECT_EQ(editor.CreateProtocol("J8 Pro", "X"), NewProtocolResult::NoDevice);
    editor.AfterNewProtocol();
    EXPECT_TRUE(editor.GetCurrentProtocolName().empty());
    EXPECT_TRUE(editor.GetProtocolRows().empty());
}

// SetUp has already written the family file, so it is removed before the editor opens. Both
// writing calls report NoFile through their result alone, without a message, and neither creates
// the file.
TEST_F(EditorTest, WithoutAMontageFileNothingIsReadOrWritten) {
    fs::remove(ProtocolPath());
    CProtocolEditor& editor = Open(kDeviceJ8, "Basic");
    EXPECT_TRUE(editor.GetProtocolRows().empty());
    EXPECT_EQ(editor.CreateProtocol("J8", "X"), NewProtocolResult::NoFile);
    EXPECT_EQ(editor.Save(), SaveResult::NoFile);
    EXPECT_THAT(m_messages, IsEmpty());
    EXPECT_FALSE(fs::exists(ProtocolPath()));
}

} // namespace

} // namespace QEL::VY7::Montage::Test
