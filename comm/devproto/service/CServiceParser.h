#pragma once
// Turns the file server's answers into the client's next step or a notice.
// No answer produces a reply frame.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/vtlt/CVtltParser.h"

namespace QEL::Comm::Service {

class CServiceClient;

class DEVPROTO_EXPORT CServiceParser : public QEL::Comm::Vtlt::CVtltParser {
public:
    explicit CServiceParser(CServiceClient* client);
    ~CServiceParser() override;

    QEL::Comm::Vtlt::CVtltMessage* Parse(QEL::Comm::Vtlt::CVtltMessage* message) override;

private:
    void OnVerifyFile(const QEL::Comm::Vtlt::CVtltMessage& message);
    void OnUploadFile(const QEL::Comm::Vtlt::CVtltMessage& message);
    void OnDownloadFile(const QEL::Comm::Vtlt::CVtltMessage& message);

    CServiceClient* m_service;
};

} // namespace QEL::Comm::Service
