#pragma once
// Reader of one language file (format in CQelLangPack.h).

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace QEL::LANGPACK {

class CLangFile {
public:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using TextMap = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

    enum class Extent { HeaderOnly, Whole };

    // Reads `path`; false when the file cannot be read. Malformed lines are
    // skipped and logged at WARN.
    bool Read(const std::filesystem::path& path, Extent extent);

    // A header field ("name", "display", "order", "caption"); empty if absent.
    std::string Header(std::string_view field) const;
    const TextMap& Texts() const { return m_texts; }
    TextMap TakeTexts() { return std::move(m_texts); }

private:
    void ParseLine(std::string_view line, int lineNo, const std::filesystem::path& path);

    std::map<std::string, std::string, std::less<>> m_header;
    TextMap m_texts;
    bool m_inTexts = false;
};

} // namespace QEL::LANGPACK
