// The acquisition's updater: installs the files the program downloaded.
//
//   Update [--public-key FILE] HANDOVER
//
// HANDOVER is the program's hand-over file. The list in it is proved again
// (signature with the public key shipped beside this program, or FILE; the
// SHA-1 trailer), every listed file is checked by size and SHA-256 (the
// downloaded copy, or the installed one when nothing was downloaded), every
// path must lie inside its folder, and only then are the downloaded files put
// in place, each through a temporary file and a rename. On success the
// result byte of the hand-over file is set. Runs with the user's rights.

#include "acquisition/update/UpdateList.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::DAq::Update;

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "Update: %s\n", message.c_str());
    return 1;
}

bool ReadFile(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

fs::path OwnFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path(".") : self.parent_path();
}

bool Matches(const fs::path& file, const UpdateFileItem& item) {
    std::error_code error;
    return fs::is_regular_file(file, error) && fs::file_size(file, error) == item.size &&
           EqualHex(FileSha256Hex(file), item.sha256);
}

// Copies `from` over `to` through a temporary file beside `to`.
bool Install(const fs::path& from, const fs::path& to) {
    std::error_code error;
    const fs::path temporary = to.parent_path() / ("." + to.filename().string() + ".update");
    fs::remove(temporary, error);
    if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error))
        return false;
    const auto kept = fs::status(to, error);
    fs::permissions(temporary, fs::exists(kept) ? kept.permissions() : fs::perms(0644), error);
    fs::rename(temporary, to, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool SetResult(const fs::path& handoverFile) {
    const int fd = ::open(handoverFile.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const unsigned char one = 1;
    const bool written =
        ::pwrite(fd, &one, 1, static_cast<off_t>(kHandoverResultOffset)) == 1 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    fs::path keyFile = OwnFolder() / "update-key.pem";
    fs::path handoverFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--public-key" && i + 1 < argc)
            keyFile = argv[++i];
        else if (handoverFile.empty())
            handoverFile = arg;
        else
            return Fail("usage: Update [--public-key FILE] HANDOVER");
    }
    if (handoverFile.empty())
        return Fail("usage: Update [--public-key FILE] HANDOVER");

    std::string block;
    Handover handover;
    if (!ReadFile(handoverFile, block) || !DecodeHandover(block, handover))
        return Fail("the hand-over file cannot be read");
    std::string key;
    if (!ReadFile(keyFile, key))
        return Fail("no public key at " + keyFile.string());
    pugi::xml_document document;
    std::string xml;
    if (CheckList(handover.xml + handover.sha1Text, handover.signature, key, document, xml) != 0)
        return Fail("the update list is not proved");

    std::vector<UpdateFileItem> items;
    if (CollectFiles(document, handover.programDir, handover.downloadDir, false, true, items) != 0)
        return Fail("the update list names a path outside the folders");
    std::vector<const UpdateFileItem*> toInstall;
    for (const UpdateFileItem& item : items) {
        const fs::path fetched = handover.downloadDir / item.relativePath;
        std::error_code error;
        if (fs::exists(fetched, error)) {
            if (!Matches(fetched, item))
                return Fail("downloaded file differs from the list: " + item.relativePath);
            toInstall.push_back(&item);
        } else if (!Matches(handover.programDir / item.relativePath, item)) {
            return Fail("file neither downloaded nor installed: " + item.relativePath);
        }
    }
    for (const UpdateFileItem* item : toInstall) {
        const fs::path target = handover.programDir / item->relativePath;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (!Install(handover.downloadDir / item->relativePath, target))
            return Fail("cannot install " + item->relativePath);
    }
    if (!SetResult(handoverFile))
        return Fail("cannot report the result");
    return 0;
}
