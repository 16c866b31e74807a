#pragma once
// The online update's list and files, shared by the program and its updater:
// digests, the Ed25519 signature of the list, the checks of the list (result
// codes of the update dialog), the walk of its tree with the path rules, and
// the hand-over file.
//
// The list as served: an XML document directly followed by the 40-character
// hexadecimal SHA-1 of the XML bytes; beside it "<list>.sig", the detached
// Ed25519 signature (64 bytes) over the whole served list. The root element
// carries "version"; "directory" elements (attribute "name") hold the tree;
// every other element is a file: its text is the file name, its attributes
// "size" (bytes), "sha256" (64 hex digits; decides) and "sha1" (kept, decides
// nothing).

#include "acquisition/update/acquisitionupdate_export.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace QEL::DAq::Update {

// Result codes of the worker (the dialog's table).
enum UpdateResult : int {
    kUpdated = 1,
    kVersionRead = 2,
    kNothingToDownload = 3,
    kStoppedByUser = 4,
    kListNotDownloaded = 5,
    kListCheckFailed = 6,
    kListNotParsed = 7,
    kListTreeRefused = 8,
    kFileNotDownloaded = 9,
    kFileWrong = 10,
    kUpdaterFailed = 11,
    kUpdaterNotStarted = 12,
    kNotWritable = 13,
};

inline constexpr std::size_t kSha1TextSize = 40;
inline constexpr std::size_t kSignatureSize = 64;

ACQUISITIONUPDATE_EXPORT std::string Sha1Hex(std::string_view bytes);
ACQUISITIONUPDATE_EXPORT std::string Sha256Hex(std::string_view bytes);
// Empty when the file cannot be read.
ACQUISITIONUPDATE_EXPORT std::string FileSha256Hex(const std::filesystem::path& file);
ACQUISITIONUPDATE_EXPORT bool EqualHex(std::string_view a, std::string_view b);

// Ed25519 over `data` with a PEM public key; false for any other key type.
ACQUISITIONUPDATE_EXPORT bool VerifySignature(const std::string& publicKeyPem, std::string_view data,
                                              std::string_view signature);
// Ed25519 signature (64 bytes) with a PEM private key; empty on failure.
ACQUISITIONUPDATE_EXPORT std::string Sign(const std::string& privateKeyPem, std::string_view data);

// One file component of the list: not empty, not "." or "..", no '/', '\\',
// ':' or control characters.
ACQUISITIONUPDATE_EXPORT bool IsSafeComponent(std::string_view name);
// Whether `path` (made absolute, links resolved as far as they exist) lies
// strictly below the resolved `folder`.
ACQUISITIONUPDATE_EXPORT bool LiesUnder(const std::filesystem::path& path,
                                        const std::filesystem::path& folder);

struct UpdateFileItem {
    std::string sha1;
    std::string sha256;
    std::string relativePath; // components joined by '/', no leading separator
    std::uint64_t size = 0;
    std::string FileName() const;
};

// Checks a served list: signature first (kListCheckFailed when missing or
// wrong, or without a key), then the SHA-1 trailer (kListCheckFailed), then
// parses the XML into `document` (kListNotParsed). 0 when it passes; `xml`
// receives the XML bytes.
ACQUISITIONUPDATE_EXPORT int CheckList(const std::string& served, const std::string& signature,
                                       const std::string& publicKeyPem, pugi::xml_document& document,
                                       std::string& xml);
// The root's "version" attribute (empty when absent).
ACQUISITIONUPDATE_EXPORT std::string ListVersion(const pugi::xml_document& document);

// Walks the tree: every entry, with its folders created under both folders
// when `createFolders`. Only entries that differ from the installed file
// (missing, other size, other SHA-256) are listed unless `all`. 0, or
// kListTreeRefused for an unsafe name, a missing size or SHA-256, a path
// outside a folder or a folder that cannot be created.
ACQUISITIONUPDATE_EXPORT int CollectFiles(const pugi::xml_document& document,
                                          const std::filesystem::path& programDir,
                                          const std::filesystem::path& downloadDir, bool createFolders,
                                          bool all, std::vector<UpdateFileItem>& items);

// The progress total: the sum of the sizes, 1 when that is 0.
ACQUISITIONUPDATE_EXPORT std::uint64_t ProgressTotal(const std::vector<UpdateFileItem>& items);

// The hand-over file between the program and its updater (integers 32-bit
// little-endian): 0: 1; 4: total length; 8: result byte (0; the updater sets
// it nonzero on success); 12-39: 0; 40: program folder, download folder and
// temporary folder, each UTF-16LE with a 16-bit 0; then the list's XML bytes,
// then its 40-character SHA-1 and the 64-byte signature.
struct Handover {
    std::filesystem::path programDir;
    std::filesystem::path downloadDir;
    std::filesystem::path tmpDir;
    std::string xml;
    std::string sha1Text;
    std::string signature;
    std::uint8_t result = 0;
};
inline constexpr std::size_t kHandoverResultOffset = 8;
inline constexpr std::size_t kHandoverFoldersOffset = 40;

ACQUISITIONUPDATE_EXPORT std::string EncodeHandover(const Handover& handover);
// False for a block that is not well formed.
ACQUISITIONUPDATE_EXPORT bool DecodeHandover(std::string_view block, Handover& handover);

} // namespace QEL::DAq::Update
