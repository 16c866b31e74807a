#pragma once
// Scored events edited on the curves: the rules a new, moved or resized
// event must pass, the rows written (one transaction each, every value
// bound), the SpO2 statistics kept in Detail, deletion, and the drawing of
// stored events (the respiratory binding, per-channel events, removing a
// wave). The curve handler calls these and only passes the results on: 0
// makes the curve library remove a new element or restore an old one.

#include "analysis/view/CViewNotices.h"
#include "analysis/view/analysisview_export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::VY7::Curve {
class CKXCurve;
}
namespace QEL::VY7::Curve::Element {
class CKXEvent;
}

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CEventEdits {
public:
    explicit CEventEdits(const EditSources& sources) : m_sources(sources) {}

    // 1: keep the element (stored); 0: undo it on the curve. `before` is
    // null for a new event. The key of the refusal is kept (empty for a
    // silent one).
    int EventChange(Curve::CKXCurve* curve, Curve::Element::CKXEvent* event,
                    const Curve::Element::CKXEvent* before);
    const std::string& LastRefusal() const { return m_refusal; }

    // Initial (raised to the highest value before the nadir), lowest and
    // last of per-second SpO2 values; 0 when empty or a value is above 100.
    static int Spo2Values(const std::vector<std::uint16_t>& values, int& initial, int& lowest, int& last);
    // The Detail of an event over [startMs, endMs) on the review axis.
    std::string Spo2DetailText(int startMs, int endMs);

    // Gives the event the type of the event-menu command (its catalogue
    // MessageID); 1 when stored.
    int RetypeEvent(Curve::CKXCurve* curve, Curve::Element::CKXEvent* event, int command,
                    bool badDataDisplay);
    // Deletes the event from the database and then from the curve; 1 when deleted.
    int DeleteEvent(Curve::CKXCurve* curve, Curve::Element::CKXEvent* event);

    // Binds the respiratory curves (15, 16, 17, 18, 19, 31) in event group 0,
    // the first present one as main curve; returns its channel code, or
    // `respirationWave` unchanged when none is present or unmapped.
    int BindRespiratoryCurves(int respirationWave);
    // Draws the stored events of one type that belong to the channel:
    // leg movements (type 8) only those stored for the channel itself
    // (CEventDisplay, without a respiratory main channel).
    int LoadEventsOfType(Curve::CKXCurve* curve, int channelCode, int type);
    // Removes a wave: a curve heading an event binding is hidden (ShowFlag
    // 0), any other removed (ShowFlag 2, WaveOrder -1); stored first.
    int RemoveWave(unsigned curveId);

private:
    int ChannelOf(const Curve::CKXCurve* curve) const;
    int Refuse(const std::string& key, const std::string& subject = {});
    void Send(NoticeTarget target, Win32::UINT message, long long wParam, long long lParam,
              std::optional<EventsLogRow> row = std::nullopt);
    int OpenDb();

    EditSources m_sources;
    std::string m_refusal;
};

} // namespace QEL::VY7::Analysis::View
