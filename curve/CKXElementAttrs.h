#pragma once
// Colour and name of every element type code (category 1-16, item 1-255);
// every other code resolves to the default record {black, "default"}.

#include "curve/CKXColor.h"
#include "curve/curve_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Curve::Element {

class CURVE_EXPORT CKXElementAttrs {
public:
    struct ElementAttr {
        COLORREF color = 0;
        std::string name;
    };

    static constexpr int kCategories = 16;
    static constexpr int kItems = 256;

    CKXElementAttrs();

    // True when the low 16 bits of the code address a record of the table.
    static bool IsValidType(unsigned type);

    const ElementAttr& Get(unsigned type) const;
    // The addressed record, or null for a code outside the table.
    ElementAttr* Find(unsigned type);

private:
    std::vector<ElementAttr> m_records;
    ElementAttr m_default;
};

} // namespace QEL::VY7::Curve::Element
