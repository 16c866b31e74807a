#pragma once
// The channel property pane's window: the channel selector (sorted by name)
// over a property list. CPropertyPane decides what is shown and checks every
// edit; the window only mirrors its groups and hands it the user's changes.
// The language change re-reads the current channel. GUI thread only.

#include "analysis/panes/CPropertyPane.h"
#include "analysis/panes/analysispanes_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/CIMessageHandler.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QComboBox;

namespace QEL::UI {
class CPropertyList;
}

namespace QEL::VY7::Analysis::Panes {

class ANALYSISPANES_EXPORT CPropertiesWnd : public QWidget,
                                            public Win32::CIMessageHandler,
                                            public Util::UI::CIUpdateUI {
public:
    // Refused edits are shown in a warning box unless `warningBox` is given.
    CPropertiesWnd(AnalysisContext& context, MessageSender toView,
                   std::function<void(const std::string& text, const std::string& caption)> warningBox = {},
                   QWidget* parent = nullptr);
    ~CPropertiesWnd() override;

    CPropertyPane& Pane() { return *m_pane; }
    QComboBox* Selector() const { return m_selector; }
    UI::CPropertyList* Grid() const { return m_grid; }

    Win32::LRESULT WndProc(Win32::HWND hwnd, Win32::UINT message, Win32::WPARAM wParam,
                           Win32::LPARAM lParam) override;
    void UpdateUI() override;

    // The selector's choice, as the user makes it.
    void ChooseChannel(int waveNumber);

private:
    void FillSelector();
    void ShowGroups();

    QComboBox* m_selector = nullptr;
    UI::CPropertyList* m_grid = nullptr;
    std::unique_ptr<CPropertyPane> m_pane;
    std::vector<std::string> m_keys; // item data - 1 -> property key
    bool m_filling = false;
};

} // namespace QEL::VY7::Analysis::Panes
