/*
 * Drives the review of a recording: it pages, scrolls and reloads stored samples in the signal
 * window and keeps the hypnogram cursor in step. Init connects the buffers, windows and channel
 * set, and SetReviewRange sets the limits that navigation obeys. Page and epoch jumps end in
 * JumpToTime, which asks m_loaded which part of the wanted range still has to be read, and Load
 * fetches that part. Whenever points are discarded or their limits change for all curves, m_loaded
 * has to be reset, or ranges would count as present that the curves no longer hold. Axis times are
 * milliseconds from the container's base date, while dates are counted in days.
 */
#include "suitecommon/review/CHisCurveController.h"

#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveStage.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CSleepStageDefineDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/review/internal/CPointBudget.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;
using QEL::VY7::Curve::CKXCurveStage;
using QEL::VY7::Curve::CKXRect;
using QEL::VY7::Curve::COLORREF;

namespace {

constexpr double kMsPerDay = 86400000.0;

// Jumps use this to refuse a target that does not fit, whereas ClampInt saturates range ends,
// where the nearest limit is still usable.
bool FitsInt(std::int64_t value) {
    return value >= INT_MIN && value <= INT_MAX;
}

int ClampInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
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

// Unlike AnalysisDb, this does not check that the file exists, so the caller has to.
fs::path PersonalDb() {
    CAppPath* appPath = GetCommonAppPath();
    return appPath ? appPath->GetUsrDBPath() : fs::path();
}

} // namespace

// Without a running GUI application or a usable screen the width keeps its initial value.
// SetMaxAndDelPoints derives point limits from it.
CHisCurveController::CHisCurveController() {
    if (QGuiApplication::instance() != nullptr)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            if (screen->availableGeometry().width() > 0)
                m_screenWidth = screen->availableGeometry().width();
}

CHisCurveController::~CHisCurveController() = default;

std::vector<CCurveController::CKXCurve*> CHisCurveController::Curves() const {
    if (m_container == nullptr)
        return {};
    int count = 0;
    CKXCurve* const* curves = m_container->GetAllCurves(count);
    return {curves, curves + count};
}

// InitCurve comes first because it sets m_container and m_channel, which later steps read. The
// results of the single steps are not passed on: the return value is 1 even if saving the channel
// table or loading stages failed.
int CHisCurveController::Init(int live, CVY7ChannelHistory* channels, CKXContainer* signal,
                              CKXContainer* hypnogram, CKXBuffer* recording, CKXBuffer* ventRecording) {
    m_live = live;
    m_recording = recording;
    m_ventRecording = ventRecording;
    m_hypnogram = hypnogram;
    m_history = channels;
    InitCurve(signal, channels);
    SaveSingleChannelInfoTable(channels);
    InitStage(hypnogram);
    InitRules();
    UpdateElementAttr();
    UpdateCurveEvent();
    return 1;
}

// Returns 0 when the stage definitions cannot be read. A null hypnogram is accepted and gives 1
// after a successful read.
int CHisCurveController::InitStage(CKXContainer* hypnogram) {
    std::vector<Entity::SleepStageInfo> stages;
    const fs::path personal = PersonalDb();
    std::error_code error;
    if (personal.empty() || !fs::exists(personal, error))
        return 0;
    DAL::CSleepStageDefineDao dao(personal);
    if (!dao.GetAllStageInfo(stages))
        return 0;
    if (hypnogram == nullptr)
        return 1;
    // The top curve id can be negative, so it is raised to 0 before the cast, which would
    // otherwise produce a huge id. If that curve is not a stage curve, just the element names are
    // set.
    auto* stageCurve = dynamic_cast<CKXCurveStage*>(
        hypnogram->GetCurveByID(static_cast<unsigned>(std::max(hypnogram->GetTopCurveID(), 0))));
    // Walks backwards, so the levels are added in the reverse of the order in which they were
    // read.
    for (auto it = stages.rbegin(); it != stages.rend(); ++it) {
        // Packs type and subtype into one code, one byte each: type 2 with subtype 5 gives 0x0205.
        // SetStage builds its codes the same way, so the two must stay in agreement.
        const unsigned code = (static_cast<unsigned>(it->SleepType_Number) & 0xFF) << 8 |
                              (static_cast<unsigned>(it->SleepType_SubtypeNumber) & 0xFF);
        const auto colour = static_cast<COLORREF>(it->SleepType_SubtypeColor);
        hypnogram->SetElementAttr(code, colour, it->SleepType_SubtypeLabel);
        if (stageCurve == nullptr)
            continue;
        // The baseline level gets an empty caption on the scale, although its element name was set
        // above.
        stageCurve->AddOrUpdateScale(static_cast<int>(code),
                                     it->IsBaseline ? std::string() : it->SleepType_SubtypeLabel, colour);
        if (it->IsBaseline)
            stageCurve->SetBaseLine(static_cast<int>(code));
    }
    return 1;
}

int CHisCurveController::InitRules() {
    const fs::path database = AnalysisDb();
    std::error_code error;
    // A missing database is not created by reading it.
    if (database.empty() || !fs::exists(database, error)) {
        // Rules of a previously opened study must not remain when the current one has no database.
        m_rules.Clear();
        return 1;
    }
    return m_rules.Load(database);
}

// Copies the records of all protocol channels and replaces the stored table with them. Codes
// without a definition are skipped, and a null channel set results in an empty list being written.
int CHisCurveController::SaveSingleChannelInfoTable(CVY7Channel* channels) {
    std::vector<ChannelInfo> rows;
    int count = 0;
    const std::uint32_t* codes = channels ? channels->GetProtocolIDs(count) : nullptr;
    for (int i = 0; i < count; ++i)
        if (const ChannelInfo* info = channels->GetChannelInfo(codes[i]))
            rows.push_back(*info);
    const fs::path database = AnalysisDb();
    DAL::CChannelInfoDao dao;
    // Evaluated from left to right: an empty path is never opened, and nothing is replaced unless
    // opening succeeded.
    if (database.empty() || !dao.Open(database) || !dao.ReplaceChnnelInfo(rows)) {
        QEL_LOG_ERROR("Save SingleDB ChannelInfo error!");
        return 0;
    }
    return 1;
}

// Stores rows supplied by the caller. Rows whose wave number the channel set does not know are
// dropped, and without a channel set that means all of them, so an empty list is written.
int CHisCurveController::SaveSingleChannelInfoTable(const std::vector<ChannelInfo>& rows) {
    std::vector<ChannelInfo> known;
    for (const ChannelInfo& row : rows) {
        const ChannelInfo* info =
            m_channel ? m_channel->GetChannelInfo(static_cast<std::uint32_t>(row.WaveNumber)) : nullptr;
        if (info == nullptr)
            continue;
        known.push_back(row);
        // K is taken from the channel set, so a differing value in the caller's row is not stored.
        known.back().K = info->K;
    }
    const fs::path database = AnalysisDb();
    DAL::CChannelInfoDao dao;
    if (database.empty() || !dao.Open(database) || !dao.ReplaceChnnelInfo(known)) {
        QEL_LOG_ERROR("Save SingleDB ChannelInfo error!");
        return 0;
    }
    return 1;
}

// Checks the name, creates the folder and then the database inside it. On success the new analysis
// stays selected; on each failure after the first check the selection is emptied, including one
// that was valid before the call.
int CHisCurveController::CreateAnalysis(const std::string& name, unsigned model) {
    CAppPath* appPath = GetCommonAppPath();
    if (appPath == nullptr || appPath->GetUsrDataDir().empty())
        return 0;
    if (!CInitDatabase::IsSafeAnalysisName(name)) {
        QEL_LOG_WARN("Analysis name refused: not one plain folder name");
        appPath->SetAnalysisName({});
        return 0;
    }
    std::error_code error;
    // Both paths are resolved, links included, before they are compared. The new folder has to be
    // a direct child of the record: a name that is a link to another place resolves to a different
    // parent and is refused.
    const fs::path record = fs::weakly_canonical(appPath->GetUsrDataDir(), error);
    const fs::path folder = fs::weakly_canonical(appPath->GetUsrDataDir() / name, error);
    if (error || folder.parent_path() != record) {
        QEL_LOG_WARN("Analysis name refused: its folder lies outside the record");
        appPath->SetAnalysisName({});
        return 0;
    }
    // The name is set before the folder and database paths are asked for, because they belong to
    // the selected analysis.
    appPath->SetAnalysisName(name);
    const fs::path dir = appPath->GetAnalysisDir();
    // Made, and removed again, without following a link another user of a
    // shared data root may have put on the way.
    std::string why;
    // The status of the link itself is examined, so a dangling link also counts as existing. An
    // existing analysis is refused, not reused. In that case MakeFolder is not called and why
    // stays empty, so nothing is logged.
    if (fs::exists(fs::symlink_status(dir, error)) || !QEL::Util::CNoFollowFile::MakeFolder(dir, why)) {
        if (!why.empty())
            QEL_LOG_ERROR("Analysis folder of %s could not be created: %s", name.c_str(), why.c_str());
        appPath->SetAnalysisName({});
        return 0;
    }
    // If the database cannot be set up, the folder made above is removed again; otherwise a retry
    // under the same name would be refused as existing.
    if (!CInitDatabase::InitSingleAnalysisDB(appPath->GetAnalysisDBPath(), model)) {
        QEL_LOG_ERROR("Analysis database of %s could not be created", name.c_str());
        QEL::Util::CNoFollowFile::Remove(dir, why);
        appPath->SetAnalysisName({});
        return 0;
    }
    return 1;
}

int CHisCurveController::CreateDefaultAnalysis(unsigned model) {
    return CreateAnalysis("Default", model);
}

int CHisCurveController::OpenAnalysis(const std::string&) {
    return 1;
}

// A null result comes with a count of 0, so callers can test the count alone before they index.
// The pointer belongs to the recording buffer.
const int* CHisCurveController::StoredSeconds(int& count) const {
    count = 0;
    if (m_recording == nullptr)
        return nullptr;
    const int* times = m_recording->GetDeviceTime(count);
    if (times == nullptr)
        count = 0;
    return times;
}

// With more than three stored times, the start is moved up to the third one if needed: a minimum
// of 0 with times[2] at 2000 becomes 2000. The end is never below the start, so the range may be
// empty but not reversed. With fewer times the values are stored as given and 0 is returned.
int CHisCurveController::SetReviewRange(int min, int max) {
    int count = 0;
    const int* times = StoredSeconds(count);
    if (count > 3) {
        m_reviewMin = std::max(min, times[2]);
        m_reviewMax = std::max(m_reviewMin, max);
        return 1;
    }
    m_reviewMin = min;
    m_reviewMax = max;
    return 0;
}

// In a finished study the end is fixed. In a live one it follows the recording, staying 1000
// behind the second-to-last stored time: if that is 59000, the end is at most 58000. With fewer
// than two times the start is returned, which callers see as an empty range.
int CHisCurveController::GetReviewMax() const {
    if (!m_live)
        return m_reviewMax;
    int count = 0;
    const int* times = StoredSeconds(count);
    if (count < 2)
        return m_reviewMin;
    return ClampInt(std::min<std::int64_t>(m_reviewMax, static_cast<std::int64_t>(times[count - 2]) - 1000));
}

double CHisCurveController::GetBaseTime() const {
    return m_container ? m_container->GetHAxisBase() : -1.0;
}

// Converts a date to milliseconds from the base date, rounded to full seconds with halves away
// from zero. Half a day gives 43200000. A result of -1 stands for no container or a date that is
// not finite.
int CHisCurveController::GetOffsetTime(double date) const {
    if (m_container == nullptr)
        return -1;
    const double seconds = (date - m_container->GetHAxisBase()) * 86400.0;
    if (!std::isfinite(seconds))
        return -1;
    const double rounded = std::trunc(seconds + (seconds < 0 ? -0.5 : 0.5));
    // The first clamp keeps the cast to an integer defined. Its limit of 3000000 seconds still
    // exceeds the int range in milliseconds, so ClampInt has to follow.
    return ClampInt(static_cast<std::int64_t>(std::clamp(rounded, -3.0e6, 3.0e6)) * 1000);
}

double CHisCurveController::GetCurActualTime() const {
    if (m_container == nullptr)
        return -1.0;
    return m_container->GetHAxisBase() + m_container->GetHAxisMin() / kMsPerDay;
}

// Measured from the start of the review range, not from the base date, as a fraction of a day.
double CHisCurveController::GetCurOffsetTime() const {
    if (m_container == nullptr)
        return -1.0;
    return (static_cast<double>(m_container->GetHAxisMin()) - m_reviewMin) / kMsPerDay;
}

int CHisCurveController::GetPageSpan() const {
    return m_container ? m_container->GetHAxisSpan() : 0;
}

// Counts from zero and rounds down within the review range: an axis start of 95000, a range start
// of 5000 and a span of 30000 give page 3.
int CHisCurveController::GetCurPage() const {
    const int span = GetPageSpan();
    if (span <= 0)
        return 0;
    return ClampInt((static_cast<std::int64_t>(m_container->GetHAxisMin()) - m_reviewMin) / span);
}

int CHisCurveController::GetCurEpoch() const {
    if (m_container == nullptr)
        return 0;
    return ClampInt((static_cast<std::int64_t>(m_container->GetHAxisMin()) - m_reviewMin) / kEpochMs);
}

// Rounds up so that a partly filled last page counts: a range of 95000 with a unit of 30000 gives
// 4. In a live study the result grows as GetReviewMax moves.
int CHisCurveController::TotalPages(int unit) const {
    const std::int64_t end = GetReviewMax();
    if (unit <= 0 || m_reviewMin >= end)
        return 0;
    return ClampInt((end - m_reviewMin + unit - 1) / unit);
}

int CHisCurveController::GetTotalPage() const {
    return TotalPages(GetPageSpan());
}

int CHisCurveController::GetTotalEpoch() const {
    return TotalPages(kEpochMs);
}

void CHisCurveController::JumpToFirstPage() {
    JumpToTime(m_reviewMin);
}

// Goes to the start of the page before the current one. With a range start of 0, a span of 30000
// and the axis at 70000, the current page is 2 and the target is 30000. On page 0 the target lies
// before the range, and JumpToTime refuses it.
void CHisCurveController::JumpToPrePage() {
    const std::int64_t t = (static_cast<std::int64_t>(GetCurPage()) - 1) * GetPageSpan() + m_reviewMin;
    if (FitsInt(t))
        JumpToTime(static_cast<int>(t));
}

// The target is aligned to the page grid even if the view stands between two pages. Beyond the
// last page JumpToTime refuses it.
void CHisCurveController::JumpToNextPage() {
    const std::int64_t t = (static_cast<std::int64_t>(GetCurPage()) + 1) * GetPageSpan() + m_reviewMin;
    if (FitsInt(t))
        JumpToTime(static_cast<int>(t));
}

// The page counts from zero and is not checked here; JumpToTime rejects targets outside the range.
void CHisCurveController::JumpToPage(int page) {
    const std::int64_t t = static_cast<std::int64_t>(page) * GetPageSpan() + m_reviewMin;
    if (FitsInt(t))
        JumpToTime(static_cast<int>(t));
}

void CHisCurveController::JumpToEpoch(int epoch) {
    const std::int64_t t = static_cast<std::int64_t>(epoch) * kEpochMs + m_reviewMin;
    if (FitsInt(t))
        JumpToTime(static_cast<int>(t));
}

// For an empty range the page total is 0, so with a positive span the target falls before the
// start and is refused.
void CHisCurveController::JumpToLastPage() {
    const std::int64_t t = (static_cast<std::int64_t>(GetTotalPage()) - 1) * GetPageSpan() + m_reviewMin;
    if (FitsInt(t))
        JumpToTime(static_cast<int>(t));
}

// The container is tested first because GetOffsetTime would return -1 without one, which could
// also be read as a time.
int CHisCurveController::JumpToTime(double date) {
    if (m_container == nullptr)
        return 0;
    return JumpToTime(GetOffsetTime(date));
}

// All page and epoch jumps pass through here. A target outside the range, whose end is exclusive,
// returns 0 and leaves view, data and cursor untouched.
int CHisCurveController::JumpToTime(int t) {
    if (m_container == nullptr)
        return 0;
    const std::int64_t span = m_container->GetHAxisSpan();
    const int end = GetReviewMax();
    if (m_reviewMin >= end || t < m_reviewMin || t >= end)
        return 0;
    // Reads somewhat more than the visible page, but never past the end of the review range.
    const int e = ClampInt(std::min<std::int64_t>(end, t + span + kLoadMarginMs));
    // Has to be read before Apply, which moves the end of the loaded range; DrawStrip needs to
    // know where the old drawing stopped.
    const int oldEnd = m_loaded.End();
    int from = 0;
    int to = 0;
    // The view stays where it is, as when a live recording grows. If Apply reports that data was
    // just appended, drawing the new strip is enough.
    if (t == m_container->GetHAxisMin()) {
        const int tail = m_loaded.Apply(t, e, from, to);
        Load(from, to, tail, nullptr, 0);
        if (tail)
            DrawStrip(oldEnd, e);
        else
            Repaint();
    } else {
        m_container->SetHAxisRange(t, ClampInt(t + span));
        const int tail = m_loaded.Apply(t, e, from, to);
        Load(from, to, tail, nullptr, 0);
        Repaint();
    }
    SetStageCursor(t);
    return 1;
}

// The first call after a scroll that stopped at the end returns 1 and uses up that flag. Otherwise
// the answer is 1 if the right edge of the view is at most 5000 before the review end.
int CHisCurveController::CanJumpToLastPage() {
    if (m_stoppedAtEnd) {
        m_stoppedAtEnd = 0;
        return 1;
    }
    if (m_container == nullptr)
        return 0;
    return static_cast<std::int64_t>(m_container->GetHAxisMax()) >=
                   static_cast<std::int64_t>(GetReviewMax()) - 5000
               ? 1
               : 0;
}

CHisCurveController::CKXBuffer* CHisCurveController::OpenVentilator() const {
    return m_ventRecording != nullptr && m_ventRecording->IsOpen() ? m_ventRecording : nullptr;
}

// Every request is noted in m_lastLoad, even if there is nothing to read. The strip limits are
// zeroed here and filled in by DrawStrip, so Load has to come first. An empty range, to not above
// from, means that the data is already present.
void CHisCurveController::Load(int from, int to, int tail, CKXCurve* curve, unsigned mode) {
    m_lastLoad.from = from;
    m_lastLoad.to = to;
    m_lastLoad.tail = tail;
    m_lastLoad.stripLeft = 0;
    m_lastLoad.stripRight = 0;
    ++m_lastLoad.count;
    if (m_history == nullptr || m_recording == nullptr || to <= from)
        return;
    // Either the container or a single curve is passed, never both, so a reload for one curve does
    // not address the others.
    m_history->FillData(from, to, curve ? nullptr : m_container, curve, m_recording, OpenVentilator(), mode);
}

void CHisCurveController::DrawStrip(int oldEnd, int end) {
    if (m_container == nullptr)
        return;
    // The line must join what was drawn before; the ventilator's samples arrive later.
    const int back = OpenVentilator() ? 2500 : 1500;
    // Starts before the old end so the strips overlap: an old end of 60000 is drawn from 58500, or
    // from 57500 with a ventilator.
    const int x1 = m_container->HAxisValueToPoint(ClampInt(static_cast<std::int64_t>(oldEnd) - back));
    const CKXRect* rect = m_container->GetDrawRect();
    // One more pixel is taken on the left, but the strip does not reach into the title column or
    // beyond the right edge.
    const int left = std::max(x1 - 1, rect->left + m_container->GetTitleWidth());
    const int right = std::min(m_container->HAxisValueToPoint(end), rect->right);
    m_lastLoad.stripLeft = left;
    m_lastLoad.stripRight = right;
    m_container->DrawRealtime(left, right);
    m_container->DrawDynamic();
}

void CHisCurveController::Repaint() {
    if (m_container == nullptr)
        return;
    m_container->InvalRect();
    m_container->UpdateWnd();
}

// A redraw value of 1 permits drawing just the appended strip, another nonzero value forces a full
// repaint, and 0 draws nothing. With a curve given, m_loaded is not changed, because the range
// held by the other curves stays the same.
void CHisCurveController::FillData(int start, int end, CKXCurve* curve, unsigned mode, unsigned redraw) {
    if (curve != nullptr) {
        // One curve reloads its own range; the others keep what they hold.
        Load(start, end, 0, curve, mode);
        if (redraw)
            Repaint();
        return;
    }
    const int oldEnd = m_loaded.End();
    int from = 0;
    int to = 0;
    const int tail = m_loaded.Apply(start, end, from, to);
    Load(from, to, tail, nullptr, mode);
    if (tail && redraw == 1)
        DrawStrip(oldEnd, end);
    else if (redraw)
        Repaint();
}

// This is more than a query: m_loaded takes the requested range as loaded, so the caller has to
// fetch the returned part.
int CHisCurveController::GetMinRange(int start, int end, int& from, int& to) {
    return m_loaded.Apply(start, end, from, to);
}

// The order matters. With the direction at 0, requests arriving during the change are ignored. The
// limits are set after the old scroll has stopped, because OnAutoScrollStop sets the limits for a
// still view. Points and m_loaded are cleared together, so the new scroll starts by loading
// afresh.
void CHisCurveController::StartAutoScroll(int period, int step) {
    if (m_container == nullptr || step == 0)
        return;
    m_scrollDirection = 0;
    m_container->StopAutoScroll();
    SetMaxAndDelPoints(m_container->GetHAxisSpan(), 1);
    m_scrollDirection = step > 0 ? 1 : -1;
    m_container->RemoveAllPoints();
    m_loaded.Reset();
    m_container->StartAutoScroll(period, step);
}

// Scrolls with step -1, towards earlier times in AutoScrollRequireData. The direction follows the
// number, not the name.
void CHisCurveController::AutoForward() {
    if (m_container == nullptr)
        return;
    m_scrollDirection = 0;
    m_container->StopAutoScroll();
    SetMaxAndDelPoints(m_container->GetHAxisSpan(), 1);
    m_scrollDirection = -1;
    m_container->RemoveAllPoints();
    m_loaded.Reset();
    m_container->StartAutoScroll(-1);
}

// The counterpart with step 1, towards later times. SetCurveSpan depends on this pairing when it
// restarts a running scroll.
void CHisCurveController::AutoBackward() {
    if (m_container == nullptr)
        return;
    m_scrollDirection = 0;
    m_container->StopAutoScroll();
    SetMaxAndDelPoints(m_container->GetHAxisSpan(), 1);
    m_scrollDirection = 1;
    m_container->RemoveAllPoints();
    m_loaded.Reset();
    m_container->StartAutoScroll(1);
}

void CHisCurveController::StopAutoScroll() {
    m_scrollDirection = 0;
    if (m_container != nullptr)
        m_container->StopAutoScroll();
}

int CHisCurveController::GetAutoScrollState() const {
    return m_container ? m_container->GetAutoScrollState() : 0;
}

// Loads the next piece for a running scroll and reports in edge how far the data then reaches. It
// returns 0, with edge unchanged, when no scroll is active or the limit was already reached. Once
// a piece touches the limit, the direction is cleared, so later requests load nothing.
int CHisCurveController::AutoScrollRequireData(int direction, int& edge) {
    if (m_scrollDirection == 0 || m_container == nullptr)
        return 0;
    const std::int64_t end = GetReviewMax();
    if (m_reviewMin >= end) {
        m_scrollDirection = 0;
        return 0;
    }
    std::int64_t a = m_container->GetHAxisMin();
    std::int64_t b = m_container->GetHAxisMax();
    // Three view widths are loaded per request, capped by kMaxScrollChunkMs for wide spans.
    const std::int64_t chunk = std::min<std::int64_t>(3 * (b - a), kMaxScrollChunkMs);
    std::int64_t from = 0;
    std::int64_t to = 0;
    if (direction < 0) {
        if (m_reviewMin >= a) {
            m_scrollDirection = 0;
            return 0;
        }
        // With the view at 60000 to 90000 and an uncapped chunk of 90000, the start would be
        // -30000. A range start of 0 replaces it, and this becomes the last piece.
        from = a - chunk;
        if (m_reviewMin >= from) {
            m_scrollDirection = 0;
            from = m_reviewMin;
        }
        edge = ClampInt(from);
        to = b + kLoadMarginMs;
    } else {
        if (b >= end) {
            m_scrollDirection = 0;
            return 0;
        }
        to = b + chunk;
        if (to >= end) {
            m_scrollDirection = 0;
            to = end;
        }
        edge = ClampInt(to);
        // Starts at the left edge of the view, so the visible part stays within the requested
        // range.
        from = a;
    }
    // Whole seconds, rounded outwards (towards minus infinity for the start).
    const auto floorDiv = [](std::int64_t v, std::int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
    // For example 1500 becomes 1000 as a start and 2000 as an end, and a start of -1500 becomes
    // -2000. Plain division would round the negative start towards zero and cut off data. The
    // value in edge was taken before this rounding.
    from = floorDiv(from, 1000) * 1000;
    to = floorDiv(to + 999, 1000) * 1000;
    int loadFrom = 0;
    int loadTo = 0;
    const int tail = m_loaded.Apply(ClampInt(from), ClampInt(to), loadFrom, loadTo);
    Load(loadFrom, loadTo, tail, nullptr, 0);
    return 1;
}

// Restores the point limits for a still view. The end flag is set for a stop with a nonzero reason
// while moving to later times, and cleared for other stops.
void CHisCurveController::OnAutoScrollStop(int direction, int reason) {
    if (m_container != nullptr)
        SetMaxAndDelPoints(m_container->GetHAxisSpan(), 0);
    m_stoppedAtEnd = reason != 0 && direction > 0 ? 1 : 0;
}

// Outside history mode the base class does the work. In history mode an unchanged span still
// causes a full reload, which OnDispalyChange relies on.
void CHisCurveController::SetCurveSpan(int milliseconds) {
    if (m_container == nullptr)
        return;
    if (m_container->GetDrawMode() != CKXContainer::History) {
        CCurveController::SetCurveSpan(milliseconds);
        return;
    }
    const int a = m_container->GetHAxisMin();
    // The axis is changed first because a restarted scroll takes its span from the container.
    m_container->SetHAxisMax(ClampInt(static_cast<std::int64_t>(a) + milliseconds));
    const int state = m_container->GetAutoScrollState();
    // A running scroll is restarted in its own direction, which also renews limits and data, so
    // the rest of this method is not needed then.
    if (state != 0) {
        if (state == 1)
            AutoBackward();
        else
            AutoForward();
        return;
    }
    SetMaxAndDelPoints(milliseconds, 0);
    const int e = ClampInt(
        std::min<std::int64_t>(GetReviewMax(), static_cast<std::int64_t>(a) + milliseconds + kLoadMarginMs));
    // Discards the record of what is loaded, so the whole page is read again under the new limits.
    m_loaded.Reset();
    int from = 0;
    int to = 0;
    const int tail = m_loaded.Apply(a, e, from, to);
    Load(from, to, tail, nullptr, 0);
    Repaint();
}

// Takes effect the next time the point limits are computed, not at once.
void CHisCurveController::SetScreenWidth(int pixels) {
    if (pixels > 0)
        m_screenWidth = pixels;
}

// Computes the limits of each curve from the span, its rate and ten columns per screen pixel: a
// width of 1920 gives 19200. The product is formed in 64 bits. Scrolling is passed on because it
// has its own budget.
void CHisCurveController::SetMaxAndDelPoints(int spanMs, int scrolling) {
    const int columns = ClampInt(10LL * m_screenWidth);
    for (CKXCurve* curve : Curves()) {
        const ChannelInfo* info = ChannelOf(curve);
        // A channel without a rate never reaches the arithmetic.
        if (info == nullptr || info->WaveSampleFrequency <= 0)
            continue;
        int maxPoints = 0;
        int delPoints = 0;
        CPointBudget::History(spanMs, curve->GetID(), info->WaveSampleFrequency, columns, scrolling != 0,
                              maxPoints, delPoints);
        curve->SetMaxPoints(maxPoints, delPoints);
    }
}

// The base class hands the new filter to the channel set first, so the reload that follows reads
// samples with it in place.
void CHisCurveController::OnViewFilterChange(CKXCurve* curve, const double* lowPass, const double* highPass,
                                             int notch, int mains) {
    CCurveController::OnViewFilterChange(curve, lowPass, highPass, notch, mains);
    if (m_container == nullptr || curve == nullptr)
        return;
    const int a = m_container->GetHAxisMin();
    // Ends at what is already loaded, so this one curve does not get ahead of the others. If
    // nothing is loaded beyond the left edge, there is no reload.
    const int e = ClampInt(
        std::min<std::int64_t>(m_loaded.End(), static_cast<std::int64_t>(a) + GetPageSpan() + kLoadMarginMs));
    if (e > a)
        FillData(a, e, curve, 0, 2);
}

void CHisCurveController::OnDispalyChange() {
    if (m_container != nullptr)
        SetCurveSpan(m_container->GetHAxisSpan());
}

// Shows a stage for one epoch, counted from zero at the review start, in both windows. Nothing is
// written to the database; AddorUpdateSleepStageDB does that separately.
void CHisCurveController::SetStage(int epoch, unsigned code) {
    const std::int64_t start =
        static_cast<std::int64_t>(m_reviewMin) + static_cast<std::int64_t>(epoch) * kEpochMs;
    // Both ends are tested before the first window is touched, so the windows cannot end up with
    // different stages.
    if (!FitsInt(start) || !FitsInt(start + kEpochMs))
        return;
    // The low byte of the code is combined with type 2: code 3 gives 0x0203.
    const int type = static_cast<int>(2u << 8 | (code & 0xFF));
    for (CKXContainer* window : {m_container, m_hypnogram}) {
        if (window == nullptr)
            continue;
        window->AddOrUpdateStage(static_cast<int>(start), static_cast<int>(start + kEpochMs), type);
        window->InvalRect();
    }
}

// Moves the hypnogram marker to the epoch that contains the given time and keeps its width.
// Without a hypnogram or marker nothing happens.
void CHisCurveController::SetStageCursor(int ms) {
    if (m_hypnogram == nullptr)
        return;
    CKXCurve* first =
        m_hypnogram->GetCurveByID(static_cast<unsigned>(std::max(m_hypnogram->GetTopCurveID(), 0)));
    Curve::Element::CKXEvent* marker = first ? first->GetUniqueEvent() : nullptr;
    if (marker == nullptr)
        return;
    std::int64_t offset = static_cast<std::int64_t>(ms) - m_reviewMin;
    // Rounds down for times before the review start too: an offset of -1 belongs to epoch -1,
    // where plain division would give 0.
    offset = offset >= 0 ? offset / kEpochMs : -((-offset + kEpochMs - 1) / kEpochMs);
    const std::int64_t start = static_cast<std::int64_t>(m_reviewMin) + offset * kEpochMs;
    // Within the same epoch the marker already stands correctly, so small moves cause no redraw.
    if (start == marker->GetStart() || !FitsInt(start) || !FitsInt(start + marker->GetSpan()))
        return;
    const int width = marker->GetSpan();
    marker->SetStart(static_cast<int>(start));
    marker->SetEnd(static_cast<int>(start + width));
    m_hypnogram->DrawDynamic();
}

// Writes a confirmed stage for one frame and returns the result of the database call, or 0 without
// an analysis database. The windows are not updated.
int CHisCurveController::AddorUpdateSleepStageDB(int frameIndex, int stage) {
    Entity::SleepStageLog log;
    log.ConfirmedFlag = 1;
    log.FrameIndex = frameIndex;
    log.SleepStage = stage;
    log.MarkerType = 0;
    const fs::path database = AnalysisDb();
    if (database.empty())
        return 0;
    DAL::CSleepStageLogDao dao(database);
    return dao.AddorUpdateEventLog(log);
}

// Compares the key exactly with the loaded stage definitions and takes the first match. Without a
// match stage keeps its value, so callers have to test the result. Before InitRules has loaded a
// study, no key matches.
int CHisCurveController::HotKeySleepStage(const std::string& key, int& stage) const {
    for (const Entity::SleepStageInfo& info : m_rules.m_stageInfos) {
        if (info.SleepType_SubtypeShortCutKey == key) {
            stage = info.SleepType_SubtypeNumber;
            return 1;
        }
    }
    return 0;
}

int CHisCurveController::ListSelectEvent(int id) {
    if (m_container != nullptr)
        m_container->SelectEventByID(static_cast<unsigned>(id));
    return 1;
}

int CHisCurveController::ListSelectMarker(int id) {
    if (m_container != nullptr)
        m_container->SelectLabelByID(static_cast<unsigned>(id));
    return 1;
}

} // namespace QEL::VY7::Common
