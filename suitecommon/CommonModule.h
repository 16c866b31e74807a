#pragma once
// The two objects every window and utility class of SuiteCommon needs: the
// program's translation object and its folder layout.
//
// Each program calls InitCommonModule once at start-up, after the system
// database is prepared and its language loaded, before it creates anything
// of SuiteCommon, and keeps both objects alive until it exits. The library
// never frees them.

#include "suitecommon/suitecommon_export.h"

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::VY7::Common {

class CAppPath;

SUITECOMMON_EXPORT void InitCommonModule(QEL::LANGPACK::CQelLangPack* langPack, CAppPath* appPath);

// The registered objects; null until InitCommonModule was called.
SUITECOMMON_EXPORT QEL::LANGPACK::CQelLangPack* GetCommonLangPack();
SUITECOMMON_EXPORT CAppPath* GetCommonAppPath();

} // namespace QEL::VY7::Common
