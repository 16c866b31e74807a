#pragma once
// A waveform with beat tags: letters standing on the R waves.

#include "curve/CKXCurve.h"
#include "curve/CKXTag.h"
#include "curve/curve_export.h"

#include <vector>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXCurveHeart : public CKXCurve {
public:
    using CKXTag = Element::CKXTag;

    CKXCurveHeart(unsigned id, CKXContainer* window);

    using CKXCurve::DrawCurve;

    CurveTypes GetType() const override;
    virtual void ReserveTags(int count);
    // Kept sorted by time; returns the stored tag (valid until the tags change).
    virtual CKXTag* AddTag(int h, int value, unsigned char tag, unsigned id);
    virtual void RemoveTag(unsigned long id);
    virtual void RemoveAllTag();
    virtual void DrawTag(QPainter* dc);
    // Null before the first DrawTag (the tag size is unknown until then).
    virtual CKXTag* IsPointInTag(QPoint p);
    const std::vector<CKXTag>& GetTags() const { return m_tags; }

    void DrawCurve(QPainter* dc) override;
    void RemoveAllData() override;
    void AdjustSize() override;
    CKXCurve* Clone(unsigned flags, CKXCurve* target) override;

    // Text colour of a tag letter.
    static COLORREF TagColor(unsigned char tag);

protected:
    std::vector<CKXTag> m_tags;
    QFont m_tagFont;
    int m_tagWidth = 0;
    int m_tagHeight = 0;
};

} // namespace QEL::VY7::Curve
