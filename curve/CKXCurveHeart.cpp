/*
 * Lays single-letter tags over a waveform. The tags sit in one vector sorted by time, which lets
 * both drawing and hit testing use binary search. DrawTag measures the font and stores the letter
 * size, and IsPointInTag relies on that size, so a draw has to come first. AdjustSize renews the
 * font when the row height changes.
 */
#include "curve/CKXCurveHeart.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <memory>

namespace QEL::VY7::Curve {

using Element::CKXTag;

CKXCurveHeart::CKXCurveHeart(unsigned id, CKXContainer* window) : CKXCurve(id, window) {
    m_tagFont = MakeFont(30, QFont::Bold);
}

CKXCurve::CurveTypes CKXCurveHeart::GetType() const {
    return TypeHeart;
}

// The check also keeps a negative count from turning into a huge unsigned size, on which reserve
// would throw.
void CKXCurveHeart::ReserveTags(int count) {
    if (count > 0)
        m_tags.reserve(static_cast<std::size_t>(count));
}

// A tag no earlier than the last is appended without a search. Otherwise upper_bound places it
// after tags of equal time: adding 100 to 100, 200 puts it between the two.
CKXTag* CKXCurveHeart::AddTag(int h, int value, unsigned char tag, unsigned id) {
    const CKXTag item(h, value, tag, id);
    Touch(1);
    if (m_tags.empty() || h >= m_tags.back().GetHAxisValue()) {
        m_tags.push_back(item);
        return &m_tags.back();
    }
    auto it = std::upper_bound(m_tags.begin(), m_tags.end(), item, CKXTag::CompareByHAxisValue);
    return &*m_tags.insert(it, item);
}

// Removes the first tag with that id. An unknown id returns before Touch.
void CKXCurveHeart::RemoveTag(unsigned long id) {
    auto it = std::find_if(m_tags.begin(), m_tags.end(), [id](const CKXTag& t) { return t.GetID() == id; });
    if (it == m_tags.end())
        return;
    m_tags.erase(it);
    Touch(1);
}

void CKXCurveHeart::RemoveAllTag() {
    m_tags.clear();
    Touch(1);
}

// COLORREF keeps red in the low byte, so 0xFF0000 is blue and 0x0000FF is red; other letters are
// black.
COLORREF CKXCurveHeart::TagColor(unsigned char tag) {
    switch (tag) {
        case 'O':
        case 'o':
            return 0xFF0000;
        case 'S':
        case 'V':
        case 's':
        case 'v':
            return 0x0000FF;
        default:
            return 0;
    }
}

void CKXCurveHeart::DrawTag(QPainter* dc) {
    const QFontMetrics metrics(m_tagFont);
    m_tagWidth = metrics.averageCharWidth();
    m_tagHeight = metrics.height();
    dc->save();
    dc->setFont(m_tagFont);
    // The order by time allows starting at the first tag in view and stopping at the first one
    // past its end.
    auto it = std::lower_bound(m_tags.begin(), m_tags.end(), CKXTag(m_hAxisMin, 0, 0, 0),
                               CKXTag::CompareByHAxisValue);
    for (; it != m_tags.end() && it->GetHAxisValue() <= m_hAxisMax; ++it) {
        const int x = HAxisValueToPoint(it->GetHAxisValue());
        const int y = VAxisValueToPoint(it->GetVAxisValue());
        dc->setPen(CKXColor::ToQColor(TagColor(it->GetTag())));
        const QString letter(QChar::fromLatin1(static_cast<char>(it->GetTag())));
        // The letter stands on its point: with x 200, y 100, width 20 and height 40 the box starts
        // at 190 and spans 60 to 100.
        dc->drawText(
            QRect(x - m_tagWidth / 2, y - m_tagHeight, metrics.horizontalAdvance(letter), m_tagHeight),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, letter);
    }
    dc->restore();
}

CKXTag* CKXCurveHeart::IsPointInTag(QPoint p) {
    if (m_tagWidth <= 0 || m_tagHeight <= 0)
        return nullptr;
    const int t = HAxisPointToValue(p.x());
    // Finds the first tag later than the pointer. Just this one and its predecessor are tested,
    // the later one first.
    auto q = std::upper_bound(m_tags.begin(), m_tags.end(), CKXTag(t, 0, 0, 0), CKXTag::CompareByHAxisValue);
    auto hits = [&](const CKXTag& tag) {
        const int x = HAxisValueToPoint(tag.GetHAxisValue());
        const int y = VAxisValueToPoint(tag.GetVAxisValue());
        return p.x() >= x - m_tagWidth / 2 && p.x() < x + m_tagWidth / 2 && p.y() >= y - m_tagHeight &&
               p.y() < y;
    };
    if (q != m_tags.end() && hits(*q))
        return &*q;
    if (q != m_tags.begin() && hits(*std::prev(q)))
        return &*std::prev(q);
    return nullptr;
}

// Tags are drawn last so that the letters lie on top of the waveform.
void CKXCurveHeart::DrawCurve(QPainter* dc) {
    CKXCurve::DrawCurve(dc);
    DrawTag(dc);
}

void CKXCurveHeart::RemoveAllData() {
    CKXCurve::RemoveAllData();
    RemoveAllTag();
}

void CKXCurveHeart::AdjustSize() {
    CKXCurve::AdjustSize();
    const int h = m_drawRect.Height();
    // A height of 1000 gives size 20, while 500 would give 10 and is raised to 14.
    m_tagFont = MakeFont(std::max(14, h / 50), QFont::Bold);
}

CKXCurve* CKXCurveHeart::Clone(unsigned flags, CKXCurve* target) {
    if (!target)
        target = std::make_unique<CKXCurveHeart>(m_id, m_window).release();
    CKXCurve::Clone(flags, target);
    if (auto* heart = dynamic_cast<CKXCurveHeart*>(target)) {
        // The measured size goes along with the tags, so IsPointInTag works on the copy before its
        // first draw.
        heart->m_tags = m_tags;
        heart->m_tagWidth = m_tagWidth;
        heart->m_tagHeight = m_tagHeight;
    }
    return target;
}

} // namespace QEL::VY7::Curve
