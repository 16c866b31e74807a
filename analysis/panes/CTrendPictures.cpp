#include "analysis/panes/CTrendPictures.h"

#include "analysis/panes/TrendRules.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "platform/log/CQelLog.h"

#include <system_error>

namespace QEL::VY7::Analysis::Panes {

namespace fs = std::filesystem;

namespace {

void Fail(TrendPictureResult& result, std::string line) {
    QEL_LOG_ERROR("Trend pictures: %s", line.c_str());
    result.ok = false;
    result.failures.push_back(std::move(line));
}

// Empties the folder (the folder stays) or makes it; never follows a link
// out of it.
bool PrepareFolder(const fs::path& folder, TrendPictureResult& result) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (fs::is_symlink(status)) {
        Fail(result, "the picture folder is a link: " + folder.string());
        return false;
    }
    if (!fs::exists(status)) {
        if (!fs::create_directories(folder, ec) || ec) {
            Fail(result, "cannot make the picture folder " + folder.string() + ": " + ec.message());
            return false;
        }
        return true;
    }
    if (!fs::is_directory(status)) {
        Fail(result, "the picture folder is not a folder: " + folder.string());
        return false;
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
        if (removeError) {
            Fail(result,
                 "cannot empty the picture folder: " + it->path().string() + ": " + removeError.message());
            return false;
        }
    }
    if (ec) {
        Fail(result, "cannot read the picture folder " + folder.string() + ": " + ec.message());
        return false;
    }
    return true;
}

void SaveOne(Curve::CKXCurve& curve, const fs::path& folder, TrendPictureResult& result) {
    const fs::path file = folder / (SafePictureName(curve.GetMainTitleText()) + ".bmp");
    std::error_code ec;
    // A picture of an earlier trend under the same name never stays behind.
    fs::remove(file, ec);
    if (ec) {
        Fail(result, "cannot delete " + file.string() + ": " + ec.message());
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
