/*
 * Shows the properties of one channel in a property list, under a drop-down that chooses the
 * channel. CPropertyPane holds the groups and values and decides on edits; ShowGroups copies its
 * state into the list, and the change handler carries an edit back to it. The two are joined by
 * m_keys: each property row carries its place in that vector, counted from 1, so rows and keys
 * must be rebuilt together. m_filling separates index changes made by code from the user's
 * choices.
 */
#include "analysis/panes/CPropertiesWnd.h"

#include "analysis/shell/AnalysisMessages.h"
#include "curve/CKXColor.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CPropertyList.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace QEL::VY7::Analysis::Panes {

namespace {
constexpr const char* kWaveColor = "ANALYSIS_Properties_WaveColor";
}

CPropertiesWnd::CPropertiesWnd(AnalysisContext& context, MessageSender toView,
                               std::function<void(const std::string&, const std::string&)> warningBox,
                               QWidget* parent)
    : QWidget(parent) {
    // The default box captures this, which holds as long as the pane that uses it stays a member
    // of the window.
    if (!warningBox)
        warningBox = [this](const std::string& text, const std::string& caption) {
            UI::CMessageBox::ShowFixedText(this, text, caption, UI::MessageButtons::Ok,
                                           UI::MessageIcon::Warning);
        };
    m_pane = std::make_unique<CPropertyPane>(context, std::move(toView), std::move(warningBox));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_selector = new QComboBox(this);
    m_grid = new UI::CPropertyList(this);
    m_grid->EnableHeader(false);
    m_grid->EnableDescriptionArea(true);
    layout->addWidget(m_selector);
    layout->addWidget(m_grid, 1);

    // The item's data is the wave number. The index would not do, as the entries are sorted by
    // name, and -1 means that nothing is chosen.
    connect(m_selector, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && index >= 0)
            ChooseChannel(m_selector->itemData(index).toInt());
    });
    m_grid->SetChangeHandler([this](UI::CPropertyItem& item, const QVariant&) {
        // Group headings are created with 0, which leaves 1 to m_keys.size() for properties; slot
        // 1 is m_keys[0]. Any answer but 1 from the pane counts as a refused edit.
        const std::size_t slot = item.GetData();
        if (slot == 0 || slot > m_keys.size())
            return false;
        if (m_pane->OnPropertyChanged(m_keys[slot - 1], item.GetText()) != 1)
            return false;
        // The pane may normalise the value ("2.0" -> "2") or revert an empty label.
        item.SetText(m_pane->LastEdit().shown);
        return true;
    });
    // The selector is filled first because UpdateUI runs ShowGroups, which looks for the channel's
    // name in it.
    FillSelector();
    UpdateUI();
}

CPropertiesWnd::~CPropertiesWnd() = default;

void CPropertiesWnd::FillSelector() {
    // Adding the first item to an empty combo box makes it current and emits the signal, which
    // without the flag would choose a channel nobody picked.
    m_filling = true;
    m_pane->FillSelector();
    // A local copy is sorted, so the pane's own order is untouched. The comparison goes by bytes,
    // which puts "Z" before "a", and equal names keep the pane's order.
    std::vector<std::pair<std::string, int>> entries = m_pane->Selector();
    // The selector lists by name, as a sorted drop-down list does.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_selector->clear();
    for (const auto& [name, wave] : entries) {
        m_selector->addItem(QString::fromStdString(name), wave);
        m_selector->setItemData(m_selector->count() - 1, QString::fromStdString(m_pane->SelectorTip(wave)),
                                Qt::ToolTipRole);
    }
    // Leaves nothing chosen; ShowGroups sets the entry that fits the channel shown.
    m_selector->setCurrentIndex(-1);
    m_filling = false;
}

void CPropertiesWnd::ShowGroups() {
    // The old rows go before the keys, so no row is left with a slot that points to nothing.
    m_grid->RemoveAll();
    m_keys.clear();
    m_filling = true;
    const PropertyItem* source = m_pane->Find("ANALYSIS_Properties_SignalSource");
    // The signal source's value is matched against the names in the list. Without such a property
    // or such a name the index is -1 and the selector shows no choice.
    m_selector->setCurrentIndex(source ? m_selector->findText(QString::fromStdString(source->value)) : -1);
    m_filling = false;
    for (const PropertyGroup& group : m_pane->Groups()) {
        auto* top = m_grid->AddProperty(new UI::CPropertyItem(group.key, 0));
        for (const PropertyItem& p : group.items) {
            // The key is added before its row is made, so m_keys.size() is already the row's slot:
            // the third key gets 3, and the change handler reads it back as m_keys[2].
            m_keys.push_back(p.key);
            // The colour shows as a colour; its value is the stored COLORREF number.
            const bool colour = p.key == kWaveColor;
            // Read-only rows need no choices (and their texts are translated already).
            const UI::PropertyKind kind = colour                             ? UI::PropertyKind::Color
                                          : p.options.empty() || !p.editable ? UI::PropertyKind::Text
                                                                             : UI::PropertyKind::Options;
            auto* row = new UI::CPropertyItem(kind, p.key, p.descriptionKey, m_keys.size());
            if (kind == UI::PropertyKind::Options)
                // The pane's options are values and texts in the user's language, never keys.
                for (const std::string& option : p.options)
                    row->AddOption(option, UI::OptionText::Plain);
            // Zoom and filter frequencies take typed values beside their choices.
            row->SetOptionsMode(UI::OptionsMode::FreeValueAllowed);
            // The text is read as a decimal number, so "255" becomes COLORREF 255, pure red, and
            // text that is no number becomes 0, black.
            if (colour)
                row->SetColor(Curve::CKXColor::ToQColor(
                    static_cast<std::uint32_t>(std::strtoul(p.value.c_str(), nullptr, 10))));
            else
                row->SetText(p.value);
            row->SetReadOnly(!p.editable);
            top->AddSubItem(row);
        }
        m_grid->GetTree()->expandItem(top);
    }
}

Win32::LRESULT CPropertiesWnd::WndProc(Win32::HWND, Win32::UINT message, Win32::WPARAM wParam,
                                       Win32::LPARAM lParam) {
    // The pane takes the message first, since both refills below read its new state. When the
    // channels change, the selector is filled before the groups, so that ShowGroups can find the
    // channel's new name.
    const Win32::LRESULT result = m_pane->OnMessage(message, wParam, lParam);
    if (message == UWM_PROPERTIES_RELOAD_CHANNELS || message == UWM_PROPERTIES_CHANNELS_CHANGED)
        FillSelector();
    if (message == UWM_SHOW_CURVE_PROPERTIES || message == UWM_PROPERTIES_CHANNELS_CHANGED)
        ShowGroups();
    return result;
}

void CPropertiesWnd::UpdateUI() {
    setWindowTitle(QString::fromStdString(LANGPACK::Tr("Analysis_Dlg_DOCKPANEL_PROPERTY")));
    // Names and the translated values (yes/no, on/off) come from the row again.
    if (m_pane->CurrentChannel() >= 0 && !m_pane->Groups().empty())
        m_pane->ShowChannel(m_pane->CurrentChannel());
    ShowGroups();
}

void CPropertiesWnd::ChooseChannel(int waveNumber) {
    // The pane switches channel before the list is drawn. ShowGroups then sets the selector under
    // m_filling, so the change does not come back here.
    m_pane->SelectChannel(waveNumber);
    ShowGroups();
}

} // namespace QEL::VY7::Analysis::Panes
