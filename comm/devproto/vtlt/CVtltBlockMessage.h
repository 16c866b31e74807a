#pragma once
// The blocks received so far of one split message, as copies it owns (when
// constructed owning, which is the default). The getters describe the last
// block; GetTotalMsg joins the contents in arrival order.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/vtlt/CVtltMessage.h"

#include <cstdint>
#include <vector>

namespace QEL::Comm::Vtlt {

class DEVPROTO_EXPORT CVtltBlockMessage {
public:
    CVtltBlockMessage();
    ~CVtltBlockMessage();
    CVtltBlockMessage(const CVtltBlockMessage&) = delete;
    CVtltBlockMessage& operator=(const CVtltBlockMessage&) = delete;

    // Appends a copy of the message; 0 when memory ran out (nothing kept).
    int AddBlockedMsg(const CVtltMessage* message);
    void Clear();
    int IsBlocked() const { return m_blocks.empty() ? 0 : 1; }
    std::uint16_t GetCommand() const;
    std::uint16_t GetBlockCount() const;
    std::uint16_t GetBlockIndex() const;
    std::uint32_t GetMessageID() const;
    // Content bytes held in all blocks.
    int GetContentBytes() const { return m_contentBytes; }
    void Reserve(int count);
    // The joined message (block 1 of 1, the first block's header, reader 4);
    // the caller deletes it. Null when nothing is pending or memory ran out.
    CVtltMessage* GetTotalMsg() const;

private:
    static int ContentOf(const CVtltMessage& block);

    std::vector<CVtltMessage*> m_blocks;
    bool m_owned = true;
    int m_contentBytes = 0;
};

} // namespace QEL::Comm::Vtlt
