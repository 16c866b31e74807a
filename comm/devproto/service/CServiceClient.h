#pragma once
// The file-service client (protocol 5, TCP client mode): one transfer per
// connection, on the ventilator frame.
//
// The server is checked before any file request: VerifyServer sends two fresh
// random numbers encrypted with the server's public key, and only a server
// that answers them with the agreed transformation gets a session key
// (ConfirmKey: 24 random characters, RSA-encrypted). Every request after that
// and every answer taken goes in Triple DES (codec 2); the client drops
// frames in any other codec. Then VerifyFile describes the transfer and the
// chunks follow, one in flight, each answer deciding the next offset. A
// download counts as done only when the file has the announced length and
// SHA-1; a file with another digest is removed.
//
// Every outcome ends in one notice to the owner window (ServiceMessages.h);
// after it the client sends nothing further and the owner closes the link.
// Threads: everything runs on the transport's worker thread; the owner reads
// the getters from within its notice handlers. The session key is never
// logged.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/service/CServiceNotifier.h"
#include "comm/devproto/service/CServiceParser.h"
#include "comm/devproto/service/CServiceTask.h"
#include "comm/devproto/vtlt/CVtltClient.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace QEL::Comm::Service {

class DEVPROTO_EXPORT CServiceClient : public QEL::Comm::Vtlt::CVtltClient {
public:
    static constexpr int kChunk = 32588;
    static constexpr int kKeyLength = 24;
    static constexpr int kSha1Length = 40;

    // The server's RSA public key (PEM text) for new clients; empty (the
    // default) uses the ventilator link's key file. Any thread.
    static void SetServerPublicKey(const std::string& pem);

    CServiceClient();
    ~CServiceClient() override;

    // Starts the dialogue with VerifyServer.
    void OnConnected() override;
    // Gives up the task's reference, once.
    void OnClosed() override;
    QEL::Comm::Vtlt::CVtltParser* GetParser() override { return &m_serviceParser; }

    void SetTask(CServiceTask* task) { m_task = task; }
    CServiceTask* GetTask() const { return m_task; }
    std::uint32_t GetTotalLength() const { return m_task != nullptr ? m_task->GetTotalLength() : 0; }
    std::uint32_t GetDealtLength() const { return m_dealtLength; }
    void SetDealtLength(std::uint32_t length) { m_dealtLength = length; }
    CServiceNotifier& GetSNotifier() { return m_sNotifier; }

    // The transfer steps; 1 when the request went out. They need the
    // session key.
    int VerifyFile();
    int UploadFile(std::uint32_t offset);
    int DownloadFile();
    int DownloadFile(std::uint32_t offset);

    // The server check and key agreement.
    int VerifyServer();
    int IsVerified(int first, int second);
    int ConfirmKey();

    // For the parser.
    void OnServerAnswer(int first, int second);
    void OnKeyAnswer(int status);
    bool IsTransferring() const { return m_stage.load() == kTransferring; }
    // Ends the transfer: nothing is sent or taken afterwards.
    void Finish() { m_stage.store(kFinished); }
    // Download data at `offset`; the notice of the outcome is sent here.
    void TakeDownloadChunk(std::uint32_t offset, const unsigned char* data, int length, bool last);

    // Frames dropped because of their codec or the dialogue's stage.
    std::uint32_t GetDroppedFrameCount() const { return m_droppedFrames.load(); }

protected:
    bool AcceptFrame(const QEL::Comm::Vtlt::CVtltMessage& message) override;
    // Opens the task's local path on first use; null when that fails.
    std::FILE* GetFile();
    void CloseFile();

private:
    enum Stage { kIdle, kVerifying, kConfirming, kTransferring, kFinished };

    int SendFileRequest(std::uint16_t command, std::uint16_t param1, std::uint16_t param2,
                        const unsigned char* content, int length);
    // True when the open file's SHA-1 is the one the server announced.
    bool DigestMatches();

    std::int32_t m_challenge[2] = {0, 0};
    CServiceParser m_serviceParser;
    CServiceNotifier m_sNotifier;
    CServiceTask* m_task = nullptr;
    std::uint32_t m_dealtLength = 0;
    std::FILE* m_file = nullptr;
    std::string m_serverKey; // the public-key cipher points into it
    std::atomic<int> m_stage{kIdle};
    std::atomic<bool> m_taskReleased{false};
    std::atomic<std::uint32_t> m_droppedFrames{0};
};

} // namespace QEL::Comm::Service
