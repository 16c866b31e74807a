#pragma once
// Reading and writing of profile (INI) files in the shape the suite's code
// was written against.
//
// Files are UTF-8 (a leading byte-order mark is skipped). Section and key
// names compare without regard to ASCII case; values are returned as written,
// trimmed of surrounding blanks and of one pair of enclosing quotes. Every call
// reads the file anew, so a change on disk is seen by the next call.

#include "platform/win32/win32_export.h"

#include <filesystem>
#include <string>

namespace QEL::Win32 {

// The value of `key` in `section`, or `defaultValue` when the file, the
// section or the key is missing.
WIN32_EXPORT std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                                 const std::string& defaultValue,
                                                 const std::filesystem::path& file);

// The leading (optionally signed) decimal digits of the value as an int,
// clamped to the int range; `defaultValue` when the key is missing or its value
// does not start with a digit.
WIN32_EXPORT int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                                      const std::filesystem::path& file);

// Sets `key` in `section` to `value`, creating the file and the section when
// missing; comments, other lines and the order of the file are kept. The file
// is replaced atomically (temporary file beside it, then rename), so a reader
// sees either the old or the new content. Returns false when a name or the
// value would break the file's line structure (line breaks, a "]" in the
// section name, a "=" in the key, empty names) or when the file cannot be
// written.
WIN32_EXPORT bool WritePrivateProfileString(const std::string& section, const std::string& key,
                                            const std::string& value, const std::filesystem::path& file);

} // namespace QEL::Win32
