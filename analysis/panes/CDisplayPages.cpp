/*
 * Lays catalogue rows out as widgets at fixed positions and carries the user's edits back into the
 * model when they are stored. Each page or dialog holds a CDisplayRowsView, which owns the model:
 * Build reads the rows and makes the controls, and Apply copies the controls back by index before
 * asking the model to store. Both must therefore see the same rows in the same order. A property
 * page makes its controls only in OnInitPage, while the dialog makes them in its constructor.
 */
#include "analysis/panes/CDisplayPages.h"

#include "analysis/panes/internal/PaneWidgets.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CColorButton.h"
#include "platform/ui/CMessageBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace QEL::VY7::Analysis::Panes {

namespace {

using Internal::FromColorRef;
using Internal::Text;
using Internal::ToColorRef;

constexpr int kPageHeight = 460;
constexpr int kDialogHeight = 820;
constexpr int kHeaderTop = 10;
constexpr int kHeaderBottom = 30;
// Left and right of the header controls: name, label, colour, shortcut key.
constexpr int kColumns[4][2] = {{10, 200}, {210, 360}, {370, 470}, {480, 560}};

void ShowStoreError(QWidget* parent) {
    UI::CMessageBox::Show(parent, "ANALYSIS_DISPLAY_SETTINGS_NOT_SAVED", "", UI::MessageButtons::Ok,
                          UI::MessageIcon::Error);
}

} // namespace

// Meant to run once per host: clearing m_controls only forgets the pointers, while the widgets
// stay children of the host until it is destroyed.
void CDisplayRowsView::Build(QWidget* host, int height) {
    const DisplayLayout& layout = m_model->Layout();
    // A layout without a fourth header key has no shortcut column; c.shortcut then stays null,
    // which Apply tests for.
    const int headers = layout.headerKeys[3] != nullptr ? 4 : 3;
    for (int h = 0; h < headers; ++h) {
        auto* header = new QLabel(Text(layout.headerKeys[h]), host);
        header->setGeometry(kColumns[h][0], kHeaderTop, kColumns[h][1] - kColumns[h][0],
                            kHeaderBottom - kHeaderTop);
    }
    m_controls.clear();
    // After a failed read, or with no rows, only the header shows and m_controls stays empty, so
    // Apply has nothing to copy.
    if (!m_model->Read() || m_model->Rows().empty())
        return;
    const std::vector<int> tops =
        layout.RowTops(kHeaderBottom, height, static_cast<int>(m_model->Rows().size()));
    const int h = layout.rowHeight;
    for (std::size_t i = 0; i < m_model->Rows().size(); ++i) {
        const DisplayRow& row = m_model->Rows()[i];
        const int y = tops[i];
        RowControls c;
        c.name = new QLabel(QString::fromStdString(row.name), host);
        c.name->setGeometry(kColumns[0][0], y, kColumns[0][1] - kColumns[0][0], h);
        c.label = new QLineEdit(QString::fromStdString(row.label), host);
        c.label->setObjectName(QStringLiteral("edit%1").arg(i));
        // The edits and the colour button reach 5 pixels above and below the name, which keeps
        // them on one middle line: with y 100 and a row height of 20 the name spans 100 to 120 and
        // the edit 95 to 125.
        c.label->setGeometry(kColumns[1][0], y - 5, kColumns[1][1] - kColumns[1][0], h + 10);
        c.color = new UI::CColorButton(host);
        c.color->setObjectName(QStringLiteral("color%1").arg(layout.colorIdBase + static_cast<int>(i)));
        c.color->SetOtherKey("RULE_MFCCOLORBUTTON_OTHERCOLOR");
        c.color->SetColor(FromColorRef(row.color));
        c.color->setGeometry(kColumns[2][0], y - 5, kColumns[2][1] - 20 - kColumns[2][0], h + 10);
        if (headers == 4) {
            c.shortcut = new QLineEdit(QString::fromStdString(row.shortcut), host);
            c.shortcut->setObjectName(QStringLiteral("key%1").arg(i));
            c.shortcut->setGeometry(kColumns[3][0], y - 5, kColumns[3][1] - kColumns[3][0], h + 10);
        }
        m_controls.push_back(c);
    }
}

bool CDisplayRowsView::Apply(QWidget* parent) {
    auto& rows = m_model->Rows();
    // Stops at the shorter list, so rows without controls keep the values they already have.
    for (std::size_t i = 0; i < rows.size() && i < m_controls.size(); ++i) {
        rows[i].label = m_controls[i].label->text().toStdString();
        rows[i].color = ToColorRef(m_controls[i].color->GetColor());
        if (m_controls[i].shortcut != nullptr)
            rows[i].shortcut = m_controls[i].shortcut->text().toStdString();
    }
    // The rows hold the edits before the store is tried, and a failure leaves the controls
    // untouched, so the user can try again without retyping.
    if (m_model->Apply())
        return true;
    ShowStoreError(parent);
    return false;
}

CDisplayPropertyPage::CDisplayPropertyPage(std::unique_ptr<CDisplayPageModel> model, QWidget* parent)
    : UI::CPropertyPage("DisplaySetting", parent), m_rows(std::move(model)) {
    // 570 by 460 pixels; the width has room for the shortcut column even on a page that shows
    // three columns.
    setMinimumSize(kColumns[3][1] + 10, kPageHeight);
}

CDisplayPropertyPage::~CDisplayPropertyPage() = default;

void CDisplayPropertyPage::OnInitPage() {
    const char* windowKey = m_rows.Model().Layout().windowTextKey;
    if (windowKey != nullptr)
        setWindowTitle(Text(windowKey));
    // The rows end 40 pixels above the bottom and the button starts 35 above it, so they cannot
    // meet: at the least height of 460 the rows have up to 420 and the button spans 425 to 451.
    const int pageHeight = std::max(height(), kPageHeight);
    m_rows.Build(this, pageHeight - 40);
    // Set only here, so a non-null m_apply also tells OnApply that the controls exist.
    m_apply = new QPushButton(Text("IDAPPLYNOW"), this);
    m_apply->setObjectName(QStringLiteral("button1"));
    // Keeps Enter in a label edit from pressing this button when the page sits in a dialog.
    m_apply->setAutoDefault(false);
    m_apply->setGeometry(kColumns[2][1] - 90, pageHeight - 35, 90, 26);
    QObject::connect(m_apply, &QPushButton::clicked, this, [this] { m_rows.Apply(this); });
}

bool CDisplayPropertyPage::OnApply() {
    // A page never shown has nothing to store.
    return m_apply == nullptr || m_rows.Apply(this);
}

// This page and the two after it add no behaviour; they only choose the kind of model the base
// class works on.
CEventDisSetPropertyPage::CEventDisSetPropertyPage(AnalysisContext& context, PaneLinks links, int mainType,
                                                   const std::string& prefix, QWidget* parent)
    : CDisplayPropertyPage(std::make_unique<CDisplayPageModel>(context, std::move(links),
                                                               DisplayKind::EventSubtypes, mainType, prefix),
                           parent) {}

CDisplayCharacteristicWavePropertyPage::CDisplayCharacteristicWavePropertyPage(AnalysisContext& context,
                                                                               PaneLinks links,
                                                                               QWidget* parent)
    : CDisplayPropertyPage(
          std::make_unique<CDisplayPageModel>(context, std::move(links), DisplayKind::CharacteristicWaves),
          parent) {}

CDisSetSleepStagePropertyPage::CDisSetSleepStagePropertyPage(AnalysisContext& context, PaneLinks links,
                                                             QWidget* parent)
    : CDisplayPropertyPage(
          std::make_unique<CDisplayPageModel>(context, std::move(links), DisplayKind::SleepStages), parent) {}

UI::CPropertyPage* CreateDisplayPage(int eventType, AnalysisContext& context, PaneLinks links,
                                     QWidget* parent) {
    // Types 2 and 10 have their own model kinds and are decided before the prefix lookup. The new
    // page belongs to its parent, or to the caller when the parent is null.
    if (eventType == 2)
        return new CDisSetSleepStagePropertyPage(context, std::move(links), parent);
    if (eventType == 10)
        return new CDisplayCharacteristicWavePropertyPage(context, std::move(links), parent);
    if (const char* prefix = CDisplayPageModel::PrefixOf(eventType))
        return new CEventDisSetPropertyPage(context, std::move(links), eventType, prefix, parent);
    return nullptr;
}

CDisplayTechnicianMarkerDlg::CDisplayTechnicianMarkerDlg(AnalysisContext& context, PaneLinks links,
                                                         QWidget* parent)
    : QDialog(parent),
      m_rows(std::make_unique<CDisplayPageModel>(context, std::move(links), DisplayKind::TechnicianMarkers)) {
    setWindowTitle(Text("ANALYSIS_Dlg_TECHNICIAN_MARKER"));
    // 490 pixels wide, which suits three columns only: a shortcut column would run from 480 to
    // 560.
    setFixedSize(kColumns[2][1] + 20, kDialogHeight);
    m_rows.Build(this, kDialogHeight - 40);
    auto* ok = new QPushButton(Text("RA_Dlg_BTN_IDOK"), this);
    auto* cancel = new QPushButton(Text("RA_Dlg_BTN_IDCANCEL"), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    ok->setGeometry(kColumns[2][1] - 190, kDialogHeight - 35, 90, 26);
    cancel->setGeometry(kColumns[2][1] - 90, kDialogHeight - 35, 90, 26);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDisplayTechnicianMarkerDlg::OnOk() {
    if (m_rows.Apply(this))
        accept();
}

// Swallows Enter, which a line edit passes on to its dialog, so finishing a label does not store
// and close. Other keys, Escape among them, keep QDialog's handling.
void CDisplayTechnicianMarkerDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace QEL::VY7::Analysis::Panes
