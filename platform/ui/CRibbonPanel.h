#pragma once
// A panel of a ribbon category: a row of elements with a caption below.
// Large elements take a column each; small ones stack three to a column.
// The category owns the panel; the panel owns its elements.

#include "platform/ui/CRibbonElement.h"
#include "platform/ui/platformui_export.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;

namespace QEL::UI {

class PLATFORMUI_EXPORT CRibbonPanel : public QWidget {
    Q_OBJECT
public:
    CRibbonPanel(const std::string& nameKey, int tag, CRibbonElement::CommandSink sink,
                 QWidget* parent = nullptr);
    ~CRibbonPanel() override;

    int GetTag() const { return m_tag; }
    const std::string& GetNameKey() const { return m_nameKey; }
    void SetNameKey(const std::string& key);
    std::string GetName() const;

    // Adds an element; the returned pointer stays valid while the panel lives.
    CRibbonElement* Add(RibbonElementKind kind, Win32::UINT id, const std::string& captionKey,
                        RibbonElementSize size = RibbonElementSize::Small);
    CRibbonElement* AddButton(Win32::UINT id, const std::string& captionKey, RibbonElementSize size,
                              const QIcon& icon = QIcon());
    CRibbonElement* AddSeparator();

    // Removes the element with the id; false when there is none.
    bool Remove(Win32::UINT id);

    CRibbonElement* FindByID(Win32::UINT id) const;
    int GetCount() const { return static_cast<int>(m_elements.size()); }
    CRibbonElement* GetElement(int index) const;

    void UpdateUI();

private:
    std::string m_nameKey;
    int m_tag;
    CRibbonElement::CommandSink m_sink;
    QHBoxLayout* m_row = nullptr;
    QVBoxLayout* m_column = nullptr; // the open column of small elements
    int m_columnCount = 0;
    QLabel* m_caption = nullptr;
    std::vector<std::unique_ptr<CRibbonElement>> m_elements;
};

} // namespace QEL::UI
