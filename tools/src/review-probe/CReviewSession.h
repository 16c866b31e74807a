#pragma once
// A record folder opened for review the way a host opens it: the folder
// registered as the program's, the analysis "Default", the channel table of
// the analysis, the recording of PC_RawData, a signal and a hypnogram window
// off screen, the review controller with the recording's range, and the
// scoring of the analysis (events on their curves, stages on both windows).

#include "buffer/CKXBuffer.h"
#include "curve/CKXCurveControl.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/review/CHisCurveController.h"

#include <filesystem>
#include <memory>
#include <string>

namespace QEL::Tools::ReviewProbe {

class CReviewSession {
public:
    CReviewSession();
    ~CReviewSession();

    // 1 when the study is open and the first page shown; `error` says why not.
    int Open(const std::filesystem::path& record, int spanMs, std::string& error);
    VY7::Common::CHisCurveController& Controller() { return m_controller; }
    VY7::Curve::CKXCurveControl& Signal() { return *m_signal; }
    VY7::Curve::CKXCurveControl& Hypnogram() { return *m_hypnogram; }
    // The signal window above the hypnogram in one picture; 1 when written.
    int SaveScreenshot(const std::filesystem::path& file);
    int EventCount() const { return m_events; }

private:
    int LoadScoring(std::string& error);

    VY7::Common::CAppPath m_appPath;
    CVY7ChannelHistory m_channels;
    VY7::Buffer::CKXBuffer m_recording{1806, 0, 0};
    std::unique_ptr<VY7::Curve::CKXCurveControl> m_signal;
    std::unique_ptr<VY7::Curve::CKXCurveControl> m_hypnogram;
    VY7::Common::CHisCurveController m_controller;
    int m_events = 0;
};

} // namespace QEL::Tools::ReviewProbe
