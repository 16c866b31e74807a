// cloud-probe: calls the cloud functions from the command line and prints
// "result <code>" for each command, then what the call returned. Passwords
// and tokens are never printed.
//
//   cloud-probe --base URL [--ca FILE] [--storage-host HOST] COMMAND...
//   commands: login USER PASSWORD | cases | orgs | report-up CASEID FILE |
//             report-down CASEID FILE | delete CASEID | cancel CASEID |
//             logout | upload CASEID FILE | download CASEID FILE
// Exit 0 when every command returned 200, 1 otherwise, 2 for bad usage.

#include "cloudlink/CloudLink.h"

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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

std::string Time(const QEL::Win32::SYSTEMTIME& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return buffer;
}

bool ParseId(const std::string& text, std::uint64_t& id) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

int Usage() {
    std::fprintf(stderr,
                 "usage: cloud-probe --base URL [--ca FILE] [--storage-host HOST] COMMAND...\n"
                 "  login USER PASSWORD | cases | orgs | report-up CASEID FILE | report-down CASEID FILE |\n"
                 "  delete CASEID | cancel CASEID | logout | upload CASEID FILE | download CASEID FILE\n");
    return 2;
}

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

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string base;
    std::string ca;
    std::string storage;
    std::size_t i = 0;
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

    bool allOk = true;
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
                std::fprintf(stderr, "cloud-probe: archive transfers are not available yet\n");
                return 2;
            }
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
        allOk = allOk && result == 200;
    }
    return allOk ? 0 : 1;
}
