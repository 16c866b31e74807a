/*
 * Drives one file transfer as a state machine on m_stage: the server check, then the session key,
 * then file requests whose answers lead to the next step. AcceptFrame filters incoming frames by
 * stage, so a stage has to be stored before the request whose answer depends on it goes out.
 * Uploads and downloads share one FILE handle opened on first use, and its position matters,
 * because a download appends where the last write stopped. The failure notices here come after
 * Finish, so the stage is already closed when the owner hears of them.
 */
#include "comm/devproto/service/CServiceClient.h"

#include "comm/devproto/service/ServiceMessages.h"
#include "foundation/utility/CICipher.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace QEL::Comm::Service {

using QEL::Comm::Vtlt::CVtltMessage;

namespace {

// Ten digits, 26 lower-case and 26 upper-case letters and the underscore make 63. kAlphabetSize
// leaves out the terminating null and has to change together with this string.
constexpr char kKeyAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
constexpr int kAlphabetSize = 63;

std::mutex g_keyMutex;
std::string g_serverKey;

// Least significant byte first: 0x0102 in two bytes becomes 02 01. `bytes` must not exceed 8, the
// width of the value. The file requests use this order, while the server check uses PutBE32.
void PutLE(unsigned char* p, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutBE32(unsigned char* p, std::uint32_t value) {
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

// The volatile access keeps the compiler from dropping the writes to a buffer that is not read
// again.
void Wipe(void* p, std::size_t n) {
    volatile auto* v = static_cast<volatile unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 0;
}

// Leaves the position at the end of the file, or returns -1. Downloads rely on this side effect to
// append; a reader has to seek afterwards.
long FileLength(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(file);
}

} // namespace

void CServiceClient::SetServerPublicKey(const std::string& pem) {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    g_serverKey = pem;
}

CServiceClient::CServiceClient() : m_serviceParser(this) {
    {
        // Copied under the lock, so a later SetServerPublicKey affects new clients and leaves the
        // key text of this one in place.
        std::lock_guard<std::mutex> lock(g_keyMutex);
        m_serverKey = g_serverKey;
    }
    if (!m_serverKey.empty()) {
        if (QEL::Crypto::CICipher* rsa = GetClipher(kCodecPublicRSA))
            rsa->SetKey(m_serverKey.c_str());
    }
}

CServiceClient::~CServiceClient() {
    CloseFile();
}

void CServiceClient::OnConnected() {
    VerifyServer();
}

void CServiceClient::OnClosed() {
    // The exchange lets one call through, so a repeated OnClosed does not release the reference
    // twice.
    if (m_task != nullptr && !m_taskReleased.exchange(true))
        m_task->Release();
}

// ---- the local file ----------------------------------------------------------

std::FILE* CServiceClient::GetFile() {
    if (m_file != nullptr || m_task == nullptr)
        return m_file;
    const std::string path = m_task->GetLocalPathUtf8();
    if (path.empty())
        return nullptr;
    if (m_task->GetKind() == CServiceTask::kUpload) {
        // An upload source must already exist and is opened for reading only.
        m_file = std::fopen(path.c_str(), "rbe");
    } else {
        // Created when missing; what is there stays, so a download resumes.
        // The download folder may be shared: never through a link put there.
        std::string why;
        const int fd = QEL::Util::CNoFollowFile::OpenPlain(path, O_RDWR | O_CREAT, 0644, why);
        if (fd >= 0) {
            // "r+b" neither truncates nor creates, and it allows DigestMatches to read back
            // through the same handle. On success the FILE owns the descriptor; on failure it
            // still has to be closed here.
            m_file = ::fdopen(fd, "r+b");
            if (m_file == nullptr)
                ::close(fd);
        }
    }
    if (m_file == nullptr)
        QEL_LOG_WARN("File service: cannot open %s (%s)", path.c_str(), std::strerror(errno));
    return m_file;
}

void CServiceClient::CloseFile() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

// ---- requests -------------------------------------------------------------------

int CServiceClient::SendFileRequest(std::uint16_t command, std::uint16_t param1, std::uint16_t param2,
                                    const unsigned char* content, int length) {
    // File requests go out in the transferring stage alone, which is entered once the server has
    // accepted the session key.
    if (m_stage.load() != kTransferring || length < 0)
        return 0;
    // param1 takes the high 16 bits and param2 the low ones: 1 and 0 give 0x00010000.
    std::unique_ptr<CVtltMessage> message(CVtltMessage::Build(
        kCodecTripleDES, command, (static_cast<std::uint32_t>(param1) << 16) | param2, GetMsgID(), length));
    if (!message)
        return 0;
    if (length > 0)
        message->WriteBytes(content, length);
    return SendMessage(message.get());
}

int CServiceClient::VerifyServer() {
    std::uint32_t numbers[2] = {0, 0};
    if (RAND_bytes(reinterpret_cast<unsigned char*>(numbers), sizeof(numbers)) != 1) {
        QEL_LOG_ERROR("File service: no random numbers for the server check");
        Finish();
        m_sNotifier.OnVerifyFileFail(this, 1);
        return 0;
    }
    // Kept for IsVerified, which casts them back to unsigned and so compares the same bit patterns
    // that were sent.
    m_challenge[0] = static_cast<std::int32_t>(numbers[0]);
    m_challenge[1] = static_cast<std::int32_t>(numbers[1]);
    unsigned char content[8];
    PutBE32(content, numbers[0]);
    PutBE32(content + 4, numbers[1]);
    unsigned char bytes[CVtltMessage::kContentOffset + 8 + CVtltMessage::kCrcLength];
    CVtltMessage message(bytes, static_cast<int>(sizeof(bytes)));
    message.Init(kCodecPublicRSA, Command::kVerifyServer, 1u << 16, GetMsgID());
    message.WriteBytes(content, 8);
    // Stored before sending, since AcceptFrame drops the answer in any other stage.
    m_stage.store(kVerifying);
    return SendMessage(&message);
}

int CServiceClient::IsVerified(int first, int second) {
    const auto expected = GetChallenge().Answer(static_cast<std::uint32_t>(m_challenge[0]),
                                                static_cast<std::uint32_t>(m_challenge[1]));
    return expected.first == static_cast<std::uint32_t>(first) &&
                   expected.second == static_cast<std::uint32_t>(second)
               ? 1
               : 0;
}

// Draws the key by rejection: byte 251 gives index 251 % 63 = 62, the underscore, while 252 to 255
// are skipped because they would favour the first four characters. Batches are drawn until 24
// characters are filled. A failure of the random source, of SetCommKey or of the send ends in the
// same notice, with code 2.
int CServiceClient::ConfirmKey() {
    char key[kKeyLength + 1] = {};
    int filled = 0;
    while (filled < kKeyLength) {
        unsigned char random[32];
        if (RAND_bytes(random, sizeof(random)) != 1)
            break;
        // 252 = 4 x 63: taking only bytes below it keeps every character equally likely.
        for (unsigned char r : random) {
            if (r < 252 && filled < kKeyLength)
                key[filled++] = kKeyAlphabet[r % kAlphabetSize];
        }
        Wipe(random, sizeof(random));
    }
    int sent = 0;
    // The key is installed before it is sent, because the server's confirmation is accepted in
    // Triple DES alone.
    if (filled == kKeyLength && SetCommKey(key) == 1) {
        unsigned char bytes[CVtltMessage::kContentOffset + kKeyLength + CVtltMessage::kCrcLength];
        CVtltMessage message(bytes, static_cast<int>(sizeof(bytes)));
        message.Init(kCodecPublicRSA, Command::kConfirmKey, static_cast<std::uint32_t>(kKeyLength) << 16,
                     GetMsgID());
        message.WriteBytes(reinterpret_cast<const unsigned char*>(key), kKeyLength);
        m_stage.store(kConfirming);
        sent = SendMessage(&message);
        // The message buffer holds a second copy of the key, so it is cleared as well as `key`.
        Wipe(bytes, sizeof(bytes));
    }
    Wipe(key, sizeof(key));
    if (sent == 0) {
        QEL_LOG_ERROR("File service: the session key could not be sent");
        Finish();
        m_sNotifier.OnVerifyFileFail(this, 2);
    }
    return sent;
}

// Packs doctor and case ids of 8 bytes each, then serial and GUID, each behind a length byte. With
// a serial of 3 characters and a GUID of 36, the lengths stand at offsets 16 and 20 and the
// content is 57 bytes long.
int CServiceClient::VerifyFile() {
    if (m_task == nullptr)
        return 0;
    unsigned char content[8 + 8 + 1 + 256 + 1 + 256];
    int n = 0;
    PutLE(content, m_task->GetDoctorId(), 8);
    PutLE(content + 8, m_task->GetCaseId(), 8);
    n = 16;
    const wchar_t* serial = m_task->GetSerial();
    int serialLength = 0;
    while (serialLength < 256 && serialLength < CServiceTask::kSerialChars && serial[serialLength] != L'\0')
        ++serialLength;
    content[n++] = static_cast<unsigned char>(serialLength);
    for (int i = 0; i < serialLength; ++i)
        content[n++] = static_cast<unsigned char>(serial[i] & 0xFF);
    const char* guid = m_task->GetGuid();
    const int guidLength = static_cast<int>(strnlen(guid, CServiceTask::kGuidChars - 1));
    content[n++] = static_cast<unsigned char>(guidLength);
    std::memcpy(content + n, guid, static_cast<std::size_t>(guidLength));
    n += guidLength;
    const auto kind = static_cast<std::uint16_t>(m_task->GetKind() == CServiceTask::kDownload ? 1 : 0);
    return SendFileRequest(Command::kVerifyFile, kind, 0, content, n);
}

// Sends the chunk at `offset` behind its 4-byte offset. An offset at or past the end of the file
// is an error, and so is an empty file.
int CServiceClient::UploadFile(std::uint32_t offset) {
    std::FILE* file = GetFile();
    const long length = file != nullptr ? FileLength(file) : -1;
    if (length < 0 || length <= static_cast<long>(offset)) {
        Finish();
        m_sNotifier.OnFileError(this);
        return 0;
    }
    // For a 40000-byte file at offset 32588, the chunk is 7412 bytes. It is flagged as last when
    // its end, 40000, equals the task's total length.
    const auto chunk = static_cast<std::uint32_t>(std::min<long>(length - offset, kChunk));
    const std::uint16_t last = offset + chunk == GetTotalLength() ? 1 : 0;
    std::vector<unsigned char> content(4 + chunk);
    PutLE(content.data(), offset, 4);
    // FileLength left the position at the end, hence the seek. A short read counts as a failure,
    // so no partly filled chunk goes out.
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(content.data() + 4, 1, chunk, file) != chunk) {
        Finish();
        m_sNotifier.OnFileError(this);
        return 0;
    }
    return SendFileRequest(Command::kUploadFile, 0, last, content.data(), static_cast<int>(content.size()));
}

// Resumes at the current length of the local file, which is 0 for a new one. The offset travels in
// 4 bytes, so a longer file cannot be continued.
int CServiceClient::DownloadFile() {
    std::FILE* file = GetFile();
    const long length = file != nullptr ? FileLength(file) : -1;
    if (length < 0 || length > 0xFFFFFFFFL) {
        Finish();
        m_sNotifier.OnFileError(this);
        return 0;
    }
    return DownloadFile(static_cast<std::uint32_t>(length));
}

int CServiceClient::DownloadFile(std::uint32_t offset) {
    unsigned char content[8];
    PutLE(content, offset, 4);
    PutLE(content + 4, kChunk, 4);
    return SendFileRequest(Command::kDownloadFile, 0, 0, content, 8);
}

// ---- answers --------------------------------------------------------------------

bool CServiceClient::AcceptFrame(const CVtltMessage& message) {
    // In the idle and finished stages no branch matches, so late frames are counted and dropped.
    const int stage = m_stage.load();
    const std::uint16_t command = message.GetCommand();
    bool take = false;
    if (stage == kVerifying)
        take = command == Command::kVerifyServerAnswer; // the numbers say whether it is right
    else if (stage == kConfirming)
        take = command == Command::kConfirmKeyAnswer && message.GetCodecType() == kCodecTripleDES;
    else if (stage == kTransferring)
        take = message.GetCodecType() == kCodecTripleDES && command >= Command::kVerifyFileAnswer;
    if (!take)
        m_droppedFrames.fetch_add(1);
    return take;
}

void CServiceClient::OnServerAnswer(int first, int second) {
    // A repeated answer finds a later stage and is ignored, so no second key is generated.
    if (m_stage.load() != kVerifying)
        return;
    if (IsVerified(first, second)) {
        ConfirmKey();
        return;
    }
    QEL_LOG_WARN("File service: the server answered the check wrongly; no file is sent to it");
    Finish();
    m_sNotifier.OnVerifyFileFail(this, 1);
}

void CServiceClient::OnKeyAnswer(int status) {
    if (m_stage.load() != kConfirming)
        return;
    if (status != 1) {
        QEL_LOG_WARN("File service: the server refused the session key (status %d)", status);
        Finish();
        m_sNotifier.OnVerifyFileFail(this, 2);
        return;
    }
    // Must precede VerifyFile, because SendFileRequest refuses to send in any other stage.
    m_stage.store(kTransferring);
    // The stage is tested again so that a transfer already finished during the call gets no
    // further notice from here.
    if (VerifyFile() == 0 && m_stage.load() == kTransferring) {
        Finish();
        m_sNotifier.OnFileError(this);
    }
}

// Appends one chunk, then either requests the next or, on the last, checks and moves the file.
// Finish comes before the final checks, so no frame is accepted while they run.
void CServiceClient::TakeDownloadChunk(std::uint32_t offset, const unsigned char* data, int length,
                                       bool last) {
    std::FILE* file = GetFile();
    if (file == nullptr) {
        Finish();
        m_sNotifier.OnFileError(this);
        return;
    }
    const long position = std::ftell(file);
    // Added in 64 bits, so an offset near 4 GiB cannot wrap past the length check. The position
    // test demands chunks without gap or overlap: after 32588 bytes, the next offset must be
    // 32588.
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(length);
    if (position != static_cast<long>(offset) || end > GetTotalLength()) {
        Finish();
        m_sNotifier.OnServerMsgError(this, 0);
        return;
    }
    // Flushing here makes a failed write, such as on a full disk, show up before the chunk is
    // counted as dealt with.
    if ((length > 0 &&
         std::fwrite(data, 1, static_cast<std::size_t>(length), file) != static_cast<std::size_t>(length)) ||
        std::fflush(file) != 0) {
        Finish();
        m_sNotifier.OnFileError(this);
        return;
    }
    m_dealtLength = static_cast<std::uint32_t>(end);
    if (!last) {
        m_sNotifier.OnDownloadProgress(this);
        // Read again after the notice, so that a transfer finished in the meantime requests
        // nothing more.
        if (m_stage.load() == kTransferring)
            DownloadFile(static_cast<std::uint32_t>(end));
        return;
    }
    Finish();
    const long length2 = FileLength(file);
    // The server's last flag is not enough; the length must match too. A file of the wrong length
    // stays on disk, unlike one with a wrong digest.
    if (length2 != static_cast<long>(GetTotalLength())) {
        CloseFile();
        m_sNotifier.OnFileError(this);
        return;
    }
    // Has to run before CloseFile, since it reads through m_file.
    if (!DigestMatches()) {
        CloseFile();
        const std::string path = m_task->GetLocalPathUtf8();
        QEL_LOG_WARN("File service: %s does not have the announced SHA-1; removed", path.c_str());
        std::string why;
        // A file of full length would make a later download resume at its end, so the bad content
        // has to go.
        QEL::Util::CNoFollowFile::Remove(path, why);
        m_sNotifier.OnFileError(this);
        return;
    }
    CloseFile();
    const std::string& finished = m_task->GetFinishedPath();
    std::string why;
    // With no finished path set, the download stays at its local path and still counts as
    // successful.
    if (!finished.empty() && !QEL::Util::CNoFollowFile::Rename(m_task->GetLocalPathUtf8(), finished, why)) {
        QEL_LOG_WARN("File service: cannot move the download: %s", why.c_str());
        m_sNotifier.OnFileError(this);
        return;
    }
    m_sNotifier.OnDownloadResult(this, 1);
}

bool CServiceClient::DigestMatches() {
    if (m_file == nullptr || m_task == nullptr || std::fseek(m_file, 0, SEEK_SET) != 0)
        return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr)
        return false;
    bool ok = EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1;
    std::vector<unsigned char> buffer(65536);
    while (ok) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), m_file);
        if (n > 0)
            ok = EVP_DigestUpdate(context, buffer.data(), n) == 1;
        // A short read means end of file or an error, and ferror tells them apart. A file of
        // exactly 65536 bytes takes a second read that returns 0.
        if (n < buffer.size()) {
            ok = ok && std::ferror(m_file) == 0;
            break;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ok = ok && EVP_DigestFinal_ex(context, digest, &size) == 1 && size * 2 == kSha1Length;
    EVP_MD_CTX_free(context);
    if (!ok)
        return false;
    static constexpr char kHex[] = "0123456789abcdef";
    const char* announced = m_task->GetSha1();
    // Compares two hex digits per byte, high half first, with upper case folded: 0xAF matches "af"
    // and "AF". A shorter announced string fails at its terminator, so nothing beyond it is read.
    for (unsigned int i = 0; i < size; ++i) {
        for (int half = 0; half < 2; ++half) {
            const char want = kHex[half == 0 ? digest[i] >> 4 : digest[i] & 0x0F];
            char got = announced[2 * i + half];
            if (got >= 'A' && got <= 'F')
                got = static_cast<char>(got - 'A' + 'a');
            if (got != want)
                return false;
        }
    }
    // Rejects an announced digest that goes on after its 40 digits.
    return announced[kSha1Length] == '\0';
}

} // namespace QEL::Comm::Service
