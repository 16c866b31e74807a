#pragma once
// The window of a balloon tip: a rounded box with a stem, an icon at the
// left and the laid-out text beside it. It never takes the focus.

#include "platform/ui/CBalloonHtml.h"
#include "platform/ui/CBalloonTip.h"

#include <QIcon>
#include <QWidget>

#include <memory>
#include <string>

namespace QEL::UI {

class CBalloonWindow : public QWidget {
    Q_OBJECT
public:
    explicit CBalloonWindow(QWidget* parent);

    // Lays the text out and places the window so the stem's tip is at
    // `screenPoint` (below it when there is room on that screen, else above).
    void Open(const std::string& html, BalloonIcon icon, const QPoint& screenPoint);
    // Where the stem's tip lies, in window coordinates.
    QPoint GetStemTip() const { return m_stemTip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<CBalloonHtml> m_text;
    QIcon m_icon;
    bool m_stemUp = true;
    QPoint m_stemTip;
    QRect m_box;
};

} // namespace QEL::UI
