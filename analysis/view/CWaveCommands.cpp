/*
 * Adds, hides and removes curves and keeps ShowFlag and WaveOrder in ChannelInfoTable in step with
 * the curve container. Adding waves runs in stages: a step is chosen for each row, new curves are
 * built, the flags are stored in one transaction, and only after the commit are existing curves
 * shown, hidden or removed. Helpers open and close the database themselves, so they are called
 * while it is closed. A refused change leaves its message key in m_refusal, while a failed
 * renumbering is only logged.
 */
#include "analysis/view/CWaveCommands.h"

#include "analysis/view/CCurveBuilders.h"
#include "analysis/view/CEventDisplay.h"
#include "analysis/view/CEventEdits.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "platform/log/CQelLog.h"

#include <cstdlib>

namespace QEL::VY7::Analysis::View {

using Curve::CKXContainer;
using Curve::CKXCurve;

namespace {

// Main type 1 in the high byte and sub-type 1 in the low byte, the same packing as the default
// events set further down.
constexpr unsigned kBadDataEvent = 0x101;

// Build creates a missing curve, Keep only stores the flag, Reshow brings an existing curve back,
// Hide leaves the curve in the container and Remove takes it out. None changes neither table nor
// container.
enum class WaveStep { None, Build, Keep, Reshow, Hide, Remove };

bool IsVentilatorChannel(int code) {
    return code >= 65 && code <= 67;
}

} // namespace

// A result of 1 also proves that the context is not null, which callers rely on when they reach
// for m_db. They must then call CloseAnalysisDb.
int CWaveCommands::OpenDb() {
    AnalysisContext* context = m_sources.view.context;
    return context != nullptr && context->m_db.OpenAnalysisDb(AnalysisFolderOf(*context)) == 1 ? 1 : 0;
}

// Always returns 0 so that a caller can refuse and leave in one statement. The key is kept even
// when there is no message sink.
int CWaveCommands::Refuse(const std::string& key) {
    m_refusal = key;
    if (m_sources.messages != nullptr)
        m_sources.messages->Ask({key,
                                 "MD_Dlg_MessageBox_Title_Warning",
                                 StudyMessageButtons::Ok,
                                 StudyMessageIcon::Information,
                                 {}});
    return 0;
}

// An empty result can mean that no channel is shown or that the database did not open; callers
// treat both as nothing to do.
std::vector<ChannelInfoRow> CWaveCommands::ShownChannels() {
    std::vector<ChannelInfoRow> rows;
    if (OpenDb() != 1)
        return rows;
    m_sources.view.context->m_db.SelectChannelInfo(
        "SELECT * FROM ChannelInfoTable WHERE ShowFlag = 1 ORDER BY WaveIndex ASC", {}, rows);
    m_sources.view.context->m_db.CloseAnalysisDb();
    return rows;
}

int CWaveCommands::AddWaves(const AddWaveChoice& choice, int positionSeconds, bool badDataDisplay,
                            int& respirationWave) {
    m_refusal.clear();
    CKXContainer* container = m_sources.view.container;
    CEventEdits edits(m_sources);
    // A cancelled choice still rebinds the respiratory curves, so respirationWave is refreshed on
    // this exit as well.
    if (!choice.accepted || container == nullptr || m_sources.view.context == nullptr) {
        respirationWave = edits.BindRespiratoryCurves(respirationWave);
        return 0;
    }
    const AnalysisContext& context = *m_sources.view.context;
    // The range for new curves starts two seconds after the position: position 10 with a 30 second
    // screen gives 12000 to 42000 ms.
    const int startMs = (positionSeconds + 2) * 1000;
    const int endMs = startMs + m_sources.view.screenSeconds * 1000;

    // What each row asks for, decided on the curves as they stand.
    std::vector<WaveStep> steps(choice.result.size(), WaveStep::None);
    for (std::size_t i = 0; i < choice.result.size(); ++i) {
        const ChannelInfoRow& row = choice.result[i];
        const auto id = static_cast<unsigned>(row.WaveIndex);
        CKXCurve* curve = container->GetCurveByID(id);
        // Stays -1 for a channel absent from the earlier rows; with a curve present that leads to
        // Keep, as only an earlier flag of 0 asks for Reshow.
        int beforeFlag = -1;
        for (const ChannelInfoRow& old : choice.before)
            if (old.WaveIndex == row.WaveIndex)
                beforeFlag = old.ShowFlag;
        if (row.ShowFlag == 1) {
            m_maps.waveCurve[row.WaveNumber] = id;
            m_maps.curveWave[id] = row.WaveNumber;
            if (curve == nullptr)
                steps[i] = IsVentilatorChannel(row.WaveNumber) && context.m_nVtltDataView != 1
                               ? WaveStep::None
                               : WaveStep::Build;
            else
                steps[i] = beforeFlag == 0 ? WaveStep::Reshow : WaveStep::Keep;
        } else if (row.ShowFlag == 2 && curve != nullptr) {
            // A main bound curve stays in the container and is stored with flag 0; other curves
            // leave it and are stored with flag 2 and order -1.
            steps[i] = curve->IsMainBindCurve() == 1 ? WaveStep::Hide : WaveStep::Remove;
        }
    }

    // New curves first: they can be taken back when the flags cannot be stored.
    std::vector<unsigned> built;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] != WaveStep::Build)
            continue;
        const auto id = static_cast<unsigned>(choice.result[i].WaveIndex);
        m_builders.AddCurveByKind(choice.result[i], startMs, endMs);
        // The container is asked whether a curve really appeared, since built must list only
        // curves that can be taken back.
        if (container->GetCurveByID(id) != nullptr)
            built.push_back(id);
        else
            steps[i] = WaveStep::None; // nothing drawn, so nothing stored as shown
    }

    // A failed open or begin skips the updates and ends in the same refusal as a failed update.
    int ok = OpenDb();
    CStudyDatabase& db = m_sources.view.context->m_db;
    if (ok == 1)
        ok = db.BeginTransaction();
    // The first failing update stops the loop, and the rollback then discards the earlier ones, so
    // the flags change together or not at all.
    for (std::size_t i = 0; i < steps.size() && ok == 1; ++i) {
        const int index = choice.result[i].WaveIndex;
        switch (steps[i]) {
            case WaveStep::Build:
            case WaveStep::Keep:
            case WaveStep::Reshow:
                ok = db.ExecuteSql("UPDATE ChannelInfoTable SET ShowFlag = 1 WHERE WaveIndex = ?", {index});
                break;
            case WaveStep::Hide:
                ok = db.ExecuteSql("UPDATE ChannelInfoTable SET ShowFlag = 0 WHERE WaveIndex = ?", {index});
                break;
            case WaveStep::Remove:
                ok = db.ExecuteSql(
                    "UPDATE ChannelInfoTable SET ShowFlag = 2, WaveOrder = -1 WHERE WaveIndex = ?", {index});
                break;
            case WaveStep::None:
                break;
        }
    }
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    db.CloseAnalysisDb();
    if (ok != 1) {
        // Only the new curves need undoing; the steps for existing curves have not been carried
        // out yet.
        for (unsigned id : built)
            container->RemoveCurve(id);
        respirationWave = edits.BindRespiratoryCurves(respirationWave);
        return Refuse("ANALYSIS_EDIT_NOT_STORED");
    }

    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ChannelInfoRow& row = choice.result[i];
        const auto id = static_cast<unsigned>(row.WaveIndex);
        // The curve is shown and the layout recalculated before its events are loaded onto it.
        if (steps[i] == WaveStep::Reshow) {
            container->ShowCurve(id, static_cast<unsigned>(container->GetBottomCurveID()));
            container->HypodispersionCurves();
            container->RecalculateCurves();
            CEventDisplay(m_sources, respirationWave)
                .LoadChannelEvents(container->GetCurveByID(id), row.WaveNumber);
        } else if (steps[i] == WaveStep::Hide) {
            container->HideCurve(id);
        } else if (steps[i] == WaveStep::Remove) {
            container->RemoveCurve(id);
        }
    }
    if (!built.empty())
        container->InvalRect();
    // Must follow the commit: OnShowBadData finds its curves by reading the rows with ShowFlag 1
    // from the table.
    if (badDataDisplay)
        OnShowBadData(true);
    // Binding comes after the last curve was added or removed, so it works on the final set.
    respirationWave = edits.BindRespiratoryCurves(respirationWave);
    AfterWaveChange();
    return 1;
}

// CEventEdits does the removal and decides on refusal; its key is copied here so that callers find
// it in one place. The order is renumbered only after a removal that succeeded.
int CWaveCommands::RemoveWave(unsigned curveId) {
    m_refusal.clear();
    CEventEdits edits(m_sources);
    if (edits.RemoveWave(curveId) != 1) {
        m_refusal = edits.LastRefusal();
        return 0;
    }
    RenumberWaveOrder();
    return 1;
}

// The result of the renumbering is not passed on, so AddWaves reports success even if the order
// could not be stored.
void CWaveCommands::AfterWaveChange() {
    if (m_sources.notices != nullptr)
        m_sources.notices->Notify({NoticeTarget::PropertyPane, UWM_PROPERTIES_CHANNELS_CHANGED, 0, 0, {}});
    RenumberWaveOrder();
}

int CWaveCommands::SetChannelShowFlag(int flag, unsigned waveIndex) {
    if (OpenDb() != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED");
    CStudyDatabase& db = m_sources.view.context->m_db;
    int ok = db.BeginTransaction();
    // Flag 2 also takes the channel out of the display order by setting WaveOrder to -1; other
    // flags leave the order alone.
    if (ok == 1)
        ok = flag == 2 ? db.ExecuteSql(
                             "UPDATE ChannelInfoTable SET ShowFlag = 2, WaveOrder = -1 WHERE WaveIndex = ?",
                             {waveIndex})
                       : db.ExecuteSql("UPDATE ChannelInfoTable SET ShowFlag = ? WHERE WaveIndex = ?",
                                       {flag, waveIndex});
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    db.CloseAnalysisDb();
    return ok == 1 ? 1 : Refuse("ANALYSIS_EDIT_NOT_STORED");
}

int CWaveCommands::RenumberWaveOrder() {
    CKXContainer* container = m_sources.view.container;
    if (container == nullptr || OpenDb() != 1)
        return 0;
    int count = 0;
    CKXCurve* const* curves = container->GetAllCurves(count);
    CStudyDatabase& db = m_sources.view.context->m_db;
    int ok = db.BeginTransaction();
    // The stored number is the position among all curves, hidden ones included. If the curves at 0
    // and 2 are visible and the one at 1 is not, 0 and 2 are stored: the sequence holds but may
    // have gaps. Hidden curves keep their old WaveOrder.
    for (int i = 0; i < count && ok == 1; ++i)
        if (curves[i] != nullptr && curves[i]->IsVisible())
            ok = db.ExecuteSql("UPDATE ChannelInfoTable SET WaveOrder = ? WHERE WaveIndex = ?",
                               {i, curves[i]->GetID()});
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    db.CloseAnalysisDb();
    // A failure here is logged without a message box, and the rollback leaves the previous order
    // in the table.
    if (ok != 1)
        QEL_LOG_ERROR("The display order of the channels could not be stored");
    return ok;
}

// Switching on makes bad data the default event of group 1 on each shown curve; switching off
// works out the regular defaults again from the catalogue.
void CWaveCommands::OnShowBadData(bool on) {
    if (!on) {
        SetDefaultEventsOfShownCurves();
        return;
    }
    CKXContainer* container = m_sources.view.container;
    if (container == nullptr)
        return;
    for (const ChannelInfoRow& row : ShownChannels()) {
        CKXCurve* curve = container->GetCurveByID(static_cast<unsigned>(row.WaveIndex));
        if (curve == nullptr)
            continue;
        curve->SetDefaultEvent(CKXCurve::EventGroup1, kBadDataEvent);
        curve->EnableAddEvent(CKXCurve::EventGroup1, 1);
    }
}

void CWaveCommands::SetDefaultEventsOfShownCurves() {
    CKXContainer* container = m_sources.view.container;
    if (container == nullptr)
        return;
    // Read before OpenDb because ShownChannels closes the database at its end; called after it,
    // the queries below would run on a closed database.
    const std::vector<ChannelInfoRow> rows = ShownChannels();
    if (rows.empty() || OpenDb() != 1)
        return;
    CStudyDatabase& db = m_sources.view.context->m_db;
    for (const ChannelInfoRow& row : rows) {
        CKXCurve* curve = container->GetCurveByID(static_cast<unsigned>(row.WaveIndex));
        if (curve == nullptr)
            continue;
        std::vector<EventWaveSelectionRow> selection;
        db.SelectEventWaveSelection(
            "SELECT * FROM EventTypeNumberToWaveNumberTable WHERE WaveNameNumber = ? AND "
            "CurrentAnalysedMainWaveFlag = 1",
            {row.WaveNumber}, selection);
        // A channel that is not the main analysed wave of an event type gets no default event.
        if (selection.empty()) {
            curve->EnableAddEvent(0);
            continue;
        }
        const int type = std::atoi(selection.front().EventTypeNumber.c_str());
        // This channel takes sub-type 2 directly, without asking the sub-type catalogue: type 5
        // would give 0x502.
        if (row.WaveNumber == 3856) {
            curve->SetDefaultEvent(CKXCurve::EventGroup0, static_cast<unsigned>(type << 8 | 2));
            continue;
        }
        std::vector<EventSubtypeRow> subtypes;
        db.SelectEventSubtypes("SELECT * FROM EventTypeToEventSubtype WHERE EventType_Number = ? ORDER BY "
                               "EventType_SubtypeNumber ASC",
                               {type}, subtypes);
        // Without catalogue sub-types the curve keeps the default event it already has.
        if (subtypes.empty())
            continue;
        // The first sub-type in the query's order becomes the default. The mask keeps a large
        // number from running into the type byte.
        const int subtype = std::atoi(subtypes.front().EventType_SubtypeNumber.c_str()) & 0xFF;
        // Characteristic waves keep their own group, as the curve builder set them.
        if (type == 10)
            curve->SetDefaultEvent(CKXCurve::EventGroup2, static_cast<unsigned>(10 << 8 | subtype));
        else
            curve->SetDefaultEvent(CKXCurve::EventGroup0, static_cast<unsigned>(type << 8 | subtype));
    }
    db.CloseAnalysisDb();
}

} // namespace QEL::VY7::Analysis::View
