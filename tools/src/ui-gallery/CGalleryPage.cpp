/*
 * Fills a property page with a caption and three controls, and marks the page modified when one of
 * them changes. OnApply only prints the caption and reports success, so the sheet's Apply can be
 * watched on the console.
 */
#include "CGalleryPage.h"

#include "platform/langpack/CQelLangPack.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <cstdio>

CGalleryPage::CGalleryPage(const std::string& captionKey, QWidget* parent)
    : CPropertyPage(captionKey, parent) {}

void CGalleryPage::OnInitPage() {
    auto* form = new QFormLayout(this);
    auto* title = new QLabel(QString::fromStdString(GetCaption()), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    form->addRow(title);
    auto* threshold = new QSpinBox(this);
    threshold->setRange(0, 100);
    threshold->setValue(3);
    form->addRow(QString::fromStdString(QEL::LANGPACK::Tr("ui_gallery_threshold")), threshold);
    auto* name = new QLineEdit(QStringLiteral("Default"), this);
    form->addRow(QString::fromStdString(QEL::LANGPACK::Tr("ui_gallery_col_name")), name);
    auto* enabled = new QCheckBox(QString::fromStdString(QEL::LANGPACK::Tr("ui_gallery_check")), this);
    form->addRow(enabled);
    // Connected after the start values are set, so filling the page doesn't mark it modified. The
    // name uses textEdited, which Qt emits for typing but not for setText.
    connect(threshold, &QSpinBox::valueChanged, this, [this] { SetModified(); });
    connect(name, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(enabled, &QCheckBox::toggled, this, [this] { SetModified(); });
}

bool CGalleryPage::OnApply() {
    std::printf("applied page %s\n", GetCaption().c_str());
    return true;
}
