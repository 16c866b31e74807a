#pragma once
// Loads one page of the recording into the curves of the signal view
// (UpdateWaveData): the shown channels of ChannelInfoTable by kind, the
// R-wave tags of the analysed ECG channel and the horizontal range.

#include "analysis/view/CViewSources.h"
#include "analysis/view/analysisview_export.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"

#include <optional>
#include <string>
#include <vector>

namespace QEL::VY7::Curve {
class CKXCurve;
}

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CPageLoader {
public:
    explicit CPageLoader(const ViewSources& sources) : m_sources(sources) {}

    // The page from device second `startSecond`, `lengthSeconds` long. The
    // analysis database is opened for the reads and closed afterwards.
    void UpdateWaveData(int startSecond, int lengthSeconds);
    // Beat tags of the page [p, p + S) seconds when `code` is the analysed ECG channel.
    void LoadRWaveTags(Curve::CKXCurve* curve, const std::string& code, const std::string& eventType,
                       int positionSeconds, int screenSeconds);
    // The page of one waveform channel (FilterSingleWave) from `reader`; the
    // ventilator's recording is read where the computer's clock puts it.
    void FilterSingleWave(const std::string& label, const std::string& waveNumber, int sampleRate,
                          const std::string& highPass, const std::string& lowPass, int startMs, int endMs,
                          bool notch, unsigned curveId, Buffer::CKXBuffer& reader);

    // The parts of the ventilator's recording that lie in [startMs, endMs)
    // of the recording's device time line, each where it arrived; empty when
    // none does.
    std::vector<CVY7ChannelHistory::SecondSpan> MapVentilator(int startMs, int endMs) const;

private:
    struct VentilatorPage {
        int startMs = 0;
        int endMs = 0;
        std::vector<CVY7ChannelHistory::SecondSpan> pieces;
    };

    ViewSources m_sources;
    // A loader serves one page: its ventilator channels share one mapping.
    mutable std::optional<VentilatorPage> m_ventilatorPage;
};

} // namespace QEL::VY7::Analysis::View
