#pragma once
// A button showing a colour, with a palette drop-down and an "other" entry
// that opens the colour dialog.
//
// The "other" text is a language key re-applied on a language change. Tests
// answer the colour dialog through SetDialogHook.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/ui/platformui_export.h"

#include <QColor>
#include <QToolButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QAction;

namespace QEL::UI {

class PLATFORMUI_EXPORT CColorButton : public QToolButton, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    using DialogHook = std::function<std::optional<QColor>(const QColor& current)>;

    explicit CColorButton(QWidget* parent = nullptr);

    void SetColor(const QColor& color);
    QColor GetColor() const { return m_color; }

    // The colours of the drop-down (default: a 40-colour palette).
    void SetPalette(const std::vector<QColor>& colors);
    const std::vector<QColor>& GetPaletteColors() const { return m_palette; }

    // Language key of the "other" entry.
    void SetOtherKey(const std::string& key);

    // Picks a palette colour as a click in the drop-down does.
    void ChoosePaletteColor(std::size_t index);
    // Runs the "other" entry: the colour dialog (or the hook) picks.
    void ChooseOther();

    void UpdateUI() override;

    // While set, the hook answers instead of the colour dialog (GUI thread).
    static void SetDialogHook(DialogHook hook);

Q_SIGNALS:
    void colorChanged(const QColor& color);

private:
    void RebuildMenu();
    void PaintSwatch();

    QColor m_color{Qt::black};
    std::vector<QColor> m_palette;
    std::string m_otherKey;
    QMenu* m_menu = nullptr;
    QAction* m_otherAction = nullptr;
};

} // namespace QEL::UI
