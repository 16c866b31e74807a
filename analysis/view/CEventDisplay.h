#pragma once
// The stored events drawn on the curves of the signal view: which events go
// on which curve (the channel-selection tables decide), SpO2 events on the
// SpO2 curve, characteristic waves on their EEG channel and eye movements on
// their EOG channel. Every value reaches SQL bound. Also the curve builders
// of the view, whose event hooks draw through this class.

#include "analysis/view/CCurveBuilders.h"
#include "analysis/view/CViewNotices.h"
#include "analysis/view/analysisview_export.h"

#include "analysis/shell/StudyDatabaseRows.h"

#include <vector>

namespace QEL::VY7::Curve {
class CKXCurve;
}

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CEventDisplay {
public:
    // `respirationWave`: the channel heading the respiratory binding (-1 none).
    CEventDisplay(const EditSources& sources, int respirationWave)
        : m_sources(sources), m_respirationWave(respirationWave) {}

    // SpO2 events (type 4) stored for channel 21; the number drawn.
    int LoadSpo2Events(Curve::CKXCurve* curve);
    // The events of one type when the curve's channel is that type's
    // analysed channel (any selection row for the respiratory main channel);
    // leg movements only those stored for the channel itself.
    int LoadCurveEventsOfType(Curve::CKXCurve* curve, int channelCode, int type);
    // Every kind of event that belongs to the channel: the one analysed type
    // of the channel, the characteristic waves analysed on an EEG channel of
    // a J8 Pro or J8 Elite, eye movements on an EOG channel.
    int LoadChannelEvents(Curve::CKXCurve* curve, int channelCode);
    // All K-complexes (1) or spindles (2) on the curve, J8 Pro and J8 Elite only.
    int AddCharacteristicWaveEvents(int subtype, Curve::CKXCurve* curve);

    // The rows of the last event query (the view's m_vecShownEvents).
    const std::vector<EventDisplayRow>& ShownEvents() const { return m_shownEvents; }

private:
    int OpenDb();
    void QueryEvents(int type, int channelCode, bool byChannel);
    int AddShownEvents(Curve::CKXCurve* curve, bool characteristic);
    int AddStoredWaves(Curve::CKXCurve* curve, int type, int subtype, int channelCode);
    bool HasCharacteristicWaves() const;

    EditSources m_sources;
    int m_respirationWave;
    std::vector<EventDisplayRow> m_shownEvents;
};

// The curve builders of the view: the same builders, with the stored events
// drawn through CEventDisplay.
class ANALYSISVIEW_EXPORT CViewCurveBuilders : public CCurveBuilders {
public:
    CViewCurveBuilders(const EditSources& sources, const int& respirationWave)
        : CCurveBuilders(sources.view, sources.messages), m_sources(sources),
          m_respirationWave(respirationWave) {}

protected:
    void LoadSpo2Events(Curve::CKXCurve* curve) override;
    void LoadChannelEvents(Curve::CKXCurve* curve, const ChannelInfoRow& row) override;
    void LoadCurveEventsOfType(Curve::CKXCurve* curve, const std::string& code,
                               const std::string& type) override;

private:
    EditSources m_sources;
    const int& m_respirationWave;
};

} // namespace QEL::VY7::Analysis::View
