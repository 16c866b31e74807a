// cloud-probe: calls the cloud functions from the command line and prints
// "result <code>" for each command, then what the call returned. Passwords
// and tokens are never printed.
//
//   cloud-probe --base URL [--ca FILE] [--storage-host HOST]
//               [--file-server HOST:PORT] [--server-key PUBLIC.pem]
//               [--serial SN] [--guid GUID] COMMAND...
//   commands: login USER PASSWORD | cases | orgs | report-up CASEID FILE |
//             report-down CASEID FILE | delete CASEID | cancel CASEID |
//             logout | upload CASEID FILE | download CASEID FILE
// upload and download wait for the transfer's outcome and print it after the
// result line ("progress DONE/TOTAL" lines, then "done DONE/TOTAL" or
// "failed <message> <wParam>").
// Exit 0 when every command returned 200 (and every transfer succeeded), 1
// otherwise, 2 for bad usage.

#include "cloudlink/CloudLink.h"
#include "comm/devproto/service/CServiceClient.h"
#include "comm/devproto/service/ServiceMessages.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/TcpMessages.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Converts in two passes over the current locale: a null destination makes mbsrtowcs only count,
// then the second call fills a string of that size. The count leaves out the terminator, so the
// second pass stops before writing one and the string keeps its own. Bytes that are no valid text
// in the locale make the count -1; the text is then widened byte by byte, so this never fails.
std::wstring Wide(const std::string& text) {
    std::mbstate_t state{};
    const char* source = text.c_str();
    const std::size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
    if (length == static_cast<std::size_t>(-1)) {
        return std::wstring(text.begin(), text.end());
    }
    std::wstring out(length, L'\0');
    source = text.c_str();
    std::mbsrtowcs(out.data(), &source, length, &state);
    return out;
}

// The reverse of Wide, with the same two passes. The text must be zero-terminated. One character
// the locale cannot express turns the whole text into "?".
std::string Narrow(const wchar_t* text) {
    std::mbstate_t state{};
    const wchar_t* source = text;
    const std::size_t length = std::wcsrtombs(nullptr, &source, 0, &state);
    if (length == static_cast<std::size_t>(-1)) {
        return "?";
    }
    std::string out(length, '\0');
    source = text;
    std::wcsrtombs(out.data(), &source, length, &state);
    return out;
}

// Six 16-bit fields take at most 30 digits plus 5 separators, so 64 bytes hold even a nonsense
// date. A time that was never set prints as 0000-00-00 00:00:00.
std::string Time(const QEL::Win32::SYSTEMTIME& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return buffer;
}

// Accepts plain decimal digits only: from_chars takes no blank, sign or prefix here, and reports a
// value beyond 64 bits as an error. The end check refuses trailing text: "12x" parses as 12 but
// stops at the x. Use id only after a true return, since that case has already written to it.
bool ParseId(const std::string& text, std::uint64_t& id) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Returns the exit code for bad usage, so that main can print and leave in one statement.
int Usage() {
    std::fprintf(stderr,
                 "usage: cloud-probe --base URL [--ca FILE] [--storage-host HOST] [--file-server HOST:PORT]\n"
                 "                   [--server-key PUBLIC.pem] [--serial SN] [--guid GUID] COMMAND...\n"
                 "  login USER PASSWORD | cases | orgs | report-up CASEID FILE | report-down CASEID FILE |\n"
                 "  delete CASEID | cancel CASEID | logout | upload CASEID FILE | download CASEID FILE\n");
    return 2;
}

// Prints one line per record. The GUID and SHA-1 are printed straight from the record and must be
// zero-terminated; the wide texts go through Narrow. The casts fit the 64-bit ids to %llu,
// whatever type the platform uses for them.
void PrintCases(const _CloudPatientFile* list, unsigned count) {
    std::printf("count %u\n", count);
    for (unsigned i = 0; i < count; ++i) {
        const _CloudPatientFile& c = list[i];
        std::printf(
            "case %llu patient %llu guid %s sha1 %s sn %s model %u size %u save %u status %u duration %u "
            "created %s recorded %s reported %s name %s\n",
            static_cast<unsigned long long>(c.caseId), static_cast<unsigned long long>(c.patient.patientId),
            c.guid, c.sha1, Narrow(c.deviceSerial).c_str(), c.modelCode, c.size, c.save, c.status, c.duration,
            Time(c.createTime).c_str(), Time(c.recordTime).c_str(), Time(c.reportTime).c_str(),
            Narrow(c.patient.name).c_str());
    }
}

using namespace QEL::Win32;
namespace Service = QEL::Comm::Service;
namespace Tcp = QEL::Comm::Tcp;

// The owner window of the archive transfers, pumped on this thread while a
// transfer runs.
class CTransferWatch {
public:
    // The handler captures this, so the object has to stay in place as long as the window exists.
    CTransferWatch() {
        m_hwnd = CreateWindowHandle(m_loop, [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            Handle(m, w, l);
            return 0;
        });
    }
    // Pumps what is still queued while the window and its handler exist, because a late outcome or
    // close message may carry a client that Handle has to release.
    ~CTransferWatch() {
        m_loop.PumpAll();
        DestroyWindow(m_hwnd);
    }
    HWND Hwnd() const { return m_hwnd; }

    // Pumps until the transfer's outcome; true for a success.
    bool Wait() {
        m_ended = false;
        m_ok = false;
        // The ten minutes cover the whole transfer and do not start again with each progress
        // message. Pumping in slices of 20 ms lets the loop look at both the outcome and the
        // deadline between them.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!m_ended && std::chrono::steady_clock::now() < end) {
            m_loop.PumpFor(std::chrono::milliseconds(20));
        }
        // Prints the usual "failed <message> <wParam>" form with a word in place of the message
        // number. m_ok is still false here, so the caller sees a failure.
        if (!m_ended) {
            std::printf("failed timeout 0\n");
        }
        return m_ok;
    }

private:
    // Sorts the messages into progress, which only prints, and outcomes, which set m_ended and so
    // end Wait. For service messages lParam is the client; for the connection messages it is used
    // only on a close.
    void Handle(UINT m, WPARAM w, LPARAM l) {
        // The range test relies on the service's message numbers lying between these two
        // constants. Without a client in lParam there is nothing to ask for lengths, so such a
        // message goes on to the connection test.
        if (m >= Service::WM_SERVICE_FILE_ERROR && m <= Service::WM_SERVICE_DOWNLOAD_RESULT && l != 0) {
            auto* client = reinterpret_cast<Service::CServiceClient*>(l);
            // Both lengths are read before the release further down, after which the client may no
            // longer exist.
            const unsigned dealt = client->GetDealtLength();
            const unsigned total = client->GetTotalLength();
            if (m == Service::WM_SERVICE_UPLOAD_PROGRESS || m == Service::WM_SERVICE_DOWNLOAD_PROGRESS) {
                std::printf("progress %u/%u\n", dealt, total);
                return;
            }
            // Success takes both a result message and a wParam of 1. An error message, or a result
            // with another wParam, prints as failed.
            m_ok = (m == Service::WM_SERVICE_UPLOAD_RESULT || m == Service::WM_SERVICE_DOWNLOAD_RESULT) &&
                   w == 1;
            if (m_ok) {
                std::printf("done %u/%u\n", dealt, total);
            } else {
                std::printf("failed %u %llu\n", m, static_cast<unsigned long long>(w));
            }
            m_ended = true;
            client->GetTask()->Release(); // handled: the handle may let the transfer go
        } else if (m == Tcp::WM_TCP_CONN_FAIL || m == Tcp::WM_TCP_TIMEOUT || m == Tcp::WM_TCP_CONN_CLOSE) {
            // The release does not depend on m_ended: a close that follows a finished transfer
            // still hands over a client to let go.
            if (m == Tcp::WM_TCP_CONN_CLOSE && l != 0) {
                reinterpret_cast<Tcp::CTcpClient*>(l)->Release();
            }
            // Only the first outcome counts. A connection closed after "done" must not print a
            // second line or undo the success.
            if (!m_ended) {
                std::printf("failed %u %llu\n", m, static_cast<unsigned long long>(w));
                m_ended = true;
            }
        }
    }

    CQueueMessageLoop m_loop;
    HWND m_hwnd = nullptr;
    // Set by either outcome; m_ok has a meaning only once this is true.
    bool m_ended = false;
    bool m_ok = false;
};

} // namespace

// Reads the options, sets up one cloud handle and runs the commands from left to right on it, so a
// login serves the commands after it. Commands are checked only when their turn comes: a bad one
// ends the run with 2 after the earlier ones have already run.
int main(int argc, char** argv) {
    // Has to come before the first Wide or Narrow call: a program starts in the "C" locale, which
    // does not decode UTF-8.
    std::setlocale(LC_ALL, "C.UTF-8");
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string base;
    std::string ca;
    std::string storage;
    std::string fileServer;
    std::string serverKey;
    std::string serial = "PROBE";
    std::string guid = "00000000-0000-0000-0000-000000000000";
    std::size_t i = 0;
    // Options come in pairs of name and value, and the first word without "--" in a name's place
    // starts the commands. For "--base URL cases" the loop stops with i = 2, at "cases". A
    // repeated option keeps its last value.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
        if (i + 1 >= args.size()) {
            return Usage();
        }
        if (args[i] == "--base") {
            base = args[i + 1];
        } else if (args[i] == "--ca") {
            ca = args[i + 1];
        } else if (args[i] == "--storage-host") {
            storage = args[i + 1];
        } else if (args[i] == "--file-server") {
            fileServer = args[i + 1];
        } else if (args[i] == "--server-key") {
            serverKey = args[i + 1];
        } else if (args[i] == "--serial") {
            serial = args[i + 1];
        } else if (args[i] == "--guid") {
            guid = args[i + 1];
        } else {
            return Usage();
        }
    }
    if (base.empty() || i >= args.size()) {
        return Usage();
    }

    void* handle = CreateCloudHandle();
    if (handle == nullptr) {
        std::fprintf(stderr, "cloud-probe: no cloud handle\n");
        return 1;
    }
    // Releases the handle on every return below. Being declared before the transfer window, it is
    // destroyed after it, so the window's last messages are handled while the cloud handle still
    // exists.
    struct CRelease {
        void* handle;
        ~CRelease() { ReleaseCloudHandle(handle); }
    } release{handle};
    if (SetCloudBaseAddress(handle, Wide(base).c_str()) != 1) {
        std::fprintf(stderr, "cloud-probe: the base address must be an https URL: %s\n", base.c_str());
        return 2;
    }
    SetCloudCaFile(handle, Wide(ca).c_str());
    if (SetCloudStorageHost(handle, Wide(storage).c_str()) != 1) {
        std::fprintf(stderr, "cloud-probe: bad storage host: %s\n", storage.c_str());
        return 2;
    }
    if (!fileServer.empty()) {
        // Splits at the last colon, so a host that contains colons stays whole: "[::1]:9000" gives
        // "[::1]" and 9000.
        const std::size_t colon = fileServer.rfind(':');
        std::uint64_t port = 0;
        // The order of the tests matters: the colon must exist before substr uses its position,
        // and the port must be in 1 to 65535 before the cast, which would turn 65536 into 0.
        if (colon == std::string::npos || !ParseId(fileServer.substr(colon + 1), port) || port == 0 ||
            port > 65535 ||
            SetCloudFileServer(handle, Wide(fileServer.substr(0, colon)).c_str(),
                               static_cast<unsigned short>(port)) != 1) {
            std::fprintf(stderr, "cloud-probe: bad file server: %s\n", fileServer.c_str());
            return 2;
        }
    }
    if (!serverKey.empty()) {
        std::ifstream in(serverKey, std::ios::binary);
        // A file that cannot be opened reads as empty text and is refused by the same test. The
        // test only looks for the PEM label and does not parse the key.
        const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (pem.find("PUBLIC KEY") == std::string::npos) {
            std::fprintf(stderr, "cloud-probe: %s holds no PEM public key\n", serverKey.c_str());
            return 2;
        }
        Service::CServiceClient::SetServerPublicKey(pem);
    }
    CTransferWatch watch;

    bool allOk = true;
    // True when the command at i has count arguments after it. For "login USER" alone, i = 0 and
    // the size is 2, so 0 + 2 < 2 is false and the command ends in the usage text. Each branch
    // must then move i past its command and arguments.
    const auto need = [&](std::size_t count) { return i + count < args.size(); };
    while (i < args.size()) {
        const std::string command = args[i];
        int result = 0;
        if (command == "login" && need(2)) {
            _CloudUser user{};
            result = Login(handle, Wide(args[i + 1]).c_str(), Wide(args[i + 2]).c_str(), &user);
            std::printf("result %d\n", result);
            if (result == 200) {
                std::printf(
                    "doctorId %llu\nhospitalId %llu\ntype %u\nuserName %s\nnickName %s\nhospitalName %s\n"
                    "mobile %s\n",
                    static_cast<unsigned long long>(user.doctorId),
                    static_cast<unsigned long long>(user.hospitalId), user.type,
                    Narrow(user.userName).c_str(), Narrow(user.nickName).c_str(),
                    Narrow(user.hospitalName).c_str(), Narrow(user.mobile).c_str());
            }
            i += 3;
        } else if (command == "cases") {
            const _CloudPatientFile* list = nullptr;
            unsigned count = 0;
            result = GetPatientFileList(handle, nullptr, nullptr, list, count);
            std::printf("result %d\n", result);
            if (result == 200) {
                // The records belong to the call's side: nothing here frees them, and they are
                // printed before the next call on the handle.
                PrintCases(list, count);
            }
            i += 1;
        } else if (command == "orgs") {
            _CloudOrganization* list = nullptr;
            unsigned count = 0;
            result = GetSubOrgList(handle, list, count);
            std::printf("result %d\n", result);
            if (result == 200) {
                std::printf("count %u\n", count);
                for (unsigned k = 0; k < count; ++k) {
                    std::printf("org %llu %s\n", static_cast<unsigned long long>(list[k].id),
                                Narrow(list[k].name).c_str());
                }
            }
            i += 1;
        } else if ((command == "report-up" || command == "report-down" || command == "upload" ||
                    command == "download") &&
                   need(2)) {
            std::uint64_t caseId = 0;
            if (!ParseId(args[i + 1], caseId)) {
                return Usage();
            }
            const std::wstring file = Wide(args[i + 2]);
            if (command == "upload" || command == "download") {
                std::error_code error;
                // The error_code form reports a missing file without throwing; the size is then
                // passed as 0 and the call decides. A download passes 0 too.
                const auto size = command == "upload" ? std::filesystem::file_size(args[i + 2], error) : 0;
                const std::wstring wideSerial = Wide(serial);
                const std::wstring wideGuid = Wide(guid);
                // A 200 here only says that the transfer was started. Its outcome comes later as
                // messages to the watch's window.
                result = command == "upload"
                             ? UploadFile(handle, caseId, wideSerial.c_str(), wideGuid.c_str(),
                                          static_cast<unsigned>(error ? 0 : size), file.c_str(), watch.Hwnd())
                             : DownloadFile(handle, caseId, wideSerial.c_str(), wideGuid.c_str(), 0,
                                            file.c_str(), watch.Hwnd());
                std::printf("result %d\n", result);
                // Shows the result line before a wait that may last minutes, also when the output
                // goes to a pipe.
                std::fflush(stdout);
                // Waits only after a 200: with no transfer running, no message would come and the
                // wait would run to its deadline.
                if (result == 200 && !watch.Wait()) {
                    allOk = false;
                }
                std::fflush(stdout);
                allOk = allOk && result == 200;
                i += 3;
                // The flush and the result check at the loop's end have been done here already.
                continue;
            }
            // The report calls get no window, and their code is taken as the final outcome: the
            // saved file's size is read right after.
            result = command == "report-up" ? UploadReport(handle, caseId, file.c_str(), nullptr)
                                            : DownloadReport(handle, caseId, file.c_str(), nullptr);
            std::printf("result %d\n", result);
            if (result == 200 && command == "report-down") {
                std::error_code error;
                std::printf("saved %s %llu\n", args[i + 2].c_str(),
                            static_cast<unsigned long long>(std::filesystem::file_size(args[i + 2], error)));
            }
            i += 3;
        } else if ((command == "delete" || command == "cancel") && need(1)) {
            std::uint64_t caseId = 0;
            if (!ParseId(args[i + 1], caseId)) {
                return Usage();
            }
            result =
                command == "delete" ? DeleteUploadFile(handle, caseId) : CancelUploadFile(handle, caseId);
            std::printf("result %d\n", result);
            i += 2;
        } else if (command == "logout") {
            result = Logout(handle);
            std::printf("result %d\n", result);
            i += 1;
        } else {
            return Usage();
        }
        std::fflush(stdout);
        // A code other than 200 makes the exit code 1, but the commands after it still run.
        allOk = allOk && result == 200;
    }
    return allOk ? 0 : 1;
}
