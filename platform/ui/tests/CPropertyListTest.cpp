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
        auto* group = list.AddProperty(new CPropertyItem("daq_channel_prop_appearance", kAppearance));
        label = new CPropertyItem(PropertyKind::Text, "daq_channel_prop_label", "daq_channel_prop_label_desc",
                                  kLabel);
        label->SetText("EEG C3");
        group->AddSubItem(label);
        unit = new CPropertyItem(PropertyKind::Text, "daq_channel_prop_unit", "", kUnit);
        unit->SetText("uV");
        unit->SetReadOnly(true);
        group->AddSubItem(unit);
        zoom = new CPropertyItem(PropertyKind::Integer, "daq_channel_prop_curve_zoom", "", kZoom);
        zoom->SetRange(1, 64);
        zoom->SetInt(4);
        group->AddSubItem(zoom);
        reverse = new CPropertyItem(PropertyKind::Options, "daq_channel_prop_curve_reverse", "", kReverse);
        reverse->AddOption("vy7_yes");
        reverse->AddOption("vy7_no");
        reverse->SetText("vy7_no");
        group->AddSubItem(reverse);
        ticks = new CPropertyItem(PropertyKind::Check, "ui_gallery_check", "", kTicks);
        group->AddSubItem(ticks);
        list.resize(400, 300);
        list.show();
        // Labels of 1 to 24 characters only, as a channel label must be.
        list.SetChangeHandler([this](CPropertyItem& item, const QVariant& previous) {
            ++asked;
            lastPrevious = previous;
            if (item.GetData() == kLabel) {
                const auto length = item.GetText().size();
                return length >= 1 && length <= 24;
            }
            return !refuseAll;
        });
    }

    // Edits a row's value through its editor, as a user does.
    QWidget* OpenEditor(CPropertyItem* item) {
        QTreeWidget* tree = list.GetTree();
        tree->setCurrentItem(item, 1);
        tree->editItem(item, 1);
        const auto editors = tree->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        return editors.isEmpty() ? nullptr : editors.back();
    }
    void Commit(QWidget* editor) {
        QAbstractItemDelegate* delegate = list.GetTree()->itemDelegate();
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor);
    }

    CPropertyList list;
    CPropertyItem* label = nullptr;
    CPropertyItem* unit = nullptr;
    CPropertyItem* zoom = nullptr;
    CPropertyItem* reverse = nullptr;
    CPropertyItem* ticks = nullptr;
    int asked = 0;
    bool refuseAll = false;
    QVariant lastPrevious;
};

TEST_F(CPropertyListTest, TypedTextIsAskedAndRefusalRestoresThePreviousValue) {
    auto* edit = qobject_cast<QLineEdit*>(OpenEditor(label));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("A label that is far longer than allowed"));
    Commit(edit);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lastPrevious.toString(), QStringLiteral("EEG C3"));
    EXPECT_EQ(label->GetText(), "EEG C3");
    EXPECT_EQ(label->text(1), QStringLiteral("EEG C3"));

    edit = qobject_cast<QLineEdit*>(OpenEditor(label));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("EEG C4"));
    Commit(edit);
    EXPECT_EQ(label->GetText(), "EEG C4");
}

TEST_F(CPropertyListTest, AcceptedChangeIsAnnouncedAndRefusedIsNot) {
    int announced = 0;
    QObject::connect(&list, &CPropertyList::propertyChanged, &list, [&](CPropertyItem*) { ++announced; });
    EXPECT_TRUE(list.ChangeValue(zoom, 8LL));
    EXPECT_EQ(zoom->GetInt(), 8);
    refuseAll = true;
    EXPECT_FALSE(list.ChangeValue(zoom, 16LL));
    EXPECT_EQ(zoom->GetInt(), 8);
    EXPECT_EQ(zoom->text(1), QStringLiteral("8"));
    EXPECT_EQ(announced, 1);
}

TEST_F(CPropertyListTest, IntegerEditorRespectsTheRange) {
    auto* spin = qobject_cast<QSpinBox*>(OpenEditor(zoom));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 64);
    spin->setValue(100); // clamped by the editor
    Commit(spin);
    EXPECT_EQ(zoom->GetInt(), 64);
}

TEST_F(CPropertyListTest, OptionListStoresTheKeyAndShowsItsText) {
    auto* combo = qobject_cast<QComboBox*>(OpenEditor(reverse));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    combo->setCurrentIndex(0);
    Commit(combo);
    EXPECT_EQ(reverse->GetText(), "vy7_yes");
}

TEST_F(CPropertyListTest, ReadOnlyItemsOpenNoEditorAndRefuseChanges) {
    EXPECT_EQ(OpenEditor(unit), nullptr);
    EXPECT_FALSE(list.ChangeValue(unit, QStringLiteral("mV")));
    EXPECT_EQ(unit->GetText(), "uV");
    EXPECT_EQ(asked, 0);
}

TEST_F(CPropertyListTest, RefusedCheckClickUnticksAgain) {
    refuseAll = true;
    ticks->setCheckState(1, Qt::Checked); // what a click on the box does
    EXPECT_FALSE(ticks->IsChecked());
    EXPECT_EQ(ticks->checkState(1), Qt::Unchecked);
    refuseAll = false;
    ticks->setCheckState(1, Qt::Checked);
    EXPECT_TRUE(ticks->IsChecked());
}

TEST_F(CPropertyListTest, DescriptionAreaFollowsTheSelection) {
    list.SetCurSel(label);
    EXPECT_EQ(list.GetDescriptionName(), "daq_channel_prop_label");
    EXPECT_EQ(list.GetDescriptionText(), "daq_channel_prop_label_desc");
    EXPECT_EQ(list.FindItemByData(kColour), nullptr);
    EXPECT_EQ(list.FindItemByData(kReverse), reverse);
}

} // namespace
