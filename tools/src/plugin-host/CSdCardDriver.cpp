/*
 * Runs jobs on three plug-ins that offer plain functions around an opaque object. For each driver,
 * Bind has to succeed before Run, which calls the stored pointers unchecked. Run creates the
 * object, opens the input while handing over the host's callback, does the job the command names,
 * flushes standard output and frees the object. Conversions are judged by the last report that
 * reached the callback, whereas listing, events and raw backup go by the plug-in's return values.
 */
#include "tools/src/plugin-host/CSdCardDriver.h"

#include "foundation/utility/COleDate.h"

#include <cstdio>
#include <vector>

namespace QEL::Tools::PluginHost {

using namespace Download::Abi;

bool CSdCardDriver::Bind(Download::CPluginLibrary& library) {
    m_create = library.BindAs<Sd::CreateObject>("VY7_SD_Down_CreateObject");
    m_free = library.BindAs<Sd::FreeObject>("VY7_SD_Down_FreeObject");
    m_getIdx = library.BindAs<Sd::GetIdxInfo>("VY7_SD_Down_GetIdxInfo");
    m_getEvent = library.BindAs<Sd::GetEvent>("VY7_SD_Down_GetEvent");
    m_getChannels = library.BindAs<Sd::GetIdxChannelInfo>("VY7_SD_Down_GetIdxChannelInfo");
    m_download = library.BindAs<Sd::DownLoadFile>("VY7_SD_Down_DownLoadFile");
    m_backup = library.BindAs<Sd::DownLoadFileBK>("VY7_SD_Down_DownLoadFileBK");
    // All names are looked up before this single test, so one missing name makes the whole driver
    // unusable, even for a command that would not need it.
    if (!m_create || !m_free || !m_getIdx || !m_getEvent || !m_getChannels || !m_download || !m_backup) {
        std::fprintf(stderr, "plugin-host: %s\n", library.LastError().c_str());
        return false;
    }
    return true;
}

namespace {

// NUMBER YYYY-MM-DD hh:mm:ss SECONDS AVAILABLE
void PrintRecord(int number, double date, int status, int seconds, int available) {
    // An invalid status or a date that does not convert falls back to default field values, so the
    // line keeps its number of columns.
    QEL::Util::COleDate::Fields f;
    if (status != 0 || QEL::Util::COleDate::ToFields(date, f) != 1)
        f = {};
    std::printf("%d %04d-%02d-%02d %02d:%02d:%02d %d %d\n", number, f.year, f.month, f.day, f.hour, f.minute,
                f.second, seconds, available);
}

} // namespace

// Reads the plug-in's array directly, so Run calls it before freeing the object.
int CSdCardDriver::List(const SD_IdxInfo* records, int count) const {
    for (int i = 0; i < count; ++i)
        PrintRecord(records[i].number, records[i].start.date, records[i].start.status, records[i].seconds,
                    records[i].available);
    return 0;
}

bool CTfCardDriver::Bind(Download::CPluginLibrary& library) {
    m_create = library.BindAs<Tf::CreateObject>("WM5_TF_Down_CreateObject");
    m_free = library.BindAs<Tf::FreeObject>("WM5_TF_Down_FreeObject");
    m_getIdx = library.BindAs<Tf::GetIdxInfo>("WM5_TF_Down_GetIdxInfo");
    m_download = library.BindAs<Tf::DownLoadFile>("WM5_TF_Down_DownLoadFile");
    if (!m_create || !m_free || !m_getIdx || !m_download) {
        std::fprintf(stderr, "plugin-host: %s\n", library.LastError().c_str());
        return false;
    }
    return true;
}

// Status starts at 1, so a failed index read needs no branch of its own: it falls through to the
// shared flush and free.
int CTfCardDriver::Run(const HostOptions& options, CHostCallback& host) {
    void* object = m_create();
    if (object == nullptr)
        return 1;
    const std::wstring index = CHostCommandLine::Wide(options.input.string());
    TF_IdxInfo* records = nullptr;
    int count = 0;
    int status = 1;
    if (m_getIdx(object, index.c_str(), &records, &count, &CHostCallback::Callback, &host)) {
        if (options.command == "tf-list") {
            // This record type has no availability field, so the last column is a constant 1,
            // which keeps the format the same as for sd-list.
            for (int i = 0; i < count; ++i)
                PrintRecord(records[i].number, records[i].startDate, records[i].startStatus,
                            records[i].seconds, 1);
            status = 0;
        } else {
            const std::wstring folder = CHostCommandLine::Wide(options.to.string());
            m_download(object, folder.c_str(), options.record);
            // The download call takes no callback; its reports arrive through the one given to
            // m_getIdx, and success means the last was 1030 100 100.
            status = host.EndedComplete() ? 0 : 1;
        }
    }
    std::fflush(stdout);
    m_free(object);
    return status;
}

// Every path after a successful create has to reach m_free, including the early return when the
// index cannot be read.
int CSdCardDriver::Run(const HostOptions& options, CHostCallback& host) {
    void* object = m_create();
    if (object == nullptr)
        return 1;
    const std::wstring index = CHostCommandLine::Wide(options.input.string());
    SD_IdxInfo* records = nullptr;
    int count = 0;
    int status = 1;
    if (!m_getIdx(object, index.c_str(), &records, &count, &CHostCallback::Callback, &host)) {
        m_free(object);
        return 1;
    }
    if (options.command == "sd-list") {
        status = List(records, count);
    } else if (options.command == "sd-events") {
        SD_EventInfo* events = nullptr;
        int n = 0;
        // The plug-in sets both the array and its count; a false result is reported as a record
        // that is not on the card.
        if (m_getEvent(object, options.record, &events, &n)) {
            for (int i = 0; i < n; ++i)
                std::printf("%d %d %d %d %d\n", events[i].sequence, events[i].a, events[i].b, events[i].c,
                            events[i].d);
            status = 0;
        } else {
            std::fprintf(stderr, "plugin-host: record %d is not on the card\n", options.record);
        }
    } else if (options.command == "sd-backup") {
        const std::wstring prefix = CHostCommandLine::Wide(options.to.string());
        // Unlike the conversion, this takes its status from the function's own result.
        status = m_backup(object, prefix.c_str(), options.record) ? 0 : 1;
    } else {
        // Reached for sd-convert, the one command left, as the parser admits no other sd- name.
        int* codes = nullptr;
        int n = 0;
        // Asked even when a list was given, so a record number the plug-in refuses is reported
        // before any download starts.
        if (!m_getChannels(object, options.record, &codes, &n)) {
            std::fprintf(stderr, "plugin-host: record %d is not on the card\n", options.record);
        } else {
            // The download has no flag for "all channels": the codes are always passed explicitly.
            // With 1, 2, 5 on the record and --codes 2, chosen becomes just 2 with a count of 1.
            // The parser's INT_MAX limit keeps the change from long to int exact.
            std::vector<int> chosen(codes, codes + n);
            if (options.hasList)
                chosen.assign(options.list.begin(), options.list.end());
            const std::wstring folder = CHostCommandLine::Wide(options.to.string());
            m_download(object, folder.c_str(), nullptr, chosen.data(), static_cast<int>(chosen.size()));
            status = host.EndedComplete() ? 0 : 1;
        }
    }
    std::fflush(stdout);
    m_free(object);
    return status;
}

bool CLegacyDriver::Bind(Download::CPluginLibrary& library) {
    m_create = library.BindAs<Legacy::CreateObject>("OldFile_Convert_CreateObject");
    m_free = library.BindAs<Legacy::FreeObject>("OldFile_Convert_FreeObject");
    m_open = library.BindAs<Legacy::Open>("OldFile_Convert_Open");
    m_go = library.BindAs<Legacy::Go>("OldFile_Convert_Go");
    m_deviceType = library.BindAs<Legacy::GetDeviceType>("OldFile_Convert_GetDeviceType");
    if (!m_create || !m_free || !m_open || !m_go || !m_deviceType) {
        std::fprintf(stderr, "plugin-host: %s\n", library.LastError().c_str());
        return false;
    }
    return true;
}

// The order is open, then device type, then convert; the callback is handed over at the open, and
// the later calls take none.
int CLegacyDriver::Run(const HostOptions& options, CHostCallback& host) {
    void* object = m_create();
    if (object == nullptr)
        return 1;
    const std::wstring file = CHostCommandLine::Wide(options.input.string());
    int status = 1;
    if (m_open(object, file.c_str(), &CHostCallback::Callback, &host)) {
        int type = 0;
        m_deviceType(object, &type);
        // Goes to standard error so that standard output holds only the callback lines. A type of
        // 18 is shown as 0x12.
        std::fprintf(stderr, "plugin-host: device type 0x%X\n", static_cast<unsigned>(type));
        const std::wstring folder = CHostCommandLine::Wide(options.to.string());
        m_go(object, folder.c_str());
        // Reached only after a successful open; otherwise the initial status of 1 stands.
        status = host.EndedComplete() ? 0 : 1;
    }
    std::fflush(stdout);
    m_free(object);
    return status;
}

} // namespace QEL::Tools::PluginHost
