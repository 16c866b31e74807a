/*
 * Builds the property sheets in which the analysis rules are edited, one sheet per command id. The
 * id is looked up in a table of sheet specifications, and the device model in the context then
 * settles the title and the list of pages. Each page kind in that list is turned into a widget and
 * added in order with a drawn icon. Display pages come from a factory that is registered from
 * outside and kept in a single static slot, so it has to be set before a sheet is built for those
 * pages to appear.
 */
#include "analysis/autoanalysis/RuleSheets.h"

#include "analysis/autoanalysis/sheets/RulePageWindows.h"

#include "analysis/shell/AnalysisContext.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CPropertySheet.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

namespace QEL::VY7::Analysis::Auto {

using namespace Sheets;

namespace {

// Returned by reference so that the setter and the page builder share one slot. The static is
// constructed on first use, so registering a factory does not depend on the order in which globals
// are initialised.
DisplayPageFactory& Factory() {
    static DisplayPageFactory factory;
    return factory;
}

// The navigation icons: 32 x 32 tiles of our own, one colour per position.
QIcon PageIcon(int position, int count) {
    static const QColor colours[] = {QColor(46, 117, 182), QColor(84, 130, 53), QColor(191, 144, 0),
                                     QColor(192, 80, 77)};
    QPixmap tile(32, 32);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    // Sheets with more than two icons cycle through four colours, others alternate between the
    // first two: position 2 is the third colour with a count of 4, but the first again with a
    // count of 2.
    painter.setBrush(colours[position % (count > 2 ? 4 : 2)]);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(3, 3, 26, 26), 6, 6);
    painter.setPen(QPen(Qt::white, 2));
    // Draws one line more than position modulo 4: position 3 gets four, at heights 10, 14, 18 and
    // 22, still within the tile, and position 4 starts again with one.
    for (int line = 0; line <= position % 4; ++line)
        painter.drawLine(QPointF(9, 10 + line * 4), QPointF(23, 10 + line * 4));
    return QIcon(tile);
}

// Null means there is no page to add, which the caller must check; it happens for the display
// kinds while no factory is set.
UI::CPropertyPage* MakePage(const PageSpec& page, const SheetSpec& sheet, AnalysisContext& context) {
    switch (page.kind) {
        case PageKind::EventDisplay:
        case PageKind::SleepStageDisplay:
        case PageKind::CharacteristicWaveDisplay:
            return Factory() ? Factory()(DisplayPageRequest{page.kind, page.eventType, sheet.subTypeKeyPrefix,
                                                            &context})
                             : nullptr;
        case PageKind::AnalysisRange:
            return new CAnalysisRangePage(context);
        case PageKind::SleepStageChannel:
            return new CChannelListPage(context, ChannelPage::SleepStage);
        case PageKind::ArousalChannel:
            return new CChannelListPage(context, ChannelPage::Arousal);
        case PageKind::EcgChannel:
            return new CChannelListPage(context, ChannelPage::Ecg);
        case PageKind::SnoreChannel:
            return new CChannelListPage(context, ChannelPage::Snore);
        case PageKind::CharacteristicWaveChannel:
            return new CCharacteristicWaveChannelPage(context);
        case PageKind::RespirationChannel:
            return new CRespirationChannelPage(context);
        case PageKind::RespirationParameter:
            return new CFieldPage(std::make_unique<CRespirationParameterModel>(context));
        case PageKind::SnoreParameter:
            return new CFieldPage(std::make_unique<CSnoreParameterModel>(context));
        case PageKind::EcgParameter:
            return new CFieldPage(std::make_unique<CEcgParameterModel>(context));
        case PageKind::LegParameter:
            return new CFieldPage(std::make_unique<CLegParameterModel>(context));
        case PageKind::BadDataRule:
            return new CBadDataRulePage(context);
        case PageKind::SpO2Rule:
            return new CFieldPage(std::make_unique<CSpO2RuleModel>(context));
        case PageKind::STRule:
            return new CRuleSTAnalysisPage(context);
    }
    // With no default label above, a compiler can warn when a new page kind is left without a
    // case.
    return nullptr;
}

} // namespace

// Affects only sheets created afterwards; an empty factory makes them leave out their display
// pages.
void SetDisplayPageFactory(DisplayPageFactory factory) {
    Factory() = std::move(factory);
}

bool IsRuleSheetCommand(int commandId) {
    return FindRuleSheet(commandId) != nullptr;
}

std::unique_ptr<UI::CPropertySheet> CreateRuleSheet(int commandId, AnalysisContext& context,
                                                    QWidget* parent) {
    const SheetSpec* spec = FindRuleSheet(commandId);
    if (spec == nullptr)
        return nullptr;
    auto sheet = std::make_unique<UI::CPropertySheet>(SheetTitleKey(commandId, context.m_strDeviceModel),
                                                      UI::SheetLook::List, parent);
    sheet->setObjectName(QString::fromLatin1(spec->className));
    int position = 0;
    for (const PageSpec& page : SheetPages(commandId, context.m_strDeviceModel)) {
        UI::CPropertyPage* made = MakePage(page, *spec, context);
        if (made != nullptr)
            sheet->AddPage(made, -1, PageIcon(position, spec->iconCount));
        // Advances for a skipped page too, so the icons of later pages do not change: if the first
        // page is missing, the second still gets two lines.
        ++position;
    }
    // Wide enough for the captions beside the 32-pixel icons.
    sheet->SetNavigationWidth(150);
    if (auto* navigation = sheet->findChild<QTreeWidget*>()) {
        navigation->setIconSize(QSize(32, 32));
        navigation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The pages save with their own buttons; the sheet has none of its own.
    for (const auto button : {UI::SheetButton::Ok, UI::SheetButton::Cancel, UI::SheetButton::Apply})
        if (QPushButton* b = sheet->GetButton(button))
            b->hide();
    // The dialog template's 500 x 400 units and the sheet's 35 pixels more.
    sheet->resize(820, 560 + 35);
    return sheet;
}

// Blocks until the sheet is closed, then destroys it. True means that the sheet was shown, not
// that anything was saved, so the result of exec is not used.
bool OpenRuleSheet(int commandId, AnalysisContext& context, QWidget* parent) {
    auto sheet = CreateRuleSheet(commandId, context, parent);
    if (!sheet)
        return false;
    sheet->exec();
    return true;
}

} // namespace QEL::VY7::Analysis::Auto
