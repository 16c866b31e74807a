#pragma once
// The small HTML subset of balloon and hover-help texts, parsed, laid out and
// drawn: <h3>…</h3> (a bold heading line), <br>, <hr color=…> (a coloured
// rule across the balloon), <center>…</center>, <font color=…>…</font>, and
// the entities &lt; &gt; &amp; &quot; &nbsp; &#N;. Runs of blanks collapse to
// one, as in HTML. Any other tag is shown as the text it is, so a mistyped
// language text stays visible instead of vanishing.

#include "platform/ui/platformui_export.h"

#include <QColor>
#include <QFont>
#include <QSize>

#include <string>
#include <vector>

class QPainter;
class QPoint;

namespace QEL::UI {

struct BalloonRun {
    std::string text;
    QColor color;
    bool heading = false;
};

struct BalloonLine {
    enum class Kind { Text, Rule };
    Kind kind = Kind::Text;
    bool centered = false;
    QColor ruleColor;
    std::vector<BalloonRun> runs;
};

class PLATFORMUI_EXPORT CBalloonHtml {
public:
    // Splits the text into lines; `textColor` is the colour outside <font>.
    static std::vector<BalloonLine> Parse(const std::string& html, const QColor& textColor);

    // Lays the text out, wrapping lines longer than `maxWidth` pixels.
    CBalloonHtml(const std::string& html, const QFont& font, const QColor& textColor, int maxWidth);

    const std::vector<BalloonLine>& GetLines() const { return m_lines; }
    QSize GetSize() const { return m_size; }
    // Draws the laid-out text with its top-left corner at `topLeft`.
    void Draw(QPainter& painter, const QPoint& topLeft) const;

    static constexpr int kRuleHeight = 7;

private:
    int LineHeight(const BalloonLine& line, int width) const;

    std::vector<BalloonLine> m_lines;
    QFont m_font;
    QFont m_headingFont;
    QSize m_size;
};

} // namespace QEL::UI
