#pragma once
// The report's progress window: a borderless white strip with a turning
// animation and one line of text. It takes no focus and shows in no task
// bar. It lives on the GUI thread; CLoadingTool drives it.

#include "reportkit/reportkit_export.h"

#include <QTimer>
#include <QWidget>

namespace QEL::VY7::Report {

class REPORTKIT_EXPORT CLoadingDlg : public QWidget {
    Q_OBJECT
public:
    explicit CLoadingDlg(QWidget* parent = nullptr);
    ~CLoadingDlg() override;

    // Takes the text and paints it before returning.
    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }
    // The animation's current frame (it moves on while the GUI thread runs).
    int GetFrame() const { return m_frame; }

    static constexpr int kFrames = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_text;
    QTimer m_animation;
    int m_frame = 0;
};

} // namespace QEL::VY7::Report
