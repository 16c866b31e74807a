/*
 * Puts the ribbon, property list, grid, tabbed documents, status bar and property sheet into one
 * window and wires them together. The constructor builds the ribbon first, then the pane, the
 * documents and the status bar, and sets the titles last. Ribbon commands change small state
 * members such as m_ticked and m_tool, and the update handlers read these back to set how the
 * elements look. The handlers reach the pane and the status bar through members that are still
 * null while the ribbon is being built.
 */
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

// The numbers matter where handlers are registered by range: 32898 to 32899 takes both tools, and
// 32877 to 32879 takes epoch, montage and pressure. A new id inside such a range would reach the
// same handler.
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

// For Qt setters, which need finished text. The ribbon, pane and sheet calls are given the key
// itself.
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
    m_status = new CRibbonStatusBar(this);
    m_status->AddPane(kStatusLeft, "ui_gallery_ready", CaptionKind::LanguageKey, StatusPaneKind::Ordinary);
    m_status->AddPane(kStatusRight, "J8 Pro", CaptionKind::PlainText, StatusPaneKind::Extended);
    setStatusBar(m_status);
    resize(1200, 780);
    // Has to come last, as it uses m_pane and m_mdi without checking them for null.
    UpdateUI();
}

// Adds the elements and their start values first, then the handlers, then runs one update so the
// first look matches the state members.
void CGalleryWindow::BuildRibbon() {
    m_ribbon = new CRibbonBar(this);
    m_ribbon->SetMainButton("ui_gallery_main", StandardIcon(QStyle::SP_ComputerIcon));
    m_ribbon->GetMainButton()->AddSubItem(kOpen, "ui_gallery_open", CaptionKind::LanguageKey);
    m_ribbon->GetMainButton()->AddSubItem(kExit, "ui_gallery_exit", CaptionKind::LanguageKey);

    CRibbonCategory* home = m_ribbon->AddCategory("ui_gallery_category_home", 2);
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
    // Whole numbers from 1 to 1200 in steps of 1. The pressure below uses decimals from 4 to 20 in
    // steps of 0.5, so its 8.0 lies on a step.
    epoch->GetSpinEdit()->SetRange(SpinKind::Integer, 1, 1200, 1);
    epoch->SetEditText("1");
    CRibbonElement* pressure = tools->Add(RibbonElementKind::SpinEdit, kPressure, "ui_gallery_pressure");
    pressure->GetSpinEdit()->SetRange(SpinKind::Decimal, 4, 20, 0.5);
    pressure->SetEditText("8.0");
    CRibbonElement* montage = tools->Add(RibbonElementKind::ComboBox, kMontage, "ui_gallery_montage");
    montage->AddItem("PSG 10-20", 1);
    montage->AddItem("Respiration", 2);
    // Selects by position, not by the number given to AddItem: 0 is "PSG 10-20", whose number is
    // 1.
    montage->SelectItem(0);

    CRibbonCategory* view = m_ribbon->AddCategory("ui_gallery_category_view", 4);
    CRibbonPanel* window = view->AddPanel("ui_gallery_panel_view", 17);
    window->Add(RibbonElementKind::CheckBox, kShowPane, "ui_gallery_show_pane");
    window->Add(RibbonElementKind::Label, 0, "ui_gallery_label");
    CRibbonPanel* language = view->AddPanel("ui_gallery_panel_language", 20);
    CRibbonElement* languages =
        language->Add(RibbonElementKind::Menu, kLanguage, "ui_gallery_language", RibbonElementSize::Large);
    languages->SetIcon(StandardIcon(QStyle::SP_DriveNetIcon));
    // Language names are plain text because they read the same in every language. Their ids have
    // to stay within 10000 to 10100, the range handled below.
    languages->AddSubItem(10001, "English", CaptionKind::PlainText);
    languages->AddSubItem(10004, "Deutsch", CaptionKind::PlainText);

    CRibbonCategory* context = m_ribbon->AddContextCategory("ui_gallery_category_format", 9,
                                                            "ui_gallery_context", QColor(160, 40, 140));
    // Uses the same id as the button on the home category, so one handler serves both.
    context->AddPanel("ui_gallery_panel_view", 30)
        ->AddButton(kMessage, "ui_gallery_message", RibbonElementSize::Small);

    // The edits were filled above, before any handler exists. This matters because handlers such
    // as this one use m_status, which the constructor makes only after BuildRibbon returns.
    m_ribbon->OnCommand(kOpen, kOpen, [this](UINT) {
        ++m_opened;
        m_status->SetPaneText(kStatusLeft,
                              QEL::LANGPACK::Tr("ui_gallery_opened") + " " + std::to_string(m_opened));
    });
    m_ribbon->OnCommand(kSheet, kSheet, [this](UINT) { OpenSheet(); });
    m_ribbon->OnCommand(kMessage, kMessage, [this](UINT) {
        CMessageBox::Show(this, "ui_gallery_message_text", "", MessageButtons::Ok, MessageIcon::Information);
    });
    m_ribbon->OnCommand(kExit, kExit, [this](UINT) { close(); });
    // Only flips the flag. The tick itself is drawn from it by the update handler that follows.
    m_ribbon->OnCommand(kCheck, kCheck, [this](UINT) { m_ticked = !m_ticked; });
    m_ribbon->OnUpdateCommand(kCheck, kCheck,
                              [this](CRibbonCommandState& state) { state.SetCheck(m_ticked); });
    // The tools only work while the check box is ticked, to show the update
    // handlers at work.
    m_ribbon->OnCommand(kToolRuler, kToolCallipers, [this](UINT id) { m_tool = m_tool == id ? 0 : id; });
    m_ribbon->OnUpdateCommand(kToolRuler, kToolCallipers, [this](CRibbonCommandState& state) {
        state.Enable(m_ticked);
        // Each tool compares its own id with the single stored one, so at most one is marked.
        // Clearing the check box disables both but leaves m_tool as it was.
        state.SetRadio(m_tool == state.GetID());
    });
    m_ribbon->OnCommand(kShowPane, kShowPane, [this](UINT) {
        m_paneShown = !m_paneShown;
        m_pane->setVisible(m_paneShown);
    });
    m_ribbon->OnUpdateCommand(kShowPane, kShowPane, [this](CRibbonCommandState& state) {
        // The null check is needed: UpdateCommands at the end of BuildRibbon comes before
        // BuildPane has made the pane.
        state.SetCheck(m_pane && m_pane->isVisible());
    });
    // The language entries are for show: choosing one does nothing, and the tick stays on 10001,
    // English.
    m_ribbon->OnCommand(10000, 10100, [](UINT) {});
    m_ribbon->OnUpdateCommand(10000, 10100,
                              [](CRibbonCommandState& state) { state.SetCheck(state.GetID() == 10001); });
    // One handler copies the text of whichever of the three edits was used into the left status
    // pane. The result of FindByID isn't checked, so each id that can arrive here must belong to
    // an element on the ribbon.
    m_ribbon->OnCommand(kEpoch, kPressure, [this](UINT id) {
        m_status->SetPaneText(kStatusLeft, m_ribbon->FindByID(id)->GetEditText());
    });
    // The ribbon takes the place QMainWindow keeps for the menu bar.
    setMenuWidget(m_ribbon);
    m_ribbon->UpdateCommands();
}

// Builds two groups of properties, one of each editor kind. The last constructor argument is the
// number GetData gives back, which is how the change handler knows an item.
void CGalleryWindow::BuildPane() {
    m_pane = new QDockWidget(this);
    m_pane->setObjectName(QStringLiteral("propertyPane"));
    m_properties = new CPropertyList(m_pane);
    auto* group = m_properties->AddProperty(new CPropertyItem("ui_gallery_group_appearance", 1));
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
    // The options are language keys, and the chosen value is set by the same key, not by its
    // translated text.
    auto* reverse = new CPropertyItem(PropertyKind::Options, "ui_gallery_prop_reverse", "", 10);
    reverse->AddOption("ui_gallery_yes");
    reverse->AddOption("ui_gallery_no");
    reverse->SetText("ui_gallery_no");
    group->AddSubItem(reverse);
    auto* filters = m_properties->AddProperty(new CPropertyItem("ui_gallery_group_filter", 12));
    auto* notch =
        new CPropertyItem(PropertyKind::Check, "ui_gallery_prop_notch", "ui_gallery_prop_notch_desc", 15);
    notch->SetChecked(true);
    filters->AddSubItem(notch);
    auto* points = new CPropertyItem(PropertyKind::Integer, "ui_gallery_prop_taps", "", 16);
    points->SetRange(1, 512);
    points->SetInt(64);
    filters->AddSubItem(points);
    // Checks only the item numbered 2, the label, and accepts the others as they are. A label of 1
    // to 24 characters passes, such as "EEG C3-A2" with 9, while an empty one or one of 25 brings
    // up the warning and returns false.
    m_properties->SetChangeHandler([this](CPropertyItem& item, const QVariant&) {
        if (item.GetData() != 2)
            return true;
        const std::size_t length = item.GetText().size();
        if (length >= 1 && length <= 24)
            return true;
        CMessageBox::Show(this, "ui_gallery_label_tip", "", MessageButtons::Ok, MessageIcon::Warning);
        return false;
    });
    m_properties->SetCurSel(label);
    m_pane->setWidget(m_properties);
    addDockWidget(Qt::LeftDockWidgetArea, m_pane);
    // Must follow addDockWidget, since resizeDocks works on docks that already have a place in the
    // window.
    resizeDocks({m_pane}, {320}, Qt::Horizontal);
}

void CGalleryWindow::BuildDocuments() {
    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(false);
    m_mdi->setDocumentMode(true);

    // Made without a parent, because addSubWindow below puts it into a subwindow that then owns
    // it.
    m_grid = new CGrid();
    m_grid->AddColumn({"ui_gallery_col_name", 160, Qt::AlignLeft | Qt::AlignVCenter, GridSortOrder::Text,
                       GridEditKind::Text});
    // Integer order makes the sort below go by value. As text, 9 would come before 88 and 117 in
    // descending order.
    m_grid->AddColumn({"ui_gallery_col_count", 80, Qt::AlignRight | Qt::AlignVCenter, GridSortOrder::Integer,
                       GridEditKind::Integer});
    m_grid->AddColumn(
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
        // The cells are filled through the row number AddRow returns, so sorting waits until the
        // loop is done.
        const int at = m_grid->AddRow(static_cast<std::uintptr_t>(row.count));
        m_grid->SetText(at, 0, row.name);
        m_grid->SetInt(at, 1, row.count);
        m_grid->SetColor(at, 2, row.color);
    }
    m_grid->EnableFilterRow(true);
    // Column 1 is the count, so the rows should read 117, 88, 42, 23, 9, with "Hypopnea" at the
    // top.
    m_grid->Sort(1, Qt::DescendingOrder);
    QMdiSubWindow* events = m_mdi->addSubWindow(m_grid);
    events->setWindowTitle(T("ui_gallery_doc_events"));

    auto* colours = new QWidget();
    auto* layout = new QVBoxLayout(colours);
    auto* button = new CColorButton(colours);
    button->SetColor(QColor(0, 90, 200));
    layout->addWidget(button, 0, Qt::AlignLeft);
    layout->addStretch(1);
    // Added second, and UpdateUI relies on that order when it sets the titles by position.
    QMdiSubWindow* second = m_mdi->addSubWindow(colours);
    second->setWindowTitle(T("ui_gallery_doc_colors"));
    setCentralWidget(m_mdi);
    // Brings the events tab to the front, whichever tab adding the second document left active.
    m_mdi->setActiveSubWindow(events);
}

// The numbers AddCategory returns tell AddPage which branch of the tree a page goes under. The
// sheet lives on the stack, so it is built afresh each time and its pages start from their default
// values.
void CGalleryWindow::OpenSheet() {
    CPropertySheet sheet("ui_gallery_sheet", SheetLook::Tree, this);
    const int sleep = sheet.AddCategory("ui_gallery_sheet_sleep", StandardIcon(QStyle::SP_DirIcon));
    const int breathing = sheet.AddCategory("ui_gallery_sheet_breathing", StandardIcon(QStyle::SP_DirIcon));
    sheet.AddPage(new CGalleryPage("ui_gallery_page_staging"), sleep, StandardIcon(QStyle::SP_FileIcon));
    sheet.AddPage(new CGalleryPage("ui_gallery_page_arousal"), sleep, StandardIcon(QStyle::SP_FileIcon));
    sheet.AddPage(new CGalleryPage("ui_gallery_page_apnea"), breathing, StandardIcon(QStyle::SP_FileIcon));
    sheet.exec();
}

// Sets again the titles that were stored as finished text, looking each key up in the current
// language pack.
void CGalleryWindow::UpdateUI() {
    setWindowTitle(T("ui_gallery_title"));
    m_pane->setWindowTitle(T("ui_gallery_pane"));
    const auto documents = m_mdi->subWindowList();
    // subWindowList gives the windows in creation order by default, so 0 is the events and 1 the
    // colours. The size check keeps both indexes in range.
    if (documents.size() == 2) {
        documents[0]->setWindowTitle(T("ui_gallery_doc_events"));
        documents[1]->setWindowTitle(T("ui_gallery_doc_colors"));
    }
}
