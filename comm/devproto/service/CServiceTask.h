#pragma once
// One file-service transfer: upload a local file or download into one. The
// creator holds the first reference; the client that carries the transfer
// does not retain it.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CReferenceCounted.h"

#include <cstdint>
#include <string>

namespace QEL::Comm::Service {

class DEVPROTO_EXPORT CServiceTask : public QEL::Util::CReferenceCounted {
public:
    static constexpr std::uint32_t kUpload = 1;
    static constexpr std::uint32_t kDownload = 2;
    static constexpr int kSerialChars = 20;
    static constexpr int kGuidChars = 37;
    static constexpr int kSha1Chars = 41;
    static constexpr int kPathChars = 260;

    CServiceTask();
    ~CServiceTask() override;

    std::uint32_t GetKind() const { return m_kind; }
    void SetKind(std::uint32_t kind) { m_kind = kind; }
    std::uint32_t GetTotalLength() const { return m_totalLength; }
    void SetTotalLength(std::uint32_t length) { m_totalLength = length; }
    std::uint64_t GetDoctorId() const { return m_doctorId; }
    void SetDoctorId(std::uint64_t id) { m_doctorId = id; }
    std::uint64_t GetCaseId() const { return m_caseId; }
    void SetCaseId(std::uint64_t id) { m_caseId = id; }
    // Texts are cut to their field (one place for the terminator).
    const wchar_t* GetSerial() const { return m_serial; }
    void SetSerial(const wchar_t* serial);
    const char* GetGuid() const { return m_guid; }
    void SetGuid(const char* guid);
    // 40 hexadecimal characters; filled from the server on a download.
    const char* GetSha1() const { return m_sha1; }
    void SetSha1(const char* sha1);
    const wchar_t* GetLocalPath() const { return m_localPath; }
    void SetLocalPath(const wchar_t* path);
    // The local path as UTF-8.
    std::string GetLocalPathUtf8() const;
    // Where a download goes once it is complete and its digest matched (UTF-8;
    // renamed from the local path, which then holds only partial data). Empty:
    // the download stays at the local path.
    void SetFinishedPath(const std::string& path) { m_finishedPath = path; }
    const std::string& GetFinishedPath() const { return m_finishedPath; }

protected:
    void Deallocate() override;

private:
    std::uint32_t m_kind = 0;
    std::uint32_t m_totalLength = 0;
    std::uint64_t m_doctorId = 0;
    std::uint64_t m_caseId = 0;
    wchar_t m_serial[kSerialChars] = {};
    char m_guid[kGuidChars] = {};
    char m_sha1[kSha1Chars] = {};
    wchar_t m_localPath[kPathChars] = {};
    std::string m_finishedPath;
};

} // namespace QEL::Comm::Service
