#pragma once
// What the page loading, the curve builders and the load-time tables of the
// signal view work on: the open study's context, the two recording readers
// of the view, its curve container and the screen the pages are reduced for.
// Not owned; all of it lives as long as the view.

#include "analysis/view/analysisview_export.h"

#include <filesystem>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}
namespace QEL::VY7::Curve {
class CKXContainer;
}

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::View {

struct ViewSources {
    AnalysisContext* context = nullptr;
    // The main recording (m_signals) and the ventilator recording (m_vtltSignals, may be null).
    Buffer::CKXBuffer* signals = nullptr;
    Buffer::CKXBuffer* vtltSignals = nullptr;
    Curve::CKXContainer* container = nullptr;
    // Seconds per screen (the main frame's m_nScreenSeconds) and the full-screen width in pixels.
    int screenSeconds = 30;
    int screenWidth = 1920;
};

// The folder of the open analysis (the patient folder and the analysis name).
ANALYSISVIEW_EXPORT std::filesystem::path AnalysisFolderOf(const AnalysisContext& context);

} // namespace QEL::VY7::Analysis::View
