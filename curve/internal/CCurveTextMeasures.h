#pragma once
// What a curve's value labels measure of their font, kept between sweeps:
// each sweep draws every row's labels, and measuring shapes text.

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace QEL::VY7::Curve {

class CCurveTextMeasures {
public:
    // Measures `font` unless it is the font measured last.
    void Use(const QFont& font);
    // The width of a typical label, "1000.00".
    int SampleWidth() const { return m_sampleWidth; }
    int Height() const { return m_height; }
    // Labels are numbers (or inf, nan): their widest character bounds their width.
    int WidestChar() const { return m_widestChar; }
    // A label stays under the sweep for many strips: the last few widths are kept.
    int Width(const QString& text);

private:
    QFont m_font;
    std::optional<QFontMetrics> m_metrics; // of m_font, once measured
    int m_sampleWidth = 0;
    int m_height = 0;
    int m_widestChar = 0;
    std::array<std::pair<QString, int>, 4> m_widths;
    std::size_t m_nextWidth = 0;
};

} // namespace QEL::VY7::Curve
