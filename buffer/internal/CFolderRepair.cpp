#include "buffer/internal/CFolderRepair.h"

#include "buffer/CFileErrorReporter.h"
#include "buffer/FileDataHead.h"
#include "buffer/internal/CChannelList.h"
#include "buffer/internal/CPlainFile.h"
#include "buffer/internal/CRecordingFolder.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace QEL::VY7::Buffer::internal {

namespace fs = std::filesystem;

int CFolderRepair::Align(const fs::path& folder, bool truncate) {
    struct Cut {
        fs::path path;
        std::uint64_t bytesPerSecond;
    };
    std::vector<Cut> cuts;
    std::uint64_t smallest = UINT64_MAX;
    for (const auto& file :
         CRecordingFolder::List(folder, CRecordingFolder::StartsWithSignal, FileDataHead::kSize)) {
        FileDataHead head;
        if (!CRecordingFolder::ReadHead(file.path, head) || !head.HasMagic() || head.GetBytesPerSecond() <= 0)
            continue;
        const auto bytesPerSecond = static_cast<std::uint64_t>(head.GetBytesPerSecond());
        const std::uint64_t seconds = (file.length - FileDataHead::kSize) / bytesPerSecond;
        if (seconds < smallest)
            smallest = seconds;
        if (truncate)
            cuts.push_back({file.path, bytesPerSecond});
    }
    if (smallest == UINT64_MAX)
        return 0;
    if (smallest > INT_MAX)
        smallest = INT_MAX;
    for (const auto& cut : cuts) {
        CPlainFile f;
        const auto length = static_cast<std::int64_t>(FileDataHead::kSize + smallest * cut.bytesPerSecond);
        if (!f.Open(cut.path, kModeWrite | kShareDenyWrite) || !f.Truncate(length))
            CFileErrorReporter::Report(cut.path, "truncate", f.LastError());
    }
    return static_cast<int>(smallest);
}

int CFolderRepair::TryRecoveryTimeFile(const fs::path& folder) {
    std::uint64_t smallest = UINT64_MAX;
    FileDataHead timeHead;
    for (const auto& file :
         CRecordingFolder::List(folder, CRecordingFolder::IsChannelFilePattern, FileDataHead::kSize)) {
        FileDataHead head;
        if (!CRecordingFolder::ReadHead(file.path, head) || !head.HasMagic())
            continue;
        timeHead = head;
        if (head.GetBytesPerSecond() <= 0)
            continue;
        const std::uint64_t seconds =
            (file.length - FileDataHead::kSize) / static_cast<std::uint64_t>(head.GetBytesPerSecond());
        if (seconds < smallest)
            smallest = seconds;
    }
    if (smallest == UINT64_MAX || smallest > INT_MAX / 8)
        return 0;
    timeHead.frequency = 1;
    timeHead.bytesPerSample = 8;

    const auto records = static_cast<int>(smallest);
    std::vector<unsigned char> bytes(FileDataHead::kSize + static_cast<std::size_t>(records) * 8, 0);
    timeHead.Encode(bytes.data());
    for (int i = 0; i < records; ++i) {
        unsigned char* r = bytes.data() + FileDataHead::kSize + static_cast<std::size_t>(i) * 8;
        for (int b = 0; b < 4; ++b)
            r[b] = static_cast<unsigned char>((static_cast<std::uint32_t>(i) >> (8 * b)) & 0xFF);
    }
    const fs::path path = CRecordingFolder::Find(folder, "Signal.time");
    CPlainFile f;
    if (!f.Open(path, kModeReadWrite | kShareDenyRead | kModeCreate) ||
        !f.WriteAt(0, bytes.data(), static_cast<int>(bytes.size()))) {
        CFileErrorReporter::Report(path, "write", f.LastError());
        f.Close();
        std::error_code ec;
        fs::remove(path, ec); // a half-written index would hide the loss
        return 0;
    }
    return 1;
}

int CFolderRepair::TryRecoveryProfile(const fs::path& folder) {
    CChannelList list;
    // Only names a reader accepts are listed, so the rebuilt list opens again.
    for (const auto& file :
         CRecordingFolder::List(folder, CRecordingFolder::IsBareChannelFileName, FileDataHead::kSize)) {
        FileDataHead head;
        if (CRecordingFolder::ReadHead(file.path, head) && head.HasMagic())
            list.AppendChannel(head, file.path.filename().string());
    }
    if (list.GetChannelCount() > 0 && !list.Save(folder / "SignalCfg.kxft")) {
        CFileErrorReporter::Report(folder / "SignalCfg.kxft", "save", 0);
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Buffer::internal
