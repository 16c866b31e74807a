#pragma once
// Turns one ChannelInfoTable row into one curve of the signal view: one
// builder per channel kind (SpO2, pulse rate, body position, the recorder's
// CPAP pressure, the ventilator's pressure, and the common builder for every
// waveform), with the queries they share. Positions on the curves are
// device ms - 2000; the window passed in is on the device axis.
//
// The stored events of a channel are drawn by the event display of the view
// (the Load*Events hooks below); this class draws only bad-data events and
// beat tags itself. Messages for the user go to the message sink.

#include "analysis/view/CViewSources.h"
#include "analysis/view/analysisview_export.h"

#include "analysis/shell/StudyDatabaseRows.h"

#include <string>

namespace QEL::VY7::Curve {
class CKXCurve;
}

namespace QEL::VY7::Analysis {
class CIStudyMessageSink;
}

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CCurveBuilders {
public:
    // `sink` may be null: messages are then only logged.
    CCurveBuilders(const ViewSources& sources, CIStudyMessageSink* sink) : m_sources(sources), m_sink(sink) {}
    virtual ~CCurveBuilders() = default;
    CCurveBuilders(const CCurveBuilders&) = delete;
    CCurveBuilders& operator=(const CCurveBuilders&) = delete;

    void AddCurveSpo2(const ChannelInfoRow& row, int startMs, int endMs);
    void AddCurvePR(const ChannelInfoRow& row, int startMs, int endMs);
    void AddCurvePosition(const ChannelInfoRow& row, int startMs, int endMs);
    void AddCurveCPAP(const ChannelInfoRow& row, int startMs, int endMs);
    void AddCurveVtltPress(const ChannelInfoRow& row, int startMs, int endMs);
    void AddCurveVtlt(const ChannelInfoRow& row, int startMs, int endMs);
    void AddCurveCommon(const ChannelInfoRow& row, int startMs, int endMs);
    // The builder of the row's channel kind.
    void AddCurveByKind(const ChannelInfoRow& row, int startMs, int endMs);

    // Centre of a channel's scale over [a, a + b] seconds; mode 1 the mean,
    // mode 0 the model's rule (32768 for the J8 family, the mean for the
    // RQ models, 0 otherwise; 32768 for the J8 family also without samples).
    int GetChannelBaseValue(int startSeconds, int channelCode, int lengthSeconds, int mode);
    // EventTypeNumber of the channel's analysed event type, or -1.
    int GetAnalysedEventType(const std::string& code);
    void LoadBadDataEvents(Curve::CKXCurve* curve, const std::string& code);
    void AddRWaveTags(Curve::CKXCurve* curve);

    // The low byte (lower) and the second byte (upper) of a Zoom text.
    static void ZoomBytes(const std::string& zoom, int& lower, int& upper);
    // "%.3f" of Sensitivity (of Sensitivity / 1000 for the ECG curves 9-11).
    static std::string ScaleText(const ChannelInfoRow& row);
    // The common builder's second title line.
    static std::string SubTitleText(const ChannelInfoRow& row);

protected:
    // Stored events drawn by the event display of the view.
    virtual void LoadSpo2Events(Curve::CKXCurve* /*curve*/) {}
    virtual void LoadChannelEvents(Curve::CKXCurve* /*curve*/, const ChannelInfoRow& /*row*/) {}
    virtual void LoadCurveEventsOfType(Curve::CKXCurve* /*curve*/, const std::string& /*code*/,
                                       const std::string& /*type*/) {}

private:
    Curve::CKXCurve* CreateCurve(const ChannelInfoRow& row, int kind);
    void EndOneSecondBuilder(Curve::CKXCurve* curve, const ChannelInfoRow& row);
    void Tell(const std::string& textKey, const std::string& subject);

    ViewSources m_sources;
    CIStudyMessageSink* m_sink;
};

} // namespace QEL::VY7::Analysis::View
