#pragma once
// What a child frame of the review program remembers of the study it shows:
// one record per child frame ever created, kept in AnalysisContext::m_openWindows
// until the program ends.

#include "platform/win32/Win32Types.h"

#include <filesystem>
#include <string>

namespace QEL::VY7::Analysis {

struct OpenStudyWindowInfo {
    std::string m_strReserved1;
    std::string m_strReserved2;
    std::filesystem::path m_strPatientFolder;
    std::string m_strAnalysisName;
    // The child frame's window; frames find their own records by it.
    QEL::Win32::HWND m_hFrameWnd = nullptr;
    std::string m_strStartTime;
    std::string m_strDuration;
};

} // namespace QEL::VY7::Analysis
