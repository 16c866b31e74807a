#pragma once
// Paths for the plug-ins' wide-character parameters: UTF-8 in, one wchar_t
// per code point out (independent of the process locale).

#include <string>

namespace QEL::Download {

std::wstring WideOfUtf8(const std::string& text);

} // namespace QEL::Download
