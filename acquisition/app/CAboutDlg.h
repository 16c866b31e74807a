#pragma once
// The About box of the acquisition: the program's icon, its version line, OK
// and a link button to the maker's web site.

#include "acquisition/app/acquisitionapp_export.h"

#include <QDialog>
#include <QString>

class QPushButton;

namespace QEL::DAq {

class ACQUISITIONAPP_EXPORT CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // The maker's site the link button opens.
    static constexpr const char* kMakerSite = "https://www.kestrov-sleep.com";

    explicit CAboutDlg(QWidget* parent = nullptr, const QString& site = QString::fromLatin1(kMakerSite));

    QPushButton* LinkButton() const { return m_link; }
    QString VersionLine() const;

private:
    QPushButton* m_link = nullptr;
};

} // namespace QEL::DAq
