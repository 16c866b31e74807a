/*
 * Keeps two separate states: an XML document that grows as channels are appended, and a vector of
 * parsed entries. Load fills only the entries from a file, while AppendChannel and Save work only
 * on the document. UseAppended links the two by parsing the document's root with the same
 * ReadEntries that Load uses. Entries are stored unfiltered, so IsChannel has to be asked before
 * one is treated as a channel.
 */
#include "buffer/internal/CChannelList.h"

#include "buffer/internal/CPlainFile.h"
#include "buffer/internal/CRecordingFolder.h"
#include "foundation/uitoolkit/CEncoding.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

namespace QEL::VY7::Buffer::internal {

// The root is a handle into doc's own memory, so it is valid only as long as doc lives.
struct CChannelList::Document {
    pugi::xml_document doc;
    pugi::xml_node root;
};

bool CChannelList::Entry::IsChannel() const {
    return hasDataId && hasCoefAndZoom && hasFrequency && hasFileName && dataID != 0 && dataID <= 0xFFFF &&
           frequency > 0 && frequency <= 0xFFFF && CRecordingFolder::IsBareChannelFileName(fileName);
}

CChannelList::CChannelList() : m_doc(std::make_unique<Document>()) {
    pugi::xml_node decl = m_doc->doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    m_doc->root = m_doc->doc.append_child("channels");
}

// Defined here because unique_ptr can delete Document only where the type is complete.
CChannelList::~CChannelList() = default;

std::string CChannelList::FormatFixed6(double value) {
    // The largest double needs 309 digits, plus a sign, a point and six decimals: 317 characters,
    // which fit.
    char text[400];
    auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "0.000000";
    return std::string(text, result.ptr);
}

double CChannelList::ParseFixed(const char* text) {
    const char* end = text + std::strlen(text);
    double value = 0.0;
    const auto result = std::from_chars(text, end, value, std::chars_format::general);
    // from_chars accepts "inf" and "nan", hence the isfinite test. It stops at the first character
    // that does not fit, so "1.5x" gives 1.5.
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

int CChannelList::Load(const std::filesystem::path& file) {
    // Cleared before anything can fail, so a failed load leaves no entries from an earlier one.
    m_entries.clear();
    CPlainFile f;
    if (!f.Open(file, kShareDenyNone))
        return 0;
    const std::int64_t length = f.Length();
    if (length <= 0 || length > kMaxFileBytes)
        return 0;
    std::vector<unsigned char> text(static_cast<std::size_t>(length));
    if (!f.ReadAt(0, text.data(), static_cast<int>(length)))
        return 0;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return 0;
    pugi::xml_node root = doc.document_element();
    if (!root)
        return 0;
    ReadEntries(root);
    return 1;
}

// Values pass through their text form, so a coefficient of 0.0000004 comes back as 0.
void CChannelList::UseAppended() {
    m_entries.clear();
    ReadEntries(m_doc->root);
}

void CChannelList::ReadEntries(const pugi::xml_node& root) {
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        Entry e;
        e.elementName = node.name();
        pugi::xml_attribute id = node.attribute("dataID");
        // In pugixml, empty() means the attribute is absent. dataID="" therefore counts as
        // present, reads as 0 and is refused by IsChannel.
        e.hasDataId = !id.empty();
        e.dataIdText = id.value();
        e.dataID = id.as_uint();
        e.hasCoefAndZoom = !node.attribute("convertCoef").empty() && !node.attribute("zoom").empty();
        e.convertCoef = ParseFixed(node.attribute("convertCoef").value());
        e.zoom = ParseFixed(node.attribute("zoom").value());
        e.dataName = node.attribute("dataName").value();
        pugi::xml_attribute freq = node.attribute("frequency");
        e.hasFrequency = !freq.empty();
        e.frequency = freq.as_int();
        pugi::xml_attribute name = node.attribute("fileName");
        e.hasFileName = !name.empty();
        e.fileName = name.value();
        m_entries.push_back(std::move(e));
    }
}

void CChannelList::AppendChannel(const FileDataHead& head, const std::string& fileName) {
    // One byte longer than the head's label, so the copy ends in a zero even when the label fills
    // its field.
    char label[sizeof(head.label) + 1] = {};
    std::memcpy(label, head.label, sizeof(head.label));
    pugi::xml_node ch = m_doc->root.append_child("channel");
    ch.append_attribute("dataID") = std::to_string(static_cast<int>(head.dataID)).c_str();
    ch.append_attribute("dataName") = QEL::Util::CEncoding().MultiByteToWideChar(label).c_str();
    ch.append_attribute("convertCoef") = FormatFixed6(head.convertCoef).c_str();
    ch.append_attribute("zoom") = FormatFixed6(head.zoom).c_str();
    ch.append_attribute("frequency") = std::to_string(static_cast<int>(head.frequency)).c_str();
    ch.append_attribute("fileName") = fileName.c_str();
    ++m_appended;
}

int CChannelList::Save(const std::filesystem::path& file) const {
    std::ostringstream out;
    m_doc->doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    CPlainFile f;
    if (!f.Open(file, kModeWrite | kShareDenyWrite | kModeCreate | kCreateNew) ||
        !f.WriteAt(0, text.data(), static_cast<int>(text.size()))) {
        // Still open means the write failed, not the open, so only a file created by this call is
        // removed.
        if (f.IsOpen()) {
            f.Close();
            std::error_code ec;
            std::filesystem::remove(file, ec); // a half-written list would not parse
        }
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Buffer::internal
