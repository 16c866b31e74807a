#pragma once
// The 23 pictures laid over the editor's body drawing: when each shows, how
// it is drawn and where it lies on a reference picture of 1270 x 840 pixels,
// scaled to the frame the dialog gives it.

#include "montageeditor/montageeditor_export.h"
#include "montageeditor/ProtocolLabels.h"

#include <array>

namespace QEL::VY7::Montage {

struct OverlayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct OverlayRule {
    // The picture's control id (17009 to 17031); its resource carries the id.
    int controlId;
    // Shown when either flag is set; both -1 for a picture always shown.
    int flag;
    int otherFlag;
    // Pure white is see-through.
    bool whiteTransparent;
    OverlayRect reference;
};

class MONTAGEEDITOR_EXPORT CProtocolOverlays {
public:
    static constexpr int kCount = 23;
    static constexpr int kReferenceWidth = 1270;
    static constexpr int kReferenceHeight = 840;
    using Flags = std::array<int, kPictureFlagCount>;

    static const std::array<OverlayRule, kCount>& GetRules();
    static bool IsShown(const OverlayRule& rule, const Flags& flags);
    // The picture's place for a frame at (frameX, frameY) of that size:
    // reference values times the frame size divided by the reference size,
    // multiplied first, truncated.
    static OverlayRect Place(const OverlayRule& rule, int frameX, int frameY, int frameWidth,
                             int frameHeight);
};

} // namespace QEL::VY7::Montage
