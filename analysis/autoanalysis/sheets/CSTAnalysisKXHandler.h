#pragma once
// The curve handler of the ST page's beat: a dragged measuring point tells
// the page its new time through UWM_ST_POINT_MOVED. Everything else keeps
// the curve library's default.

#include "analysis/autoanalysis/autoanalysis_export.h"

#include "curve/CKXHandler.h"

namespace QEL::VY7::Analysis::Auto::Sheets {

class AUTOANALYSIS_EXPORT CSTAnalysisKXHandler : public Curve::CKXHandler {
public:
    // Sends the message synchronously to the container's listener window;
    // 1, so the label stays where it was dropped.
    int LabelChange(void* window, void* label, void* previous) override;
};

} // namespace QEL::VY7::Analysis::Auto::Sheets
