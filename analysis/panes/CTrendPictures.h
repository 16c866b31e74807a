#pragma once
// The report's trend pictures: one 1000 x 120 BMP per shown trend, named by
// the trend's title made one safe file-name component, in a folder that is
// emptied first so that no stale picture survives.

#include "analysis/panes/analysispanes_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Curve {
class CKXContainer;
}

namespace QEL::VY7::Analysis::Panes {

inline constexpr int kTrendPictureWidth = 1000;
inline constexpr int kTrendPictureHeight = 120;

struct TrendPictureResult {
    bool ok = true;
    std::vector<std::filesystem::path> written;
    std::vector<std::string> failures; // one line per failed step
};

// Writes the pictures of the trend area into `folder` (made when missing,
// emptied when present): ids 0-18, and 19-21 when the low 16 bits of
// `wParam` are non-zero. A failed clear stops the request; a failed write is
// recorded and the others are still written. Every failure is logged.
ANALYSISPANES_EXPORT TrendPictureResult SaveTrendPictures(Curve::CKXContainer& area,
                                                          const std::filesystem::path& folder,
                                                          unsigned long long wParam);

} // namespace QEL::VY7::Analysis::Panes
