#pragma once
// The one place that turns a protocol number into a client: which family a
// number stands for on which transport, and how a transport's client of that
// family is made and joined to the owner window.
//
// A transport names its client class per family with a template
// `ClientFor<PROTOCOL_FAMILY>` whose `Type` is the class (void where the
// transport does not carry the family yet), e.g. for TCP
//   template <> struct CTcpClientFor<PROTOCOL_FAMILY::VY7> { using Type = VY7::CVY7TcpClient; };
// A new family adds a row to the protocol table (CProtocolClientFactory.cpp),
// a case below, and one such line per transport that carries it.

#include "comm/devproto/CommTypes.h"
#include "comm/devproto/devproto_export.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace QEL::Comm {

// What a protocol number stands for; Echo for any number without a family.
enum class PROTOCOL_FAMILY { Echo, VY7, Vtlt, RQ600, RQ1000, Service };

class DEVPROTO_EXPORT CProtocolClientFactory {
public:
    // The family of `protocol` on `transport` (COMM_PROTOCOL_SERVICE is TCP only).
    static PROTOCOL_FAMILY GetFamily(std::uint16_t protocol, COMM_TYPE transport);

    // The client of `protocol` on a transport: constructs ClientFor<family>::Type
    // from `args` and hands `owner` to a family client's notifier. Null when
    // the transport does not carry the family or memory runs out.
    template <template <PROTOCOL_FAMILY> class ClientFor, class Base, class... Args>
    static Base* Create(std::uint16_t protocol, COMM_TYPE transport, QEL::Win32::HWND owner, Args&&... args) {
        return Visit<ClientFor>(GetFamily(protocol, transport), [&]<class Client>() -> Base* {
            if constexpr (std::is_void_v<Client>) {
                return nullptr;
            } else {
                auto* client = new (std::nothrow) Client(std::forward<Args>(args)...);
                if constexpr (requires { client->GetNotifier().SetHwnd(owner); }) {
                    if (client != nullptr)
                        client->GetNotifier().SetHwnd(owner);
                }
                return client;
            }
        });
    }

    // Whether the transport has a client class for what `protocol` stands for.
    template <template <PROTOCOL_FAMILY> class ClientFor>
    static bool IsCarried(std::uint16_t protocol, COMM_TYPE transport) {
        return Visit<ClientFor>(GetFamily(protocol, transport),
                                []<class Client>() { return !std::is_void_v<Client>; });
    }

private:
    // Calls `visit.template operator()<ClientFor<family>::Type>()`.
    template <template <PROTOCOL_FAMILY> class ClientFor, class Visitor>
    static auto Visit(PROTOCOL_FAMILY family, Visitor&& visit) {
        switch (family) {
            case PROTOCOL_FAMILY::VY7:
                return visit.template operator()<typename ClientFor<PROTOCOL_FAMILY::VY7>::Type>();
            case PROTOCOL_FAMILY::Vtlt:
                return visit.template operator()<typename ClientFor<PROTOCOL_FAMILY::Vtlt>::Type>();
            case PROTOCOL_FAMILY::RQ600:
                return visit.template operator()<typename ClientFor<PROTOCOL_FAMILY::RQ600>::Type>();
            case PROTOCOL_FAMILY::RQ1000:
                return visit.template operator()<typename ClientFor<PROTOCOL_FAMILY::RQ1000>::Type>();
            case PROTOCOL_FAMILY::Service:
                return visit.template operator()<typename ClientFor<PROTOCOL_FAMILY::Service>::Type>();
            case PROTOCOL_FAMILY::Echo:
                break;
        }
        return visit.template operator()<typename ClientFor<PROTOCOL_FAMILY::Echo>::Type>();
    }
};

// The primary template a transport specialises: no client for the family.
template <PROTOCOL_FAMILY Family>
struct CNoClientFor {
    using Type = void;
};

} // namespace QEL::Comm
