#pragma once
// Helpers shared by the Word and Excel writers.

#include <pugixml.hpp>

#include <filesystem>
#include <string>

namespace QEL::VY7::Report {

class COoxmlPackage;

// The part as written back: unindented, with the declaration it was read with.
std::string OoxmlToString(const pugi::xml_document& xml);
// Adds a Default entry for the extension to [Content_Types].xml when missing.
void EnsureDefaultContentType(COoxmlPackage& package, const std::string& extension,
                              const std::string& contentType);
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

} // namespace QEL::VY7::Report
