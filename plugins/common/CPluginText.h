#pragma once
// Texts at the plug-in boundary. Hosts hand paths and take labels as wide
// strings (wchar_t, UTF-32 here; converted by UiToolkit's `CEncoding`);
// inside, texts are UTF-8 and paths are UTF-8 file names. Text fields of EDF
// headers hold printable ASCII only.

#include <filesystem>
#include <string>

namespace QEL::VY7::Plugins {

class CPluginText {
public:
    // The path a host names, as a UTF-8 file name; null gives an empty path.
    // A value that is no Unicode scalar becomes U+FFFD.
    static std::filesystem::path WidePath(const wchar_t* path);
    // Every character outside printable ASCII becomes '?' (one per character,
    // one per malformed part), then the text is cut to `maxLength` bytes.
    static std::string ToPrintableAscii(const std::string& utf8, std::size_t maxLength);
    // Without trailing blanks (spaces, NULs, tabs).
    static std::string TrimRight(const std::string& text);
};

} // namespace QEL::VY7::Plugins
