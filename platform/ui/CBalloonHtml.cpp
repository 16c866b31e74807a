/*
 * Turns a small subset of HTML into lines of coloured text runs and rules, then measures and
 * paints them. CParser walks the text once, applying tags to its heading, centering and colour
 * state and adding characters to the current line. The constructor lays the lines out to find the
 * final size, and Draw repeats the layout at that width. LineHeight and Draw must agree on the
 * height of each kind of line, or the painting would leave the measured size.
 */
#include "platform/ui/CBalloonHtml.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace QEL::UI {

namespace {

constexpr double kHeadingScale = 1.17;
const QColor kDefaultRuleColor(128, 128, 128);

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The value of `name=value` inside a tag's text ("color=blue", "color='#f00'").
std::string Attribute(const std::string& tag, const std::string& name) {
    // The search runs on the lower-case copy, but the value is cut from the original so its case
    // survives. Lower works byte by byte, so positions match in both.
    const std::string lower = Lower(tag);
    std::size_t at = 0;
    while ((at = lower.find(name, at)) != std::string::npos) {
        // The name must follow a blank, so bgcolor=red does not count as color.
        const bool startsWord = at > 0 && IsBlank(lower[at - 1]);
        std::size_t i = at + name.size();
        while (i < lower.size() && IsBlank(lower[i]))
            ++i;
        if (!startsWord || i >= lower.size() || lower[i] != '=') {
            at += name.size();
            continue;
        }
        ++i;
        while (i < tag.size() && IsBlank(tag[i]))
            ++i;
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            // Without a closing quote the value runs to the end of the tag.
            const std::size_t end = tag.find(tag[i], i + 1);
            return tag.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        }
        std::size_t end = i;
        // Stopping at a slash keeps the end of a self-closing tag out of the value: color=blue/
        // gives blue.
        while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '/')
            ++end;
        return tag.substr(i, end - i);
    }
    return {};
}

// UTF-8 of one code point.
std::string Utf8(unsigned long code) {
    const char32_t point = static_cast<char32_t>(code);
    return QString::fromUcs4(&point, 1).toStdString();
}

// An entity starting at `i` ('&'); sets `length` to its size in the text.
bool Entity(const std::string& html, std::size_t i, std::string& text, std::size_t& length) {
    const std::size_t end = html.find(';', i);
    // This leaves at most seven characters between the ampersand and the semicolon, so a numeric
    // entity has six digits at most and stoul cannot overflow.
    if (end == std::string::npos || end - i > 8)
        return false;
    const std::string name = html.substr(i + 1, end - i - 1);
    static const struct {
        const char* name;
        const char* text;
    } kNamed[] = {{"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"nbsp", "\xC2\xA0"}};
    for (const auto& entity : kNamed) {
        if (name == entity.name) {
            text = entity.text;
            length = end - i + 1;
            return true;
        }
    }
    if (name.size() > 1 && name[0] == '#' &&
        std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        const unsigned long code = std::stoul(name.substr(1));
        if (code == 0 || code > 0x10FFFF)
            return false;
        text = Utf8(code);
        length = end - i + 1;
        return true;
    }
    return false;
}

class CParser {
public:
    explicit CParser(const QColor& textColor) { m_colors.push_back(textColor); }

    // A tag or entity that is not recognised is not dropped: its first character is added as
    // ordinary text and the scan moves on by one, so the source shows up literally.
    std::vector<BalloonLine> Run(const std::string& html) {
        std::size_t i = 0;
        while (i < html.size()) {
            const char c = html[i];
            if (c == '<') {
                const std::size_t end = html.find('>', i);
                if (end != std::string::npos && Tag(html.substr(i + 1, end - i - 1))) {
                    i = end + 1;
                    continue;
                }
            } else if (c == '&') {
                std::string text;
                std::size_t length = 0;
                if (Entity(html, i, text, length)) {
                    Append(text);
                    i += length;
                    continue;
                }
            }
            if (IsBlank(c)) {
                Blank();
            } else {
                // Bytes are added singly, yet a multi-byte UTF-8 character stays whole, because
                // colour and heading change only at tags and its bytes therefore land in the same
                // run.
                Append(std::string(1, c));
            }
            ++i;
        }
        EndLine(false);
        return std::move(m_lines);
    }

private:
    // True when the tag is one of the subset (and has been applied).
    bool Tag(const std::string& inside) {
        // The search for the end of the name starts at position 1, so the slash of a closing tag
        // stays in it: "/font" remains "/font", while "br/" becomes "br".
        std::string name = Lower(inside.substr(0, inside.find_first_of(" \t\r\n/", 1)));
        const bool selfClosing = !inside.empty() && inside.back() == '/';
        if (name == "br") {
            EndLine(true);
        } else if (name == "hr") {
            EndLine(false);
            BalloonLine rule;
            rule.kind = BalloonLine::Kind::Rule;
            const QColor color(QString::fromStdString(Attribute(inside, "color")));
            rule.ruleColor = color.isValid() ? color : kDefaultRuleColor;
            m_lines.push_back(rule);
        } else if (name == "h3" && !selfClosing) {
            EndLine(false);
            m_heading = true;
        } else if (name == "/h3") {
            EndLine(false);
            m_heading = false;
        } else if (name == "center" && !selfClosing) {
            EndLine(false);
            ++m_centerDepth;
        } else if (name == "/center") {
            EndLine(false);
            m_centerDepth = std::max(0, m_centerDepth - 1);
        } else if (name == "font" && !selfClosing) {
            const QColor color(QString::fromStdString(Attribute(inside, "color")));
            // An unusable colour repeats the current one, so that the closing tag still has an
            // entry of its own to remove.
            m_colors.push_back(color.isValid() ? color : m_colors.back());
        } else if (name == "/font") {
            // The first entry is the base text colour and stays, which keeps m_colors.back() valid
            // however many closing tags follow.
            if (m_colors.size() > 1)
                m_colors.pop_back();
        } else {
            return false;
        }
        return true;
    }

    void Blank() {
        // Blanks at the start of a line vanish and later ones collapse into one, even across a
        // change of colour. A non-breaking space arrives through Append and is kept.
        if (m_line.runs.empty())
            return;
        const std::string& last = m_line.runs.back().text;
        if (!last.empty() && last.back() != ' ')
            Append(" ");
    }

    void Append(const std::string& text) {
        // The first text of a line decides whether it is centered.
        if (m_line.runs.empty())
            m_line.centered = m_centerDepth > 0;
        const QColor& color = m_colors.back();
        // Text with the same colour and heading state joins the last run, so a run ends only where
        // the look changes.
        if (m_line.runs.empty() || m_line.runs.back().color != color ||
            m_line.runs.back().heading != m_heading)
            m_line.runs.push_back({std::string(), color, m_heading});
        m_line.runs.back().text += text;
    }

    // Ends the current line; an empty one counts only for a forced end (<br>).
    void EndLine(bool force) {
        if (!m_line.runs.empty()) {
            // Drops the blank that Blank may have left at the end. If that blank was a run of its
            // own, as with a differently coloured space, the empty run goes too.
            std::string& last = m_line.runs.back().text;
            if (!last.empty() && last.back() == ' ')
                last.pop_back();
            if (last.empty())
                m_line.runs.pop_back();
        }
        if (!m_line.runs.empty() || force)
            m_lines.push_back(m_line);
        m_line = BalloonLine();
    }

    std::vector<BalloonLine> m_lines;
    BalloonLine m_line;
    std::vector<QColor> m_colors;
    bool m_heading = false;
    int m_centerDepth = 0;
};

// Lays one text line out at `width`; returns its height.
int LayoutText(QTextLayout& layout, const BalloonLine& line, const QFont& font, const QFont& heading,
               int width) {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const BalloonRun& run : line.runs) {
        const QString part = QString::fromStdString(run.text);
        QTextLayout::FormatRange range;
        // Positions count UTF-16 units of the QString and not bytes of the run: an e with an acute
        // accent takes two bytes in UTF-8 but advances the range by one.
        range.start = static_cast<int>(text.size());
        range.length = static_cast<int>(part.size());
        range.format.setFont(run.heading ? heading : font);
        range.format.setForeground(run.color);
        formats.append(range);
        text += part;
    }
    layout.setText(text);
    layout.setFont(font);
    layout.setFormats(formats);
    QTextOption option(line.centered ? Qt::AlignHCenter : Qt::AlignLeft);
    // A word wider than the line is broken inside rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        // The width has to be set before the height is read, since it decides how much text the
        // row takes. createLine returns an invalid row once the text is used up.
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(y));
}

} // namespace

std::vector<BalloonLine> CBalloonHtml::Parse(const std::string& html, const QColor& textColor) {
    return CParser(textColor).Run(html);
}

CBalloonHtml::CBalloonHtml(const std::string& html, const QFont& font, const QColor& textColor, int maxWidth)
    : m_lines(Parse(html, textColor)), m_font(font), m_headingFont(font) {
    m_headingFont.setBold(true);
    // A font sized in pixels reports a point size of -1, so the scale is then applied to the
    // pixels: 12 px becomes 14.04, rounded to 14.
    if (font.pointSizeF() > 0)
        m_headingFont.setPointSizeF(font.pointSizeF() * kHeadingScale);
    else
        m_headingFont.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * kHeadingScale)));
    // The first pass wraps at maxWidth and takes the widest row, the second measures heights at
    // that width. With rows of 80 and 120 and a limit of 200, the balloon is 120 wide. Rules and
    // empty lines do not widen it.
    int width = 0;
    for (const BalloonLine& line : m_lines) {
        if (line.kind != BalloonLine::Kind::Text || line.runs.empty())
            continue;
        QTextLayout layout;
        LayoutText(layout, line, m_font, m_headingFont, maxWidth);
        for (int i = 0; i < layout.lineCount(); ++i)
            width = std::max(width, static_cast<int>(std::ceil(layout.lineAt(i).naturalTextWidth())));
    }
    // The lower bound of 1 gives the layout a usable width when there is no text at all.
    width = std::max(std::min(width, maxWidth), 1);
    int height = 0;
    for (const BalloonLine& line : m_lines)
        height += LineHeight(line, width);
    m_size = QSize(width, height);
}

int CBalloonHtml::LineHeight(const BalloonLine& line, int width) const {
    if (line.kind == BalloonLine::Kind::Rule)
        return kRuleHeight;
    if (line.runs.empty())
        return QFontMetrics(m_font).height() / 2;
    QTextLayout layout;
    return LayoutText(layout, line, m_font, m_headingFont, width);
}

void CBalloonHtml::Draw(QPainter& painter, const QPoint& topLeft) const {
    int y = topLeft.y();
    for (const BalloonLine& line : m_lines) {
        if (line.kind == BalloonLine::Kind::Rule) {
            painter.setPen(QPen(line.ruleColor, 1));
            const int middle = y + kRuleHeight / 2;
            // The end point is part of the line, hence the minus one to stay within the width.
            painter.drawLine(topLeft.x(), middle, topLeft.x() + m_size.width() - 1, middle);
            y += kRuleHeight;
        } else if (line.runs.empty()) {
            y += QFontMetrics(m_font).height() / 2;
        } else {
            QTextLayout layout;
            const int height = LayoutText(layout, line, m_font, m_headingFont, m_size.width());
            layout.draw(&painter, QPointF(topLeft.x(), y));
            y += height;
        }
    }
}

} // namespace QEL::UI
