#pragma once
// A night being recorded, known to every program of the machine: while the
// acquisition records into a record folder it holds an flock on the file
// "Recording.lock" in that folder. The kernel drops the lock when the holder
// ends, also when it crashes; a clean end removes the file as well. Programs
// that would delete, replace, analyse or send a study ask first. Under
// another file name the same lock guards other work on a folder that only
// one program may do at a time (an automatic analysis of an analysis).

#include "buffer/buffer_export.h"

#include <filesystem>

namespace QEL::VY7::Buffer {

class BUFFER_EXPORT CRecordingLock {
public:
    static constexpr const char* kFileName = "Recording.lock";

    CRecordingLock() = default;
    // The lock of the file `fileName` in the folder.
    explicit CRecordingLock(const char* fileName) : m_fileName(fileName) {}
    ~CRecordingLock();
    CRecordingLock(const CRecordingLock&) = delete;
    CRecordingLock& operator=(const CRecordingLock&) = delete;

    // Takes the lock of the record folder (which must exist). True when this
    // object holds it now; false when another holder has it or the lock file
    // cannot be made. A held lock of another folder is released first.
    bool Acquire(const std::filesystem::path& recordFolder);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // After an Acquire that failed: true when another holder has the lock,
    // false when the lock file could not be made.
    bool WasBusy() const { return m_busy; }

    // True while a program (this one included) holds the lock of the folder;
    // false for an empty path.
    static bool IsBeingRecorded(const std::filesystem::path& recordFolder);
    // True when the folder's lock file is left and nobody holds it: the
    // night's recording ended without its clean end (the acquisition was
    // killed or crashed).
    static bool WasInterrupted(const std::filesystem::path& recordFolder);

private:
    enum class FileState { Missing, Held, Left };
    static FileState StateOf(const std::filesystem::path& recordFolder);

    const char* m_fileName = kFileName;
    std::filesystem::path m_file;
    int m_fd = -1;
    bool m_busy = false;
};

} // namespace QEL::VY7::Buffer
