/*
 * Shortens long text, backing up while the first dropped byte continues a UTF-8 sequence, so that
 * whole sequence goes.
 */
#include "studystore/internal/CProfileText.h"

namespace QEL::VY7::DAL {

std::string CProfileText::Cut(std::string text) {
    if (text.size() <= kMaxLength)
        return text;
    std::size_t end = kMaxLength;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

} // namespace QEL::VY7::DAL
