#pragma once
// The update tests' world: a scratch folder with a test CA, a server
// certificate and signing keys, a local HTTPS update server (python3), the
// update list and files it serves, and a sink that records the worker's reports.

#include "acquisition/update/COnlineUpdate.h"

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace QEL::DAq::Update::Test {

struct ListFile {
    std::string path;                   // '/'-joined; directories become "directory" elements
    std::string content;                // served content
    std::string listedContent = "\x01"; // "\x01": same as content; its size and SHA-256 go into the list
    std::string nameOverride{};         // the element text instead of the last component (for bad names)
};

class CUpdateWorld {
public:
    CUpdateWorld();
    ~CUpdateWorld();
    CUpdateWorld(const CUpdateWorld&) = delete;
    CUpdateWorld& operator=(const CUpdateWorld&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path ServedDir() const { return m_root / "www/QEL/VY7"; }
    std::filesystem::path ProgramDir() const { return m_root / "program"; }
    std::filesystem::path DownloadDir() const { return m_root / "download"; }
    std::string Base() const;

    // The XML of a list with these files (and the version).
    static std::string ListXml(const std::string& version, const std::vector<ListFile>& files);
    // Serves `xml` + its SHA-1 (or `trailer`), signed with `key` ("" no
    // signature), and the files' contents.
    void Serve(const std::string& xml, const std::vector<ListFile>& files,
               const std::string& keyFile = "sign.key", const std::string& trailer = {});
    // Serves exactly these list bytes and signature file content.
    void ServeRaw(const std::string& served, const std::string& signature);

    UpdateSettings Settings() const;
    // A fake updater: a script that sets the result byte or not.
    std::filesystem::path FakeUpdater(bool setsResult) const;
    // Makes the program folder unwritable even for root; undone by the destructor.
    void LockProgramFolder();
    std::vector<std::string> Requests() const;

    static std::string Read(const std::filesystem::path& file);
    static void Write(const std::filesystem::path& file, const std::string& bytes);

private:
    std::filesystem::path m_root;
    pid_t m_server = -1;
    int m_port = 0;
    bool m_locked = false;
};

class CRecordingSink : public CIUpdateSink {
public:
    void OnFileInfo(int index, int count, const std::string& name) override;
    void OnProgress(unsigned position) override;
    void OnResult(int code, const std::string& text) override;

    std::vector<int> Results() const;
    std::string LastText() const;
    std::vector<unsigned> Progress() const;
    std::vector<std::string> Files() const;
    int FileInfos() const { return m_fileInfos.load(); }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_results;
    std::string m_text;
    std::vector<unsigned> m_progress;
    std::vector<std::string> m_files;
    std::atomic<int> m_fileInfos{0};
};

} // namespace QEL::DAq::Update::Test
