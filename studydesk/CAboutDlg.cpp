/*
 * Builds the whole box in its constructor: an icon beside a bold name over a wrapped text, and an
 * OK button that closes it through accept. The texts are looked up there once, so a change of
 * language shows only in a box made afterwards.
 */
#include "studydesk/CAboutDlg.h"

#include "platform/langpack/CQelLangPack.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace QEL::VY7::StudyDesk {

namespace {

QString Text(const char* key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("about"));
    setWindowTitle(Text("studydesk_about_title"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(Text("STUDYDESK_TITLE"), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    texts->addWidget(name);
    m_text = new QLabel(Text("studydesk_about_text"), this);
    m_text->setWordWrap(true);
    // Wide enough to read as lines; the height follows from the wrapped text.
    m_text->setMinimumWidth(360);
    texts->addWidget(m_text);
    // Stretch 1 gives the text column the spare width, while the icon keeps its own.
    row->addLayout(texts, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text("vy7_ok"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The box takes the layout's size hint and follows it, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace QEL::VY7::StudyDesk
