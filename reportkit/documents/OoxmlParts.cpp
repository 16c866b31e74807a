/*
 * Provides the small XML and file steps that the package writers share: serialising a part,
 * registering a file extension in the content type list, and reading a file as raw bytes. Failures
 * leave the target as it was: the content type part is not written back, and `bytes` is not
 * touched.
 */
#include "reportkit/documents/OoxmlParts.h"

#include "reportkit/documents/COoxmlPackage.h"

#include <fstream>
#include <sstream>

namespace QEL::VY7::Report {

std::string OoxmlToString(const pugi::xml_document& xml) {
    std::ostringstream out;
    // format_no_declaration only stops pugixml from adding a declaration of its own; one parsed
    // with parse_full is a node of the tree and is still written.
    xml.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

void EnsureDefaultContentType(COoxmlPackage& package, const std::string& extension,
                              const std::string& contentType) {
    const std::string* bytes = package.Part("[Content_Types].xml");
    if (bytes == nullptr)
        return;
    pugi::xml_document types;
    if (!types.load_buffer(bytes->data(), bytes->size(), pugi::parse_full))
        return;
    pugi::xml_node root = types.child("Types");
    for (pugi::xml_node entry : root.children("Default"))
        if (std::string(entry.attribute("Extension").value()) == extension)
            return;
    pugi::xml_node entry = root.prepend_child("Default");
    entry.append_attribute("Extension") = extension.c_str();
    entry.append_attribute("ContentType") = contentType.c_str();
    package.SetPart("[Content_Types].xml", OoxmlToString(types));
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return true;
}

} // namespace QEL::VY7::Report
