#pragma once
// The XML channel list of a recording folder ("SignalCfg.kxft", and the
// read-only "SignalCfg.xml" of the old layout).

#include "buffer/FileDataHead.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace QEL::VY7::Buffer::internal {

class CChannelList {
public:
    // A list of a few hundred channels is a few tens of kilobytes; a file far
    // beyond that is not a channel list.
    static constexpr std::int64_t kMaxFileBytes = 4 * 1024 * 1024;

    struct Entry {
        std::string elementName;
        bool hasDataId = false;
        std::string dataIdText;
        std::uint32_t dataID = 0;
        bool hasCoefAndZoom = false;
        double convertCoef = 0.0; // 0 when the text is no number
        double zoom = 0.0;
        std::string dataName; // UTF-8
        bool hasFrequency = false;
        int frequency = 0;
        bool hasFileName = false;
        std::string fileName;

        // A channel readers open: every attribute present, a code of 1 to 65535
        // (the channel configuration keeps 16 bits), a rate of 1 to 65535, and a
        // bare "Signal<n>.dat" name (never a file outside the folder).
        bool IsChannel() const;
    };

    CChannelList();
    ~CChannelList();

    // Every child element of the document's first element, in document order.
    // The file is read without following a link.
    int Load(const std::filesystem::path& file);
    const std::vector<Entry>& GetEntries() const { return m_entries; }

    // Building a new list: one "channel" element per head, six attributes in order.
    void AppendChannel(const FileDataHead& head, const std::string& fileName);
    int GetChannelCount() const { return m_appended; }
    // The appended channels become the entries, as if the list had been saved and loaded.
    void UseAppended();
    // UTF-8 without byte-order mark, one tab per level, into a new file (never
    // over an existing one or through a link).
    int Save(const std::filesystem::path& file) const;

    // "%06f" and "%f", independent of the C locale.
    static std::string FormatFixed6(double value);
    // Reads what FormatFixed6 wrote, independent of the C locale; 0 for no number.
    static double ParseFixed(const char* text);

private:
    void ReadEntries(const pugi::xml_node& root);

    struct Document;
    std::unique_ptr<Document> m_doc;
    std::vector<Entry> m_entries;
    int m_appended = 0;
};

} // namespace QEL::VY7::Buffer::internal
