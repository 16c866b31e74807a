/*
 * Drives an EDF converter that lives in a plug-in library. Bind has to succeed first: it fills the
 * function slots by exported name, and Convert casts them to their types and calls them. Convert
 * then creates the object, sets the callback and the paths, prints the offered channels and starts
 * the conversion with the chosen codes, while progress comes back through PrintProgress.
 */
#include "tools/src/plugin-host/CConverterDriver.h"

#include "platform/download/PluginAbi.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace QEL::Tools::PluginHost {

using namespace Download::Abi;

namespace {

// The converter's object is opaque to its host.
struct CConvertEDF;
using Create = CConvertEDF* (*)();
using Destroy = void (*)(CConvertEDF*);
using SetPath = bool (*)(CConvertEDF*, const wchar_t*, const wchar_t*);
using GetAll = EDF_ConvertChnInfo* (*)(CConvertEDF*, int*);
using Go = bool (*)(CConvertEDF*, const int*, int);
using SetCallBack = CConvertEDF* (*)(CConvertEDF*, ConvertEdfCallBack);

// The converter's progress in the host's line form: code 1030, total, done.
void PrintProgress(int secondsDone, int totalSeconds) {
    // The converter passes the seconds done first, but the line has the total first: 5 of 60
    // prints "1030 60 5". The flush lets a reader on a pipe see each line at once.
    std::printf("1030 %d %d\n", totalSeconds, secondsDone);
    std::fflush(stdout);
}

// The field need not end in a zero byte: its full size is copied first, then cut at the first zero
// if there is one.
std::string Text(const char* field, std::size_t size) {
    std::string text(field, size);
    return text.substr(0, text.find('\0'));
}

} // namespace

bool CConverterDriver::Bind(Download::CPluginLibrary& library) {
    const std::pair<void**, const char*> names[] = {{&m_create, "Convert_EDF_CreateObject"},
                                                    {&m_destroy, "Convert_EDF_DestroyObject"},
                                                    {&m_setPath, "Convert_EDF_SetPath"},
                                                    {&m_getAll, "Convert_EDF_GetAllChnInfo"},
                                                    {&m_go, "Convert_EDF_Go"},
                                                    {&m_setCallBack, "Convert_EDF_SetCallBack"}};
    // Stops at the first name that is missing, leaving the later slots unfilled, so Convert must
    // not be called after false.
    for (const auto& [slot, name] : names) {
        *slot = library.Bind(name);
        if (*slot == nullptr) {
            std::fprintf(stderr, "plugin-host: %s\n", library.LastError().c_str());
            return false;
        }
    }
    return true;
}

int CConverterDriver::Convert(const HostOptions& options) {
    CConvertEDF* obj = reinterpret_cast<Create>(m_create)();
    if (obj == nullptr)
        return 1;
    // Destroys the object on every way out from here, including a refused path; a null object has
    // already returned above.
    struct Destroyer {
        Destroy destroy;
        CConvertEDF* obj;
        ~Destroyer() { destroy(obj); }
    } destroyer{reinterpret_cast<Destroy>(m_destroy), obj};

    reinterpret_cast<SetCallBack>(m_setCallBack)(obj, &PrintProgress);
    if (!reinterpret_cast<SetPath>(m_setPath)(obj, CHostCommandLine::Wide(options.input.string()).c_str(),
                                              CHostCommandLine::Wide(options.output.string()).c_str())) {
        std::fprintf(stderr, "plugin-host: %s cannot be opened as a recording\n", options.input.c_str());
        return 1;
    }
    int count = 0;
    const EDF_ConvertChnInfo* offered = reinterpret_cast<GetAll>(m_getAll)(obj, &count);
    std::vector<int> codes;
    for (int i = 0; offered != nullptr && i < count; ++i) {
        std::printf("channel %d %d \"%s\" \"%s\"\n", offered[i].code, offered[i].rate,
                    Text(offered[i].label, sizeof(offered[i].label)).c_str(),
                    Text(offered[i].unit, sizeof(offered[i].unit)).c_str());
        codes.push_back(offered[i].code);
    }
    std::fflush(stdout);
    // A given list replaces the offered channels even if it is empty; without one, all offered
    // codes are converted.
    if (options.hasList)
        codes.assign(options.list.begin(), options.list.end());
    return reinterpret_cast<Go>(m_go)(obj, codes.data(), static_cast<int>(codes.size())) ? 0 : 1;
}

} // namespace QEL::Tools::PluginHost
