// The review controller's event display, channel binding, bad-data mode and
// its reactions to rule changes.

#include "suitecommon/review/CHisCurveController.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveStage.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "studystore/CCharacteristicWaveSelectDao.h"
#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageDefineDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/channels/CVY7Channel.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;
using QEL::VY7::Curve::CKXCurveStage;
using QEL::VY7::Curve::CKXRect;
using QEL::VY7::Curve::COLORREF;

namespace {

// Size of the ID array in BindCurvesEvent; a seventh distinct curve is logged and left out of the
// binding.
constexpr int kBindingCapacity = 6;
// Shared by the row added in memory and the row added to the database, so both carry the same
// name.
constexpr const char* kVtltFlowName = "Vtlt Flow";
// AddVtltFlowtoRuleResDB copies this channel's row as the pattern for the ventilator row, and
// clears the main-wave flag of this channel and the next one.
constexpr int kFlowChannel = 6;
constexpr int kFlowTChannel = 26;

// Falls back in two steps: the current language pack when there is no common one, and the key
// itself when there is neither, so the caller still gets something to show.
std::string Text(const std::string& key) {
    QEL::LANGPACK::CQelLangPack* pLang = GetCommonLangPack();
    if (pLang == nullptr)
        pLang = QEL::LANGPACK::CQelLangPack::Current();
    return pLang ? (*pLang)[key] : key;
}

// A label stored in the row wins over the translated default, which lets a user-defined name show
// as it was typed. It serves sub-type rows and marker rows, whose label fields have the same
// names.
template <class Row>
std::string NameOf(const Row& row) {
    return row.EventType_SubtypeLabel.empty() ? Text(row.EventType_SubtypeLabelIni)
                                              : row.EventType_SubtypeLabel;
}

// Main type in the high byte, sub-type in the low one: 9 and 4 give 0x904. The container's
// attributes are looked up by this code.
template <class Row>
unsigned CodeOf(const Row& row) {
    return (static_cast<unsigned>(row.EventType_Number) & 0xFF) << 8 |
           (static_cast<unsigned>(row.EventType_SubtypeNumber) & 0xFF);
}

// The same packing as CodeOf; stage rows need their own function because their fields are named
// differently.
unsigned StageCode(const Entity::SleepStageInfo& stage) {
    return (static_cast<unsigned>(stage.SleepType_Number) & 0xFF) << 8 |
           (static_cast<unsigned>(stage.SleepType_SubtypeNumber) & 0xFF);
}

// The current analysis database; empty when none is selected or it is missing
// (reading must not create it).
fs::path AnalysisDb() {
    CAppPath* appPath = GetCommonAppPath();
    std::error_code error;
    if (appPath == nullptr || appPath->GetAnalysisDBPath().empty() ||
        !fs::exists(appPath->GetAnalysisDBPath(), error))
        return {};
    return appPath->GetAnalysisDBPath();
}

// In this code group 0 holds the scored events, group 1 takes the bad-data type and group 2 the
// characteristic waves.
const auto kGroup0 = Curve::CKXCurve::EventGroup0;
const auto kGroup1 = Curve::CKXCurve::EventGroup1;
const auto kGroup2 = Curve::CKXCurve::EventGroup2;

} // namespace

// Fills the container's table of colours and captions by type code. Stages are read from the user
// database, while sub-types and markers come from the loaded rules. A missing user database skips
// the stages and leaves the rest working.
void CHisCurveController::UpdateElementAttr() {
    if (m_container == nullptr)
        return;
    CAppPath* appPath = GetCommonAppPath();
    std::error_code error;
    if (appPath != nullptr && !appPath->GetUsrDBPath().empty() &&
        fs::exists(appPath->GetUsrDBPath(), error)) {
        std::vector<Entity::SleepStageInfo> stages;
        DAL::CSleepStageDefineDao dao(appPath->GetUsrDBPath());
        dao.GetAllStageInfo(stages);
        for (const auto& stage : stages)
            m_container->SetElementAttr(StageCode(stage), static_cast<COLORREF>(stage.SleepType_SubtypeColor),
                                        stage.SleepType_SubtypeLabel);
    }
    for (const auto& row : m_rules.m_allSubTypes)
        m_container->SetElementAttr(CodeOf(row), static_cast<COLORREF>(row.EventType_SubtypeColor),
                                    NameOf(row));
    for (const auto& row : m_rules.m_technMarkers)
        m_container->SetElementAttr(CodeOf(row), static_cast<COLORREF>(row.EventType_SubtypeColor),
                                    NameOf(row));
}

// Prepares the curves for drawing events. Respiratory, ECG and snore channels are bound so that
// their curves share group 0 events; the other lists are set up curve by curve. The codes hold the
// main type in the high byte, so 0x501 is main type 5, sub-type 1.
void CHisCurveController::UpdateCurveEvent() {
    BindCurvesEvent(m_rules.m_resWaveSelect, 0x501);
    BindCurvesEvent(m_rules.m_ecgWaveSelect, 0x701);
    BindCurvesEvent(m_rules.m_snoreWaveSelect, 0x601);
    SetCurvesEvent(m_rules.m_arousalWaveSelect, 0x301);
    SetCurvesEvent(m_rules.m_eyeMoveWaveSelect, 0xB01);
    SetCurvesEvent(m_rules.m_spo2WaveSelect, 0x401);
    SetCurvesEvent(m_rules.m_legWaveSelect, 0x801);
    int count = 0;
    // Without a channel object count stays 0 and the loop does nothing. Otherwise the curves of
    // the protocol's channels accept group 1 events, whatever the lists above allowed them.
    const std::uint32_t* codes = m_channel ? m_channel->GetProtocolIDs(count) : nullptr;
    for (int i = 0; i < count; ++i) {
        if (CKXCurve* curve = GetCurveByDataID(static_cast<int>(codes[i]))) {
            curve->EnableAddEvent(kGroup1, 1);
            curve->EnableChangeEvent(kGroup1, 1);
        }
    }
}

// Collects the distinct displayed curves of the list, enables group 0 on them and binds them
// together. Channels without a curve on screen are passed over.
int CHisCurveController::BindCurvesEvent(WaveSelectList& list, unsigned type) {
    std::array<unsigned, kBindingCapacity> ids{};
    int count = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        CKXCurve* curve = GetCurveByDataID(list[i].WaveNameNumber);
        // A channel listed twice (the ventilator row added twice) is bound once.
        if (curve == nullptr ||
            std::find(ids.begin(), ids.begin() + count, curve->GetID()) != ids.begin() + count)
            continue;
        // Comes after the duplicate test, so a channel listed twice does not cause the warning
        // when the array is full.
        if (count == kBindingCapacity) {
            QEL_LOG_WARN("Channel %d left out of the binding of event type 0x%X: it holds %d curves",
                         list[i].WaveNameNumber, type, kBindingCapacity);
            continue;
        }
        ids[static_cast<std::size_t>(count++)] = curve->GetID();
        // The default type goes to the curve of the list's front row, the same row from which
        // BindResCurveEvent and SetVtltCurveEvent read it back.
        if (i == 0)
            curve->SetDefaultEvent(kGroup0, type);
        curve->EnableAddEvent(1);
        curve->EnableChangeEvent(kGroup0, 1);
    }
    // A binding needs two curves; a single one works on its own with the settings made above.
    if (count >= 2 && m_container != nullptr)
        m_container->BindCurveEvent(kGroup0, ids.data(), count);
    return 1;
}

// Unlike BindCurvesEvent, this leaves the curves independent: each displayed curve gets its own
// default type.
int CHisCurveController::SetCurvesEvent(WaveSelectList& list, unsigned type) {
    for (const auto& row : list) {
        CKXCurve* curve = GetCurveByDataID(row.WaveNameNumber);
        if (curve == nullptr)
            continue;
        curve->EnableAddEvent(1);
        // The leg list is passed with 0x801, but kLegChannel takes 0x802, so the leg channels
        // start from different sub-types of main type 8.
        curve->SetDefaultEvent(kGroup0, row.WaveNameNumber == kLegChannel ? 0x802u : type);
        // Existing events can be changed on the channel marked as main wave; the other channels of
        // the list get adding alone from this call.
        if (row.CurrentMainWaveFlag == 1)
            curve->EnableChangeEvent(1);
    }
    return 1;
}

// Rebuilds the respiratory binding after the ventilator flow comes or goes: op 1 takes its row out
// of the list, op 2 adds one, and another value rebinds the list as it is.
int CHisCurveController::BindResCurveEvent(int op) {
    auto& list = m_rules.m_resWaveSelect;
    // Nothing to copy the ventilator row from.
    if (op == 2 && list.empty())
        return 1;
    unsigned subtype = 1;
    if (!list.empty()) {
        if (CKXCurve* first = GetCurveByDataID(list.front().WaveNameNumber)) {
            // Remembers the sub-type now in use, because BindCurvesEvent sets the default anew.
            // With a default of 0x503 the low byte is 3, and 0x500 | 3 restores 0x503. Without a
            // displayed front curve it stays 1.
            subtype = first->GetDefaultEventType() & 0xFF;
            // The old binding is released while the list still has its old front row, before rows
            // are removed or added.
            if (m_container != nullptr)
                m_container->UnbindCurveEvent(kGroup0, first->GetID(), 1);
        }
    }
    if (op == 1) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const auto& row) { return row.WaveNameNumber == kVtltFlow; }),
                   list.end());
    } else if (op == 2) {
        // A copy of the front row keeps the event type and flags of the respiratory list; the name
        // and channel number are then replaced.
        auto row = list.front();
        row.WaveName = kVtltFlowName;
        row.WaveNameNumber = kVtltFlow;
        list.push_back(row);
    }
    BindCurvesEvent(list, 0x500 | subtype);
    return 1;
}

// Sets up the ventilator curves according to the current mode. They can appear while bad-data mode
// is on, so that case is handled first.
void CHisCurveController::SetVtltCurveEvent() {
    for (const std::uint32_t code : VtltBID) {
        CKXCurve* curve = GetCurveByDataID(static_cast<int>(code));
        if (curve == nullptr)
            continue;
        if (m_badDataMode) {
            curve->EnableAddEvent(kGroup1, 1);
            curve->SetDefaultEvent(kGroup1, kBadDataType);
        } else if (code == kVtltFlow) {
            // The ventilator flow follows the default of the first respiratory channel, so both
            // offer the same type. 0x501 serves when the list is empty or that channel is not
            // displayed.
            unsigned type = 0x501;
            if (!m_rules.m_resWaveSelect.empty())
                if (CKXCurve* first = GetCurveByDataID(m_rules.m_resWaveSelect.front().WaveNameNumber))
                    type = first->GetDefaultEventType();
            curve->EnableAddEvent(kGroup0, 1);
            curve->SetDefaultEvent(kGroup0, type);
        } else {
            // Ventilator channels other than the flow take no scored events.
            curve->EnableAddEvent(0);
        }
    }
}

// Changes the stored channel selection, not the list in m_rules, which BindResCurveEvent handles.
// Returns 1 when the row is present afterwards, including when it was there already.
int CHisCurveController::AddVtltFlowtoRuleResDB() {
    const fs::path database = AnalysisDb();
    std::error_code error;
    if (database.empty() || !fs::exists(database, error))
        return 0;
    DAL::CEventWaveSelectDao dao(database);
    WaveSelectList rows;
    if (!dao.GetWaveSelectInfo(5, rows))
        return 0;
    const auto has = [&rows](int code) {
        return std::find_if(rows.begin(), rows.end(),
                            [code](const auto& r) { return r.WaveNameNumber == code; });
    };
    const auto flow = has(kFlowChannel);
    if (flow == rows.end()) {
        QEL_LOG_WARN("No Flow row among the respiratory channels; ventilator flow not added");
        return 0;
    }
    // A second ventilator row would bind the same curve twice.
    if (has(kVtltFlow) != rows.end())
        return 1;
    // Copied before the loop below clears the flags, so when Flow was the main wave the ventilator
    // row takes that role over from it.
    Entity::CharacteristicWaveSelect added = *flow;
    added.WaveName = kVtltFlowName;
    added.WaveNameNumber = kVtltFlow;
    for (auto& row : rows)
        if (row.WaveNameNumber == kFlowChannel || row.WaveNameNumber == kFlowTChannel)
            row.CurrentMainWaveFlag = 0;
    // The new row is stored first. If that fails the second call is not made, and the stored Flow
    // rows keep their main-wave flags.
    if (!dao.AddWaveSelectInfo(added) || !dao.UpdateWaveSelectInfo(rows))
        return 0;
    return 1;
}

// Switches the curves between drawing scored events and marking bad data. Switching on saves the
// group 0 defaults by curve ID; switching off puts them back.
void CHisCurveController::BadDataSelect(int on) {
    // Switching on twice would save the bad-data type as every curve's own.
    if ((on != 0) == (m_badDataMode != 0))
        return;
    m_badDataMode = on ? 1 : 0;
    const std::vector<CKXCurve*> curves = Curves();
    if (on) {
        m_savedEventTypes.clear();
        // Saving runs through all curves before any of them is changed, because
        // GetDefaultEventType reports the current default, which the next loop replaces.
        for (CKXCurve* curve : curves)
            if (curve->IsAddEventEnabled(kGroup0))
                m_savedEventTypes[curve->GetID()] = curve->GetDefaultEventType();
        for (CKXCurve* curve : curves) {
            curve->EnableAddEvent(kGroup1, 1);
            curve->SetDefaultEvent(kGroup1, kBadDataType);
        }
        return;
    }
    for (CKXCurve* curve : curves) {
        // A curve without a saved entry did not accept group 0 events at the time, or was added
        // since. It has no default to restore, so adding in group 1 is switched off.
        const auto saved = m_savedEventTypes.find(curve->GetID());
        if (saved != m_savedEventTypes.end())
            curve->SetDefaultEvent(kGroup0, saved->second);
        else
            curve->EnableAddEvent(kGroup1, 0);
    }
}

// Updates the attributes without redrawing, so the caller can draw once after all its changes.
int CHisCurveController::UpdateEventDisplay(const std::vector<Entity::EventTypetoSubType>& rows) {
    if (m_container == nullptr)
        return 1;
    for (const auto& row : rows)
        m_container->SetElementAttr(CodeOf(row), static_cast<COLORREF>(row.EventType_SubtypeColor),
                                    NameOf(row));
    return 1;
}

// Refreshes colours and captions of the main type in the high byte of code, so 0x502 refreshes all
// of type 5. Types without a sub-type list are handled separately: 2 for sleep stages, 9 for
// technician markers.
void CHisCurveController::OnEventDisplayChange(unsigned code) {
    if (m_container == nullptr)
        return;
    const int mainType = static_cast<int>(code >> 8);
    if (auto* rows = m_rules.SubTypesOf(mainType)) {
        UpdateEventDisplay(*rows);
    } else if (mainType == 2) {
        CKXCurveStage* stageCurve = nullptr;
        // The maximum turns a negative ID into 0 instead of a huge unsigned number. If the curve
        // is missing or of another class, dynamic_cast gives null and the scale update is skipped.
        if (m_hypnogram != nullptr)
            stageCurve = dynamic_cast<CKXCurveStage*>(
                m_hypnogram->GetCurveByID(static_cast<unsigned>(std::max(m_hypnogram->GetTopCurveID(), 0))));
        for (const auto& stage : m_rules.m_stageInfos) {
            const unsigned stageCode = StageCode(stage);
            const auto colour = static_cast<COLORREF>(stage.SleepType_SubtypeColor);
            m_container->SetElementAttr(stageCode, colour, stage.SleepType_SubtypeLabel);
            if (m_hypnogram != nullptr)
                m_hypnogram->SetElementAttr(stageCode, colour, stage.SleepType_SubtypeLabel);
            // The hypnogram's axis has its own captions and colours, so they are updated along
            // with the container's attributes.
            if (stageCurve != nullptr)
                stageCurve->AddOrUpdateScale(static_cast<int>(stageCode), stage.SleepType_SubtypeLabel,
                                             colour);
        }
        if (m_hypnogram != nullptr)
            m_hypnogram->DrawDynamic();
    } else if (mainType == 9) {
        for (const auto& row : m_rules.m_technMarkers)
            m_container->SetElementAttr(CodeOf(row), static_cast<COLORREF>(row.EventType_SubtypeColor),
                                        NameOf(row));
    }
    m_container->DrawDynamic();
}

// Passes a change of main wave to the matching list. Type 10 is divided by sub-type, since
// K-complexes (0xA01) and spindles (0xA02) have separate channel lists; the other handled types
// move as a whole.
void CHisCurveController::OnEventWaveSelectChange(unsigned code) {
    switch (code >> 8) {
        case 3:
            UpdateEventWave(m_rules.m_arousalWaveSelect, code);
            break;
        case 6:
            UpdateEventWave(m_rules.m_snoreWaveSelect, code);
            break;
        case 7:
            UpdateEventWave(m_rules.m_ecgWaveSelect, code);
            break;
        case 10:
            if ((code & 0xFF) == 1)
                UpdateCharacterWave(m_rules.m_kComplexWaveSelect, code);
            else if ((code & 0xFF) == 2)
                UpdateCharacterWave(m_rules.m_spindleWaveSelect, code);
            break;
        default:
            break;
    }
    if (m_container != nullptr)
        m_container->DrawDynamic();
}

// Moves the events of one type to the newly chosen main channel. CurrentAnalysedMainWaveFlag marks
// where they are shown now, CurrentMainWaveFlag where they belong; afterwards the first flag
// follows the second, in the list and in the database.
int CHisCurveController::UpdateEventWave(WaveSelectList& list, unsigned code) {
    if (list.empty())
        return 1;
    // Used when the old channel is not displayed: main type 3 gives 0x301. Otherwise the old
    // curve's default replaces it, so the user's chosen sub-type survives the move.
    unsigned type = (static_cast<unsigned>(list.front().EventTypeNumber) << 8) | 1;
    CKXCurve* oldCurve = nullptr;
    CKXCurve* newCurve = nullptr;
    const fs::path database = AnalysisDb();
    for (auto& row : list) {
        // The old role is cleared before the new one is set. A channel that carries both flags
        // therefore ends up enabled again and still marked.
        if (row.CurrentAnalysedMainWaveFlag == 1) {
            if (CKXCurve* curve = GetCurveByDataID(row.WaveNameNumber)) {
                oldCurve = curve;
                curve->EnableAddEvent(0);
                curve->EnableChangeEvent(kGroup0, 0);
                type = curve->GetDefaultEventType();
            }
            row.CurrentAnalysedMainWaveFlag = 0;
        }
        if (row.CurrentMainWaveFlag == 1) {
            if (CKXCurve* curve = GetCurveByDataID(row.WaveNameNumber)) {
                newCurve = curve;
                curve->EnableChangeEvent(kGroup0, 1);
                curve->EnableAddEvent(1);
            }
            // The selection is recorded even when the channel has no curve on screen, so it is
            // right once the curve is displayed.
            row.CurrentAnalysedMainWaveFlag = 1;
            if (!database.empty()) {
                DAL::CEventWaveSelectDao dao(database);
                dao.SetNewCurrentAnalysedWave(row.EventTypeNumber, row.WaveNameNumber);
            }
        }
    }
    if (newCurve == nullptr)
        return 1;
    // When the old curve is displayed its events can be moved over. Otherwise they are on no curve
    // and have to be read from the database.
    if (oldCurve != nullptr) {
        oldCurve->MoveEvent(newCurve, kGroup0);
    } else if (!database.empty()) {
        std::vector<Entity::EventsLog> events;
        DAL::CEventsLogDao dao(database);
        dao.GetAllEventLog(events, static_cast<int>(code >> 8), -1);
        // Each event keeps its own sub-type: with code 0x302, an event stored with sub-type 4 is
        // added as 0x304. Its end is the start plus the duration.
        for (const auto& e : events)
            newCurve->AddEvent(kGroup0,
                               static_cast<int>((code & 0xFF00) | static_cast<unsigned>(e.EventSubtypeNum)),
                               static_cast<unsigned>(e.ID), e.StartTime, e.StartTime + e.Duration);
    }
    newCurve->SetDefaultEvent(kGroup0, type);
    return 1;
}

// Works like UpdateEventWave for one characteristic wave, but in group 2 and without changing what
// the user may add or edit on the curves.
int CHisCurveController::UpdateCharacterWave(WaveSelectList& list, unsigned code) {
    CKXCurve* oldCurve = nullptr;
    CKXCurve* newCurve = nullptr;
    const fs::path database = AnalysisDb();
    for (auto& row : list) {
        if (row.CurrentAnalysedMainWaveFlag == 1) {
            if (CKXCurve* curve = GetCurveByDataID(row.WaveNameNumber))
                oldCurve = curve;
            row.CurrentAnalysedMainWaveFlag = 0;
        }
        if (row.CurrentMainWaveFlag == 1) {
            if (CKXCurve* curve = GetCurveByDataID(row.WaveNameNumber))
                newCurve = curve;
            row.CurrentAnalysedMainWaveFlag = 1;
            if (!database.empty()) {
                DAL::CCharacteristicWaveSelectDao dao(database);
                dao.SetNewCurrentAnalysedWave(static_cast<int>(code & 0xFF), row.WaveNameNumber);
            }
        }
    }
    if (newCurve == nullptr)
        return 1;
    if (oldCurve != nullptr) {
        // Both characteristic waves live in group 2, so the code says which of them is to move.
        oldCurve->MoveEvent(newCurve, kGroup2, static_cast<int>(code));
    } else if (!database.empty()) {
        std::vector<Entity::EventsLog> events;
        DAL::CEventsLogDao dao(database);
        // Reads a single sub-type, 10 and 2 for code 0xA02, so the code can be used unchanged for
        // the events added below.
        dao.GetAllEventLog(events, static_cast<int>(code >> 8), static_cast<int>(code & 0xFF));
        for (const auto& e : events)
            newCurve->AddEvent(kGroup2, static_cast<int>(code), static_cast<unsigned>(e.ID), e.StartTime,
                               e.StartTime + e.Duration);
    }
    return 1;
}

} // namespace QEL::VY7::Common
