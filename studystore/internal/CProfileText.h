#pragma once
// Texts read from a settings file, limited as the programs that share the
// file read them: into a buffer of 260 characters.

#include <cstddef>
#include <string>

namespace QEL::VY7::DAL {

class CProfileText {
public:
    static constexpr std::size_t kMaxLength = 259;

    // `text` cut to kMaxLength bytes, never inside a UTF-8 sequence.
    static std::string Cut(std::string text);
};

} // namespace QEL::VY7::DAL
