/*
 * Collects copies of the blocks of a split message and joins their contents into one new message.
 * AddBlockedMsg keeps a running byte total that GetTotalMsg uses to size its result, so both
 * measure a block with ContentOf. The order and identity of the blocks are not checked here; the
 * caller compares them with the getters before it adds one.
 */
#include "comm/devproto/vtlt/CVtltBlockMessage.h"

#include <cstddef>
#include <new>

namespace QEL::Comm::Vtlt {

CVtltBlockMessage::CVtltBlockMessage() = default;

CVtltBlockMessage::~CVtltBlockMessage() {
    Clear();
}

// Content length of a block, cut to what its buffer can hold, so a length field that is too large
// cannot make GetTotalMsg read past the block. A field below the minimum counts as 0.
int CVtltBlockMessage::ContentOf(const CVtltMessage& block) {
    // The length field of a received block is its plain length P.
    const int content = static_cast<int>(block.GetMsgLength()) - CVtltMessage::kMinPlainLength;
    const int held = block.GetCapacity() - CVtltMessage::kContentOffset;
    if (content < 0 || held < 0)
        return 0;
    return content < held ? content : held;
}

int CVtltBlockMessage::AddBlockedMsg(const CVtltMessage* message) {
    if (message == nullptr)
        return 0;
    CVtltMessage* copy = message->Clone();
    if (copy == nullptr)
        return 0;
    try {
        m_blocks.push_back(copy);
    } catch (const std::bad_alloc&) {
        // The vector did not take the pointer, so the copy is freed here and the byte total stays
        // as it was.
        delete copy;
        return 0;
    }
    m_contentBytes += ContentOf(*copy);
    return 1;
}

void CVtltBlockMessage::Clear() {
    if (m_owned) {
        for (CVtltMessage* block : m_blocks)
            delete block;
    }
    m_blocks.clear();
    m_contentBytes = 0;
}

std::uint16_t CVtltBlockMessage::GetCommand() const {
    return m_blocks.empty() ? 0 : m_blocks.back()->GetCommand();
}

std::uint16_t CVtltBlockMessage::GetBlockCount() const {
    return m_blocks.empty() ? 0 : m_blocks.back()->GetBlockCount();
}

std::uint16_t CVtltBlockMessage::GetBlockIndex() const {
    return m_blocks.empty() ? 0 : m_blocks.back()->GetBlockIndex();
}

std::uint32_t CVtltBlockMessage::GetMessageID() const {
    return m_blocks.empty() ? 0 : m_blocks.back()->GetMessageID();
}

void CVtltBlockMessage::Reserve(int count) {
    if (count > 0)
        m_blocks.reserve(static_cast<std::size_t>(count));
}

CVtltMessage* CVtltBlockMessage::GetTotalMsg() const {
    if (m_blocks.empty())
        return nullptr;
    const int size = CVtltMessage::kContentOffset + m_contentBytes + CVtltMessage::kCrcLength;
    auto* total = new (std::nothrow) CVtltMessage(size);
    if (total == nullptr)
        return nullptr;
    total->SetBytes(0, m_blocks.front()->GetBuffer(), CVtltMessage::kContentOffset);
    int at = CVtltMessage::kContentOffset;
    for (const CVtltMessage* block : m_blocks) {
        const int content = ContentOf(*block);
        total->SetBytes(at, block->GetContent(), content);
        at += content;
    }
    total->SetBlockIndex(1);
    total->SetBlockCount(1);
    total->SetMsgLength(static_cast<std::uint16_t>(size - CVtltMessage::kHeadLength));
    // The writer index stops before the space kept for the CRC, which is not filled in here.
    total->SetIndex(CVtltMessage::kHeadLength, at);
    return total;
}

} // namespace QEL::Comm::Vtlt
