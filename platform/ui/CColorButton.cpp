/*
 * Implements a button whose icon is a swatch of the current colour, with a menu holding a grid of
 * palette colours and one more entry for a free choice. Palette swatches, that entry and a click
 * on the button itself all end in SetColor, which repaints and signals only on a change. A new
 * palette rebuilds the whole menu, while a language change just renews the text of the extra
 * entry.
 */
#include "platform/ui/CColorButton.h"

#include "platform/langpack/CQelLangPack.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWidgetAction>

namespace QEL::UI {

namespace {

// One hook shared by all buttons; as a function-local static it is built on first use, whatever
// the order of start-up.
CColorButton::DialogHook& Hook() {
    static CColorButton::DialogHook hook;
    return hook;
}

std::vector<QColor> DefaultPalette() {
    static const unsigned kRgb[] = {
        0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333, 0x800000, 0xFF6600,
        0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080, 0xFF0000, 0xFF9900, 0x99CC00, 0x339966,
        0x33CCCC, 0x3366FF, 0x800080, 0x999999, 0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF,
        0x993366, 0xC0C0C0, 0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};
    std::vector<QColor> colors;
    // QColor built from a QRgb ignores the alpha bits, so these values come out opaque.
    for (unsigned rgb : kRgb)
        colors.emplace_back(QRgb(rgb));
    return colors;
}

constexpr int kPaletteColumns = 8;

} // namespace

CColorButton::CColorButton(QWidget* parent)
    : QToolButton(parent), m_palette(DefaultPalette()), m_otherKey("ui_color_other") {
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(32, 14));
    m_menu = new QMenu(this);
    setMenu(m_menu);
    connect(this, &QToolButton::clicked, this, &CColorButton::ChooseOther);
    RebuildMenu();
    // Painted directly, because SetColor would return early for the initial black.
    PaintSwatch();
}

void CColorButton::SetColor(const QColor& color) {
    // Ending here for an equal colour also keeps a slot that sets the same colour again from
    // starting a loop of signals.
    if (color == m_color)
        return;
    m_color = color;
    PaintSwatch();
    Q_EMIT colorChanged(m_color);
}

void CColorButton::SetPalette(const std::vector<QColor>& colors) {
    m_palette = colors;
    // The swatches pick by index into m_palette, so the menu must be rebuilt along with it.
    RebuildMenu();
}

void CColorButton::SetOtherKey(const std::string& key) {
    m_otherKey = key;
    UpdateUI();
}

void CColorButton::ChoosePaletteColor(std::size_t index) {
    if (index < m_palette.size())
        SetColor(m_palette[index]);
}

void CColorButton::ChooseOther() {
    std::optional<QColor> chosen;
    if (Hook()) {
        chosen = Hook()(m_color);
    } else {
        // A cancelled dialog returns an invalid colour, which leaves the button as it was.
        const QColor picked = QColorDialog::getColor(m_color, this);
        if (picked.isValid())
            chosen = picked;
    }
    if (chosen && chosen->isValid())
        SetColor(*chosen);
}

void CColorButton::UpdateUI() {
    if (m_otherAction)
        m_otherAction->setText(QString::fromStdString(LANGPACK::Tr(m_otherKey)));
}

void CColorButton::SetDialogHook(DialogHook hook) {
    Hook() = std::move(hook);
}

void CColorButton::RebuildMenu() {
    // Deletes the actions the menu owns, and the widget action takes its grid of swatches with it;
    // m_otherAction is set anew below.
    m_menu->clear();
    auto* grid = new QWidget(m_menu);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        auto* swatch = new QToolButton(grid);
        swatch->setFixedSize(18, 18);
        swatch->setAutoRaise(true);
        QPixmap pixmap(14, 14);
        pixmap.fill(m_palette[i]);
        swatch->setIcon(QIcon(pixmap));
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
        // A click on a widget embedded in a menu does not close the menu, so the handler does.
        connect(swatch, &QToolButton::clicked, this, [this, i] {
            m_menu->close();
            ChoosePaletteColor(i);
        });
        // Filled row by row: with 8 columns, index 10 lands in row 1, column 2.
        layout->addWidget(swatch, static_cast<int>(i) / kPaletteColumns,
                          static_cast<int>(i) % kPaletteColumns);
    }
    auto* gridAction = new QWidgetAction(m_menu);
    gridAction->setDefaultWidget(grid);
    m_menu->addAction(gridAction);
    m_menu->addSeparator();
    m_otherAction = m_menu->addAction(QString());
    connect(m_otherAction, &QAction::triggered, this, &CColorButton::ChooseOther);
    UpdateUI();
}

void CColorButton::PaintSwatch() {
    QPixmap pixmap(iconSize());
    pixmap.fill(m_color);
    QPainter painter(&pixmap);
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel pen draws one pixel past the rectangle's width and height, so the 32 by 14 icon
    // gets a 31 by 13 rectangle to keep the right and bottom edges visible.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(QIcon(pixmap));
    setToolTip(m_color.name());
}

} // namespace QEL::UI
