#pragma once
// The suite's ribbon images: each button's caption key to the freedesktop
// icon name that stands in for the maker's picture; a key without one, or a
// name the installed themes lack, gets the caption's drawn letter.

#include "suitecommon/suitecommon_export.h"

#include <string>
#include <utility>
#include <vector>

namespace QEL::VY7::Common {

// The whole table: caption key and freedesktop name.
SUITECOMMON_EXPORT std::vector<std::pair<std::string, std::string>> RibbonImageTable();
// The freedesktop name for a caption key ("" when the table has none).
SUITECOMMON_EXPORT std::string RibbonImageName(const std::string& captionKey);
// Hands PlatformUi's ribbons the table (InitCommonModule does it).
SUITECOMMON_EXPORT void InstallRibbonImages();

} // namespace QEL::VY7::Common
