/*
 * Tests the grid through its public calls and through the mouse and editor events a user would
 * cause: sorting, editing in place, filtering, inserting rows and finding the current one. Each
 * test starts from the same three rows in a visible grid. Sorting and inserting move rows, so the
 * tests recognise a row by the number attached to it, not by its index.
 */
#include "platform/ui/CGrid.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "platform/ui/CColorButton.h"

using namespace QEL::UI;

namespace {

class CGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_grid.AddColumn({"ui_gallery_col_name", 120, Qt::AlignLeft | Qt::AlignVCenter, GridSortOrder::Text,
                          GridEditKind::Text});
        m_grid.AddColumn({"ui_gallery_col_count", 60, Qt::AlignRight | Qt::AlignVCenter,
                          GridSortOrder::Integer, GridEditKind::Integer});
        m_grid.AddColumn(
            {"ui_gallery_col_color", 80, Qt::AlignCenter, GridSortOrder::Text, GridEditKind::Color});
        // The values are chosen so that wrong sorting shows. As text the counts would run 100, 20,
        // 9, and the small "a" of "arousal" would put it behind "Spindle" if case mattered.
        const struct {
            const char* name;
            long long count;
            std::uintptr_t data;
        } rows[] = {{"Spindle", 9, 109}, {"arousal", 100, 110}, {"Apnea", 20, 111}};
        for (const auto& row : rows) {
            const int at = m_grid.AddRow(row.data);
            m_grid.SetText(at, 0, row.name);
            m_grid.SetInt(at, 1, row.count);
            m_grid.SetColor(at, 2, Qt::red);
        }
        // Size and visibility matter to the tests that click on cells and headers by position.
        m_grid.resize(400, 200);
        m_grid.show();
    }

    // Lists the names in the present row order, including rows hidden by a filter.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int row = 0; row < m_grid.GetRowCount(); ++row)
            names.push_back(m_grid.GetText(row, 0));
        return names;
    }

    // The table places a cell's editor directly in its viewport, and the last child there is the
    // one just opened. Gives null when there is none.
    QWidget* OpenEditor(int row, int column) {
        QTableWidget* table = m_grid.GetTable();
        table->editItem(table->item(row, column));
        const auto editors = table->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        return editors.isEmpty() ? nullptr : editors.back();
    }

    CGrid m_grid;
};

TEST_F(CGridTest, IntegerColumnsSortByNumberAndTextColumnsIgnoreCase) {
    m_grid.Sort(1, Qt::AscendingOrder);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Spindle", "Apnea", "arousal"})); // 9 < 20 < 100
    m_grid.Sort(0, Qt::AscendingOrder);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Apnea", "arousal", "Spindle"}));
    // User data travels with its row.
    EXPECT_EQ(m_grid.GetRowData(0), 111u);
    EXPECT_EQ(m_grid.FindRowByData(109), 2);
}

TEST_F(CGridTest, HeaderClicksSortOneWayThenTheOther) {
    QHeaderView* header = m_grid.GetTable()->horizontalHeader();
    // Clicks 5 pixels inside the header of column 1, far enough from its edge not to start a
    // resize.
    const auto click = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 5, 5));
    };
    click();
    EXPECT_EQ(m_grid.GetInt(0, 1), 9);
    EXPECT_EQ(m_grid.GetInt(2, 1), 100);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click();
    EXPECT_EQ(m_grid.GetInt(0, 1), 100);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click();
    EXPECT_EQ(m_grid.GetInt(0, 1), 9);
    // A row added later takes its place when the sort runs again.
    const int added = m_grid.AddRow(120);
    // The third click left the order ascending, and 1 is below 9, so the new row moves to the top
    // once Resort runs.
    m_grid.SetInt(added, 1, 1);
    m_grid.Resort();
    EXPECT_EQ(m_grid.GetRowData(0), 120u);
}

TEST_F(CGridTest, IntegerCellEditsInPlace) {
    int edited = 0;
    QObject::connect(&m_grid, &CGrid::cellEdited, &m_grid, [&](int, int column) { edited += column == 1; });
    auto* spin = qobject_cast<QSpinBox*>(OpenEditor(0, 1));
    ASSERT_NE(spin, nullptr);
    spin->setValue(42);
    // Setting the spin box alone stores nothing; this signal makes the view write the value to the
    // cell, as it does when a user ends the edit.
    Q_EMIT m_grid.GetTable()->itemDelegate()->commitData(spin);
    EXPECT_EQ(m_grid.GetInt(0, 1), 42);
    EXPECT_EQ(edited, 1);
}

TEST_F(CGridTest, ColourCellEditsThroughTheColourButton) {
    auto* button = qobject_cast<CColorButton*>(OpenEditor(1, 2));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetColor(), QColor(Qt::red));
    button->SetColor(Qt::blue); // commits at once
    EXPECT_EQ(m_grid.GetColor(1, 2), QColor(Qt::blue));
}

TEST_F(CGridTest, FilterRowHidesRowsThatDoNotMatch) {
    m_grid.EnableFilterRow(true);
    // Case is ignored: "A" is found in "arousal" and "Apnea" but not in "Spindle".
    m_grid.SetFilter(0, "A");
    EXPECT_FALSE(m_grid.IsRowHidden(m_grid.FindRowByData(110)));
    EXPECT_FALSE(m_grid.IsRowHidden(m_grid.FindRowByData(111)));
    EXPECT_TRUE(m_grid.IsRowHidden(m_grid.FindRowByData(109)));
    // A row must match every filter that is set. "arousal" still passes the first one, but its
    // count of 100 has no 2 in it, while Apnea's 20 has.
    m_grid.SetFilter(1, "2");
    EXPECT_TRUE(m_grid.IsRowHidden(m_grid.FindRowByData(110)));
    // Switching the row off shows all rows again, although both filter texts were left in place.
    m_grid.EnableFilterRow(false);
    for (int row = 0; row < m_grid.GetRowCount(); ++row)
        EXPECT_FALSE(m_grid.IsRowHidden(row));
}

TEST_F(CGridTest, InsertedRowsTakeTheirPlaceAndMeetTheFilter) {
    // Delta goes in at 0, giving Delta, Spindle, arousal, Apnea; Beta at 2 then lands before
    // arousal. Index 99 is past the end, so Zeta is appended as row 5.
    const int first = m_grid.InsertRow(0, 200);
    m_grid.SetText(first, 0, "Delta");
    const int middle = m_grid.InsertRow(2, 201);
    m_grid.SetText(middle, 0, "Beta");
    m_grid.SetText(m_grid.InsertRow(99, 202), 0, "Zeta");
    // Returns the index of the first new row: six rows were there, so the two new ones are 6 and
    // 7.
    const int added = m_grid.AddRows({300, 301});
    EXPECT_EQ(added, 6);
    EXPECT_EQ(m_grid.GetRowData(7), 301u);
    // The higher index goes first; removing row 6 first would shift the other one down to 6.
    m_grid.RemoveRow(7);
    m_grid.RemoveRow(6);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Delta", "Spindle", "Beta", "arousal", "Apnea", "Zeta"}));
    EXPECT_EQ(m_grid.GetRowData(2), 201u);
    m_grid.EnableFilterRow(true);
    // Delta, Beta and Zeta contain "ta". Gamma does not, so it is hidden as soon as its text is
    // set, without the filter being set again.
    m_grid.SetFilter(0, "ta");
    const int late = m_grid.InsertRow(1, 203);
    m_grid.SetText(late, 0, "Gamma");
    EXPECT_TRUE(m_grid.IsRowHidden(late));
    EXPECT_FALSE(m_grid.IsRowHidden(m_grid.FindRowByData(201)));
    m_grid.SetFilter(0, "");
    EXPECT_FALSE(m_grid.IsRowHidden(late));
}

TEST_F(CGridTest, ClickedRowIsCurrentAfterSortingAndDoubleClickNamesTheCell) {
    m_grid.Sort(1, Qt::DescendingOrder); // arousal, Apnea, Spindle
    QTableWidget* table = m_grid.GetTable();
    EXPECT_EQ(m_grid.GetCurrentRow(), -1);
    // The cell's place is asked for after the sort. Descending counts are 100, 20, 9, so row 2 is
    // Spindle with data 109.
    const QRect cell = table->visualItemRect(table->item(2, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(m_grid.GetCurrentRow(), 2);
    EXPECT_EQ(m_grid.GetRowData(m_grid.GetCurrentRow()), 109u);

    int clickedRow = -1;
    int clickedColumn = -1;
    QObject::connect(&m_grid, &CGrid::itemDoubleClicked, &m_grid, [&](int row, int column) {
        clickedRow = row;
        clickedColumn = column;
    });
    const QRect other = table->visualItemRect(table->item(1, 1));
    // A press and a release come before the double click, as they do from a real mouse.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, other.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, other.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(clickedRow, 1);
    EXPECT_EQ(clickedColumn, 1);
    EXPECT_EQ(m_grid.GetRowData(clickedRow), 111u);
}

TEST_F(CGridTest, RowHiddenByTheFilterIsNotCurrentAndThePromptIsTheCallers) {
    m_grid.SetCurrentRow(m_grid.FindRowByData(109));
    EXPECT_EQ(m_grid.GetCurrentRow(), m_grid.FindRowByData(109));
    m_grid.EnableFilterRow(true);
    // Hides the Spindle row that is current, after which the grid reports no current row rather
    // than a hidden one.
    m_grid.SetFilter(0, "Apn");
    EXPECT_EQ(m_grid.GetCurrentRow(), -1);

    // A filter field is named "filter" plus its column's index, so this is the field over the
    // counts.
    auto* filter = m_grid.findChild<QLineEdit*>(QStringLiteral("filter1"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("ui_grid_filter")); // the key without a language
    m_grid.SetFilterPrompt("<all>");
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("<all>"));
    // An empty prompt brings back the default one; it does not leave the field without a prompt.
    m_grid.SetFilterPrompt("");
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("ui_grid_filter"));
}

TEST_F(CGridTest, FilterFieldsStayOverTheirColumnsWhenTheGridScrolls) {
    // Makes nine columns with a total width of 120 + 60 + 80 + 6 * 150 = 1160 pixels, far more
    // than the 300 the grid gets below.
    for (int i = 0; i < 6; ++i)
        m_grid.AddColumn(
            {"ui_gallery_col_name", 150, Qt::AlignLeft, GridSortOrder::Text, GridEditKind::ReadOnly});
    m_grid.EnableFilterRow(true);
    m_grid.resize(300, 200);
    QTableWidget* table = m_grid.GetTable();
    QHeaderView* header = table->horizontalHeader();
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    // Lets pending layout work finish before positions are compared.
    QCoreApplication::processEvents();
    ASSERT_GT(table->horizontalScrollBar()->value(), 0);
    // Covers a column near each end and one between. sectionViewportPosition turns negative for a
    // column scrolled off to the left, and the field has to follow it there.
    for (int column : {1, 5, 8}) {
        auto* filter = m_grid.findChild<QLineEdit*>(QStringLiteral("filter%1").arg(column));
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->x(), table->frameWidth() + header->sectionViewportPosition(column)) << column;
        EXPECT_EQ(filter->width(), header->sectionSize(column)) << column;
    }
}

TEST_F(CGridTest, ReadOnlyColumnsDoNotEdit) {
    // A grid of its own, because the fixture's three columns can all be edited.
    CGrid plain;
    plain.AddColumn({"ui_gallery_col_name", 100, Qt::AlignLeft, GridSortOrder::Text, GridEditKind::ReadOnly});
    const int row = plain.AddRow(5);
    plain.SetText(row, 0, "fixed");
    EXPECT_FALSE(plain.GetTable()->item(row, 0)->flags() & Qt::ItemIsEditable);
}

} // namespace
