/*
 * Turns the HRV results and the technician markers of the analysis database into text rows, and
 * answers the messages that concern them. Load rebuilds the rows and raises the revision, by which
 * a pane can see that something changed. The marker model also keeps the records as read, because
 * GoTo sends a whole record while the rows hold only an id and texts.
 */
#include "analysis/panes/CListModels.h"

#include "analysis/panes/PaneTexts.h"
#include "analysis/shell/AnalysisMessages.h"

#include "studystore/CTechnicianMarkerDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"

namespace QEL::VY7::Analysis::Panes {

void CHrvListModel::Load() {
    m_rows.clear();
    for (const auto& info : Common::CHrvRows::Read(m_context.m_strAnalysisDbPath))
        m_rows.push_back(Common::CHrvRows::RowTexts(info));
    ++m_revision;
}

Win32::LRESULT CHrvListModel::Handle(Win32::UINT message, Win32::WPARAM, Win32::LPARAM, bool& handled) {
    // The result alone does not tell whether the message was taken: UWM_HRV_UPDATED is handled and
    // still returns 0.
    handled = message == UWM_RELOAD_EVENT_LISTS || message == UWM_HRV_UPDATED;
    if (!handled)
        return 0;
    Load();
    return message == UWM_RELOAD_EVENT_LISTS ? 1 : 0;
}

const char* const CMarkerListModel::kColumnKeys[3] = {"DOCKPANEL_TECHNICIAN_MARKER_CKCB_FrameIndex",
                                                      "DOCKPANEL_TECHNICIAN_MARKER_CKCB_Time",
                                                      "DOCKPANEL_TECHNICIAN_MARKER_CKCB_Marker"};

void CMarkerListModel::Load() {
    std::vector<Entity::TechnMarker> catalogue;
    if (DAL::CTechnicianMarkerDao(m_context.m_strAnalysisDbPath).GetAllMarker(catalogue) == 1) {
        m_names.clear();
        for (const auto& entry : catalogue)
            m_names[entry.EventType_SubtypeNumber] =
                PaneTexts::LabelOf(entry.EventType_SubtypeLabel, entry.EventType_SubtypeLabelIni);
    }
    m_rows.clear();
    m_kept.clear();
    // A failed read empties the list, so no rows are built from a partial result. The names above
    // are treated differently and survive a failed read.
    if (DAL::CTechnicianMarkerLogDao(m_context.m_strAnalysisDbPath).GetAllMarkerLog(m_kept) != 1)
        m_kept.clear();
    for (const auto& marker : m_kept) {
        MarkerListRow row;
        row.id = marker.ID;
        row.texts[0] = std::to_string(PaneTexts::EpochOf(marker.Time));
        row.texts[1] = PaneTexts::ClockText(m_context.m_strStartTime, marker.Time);
        // A marker whose number is not in the catalogue keeps its row, with an empty name.
        const auto name = m_names.find(marker.SubtypeNum);
        row.texts[2] = name == m_names.end() ? std::string() : name->second;
        m_rows.push_back(std::move(row));
    }
    // The old index could now point at another marker, so the selection is dropped.
    m_selected = -1;
    ++m_revision;
}

// Only looks up the row of an id, -1 if there is none; m_selected is set by Handle.
int CMarkerListModel::Select(int id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return static_cast<int>(i);
    return -1;
}

bool CMarkerListModel::GoTo(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    const int id = m_rows[static_cast<std::size_t>(row)].id;
    for (const auto& marker : m_kept)
        if (marker.ID == id) {
            // If a receiver caused a Load, m_kept would be cleared and marker would dangle. The
            // copy lasts through both sends, and the return leaves the loop without touching
            // m_kept again.
            const Entity::TechnMarkerLog record = marker;
            PaneLinks::Send(m_links.toView, UWM_VIEW_GOTO_MARKER, 0,
                            MessageRecordParam<UWM_VIEW_GOTO_MARKER>(record));
            // The position is asked for after the view has been sent its message. A position of 30
            // gives 30 * 1000 + 2000 = 32000.
            PaneLinks::Send(m_links.toVideo, UWM_VIDEO_SEEK, 0,
                            static_cast<Win32::LPARAM>(m_links.ReviewPosition()) * 1000 + 2000);
            return true;
        }
    return false;
}

Win32::LRESULT CMarkerListModel::Handle(Win32::UINT message, Win32::WPARAM, Win32::LPARAM lParam,
                                        bool& handled) {
    handled = true;
    if (message == UWM_RELOAD_MARKERS) {
        Load();
    } else if (message == UWM_MARKER_LIST_SELECT) {
        const int row = Select(static_cast<int>(lParam));
        // An id without a row leaves the selection as it was.
        if (row >= 0) {
            m_selected = row;
            // Raised even when the same row is selected again, so the pane still moves its grid to
            // it.
            ++m_revision;
        }
    } else {
        handled = false;
    }
    return 0;
}

std::string UserMarkerName::Limit(const std::string& utf8) {
    int chars = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the cut falls
    // on a character's first byte. For 41 two-byte letters the count passes 40 at i = 80, and the
    // first 80 bytes, 40 whole letters, are returned.
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && ++chars > kMaxChars)
            return utf8.substr(0, i);
    return utf8;
}

} // namespace QEL::VY7::Analysis::Panes
