#pragma once
// StudyDesk's About box: the program's name and what it is, and OK. The
// text wraps at the box's width and the box grows to hold all of it, so
// nothing of it is cut whatever the language and the font.

#include <QDialog>

class QLabel;

namespace QEL::VY7::StudyDesk {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* GetTextLabel() const { return m_text; }

private:
    QLabel* m_text = nullptr;
};

} // namespace QEL::VY7::StudyDesk
