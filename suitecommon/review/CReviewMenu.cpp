/*
 * Builds the review's context menus as plain lists from the rule catalogues, then shows them
 * through Qt. The menu functions choose a catalogue, AddRows turns its rows into items, and a
 * delete or user-defined item closes the list. Track fills a QMenu from such a list and returns
 * the chosen command.
 */
#include "suitecommon/review/CReviewMenu.h"

#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/review/CHisCurveController.h"

#include <QAction>
#include <QMenu>

namespace QEL::VY7::Common {

namespace {

// Does nothing on an empty menu, so no menu opens with a separator line.
void AddSeparator(ReviewMenu& menu) {
    if (!menu.empty())
        menu.push_back({0, {}});
}

template <typename Row>
void AddRows(ReviewMenu& menu, const std::vector<Row>& rows, bool markersOnly) {
    bool separated = false;
    for (const Row& row : rows) {
        if (markersOnly && row.MarkerType != 0 && row.MarkerType != 1)
            continue;
        // Rows keep catalogue order and get at most one line: MarkerType 0, 0, 1, 1 gives two
        // items, a separator, two items. If the first row added is non-zero, no line appears, not
        // even later.
        if (row.MarkerType != 0 && !separated) {
            AddSeparator(menu);
            separated = true;
        }
        menu.push_back({CHisCurveController::kMenuCommandBase + static_cast<unsigned>(row.MessageID),
                        CReviewMenu::RowText(row.EventType_SubtypeLabel, row.EventType_SubtypeLabelIni)});
    }
}

} // namespace

std::string CReviewMenu::RowText(const std::string& label, const std::string& key) {
    return label.empty() ? LANGPACK::Tr(key) : label;
}

ReviewMenu CReviewMenu::MarkerTypeItems(const CAnalysisRules& rules) {
    ReviewMenu menu;
    if (rules.m_technMarkers.size() > 1)
        AddRows(menu, rules.m_technMarkers, true);
    return menu;
}

ReviewMenu CReviewMenu::CurveMenu(const CAnalysisRules& rules) {
    ReviewMenu menu = MarkerTypeItems(rules);
    AddSeparator(menu);
    menu.push_back({CHisCurveController::ID_CURVE_ADD_USER_MARKER,
                    LANGPACK::Tr("TECHNICIAN_MARKER_TYPE_UserdefinedMarker")});
    return menu;
}

ReviewMenu CReviewMenu::EventMenu(const CAnalysisRules& rules, unsigned type) {
    const std::vector<Entity::EventTypetoSubType>* rows = nullptr;
    // The main type sits above the low eight bits: 0x0502 gives 5 and so picks m_resSubTypes. An
    // unlisted main type returns before the delete item is added.
    switch (type >> 8) {
        case 1:
            rows = &rules.m_badDataSubTypes;
            break;
        case 3:
            rows = &rules.m_arousalSubTypes;
            break;
        case 4:
            rows = &rules.m_spo2SubTypes;
            break;
        case 5:
            rows = &rules.m_resSubTypes;
            break;
        case 6:
            rows = &rules.m_snoreSubTypes;
            break;
        case 7:
            rows = &rules.m_ecgSubTypes;
            break;
        case 8:
            rows = &rules.m_legSubTypes;
            break;
        case 11:
            rows = &rules.m_eyeMoveSubTypes;
            break;
        default:
            return {};
    }
    ReviewMenu menu;
    // A single sub-type leaves nothing to switch to, so the menu is then just the delete item.
    if (rows->size() > 1)
        AddRows(menu, *rows, false);
    AddSeparator(menu);
    menu.push_back({CHisCurveController::ID_CURVE_DELETE_EVENT, LANGPACK::Tr("daq_curve_delete_event")});
    return menu;
}

ReviewMenu CReviewMenu::LabelMenu(const CAnalysisRules& rules, int markerType) {
    ReviewMenu menu;
    // An unknown type (-1) or type 3 cannot be changed to another marker type here, only deleted.
    if (markerType >= 0 && markerType != 3)
        menu = MarkerTypeItems(rules);
    AddSeparator(menu);
    menu.push_back({CHisCurveController::ID_CURVE_DELETE_MARKER, LANGPACK::Tr("daq_curve_delete_event")});
    return menu;
}

void CReviewMenu::Fill(QMenu& popup, const ReviewMenu& menu) {
    for (const ReviewMenuItem& item : menu) {
        // Command 0 marks a separator and is also Track's answer for no choice, so no real item
        // may use it.
        if (item.command == 0)
            popup.addSeparator();
        else
            // A label is shown as typed: no mnemonics.
            popup
                .addAction(QString::fromStdString(item.text).replace(QLatin1Char('&'), QStringLiteral("&&")))
                ->setData(item.command);
    }
}

unsigned CReviewMenu::Track(const ReviewMenu& menu, QPoint screenPoint) {
    QMenu popup;
    Fill(popup, menu);
    // exec blocks until the menu closes and gives null when it is dismissed. The popup owns its
    // actions, so the command is read before popup goes out of scope.
    QAction* chosen = popup.exec(screenPoint);
    return chosen ? chosen->data().toUInt() : 0;
}

} // namespace QEL::VY7::Common
