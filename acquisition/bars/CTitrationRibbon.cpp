/*
 * Renders what m_logic describes as ribbon elements and turns clicks and edits back into calls on
 * it. Build reads the model's state, creates the panels and registers handlers; after that,
 * commands arrive through OnCommand and changes reported by the ventilator through
 * ShowTitrationMode and SyncTherapyButton. A mode change rebuilds the settings and submit panels,
 * while other changes refresh elements found by their command id. Handlers, the queued settings
 * call and the modal dialog can outlast the object, so they go through the shared cell m_self,
 * which the destructor clears first.
 */
#include "acquisition/bars/CTitrationRibbon.h"

#include "acquisition/bars/TitrationSnapshot.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonCategory.h"
#include "platform/ui/CRibbonPanel.h"
#include "platform/ui/CRibbonSpinEdit.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "titration/CQelVtlt.h"
#include "titration/CSettingParamentDlgs.h"
#include "titration/CTitrationDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace QEL::DAq::Bars {

namespace {

using QEL::UI::CRibbonCommandState;
using QEL::UI::CRibbonElement;
using QEL::UI::CRibbonPanel;
using QEL::UI::RibbonElementKind;
using QEL::UI::RibbonElementSize;

// Position of the settings panel within the category: modes take 0, settings 1 and submit 2.
// SettingsPanel and the rebuild in ShowTitrationMode rely on this order.
constexpr int kSettingsPanel = 1;
constexpr int kEditWidth = 60;
constexpr int kListWidth = 45;

// Encodes by hand into one, two or three bytes per character. For example 0xE9 gives 0xC0 | 3 =
// 0xC3 and 0x80 | 0x29 = 0xA9.
std::string Utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        const auto u = static_cast<unsigned>(c);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | ((u >> 12) & 0x0F)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// Reads the text as UTF-8, the reverse of Utf8, so texts typed into the ribbon reach the model as
// wide strings.
std::wstring Wide(const std::string& text) {
    return QString::fromStdString(text).toStdWString();
}

// A caption that is a text of the model or a literal, not a language key.
void SetPlainCaption(CRibbonElement& element, const std::wstring& text) {
    CRibbonCommandState state(element.GetID());
    state.SetText(Utf8(text));
    element.ApplyState(state);
}

} // namespace

// Build runs last because it uses the hooks, the logic and m_self, all of which must be in place
// before handlers are registered.
CTitrationRibbon::CTitrationRibbon(QEL::UI::CRibbonBar& bar, Titration::CQelVtlt& vtlt,
                                   TitrationRibbonHooks hooks)
    : m_bar(bar), m_vtlt(vtlt), m_hooks(std::move(hooks)), m_logic(vtlt),
      m_self(std::make_shared<CTitrationRibbon*>(this)) {
    // After this default is set, the hook is never empty, so a failed submit means the store
    // itself answered false. Without an application path, an empty path is passed on.
    if (!m_hooks.storeSnapshot) {
        m_hooks.storeSnapshot = [this] {
            const QEL::VY7::Common::CAppPath* path = QEL::VY7::Common::GetCommonAppPath();
            return StoreTitrationSnapshot(path != nullptr ? path->GetVtltDBPath() : std::filesystem::path(),
                                          m_vtlt, 0, 0);
        };
    }
    Build();
}

// The shared cell is cleared before anything is torn down, so a handler or queued call that still
// runs finds null and returns.
CTitrationRibbon::~CTitrationRibbon() {
    *m_self = nullptr;
    // Ends the exec loop in OpenSettings, which then sees the cleared cell and leaves the members
    // alone.
    if (m_settingsDialog != nullptr)
        m_settingsDialog->reject();
    if (m_category != nullptr) {
        // The active tab is moved away before its category goes. Category 1 is taken, or category
        // 0 when 1 is the one being removed; if this is the only category, nothing is activated.
        if (m_bar.GetActiveCategory() == m_category && m_bar.GetCategoryCount() > 1)
            m_bar.SetActiveCategory(m_bar.GetCategory(std::min(1, m_bar.GetCategoryCount() - 1)) == m_category
                                        ? m_bar.GetCategory(0)
                                        : m_bar.GetCategory(1));
        // The index is looked up by pointer instead of using kTabPosition, because other
        // categories may have been added or removed since Build.
        const int index = m_bar.GetCategoryIndex(m_category);
        if (index >= 0)
            m_bar.RemoveCategory(index);
        m_bar.RecalcLayout();
        m_category = nullptr;
    }
    m_panel.reset();
    if (m_hooks.ventilatorCurves)
        m_hooks.ventilatorCurves(false);
}

// Begin must come first: FillSettings needs the selected mode and AddSubmitPanel the cached run
// state. The panels are added in the order that kSettingsPanel expects.
void CTitrationRibbon::Build() {
    m_logic.Begin();
    m_category = m_bar.AddCategory("TITRATE_RIBBON_CATEGORY", kCategoryTag, kTabPosition);
    CRibbonPanel* modes = m_category->AddPanel("TITRATE_RIBBON_PANEL_MODE");
    // The serial decides between the Auto and AutoCPAP buttons, so the set is fixed for the life
    // of the category.
    for (const TitrationModeButton& button : CTitrationRibbonLogic::ModeButtons(m_vtlt.GetMacSerial())) {
        CRibbonElement* element =
            modes->Add(RibbonElementKind::RadioButton, button.id, "", RibbonElementSize::Small);
        SetPlainCaption(*element, Wide(button.text));
    }
    CRibbonPanel* settings = m_category->AddPanel("TITRATE_RIBBON_PANEL_SETTING", kSettingsPanel);
    FillSettings(*settings, m_logic.GetSelectedMode());
    AddSubmitPanel();
    RegisterHandlers();
    m_bar.RecalcLayout();

    if (m_hooks.floatingPanel) {
        m_panel = std::make_unique<Titration::CTitrationDlg>(&m_vtlt, m_hooks.panelParent);
        // Places the panel 300 pixels in from the primary screen's right edge: a width of 1920
        // gives x = 1620, and the fallback 1024 gives 724.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int width = screen != nullptr ? screen->geometry().width() : 1024;
        m_panel->move(width - 300, 100);
        m_panel->show();
    }
    if (m_hooks.ventilatorCurves)
        m_hooks.ventilatorCurves(true);
    m_bar.UpdateCommands();
}

// Looks the panel up afresh on each call, since a mode change replaces it and a kept pointer would
// dangle. Callers must accept null.
QEL::UI::CRibbonPanel* CTitrationRibbon::SettingsPanel() const {
    return m_category != nullptr ? m_category->GetPanel(kSettingsPanel) : nullptr;
}

// Fills a newly added panel for one mode. Negative entries in the list are skipped, as they name
// no parameter and would become huge when cast to unsigned.
void CTitrationRibbon::FillSettings(CRibbonPanel& panel, int mode) {
    for (int index : m_logic.VisibleParameters(mode))
        if (index >= 0)
            AddParameter(panel, static_cast<unsigned>(index));
    // The panel's launch button opens the parameter dialog.
    if (panel.FindByID(TitrationId::kLaunchSettings) == nullptr)
        panel.AddButton(TitrationId::kLaunchSettings, "TITRATE_RIBBON_PANEL_SETTING_MORE",
                        RibbonElementSize::Small);
}

// Creates the element or, when its id is already in the panel, updates it. That lets
// ShowTitrationMode call this again for the same mode without adding duplicates.
void CTitrationRibbon::AddParameter(CRibbonPanel& panel, unsigned index) {
    const TitrationParameterElement spec = m_logic.Describe(index);
    if (spec.kind == TitrationElementKind::None)
        return;
    // Only parameter 19 asks for the switch, and the box is added before its edit so that it
    // stands in front of it. The id check keeps a refresh from adding a second box.
    if (spec.vtSwitch && panel.FindByID(TitrationId::kVtOff) == nullptr) {
        CRibbonElement* box = panel.Add(RibbonElementKind::CheckBox, TitrationId::kVtOff, "");
        SetPlainCaption(*box, L"VT OFF");
    }
    CRibbonElement* element = panel.FindByID(spec.id);
    if (spec.kind == TitrationElementKind::Edit) {
        if (element == nullptr) {
            element = panel.Add(RibbonElementKind::SpinEdit, spec.id, "");
            element->SetEditWidth(kEditWidth);
            if (auto* spin = element->GetSpinEdit())
                spin->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        // The range is set again on an existing edit too, because the model's limits may differ
        // from those at creation.
        if (auto* spin = element->GetSpinEdit())
            spin->SetRange(QEL::UI::SpinKind::Decimal, spec.minimum, spec.maximum, spec.step);
        SetPlainCaption(*element, spec.label);
        element->SetEditText(Utf8(spec.text));
        return;
    }
    if (element == nullptr) {
        element = panel.Add(RibbonElementKind::ComboBox, spec.id, "");
        element->SetEditWidth(kListWidth);
    }
    // The list is rebuilt on a refresh, so the old items must go first or they would appear twice.
    // The selection is an index into the new items and is therefore set after them.
    element->RemoveAllItems();
    for (const std::wstring& item : spec.items)
        element->AddItem(Utf8(item));
    // 45 px leaves no room for the text beside the drop-down arrow: the list
    // grows to its longest item.
    if (const auto* list = element->GetWidget()->findChild<QComboBox*>())
        element->SetEditWidth(std::max(kListWidth, list->sizeHint().width()));
    SetPlainCaption(*element, spec.label);
    // A value outside the list selects nothing rather than a wrong item.
    element->SelectItem(spec.selection);
}

// Called by Build and again after each mode rebuild; taking the caption from the cached run state
// keeps Start or Stop correct on the new button.
void CTitrationRibbon::AddSubmitPanel() {
    CRibbonPanel* submit = m_category->AddPanel("TITRATE_RIBBON_PANEL_SUBMIT");
    submit->AddButton(TitrationId::kSubmit, "TITRATE_RIBBON_PANEL_SUBMIT_OK", RibbonElementSize::Large);
    submit->AddButton(TitrationId::kTherapy,
                      CTitrationRibbonLogic::TherapyTextKey(m_logic.GetCachedRunState()),
                      RibbonElementSize::Large);
    submit->AddButton(TitrationId::kShowPanel, "TITRATE_RIBBON_PANEL_SUBMIT_SHOW", RibbonElementSize::Large);
}

// Changes only the caption of the existing button, found by id because a mode change replaces it,
// and asks for a repaint.
void CTitrationRibbon::ShowTherapyButton() {
    if (m_category == nullptr)
        return;
    if (CRibbonElement* button = m_category->FindByID(TitrationId::kTherapy)) {
        button->SetCaptionKey(CTitrationRibbonLogic::TherapyTextKey(m_logic.GetCachedRunState()));
        if (QWidget* widget = button->GetWidget())
            widget->update();
    }
}

void CTitrationRibbon::RegisterHandlers() {
    // The handlers copy this shared pointer, not the raw object pointer, so the cell they test
    // stays valid after the object is destroyed.
    const std::shared_ptr<CTitrationRibbon*> self = m_self;
    auto command = [self](Win32::UINT id) {
        if (*self != nullptr)
            (*self)->OnCommand(id);
    };
    // This range runs from 30001 to 30011 and takes in the modes, the settings launch, submit,
    // show panel and therapy. New ids placed inside it reach OnCommand without further
    // registration.
    m_bar.OnCommand(TitrationId::kModeCpap, TitrationId::kTherapy, command);
    m_bar.OnCommand(TitrationId::kParameterFirst, TitrationId::kParameterLast, command);
    m_bar.OnCommand(TitrationId::kVtOff, TitrationId::kVtOff, command);
    // The seven mode ids are contiguous, so one handler serves them all. It marks the selected
    // mode and disables modes missing from the model's support mask.
    m_bar.OnUpdateCommand(TitrationId::kModeCpap, TitrationId::kModeAutoS,
                          [self](CRibbonCommandState& state) {
                              if (*self == nullptr)
                                  return;
                              const int mode = CTitrationRibbonLogic::ModeOfCommand(state.GetID());
                              state.SetRadio((*self)->m_logic.GetSelectedMode() == mode);
                              state.Enable((*self)->m_logic.IsModeSupported(mode));
                          });
    m_bar.OnUpdateCommand(TitrationId::kVtOff, TitrationId::kVtOff, [self](CRibbonCommandState& state) {
        if (*self != nullptr)
            state.SetCheck((*self)->m_logic.IsVtOff() ? 1 : 0);
    });
    // These are ids 11019 and 11020, the two VT edits, which are greyed out while parameter 19
    // holds OFF.
    m_bar.OnUpdateCommand(TitrationId::kParameterFirst + 19, TitrationId::kParameterFirst + 20,
                          [self](CRibbonCommandState& state) {
                              if (*self != nullptr)
                                  state.Enable(!(*self)->m_logic.IsVtOff());
                          });
}

// Mode ids are tried first, ModeOfCommand giving -1 for other commands. The model's current mode
// is passed along so that choosing it again only refreshes the fields.
void CTitrationRibbon::OnCommand(Win32::UINT id) {
    if (const int mode = CTitrationRibbonLogic::ModeOfCommand(id); mode >= 0) {
        ShowTitrationMode(m_vtlt.GetCurrentMode(), mode);
        return;
    }
    switch (id) {
        case TitrationId::kLaunchSettings:
            // Posted, as the frame's settings message was: the modal dialog
            // does not run inside the ribbon's command.
            QMetaObject::invokeMethod(
                qApp,
                [self = m_self] {
                    if (*self != nullptr)
                        (*self)->OpenSettings();
                },
                Qt::QueuedConnection);
            return;
        case TitrationId::kSubmit:
            OnSubmit();
            return;
        case TitrationId::kShowPanel:
            // There is nothing to show when the hooks asked for no floating panel. showNormal also
            // brings back a minimized one.
            if (m_panel)
                m_panel->showNormal();
            return;
        case TitrationId::kTherapy:
            OnTherapy();
            return;
        case TitrationId::kVtOff:
            OnVtSwitch();
            return;
        default:
            break;
    }
    // The parameter index is the offset from 11000, so 11009 edits parameter 9.
    if (id >= TitrationId::kParameterFirst && id <= TitrationId::kParameterLast)
        OnParameterEdited(id - TitrationId::kParameterFirst);
}

void CTitrationRibbon::OpenSettings() {
    if (m_hooks.openSettings) {
        m_hooks.openSettings();
        return;
    }
    // A second launch while the dialog is open does nothing; otherwise two dialogs would compete
    // for the one m_settingsDialog pointer.
    if (m_settingsDialog != nullptr)
        return;
    Titration::CSettingParamentDlgs dialog(&m_vtlt, m_hooks.panelParent);
    // The dialog lives on this stack frame. The pointer lets ShowTitrationMode refresh it and the
    // destructor reject it, and it must be dropped when exec returns.
    m_settingsDialog = &dialog;
    // A local copy is needed because the object may be gone after exec, and then even reading the
    // member m_self would be invalid.
    const std::shared_ptr<CTitrationRibbon*> self = m_self;
    dialog.exec();
    // The ventilator may have left while the dialog was open.
    if (*self != nullptr)
        m_settingsDialog = nullptr;
}

// Passes a finished edit to the model and brings the display back in line with it. Parameter 18 is
// not written from here, and OnParameterText refuses it as well.
void CTitrationRibbon::OnParameterEdited(unsigned index) {
    CRibbonElement* element =
        m_category != nullptr ? m_category->FindByID(TitrationId::kParameterFirst + index) : nullptr;
    if (element == nullptr || index == 18)
        return;
    std::string text = element->GetEditText();
    if (auto* spin = element->GetSpinEdit()) {
        // The spin box does not hold a step at the limits; the model gets a value inside.
        const double value = std::clamp(std::strtod(text.c_str(), nullptr), spin->GetRangeMin(),
                                        std::max(spin->GetRangeMin(), spin->GetRangeMax()));
        char buffer[32];
        // Steps above 1 give whole numbers, others one decimal: 250 with step 10 is sent as "250",
        // 10.5 with step 0.5 as "10.5".
        if (spin->GetRangeStep() > 1.0)
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
        else
            std::snprintf(buffer, sizeof buffer, "%.1f", value);
        text = buffer;
    }
    // When the model refuses the value, the element would keep showing the typed text, so the held
    // value is put back.
    if (!m_logic.OnParameterText(index, Wide(text)))
        element->SetEditText(Utf8(m_logic.Describe(index).text));
    // Limits are read again because an accepted value can change what the model allows for other
    // parameters. Lists do not trigger this.
    if (element->GetSpinEdit() != nullptr)
        RefreshRanges();
    m_bar.UpdateCommands();
}

void CTitrationRibbon::RefreshRanges() {
    CRibbonPanel* panel = SettingsPanel();
    if (panel == nullptr)
        return;
    for (unsigned d = 0; d <= 20; ++d) {
        // Skips the parameters shown as lists, which have no spin range, and 19, whose range stays
        // as AddParameter set it.
        if (d == 3 || d == 4 || d == 6 || d == 13 || d == 14 || d == 15 || d == 18 || d == 19)
            continue;
        CRibbonElement* element = panel->FindByID(TitrationId::kParameterFirst + d);
        if (element == nullptr || element->GetSpinEdit() == nullptr)
            continue;
        const TitrationParameterElement spec = m_logic.Describe(d);
        element->GetSpinEdit()->SetRange(QEL::UI::SpinKind::Decimal, spec.minimum, spec.maximum, spec.step);
        // Field 9 switches between parameters 9 and 21 with the VT setting, so its caption and
        // text may change along with its range. The other edits keep their text.
        if (d == 9) {
            SetPlainCaption(*element, spec.label);
            element->SetEditText(Utf8(spec.text));
        }
    }
}

// The model must be toggled before RefreshRanges, because Describe chooses the parameter behind
// field 9 from the new VT value. UpdateCommands then enables or greys the VT edits.
void CTitrationRibbon::OnVtSwitch() {
    CRibbonPanel* panel = SettingsPanel();
    if (panel == nullptr)
        return;
    // 150 fits both directions: it is the value ToggleVt sets when switching on, and the one
    // Describe shows in place of OFF.
    if (CRibbonElement* vt = panel->FindByID(TitrationId::kParameterFirst + 19))
        vt->SetEditText("150");
    const std::wstring label = m_logic.ToggleVt();
    if (CRibbonElement* ipap = panel->FindByID(TitrationId::kParameterFirst + 9)) {
        SetPlainCaption(*ipap, label);
        if (QWidget* widget = ipap->GetWidget())
            widget->update();
    }
    RefreshRanges();
    m_bar.UpdateCommands();
}

void CTitrationRibbon::OnSubmit() {
    if (m_logic.Submit(m_hooks.storeSnapshot) == TitrationSubmitResult::StoreFailed) {
        QEL_LOG_ERROR("Titration setup not stored; nothing sent to the ventilator");
        QEL::UI::CMessageBox::Show(m_category, "daq_titration_setup_not_stored", "",
                                   QEL::UI::MessageButtons::Ok, QEL::UI::MessageIcon::Warning);
    }
}

// The question and the command both follow the cached run state. Anything but OK leaves the
// ventilator and the button as they are.
void CTitrationRibbon::OnTherapy() {
    const auto answer =
        QEL::UI::CMessageBox::Show(m_category, m_logic.TherapyQuestionKey(), "",
                                   QEL::UI::MessageButtons::OkCancel, QEL::UI::MessageIcon::Warning);
    if (answer != QEL::UI::MessageAnswer::Ok)
        return;
    m_logic.ToggleTherapy();
    ShowTherapyButton();
}

void CTitrationRibbon::SyncTherapyButton() {
    // Touches the button only when the model's state differs from the cached one, so a report
    // confirming ToggleTherapy's flip causes no repaint.
    if (m_logic.SyncRunState())
        ShowTherapyButton();
}

// Equal modes refresh the fields in place; different modes change the model and rebuild the
// panels, since each mode has its own parameter list. In both cases the floating panel and an open
// dialog are refreshed afterwards.
void CTitrationRibbon::ShowTitrationMode(int deviceMode, int wantedMode) {
    if (m_category == nullptr)
        return;
    if (!m_logic.ChooseMode(deviceMode, wantedMode)) {
        if (CRibbonPanel* panel = SettingsPanel())
            for (int index : m_logic.VisibleParameters(wantedMode))
                if (index >= 0)
                    AddParameter(*panel, static_cast<unsigned>(index));
    } else {
        // The settings and the submit panel are rebuilt for the new mode.
        m_category->RemovePanel(kSettingsPanel);
        // The first removal shifts the submit panel from position 2 to 1, so the same index now
        // removes that one. The mode buttons at 0 stay.
        m_category->RemovePanel(kSettingsPanel);
        CRibbonPanel* settings = m_category->AddPanel("TITRATE_RIBBON_PANEL_SETTING", kSettingsPanel);
        FillSettings(*settings, m_logic.GetSelectedMode());
        AddSubmitPanel();
        m_bar.RecalcLayout();
    }
    if (m_panel)
        m_panel->Refresh();
    if (m_settingsDialog != nullptr)
        m_settingsDialog->Refresh();
    m_bar.UpdateCommands();
}

// The caller owns the result; its lifetime is that of the category on the bar, so bar and vtlt
// must outlive it.
std::unique_ptr<CTitrationRibbon> AddTitrationCategory(QEL::UI::CRibbonBar& bar, Titration::CQelVtlt& vtlt,
                                                       TitrationRibbonHooks hooks) {
    return std::make_unique<CTitrationRibbon>(bar, vtlt, std::move(hooks));
}

} // namespace QEL::DAq::Bars
