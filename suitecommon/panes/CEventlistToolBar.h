#pragma once
// The event list's toolbar: show or hide all types (its text beside the
// picture) and the export, on a strip of four 16 x 15 pictures drawn here
// (0 every type shown, 1 export, 2 and 3 spare and some types hidden).

#include "suitecommon/suitecommon_export.h"

#include <QToolBar>

class QAction;

class SUITECOMMON_EXPORT CEventlistToolBar : public QToolBar {
    Q_OBJECT
public:
    static constexpr int ID_CHECK_ALL = 32775;
    static constexpr int ID_OUTPUT_EVENTS = 32772;
    static constexpr int kImageWidth = 16;
    static constexpr int kImageHeight = 15;

    explicit CEventlistToolBar(QWidget* parent = nullptr);

    QAction* GetCheckAllAction() const { return m_checkAll; }
    QAction* GetOutputAction() const { return m_output; }
    // Picture 0 to 3 of the strip on the check-all button.
    void SetCheckAllImage(int image);
    int GetCheckAllImage() const { return m_checkAllImage; }
    // Texts and tips in the current language.
    void UpdateTexts();

    static QPixmap ImageStrip();
    static QIcon Image(int index);

private:
    QAction* m_checkAll = nullptr;
    QAction* m_output = nullptr;
    int m_checkAllImage = 0;
};
