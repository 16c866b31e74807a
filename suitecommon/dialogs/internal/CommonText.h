#pragma once
// Texts by language key for SuiteCommon's windows: through the translation
// object the program registered with InitCommonModule, else through the
// program's current one (tools and tests).

#include <QString>

#include <string>
#include <string_view>

namespace QEL::VY7::Common {

std::string Tr(std::string_view key);
QString QTr(std::string_view key);

} // namespace QEL::VY7::Common
