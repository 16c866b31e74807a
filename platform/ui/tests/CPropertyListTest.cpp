/*
 * Tests the property list: editing through the cell editors, changing values by call, and the
 * handler that may refuse a change. The fixture builds one group with a text, a read-only text, an
 * integer, an options and a check item. Its handler counts how often it is asked and keeps the
 * previous value, so a test can tell a change that was refused by the handler from one that never
 * got that far.
 */
#include "platform/ui/CPropertyList.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace QEL::UI;

namespace {

// The type matches the data value an item carries. kColour is given to no item, which makes it the
// number for a lookup that must fail.
enum : std::uintptr_t {
    kAppearance = 1,
    kLabel = 2,
    kUnit = 3,
    kZoom = 8,
    kColour = 9,
    kReverse = 10,
    kTicks = 20
};

class CPropertyListTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* group = m_list.AddProperty(new CPropertyItem("daq_channel_prop_appearance", kAppearance));
        m_label = new CPropertyItem(PropertyKind::Text, "daq_channel_prop_label",
                                    "daq_channel_prop_label_desc", kLabel);
        m_label->SetText("EEG C3");
        group->AddSubItem(m_label);
        m_unit = new CPropertyItem(PropertyKind::Text, "daq_channel_prop_unit", "", kUnit);
        m_unit->SetText("uV");
        // The value is set first; afterwards the item is closed to edits by the user and through
        // ChangeValue.
        m_unit->SetReadOnly(true);
        group->AddSubItem(m_unit);
        m_zoom = new CPropertyItem(PropertyKind::Integer, "daq_channel_prop_curve_zoom", "", kZoom);
        m_zoom->SetRange(1, 64);
        m_zoom->SetInt(4);
        group->AddSubItem(m_zoom);
        m_reverse = new CPropertyItem(PropertyKind::Options, "daq_channel_prop_curve_reverse", "", kReverse);
        m_reverse->AddOption("vy7_yes");
        m_reverse->AddOption("vy7_no");
        m_reverse->SetText("vy7_no");
        group->AddSubItem(m_reverse);
        m_ticks = new CPropertyItem(PropertyKind::Check, "ui_gallery_check", "", kTicks);
        group->AddSubItem(m_ticks);
        m_list.resize(400, 300);
        m_list.show();
        // Labels of 1 to 24 characters only, as a channel label must be.
        m_list.SetChangeHandler([this](CPropertyItem& item, const QVariant& previous) {
            ++m_asked;
            m_lastPrevious = previous;
            // The item already holds the new value when the handler runs, so its text can be
            // measured here; after a refusal the list has to put the old one back. Labels are
            // judged by length alone, whatever m_refuseAll says.
            if (item.GetData() == kLabel) {
                const auto length = item.GetText().size();
                return length >= 1 && length <= 24;
            }
            return !m_refuseAll;
        });
    }

    // Edits a row's value through its editor, as a user does.
    QWidget* OpenEditor(CPropertyItem* item) {
        QTreeWidget* tree = m_list.GetTree();
        // Editing starts in column 1, the value column; the delegate gives no editor for any
        // other.
        tree->setCurrentItem(item, 1);
        tree->editItem(item, 1);
        const auto editors = tree->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Null means that no editor opened, which the read-only test relies on.
        return editors.isEmpty() ? nullptr : editors.back();
    }
    // Does what the view sees when a user finishes an edit. The commit comes first, since the
    // value is read from the editor, and closing then releases it.
    void Commit(QWidget* editor) {
        QAbstractItemDelegate* delegate = m_list.GetTree()->itemDelegate();
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor);
    }

    CPropertyList m_list;
    CPropertyItem* m_label = nullptr;
    CPropertyItem* m_unit = nullptr;
    CPropertyItem* m_zoom = nullptr;
    CPropertyItem* m_reverse = nullptr;
    CPropertyItem* m_ticks = nullptr;
    int m_asked = 0;
    bool m_refuseAll = false;
    QVariant m_lastPrevious;
};

TEST_F(CPropertyListTest, TypedTextIsAskedAndRefusalRestoresThePreviousValue) {
    auto* edit = qobject_cast<QLineEdit*>(OpenEditor(m_label));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // This text has 39 characters, more than the 24 the handler accepts.
    QTest::keyClicks(edit, QStringLiteral("A label that is far longer than allowed"));
    Commit(edit);
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(m_lastPrevious.toString(), QStringLiteral("EEG C3"));
    // Both the stored value and the text in the cell are checked, as restoring one without the
    // other would leave the row showing something false.
    EXPECT_EQ(m_label->GetText(), "EEG C3");
    EXPECT_EQ(m_label->text(1), QStringLiteral("EEG C3"));

    // A second edit with a valid label shows that the refusal did not block the item.
    edit = qobject_cast<QLineEdit*>(OpenEditor(m_label));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("EEG C4"));
    Commit(edit);
    EXPECT_EQ(m_label->GetText(), "EEG C4");
}

TEST_F(CPropertyListTest, AcceptedChangeIsAnnouncedAndRefusedIsNot) {
    int announced = 0;
    QObject::connect(&m_list, &CPropertyList::propertyChanged, &m_list, [&](CPropertyItem*) { ++announced; });
    // Called directly, with the same long long type the delegate passes for an integer.
    EXPECT_TRUE(m_list.ChangeValue(m_zoom, 8LL));
    EXPECT_EQ(m_zoom->GetInt(), 8);
    m_refuseAll = true;
    // 16 lies within the range of 1 to 64, so only the handler can be the reason for the refusal.
    // The value stays 8 and the count of announcements stays 1.
    EXPECT_FALSE(m_list.ChangeValue(m_zoom, 16LL));
    EXPECT_EQ(m_zoom->GetInt(), 8);
    EXPECT_EQ(m_zoom->text(1), QStringLiteral("8"));
    EXPECT_EQ(announced, 1);
}

TEST_F(CPropertyListTest, IntegerEditorRespectsTheRange) {
    auto* spin = qobject_cast<QSpinBox*>(OpenEditor(m_zoom));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 64);
    spin->setValue(100); // clamped by the editor
    Commit(spin);
    // The limit of 64 from the fixture is stored, not the 100 that was entered.
    EXPECT_EQ(m_zoom->GetInt(), 64);
}

TEST_F(CPropertyListTest, OptionListStoresTheKeyAndShowsItsText) {
    auto* combo = qobject_cast<QComboBox*>(OpenEditor(m_reverse));
    ASSERT_NE(combo, nullptr);
    // Free text has to be switched on for an item, so here the user can only pick from the list.
    EXPECT_FALSE(combo->isEditable());
    // Entry 0 is the option added first, "vy7_yes"; the item started with "vy7_no".
    combo->setCurrentIndex(0);
    Commit(combo);
    EXPECT_EQ(m_reverse->GetText(), "vy7_yes");
}

TEST_F(CPropertyListTest, ReadOnlyItemsOpenNoEditorAndRefuseChanges) {
    EXPECT_EQ(OpenEditor(m_unit), nullptr);
    EXPECT_FALSE(m_list.ChangeValue(m_unit, QStringLiteral("mV")));
    EXPECT_EQ(m_unit->GetText(), "uV");
    // The list turns down a read-only item before it asks the handler.
    EXPECT_EQ(m_asked, 0);
}

TEST_F(CPropertyListTest, RefusedCheckClickUnticksAgain) {
    m_refuseAll = true;
    m_ticks->setCheckState(1, Qt::Checked); // what a click on the box does
    // The value and the visible tick must both go back, or the box would show a state the item
    // does not have.
    EXPECT_FALSE(m_ticks->IsChecked());
    EXPECT_EQ(m_ticks->checkState(1), Qt::Unchecked);
    m_refuseAll = false;
    // The same click is accepted now, so the earlier refusal left nothing behind.
    m_ticks->setCheckState(1, Qt::Checked);
    EXPECT_TRUE(m_ticks->IsChecked());
}

TEST_F(CPropertyListTest, DescriptionAreaFollowsTheSelection) {
    m_list.SetCurSel(m_label);
    // Without a loaded language, name and description appear as their keys.
    EXPECT_EQ(m_list.GetDescriptionName(), "daq_channel_prop_label");
    EXPECT_EQ(m_list.GetDescriptionText(), "daq_channel_prop_label_desc");
    // A number that no item carries gives null, not some default item.
    EXPECT_EQ(m_list.FindItemByData(kColour), nullptr);
    EXPECT_EQ(m_list.FindItemByData(kReverse), m_reverse);
}

} // namespace
