#pragma once
// An Office Open XML package (.docx, .xlsx) held in memory: every part as
// its bytes, in the order of the zip directory. Parts nobody changes are
// written back with exactly the bytes they were read with.

#include "reportkit/reportkit_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Report {

class REPORTKIT_EXPORT COoxmlPackage {
public:
    // False when the file is missing or not a zip package; the error text says why.
    bool Open(const std::filesystem::path& path);
    bool IsOpen() const { return m_open; }
    const std::string& LastError() const { return m_error; }

    bool HasPart(const std::string& name) const;
    // Null when the part does not exist.
    const std::string* Part(const std::string& name) const;
    // Replaces a part, or adds it at the end.
    void SetPart(const std::string& name, std::string bytes);
    std::vector<std::string> PartNames() const;

    // Writes a temporary file beside the target and renames it over the
    // target, so a failed save never leaves a broken file in place.
    bool Save(const std::filesystem::path& path);

private:
    struct Entry {
        std::string name;
        std::string bytes;
    };
    std::vector<Entry> m_entries;
    bool m_open = false;
    std::string m_error;
};

} // namespace QEL::VY7::Report
