#pragma once
// The curve handler of the ST beat preview: a dragged label tells the page
// its new time. Everything else keeps the curve library's default.

#include "curve/CKXHandler.h"
#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common::Rules {

// To the preview's listener window: wParam the label's time in ms (signed),
// lParam the label id 1 to 4.
inline constexpr unsigned WM_ST_LABEL_MOVED = 100;

class SUITECOMMON_EXPORT CSTAnalysisKXHandler : public Curve::CKXHandler {
public:
    // Sends WM_ST_LABEL_MOVED synchronously to the container's listener
    // window; 1, so the label stays where it was dropped.
    int LabelChange(void* window, void* label, void* previous) override;
};

} // namespace QEL::VY7::Common::Rules
