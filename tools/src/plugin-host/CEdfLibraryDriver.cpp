/*
 * Runs EDF jobs against a plug-in's C++ classes, reached through raw symbol addresses. Bind has to
 * succeed first, because the jobs cast and call the stored addresses without testing them. A job
 * then builds one plug-in object from the input path and asks it for information, handing over the
 * host's callback in that same call; import and export go on to write the output. The callback
 * object gathers the progress reports, and for import and export its last report helps decide the
 * exit status.
 */
#include "tools/src/plugin-host/CEdfLibraryDriver.h"

#include "foundation/utility/COleDate.h"
#include "platform/download/PluginAbi.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace QEL::Tools::PluginHost {

using namespace Download::Abi;

namespace {

using Ctor = void (*)(void* self, const wchar_t* path);
using Dtor = void (*)(void* self);
using GetAllChnInfo = const EDF_ChannelInfo* (*)(void* self, int& count, ProgressCallBack callback,
                                                 void* user);
using ExportFile = int (*)(void* self, const wchar_t* path, int selectByList, const int* codes, int count);
using GetEDFInfo = const EDF_BasicInfo* (*)(void* self, ProgressCallBack callback, void* user);
using ImportFile = int (*)(void* self, const wchar_t* folder, int selectByList, const unsigned long* indexes,
                           int count);

// One object of a plug-in class in the host's own storage, destroyed through the bound destructor.
class CHostedObject {
public:
    // The plug-in's constructor receives the raw storage as its object. The jobs pass a temporary
    // string as path, so its characters are guaranteed only until this construction ends.
    CHostedObject(void* ctor, void* dtor, const std::wstring& path) : m_dtor(reinterpret_cast<Dtor>(dtor)) {
        reinterpret_cast<Ctor>(ctor)(m_storage, path.c_str());
    }
    // Runs on every return from a job, early ones included, so results obtained from the object
    // have to be printed or copied before the job returns.
    ~CHostedObject() { m_dtor(m_storage); }
    // A copy would make the plug-in's destructor run a second time on the same object state.
    CHostedObject(const CHostedObject&) = delete;
    CHostedObject& operator=(const CHostedObject&) = delete;
    void* Get() { return m_storage; }

private:
    alignas(kEdfObjectAlign) unsigned char m_storage[kEdfObjectSize];
    Dtor m_dtor;
};

// Converts with the current LC_CTYPE locale, which Wide sets; the jobs call Wide for the input
// path before they print any label. Null gives an empty string.
std::string Narrow(const wchar_t* text) {
    std::string out;
    if (text == nullptr)
        return out;
    std::mbstate_t state{};
    char buffer[8];
    for (; *text != L'\0'; ++text) {
        // wcrtomb writes no terminator here, so the byte count n sets the string's length: in
        // UTF-8, é gives n = 2. A character that cannot be converted becomes one question mark.
        const std::size_t n = std::wcrtomb(buffer, *text, &state);
        out.append(n == static_cast<std::size_t>(-1) ? "?" : std::string(buffer, n));
    }
    return out;
}

} // namespace

bool CEdfLibraryDriver::Bind(Download::CPluginLibrary& library) {
    const std::pair<void**, const char*> names[] = {
        {&m_exportCtor, kExportCtor},       {&m_exportDtor, kExportDtor}, {&m_exportGetAll, kExportGetAll},
        {&m_exportFile, kExportFile},       {&m_importCtor, kImportCtor}, {&m_importDtor, kImportDtor},
        {&m_importGetInfo, kImportGetInfo}, {&m_importFile, kImportFile}};
    // Stops at the first missing name, so the message concerns that name and the slots after it
    // are left unfilled.
    for (const auto& [slot, name] : names) {
        *slot = library.Bind(name);
        if (*slot == nullptr) {
            std::fprintf(stderr, "plugin-host: %s\n", library.LastError().c_str());
            return false;
        }
    }
    return true;
}

int CEdfLibraryDriver::Info(const HostOptions& options, CHostCallback& host) {
    CHostedObject job(m_importCtor, m_importDtor, CHostCommandLine::Wide(options.input.string()));
    const EDF_BasicInfo* info =
        reinterpret_cast<GetEDFInfo>(m_importGetInfo)(job.Get(), &CHostCallback::Callback, &host);
    if (info == nullptr)
        return 1;
    QEL::Util::COleDate::Fields start;
    // The date is printed only if its status is 0 and it also converts to calendar fields;
    // otherwise the start line says invalid and the rest of the header still follows.
    if (info->start.status == 0 && QEL::Util::COleDate::ToFields(info->start.date, start) == 1)
        std::printf("type %d\nstart %04d-%02d-%02d %02d:%02d:%02d\n", info->fileType, start.year, start.month,
                    start.day, start.hour, start.minute, start.second);
    else
        std::printf("type %d\nstart invalid\n", info->fileType);
    std::printf("duration %d\npatient \"%s\"\nsignals %d\n", info->duration,
                Narrow(info->patientName).c_str(), info->signalCount);
    for (int i = 0; i < info->signalCount; ++i)
        std::printf("signal %d %d \"%s\" \"%s\"\n", info->signals[i].code, info->signals[i].rate,
                    Narrow(info->signals[i].label).c_str(), Narrow(info->signals[i].unit).c_str());
    return 0;
}

int CEdfLibraryDriver::Import(const HostOptions& options, CHostCallback& host) {
    CHostedObject job(m_importCtor, m_importDtor, CHostCommandLine::Wide(options.input.string()));
    // Import_EDFFile takes no callback, so this call is also what connects host to the job; the
    // returned information is only tested for null.
    if (reinterpret_cast<GetEDFInfo>(m_importGetInfo)(job.Get(), &CHostCallback::Callback, &host) == nullptr)
        return 1;
    // The command line refuses negative list items, so the change to unsigned keeps each value.
    // Without --signals the vector is empty and the select flag below is 0.
    std::vector<unsigned long> indexes(options.list.begin(), options.list.end());
    const int result = reinterpret_cast<ImportFile>(m_importFile)(
        job.Get(), CHostCommandLine::Wide(options.output.string()).c_str(), options.hasList ? 1 : 0,
        indexes.data(), static_cast<int>(indexes.size()));
    // Both signs of success are needed: a result of 1 after a last report of 1030 40 40 still
    // gives exit status 1.
    return result == 1 && host.EndedComplete() ? 0 : 1;
}

int CEdfLibraryDriver::Export(const HostOptions& options, CHostCallback& host) {
    CHostedObject job(m_exportCtor, m_exportDtor, CHostCommandLine::Wide(options.input.string()));
    int count = 0;
    // count is passed by reference and filled by the plug-in; it bounds the loop over the offered
    // array.
    const EDF_ChannelInfo* offered =
        reinterpret_cast<GetAllChnInfo>(m_exportGetAll)(job.Get(), count, &CHostCallback::Callback, &host);
    if (offered == nullptr)
        return 1;
    std::vector<int> codes;
    for (int i = 0; i < count; ++i) {
        std::printf("channel %d %d \"%s\" \"%s\"\n", offered[i].code, offered[i].rate,
                    Narrow(offered[i].label).c_str(), Narrow(offered[i].unit).c_str());
        codes.push_back(offered[i].code);
    }
    // Pushes the channel lines out before the export starts, so a reader of a pipe sees them
    // without waiting for the job.
    std::fflush(stdout);
    // A given list replaces the offered codes entirely and is not compared with them. With codes
    // 1, 2, 5 offered and --codes 2, the call gets the flag 1, the code 2 and a count of 1.
    if (options.hasList)
        codes.assign(options.list.begin(), options.list.end());
    const int result = reinterpret_cast<ExportFile>(m_exportFile)(
        job.Get(), CHostCommandLine::Wide(options.output.string()).c_str(), options.hasList ? 1 : 0,
        codes.data(), static_cast<int>(codes.size()));
    return result == 1 && host.EndedComplete() ? 0 : 1;
}

} // namespace QEL::Tools::PluginHost
