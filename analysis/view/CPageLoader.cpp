/*
 * Fills the curves of one page from the recording. UpdateWaveData walks the shown channels in
 * WaveIndex order and, by channel code, uses either a per-second fill or FilterSingleWave, which
 * gathers rate, filters and range into a WaveRequest for CWaveFill. Ventilator samples lie in a
 * second buffer, so MapVentilator first finds which parts of it belong to the page. The analysis
 * database is open only during the walk, and the R-wave tags are read within it.
 */
#include "analysis/view/CPageLoader.h"

#include "analysis/view/CWaveFill.h"

#include "analysis/shell/AnalysisContext.h"
#include "buffer/CKXBuffer.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurveHeart.h"

#include <cstdlib>
#include <vector>

namespace QEL::VY7::Analysis::View {

using Buffer::CKXBuffer;
using Curve::CKXCurve;
using Curve::CKXCurveHeart;

std::filesystem::path AnalysisFolderOf(const AnalysisContext& context) {
    return context.m_strPatientFolder / context.m_strAnalysisName;
}

void CPageLoader::FilterSingleWave(const std::string& /*label*/, const std::string& waveNumber,
                                   int sampleRate, const std::string& highPass, const std::string& lowPass,
                                   int startMs, int endMs, bool notch, unsigned curveId, CKXBuffer& reader) {
    const int code = std::atoi(waveNumber.c_str());
    if (m_sources.container == nullptr)
        return;
    WaveRequest request;
    request.channelCode = code;
    request.sampleRate = sampleRate;
    request.highPass = highPass;
    request.lowPass = lowPass;
    request.notch = notch;
    request.notchFrequency = std::atoi(m_sources.context->m_strNotchFrequency.c_str());
    request.startMs = startMs;
    request.endMs = endMs;
    CKXCurve* curve = m_sources.container->GetCurveByID(curveId);
    // The buffer's address, not the channel code, decides whether the range must be mapped. A
    // reader other than the ventilator buffer is read at startMs to endMs as given.
    if (&reader == m_sources.vtltSignals) {
        request.pieces = MapVentilator(startMs, endMs);
        if (request.pieces.empty()) {
            // Nothing of the ventilator lies on this page.
            if (curve != nullptr)
                curve->RemoveAllPoints();
            return;
        }
        // The range shrinks to what the mapping found: pieces 4000 to 9000 and 12000 to 15000 give
        // a request from 4000 to 15000, and the piece list still shows the gap between them.
        request.startMs = request.pieces.front().from;
        request.endMs = request.pieces.back().to;
        request.signedSamples = QEL::Vtlt::Device::IsSignedVtltChannel(static_cast<std::uint32_t>(code));
    }
    CWaveFill::FillReduced(reader, request, curve, m_sources.screenSeconds, m_sources.screenWidth);
}

// Keeps the last mapping and returns a copy of its pieces. The key is the page range alone, so
// asking again for the same range does not look at the buffers a second time.
std::vector<CVY7ChannelHistory::SecondSpan> CPageLoader::MapVentilator(int startMs, int endMs) const {
    const CKXBuffer* vtlt = m_sources.vtltSignals;
    if (m_sources.signals == nullptr || vtlt == nullptr)
        return {};
    if (!m_ventilatorPage || m_ventilatorPage->startMs != startMs || m_ventilatorPage->endMs != endMs)
        m_ventilatorPage = VentilatorPage{
            startMs, endMs, CVY7ChannelHistory::MapSecond(*m_sources.signals, *vtlt, startMs, endMs)};
    return m_ventilatorPage->pieces;
}

void CPageLoader::UpdateWaveData(int startSecond, int lengthSeconds) {
    const int startMs = startSecond * 1000;
    // Milliseconds are held in int, which covers about 24 days of recording.
    const int endMs = startMs + lengthSeconds * 1000;
    CKXBuffer& signals = *m_sources.signals;
    AnalysisContext& context = *m_sources.context;
    int entries = 0;
    signals.GetDeviceTime(startMs, entries);
    // Without device time entries the curves keep their points and the database stays closed, but
    // the axis below still moves to the new page.
    if (entries > 0) {
        std::vector<ChannelInfoRow> rows;
        context.m_db.OpenAnalysisDb(AnalysisFolderOf(context));
        context.m_db.SelectChannelInfo(
            "SELECT * FROM ChannelInfoTable WHERE ShowFlag = 1 ORDER BY WaveIndex ASC", {}, rows);
        for (const ChannelInfoRow& row : rows) {
            const int code = row.WaveNumber;
            // Codes 71 to 100 are passed over before any curve is looked up, even when their
            // ShowFlag is set.
            if (code >= 71 && code <= 100)
                continue;
            CKXCurve* curve = m_sources.container->GetCurveByID(static_cast<unsigned>(row.WaveIndex));
            const auto id = static_cast<std::uint32_t>(code);
            if (code == 19) {
                if (signals.HasChannel(id))
                    CWaveFill::FillSeconds(signals, 19, startMs, endMs, curve, SecondKind::Position);
            } else if (code == 21) {
                if (signals.HasChannel(id))
                    CWaveFill::FillSeconds(signals, 21, startMs, endMs, curve, SecondKind::Spo2);
            } else if (code == 16) {
                if (signals.HasChannel(id))
                    CWaveFill::FillSeconds(signals, 16, startMs, endMs, curve, SecondKind::Plain);
            } else if (code >= 65 && code <= 67) {
                // The ventilator channels are looked for where their samples come from.
                CKXBuffer* vtlt = m_sources.vtltSignals;
                // Ventilator channels are drawn only while the ventilator view is switched on and
                // its buffer is open. Passing that buffer as the reader is what makes
                // FilterSingleWave map the page.
                if (context.m_nVtltDataView == 1 && vtlt != nullptr && vtlt->IsOpen() && vtlt->HasChannel(id))
                    FilterSingleWave(row.WaveLabel, std::to_string(code), row.WaveSampleFrequency,
                                     row.HighPassFrequencyCurrent, row.LowPassFrequencyCurrent, startMs,
                                     endMs, row.NotchFilterFlagCurrent, static_cast<unsigned>(row.WaveIndex),
                                     *vtlt);
            } else if (signals.HasChannel(id)) {
                FilterSingleWave(row.WaveLabel, std::to_string(code), row.WaveSampleFrequency,
                                 row.HighPassFrequencyCurrent, row.LowPassFrequencyCurrent, startMs, endMs,
                                 row.NotchFilterFlagCurrent, static_cast<unsigned>(row.WaveIndex), signals);
                // The tags are queried on the connection opened above, so this has to run before
                // CloseAnalysisDb. Their range starts two seconds before the page's device second:
                // startSecond 32 reads offsets from 30000 ms.
                if (code == 4882 || code == 4370)
                    LoadRWaveTags(curve, std::to_string(code), "7", startSecond - 2, lengthSeconds);
            }
        }
        context.m_db.CloseAnalysisDb();
    }
    if (m_sources.container != nullptr) {
        // Both ends move by the same shift, so the axis still spans lengthSeconds.
        m_sources.container->SetHAxisRange(startMs - kReviewAxisShiftMs, endMs - kReviewAxisShiftMs);
        m_sources.container->InvalRect();
    }
}

void CPageLoader::LoadRWaveTags(CKXCurve* curve, const std::string& code, const std::string& eventType,
                                int positionSeconds, int screenSeconds) {
    // Tags exist only on heart curves; a null curve or one of another kind ends here without a
    // query.
    auto* heart = dynamic_cast<CKXCurveHeart*>(curve);
    if (heart == nullptr)
        return;
    AnalysisContext& context = *m_sources.context;
    std::vector<EventWaveSelectionRow> selection;
    context.m_db.SelectEventWaveSelection(
        "SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = ? AND "
        "CurrentAnalysedMainWaveFlag = 1 AND WaveNameNumber = ?",
        {std::atoi(eventType.c_str()), std::atoi(code.c_str())}, selection);
    // A channel that is not marked as the analysed main wave for this event type leaves before
    // RemoveAllTag, so its tags are not touched.
    if (selection.empty())
        return;
    // Tags of the previous page go; the page's own come back below.
    heart->RemoveAllTag();
    std::vector<RWaveRow> waves;
    // Widened before the multiplication so that the millisecond offsets are computed in 64 bits.
    // Both limits of the query are inclusive.
    const long long from = static_cast<long long>(positionSeconds) * 1000;
    context.m_db.SelectRWaves(
        "SELECT * FROM RWaveTable WHERE Offset >= ? AND Offset <= ? ORDER BY \"Index\" ASC",
        {from, from + static_cast<long long>(screenSeconds) * 1000}, waves);
    for (const RWaveRow& wave : waves) {
        // The top bit of the low byte is masked off before the type is judged: 0x81 counts as type
        // 1, while 0x80 becomes 0 and gets no tag.
        const int type = wave.Type & 0x7F;
        if (type == 0)
            continue;
        // Types other than 1 and 2 share the letter O, so a type 5 beat is tagged like a type 3
        // one.
        const unsigned char letter = type == 1 ? 'S' : type == 2 ? 'V' : 'O';
        heart->AddTag(wave.Offset, 0x7FFF, letter, static_cast<unsigned>(wave.Index));
    }
}

} // namespace QEL::VY7::Analysis::View
