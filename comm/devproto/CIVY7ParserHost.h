#pragma once
// What a parsed VY7 frame may do to the link it arrived on: store what the
// recorder reported, announce it to the owner, send the next request of the
// connect chain and report upload results. CVY7Client implements it; the
// parser sees nothing else of the client (no transport, reassembly or retries).

#include "comm/devproto/devproto_export.h"

#include <cstdint>

namespace QEL::Comm::VY7 {

class CIVY7Client;
class CVY7Notifier;
class CVY7RecorderInfo;

class DEVPROTO_EXPORT CIVY7ParserHost {
public:
    CIVY7ParserHost() = default;
    CIVY7ParserHost(const CIVY7ParserHost&) = default;
    virtual ~CIVY7ParserHost();

    // The link as its owner sees it: what messages and records carry.
    virtual CIVY7Client* GetClientFace() = 0;
    virtual CVY7Notifier& GetNotifier() = 0;
    // Where the values of the replies are kept.
    virtual CVY7RecorderInfo& GetRecorderInfo() = 0;
    // Sends request `command` (VY7Commands.h), with the content byte `argument`
    // when it is 1 or more, else without content.
    virtual void Request(std::uint16_t command, int argument) = 0;
    // A start (stop == 0) or stop upload reply arrived.
    virtual void OnUploadReply(int stop, int accepted) = 0;
    // A frame passed its CRC but its command or length fits nothing.
    virtual void CountIgnoredFrame() = 0;
};

} // namespace QEL::Comm::VY7
