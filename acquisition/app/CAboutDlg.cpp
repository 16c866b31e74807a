/*
 * Builds the About dialog in its constructor: a row with the program icon and version line, a flat
 * link button and an OK button. Clicking the link opens the site through the desktop, while OK
 * accepts and so ends the dialog. The widgets belong to the dialog by Qt's parent ownership, so
 * nothing is deleted by hand.
 */
#include "acquisition/app/CAboutDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace QEL::DAq {

CAboutDlg::CAboutDlg(QWidget* parent, const QString& site) : QDialog(parent) {
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About Acquisition"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    // Falls back to the style's computer icon when the application has set none.
    const QIcon programIcon =
        qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : qApp->windowIcon();
    icon->setPixmap(programIcon.pixmap(32, 32));
    row->addWidget(icon);
    auto* version = new QLabel(VersionLine(), this);
    version->setObjectName(QStringLiteral("version"));
    row->addWidget(version, 1);
    layout->addLayout(row);
    m_link = new QPushButton(site, this);
    m_link->setObjectName(QStringLiteral("site"));
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    // Only a web address is handed to the desktop.
    const QUrl url(site);
    // An ftp address or a text without a scheme leaves the button visible but disabled.
    m_link->setEnabled(url.isValid() &&
                       (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")));
    // The address is captured by value because the local url is gone when the click comes.
    connect(m_link, &QPushButton::clicked, this, [url]() { QDesktopServices::openUrl(url); });
    layout->addWidget(m_link);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

QString CAboutDlg::VersionLine() const {
    return QStringLiteral("Acquisition Version 1.0");
}

} // namespace QEL::DAq
