/*
 * Gives each test a world of its own: a temporary folder tree, an HTTPS server in a child process,
 * keys and certificates, and scripts that play the updater. The constructor starts the server and
 * learns its port, from which Settings() builds the addresses. ListXml turns a set of files into
 * the list's XML; Serve adds the trailer, signs the result and writes list, signature and files
 * where the server finds them, so a later call replaces the earlier list. CRecordingSink keeps
 * what the work reports, under a mutex because reports may come from another thread.
 */
#include "UpdateTestSupport.h"

#include "acquisition/update/UpdateList.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace QEL::DAq::Update::Test {

namespace fs = std::filesystem;

namespace {

// Folders are sorted by name through the map, while files keep the order in which they were given.
struct Node {
    std::map<std::string, Node> folders;
    std::vector<std::string> files; // ready-made elements
};

// Writes the folders before the node's own files, so document order can differ from the order
// given: "a.dll", "bin/b.dll" comes out as bin/b.dll, a.dll. Names go in without XML escaping and
// must not contain markup characters.
void Emit(const Node& node, std::string& out) {
    for (const auto& [name, folder] : node.folders) {
        out += "<directory name=\"" + name + "\">";
        Emit(folder, out);
        out += "</directory>";
    }
    for (const std::string& file : node.files)
        out += file;
}

// The certificates and keys, made once per test program by openssl.
fs::path SharedFixtures() {
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / ("update-fixtures-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string make =
            std::string("sh '") + UPDATE_TEST_TOOLS + "/make_update_fixtures.sh' '" + dir.string() + "'";
        EXPECT_EQ(std::system(make.c_str()), 0) << "openssl made the fixtures";
        // std::atexit takes a plain function, so the lambda cannot capture `dir` and builds the
        // same path again from the process id.
        std::atexit([] {
            std::error_code error;
            fs::remove_all(fs::temp_directory_path() / ("update-fixtures-" + std::to_string(::getpid())),
                           error);
        });
        return dir;
    }();
    return folder;
}

} // namespace

CUpdateWorld::CUpdateWorld() {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter the worlds within
    // one program. A folder left by an earlier process with the same id is cleared first.
    m_root = fs::temp_directory_path() /
             ("update-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(m_root);
    fs::create_directories(ServedDir() / "Acquisition");
    fs::create_directories(ProgramDir());
    fs::create_directories(DownloadDir());
    for (const char* name : {"ca.pem", "server.pem", "server.key", "sign.key", "sign.pub", "other.key"})
        fs::copy_file(SharedFixtures() / name, m_root / name);

    // The pipe becomes the child's standard output, through which the server tells the port it
    // listens on.
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    m_server = ::fork();
    if (m_server == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        const std::string script = std::string(UPDATE_TEST_TOOLS) + "/update_server.py";
        const std::string www = (m_root / "www").string();
        const std::string cert = (m_root / "server.pem").string();
        const std::string key = (m_root / "server.key").string();
        ::execlp("python3", "python3", script.c_str(), www.c_str(), cert.c_str(), key.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // Blocks until the server has printed its port. The parent's write end is closed before this,
    // so a child that dies early gives end of file here instead of an endless wait.
    std::FILE* pipe = ::fdopen(out[0], "r");
    if (pipe == nullptr || std::fscanf(pipe, "%d", &m_port) != 1)
        ADD_FAILURE() << "the update server did not start";
    if (pipe != nullptr)
        std::fclose(pipe);
}

CUpdateWorld::~CUpdateWorld() {
    // A failed fork leaves -1, and kill with -1 would signal every process the user may signal.
    if (m_server > 0) {
        ::kill(m_server, SIGTERM);
        ::waitpid(m_server, nullptr, 0);
    }
    // The immutable flag must go first; while it is set, neither the permissions nor the contents
    // of the folder can be changed.
    if (m_locked)
        std::system(("chattr -i '" + ProgramDir().string() + "' 2>/dev/null").c_str());
    std::error_code error;
    fs::permissions(ProgramDir(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_root, error);
}

std::string CUpdateWorld::Base() const {
    return "https://127.0.0.1:" + std::to_string(m_port) + "/QEL/VY7";
}

std::string CUpdateWorld::ListXml(const std::string& version, const std::vector<ListFile>& files) {
    Node root;
    for (const ListFile& file : files) {
        Node* node = &root;
        std::string rest = file.path;
        // Takes one folder off the front in each turn: "bin/new.dll" goes into the node "bin" and
        // leaves "new.dll" as the name.
        for (auto slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
            node = &node->folders[rest.substr(0, slash)];
            rest = rest.substr(slash + 1);
        }
        // The one-character text "\x01" means that the list tells the truth about the content. An
        // empty text could not serve as that mark, as it is itself a possible content.
        const std::string& listed = file.listedContent == "\x01" ? file.content : file.listedContent;
        // Replaces the last part alone; folders taken from the path stay.
        const std::string name = file.nameOverride.empty() ? rest : file.nameOverride;
        node->files.push_back("<file sha1=\"" + Sha1Hex(listed) + "\" size=\"" +
                              std::to_string(listed.size()) + "\" sha256=\"" + Sha256Hex(listed) + "\">" +
                              name + "</file>");
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><update version=\"" + version + "\">";
    Emit(root, xml);
    xml += "</update>";
    return xml;
}

void CUpdateWorld::Serve(const std::string& xml, const std::vector<ListFile>& files,
                         const std::string& keyFile, const std::string& trailer) {
    // The signature covers the XML and the trailer together, so a wrong trailer given by a test is
    // still rightly signed and fails at the SHA-1 step.
    const std::string served = xml + (trailer.empty() ? Sha1Hex(xml) : trailer);
    const std::string signature = keyFile.empty() ? std::string() : Sign(Read(m_root / keyFile), served);
    ServeRaw(served, signature);
    for (const ListFile& file : files) {
        // A path with ".." would be written outside the served folder, and a file with a replaced
        // name is in the list just to be refused, so neither is put on the server.
        if (file.path.find("..") != std::string::npos || !file.nameOverride.empty())
            continue;
        const fs::path target = ServedDir() / "Acquisition" / file.path;
        fs::create_directories(target.parent_path());
        Write(target, file.content);
    }
}

void CUpdateWorld::ServeRaw(const std::string& served, const std::string& signature) {
    Write(ServedDir() / "verinfo", served);
    std::error_code error;
    // An old signature is removed first; otherwise an unsigned list would lie beside the one from
    // the call before. The error code lets the first call pass, when there is none.
    fs::remove(ServedDir() / "verinfo.sig", error);
    if (!signature.empty())
        Write(ServedDir() / "verinfo.sig", signature);
}

UpdateSettings CUpdateWorld::Settings() const {
    UpdateSettings settings;
    settings.listUrl = Base() + "/verinfo";
    settings.rootUrl = Base() + "/Acquisition";
    settings.programDir = ProgramDir();
    settings.downloadDir = DownloadDir();
    settings.tmpDir = m_root / "tmp";
    settings.publicKeyFile = m_root / "sign.pub";
    settings.caFile = m_root / "ca.pem";
    settings.updater = FakeUpdater(true);
    return settings;
}

fs::path CUpdateWorld::FakeUpdater(bool setsResult) const {
    const fs::path script = m_root / (setsResult ? "updater-ok.sh" : "updater-silent.sh");
    // Writes the single byte 1 at offset 8 of the hand-over file, the result byte. Without
    // conv=notrunc dd would cut the file off there and lose the folders and the list.
    Write(script, setsResult
                      ? "#!/bin/sh\nprintf '\\001' | dd of=\"$1\" bs=1 seek=8 conv=notrunc 2>/dev/null\n"
                      : "#!/bin/sh\nexit 0\n");
    fs::permissions(script, fs::perms(0755));
    return script;
}

void CUpdateWorld::LockProgramFolder() {
    fs::permissions(ProgramDir(), fs::perms(0555));
    // Root may write in spite of the mode bits, so the folder is made immutable as well, and
    // m_locked has the destructor undo it.
    if (::geteuid() == 0) {
        m_locked = true;
        std::system(("chattr +i '" + ProgramDir().string() + "' 2>/dev/null").c_str());
    }
}

std::vector<std::string> CUpdateWorld::Requests() const {
    std::vector<std::string> lines;
    std::istringstream in(Read(m_root / "requests.log"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// A file that cannot be opened reads as empty, so Requests() gives no lines before the log exists.
std::string CUpdateWorld::Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CUpdateWorld::Write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CRecordingSink::OnFileInfo(int index, int count, const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_files.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + name);
    ++m_fileInfos;
}

void CRecordingSink::OnProgress(unsigned position) {
    std::lock_guard lock(m_mutex);
    m_progress.push_back(position);
}

void CRecordingSink::OnResult(int code, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_results.push_back(code);
    // Just the text of the latest result is kept, while the codes pile up in order.
    m_text = text;
}

// Hands out a copy made under the lock, so the caller can compare it while the worker goes on
// reporting; the other getters do the same.
std::vector<int> CRecordingSink::Results() const {
    std::lock_guard lock(m_mutex);
    return m_results;
}

std::string CRecordingSink::LastText() const {
    std::lock_guard lock(m_mutex);
    return m_text;
}

std::vector<unsigned> CRecordingSink::Progress() const {
    std::lock_guard lock(m_mutex);
    return m_progress;
}

std::vector<std::string> CRecordingSink::Files() const {
    std::lock_guard lock(m_mutex);
    return m_files;
}

} // namespace QEL::DAq::Update::Test
