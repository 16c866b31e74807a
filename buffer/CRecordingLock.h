#pragma once
// A night being recorded, known to every program of the machine: while the
// acquisition records into a record folder it holds an flock on the file
// "Recording.lock" in that folder. The kernel drops the lock when the holder
// ends, also when it crashes; a clean end removes the file as well. Programs
// that would delete, replace, analyse or send a study ask first. Under
// another file name the same lock guards other work on a folder that only
// one program may do at a time (an automatic analysis of an analysis).
//
// A lock is held or it is not: a lock file nobody holds never stands in the
// way, whoever made it and whatever its mode (the lock is taken through a
// read-only descriptor where this user may not write the file). What stands
// at the lock's path that is no plain file (a link, a folder, a FIFO) can
// hold no lock anybody could ask, so it counts as held.

#include "buffer/buffer_export.h"

#include <filesystem>
#include <string>

namespace QEL::VY7::Buffer {

class BUFFER_EXPORT CRecordingLock {
public:
    static constexpr const char* kFileName = "Recording.lock";

    // Why an Acquire failed.
    enum class Refusal {
        None,
        Busy,         // another holder has the lock
        CannotCreate, // there is no lock file and the folder takes none (read-only, missing, full)
        CannotOpen,   // the lock file is there but cannot be opened, or is no plain file
    };

    // What Keep found.
    enum class Hold {
        Kept,       // the path still names the file held
        TakenAgain, // the file held was moved or removed; the lock is held on the path again
        Lost,       // it was, and the path cannot be held now (see GetProblem)
    };

    CRecordingLock() = default;
    // The lock of the file `fileName` in the folder.
    explicit CRecordingLock(const char* fileName) : m_fileName(fileName) {}
    ~CRecordingLock();
    CRecordingLock(const CRecordingLock&) = delete;
    CRecordingLock& operator=(const CRecordingLock&) = delete;

    // Takes the lock of the record folder (which must exist). True when this
    // object holds it now; false with GetRefusal and GetProblem saying why. A
    // held lock of another folder is released first.
    bool Acquire(const std::filesystem::path& recordFolder);
    // Removes the lock file when its path still names the file held, then
    // lets go of the lock.
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // While held: whether the lock's path still names the file held. When it
    // no longer does, the lock is taken on the path again, so that the
    // others keep seeing it held. Lost when nothing is held.
    Hold Keep();
    Refusal GetRefusal() const { return m_refusal; }
    // The refusal in words for the log: the file or folder and what is wrong
    // with it (for Busy, whether the other holds it under a shared lock).
    const std::string& GetProblem() const { return m_problem; }

    // True while a program (this one included) holds the lock of the folder,
    // and while its path holds no plain file or one that cannot be asked;
    // false for an empty path.
    static bool IsBeingRecorded(const std::filesystem::path& recordFolder);

    // Why IsBeingRecorded holds.
    enum class Holder {
        None,       // it does not: no lock file, or one nobody holds
        Program,    // a program holds the lock: the night is being recorded
        CannotTell, // this user cannot open or lock the file, or no plain file stands at its path
    };
    // The holder of the folder's lock; `why`, when given, gets it in words
    // naming the lock file (empty for None).
    static Holder HolderOf(const std::filesystem::path& recordFolder, std::string* why = nullptr);
    // True when the folder's lock file is left and nobody holds it: the
    // night's recording ended without its clean end (the acquisition was
    // killed or crashed), or the file was put there by hand.
    static bool WasInterrupted(const std::filesystem::path& recordFolder);

private:
    enum class FileState { Missing, Held, Left };
    static FileState StateOf(const std::filesystem::path& recordFolder, Holder* holder = nullptr,
                             std::string* why = nullptr);
    // The lock file `file` opened (made when missing) as this user may open
    // it; -1 with the refusal set, or kGone when it went away meanwhile.
    int OpenLockFile(const std::filesystem::path& file);
    bool Refuse(Refusal refusal, std::string problem);

    static constexpr int kGone = -2;

    const char* m_fileName = kFileName;
    std::filesystem::path m_file;
    int m_fd = -1;
    Refusal m_refusal = Refusal::None;
    std::string m_problem;
};

} // namespace QEL::VY7::Buffer
