#pragma once
// Loading and writing "Protocol.xml" as a whole document, and the label text
// of a group element.
//
// A write goes to a temporary file in the same folder, is flushed to disk and
// then renamed over the old file, so a crash or a full disk never leaves a
// half-written montage file: the old file stays as it was.

#include <pugixml.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::Montage {

class CProtocolFile {
public:
    // 1 when the file exists and parses without error; the declaration,
    // comments and processing instructions are kept for the write back.
    static int Load(const std::filesystem::path& path, pugi::xml_document& document);
    // Writes the document in UTF-8 without byte-order mark, one tab per level;
    // adds a version 1.0 declaration when the document has none. 1 on success;
    // 0 (logged) leaves the old file untouched.
    static int Save(const pugi::xml_document& document, const std::filesystem::path& path);

    // Cuts a group text into labels: the text before each ";" is a label;
    // the rest of a text that starts with ";" or holds no ";" is one label.
    static std::vector<std::string> SplitLabels(std::string_view text);
    // Every label followed by ";".
    static std::string JoinLabels(const std::vector<std::string>& labels);

    // The text of the element's first text child; empty when it has none.
    static std::string GroupText(const pugi::xml_node& group);
    // Device elements whose "name" equals the model name, in file order.
    static std::vector<pugi::xml_node> DeviceElements(const pugi::xml_document& document,
                                                      std::string_view modelName);
};

} // namespace QEL::VY7::Montage
