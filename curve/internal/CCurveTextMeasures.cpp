/*
 * Measures a font once and answers later questions from the stored numbers until a different font
 * is passed in. Use must come before Width, which gives 0 for unknown texts while no font has been
 * measured.
 */
#include "curve/internal/CCurveTextMeasures.h"

#include <algorithm>

namespace QEL::VY7::Curve {

void CCurveTextMeasures::Use(const QFont& font) {
    if (m_metrics && m_font == font)
        return;
    m_font = font;
    m_metrics.emplace(font);
    m_sampleWidth = m_metrics->horizontalAdvance(QStringLiteral("1000.00"));
    m_height = m_metrics->height();
    m_widestChar = 0;
    for (const QChar c : QStringLiteral("0123456789-+.infa"))
        m_widestChar = std::max(m_widestChar, m_metrics->horizontalAdvance(c));
    // The stored widths belong to the previous font.
    m_widths.fill({});
}

int CCurveTextMeasures::Width(const QString& text) {
    const auto known = std::find_if(m_widths.begin(), m_widths.end(),
                                    [&text](const auto& entry) { return entry.first == text; });
    if (known != m_widths.end())
        return known->second;
    const int width = m_metrics ? m_metrics->horizontalAdvance(text) : 0;
    // The slots are reused in turn, so a fifth new text replaces the first.
    m_widths[m_nextWidth] = {text, width};
    m_nextWidth = (m_nextWidth + 1) % m_widths.size();
    return width;
}

} // namespace QEL::VY7::Curve
