#pragma once
// The seven recorder models that have default tables, picked from a device
// type code (family << 16 | model), and the model class made for one of them.

#include <memory>

namespace QEL::VY7::DAL {

class CRecorderModel {
public:
    enum class Model { None, J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C };

    // None for a code outside the seven models; the RQ-1000 family has one
    // catalogued model, the RQ-1000C (kDeviceRQ1000C).
    static Model Of(unsigned int deviceCode);

    // A new object of the class listed for the code's model; null for None.
    template <class Base, class J8, class J8Plus, class J8Elite, class J8Pro, class RQ600A, class RQ600B,
              class RQ1000C>
    static std::unique_ptr<Base> Make(unsigned int deviceCode) {
        switch (Of(deviceCode)) {
            case Model::J8:
                return std::make_unique<J8>();
            case Model::J8Plus:
                return std::make_unique<J8Plus>();
            case Model::J8Elite:
                return std::make_unique<J8Elite>();
            case Model::J8Pro:
                return std::make_unique<J8Pro>();
            case Model::RQ600A:
                return std::make_unique<RQ600A>();
            case Model::RQ600B:
                return std::make_unique<RQ600B>();
            case Model::RQ1000C:
                return std::make_unique<RQ1000C>();
            case Model::None:
                break;
        }
        return nullptr;
    }
};

} // namespace QEL::VY7::DAL
