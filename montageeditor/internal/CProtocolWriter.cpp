/*
 * Changes the montage file by loading it, editing the document and saving it whole, with no state
 * kept between calls. Both operations find the model's first device element and then the montage
 * by its name, and they turn each way out into a WriteOutcome. Saves go through WriteBack, where a
 * failed save replaces the outcome that was meant.
 */
#include "montageeditor/internal/CProtocolWriter.h"

#include "montageeditor/ProtocolLabels.h"
#include "montageeditor/internal/CProtocolFile.h"

#include <string_view>

namespace QEL::VY7::Montage {

namespace {

// An empty node stands for "no match"; it tests false.
pugi::xml_node FirstDevice(const pugi::xml_document& document, const std::string& modelName) {
    const std::vector<pugi::xml_node> devices = CProtocolFile::DeviceElements(document, modelName);
    return devices.empty() ? pugi::xml_node() : devices.front();
}

// Compares the "name" attribute only, whatever the tag, and takes the first match, so a later
// montage of the same name is not reached.
pugi::xml_node FindProtocol(const pugi::xml_node& device, const std::string& name) {
    for (const pugi::xml_node& protocol : device.children()) {
        if (protocol.type() == pugi::node_element && name == protocol.attribute("name").value())
            return protocol;
    }
    return {};
}

// An empty group keeps no text node, so it is written as an empty element.
void SetGroupText(pugi::xml_node group, const std::string& text) {
    pugi::xml_text current = group.text();
    if (text.empty()) {
        if (current)
            group.remove_child(current.data());
        return;
    }
    // Reuses the first text node, or adds one when the group was empty so far.
    current.set(text.c_str());
}

// NoDevice and NoProtocol pass through here too, so a caller sees them only when the save worked.
WriteOutcome WriteBack(const pugi::xml_document& document, const std::filesystem::path& file,
                       WriteOutcome outcome) {
    return CProtocolFile::Save(document, file) ? outcome : WriteOutcome::WriteFailed;
}

} // namespace

WriteOutcome CProtocolWriter::AddProtocol(const std::filesystem::path& file, const std::string& modelName,
                                          const std::string& name) {
    pugi::xml_document document;
    if (!CProtocolFile::Load(file, document))
        return WriteOutcome::NoFile;
    pugi::xml_node device = FirstDevice(document, modelName);
    if (!device)
        return WriteBack(document, file, WriteOutcome::NoDevice);
    // Decided before the document is touched, so a taken name leaves the file alone.
    if (FindProtocol(device, name))
        return WriteOutcome::NameExists;
    // pugixml takes null-terminated strings, hence the std::string around the name constants here
    // and below.
    pugi::xml_node protocol = device.append_child(std::string(kProtocolElementName).c_str());
    protocol.append_attribute("name") = name.c_str();
    protocol.append_attribute("default") = "0";
    protocol.append_attribute("CPAP") = "0";
    protocol.append_attribute("Num") = "0";
    for (std::string_view group : kGroupElementNames)
        protocol.append_child(std::string(group).c_str());
    return WriteBack(document, file, WriteOutcome::Written);
}

WriteOutcome CProtocolWriter::SaveGroups(const std::filesystem::path& file, const std::string& modelName,
                                         const std::string& name, const Groups& groups) {
    pugi::xml_document document;
    if (!CProtocolFile::Load(file, document))
        return WriteOutcome::NoFile;
    const pugi::xml_node device = FirstDevice(document, modelName);
    const pugi::xml_node protocol = device ? FindProtocol(device, name) : pugi::xml_node();
    if (!protocol)
        return WriteBack(document, file, device ? WriteOutcome::NoProtocol : WriteOutcome::NoDevice);
    // Counts elements only, so a comment between two groups does not shift the labels into the
    // wrong one. A montage made by AddProtocol has four group elements; there groups[4] is not
    // written as text and shows only in the CPAP attribute.
    std::size_t k = 0;
    for (pugi::xml_node group : protocol.children()) {
        if (group.type() != pugi::node_element)
            continue;
        if (k == groups.size())
            break;
        SetGroupText(group, CProtocolFile::JoinLabels(groups[k++]));
    }
    // The attribute is updated where it exists and never added. One label in groups[4] is enough
    // for "1".
    if (pugi::xml_attribute cpap = protocol.attribute("CPAP"))
        cpap.set_value(groups[4].empty() ? "0" : "1");
    return WriteBack(document, file, WriteOutcome::Written);
}

} // namespace QEL::VY7::Montage
