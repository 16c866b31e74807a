#pragma once
// The two small curve handlers beside the signal view's own: the
// magnifier's (the magnifier curve refilled with every sample of the page,
// its wheel zoom over the title offering twice and half the stored zoom,
// never stored) and the trend navigator's (every move of its element goes
// to the trend pane as UWM_TREND_NAVIGATOR_CHANGED).

#include "analysis/view/analysisview_export.h"

#include "analysis/shell/StudyDatabaseRows.h"
#include "curve/CKXHandler.h"
#include "platform/win32/Win32Types.h"

#include <filesystem>
#include <functional>
#include <string>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}
namespace QEL::VY7::Curve {
class CKXCurve;
}
namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CMagnifierKXHandler : public Curve::CKXHandler {
public:
    using CallipersText = std::function<void(void* curve, int, int, int, int, std::string&)>;

    CMagnifierKXHandler() = default;
    ~CMagnifierKXHandler() override;

    // The study whose channel rows the wheel zoom reads; not owned.
    void SetContext(AnalysisContext* context) { m_context = context; }
    // The signal view's callipers text, so the magnifier shows the same; the
    // library's default while none is set.
    void SetCallipersText(CallipersText text) { m_callipers = std::move(text); }

    void PreZoomCurve(void* curve, int notches, QPoint point, int vMin, int vMax, int& newMin,
                      int& newMax) override;
    void Callipers(void* curve, int startTime, int startValue, int currentTime, int currentValue,
                   std::string& text) override;

    // A Zoom text: "a/b" gives a / b, else the number.
    static double ZoomValue(const std::string& zoom);

private:
    AnalysisContext* m_context = nullptr;
    CallipersText m_callipers;
};

class ANALYSISVIEW_EXPORT CNavigatorHandler : public Curve::CKXHandler {
public:
    using Sender = std::function<void(Win32::UINT, Win32::WPARAM, Win32::LPARAM)>;

    // `toTrendPane` sends to the trend pane of the active child frame.
    explicit CNavigatorHandler(Sender toTrendPane) : m_toTrendPane(std::move(toTrendPane)) {}
    ~CNavigatorHandler() override;

    void RefreshLineChange(void* window, int oldTime, int newTime) override;
    int EventChange(void* curve, void* event, void* previous) override;
    void EventChanging(void* curve, void* event, void* previous) override;

private:
    void Send(void* event);

    Sender m_toTrendPane;
};

// What the signal view's handler does when the magnifier opens over a curve.
class ANALYSISVIEW_EXPORT CMagnifierFill {
public:
    // The process's one magnifier handler.
    static CMagnifierKXHandler& Handler();
    // Sets the handler on the magnifier's container and refills the
    // magnifier curve from the recording (from, to on the review axis).
    static void Magnifier(AnalysisContext& context, Curve::CKXCurve* curve, Curve::CKXCurve* magnifierCurve,
                          int fromMs, int toMs);
    // Start and end on the device axis.
    static void UpdateSingleWaveDataExceptEvents(const ChannelInfoRow& row, const std::string& notchText,
                                                 Curve::CKXCurve* curve, int startMs, int endMs,
                                                 Buffer::CKXBuffer& reader);
};

} // namespace QEL::VY7::Analysis::View
