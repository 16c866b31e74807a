/*
 * Opens one record folder and builds from it a signal window, a hypnogram window and a review
 * controller that drives both. Open resolves the paths, reads the channel table, opens the
 * recording, sets up the windows and the controller, and then has LoadScoring put the stored
 * events and stages on them. The recording, the channels and the windows are members, since the
 * controller is given pointers to them. The folder's paths are also registered with the common
 * module, where code outside the session reads them, until the destructor takes them back.
 * Screenshots and the event count are of use only after a successful Open.
 */
#include "tools/src/review-probe/CReviewSession.h"

#include "curve/CKXCurve.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "suitecommon/CommonModule.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

namespace QEL::Tools::ReviewProbe {

namespace fs = std::filesystem;
using namespace QEL::VY7;
using Curve::CKXCurve;

namespace {

// Window sizes in pixels. Stacked by SaveScreenshot they make a picture of 1600 by 1160 at a
// device pixel ratio of 1.
constexpr int kWidth = 1600;
constexpr int kSignalHeight = 1000;
constexpr int kHypnogramHeight = 160;

} // namespace

// The windows are Qt widgets, so the application object must exist before a session is made.
CReviewSession::CReviewSession()
    : m_signal(std::make_unique<Curve::CKXCurveControl>()),
      m_hypnogram(std::make_unique<Curve::CKXCurveControl>()) {}

// The common module was given a pointer to the member m_appPath, which dies with the session, so
// the registration is cleared here. The language pack is handed back unchanged.
CReviewSession::~CReviewSession() {
    Common::InitCommonModule(Common::GetCommonLangPack(), nullptr);
}

// Each failure sets `error` and returns 0 at once, leaving the steps done so far in place.
// `spanMs` is the width of the signal page in milliseconds.
int CReviewSession::Open(const fs::path& record, int spanMs, std::string& error) {
    std::error_code code;
    const fs::path folder = fs::absolute(record, code);
    m_appPath = Common::CAppPath(folder / "program", "Analysis", folder / "data", folder / "documents", true);
    m_appPath.SetUsrDataDir(folder);
    m_appPath.SetAnalysisName("Default");
    Common::InitCommonModule(Common::GetCommonLangPack(), &m_appPath);
    if (!fs::exists(m_appPath.GetAnalysisDBPath(), code) || !fs::exists(m_appPath.GetUsrDBPath(), code)) {
        error = folder.string() + " is no record folder with the analysis Default";
        return 0;
    }
    // The channel table of the analysis, shown in its order.
    Entity::ChannelInfoMap table;
    DAL::CChannelInfoDao channels(m_appPath.GetAnalysisDBPath());
    if (!channels.GetAllChnnelInfo(table) || table.empty()) {
        error = "the analysis has no channel table";
        return 0;
    }
    // The definitions are copied out of the map, which is ordered by its key, so that they can be
    // sorted by display order.
    std::vector<Entity::ChannelInfo> definitions;
    for (const auto& [number, info] : table)
        definitions.push_back(*info);
    // The channel number breaks ties, which keeps the order fixed although std::sort is not
    // stable. Order and number pairs (2, 5), (1, 9), (1, 7) come out as channels 7, 9, 5.
    std::sort(definitions.begin(), definitions.end(), [](const auto& a, const auto& b) {
        return a.WaveOrder != b.WaveOrder ? a.WaveOrder < b.WaveOrder : a.WaveNumber < b.WaveNumber;
    });
    m_channels.LoadChannels(definitions);
    if (!m_recording.Open(m_appPath.GetPCDataDir(), Buffer::CKXBuffer::kModeRead, nullptr, 0)) {
        error = "cannot open the recording in " + m_appPath.GetPCDataDir().string();
        return 0;
    }
    // Only channels that are flagged as shown and are present in the recording pass the filter, in
    // the sorted order.
    std::vector<std::uint32_t> protocol;
    for (const auto& info : definitions)
        if (info.ShowFlag == 1 &&
            m_recording.GetChannelByID(static_cast<std::uint32_t>(info.WaveNumber)) != nullptr)
            protocol.push_back(static_cast<std::uint32_t>(info.WaveNumber));
    m_channels.FilterChannelByProtocol(protocol.data(), static_cast<int>(protocol.size()));
    int seconds = 0;
    const int* times = m_recording.GetDeviceTime(seconds);
    if (times == nullptr || seconds < 1) {
        error = "the recording holds no stored second";
        return 0;
    }
    // The range is taken from the stored times and not from their count, so gaps are covered.
    // Seconds stored at 0, 1000 and 5000 ms give the range 0 to 6000.
    const int first = times[0];
    const int end = times[seconds - 1] + 1000;

    m_signal->resize(kWidth, kSignalHeight);
    m_hypnogram->resize(kWidth, kHypnogramHeight);
    const double base = m_recording.GetDeviceStartTime();
    for (Curve::CKXCurveControl* window : {m_signal.get(), m_hypnogram.get()}) {
        // The windows are not shown, and Qt holds back the resize event of a hidden widget, so the
        // size is passed on by hand.
        window->OnSizeEvent(0, window->width(), window->height());
        window->SetDrawMode(Curve::CBaseCurve::History);
        window->SetHAxisBase(base);
    }
    m_signal->EnableDrawTime(1);
    // The signal window spans one page, while the hypnogram below spans the whole recording.
    m_signal->SetHAxisRange(first, first + spanMs);
    m_hypnogram->SetHAxisRange(first, end);
    CKXCurve* stages = m_hypnogram->AddCurve(0, CKXCurve::TypeStage, 1);
    // The window marker of the page on the hypnogram.
    stages->AddEvent(CKXCurve::EventGroup0, 1, 0x808080, first, first + 30000);
    m_hypnogram->HypodispersionCurves();

    // The controller comes before LoadScoring, which asks it for the rules and the curves.
    m_controller.Init(0, &m_channels, m_signal.get(), m_hypnogram.get(), &m_recording, nullptr);
    // A finished recording is reviewed up to the end of its last stored second.
    m_controller.SetReviewRange(first, end);
    m_controller.SetStageCursor(first);
    if (!LoadScoring(error))
        return 0;
    m_controller.JumpToFirstPage();
    return 1;
}

// Both tables are read before anything is placed, so a failed read leaves no scoring half loaded.
int CReviewSession::LoadScoring(std::string& error) {
    std::vector<Entity::EventsLog> events;
    std::vector<Entity::SleepStageLog> stages;
    DAL::CEventsLogDao eventDao(m_appPath.GetAnalysisDBPath());
    DAL::CSleepStageLogDao stageDao(m_appPath.GetAnalysisDBPath());
    if (!eventDao.GetAllEventLog(events) || !stageDao.GetAllEventLog(stages)) {
        error = "cannot read the scoring of the analysis";
        return 0;
    }
    // Stored epochs count from 1 and the controller's from 0, so FrameIndex 1 sets epoch 0.
    for (const auto& stage : stages)
        m_controller.SetStage(stage.FrameIndex - 1, static_cast<unsigned>(stage.SleepStage));
    auto& rules = m_controller.GetRules();
    // Tries the event's own channel first, then the first channel of the type's selection that has
    // a curve, and returns the main curve that one is bound to. A type without a selection has
    // only its own channel, and null means that there is no curve for the event.
    const auto mainCurveOf = [&](int type, int wave) -> CKXCurve* {
        // Events of a type lie on the main channel of its selection when it has a curve.
        const std::vector<Entity::CharacteristicWaveSelect>* list = nullptr;
        switch (type) {
            case 3:
                list = &rules.m_arousalWaveSelect;
                break;
            case 4:
                list = &rules.m_spo2WaveSelect;
                break;
            case 5:
                list = &rules.m_resWaveSelect;
                break;
            case 6:
                list = &rules.m_snoreWaveSelect;
                break;
            case 7:
                list = &rules.m_ecgWaveSelect;
                break;
            case 8:
                list = &rules.m_legWaveSelect;
                break;
            case 11:
                list = &rules.m_eyeMoveWaveSelect;
                break;
            default:
                break;
        }
        CKXCurve* curve = m_controller.GetCurveByDataID(wave);
        if (curve == nullptr && list != nullptr)
            for (const auto& row : *list)
                if ((curve = m_controller.GetCurveByDataID(row.WaveNameNumber)) != nullptr)
                    break;
        return curve ? curve->GetMainBindCurve(CKXCurve::EventGroup0) : nullptr;
    };
    m_events = 0;
    for (const auto& e : events) {
        // Type and subtype share one number, the type in the high byte: type 5 with subtype 1
        // gives 0x501.
        const unsigned type = (static_cast<unsigned>(e.EventTypeNum) & 0xFF) << 8 |
                              (static_cast<unsigned>(e.EventSubtypeNum) & 0xFF);
        // Types 1 and 10 have groups of their own and stay on the channel stored with the event,
        // without the fallback of mainCurveOf.
        const auto group = e.EventTypeNum == 1    ? CKXCurve::EventGroup1
                           : e.EventTypeNum == 10 ? CKXCurve::EventGroup2
                                                  : CKXCurve::EventGroup0;
        CKXCurve* curve = group == CKXCurve::EventGroup0 ? mainCurveOf(e.EventTypeNum, e.WaveNumber)
                                                         : m_controller.GetCurveByDataID(e.WaveNumber);
        // An event without a curve is left out and not counted, so EventCount can be lower than
        // the number of stored events.
        if (curve == nullptr)
            continue;
        // The database ID becomes the ID on the curve, which lets a caller find an event by its
        // stored number.
        if (curve->AddEvent(group, static_cast<int>(type), static_cast<unsigned>(e.ID), e.StartTime,
                            e.StartTime + e.Duration))
            ++m_events;
    }
    return 1;
}

int CReviewSession::SaveScreenshot(const fs::path& file) {
    const QPixmap top = m_signal->grab();
    const QPixmap bottom = m_hypnogram->grab();
    QImage picture(std::max(top.width(), bottom.width()), top.height() + bottom.height(),
                   QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and a narrower window would leave some of them
    // uncovered.
    picture.fill(Qt::white);
    {
        // The inner scope ends the painter before the picture is saved.
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, top);
        painter.drawPixmap(0, top.height(), bottom);
    }
    // No format is named, so Qt picks it from the file's suffix.
    return picture.save(QString::fromStdString(file.string())) ? 1 : 0;
}

} // namespace QEL::Tools::ReviewProbe
