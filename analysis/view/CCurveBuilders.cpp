/*
 * Builds one curve in the container from one channel row, fills it from the signal buffers and
 * adds stored events. AddCurveByKind picks a builder by channel code. The one-second builders
 * share CreateCurve and EndOneSecondBuilder, while AddCurveCommon sets up its own curve, sends the
 * samples through the page loader's filter and can show or hide a curve. Container, buffers and
 * study context are reached through m_sources. The context's database has an order to keep:
 * GetAnalysedEventType opens it and leaves it open, and AddCurveCommon queries sub-types on it
 * before closing it. LoadBadDataEvents opens a database object of its own.
 */
#include "analysis/view/CCurveBuilders.h"

#include "analysis/view/CPageLoader.h"
#include "analysis/view/CWaveFill.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "buffer/CKXBuffer.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurveDiscrete.h"
#include "curve/CKXCurveHeart.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace QEL::VY7::Analysis::View {

using Buffer::CKXBuffer;
using Curve::CKXContainer;
using Curve::CKXCurve;
using Curve::CKXCurveDiscrete;
using Curve::CKXCurveHeart;

namespace {

// The column holds the colour as decimal text, so "255" becomes 0xFF. Empty or non-numeric text
// gives 0.
Curve::COLORREF ColourOf(const ChannelInfoRow& row) {
    return static_cast<Curve::COLORREF>(std::strtol(row.Color.c_str(), nullptr, 10));
}

// Tests the curve id (WaveIndex), not the channel code (WaveNumber). The two numberings are
// separate, so callers must not pass a code here.
bool IsEcgCurve(int waveIndex) {
    return waveIndex >= 9 && waveIndex <= 11;
}

bool IsJ8Family(const std::string& model) {
    return model == "J8 Pro" || model == "J8 Elite" || model == "J8 Plus" || model == "J8";
}

bool IsRqModel(const std::string& model) {
    return model == "RQ-600A" || model == "RQ-600B" || model == "RQ-1000C";
}

// Integer mean of the samples of [from, to] ms; false without samples.
bool MeanOf(CKXBuffer* reader, int code, int fromMs, int toMs, int& mean, bool signedSamples = false) {
    // On each failing path `mean` is left untouched, so the caller has to test the result or
    // preset the value.
    if (reader == nullptr || !reader->IsOpen())
        return false;
    int count = 0;
    const std::uint16_t* samples = reader->GetData(static_cast<std::uint32_t>(code), fromMs, toMs, count);
    if (samples == nullptr || count <= 0)
        return false;
    // A 64-bit sum cannot overflow on a long window of 16-bit samples. With signedSamples the raw
    // word 0xFFFF counts as -1, without it as 65535. The division drops the fraction, so samples 3
    // and 4 give 3.
    long long sum = 0;
    for (int i = 0; i < count; ++i)
        sum += signedSamples ? static_cast<std::int16_t>(samples[i]) : samples[i];
    mean = static_cast<int>(sum / count);
    return true;
}

// Strips `c` from both ends only. Text made up entirely of `c` returns early as empty, so
// find_last_not_of below is sure to find a character.
std::string Trimmed(const std::string& text, char c) {
    const std::size_t first = text.find_first_not_of(c);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(c) - first + 1);
}

} // namespace

// The text is a decimal number with both limits packed in: "25650" is 0x6432, which gives lower 50
// and upper 100. Each limit is therefore 0 to 255, and empty text gives 0 for both.
void CCurveBuilders::ZoomBytes(const std::string& zoom, int& lower, int& upper) {
    const long value = std::strtol(zoom.c_str(), nullptr, 10);
    lower = static_cast<int>(value & 0xFF);
    upper = static_cast<int>((value >> 8) & 0xFF);
}

// A Sensitivity of 1500 reads "1.500" on an ECG curve and "1500.000" on others.
std::string CCurveBuilders::ScaleText(const ChannelInfoRow& row) {
    char text[64];
    const double sensitivity = row.Sensitivity;
    std::snprintf(text, sizeof text, "%.3f", IsEcgCurve(row.WaveIndex) ? sensitivity / 1000.0 : sensitivity);
    return text;
}

std::string CCurveBuilders::SubTitleText(const ChannelInfoRow& row) {
    std::string scale = ScaleText(row);
    // Channels 65 to 67 show a tenth of the sensitivity with one decimal. The value is parsed back
    // from the formatted text, so 250 goes through "250.000" to "25.0".
    if (row.WaveNumber >= 65 && row.WaveNumber <= 67) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", std::strtod(scale.c_str(), nullptr) / 10.0);
        scale = text;
    }
    // Dashes are cut from both ends of the joined text, so a unit of "-" leaves just the number:
    // "25.0-" becomes "25.0".
    return Trimmed(scale + row.DataUnit, '-');
}

// The log entry is written before the sink is tested, so a message is recorded even when there is
// nobody to show it to.
void CCurveBuilders::Tell(const std::string& textKey, const std::string& subject) {
    QEL_LOG_ERROR("%s%s", subject.c_str(), textKey.c_str());
    if (m_sink == nullptr)
        return;
    StudyMessage message;
    message.textKey = textKey;
    message.captionKey = "PublicText_Error";
    message.icon = StudyMessageIcon::Error;
    message.subject = subject;
    m_sink->Ask(message);
}

// Returns null without a container or when AddCurve refuses the id, and callers must stop then.
// The curve is created and owned on the container's side; callers only configure the pointer they
// get back.
CKXCurve* CCurveBuilders::CreateCurve(const ChannelInfoRow& row, int kind) {
    CKXContainer* container = m_sources.container;
    if (container == nullptr)
        return nullptr;
    CKXCurve* curve =
        container->AddCurve(static_cast<unsigned>(row.WaveIndex), static_cast<CKXCurve::CurveTypes>(kind), 1);
    if (curve == nullptr) {
        QEL_LOG_ERROR("No curve for channel %d: curve id %d is taken or out of range", row.WaveNumber,
                      row.WaveIndex);
        return nullptr;
    }
    const Curve::COLORREF colour = ColourOf(row);
    curve->SetMainTitleText(row.WaveLabel);
    curve->SetMainTitleTextColor(colour);
    curve->SetCurveColorAndWidth(colour, 1);
    curve->EnableTooltip(row.Voltmeter);
    return curve;
}

// Expects a non-null container, which holds because callers get here only after CreateCurve
// succeeded. Builders that return early on a failed fill skip this step, so neither the
// recalculation nor the bad-data events happen for them.
void CCurveBuilders::EndOneSecondBuilder(CKXCurve* curve, const ChannelInfoRow& row) {
    m_sources.container->HypodispersionCurves();
    m_sources.container->RecalculateCurves();
    LoadBadDataEvents(curve, std::to_string(row.WaveNumber));
}

void CCurveBuilders::AddCurveSpo2(const ChannelInfoRow& row, int startMs, int endMs) {
    CKXCurve* curve = CreateCurve(row, CKXCurve::TypeWaveform);
    if (curve == nullptr)
        return;
    int lower = 0;
    int upper = 0;
    ZoomBytes(row.Zoom, lower, upper);
    curve->SetCurveTextPrecision(1);
    curve->SetVAxisTitleRange(lower, upper);
    curve->SetSubTitleText(row.DataUnit);
    const int type = GetAnalysedEventType("21");
    // Without an analysed event type the user is told and the curve stays in the container with
    // its titles and range, but without samples or events.
    if (type == -1) {
        Tell("ANALYSIS_SPO2_WAVE_HAS_NO_DEFAULT_EVENT_TYPE", "");
        return;
    }
    // An element type carries the event type in the second byte and the sub-type in the low byte.
    // Type 2 with sub-type 1 gives 0x201, or 513.
    curve->SetDefaultEvent(CKXCurve::EventGroup0, static_cast<unsigned>(type << 8 | 1));
    curve->SetCurveColorAndWidth(ColourOf(row), 1);
    curve->EnableAddEvent(1);
    if (CWaveFill::FillSeconds(*m_sources.signals, 21, startMs, endMs, curve, SecondKind::Spo2Builder) < 0)
        return;
    LoadSpo2Events(curve);
    EndOneSecondBuilder(curve, row);
}

void CCurveBuilders::AddCurvePR(const ChannelInfoRow& row, int startMs, int endMs) {
    CKXCurve* curve = CreateCurve(row, CKXCurve::TypeWaveform);
    if (curve == nullptr)
        return;
    curve->SetCurveTextPrecision(1);
    curve->SetSubTitleText(row.DataUnit);
    curve->EnableAddEvent(0);
    if (CWaveFill::FillSeconds(*m_sources.signals, 31, startMs, endMs, curve, SecondKind::Plain) < 0)
        return;
    int lower = 0;
    int upper = 0;
    ZoomBytes(row.Zoom, lower, upper);
    curve->SetVAxisTitleRange(lower, upper);
    EndOneSecondBuilder(curve, row);
}

void CCurveBuilders::AddCurveCPAP(const ChannelInfoRow& row, int startMs, int endMs) {
    QEL_LOG_INFO("AddCurveCPAP set start");
    CKXCurve* curve = CreateCurve(row, CKXCurve::TypeWaveform);
    if (curve == nullptr)
        return;
    curve->SetCurveTextPrecision(1);
    curve->SetSubTitleText(row.DataUnit);
    int lower = 0;
    int upper = 0;
    ZoomBytes(row.Zoom, lower, upper);
    const auto type = static_cast<unsigned>(m_sources.context->m_nDeviceType);
    // The axis range is given in stored units and the ratio turns it back into display units, so
    // each factor and its ratio must stay reciprocal. An upper limit of 20 becomes 40 with 0.5 on
    // the RQ models and 200 with 0.1 on the others.
    if (IsRQ600(type) || IsRQ1000(type)) {
        curve->SetVAxisTitleRange(lower * 2, upper * 2);
        curve->SetValueRatio(0.5);
    } else {
        curve->SetVAxisTitleRange(lower * 10, upper * 10);
        curve->SetValueRatio(0.1);
    }
    curve->EnableAddEvent(0);
    QEL_LOG_INFO("AddCurveCPAP get buffer data start");
    if (CWaveFill::FillSeconds(*m_sources.signals, 16, startMs, endMs, curve, SecondKind::Plain) < 0)
        return;
    EndOneSecondBuilder(curve, row);
}

void CCurveBuilders::AddCurveVtltPress(const ChannelInfoRow& row, int startMs, int endMs) {
    CKXCurve* curve = CreateCurve(row, CKXCurve::TypeWaveform);
    if (curve == nullptr)
        return;
    int lower = 0;
    int upper = 0;
    ZoomBytes(row.Zoom, lower, upper);
    curve->SetCurveTextPrecision(1);
    curve->SetVAxisTitleRange(lower * 10, upper * 10);
    curve->SetSubTitleText(row.DataUnit);
    curve->SetValueRatio(0.1);
    curve->SetTitlePrecision(-1);
    curve->EnableAddEvent(0);
    CKXBuffer* vtlt = m_sources.vtltSignals;
    if (vtlt == nullptr || !vtlt->IsOpen())
        return;
    // The ventilator runs on its own clock, so the requested window is first mapped to spans of
    // that clock. The fill covers the first span's start to the last span's end and also receives
    // the spans themselves. With no spans the curve stays empty.
    const std::vector<CVY7ChannelHistory::SecondSpan> pieces =
        CPageLoader(m_sources).MapVentilator(startMs, endMs);
    if (pieces.empty())
        return;
    // The 25 samples of a second are drawn as that second's first sample.
    const auto& pressure = QEL::Vtlt::Device::kVtltPressure;
    if (CWaveFill::FillSeconds(*vtlt, static_cast<int>(pressure.channel), pieces.front().from,
                               pieces.back().to, curve, SecondKind::Plain, pieces, pressure.isSigned) < 0)
        return;
    EndOneSecondBuilder(curve, row);
}

void CCurveBuilders::AddCurvePosition(const ChannelInfoRow& row, int startMs, int endMs) {
    CKXCurve* curve = CreateCurve(row, CKXCurve::TypeDiscrete);
    if (curve == nullptr)
        return;
    // The scale entries pair a stored position code with its translated name. Code 3 has no entry,
    // so the numbers are not a plain running index and must not be renumbered.
    if (auto* discrete = dynamic_cast<CKXCurveDiscrete*>(curve)) {
        discrete->AddOrUpdateScale(0, LANGPACK::Tr("POSITION_UNSURE"), 0);
        discrete->AddOrUpdateScale(1, LANGPACK::Tr("POSITION_PRONE"), 0);
        discrete->AddOrUpdateScale(2, LANGPACK::Tr("POSITION_SUPINE"), 0);
        discrete->AddOrUpdateScale(4, LANGPACK::Tr("POSITION_LEFT"), 0);
        discrete->AddOrUpdateScale(5, LANGPACK::Tr("POSITION_RIGHT"), 0);
    }
    curve->EnableAddEvent(0);
    if (CWaveFill::FillSeconds(*m_sources.signals, 19, startMs, endMs, curve, SecondKind::PositionBuilder) <
        0)
        return;
    EndOneSecondBuilder(curve, row);
}

void CCurveBuilders::AddCurveVtlt(const ChannelInfoRow& row, int startMs, int endMs) {
    AddCurveCommon(row, startMs, endMs);
}

void CCurveBuilders::AddCurveByKind(const ChannelInfoRow& row, int startMs, int endMs) {
    // The choice goes by channel code (WaveNumber), while the curve id comes from WaveIndex. Codes
    // without a case of their own, including 71 to 100, go to the common builder, which splits
    // them further.
    switch (row.WaveNumber) {
        case 21:
            AddCurveSpo2(row, startMs, endMs);
            break;
        case 31:
            AddCurvePR(row, startMs, endMs);
            break;
        case 19:
            AddCurvePosition(row, startMs, endMs);
            break;
        case 16:
            AddCurveCPAP(row, startMs, endMs);
            break;
        case 67:
            AddCurveVtltPress(row, startMs, endMs);
            break;
        case 65:
        case 66:
            AddCurveVtlt(row, startMs, endMs);
            break;
        default:
            AddCurveCommon(row, startMs, endMs);
    }
}

void CCurveBuilders::AddCurveCommon(const ChannelInfoRow& row, int startMs, int endMs) {
    CKXContainer* container = m_sources.container;
    if (container == nullptr)
        return;
    const int code = row.WaveNumber;
    const std::string codeText = std::to_string(code);
    const auto id = static_cast<unsigned>(row.WaveIndex);
    AnalysisContext& context = *m_sources.context;

    // Brings back a curve that already exists, such as one that an earlier call built and hid at
    // its end, instead of asking AddCurve for an id already in use. Samples are not read again
    // here; only the events are loaded. The curve is looked up afresh after the container was
    // rearranged.
    if (row.ShowFlag == 0 && container->GetCurveByID(id) != nullptr) {
        container->ShowCurve(id, static_cast<unsigned>(container->GetBottomCurveID()));
        container->HypodispersionCurves();
        container->RecalculateCurves();
        CKXCurve* curve = container->GetCurveByID(id);
        LoadBadDataEvents(curve, codeText);
        const int type = GetAnalysedEventType(codeText);
        if (type == -1)
            Tell("ANALYSIS_WAVE_HAS_NO_DEFAULT_EVENT_TYPE", codeText);
        else
            LoadCurveEventsOfType(curve, codeText, std::to_string(type));
        return;
    }

    // These channels are drawn from PTTInfoTable rather than from a signal buffer. They need
    // neither K nor Sensitivity, so this branch has to come before the K test below.
    if (code >= 71 && code <= 100) {
        CKXCurve* curve = container->AddCurve(id, CKXCurve::TypeWaveform, 1);
        if (curve == nullptr)
            return;
        int lower = 0;
        int upper = 0;
        ZoomBytes(row.Zoom, lower, upper);
        curve->SetCurveTextPrecision(1);
        curve->SetVAxisTitleRange(lower, upper);
        curve->SetMainTitleText(row.WaveLabel);
        curve->SetMainTitleTextColor(ColourOf(row));
        curve->EnableAddEvent(0);
        curve->SetCurveColorAndWidth(ColourOf(row), 1);
        curve->EnableTooltip(row.Voltmeter);
        std::vector<PttInfoRow> ptt;
        context.m_db.OpenAnalysisDb(AnalysisFolderOf(context));
        context.m_db.SelectPttInfo("SELECT * FROM PTTInfoTable ORDER BY \"Index\" ASC", {}, ptt);
        // Each row stands for five seconds: Index 3 is placed at 15000 ms. The whole table is
        // added, whatever window was passed in.
        for (const PttInfoRow& p : ptt)
            curve->AddPoint(p.Index * 5000, p.AvgPTT, 1);
        container->HypodispersionCurves();
        container->RecalculateCurves();
        return;
    }

    // K is the divisor for the scale below. A zero, tiny or negative value ends the call before
    // any curve is added.
    if (row.K < 0.00000001f) {
        QEL_LOG_INFO("AddedWaveInfo.fK<0.00000001,Current channel wavenumber is %d.", code);
        return;
    }
    // Half the display range in sample units. Sensitivity 200 with K 0.5 gives 200, so a centre of
    // 32768 spans 32568 to 32968. The centre is the window's mean when AutoAdjust is 1, otherwise
    // the stored base value.
    const int half = static_cast<int>(row.Sensitivity / row.K * 0.5);
    const int centre = row.AutoAdjust == 1
                           ? GetChannelBaseValue(startMs / 1000, code, (endMs - startMs) / 1000, 1)
                           : row.BaseValue;
    int upper = centre + half;
    int lower = centre - half;
    // A half range that truncates to 0 would leave an axis without height. A centre of 100 is then
    // widened to 99 to 101.
    if (lower >= upper) {
        const int old = upper;
        upper = old + 1;
        lower = old - 1;
        QEL_LOG_INFO("iUpperLimit==iLowerLimit,Current wavenumber is %d  ", code);
    }
    // ECG curves must be of the heart type, since AddRWaveTags puts beat tags only on a
    // CKXCurveHeart and ignores other curves.
    CKXCurve* curve =
        container->AddCurve(id, IsEcgCurve(row.WaveIndex) ? CKXCurve::TypeHeart : CKXCurve::TypeWaveform, 1);
    if (curve == nullptr) {
        QEL_LOG_ERROR("No curve for channel %d: curve id %d is taken or out of range", code, row.WaveIndex);
        return;
    }
    const Curve::COLORREF colour = ColourOf(row);
    curve->SetMainTitleText(row.WaveLabel);
    curve->SetMainTitleTextColor(colour);
    curve->SetCurveColorAndWidth(colour, 1);
    curve->SetSubTitleText(SubTitleText(row));
    curve->EnableAddEvent(1);
    curve->EnableChangeEvent(CKXCurve::EventGroup0, 1);
    curve->EnableChangeEvent(CKXCurve::EventGroup1, 1);
    curve->EnableTooltip(1);
    curve->SetTitlePrecision(-1);

    const int type = GetAnalysedEventType(codeText);
    if (type == -1) {
        curve->EnableAddEvent(0);
    } else if (code == 3856) {
        curve->SetDefaultEvent(CKXCurve::EventGroup0, static_cast<unsigned>(type << 8 | 2));
    } else {
        // This query runs on the database that GetAnalysedEventType opened, so the close must stay
        // after it. The first sub-type in the sorted result becomes the default; with no rows,
        // adding events stays enabled but no default is set.
        std::vector<EventSubtypeRow> subtypes;
        context.m_db.SelectEventSubtypes(
            "SELECT * FROM EventTypeToEventSubtype WHERE EventType_Number = ? ORDER BY "
            "EventType_SubtypeNumber ASC",
            {type}, subtypes);
        context.m_db.CloseAnalysisDb();
        if (!subtypes.empty()) {
            const int subtype = std::atoi(subtypes.front().EventType_SubtypeNumber.c_str());
            // Type 10 goes to EventGroup2, whose events are then locked against changes; other
            // types go to EventGroup0. Type 10 with sub-type 3 gives 0xA03, or 2563.
            if (std::atoi(subtypes.front().EventType_Number.c_str()) == 10) {
                curve->SetDefaultEvent(CKXCurve::EventGroup2, static_cast<unsigned>(10 << 8 | subtype));
                curve->EnableChangeEvent(CKXCurve::EventGroup2, 0);
            } else {
                curve->SetDefaultEvent(CKXCurve::EventGroup0, static_cast<unsigned>(type << 8 | subtype));
            }
        }
    }

    CKXBuffer* reader = m_sources.signals;
    // Channels 65 and 66 come from the ventilator's buffer only while its data view is on. If the
    // chosen buffer is closed or lacks the channel, the curve still gets its axis and events but
    // no samples.
    if ((code == 65 || code == 66) && context.m_nVtltDataView == 1)
        reader = m_sources.vtltSignals;
    if (reader != nullptr && reader->IsOpen() && reader->HasChannel(static_cast<std::uint32_t>(code))) {
        CPageLoader loader(m_sources);
        loader.FilterSingleWave(row.WaveLabel, codeText, row.WaveSampleFrequency,
                                row.HighPassFrequencyCurrent, row.LowPassFrequencyCurrent, startMs, endMs,
                                row.NotchFilterFlagCurrent, id, *reader);
    }
    curve->SetVAxisTitleRange(lower, upper);
    curve->VAxisReverse(row.Reversal);
    container->HypodispersionCurves();
    container->RecalculateCurves();
    LoadChannelEvents(curve, row);
    if (IsEcgCurve(row.WaveIndex)) {
        CPageLoader loader(m_sources);
        context.m_db.OpenAnalysisDb(AnalysisFolderOf(context));
        // The start is moved back two seconds because curve positions are device time minus 2000
        // ms: a window starting at 60000 ms asks for tags from second 58.
        loader.LoadRWaveTags(curve, codeText, "7", startMs / 1000 - 2, (endMs - startMs) / 1000);
        context.m_db.CloseAnalysisDb();
    }
    LoadBadDataEvents(curve, codeText);
    // A row marked as not shown is built in full and only then hidden, so a later call with
    // ShowFlag 0 finds the curve and takes the short path at the top.
    if (row.ShowFlag == 0 && container->GetCurveByID(id) != nullptr)
        container->HideCurve(id);
}

int CCurveBuilders::GetChannelBaseValue(int startSeconds, int channelCode, int lengthSeconds, int mode) {
    const AnalysisContext& context = *m_sources.context;
    const int fromMs = startSeconds * 1000;
    const int toMs = (startSeconds + lengthSeconds) * 1000;
    int mean = 0;
    // `mode` plays no part for ventilator channels: the result is their mean, or 0 when no span or
    // no samples are found.
    if (context.m_nVtltDataView == 1 && channelCode >= 65 && channelCode <= 67) {
        // The ventilator's samples of that time, on its own clock, as its record reads them.
        const std::vector<CVY7ChannelHistory::SecondSpan> pieces =
            CPageLoader(m_sources).MapVentilator(fromMs, toMs);
        return !pieces.empty() &&
                       MeanOf(m_sources.vtltSignals, channelCode, pieces.front().from, pieces.back().to, mean,
                              QEL::Vtlt::Device::IsSignedVtltChannel(static_cast<std::uint32_t>(channelCode)))
                   ? mean
                   : 0;
    }
    const bool j8 = IsJ8Family(context.m_strDeviceModel);
    // The mean is computed before `mode` is looked at, because a missing signal has its own
    // fallback in both modes.
    if (!MeanOf(m_sources.signals, channelCode, fromMs, toMs, mean))
        return j8 ? 32768 : 0;
    if (mode == 1)
        return mean;
    if (j8)
        return 32768;
    return IsRqModel(context.m_strDeviceModel) ? mean : 0;
}

int CCurveBuilders::GetAnalysedEventType(const std::string& code) {
    AnalysisContext& context = *m_sources.context;
    context.m_db.OpenAnalysisDb(AnalysisFolderOf(context));
    std::vector<EventWaveSelectionRow> rows;
    context.m_db.SelectEventWaveSelection("SELECT * FROM EventTypeNumberToWaveNumberTable WHERE "
                                          "WaveNameNumber = ? AND CurrentAnalysedMainWaveFlag = 1",
                                          {std::atoi(code.c_str())}, rows);
    // Only the first match counts, and the query sets no order, so the table is expected to flag
    // one event type per channel.
    if (rows.empty())
        return -1;
    return std::atoi(rows.front().EventTypeNumber.c_str());
}

void CCurveBuilders::LoadBadDataEvents(CKXCurve* curve, const std::string& code) {
    if (curve == nullptr)
        return;
    // A separate database object keeps this method from closing the context's database while a
    // caller still uses it.
    CStudyDatabase db;
    if (db.OpenAnalysisDb(AnalysisFolderOf(*m_sources.context)) != 1)
        return;
    std::vector<EventsLogRow> rows;
    db.SelectEventsLog(
        "SELECT * FROM EventsLogTable WHERE EventsLog_EventTypeNum = 1 AND EventsLog_WaveNumber = ?",
        {std::atoi(code.c_str())}, rows);
    for (const EventsLogRow& row : rows) {
        const int start = std::atoi(row.StartTime.c_str());
        // The query selects event type 1, hence the fixed 0x100; the low byte is the sub-type, so
        // sub-type 3 gives 0x103. The end position is start plus duration.
        const int type = 0x100 | (std::atoi(row.EventsLog_EventSubtypeNum.c_str()) & 0xFF);
        curve->AddEvent(CKXCurve::EventGroup1, type, static_cast<unsigned>(std::atoi(row.ID.c_str())), start,
                        start + std::atoi(row.Duration.c_str()));
    }
    db.CloseAnalysisDb();
}

void CCurveBuilders::AddRWaveTags(CKXCurve* curve) {
    auto* heart = dynamic_cast<CKXCurveHeart*>(curve);
    if (heart == nullptr)
        return;
    AnalysisContext& context = *m_sources.context;
    context.m_db.OpenAnalysisDb(AnalysisFolderOf(context));
    std::vector<RWaveRow> waves;
    context.m_db.SelectRWaves("SELECT * FROM RWaveTable", {}, waves);
    for (const RWaveRow& wave : waves) {
        // Bit 7 is masked off before the beat type is read, so 0x82 counts as 2 and is tagged 'V'.
        // A remaining 0 gets no tag, and values above 2 share 'O'.
        const int type = wave.Type & 0x7F;
        if (type == 0)
            continue;
        heart->AddTag(wave.Offset, 0x7FFF,
                      type == 1   ? 'S'
                      : type == 2 ? 'V'
                                  : 'O',
                      static_cast<unsigned>(wave.Index));
    }
    if (m_sources.container != nullptr)
        m_sources.container->InvalRect();
    context.m_db.CloseAnalysisDb();
}

} // namespace QEL::VY7::Analysis::View
