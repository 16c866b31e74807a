#pragma once
// A ribbon button that paints a small red badge with a short white text (a
// count such as "7", "12" or "999+") over the top-right corner of its image.
// An empty text draws no badge. The ribbon creates one for the element kind
// RibbonElementKind::TipButton; CRibbonElement::SetTipText sets its text.

#include "platform/ui/platformui_export.h"

#include <QFont>
#include <QRect>
#include <QToolButton>

#include <string>

namespace QEL::VY7::Control {

class PLATFORMUI_EXPORT CRibbonTipButton : public QToolButton {
    Q_OBJECT
public:
    // Where the badge goes for a text of `characters` characters whose
    // measured size is `textSize`, over the image rectangle `image`: one
    // character gets a circle of radius 7 centred at (right - 6, top + 5),
    // more characters a rectangle with corners of radius 2 centred 7 pixels
    // left of the image's right edge.
    struct Badge {
        bool circle = false;
        QRect shape; // the circle's bounding square or the rounded rectangle
        QRect text;
    };
    static Badge ComputeBadge(const QRect& image, const QSize& textSize, int characters);

    explicit CRibbonTipButton(QWidget* parent = nullptr);

    void SetTipText(const std::string& text);
    const std::string& GetTipText() const { return m_tipText; }
    // The rectangle the button's image is drawn in.
    QRect GetImageRect() const;
    const QFont& GetBadgeFont() const { return m_badgeFont; }

    static constexpr int kCircleRadius = 7;
    static constexpr int kCornerRadius = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_tipText;
    QFont m_badgeFont;
};

} // namespace QEL::VY7::Control
