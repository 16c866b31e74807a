/*
 * Seals messages into encrypted frames for the ventilator and turns the received byte stream back
 * into messages. Received bytes go from OnReceive through PickupMessage, which finds the frames,
 * TakeFrame, which decrypts and checks them, AcceptFrame, which applies the session key rule, and
 * Process, which joins split messages, to Dispatch, which calls the parser and sends its reply.
 * Requests from the owner go through SendRequest and need the session key that SetCommKey stores.
 * Both directions share the ciphers, so their use and the key are guarded by m_cipherMutex.
 */
#include "comm/devproto/vtlt/CVtltClient.h"

#include "comm/devproto/vtlt/CVtltSettings.h"
#include "comm/devproto/vtlt/VtltCommands.h"
#include "foundation/utility/CCRC.h"
#include "foundation/utility/CPlain.h"
#include "foundation/utility/CPrivateRSA.h"
#include "foundation/utility/CPublicRSA.h"
#include "foundation/utility/CTripleDES.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace QEL::Comm::Vtlt {

using QEL::Crypto::CICipher;
using namespace QEL::Vtlt::Device;

namespace {

constexpr int kHead = CVtltMessage::kHeadLength;
constexpr int kMaxCipher = CVtltMessage::kMaxCipherLength;
constexpr int kMaxFrame = kHead + kMaxCipher;
constexpr int kLoggedRefusals = 20; // per connection; later ones are only counted

} // namespace

CVtltClient::CVtltClient()
    : m_parser(this), m_frame(CVtltMessage::kBufferSize), m_message(CVtltMessage::kBufferSize),
      m_publicKey(CVtltSettings::LoadPublicKey()), m_challenge(CVtltSettings::GetChallenge()),
      m_plainAfterKey(CVtltSettings::IsPlainAfterKeyAllowed()) {
    // Every slot is made here, so requests from the owner's thread and replies
    // from the receiving thread never race to create one.
    m_ciphers[kCodecPlain].reset(new (std::nothrow) QEL::Crypto::CPlain());
    // A failed allocation leaves the slot null; GetClipher then returns null, and sending or
    // decrypting with that codec is refused.
    m_ciphers[kCodecRsaWire].reset(new (std::nothrow) QEL::Crypto::CPrivateRSA());
    m_ciphers[kCodecTripleDES].reset(new (std::nothrow) QEL::Crypto::CTripleDES());
    m_ciphers[kCodecPublicRSA].reset(new (std::nothrow) QEL::Crypto::CPublicRSA());
    if (m_ciphers[kCodecPublicRSA])
        m_ciphers[kCodecPublicRSA]->SetKey(m_publicKey.c_str());
}

CVtltClient::~CVtltClient() = default;

// ---- frame layer: sending -------------------------------------------------

CICipher* CVtltClient::GetClipher(int codec) {
    if (codec < 0 || codec >= kCodecSlots)
        return nullptr;
    return m_ciphers[codec].get();
}

// Seals and sends one frame. The buffer behind plain must have kCrcLength writable bytes after
// length, because AppendFrame puts the CRC there.
int CVtltClient::SendMessage(unsigned char* plain, int length, CICipher* cipher) {
    std::vector<unsigned char> frame;
    if (!AppendFrame(plain, length, cipher, frame))
        return 0;
    return Send(frame.data(), static_cast<int>(frame.size())) != 0 ? 1 : 0;
}

// Appends one sealed frame to out: start flag, codec, two length bytes, then the cipher text. On
// failure out keeps the size it came with, so frames appended earlier stay intact.
bool CVtltClient::AppendFrame(unsigned char* plain, int length, CICipher* cipher,
                              std::vector<unsigned char>& out) {
    if (plain == nullptr || cipher == nullptr || length < CVtltMessage::kHeaderLength)
        return false;
    const int plainLength = length + CVtltMessage::kCrcLength;
    // Checked before encrypting, because Encrypt writes straight into the space reserved below.
    if (cipher->EncryptOutputSize(plainLength) > kMaxCipher)
        return false;
    const std::size_t at = out.size();
    // Reserves the largest frame plus some slack and is cut to the real size at the end. The frame
    // pointer is taken after the resize, which may move the storage.
    out.resize(at + kMaxFrame + 16);
    unsigned char* frame = out.data() + at;
    frame[0] = CVtltMessage::kStartFlag;
    const int type = cipher->GetCipherType();
    // The two RSA numbers are swapped on the wire: what the public key cipher seals is marked
    // kCodecRsaWire. PickupMessage maps kCodecRsaWire back to the public key slot.
    frame[1] = static_cast<unsigned char>(type == kCodecPublicRSA ? kCodecRsaWire
                                          : type == kCodecRsaWire ? kCodecPublicRSA
                                                                  : type);
    // The CRC covers the plain bytes and is encrypted with them. It is stored high byte first, so
    // 0x12AB becomes 12 AB, the order TakeFrame compares.
    const unsigned short crc = QEL::Util::CCRC::GetCRC1021H(plain, length, 0);
    plain[length] = static_cast<unsigned char>(crc >> 8);
    plain[length + 1] = static_cast<unsigned char>(crc);
    int n = -1;
    {
        // Only the cipher is locked: the transport's Send may wait for the
        // receiving thread, which may itself wait for this lock.
        std::lock_guard<std::mutex> lock(m_cipherMutex);
        n = cipher->Encrypt(plain, plainLength, frame + kHead);
    }
    if (n < 0 || n > kMaxCipher) {
        out.resize(at);
        return false;
    }
    // The length field counts the cipher bytes without the head, high byte first.
    frame[2] = static_cast<unsigned char>(n >> 8);
    frame[3] = static_cast<unsigned char>(n);
    out.resize(at + static_cast<std::size_t>(n + kHead));
    return true;
}

// Sends a message as one frame, or as several blocks when its content does not fit one. The reader
// index must stand right behind the head, because the header and content are taken from there.
int CVtltClient::SendMessage(CVtltMessage* message) {
    if (message == nullptr || message->GetReaderIndex() != kHead)
        return 0;
    CICipher* cipher = GetClipher(message->GetCodecType());
    if (cipher == nullptr)
        return 0;
    if (message->GetCodecType() == kCodecTripleDES && !HasCommKey())
        return 0; // nothing goes out under a key that is not there
    // Content bytes that fit one frame: the longest plain text the cipher can seal within
    // kMaxCipher, less the minimum plain length, which is what a block without content takes.
    const int block = cipher->GetMaxPlainLength(kMaxCipher) - CVtltMessage::kMinPlainLength;
    const int readable = message->ReadableBytes();
    const int content = readable - CVtltMessage::kHeaderLength;
    if (block <= 0 || content < 0)
        return 0;
    // Rounds up: 250 content bytes with a block of 100 give 3 blocks of 100, 100 and 50. Empty
    // content gives 0 and takes the single frame path.
    const int blocks = (content + block - 1) / block;
    if (blocks < 2) {
        // The single frame is sealed in place, so the message needs room for the CRC behind its
        // content.
        if (!message->EnsureWritable(CVtltMessage::kCrcLength))
            return 0;
        return SendMessage(message->GetBuffer() + kHead, readable, cipher);
    }
    // Block index and count are 16-bit header fields.
    if (blocks > 0xFFFF)
        return 0;
    // All blocks of a message leave in one write: a block must not wait for
    // the peer's acknowledgement of the one before it.
    unsigned char scratch[kMaxFrame + 16];
    std::vector<unsigned char> frames;
    frames.reserve(static_cast<std::size_t>(blocks) * (kMaxFrame + 16));
    for (int i = 0; i < blocks; ++i) {
        // The numbers are written into the message itself and its header is then copied, so the
        // blocks share command and message ID, which Process compares. The message keeps the last
        // block's numbers afterwards.
        message->SetBlockIndex(static_cast<std::uint16_t>(i + 1));
        message->SetBlockCount(static_cast<std::uint16_t>(blocks));
        std::memcpy(scratch, message->GetBuffer() + kHead, CVtltMessage::kHeaderLength);
        // The last block carries only what is left.
        const int slice = std::min(block, content - i * block);
        std::memcpy(scratch + CVtltMessage::kHeaderLength,
                    message->GetBuffer() + CVtltMessage::kContentOffset + i * block,
                    static_cast<size_t>(slice));
        if (!AppendFrame(scratch, CVtltMessage::kHeaderLength + slice, cipher, frames))
            return 0; // nothing of a message that cannot be sealed whole
    }
    return Send(frames.data(), static_cast<int>(frames.size())) != 0 ? 1 : 0;
}

// ---- frame layer: receiving -----------------------------------------------

void CVtltClient::OnReceive(QEL::Util::CByteBuf& block) {
    const unsigned char* p = block.GetBuffer() + block.GetReaderIndex();
    int n = block.ReadableBytes();
    if (p == nullptr || n <= 0)
        return;
    // Uses up the whole block; an unfinished frame stays in m_frame and is continued by the next
    // call.
    PickupMessage(p, n);
}

// Cuts the byte stream into frames, however it was split on arrival. When m_frame is not empty it
// begins with a start flag; it is filled first to the end of the head and then, once the length is
// known, to the end of the frame. The return value counts the frames TakeFrame took, including
// those it dropped for their header or codec.
int CVtltClient::PickupMessage(const unsigned char*& p, int& n) {
    int taken = 0;
    for (;;) {
        unsigned char* f = m_frame.GetBuffer();
        const int held = m_frame.GetWriterIndex();
        if (held == 0) {
            if (n <= 0)
                return taken;
            // With no frame begun, bytes before the next start flag are skipped.
            const auto* start =
                static_cast<const unsigned char*>(std::memchr(p, CVtltMessage::kStartFlag, n));
            if (start == nullptr) {
                p += n;
                n = 0;
                return taken;
            }
            n -= static_cast<int>(start - p) + 1;
            p = start + 1;
            f[0] = CVtltMessage::kStartFlag;
            m_frame.SetIndex(0, 1);
            continue;
        }
        int want = kHead;
        if (held >= kHead) {
            const int codec = f[1] == kCodecRsaWire ? kCodecPublicRSA : f[1];
            const int cipherLength = (f[2] << 8) | f[3];
            // The head is judged before any cipher bytes are awaited. Without the length limit a
            // false start flag could make the loop wait for, and copy, far more than a frame can
            // hold.
            if (f[0] != CVtltMessage::kStartFlag || codec == 3 || codec > kCodecPublicRSA ||
                cipherLength > kMaxCipher) {
                m_badHeads.fetch_add(1);
                Resynchronise();
                continue;
            }
            // Length bytes 00 40 mean 64 cipher bytes, so with the 4-byte head 68 bytes are
            // wanted.
            want = kHead + cipherLength;
            if (held >= want) {
                if (TakeFrame(codec, cipherLength)) {
                    ++taken;
                    // More than one frame's bytes can be held after Resynchronise has moved a
                    // later start flag to the front. The rest is moved up and examined as the next
                    // frame.
                    const int rest = held - want;
                    if (rest > 0)
                        std::memmove(f, f + want, static_cast<size_t>(rest));
                    m_frame.SetIndex(0, rest);
                } else {
                    // The start flag may have been an ordinary data byte, so the frame is not
                    // skipped whole; a real frame may begin inside it.
                    Resynchronise();
                }
                continue;
            }
        }
        if (n <= 0)
            return taken;
        // Copies no more than the current stage wants, so bytes of a following frame stay in the
        // input.
        const int count = std::min(want - held, n);
        std::memcpy(f + held, p, static_cast<size_t>(count));
        p += count;
        n -= count;
        m_frame.SetIndex(0, held + count);
    }
}

// Gives up the current start flag and moves the next one among the held bytes to the front, or
// empties the buffer. With 10 bytes held and the next flag at position 6, 4 bytes remain. The
// search begins at position 1, so at least one byte goes each time and the loop in PickupMessage
// always gets on.
void CVtltClient::Resynchronise() {
    unsigned char* f = m_frame.GetBuffer();
    const int held = m_frame.GetWriterIndex();
    const void* next =
        held > 1 ? std::memchr(f + 1, CVtltMessage::kStartFlag, static_cast<size_t>(held - 1)) : nullptr;
    if (next == nullptr) {
        m_frame.SetIndex(0, 0);
        return;
    }
    const int from = static_cast<int>(static_cast<const unsigned char*>(next) - f);
    std::memmove(f, f + from, static_cast<size_t>(held - from));
    m_frame.SetIndex(0, held - from);
}

// Decrypts and checks one complete frame and passes it on. True means its bytes are used up, even
// if the message was then dropped; false makes PickupMessage look for another start flag inside
// them.
bool CVtltClient::TakeFrame(int codec, int cipherLength) {
    CICipher* cipher = GetClipher(codec);
    if (cipher == nullptr)
        return false;
    // Decrypt writes directly into the message's buffer, so the full size has to be there
    // beforehand.
    if (m_message.GetCapacity() < CVtltMessage::kBufferSize &&
        !m_message.EnsureWritable(CVtltMessage::kBufferSize - m_message.GetWriterIndex()))
        return false;
    unsigned char* plain = m_message.GetBuffer() + kHead;
    int length = -1;
    {
        // The lock ends before the message is handled: AcceptFrame and the reply take the same
        // mutex again, and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_cipherMutex);
        length = cipher->Decrypt(m_frame.GetBuffer() + kHead, cipherLength, plain);
    }
    // Anything shorter cannot hold the header and CRC read below.
    if (length < CVtltMessage::kMinPlainLength || length > kMaxCipher) {
        m_decryptFailures.fetch_add(1);
        m_notifier.OnMsgDecryptFail(this);
        return false;
    }
    const unsigned short crc = QEL::Util::CCRC::GetCRC1021H(plain, length - CVtltMessage::kCrcLength, 0);
    if (crc != ((plain[length - 2] << 8) | plain[length - 1])) {
        m_crcFailures.fetch_add(1);
        m_notifier.OnMsgCheckFail(this);
        return false;
    }
    m_message.SetStartFlag(CVtltMessage::kStartFlag);
    // This is the mapped slot number, not the byte from the wire, so a reply that reuses the
    // message finds its cipher by it.
    m_message.SetCodecType(codec);
    m_message.SetMsgLength(static_cast<std::uint16_t>(length));
    // The readable part is the header and content, without head and CRC, the same layout
    // SendMessage expects.
    m_message.SetIndex(kHead, kHead + length - CVtltMessage::kCrcLength);
    const int count = m_message.GetBlockCount();
    const int index = m_message.GetBlockIndex();
    if (count == 0 || index == 0 || index > count) {
        m_droppedBlocks.fetch_add(1);
        return true; // a sound frame with a meaningless header: taken and dropped
    }
    if (AcceptFrame(m_message))
        Process(m_message);
    return true;
}

// Without a session key only the challenge, session key and heartbeat commands pass, in whatever
// codec they came. Once the key is set, only Triple DES frames pass, unless m_plainAfterKey also
// lets other codecs through.
bool CVtltClient::AcceptFrame(const CVtltMessage& message) {
    const std::uint16_t command = message.GetCommand();
    const int codec = message.GetCodecType();
    if (!HasCommKey()) {
        if (command == Command::kChallenge || command == Command::kSessionKey ||
            command == Command::kHeartbeat)
            return true;
        m_refusedFrames.fetch_add(1);
        // The log limit is shared with DropPending; m_refusedFrames goes on counting after it is
        // reached.
        if (m_refusedLogged++ < kLoggedRefusals)
            QEL_LOG_WARN("Ventilator: command 0x%04X dropped, no session key yet",
                         static_cast<unsigned>(command));
        return false;
    }
    if (codec == kCodecTripleDES)
        return true;
    if (m_plainAfterKey) {
        if (!m_plainWarned) {
            m_plainWarned = true;
            QEL_LOG_WARN("Ventilator: the device sends codec %d after the session key; taken because the "
                         "setting allows it",
                         codec);
        }
        return true;
    }
    m_refusedFrames.fetch_add(1);
    if (m_refusedLogged++ < kLoggedRefusals)
        QEL_LOG_WARN("Ventilator: frame of codec %d (command 0x%04X) dropped after the session key", codec,
                     static_cast<unsigned>(command));
    return false;
}

// Dispatches a single-block message at once and collects the blocks of a split one until the last
// arrives. Blocks must come in order and without gaps, and only one split message can be pending;
// a single-block message in between leaves it untouched.
void CVtltClient::Process(CVtltMessage& message) {
    const int count = message.GetBlockCount();
    const int index = message.GetBlockIndex();
    if (count == 0 || index == 0 || index > count) {
        m_droppedBlocks.fetch_add(1);
        return;
    }
    if (count == 1) {
        Dispatch(message);
        return;
    }
    if (index == 1) {
        if (m_pending.IsBlocked())
            DropPending("a new first block arrived");
        // If the first block is not kept, nothing is pending, so the blocks that follow are
        // dropped one by one below.
        if (message.GetContentLength() > kMaxJoinedContent || !m_pending.AddBlockedMsg(&message))
            m_droppedBlocks.fetch_add(1);
        return;
    }
    if (!m_pending.IsBlocked()) {
        m_droppedBlocks.fetch_add(1);
        return;
    }
    // After block 2 of 4 only block 3 of 4 with the same message ID and command fits. A repeated
    // block 2 or an early block 4 ends the whole message.
    if (message.GetMessageID() != m_pending.GetMessageID() ||
        message.GetCommand() != m_pending.GetCommand() || count != m_pending.GetBlockCount() ||
        index != m_pending.GetBlockIndex() + 1) {
        DropPending("a block does not follow");
        m_droppedBlocks.fetch_add(1);
        return;
    }
    // Checked before the copy is made, so the joined content never exceeds kMaxJoinedContent.
    if (m_pending.GetContentBytes() + message.GetContentLength() > kMaxJoinedContent) {
        DropPending("the message is too long");
        m_droppedBlocks.fetch_add(1);
        return;
    }
    if (!m_pending.AddBlockedMsg(&message)) {
        DropPending("out of memory");
        return;
    }
    if (index != count)
        return;
    CVtltMessage* total = m_pending.GetTotalMsg();
    // The joined message has its own bytes, so the blocks can go before the parser runs.
    m_pending.Clear();
    if (total == nullptr)
        return;
    Dispatch(*total);
    delete total;
}

// Discards the collected blocks and counts them as one drop; callers count the block that caused
// it themselves. The command is logged before Clear, after which GetCommand would return 0.
void CVtltClient::DropPending(const char* why) {
    m_droppedBlocks.fetch_add(1);
    if (m_refusedLogged++ < kLoggedRefusals)
        QEL_LOG_WARN("Ventilator: split message 0x%04X dropped: %s",
                     static_cast<unsigned>(m_pending.GetCommand()), why);
    m_pending.Clear();
}

void CVtltClient::Dispatch(CVtltMessage& message) {
    m_parsedMessages.fetch_add(1);
    // The parser returns null for no reply, the same message rewritten as the reply, or a new one.
    // Only a new one is deleted here, since the caller owns the message passed in.
    CVtltMessage* reply = GetParser()->Parse(&message);
    if (reply == nullptr)
        return;
    SendMessage(reply);
    if (reply != &message)
        delete reply;
}

// ---- the ventilator's state -----------------------------------------------

bool CVtltClient::HasCommKey() {
    // Takes the cipher lock, so it must not be called while m_cipherMutex is held.
    std::lock_guard<std::mutex> lock(m_cipherMutex);
    CICipher* cipher = m_ciphers[kCodecTripleDES].get();
    return cipher != nullptr && cipher->GetKey() != nullptr;
}

// Sets the Triple DES key once; a later key returns 0 and changes nothing. Test and set happen
// under one lock, so two callers cannot both find the key missing. From then on AcceptFrame and
// GetReplyCodec apply their rules for a link with a key.
int CVtltClient::SetCommKey(const char* key) {
    std::lock_guard<std::mutex> lock(m_cipherMutex);
    CICipher* cipher = m_ciphers[kCodecTripleDES].get();
    if (cipher == nullptr || key == nullptr)
        return 0;
    if (cipher->GetKey() != nullptr) {
        QEL_LOG_INFO("Ventilator: a further session key is ignored; the first stays in force");
        return 0;
    }
    return cipher->SetKey(key);
}

void CVtltClient::RefuseKey(const char* why) {
    m_refusedKeys.fetch_add(1);
    QEL_LOG_WARN("Ventilator: session key refused: %s", why);
}

// Before the key a reply uses the request's codec; afterwards it uses Triple DES, even if the
// request came in another codec.
int CVtltClient::GetReplyCodec(int requestCodec) {
    return HasCommKey() ? kCodecTripleDES : requestCodec;
}

// Copies at most kSerialLength characters and cuts off the rest; m_serial needs one more place for
// the terminator. Null leaves it empty.
void CVtltClient::SetSerail(const wchar_t* serial) {
    m_serial[0] = L'\0';
    if (serial == nullptr)
        return;
    int i = 0;
    for (; i < kSerialLength && serial[i] != L'\0'; ++i)
        m_serial[i] = serial[i];
    m_serial[i] = L'\0';
}

// The block is created on the first call and overwritten in place later, so its address stays the
// same while its contents change. Null keeps the previous setup. SetFlag and SetConfig work the
// same way.
void CVtltClient::SetSetup(const _SysSetup* setup) {
    if (setup == nullptr)
        return;
    if (!m_setup)
        m_setup.reset(new (std::nothrow) _SysSetup{});
    if (m_setup)
        std::memcpy(m_setup->bytes, setup->bytes, sizeof(setup->bytes));
}

void CVtltClient::SetFlag(const _SysFlag* flag) {
    if (flag == nullptr)
        return;
    if (!m_flag)
        m_flag.reset(new (std::nothrow) _SysFlag{});
    if (m_flag)
        std::memcpy(m_flag->bytes, flag->bytes, sizeof(flag->bytes));
}

void CVtltClient::SetConfig(const _System_Config* config) {
    if (config == nullptr)
        return;
    if (!m_config)
        m_config.reset(new (std::nothrow) _System_Config{});
    if (m_config)
        std::memcpy(m_config->bytes, config->bytes, sizeof(config->bytes));
}

// ---- requests --------------------------------------------------------------

int CVtltClient::SendRequest(std::uint16_t command, std::uint32_t param, const unsigned char* content,
                             int length) {
    // The limit matches the content space of the buffer below.
    if (length < 0 || length > 128)
        return 0;
    // Refused here with a log entry, before a message ID is taken; SendMessage would refuse it
    // too, but silently.
    if (!HasCommKey()) {
        QEL_LOG_WARN("Ventilator: command 0x%04X not sent, no session key yet",
                     static_cast<unsigned>(command));
        return 0;
    }
    // Includes the CRC bytes, which SendMessage adds behind the content.
    unsigned char bytes[CVtltMessage::kContentOffset + 128 + CVtltMessage::kCrcLength];
    CVtltMessage message(bytes, static_cast<int>(sizeof(bytes)));
    message.Init(kCodecTripleDES, command, param, GetMsgID());
    if (length > 0)
        message.WriteBytes(content, length);
    return SendMessage(&message);
}

int CVtltClient::RequestState() {
    return SendRequest(Command::kRequestState, 0, nullptr, 0);
}

int CVtltClient::RequestFlag() {
    return SendRequest(Command::kRequestFlag, 0, nullptr, 0);
}

int CVtltClient::RequestConfig() {
    return SendRequest(Command::kRequestConfig, 0, nullptr, 0);
}

int CVtltClient::RequestSetup() {
    return SendRequest(Command::kRequestSetup, 0, nullptr, 0);
}

int CVtltClient::RequestRealtime() {
    return SendRequest(Command::kRequestRealtime, 0, nullptr, 0);
}

int CVtltClient::RequestHeartbeat() {
    return SendRequest(Command::kRequestHeartbeat, 0, nullptr, 0);
}

// Sends the setup bytes followed by the flags in 8 bytes, lowest first: flags of 0x0102 end the
// content with 02 01 and six zero bytes.
int CVtltClient::UpdateSetup(const _SysSetup* setup, std::int64_t flags) {
    if (setup == nullptr)
        return 0;
    unsigned char content[_SysSetup::kSize + 8];
    std::memcpy(content, setup->bytes, _SysSetup::kSize);
    // Shifted as unsigned, so a set top bit is treated like the other flags.
    const auto bits = static_cast<std::uint64_t>(flags);
    for (int i = 0; i < 8; ++i)
        content[_SysSetup::kSize + i] = static_cast<unsigned char>(bits >> (8 * i));
    return SendRequest(Command::kUpdateSetup, 0, content, static_cast<int>(sizeof(content)));
}

int CVtltClient::Standby(int on) {
    // The sense is reversed on the wire and the value sits in the upper half of the parameter: on
    // = 0 sends 0x00010000, and a nonzero on sends 0.
    const std::uint32_t param1 = on == 0 ? 1u : 0u;
    return SendRequest(Command::kStandby, param1 << 16, nullptr, 0);
}

} // namespace QEL::Comm::Vtlt
