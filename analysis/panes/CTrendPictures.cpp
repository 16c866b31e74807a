#include "analysis/panes/CTrendPictures.h"

#include "analysis/panes/TrendRules.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"

#include <string>

namespace QEL::VY7::Analysis::Panes {

namespace fs = std::filesystem;

namespace {

void Fail(TrendPictureResult& result, std::string line) {
    QEL_LOG_ERROR("Trend pictures: %s", line.c_str());
    result.ok = false;
    result.failures.push_back(std::move(line));
}

// Empties the folder (the folder stays) or makes it; a link on the way that
// another user may have put there is refused, one in the folder's place is
// removed itself.
bool PrepareFolder(const fs::path& folder, TrendPictureResult& result) {
    std::string why;
    if (!QEL::Util::CNoFollowFile::EmptyFolder(folder, why)) {
        Fail(result, "cannot empty or make the picture folder: " + why);
        return false;
    }
    return true;
}

void SaveOne(Curve::CKXCurve& curve, const fs::path& folder, TrendPictureResult& result) {
    const fs::path file = folder / (SafePictureName(curve.GetMainTitleText()) + ".bmp");
    std::string why;
    // A picture of an earlier trend under the same name never stays behind.
    if (!QEL::Util::CNoFollowFile::Remove(file, why)) {
        Fail(result, "cannot delete " + why);
        return;
    }
    if (curve.SaveImage(file, kTrendPictureWidth, kTrendPictureHeight) != 1) {
        Fail(result, "cannot write " + file.string());
        return;
    }
    result.written.push_back(file);
}

} // namespace

TrendPictureResult SaveTrendPictures(Curve::CKXContainer& area, const fs::path& folder,
                                     unsigned long long wParam) {
    TrendPictureResult result;
    if (!PrepareFolder(folder, result))
        return result;
    const unsigned lastId = (wParam & 0xFFFF) != 0 ? 21 : 18;
    for (unsigned id = 0; id <= lastId; ++id)
        if (Curve::CKXCurve* curve = area.GetCurveByID(id))
            SaveOne(*curve, folder, result);
    return result;
}

} // namespace QEL::VY7::Analysis::Panes
