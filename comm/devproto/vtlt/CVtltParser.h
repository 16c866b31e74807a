#pragma once
// Turns a complete ventilator message into the client's state, window
// messages and requests, and returns the reply to send (or null). The file
// service derives its own parser from it.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/vtlt/CVtltMessage.h"

namespace QEL::Comm::Vtlt {

class CVtltClient;

class DEVPROTO_EXPORT CVtltParser {
public:
    explicit CVtltParser(CVtltClient* client) : m_client(client) {}
    CVtltParser(const CVtltParser&) = delete;
    CVtltParser& operator=(const CVtltParser&) = delete;
    virtual ~CVtltParser();

    // The reply (often `message` itself, rebuilt in place), or null. A message
    // of another command or of the wrong size is ignored.
    virtual CVtltMessage* Parse(CVtltMessage* message);

protected:
    CVtltClient* GetClient() const { return m_client; }

private:
    CVtltMessage* OnChallenge(CVtltMessage& message);
    CVtltMessage* OnSessionKey(CVtltMessage& message);
    CVtltMessage* OnHeartbeat(CVtltMessage& message);
    void OnFlag(const CVtltMessage& message);
    void OnRealtime(const CVtltMessage& message);

    CVtltClient* m_client;
};

} // namespace QEL::Comm::Vtlt
