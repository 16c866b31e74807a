#pragma once
// One page of a property sheet.
//
// A page builds its controls on first show (OnInitPage), so a sheet with
// many pages opens fast. The sheet calls OnApply on every page that was
// shown when the user presses OK or Apply; OnKillActive may veto leaving
// the page (e.g. an invalid entry). SetModified enables the sheet's Apply.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/ui/platformui_export.h"

#include <QWidget>

#include <string>

namespace QEL::UI {

class CPropertySheet;

class PLATFORMUI_EXPORT CPropertyPage : public QWidget, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    explicit CPropertyPage(const std::string& captionKey, QWidget* parent = nullptr);

    const std::string& GetCaptionKey() const { return m_captionKey; }
    std::string GetCaption() const;
    bool IsInitialized() const { return m_initialized; }

    // Marks the page changed (or not); the sheet enables Apply while any page
    // is marked.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }

    // Builds the controls once, before the page is first shown.
    virtual void OnInitPage() {}
    // The page becomes the visible one.
    virtual void OnSetActive() {}
    // The page is about to be left; false keeps it.
    virtual bool OnKillActive() { return true; }
    // Takes over the page's values; false stops OK (the sheet stays open).
    virtual bool OnApply() { return true; }
    // The sheet was cancelled.
    virtual void OnCancel() {}

    void UpdateUI() override {}

private:
    friend class CPropertySheet;
    void EnsureInitialized();

    std::string m_captionKey;
    bool m_initialized = false;
    bool m_modified = false;
    CPropertySheet* m_sheet = nullptr;
};

} // namespace QEL::UI
