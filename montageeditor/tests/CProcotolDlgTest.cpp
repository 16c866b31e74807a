// The editor window off screen: its controls follow the editor's state and
// pass the user's clicks on.

#include "montageeditor/CProcotolDlg.h"

#include "ProtocolFixture.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "montageeditor/CNewProtocolDlg.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace QEL::VY7::Montage::Test {

namespace {

using ::testing::ElementsAre;

// Gives each test a montage file of its own, the English texts and a message hook, so that a test
// can read what the editor reported.
class DialogTest : public ProtocolFixture {
protected:
    void SetUp() override {
        ProtocolFixture::SetUp();
        // A failed load ends SetUp, and the test framework then skips the test body.
        ASSERT_EQ(m_english.LoadFile(std::filesystem::path(SUITE_SOURCE_DIR) / "resources" / "lang" /
                                     "English.lang"),
                  1);
        LANGPACK::CQelLangPack::SetCurrent(&m_english);
        WriteProtocol(FamilyProtocolXml());
        // Answers each message box with Ok in place of the user and keeps its text, so no modal
        // box stops the run.
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return QEL::UI::MessageAnswer::Ok;
        });
    }
    void TearDown() override {
        // The language pack is a member of this object and the hook captures `this`, so both
        // global references are dropped before the object goes away.
        LANGPACK::CQelLangPack::SetCurrent(nullptr);
        QEL::UI::CMessageBox::SetAnswerHook({});
        ProtocolFixture::TearDown();
    }

    template <typename T>
    static T* Child(QWidget& parent, const char* name) {
        // Finds widgets and actions by object name at any depth. EXPECT is used because ASSERT
        // needs a function returning void; a missing child is thus reported by name before the
        // caller uses the null pointer.
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static QTreeWidgetItem* TreeItem(QTreeWidget* tree, const char* text) {
        // The recursive flag reaches items below the top level. The exact match keeps "Flow" from
        // finding "Flow-T".
        const auto found = tree->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    static void ChooseMontage(QListWidget* list, const char* name) {
        // The name must be in the list, since front() of an empty result is undefined. Changing
        // the current item sends the same signal as a user's selection.
        list->setCurrentItem(list->findItems(QString::fromUtf8(name), Qt::MatchExactly).front());
    }

    LANGPACK::CQelLangPack m_english;
    std::vector<std::string> m_messages;
};

TEST_F(DialogTest, OpensWithTheFourModelsAndTheMontagesOfTheFirst) {
    // With 0 as the model number the window opens on the first entry of the model list.
    CProcotolDlg dialog(0, ProtocolPath());
    auto* combo = Child<QComboBox>(dialog, "modelCombo");
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(3), QStringLiteral("J8 Pro"));
    auto* list = Child<QListWidget>(dialog, "protocolList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Basic"));
    auto* tree = Child<QTreeWidget>(dialog, "electrodeTree");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Electrodes"));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Main unit"));
    // The number of buttons depends on the model: seven here, eight once "J8 Pro" is chosen in a
    // test below.
    EXPECT_EQ(Child<QToolBar>(dialog, "toolBar")->actions().size(), 7);
}

// The English program shows English texts only: every text of the window and
// of the new-montage dialog comes from the language file.
TEST_F(DialogTest, TheWindowsShowTheProgramsLanguage) {
    CProcotolDlg dialog(0, ProtocolPath());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Montage Editor"));
    EXPECT_EQ(Child<QPushButton>(dialog, "addButton")->text(), QStringLiteral("New"));
    EXPECT_EQ(Child<QPushButton>(dialog, "saveButton")->text(), QStringLiteral("Save"));
    // Works on the editor of the window, so it is declared after the window and destroyed before
    // it.
    CNewProtocolDlg add(dialog.GetEditor(), "J8", &dialog);
    EXPECT_EQ(add.windowTitle(), QStringLiteral("New Montage"));
    EXPECT_EQ(add.GetNameEdit()->placeholderText(), QStringLiteral("Enter a protocol name here"));
    // Covers U+3000 to U+9FFF, with kana and Chinese characters, and the full-width forms from
    // U+FF00 to U+FFEF. One such character means a text that did not come from the English file.
    const QRegularExpression notEnglish(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    // The casts give both windows one pointer type, which the braced list needs.
    for (QWidget* window : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(&add)}) {
        QStringList texts;
        for (const QLabel* label : window->findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
            texts << button->text();
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(notEnglish)) << text.toStdString();
        // The check above would also pass if no text had been collected, so one known label of
        // each window must be among them.
        EXPECT_TRUE(
            texts.contains(window == &dialog ? QStringLiteral("Model") : QStringLiteral("Montage name")))
            << texts.join(QLatin1Char('|')).toStdString();
    }
    // "Basic" contains Flow, so switching CPAP on brings up the conflict message and shows that
    // messages are in English too.
    ChooseMontage(Child<QListWidget>(dialog, "protocolList"), "Basic");
    Child<QAction>(dialog, "toolbarButton32788")->trigger(); // CPAP beside Flow
    EXPECT_THAT(m_messages, ElementsAre("Flow and Flow-T cannot be used together with CPAP."));
}

TEST_F(DialogTest, ChoosingAModelAndAMontageShowsItsTicksButtonsAndPictures) {
    CProcotolDlg dialog(0, ProtocolPath());
    auto* combo = Child<QComboBox>(dialog, "modelCombo");
    combo->setCurrentIndex(3);
    // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test sends it itself.
    Q_EMIT combo->activated(3);
    EXPECT_EQ(Child<QToolBar>(dialog, "toolBar")->actions().size(), 8);
    ChooseMontage(Child<QListWidget>(dialog, "protocolList"), "Full");
    auto* tree = Child<QTreeWidget>(dialog, "electrodeTree");
    EXPECT_EQ(TreeItem(tree, "Flow-T")->checkState(0), Qt::Checked);
    EXPECT_EQ(TreeItem(tree, "O1-M2")->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(Child<QAction>(dialog, "toolbarButton32784")->isChecked());
    // The window is never shown here, so isVisible() would be false for each picture.
    // isVisibleTo() tells whether the picture would appear if the window did.
    EXPECT_TRUE(Child<QLabel>(dialog, "overlay-17013")->isVisibleTo(&dialog));
    EXPECT_FALSE(Child<QLabel>(dialog, "overlay-17017")->isVisibleTo(&dialog));
    EXPECT_TRUE(Child<QLabel>(dialog, "overlay-17025")->isVisibleTo(&dialog));
}

TEST_F(DialogTest, ATickInTheTreeGoesThroughTheEditorWithItsConflict) {
    CProcotolDlg dialog(kDeviceJ8Pro, ProtocolPath());
    ChooseMontage(Child<QListWidget>(dialog, "protocolList"), "Full");
    auto* tree = Child<QTreeWidget>(dialog, "electrodeTree");
    // A check state set by code emits the same itemChanged signal as a click, so the tick takes
    // the user's way through the editor.
    TreeItem(tree, "CPAP")->setCheckState(0, Qt::Checked);
    EXPECT_THAT(m_messages, ElementsAre("Flow and Flow-T cannot be used together with CPAP."));
    // The newer tick wins: CPAP stays and Flow is taken out, in the tree as well as on the
    // toolbar.
    EXPECT_EQ(TreeItem(tree, "Flow")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(TreeItem(tree, "CPAP")->checkState(0), Qt::Checked);
    EXPECT_TRUE(Child<QAction>(dialog, "toolbarButton32788")->isChecked());
    EXPECT_FALSE(Child<QAction>(dialog, "toolbarButton32782")->isChecked());
    EXPECT_TRUE(Child<QLabel>(dialog, "overlay-17017")->isVisibleTo(&dialog));
    // Index 4 is the fifth group, the one CProtocolWriter::SaveGroups derives the CPAP attribute
    // from.
    EXPECT_THAT(dialog.GetEditor().GetGroups()[4], ElementsAre("CPAP"));
}

TEST_F(DialogTest, AToolbarButtonTogglesItsLabelTickAndPicture) {
    CProcotolDlg dialog(kDeviceJ8, ProtocolPath());
    ChooseMontage(Child<QListWidget>(dialog, "protocolList"), "Basic");
    auto* sound = Child<QAction>(dialog, "toolbarButton32783");
    // The button has to start checked; otherwise the trigger below would switch the label on
    // instead of off.
    ASSERT_TRUE(sound->isChecked());
    sound->trigger();
    EXPECT_FALSE(sound->isChecked());
    EXPECT_EQ(TreeItem(Child<QTreeWidget>(dialog, "electrodeTree"), "Sound")->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(Child<QLabel>(dialog, "overlay-17012")->isVisibleTo(&dialog));
    // Only "Sound" leaves the group; the other labels keep their order.
    EXPECT_THAT(dialog.GetEditor().GetGroups()[0], ElementsAre("Flow", "Chest-Effort"));
}

TEST_F(DialogTest, ResizingStretchesTheBodyPictureWithTheWindow) {
    CProcotolDlg dialog(kDeviceJ8, ProtocolPath());
    // Qt holds back resize events of a hidden widget, so this test needs the window shown.
    dialog.show();
    auto* body = Child<QLabel>(dialog, "overlay-17009");
    // The picture takes up the whole growth of the window: 785 + 200 = 985 wide and 483 + 100 =
    // 583 high.
    EXPECT_EQ(body->size(), QSize(785, 483));
    dialog.resize(dialog.size() + QSize(200, 100));
    // Lets pending layout and resize events run before the sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(body->size(), QSize(985, 583));
    // The second rule belongs to overlay-17010. Its expected place is calculated from the body
    // picture's new position and size, so the other pictures must follow the stretch too.
    const OverlayRect unit =
        CProtocolOverlays::Place(CProtocolOverlays::GetRules()[1], body->x(), body->y(), 985, 583);
    EXPECT_EQ(Child<QLabel>(dialog, "overlay-17010")->geometry(),
              QRect(unit.x, unit.y, unit.width, unit.height));
}

TEST_F(DialogTest, TheNewMontageDialogAddsAMontageThatBecomesCurrent) {
    CProcotolDlg dialog(kDeviceJ8Plus, ProtocolPath());
    // click() below returns only when the modal dialog has closed, so the input is queued first.
    // The timer fires inside the dialog's own event loop, where the dialog is the active modal
    // widget.
    QTimer::singleShot(0, &dialog, [] {
        auto* newDialog = qobject_cast<CNewProtocolDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(newDialog, nullptr);
        EXPECT_EQ(newDialog->GetModelName(), "J8 Plus");
        newDialog->GetNameEdit()->setText(QStringLiteral("Cardio"));
        newDialog->accept(); // refused: the name is taken
        // The refused name left the dialog open, so a second name can be entered in it.
        newDialog->GetNameEdit()->setText(QStringLiteral("Holter"));
        newDialog->accept();
    });
    Child<QPushButton>(dialog, "addButton")->click();
    EXPECT_THAT(m_messages, ElementsAre("A montage of this name exists already."));
    auto* list = Child<QListWidget>(dialog, "protocolList");
    // One montage was there before, "Cardio"; the refused attempt must not have added another.
    ASSERT_EQ(list->count(), 2);
    // The list and the editor each hold a current montage, and both have to move to the new one.
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Holter"));
    EXPECT_EQ(dialog.GetEditor().GetCurrentProtocolName(), "Holter");
}

TEST_F(DialogTest, SaveWritesTheTicksOfTheShownMontage) {
    CProcotolDlg dialog(kDeviceJ8Plus, ProtocolPath());
    ChooseMontage(Child<QListWidget>(dialog, "protocolList"), "Cardio");
    // Takes one label out of the ECG group, so the saved text must hold the remaining two in their
    // old order.
    TreeItem(Child<QTreeWidget>(dialog, "electrodeTree"), "V-RA")->setCheckState(0, Qt::Unchecked);
    Child<QPushButton>(dialog, "saveButton")->click();
    // Looks at the text of the file, not at the editor, so the test fails if the change stays in
    // memory.
    EXPECT_NE(ReadProtocol().find("<ECG>LA-RA;LL-RA;</ECG>"), std::string::npos) << ReadProtocol();
    // A successful save shows no message.
    EXPECT_TRUE(m_messages.empty());
}

} // namespace

} // namespace QEL::VY7::Montage::Test
