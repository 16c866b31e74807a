/*
 * Keeps the records of all valid type codes in one flat table and answers the rest with a shared
 * default.
 */
#include "curve/CKXElementAttrs.h"

namespace QEL::VY7::Curve::Element {

CKXElementAttrs::CKXElementAttrs() : m_records(kCategories * kItems) {
    m_default.name = "default";
}

bool CKXElementAttrs::IsValidType(unsigned type) {
    const unsigned category = (type >> 8) & 0xFF;
    const unsigned item = type & 0xFF;
    return category >= 1 && category <= kCategories && item != 0;
}

const CKXElementAttrs::ElementAttr& CKXElementAttrs::Get(unsigned type) const {
    if (!IsValidType(type))
        return m_default;
    const unsigned category = (type >> 8) & 0xFF;
    const unsigned item = type & 0xFF;
    // Both parts count from 1: code 0x0203 gives 1 * 256 + 2 = 258.
    return m_records[(category - 1) * kItems + (item - 1)];
}

CKXElementAttrs::ElementAttr* CKXElementAttrs::Find(unsigned type) {
    if (!IsValidType(type))
        return nullptr;
    // The check above keeps the shared default from being handed out for writing.
    return &const_cast<ElementAttr&>(Get(type));
}

} // namespace QEL::VY7::Curve::Element
