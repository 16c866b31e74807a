#pragma once
// The two objects the report library keeps for the life of the process: the
// program's translation object and its folder layout. The host calls
// InitReportModule once at start-up, before anything of the library is used,
// and keeps both alive until it exits; the library never frees them.

#include "reportkit/reportkit_export.h"

#include <filesystem>
#include <string>

namespace QEL::LANGPACK {
class CQelLangPack;
}
namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::VY7::Report {

REPORTKIT_EXPORT void InitReportModule(QEL::LANGPACK::CQelLangPack* langPack,
                                       QEL::VY7::Common::CAppPath* appPath);

// The registered objects; null until InitReportModule was called.
REPORTKIT_EXPORT QEL::LANGPACK::CQelLangPack* GetReportLangPack();
REPORTKIT_EXPORT QEL::VY7::Common::CAppPath* GetReportAppPath();

// The text of a key through the registered translation object (the key itself
// without one). The empty key gives an empty text: a report never prints the
// language file's caption where it means nothing.
REPORTKIT_EXPORT std::string ReportText(const char* key);

// The suite's temporary folder of the registered folder layout (the default
// layout's without one): the review's trend pane writes the report's trend
// pictures under it and the reports read them from there.
REPORTKIT_EXPORT std::filesystem::path GetReportTmpDir();

} // namespace QEL::VY7::Report
