// libFuzzer target: the input is an EDF or EDF+ file, imported as the host
// imports it (header read, every signal copied into a new recording, the
// "Data gap" annotations taken back as gaps) and, when that made a recording,
// exported again as EDF+. Files and the recording lie in a private folder (in
// /dev/shm where it exists), emptied for every input.

#include "plugins/edf/core/CExportSession.h"
#include "plugins/edf/core/CImportSession.h"
#include "plugins/fuzz/FuzzCardFolder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using QEL::VY7::EDF::CExportSession;
using QEL::VY7::EDF::CImportSession;
using QEL::VY7::Plugins::Fuzz::CFuzzCardFolder;

namespace {

int Answer(void*, int, int, long) {
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t dataSize) {
    static const CFuzzCardFolder folder;
    if (!folder.Reset())
        return 0;
    folder.Write("in.edf", data, dataSize);
    {
        CImportSession import(folder.Path("in.edf"));
        if (import.GetEDFInfo(&Answer, nullptr) == nullptr ||
            import.ImportFile(folder.Path("rec"), 0, nullptr, 0) != 1)
            return 0;
    }
    CExportSession exporter(folder.Path("rec"));
    int count = 0;
    if (exporter.GetAllChnInfo(count, &Answer, nullptr) == nullptr || count <= 0)
        return 0;
    const std::vector<int> all(1, 0);
    exporter.ExportFile(folder.Path("out.edf"), 0, all.data(), 1);
    return 0;
}
