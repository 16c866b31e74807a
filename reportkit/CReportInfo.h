#pragma once
// What the report library needs to know of one study: model name, template
// language, record folder, recording folder, analysis name, recording start
// ("%Y-%m-%d %H:%M:%S") and the duration text shown unchanged. The object
// keeps its own copies of the seven texts (UTF-8), so it never points into
// the caller's buffers.

#include "reportkit/reportkit_export.h"

#include <string>

namespace QEL::VY7::Report {

class REPORTKIT_EXPORT CReportInfo {
public:
    CReportInfo() = default;

    void SetDeviceType(const std::string& text) { m_deviceType = text; }
    void SetLang(const std::string& text) { m_lang = text; }
    void SetGuidPath(const std::string& text) { m_guidPath = text; }
    void SetRawDataPath(const std::string& text) { m_rawDataPath = text; }
    void SetAnalysisName(const std::string& text) { m_analysisName = text; }
    void SetSDStartTime(const std::string& text) { m_sdStartTime = text; }
    void SetDuration(const std::string& text) { m_duration = text; }

    std::string GetDeviceType() const { return m_deviceType; }
    std::string GetLang() const { return m_lang; }
    std::string GetGuidPath() const { return m_guidPath; }
    std::string GetRawDataPath() const { return m_rawDataPath; }
    std::string GetAnalysisName() const { return m_analysisName; }
    std::string GetSDStartTime() const { return m_sdStartTime; }
    std::string GetDuration() const { return m_duration; }

private:
    std::string m_deviceType;
    std::string m_lang;
    std::string m_guidPath;
    std::string m_rawDataPath;
    std::string m_analysisName;
    std::string m_sdStartTime;
    std::string m_duration;
};

} // namespace QEL::VY7::Report
