/*
 * Tests the parser of balloon texts, the drawing of the parsed lines and the tip window that shows
 * them. Parsed lines are flattened into one short string, so a table of cases can compare whole
 * layouts at a glance. Drawing is judged by the pixels of an image. The tip tests send their
 * events straight to the widgets, so they need neither a real mouse nor any waiting.
 */
#include "platform/ui/CBalloonHtml.h"
#include "platform/ui/CBalloonTip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <string>

using namespace QEL::UI;

namespace {

// One line per element: H heading text, T text, C centred text, R rule
// colour, _ empty line; runs of another colour in [colour:text].
std::string Describe(const std::vector<BalloonLine>& lines) {
    std::string out;
    for (const BalloonLine& line : lines) {
        if (!out.empty())
            out += "|";
        if (line.kind == BalloonLine::Kind::Rule) {
            out += "R:" + line.ruleColor.name().toStdString();
            continue;
        }
        // Has to be tested before front() is called on the runs below.
        if (line.runs.empty()) {
            out += "_";
            continue;
        }
        // The first run decides the letter for the whole line, and a heading wins over centring.
        out += line.runs.front().heading ? "H:" : line.centered ? "C:" : "T:";
        for (const BalloonRun& run : line.runs) {
            // Black is the default colour the tests give to Parse, so brackets mark the runs whose
            // colour was changed by a tag.
            if (run.color == Qt::black)
                out += run.text;
            else
                out += "[" + run.color.name().toStdString() + ":" + run.text + "]";
        }
    }
    return out;
}

TEST(CBalloonHtmlTest, ParsesTheSubsetOfBalloonTexts) {
    // A heading and a rule end their own line, so a <br> right after either adds an empty one: the
    // first case gives H, _, R, _, T. After plain text <br> merely ends the line, as in "A<BR/>B".
    const struct {
        const char* name;
        const char* html;
        const char* expected;
    } cases[] = {
        {"the balloon frame", "<h3>Height</h3><br><hr color=blue><br>30 to 300 cm",
         "H:Height|_|R:#0000ff|_|T:30 to 300 cm"},
        {"centred block", "<center>Title</center>body", "C:Title|T:body"},
        {"font colours, quoted or not", "<font color=red>R</font> and <font color='#00ff00'>G</font>",
         "T:[#ff0000:R] and [#00ff00:G]"},
        {"entities", "a &lt;all&gt; &amp; &#65;", "T:a <all> & A"},
        {"unknown tags stay visible", "keep <b>this</b>", "T:keep <b>this</b>"},
        {"blanks collapse", "  many   blanks\n here ", "T:many blanks here"},
        {"upper-case tags and a rule without colour", "A<BR/>B<HR>", "T:A|T:B|R:#808080"},
        {"an unclosed tag is text", "a < b", "T:a < b"},
    };
    // The case's name is added to the message, as a failure would otherwise not tell which row it
    // came from.
    for (const auto& c : cases)
        EXPECT_EQ(Describe(CBalloonHtml::Parse(c.html, Qt::black)), c.expected) << c.name;
}

TEST(CBalloonHtmlTest, RuleIsDrawnInItsColourAcrossTheText) {
    const CBalloonHtml html("<h3>Weight</h3><br><hr color=blue><br>1 to 500 kg", QApplication::font(),
                            Qt::black, 300);
    const QSize size = html.GetSize();
    ASSERT_GT(size.width(), 10);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    html.Draw(painter, QPoint(0, 0));
    painter.end();
    // Counts the pixel rows that are blue at the left edge, in the middle and at the right edge.
    // The text is black, so only the rule can match, and a count of 1 means it spans the full
    // width and is one pixel thick.
    int blueRows = 0;
    for (int y = 0; y < size.height(); ++y) {
        bool acrossTheWidth = true;
        for (int x : {0, size.width() / 2, size.width() - 1})
            acrossTheWidth = acrossTheWidth && image.pixelColor(x, y) == QColor(Qt::blue);
        blueRows += acrossTheWidth;
    }
    EXPECT_EQ(blueRows, 1);
}

TEST(CBalloonHtmlTest, LongTextsWrapAtTheMaximumWidth) {
    // 400 letters without a blank cannot fit into 200 pixels, so wrapping between words is not
    // enough and the word itself has to be broken.
    const std::string longText(400, 'x');
    const CBalloonHtml html("word " + longText, QApplication::font(), Qt::black, 200);
    EXPECT_LE(html.GetSize().width(), 200);
    EXPECT_GT(html.GetSize().height(), QFontMetrics(QApplication::font()).height() * 2);
}

// Gives each test a visible window with a line edit in it; the edit belongs to the window and goes
// with it.
class CBalloonTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_owner.resize(300, 200);
        m_edit = new QLineEdit(&m_owner);
        m_edit->setGeometry(20, 20, 120, 24);
        m_owner.show();
    }

    // Sends the event Qt sends when the mouse rests on a widget. sendEvent returns after it is
    // handled, so the tip's state can be checked right away.
    void Hover(QWidget* widget) {
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(widget, &help);
    }

    QWidget m_owner;
    QLineEdit* m_edit = nullptr;
};

TEST_F(CBalloonTipTest, ToolsShowOnHoverHideOnLeaveAndFollowTheSwitch) {
    CBalloonTip tip(&m_owner);
    tip.AddTool(m_edit, "<h3>Name</h3><br>1 to 48 characters");
    EXPECT_EQ(tip.GetToolCount(), 1);
    Hover(m_edit);
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.GetShownText(), "<h3>Name</h3><br>1 to 48 characters");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_edit, &leave);
    EXPECT_FALSE(tip.IsShown());

    tip.SetToolsEnabled(false);
    Hover(m_edit);
    EXPECT_FALSE(tip.IsShown());
    tip.SetToolsEnabled(true);
    // The tools are switched on again first, so that the missing balloon below is due to the
    // removal and not to the switch.
    tip.RemoveAllTools();
    Hover(m_edit);
    EXPECT_FALSE(tip.IsShown());
    EXPECT_EQ(tip.GetToolCount(), 0);
}

TEST_F(CBalloonTipTest, BalloonAtAPointHangsBelowItAndGoesOnTheNextKey) {
    CBalloonTip tip(&m_owner, BalloonIcon::Error);
    const QPoint point = m_edit->mapToGlobal(m_edit->rect().center());
    tip.ShowAt(point, "<h3>Height</h3><br><hr color=blue><br>30 to 300");
    ASSERT_TRUE(tip.IsShown());
    // The window's top edge lies exactly at the point's height, and the point is within its width.
    const QRect window = tip.GetWindow()->geometry();
    EXPECT_EQ(window.top(), point.y());
    EXPECT_TRUE(window.left() <= point.x() && point.x() <= window.right());

    // The key goes to the line edit, which was not added as a tool, so the tip has to notice keys
    // that are sent to other widgets.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(m_edit, &key);
    EXPECT_FALSE(tip.IsShown());
    EXPECT_TRUE(tip.GetShownText().empty());
}

TEST_F(CBalloonTipTest, DestroyedToolIsForgotten) {
    CBalloonTip tip(&m_owner);
    auto* other = new QLineEdit(&m_owner);
    tip.AddTool(other, "x");
    tip.AddTool(m_edit, "y");
    // Deleted without telling the tip, which must drop the entry by itself and keep the text of
    // the remaining tool.
    delete other;
    EXPECT_EQ(tip.GetToolCount(), 1);
    EXPECT_EQ(tip.GetToolText(m_edit), "y");
}

} // namespace
