#pragma once
// The suite's client of the cloud service: plain functions over an opaque
// handle. Every call runs synchronously on the caller's thread and returns a
// result code:
//
//   200          success
//   the reply's "code" whenever it is not 200 (401 for a refused token, ...)
//   -2           connection refused or failed, TLS handshake or certificate failure
//   -3           no handle, or a handle whose HTTP side ended with Logout
//   -4           reply not JSON, without "code", without the "data" the call
//                needs, or a report address the handle refuses
//   -5           host name not resolved
//   -6           the local file cannot be opened (reports)
//   9999         not logged in (every call but Login and Logout)
//   other        any other libcurl result, unchanged
//
// TLS verification is always on (system CA store, or the CA file set on the
// handle); only https is spoken and redirects are not followed. Nothing is
// logged; the password and the token never leave the handle but in requests.
//
// Texts cross the boundary as wide strings (wchar_t, UTF-32 here) and travel
// as UTF-8. Text fields of the records end in a zero: a longer value is cut to
// the array less one character. Arrays returned through out-parameters belong
// to the handle until the next call of the same function or its release.
// A handle is used by one thread at a time.

#include "cloudlink/cloudlink_export.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

extern "C" {

// The logged-in user; doctorId 0 means not logged in.
struct _CloudUser {
    std::uint64_t doctorId;
    std::uint32_t type; // 1 selects the community case list
    wchar_t userName[32];
    wchar_t nickName[32];
    std::uint64_t hospitalId;
    wchar_t hospitalName[32];
    wchar_t mobile[20];
};

// A case's patient; age is carried for the caller and never sent or filled.
struct _CloudPatient {
    std::uint64_t patientId;
    wchar_t name[32];
    std::uint8_t age;
    std::uint8_t gender;     // 0 when not given
    std::uint16_t birthYear; // birthday fields 0 when not given
    std::uint8_t birthMonth;
    std::uint8_t birthDay;
    float height; // -1 when not given
    float weight; // -1 when not given
    wchar_t mobile[20];
    wchar_t idCard[20];
    wchar_t remark[64];
};

// One case; caseId 0 for a case not yet registered.
struct _CloudPatientFile {
    std::uint64_t caseId;
    _CloudPatient patient;
    wchar_t deviceSerial[20];
    char guid[37];
    char sha1[41];
    std::uint32_t modelCode; // snType << 16 | subType
    std::uint32_t size;      // archive bytes
    std::uint32_t save;
    std::uint32_t status;
    std::uint32_t duration; // seconds
    QEL::Win32::SYSTEMTIME createTime;
    QEL::Win32::SYSTEMTIME recordTime;
    QEL::Win32::SYSTEMTIME reportTime;
    wchar_t communityName[32];
    wchar_t communityHospitalName[32];
    wchar_t expertName[32];
    wchar_t expertHospitalName[32];
};

struct _CloudOrganization {
    std::uint64_t id;
    wchar_t name[32];
};

// libcurl for the process (all features); true on success. Without them
// libcurl initialises itself when the first handle is created.
CLOUDLINK_EXPORT bool GlobalInitCloud();
CLOUDLINK_EXPORT void GlobalCleanupCloud();

CLOUDLINK_EXPORT void* CreateCloudHandle();
CLOUDLINK_EXPORT void ReleaseCloudHandle(void* handle);

// Where the handle goes; given by the caller, nothing is built in. Each
// returns 1, or 0 (setting unchanged) for a null handle or a bad value.
// The base address must be an https URL ("https://host[:port][/prefix]").
CLOUDLINK_EXPORT int SetCloudBaseAddress(void* handle, const wchar_t* baseUrl);
// CA certificates (PEM) trusted instead of the system store; null or empty
// returns to the system store.
CLOUDLINK_EXPORT int SetCloudCaFile(void* handle, const wchar_t* caFile);
// The host that serves report files besides the cloud host itself; it never
// receives the token. Null or empty: none.
CLOUDLINK_EXPORT int SetCloudStorageHost(void* handle, const wchar_t* host);
// The file service of the archive transfers (the port is 8090 until set). The
// host is resolved at each UploadFile or DownloadFile to its first IPv4 address.
CLOUDLINK_EXPORT int SetCloudFileServer(void* handle, const wchar_t* host, unsigned short port);

CLOUDLINK_EXPORT int Login(void* handle, const wchar_t* user, const wchar_t* password, _CloudUser* out);
CLOUDLINK_EXPORT int Logout(void* handle);
CLOUDLINK_EXPORT int ChangePassword(void* handle, const wchar_t* oldPassword, const wchar_t* newPassword);
CLOUDLINK_EXPORT int GetSubOrgList(void* handle, _CloudOrganization*& list, unsigned int& count);
// A null bound leaves that side of the date range open.
CLOUDLINK_EXPORT int GetPatientFileList(void* handle, QEL::Win32::SYSTEMTIME* from,
                                        QEL::Win32::SYSTEMTIME* to, const _CloudPatientFile*& list,
                                        unsigned int& count);
// Registers a case before its archive goes up; writes the new case id.
CLOUDLINK_EXPORT int PreUploadFile(void* handle, _CloudPatientFile* file);
CLOUDLINK_EXPORT int ChangePatientInfo(void* handle, const _CloudPatient* patient);
// The archive transfers run in the background, over a connection of their
// own, one per case: a second start for a case whose transfer still runs
// changes nothing and returns 200 as well. 200 means started; -5 the file
// server has no address; -6 no path, or one longer than the file service takes
// (259 characters; 254 for a download); -2 the transfer could not start.
// `size` is the archive's length (a download takes the server's). The GUID
// goes as its first 36 characters, the serial as 19.
//
// The outcome reaches `owner`: sent from the connection's thread (lParam the
// file-service client, whose GetTask() gives the task and its case id)
// 6725-6733 (failures, progress and results of the file service); posted by
// the transport 6888 (no data for 20 s), 6889 (connection closed) and 6891
// (no connection after three attempts; wParam and lParam the low and high
// halves of the case id). Only 6731 or 6733 with wParam 1 means success.
// Once it has handled a result or failure, the owner releases the task
// (GetTask()->Release(), once); a task whose connection failed is released
// by the transport. The handle then ends its connection on a thread of its own.
//
// A download is written to `path` + ".part" (resumed from there by the next
// download of the case) and moved to `path` only when complete with the
// announced SHA-1; a failed download never stands at `path`.
//
// Stopping a transfer (the cancels, ReleaseCloudHandle) waits for its
// connection's threads, which may wait for `owner` to handle a notice: do not
// call them on the owner window's thread while a transfer runs.
CLOUDLINK_EXPORT int UploadFile(void* handle, std::uint64_t caseId, const wchar_t* serial,
                                const wchar_t* guid, unsigned int size, const wchar_t* path,
                                QEL::Win32::HWND owner);
CLOUDLINK_EXPORT int DownloadFile(void* handle, std::uint64_t caseId, const wchar_t* serial,
                                  const wchar_t* guid, unsigned int size, const wchar_t* path,
                                  QEL::Win32::HWND owner);
// Stops the case's transfer, then asks the server to cancel the case.
CLOUDLINK_EXPORT int CancelUploadFile(void* handle, std::uint64_t caseId);
// Stops the case's transfer; 200 also when none runs. No request.
CLOUDLINK_EXPORT int CancelDownloadFile(void* handle, std::uint64_t caseId);
CLOUDLINK_EXPORT int DeleteUploadFile(void* handle, std::uint64_t caseId);
// The report file goes up under its base name; the window is not used.
CLOUDLINK_EXPORT int UploadReport(void* handle, std::uint64_t caseId, const wchar_t* path,
                                  QEL::Win32::HWND owner);
// The case's report into `path`. On any failure no file is left at `path`
// (an older file there stays as it was).
CLOUDLINK_EXPORT int DownloadReport(void* handle, std::uint64_t caseId, const wchar_t* path,
                                    QEL::Win32::HWND owner);

} // extern "C"
