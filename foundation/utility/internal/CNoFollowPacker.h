#pragma once
// Stages what is packed in a staging's "in" (CPackStaging): its folders as
// folders, each plain file as a link to a descriptor this process holds open
// (/proc/<pid>/fd/N). 7-Zip follows those links to the very files checked
// here, whatever another user of a shared data root swaps in the study
// meanwhile, and reaches nothing else: no link of the study is ever followed.
// Any entry that is neither a plain file nor a folder refuses the packing,
// and so does a plain file with a second name, whatever the kernel lets
// users link today (a link made earlier may reach a file its maker could not
// read); the suite's partial files (a writer's leftover, or a file being
// written) are left out. The staged folders carry the study folders' own
// modes and times while 7-Zip reads them. Every `mostOpen` files the staged
// ones are packed (`run`) and closed.

#include "platform/win32/CDescriptor.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace QEL::Util {

class CNoFollowPacker {
public:
    // Runs 7-Zip over the staged tops; false when it failed or was stopped.
    using Run = std::function<bool(const std::vector<std::string>& tops)>;

    // Files held open at once while packing: half of what the process may
    // open, so the rest of the program keeps its room.
    static std::size_t MostOpenFiles();

    CNoFollowPacker(int in, std::size_t mostOpen, Run run);

    // Stages the entry `name` of `parent`: a folder with all it holds, or a plain file.
    bool AddTop(int parent, const std::string& name);
    // Packs what is staged and not packed yet.
    bool Flush();
    // Why AddTop refused; empty when it did not (a failed run says its own why).
    const std::string& Refusal() const { return m_refusal; }

private:
    struct StagedFile {
        Win32::CDescriptor file;
        std::string path;
    };
    struct StagedFolder {
        std::string path;
        // The study folder's own mode, recorded in the archive.
        mode_t mode;
        timespec times[2];
    };

    bool Refuse(std::string why);
    std::string Unreadable(int parent, const std::string& name, const std::string& path, int error);
    bool AddFolder(int parent, const std::string& name, int stagingParent, const std::string& path);
    bool AddFile(int parent, const std::string& name, int stagingParent, const std::string& path);

    const int m_in;
    const std::size_t m_mostOpen;
    const Run m_run;
    const std::string m_pid;
    std::vector<std::string> m_tops;
    std::vector<StagedFile> m_open;
    std::vector<StagedFolder> m_folders;
    bool m_pending = false;
    std::string m_refusal;
};

} // namespace QEL::Util
