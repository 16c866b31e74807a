#pragma once
// The XML channel list of a recording folder ("SignalCfg.kxft", and the
// read-only "SignalCfg.xml" of the old layout).

#include "buffer/FileDataHead.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Buffer::internal {

class CChannelList {
public:
    struct Entry {
        std::string elementName;
        bool hasDataId = false;
        std::string dataIdText;
        std::uint32_t dataID = 0;
        bool hasCoefAndZoom = false;
        bool hasFrequency = false;
        int frequency = 0;
        bool hasFileName = false;
        std::string fileName;
    };

    CChannelList();
    ~CChannelList();

    // Every child element of the document's first element, in document order.
    int Load(const std::filesystem::path& file);
    const std::vector<Entry>& GetEntries() const { return m_entries; }

    // Building a new list: one "channel" element per head, six attributes in order.
    void AppendChannel(const FileDataHead& head, const std::string& fileName);
    int GetChannelCount() const { return m_appended; }
    // UTF-8 without byte-order mark, one tab per level.
    int Save(const std::filesystem::path& file) const;

    // "%06f" and "%f", independent of the C locale.
    static std::string FormatFixed6(double value);

private:
    struct Document;
    std::unique_ptr<Document> m_doc;
    std::vector<Entry> m_entries;
    int m_appended = 0;
};

} // namespace QEL::VY7::Buffer::internal
