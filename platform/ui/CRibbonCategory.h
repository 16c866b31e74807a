#pragma once
// A category (tab) of the ribbon: panels side by side, found by an id tag.
// A context category belongs to a named, coloured group of tabs that a
// program shows only in some states. The bar owns its categories.

#include "platform/ui/CRibbonPanel.h"
#include "platform/ui/platformui_export.h"

#include <QColor>
#include <QWidget>

#include <string>
#include <vector>

class QHBoxLayout;

namespace QEL::UI {

class PLATFORMUI_EXPORT CRibbonCategory : public QWidget {
    Q_OBJECT
public:
    CRibbonCategory(const std::string& nameKey, int tag, CRibbonElement::CommandSink sink,
                    QWidget* parent = nullptr);

    int GetTag() const { return m_tag; }
    const std::string& GetNameKey() const { return m_nameKey; }
    void SetNameKey(const std::string& key) { m_nameKey = key; }
    std::string GetName() const;

    // Marks the category as one of a context group (caption key and colour).
    void SetContext(const std::string& contextKey, const QColor& color);
    bool IsContext() const { return !m_contextKey.empty(); }
    const std::string& GetContextKey() const { return m_contextKey; }
    QColor GetContextColor() const { return m_contextColor; }

    CRibbonPanel* AddPanel(const std::string& nameKey, int tag = 0);
    // Removes (and deletes) the panel at `index`; false when out of range.
    bool RemovePanel(int index);
    void RemoveAllPanels();
    int GetPanelCount() const { return static_cast<int>(m_panels.size()); }
    CRibbonPanel* GetPanel(int index) const;
    CRibbonPanel* FindPanelByTag(int tag) const;

    // The element with the id in any panel, or null.
    CRibbonElement* FindByID(Win32::UINT id) const;
    std::vector<CRibbonElement*> GetElements() const;

    void UpdateUI();

private:
    void Relayout();

    std::string m_nameKey;
    int m_tag;
    std::string m_contextKey;
    QColor m_contextColor;
    CRibbonElement::CommandSink m_sink;
    QHBoxLayout* m_row = nullptr;
    std::vector<CRibbonPanel*> m_panels;
};

} // namespace QEL::UI
