/*
 * Sorts incoming answers by command and turns them into calls on the client. The two handshake
 * answers go straight to the client, while the three file answers are handled only during a
 * transfer. A file answer either leads to the next request or chunk, or ends the transfer with
 * Finish followed by one notice. For uploads, the client's dealt length links the answers: the
 * file description sets it and each accepted chunk answer moves it forward.
 */
#include "comm/devproto/service/CServiceParser.h"

#include "comm/devproto/service/CServiceClient.h"
#include "comm/devproto/service/ServiceMessages.h"

#include <string>

namespace QEL::Comm::Service {

using QEL::Comm::Vtlt::CVtltMessage;

namespace {

// Lengths and offsets in the file answers are little-endian: bytes 10 27 00 00 give 10000.
std::uint32_t LE32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The two numbers of the server answer are big-endian, unlike the file answers. Casting before the
// shift keeps a top byte of 0x80 or more out of an int's sign bit.
std::uint32_t BE32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

} // namespace

// The base class and m_service point to the same client. It is not owned here, so it must outlive
// its use by the parser.
CServiceParser::CServiceParser(CServiceClient* client) : CVtltParser(client), m_service(client) {}

CServiceParser::~CServiceParser() = default;

CVtltMessage* CServiceParser::Parse(CVtltMessage* message) {
    if (message == nullptr)
        return nullptr;
    const int content = message->GetContentLength();
    switch (message->GetCommand()) {
        case Command::kVerifyServerAnswer:
            // An answer of any other length is dropped without telling the client.
            if (content == 8)
                m_service->OnServerAnswer(static_cast<int>(BE32(message->GetContent())),
                                          static_cast<int>(BE32(message->GetContent() + 4)));
            return nullptr;
        case Command::kConfirmKeyAnswer:
            if (content == 0)
                m_service->OnKeyAnswer(message->GetParam1());
            return nullptr;
        case Command::kVerifyFileAnswer:
            // Dropping answers outside a transfer keeps a late one from starting a new step or
            // sending a second notice.
            if (m_service->IsTransferring())
                OnVerifyFile(*message);
            return nullptr;
        case Command::kUploadFileAnswer:
            if (m_service->IsTransferring())
                OnUploadFile(*message);
            return nullptr;
        case Command::kDownloadFileAnswer:
            if (m_service->IsTransferring())
                OnDownloadFile(*message);
            return nullptr;
        default:
            return nullptr;
    }
}

void CServiceParser::OnVerifyFile(const CVtltMessage& message) {
    CServiceClient& client = *m_service;
    CServiceTask* task = client.GetTask();
    // Tested before the length, so a refusal is reported as one whatever content comes with it.
    if (message.GetParam1() != 1) {
        // Finish comes first because the notice is synchronous: the owner handles it with the
        // client already finished.
        client.Finish();
        client.GetSNotifier().OnVerifyFileFail(&client);
        return;
    }
    const int content = message.GetContentLength();
    const unsigned char* bytes = message.GetContent();
    if (task != nullptr && task->GetKind() == CServiceTask::kUpload && content == 4) {
        const std::uint32_t held = LE32(bytes);
        client.SetDealtLength(held);
        // With a total of 40000, a held length of 10000 resumes the upload there; 40000 or more
        // ends it with result 1 and no chunk sent.
        if (task->GetTotalLength() > held) {
            client.UploadFile(held);
        } else {
            client.Finish();
            client.GetSNotifier().OnUploadResult(&client, 1);
        }
        return;
    }
    // Four bytes of length, then 40 digest characters without a terminator, hence the std::string
    // copy before SetSha1.
    if (task != nullptr && task->GetKind() == CServiceTask::kDownload && content == 4 + 40) {
        task->SetTotalLength(LE32(bytes));
        task->SetSha1(std::string(reinterpret_cast<const char*>(bytes + 4), 40).c_str());
        client.DownloadFile();
        return;
    }
    // Reached without a task, with another kind, or with a length that does not fit the kind.
    client.Finish();
    client.GetSNotifier().OnServerMsgError(&client, 0);
}

void CServiceParser::OnUploadFile(const CVtltMessage& message) {
    CServiceClient& client = *m_service;
    if (message.GetContentLength() != 4) {
        client.Finish();
        client.GetSNotifier().OnServerMsgError(&client, 0);
        return;
    }
    const std::uint16_t status = message.GetParam1();
    if (status == 2) {
        client.Finish();
        client.GetSNotifier().OnServerCheckFileFail(&client);
        return;
    }
    if (status != 1) {
        client.Finish();
        client.GetSNotifier().OnServerFail(&client, status);
        return;
    }
    const std::uint32_t held = LE32(message.GetContent());
    // A length that does not move forward or passes the end would repeat
    // chunks for ever or claim bytes the file does not have.
    if (held <= client.GetDealtLength() || held > client.GetTotalLength()) {
        client.Finish();
        client.GetSNotifier().OnServerMsgError(&client, 0);
        return;
    }
    client.SetDealtLength(held);
    // With a total of 65177, answers of 32588 and 65176 each give progress and another chunk;
    // 65177 gives the result.
    if (held < client.GetTotalLength()) {
        client.GetSNotifier().OnUploadProgress(&client);
        // The owner may have ended the transfer while handling the progress notice, so the state
        // is read again.
        if (client.IsTransferring())
            client.UploadFile(held);
        return;
    }
    client.Finish();
    client.GetSNotifier().OnUploadResult(&client, 1);
}

void CServiceParser::OnDownloadFile(const CVtltMessage& message) {
    CServiceClient& client = *m_service;
    if (message.GetParam1() != 1) {
        client.Finish();
        client.GetSNotifier().OnServerFail(&client, message.GetParam1());
        return;
    }
    const int content = message.GetContentLength();
    if (content < 4) {
        client.Finish();
        client.GetSNotifier().OnServerMsgError(&client, 0);
        return;
    }
    // The first four bytes are the chunk's offset, so a content of exactly 4 passes on zero data
    // bytes.
    client.TakeDownloadChunk(LE32(message.GetContent()), message.GetContent() + 4, content - 4,
                             message.GetParam2() == 1);
}

} // namespace QEL::Comm::Service
