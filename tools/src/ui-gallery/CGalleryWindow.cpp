#include "CGalleryWindow.h"

#include "CGalleryPage.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CColorButton.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CPropertyList.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonSpinEdit.h"
#include "platform/ui/CRibbonStatusBar.h"

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QVBoxLayout>

using namespace QEL::UI;
using QEL::Win32::UINT;

namespace {

enum : UINT {
    kOpen = 32865,
    kSheet = 32864,
    kMessage = 32866,
    kShowPane = 32922,
    kCheck = 32884,
    kToolRuler = 32898,
    kToolCallipers = 32899,
    kEpoch = 32877,
    kMontage = 32878,
    kPressure = 32879,
    kLanguage = 32928,
    kExit = 57665,
    kStatusLeft = 32854,
    kStatusRight = 32855,
};

QString T(const char* key) {
    return QString::fromStdString(QEL::LANGPACK::Tr(key));
}

QIcon StandardIcon(QStyle::StandardPixmap pixmap) {
    return QApplication::style()->standardIcon(pixmap);
}

} // namespace

CGalleryWindow::CGalleryWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("galleryWindow"));
    BuildRibbon();
    BuildPane();
    BuildDocuments();
    status_ = new CRibbonStatusBar(this);
    status_->AddPane(kStatusLeft, "ui_gallery_ready", CaptionKind::LanguageKey, StatusPaneKind::Ordinary);
    status_->AddPane(kStatusRight, "J8 Pro", CaptionKind::PlainText, StatusPaneKind::Extended);
    setStatusBar(status_);
    resize(1200, 780);
    UpdateUI();
}

void CGalleryWindow::BuildRibbon() {
    ribbon_ = new CRibbonBar(this);
    ribbon_->SetMainButton("ui_gallery_main", StandardIcon(QStyle::SP_ComputerIcon));
    ribbon_->GetMainButton()->AddSubItem(kOpen, "ui_gallery_open", CaptionKind::LanguageKey);
    ribbon_->GetMainButton()->AddSubItem(kExit, "ui_gallery_exit", CaptionKind::LanguageKey);

    CRibbonCategory* home = ribbon_->AddCategory("ui_gallery_category_home", 2);
    CRibbonPanel* file = home->AddPanel("ui_gallery_panel_file", 7);
    file->AddButton(kOpen, "ui_gallery_open", RibbonElementSize::Large,
                    StandardIcon(QStyle::SP_DialogOpenButton));
    file->AddButton(kSheet, "ui_gallery_sheet", RibbonElementSize::Large,
                    StandardIcon(QStyle::SP_FileDialogDetailedView));
    file->AddButton(kMessage, "ui_gallery_message", RibbonElementSize::Large,
                    StandardIcon(QStyle::SP_MessageBoxInformation));

    CRibbonPanel* tools = home->AddPanel("ui_gallery_panel_tools", 8);
    tools->Add(RibbonElementKind::CheckBox, kCheck, "ui_gallery_check");
    tools->Add(RibbonElementKind::RadioButton, kToolRuler, "ui_gallery_tool_a")
        ->SetIcon(StandardIcon(QStyle::SP_ArrowRight));
    tools->Add(RibbonElementKind::RadioButton, kToolCallipers, "ui_gallery_tool_b")
        ->SetIcon(StandardIcon(QStyle::SP_ArrowLeft));
    tools->AddSeparator();
    CRibbonElement* epoch = tools->Add(RibbonElementKind::SpinEdit, kEpoch, "ui_gallery_epoch");
    epoch->GetSpinEdit()->SetRange(SpinKind::Integer, 1, 1200, 1);
    epoch->SetEditText("1");
    CRibbonElement* pressure = tools->Add(RibbonElementKind::SpinEdit, kPressure, "ui_gallery_pressure");
    pressure->GetSpinEdit()->SetRange(SpinKind::Decimal, 4, 20, 0.5);
    pressure->SetEditText("8.0");
    CRibbonElement* montage = tools->Add(RibbonElementKind::ComboBox, kMontage, "ui_gallery_montage");
    montage->AddItem("PSG 10-20", 1);
    montage->AddItem("Respiration", 2);
    montage->SelectItem(0);

    CRibbonCategory* view = ribbon_->AddCategory("ui_gallery_category_view", 4);
    CRibbonPanel* window = view->AddPanel("ui_gallery_panel_view", 17);
    window->Add(RibbonElementKind::CheckBox, kShowPane, "ui_gallery_show_pane");
    window->Add(RibbonElementKind::Label, 0, "ui_gallery_label");
    CRibbonPanel* language = view->AddPanel("ui_gallery_panel_language", 20);
    CRibbonElement* languages =
        language->Add(RibbonElementKind::Menu, kLanguage, "ui_gallery_language", RibbonElementSize::Large);
    languages->SetIcon(StandardIcon(QStyle::SP_DriveNetIcon));
    languages->AddSubItem(10001, "English", CaptionKind::PlainText);
    languages->AddSubItem(10004, "Deutsch", CaptionKind::PlainText);

    CRibbonCategory* context = ribbon_->AddContextCategory("ui_gallery_category_format", 9,
                                                           "ui_gallery_context", QColor(160, 40, 140));
    context->AddPanel("ui_gallery_panel_view", 30)
        ->AddButton(kMessage, "ui_gallery_message", RibbonElementSize::Small);

    ribbon_->OnCommand(kOpen, kOpen, [this](UINT) {
        ++opened_;
        status_->SetPaneText(kStatusLeft,
                             QEL::LANGPACK::Tr("ui_gallery_opened") + " " + std::to_string(opened_));
    });
    ribbon_->OnCommand(kSheet, kSheet, [this](UINT) { OpenSheet(); });
    ribbon_->OnCommand(kMessage, kMessage, [this](UINT) {
        CMessageBox::Show(this, "ui_gallery_message_text", "", MessageButtons::Ok, MessageIcon::Information);
    });
    ribbon_->OnCommand(kExit, kExit, [this](UINT) { close(); });
    ribbon_->OnCommand(kCheck, kCheck, [this](UINT) { ticked_ = !ticked_; });
    ribbon_->OnUpdateCommand(kCheck, kCheck, [this](CRibbonCommandState& state) { state.SetCheck(ticked_); });
    // The tools only work while the check box is ticked, to show the update
    // handlers at work.
    ribbon_->OnCommand(kToolRuler, kToolCallipers, [this](UINT id) { tool_ = tool_ == id ? 0 : id; });
    ribbon_->OnUpdateCommand(kToolRuler, kToolCallipers, [this](CRibbonCommandState& state) {
        state.Enable(ticked_);
        state.SetRadio(tool_ == state.GetID());
    });
    ribbon_->OnCommand(kShowPane, kShowPane, [this](UINT) {
        paneShown_ = !paneShown_;
        pane_->setVisible(paneShown_);
    });
    ribbon_->OnUpdateCommand(kShowPane, kShowPane, [this](CRibbonCommandState& state) {
        state.SetCheck(pane_ && pane_->isVisible());
    });
    ribbon_->OnCommand(10000, 10100, [](UINT) {});
    ribbon_->OnUpdateCommand(10000, 10100,
                             [](CRibbonCommandState& state) { state.SetCheck(state.GetID() == 10001); });
    ribbon_->OnCommand(kEpoch, kPressure, [this](UINT id) {
        status_->SetPaneText(kStatusLeft, ribbon_->FindByID(id)->GetEditText());
    });
    setMenuWidget(ribbon_);
    ribbon_->UpdateCommands();
}

void CGalleryWindow::BuildPane() {
    pane_ = new QDockWidget(this);
    pane_->setObjectName(QStringLiteral("propertyPane"));
    properties_ = new CPropertyList(pane_);
    auto* group = properties_->AddProperty(new CPropertyItem("ui_gallery_group_appearance", 1));
    auto* label =
        new CPropertyItem(PropertyKind::Text, "ui_gallery_prop_label", "ui_gallery_prop_label_desc", 2);
    label->SetText("EEG C3-A2");
    group->AddSubItem(label);
    auto* unit =
        new CPropertyItem(PropertyKind::Text, "ui_gallery_prop_unit", "ui_gallery_prop_unit_desc", 3);
    unit->SetText("uV");
    unit->SetReadOnly(true);
    group->AddSubItem(unit);
    auto* zoom =
        new CPropertyItem(PropertyKind::Decimal, "ui_gallery_prop_zoom", "ui_gallery_prop_zoom_desc", 8);
    zoom->SetRange(0.25, 4);
    zoom->SetDecimals(2);
    zoom->SetDouble(1.0);
    group->AddSubItem(zoom);
    auto* colour =
        new CPropertyItem(PropertyKind::Color, "ui_gallery_prop_color", "ui_gallery_prop_color_desc", 9);
    colour->SetColor(QColor(0, 90, 200));
    group->AddSubItem(colour);
    auto* reverse = new CPropertyItem(PropertyKind::Options, "ui_gallery_prop_reverse", "", 10);
    reverse->AddOption("ui_gallery_yes");
    reverse->AddOption("ui_gallery_no");
    reverse->SetText("ui_gallery_no");
    group->AddSubItem(reverse);
    auto* filters = properties_->AddProperty(new CPropertyItem("ui_gallery_group_filter", 12));
    auto* notch =
        new CPropertyItem(PropertyKind::Check, "ui_gallery_prop_notch", "ui_gallery_prop_notch_desc", 15);
    notch->SetChecked(true);
    filters->AddSubItem(notch);
    auto* points = new CPropertyItem(PropertyKind::Integer, "ui_gallery_prop_taps", "", 16);
    points->SetRange(1, 512);
    points->SetInt(64);
    filters->AddSubItem(points);
    properties_->SetChangeHandler([this](CPropertyItem& item, const QVariant&) {
        if (item.GetData() != 2)
            return true;
        const std::size_t length = item.GetText().size();
        if (length >= 1 && length <= 24)
            return true;
        CMessageBox::Show(this, "ui_gallery_label_tip", "", MessageButtons::Ok, MessageIcon::Warning);
        return false;
    });
    properties_->SetCurSel(label);
    pane_->setWidget(properties_);
    addDockWidget(Qt::LeftDockWidgetArea, pane_);
    resizeDocks({pane_}, {320}, Qt::Horizontal);
}

void CGalleryWindow::BuildDocuments() {
    mdi_ = new QMdiArea(this);
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setTabsClosable(false);
    mdi_->setDocumentMode(true);

    grid_ = new CGrid();
    grid_->AddColumn({"ui_gallery_col_name", 160, Qt::AlignLeft | Qt::AlignVCenter, GridSortOrder::Text,
                      GridEditKind::Text});
    grid_->AddColumn({"ui_gallery_col_count", 80, Qt::AlignRight | Qt::AlignVCenter, GridSortOrder::Integer,
                      GridEditKind::Integer});
    grid_->AddColumn(
        {"ui_gallery_col_color", 100, Qt::AlignCenter, GridSortOrder::Text, GridEditKind::Color});
    const struct {
        const char* name;
        int count;
        QColor color;
    } rows[] = {{"Obstructive apnea", 42, QColor(200, 40, 40)},
                {"Hypopnea", 117, QColor(230, 150, 20)},
                {"Arousal", 9, QColor(40, 140, 60)},
                {"Desaturation", 88, QColor(30, 90, 200)},
                {"Leg movement", 23, QColor(120, 60, 160)}};
    for (const auto& row : rows) {
        const int at = grid_->AddRow(static_cast<std::uintptr_t>(row.count));
        grid_->SetText(at, 0, row.name);
        grid_->SetInt(at, 1, row.count);
        grid_->SetColor(at, 2, row.color);
    }
    grid_->EnableFilterRow(true);
    grid_->Sort(1, Qt::DescendingOrder);
    QMdiSubWindow* events = mdi_->addSubWindow(grid_);
    events->setWindowTitle(T("ui_gallery_doc_events"));

    auto* colours = new QWidget();
    auto* layout = new QVBoxLayout(colours);
    auto* button = new CColorButton(colours);
    button->SetColor(QColor(0, 90, 200));
    layout->addWidget(button, 0, Qt::AlignLeft);
    layout->addStretch(1);
    QMdiSubWindow* second = mdi_->addSubWindow(colours);
    second->setWindowTitle(T("ui_gallery_doc_colors"));
    setCentralWidget(mdi_);
    mdi_->setActiveSubWindow(events);
}

void CGalleryWindow::OpenSheet() {
    CPropertySheet sheet("ui_gallery_sheet", SheetLook::Tree, this);
    const int sleep = sheet.AddCategory("ui_gallery_sheet_sleep", StandardIcon(QStyle::SP_DirIcon));
    const int breathing = sheet.AddCategory("ui_gallery_sheet_breathing", StandardIcon(QStyle::SP_DirIcon));
    sheet.AddPage(new CGalleryPage("ui_gallery_page_staging"), sleep, StandardIcon(QStyle::SP_FileIcon));
    sheet.AddPage(new CGalleryPage("ui_gallery_page_arousal"), sleep, StandardIcon(QStyle::SP_FileIcon));
    sheet.AddPage(new CGalleryPage("ui_gallery_page_apnea"), breathing, StandardIcon(QStyle::SP_FileIcon));
    sheet.exec();
}

void CGalleryWindow::UpdateUI() {
    setWindowTitle(T("ui_gallery_title"));
    pane_->setWindowTitle(T("ui_gallery_pane"));
    const auto documents = mdi_->subWindowList();
    if (documents.size() == 2) {
        documents[0]->setWindowTitle(T("ui_gallery_doc_events"));
        documents[1]->setWindowTitle(T("ui_gallery_doc_colors"));
    }
}
