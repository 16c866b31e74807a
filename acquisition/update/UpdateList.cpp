/*
 * Proves the served update list, turns it into the files to fetch, and packs or unpacks the block
 * handed to the updater. CheckList comes first: it verifies the signature, then the SHA-1 text at
 * the end of the list, and only then parses the XML. CollectFiles walks that document, refuses the
 * whole list at the first bad entry, and keeps the files whose installed copy differs in size or
 * SHA-256. EncodeHandover and DecodeHandover must agree byte for byte on one layout. The hash
 * helpers answer a failure with an empty string, which EqualHex matches with nothing.
 */
#include "acquisition/update/UpdateList.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

namespace QEL::DAq::Update {

namespace fs = std::filesystem;

namespace {

// The root is walked at depth 0, so 32 directories may be nested below it; the 33rd is refused.
// This bounds the recursion of Walk.
constexpr int kMaxDepth = 32;

// Writes the high half of each byte first: 0xA3 becomes "a3".
std::string Hex(const unsigned char* digest, unsigned size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned i = 0; i < size; ++i) {
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 0x0F]);
    }
    return text;
}

std::string Digest(const EVP_MD* md, std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, md, nullptr) != 1)
        return {};
    return Hex(digest, size);
}

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

// The BIO reads straight from `pem` without copying it, and is freed as soon as the key is parsed.
// Only Ed25519 keys pass, since VerifySignature and Sign name no digest and expect the fixed
// signature size. Null stands for both an unreadable key and one of another type.
KeyPtr ReadKey(const std::string& pem, bool isPrivate) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr)
        return nullptr;
    EVP_PKEY* key = isPrivate ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr)
                              : PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    KeyPtr owned(key);
    if (owned && EVP_PKEY_get_id(owned.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return owned;
}

bool IsHex(std::string_view text, std::size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

// Accepts plain decimal digits only, without sign or blanks. Nineteen digits are at most
// 9999999999999999999, which fits in 64 bits, so the loop cannot overflow. "120" builds up as 1,
// 12, 120. After a failure `size` may hold a partial value.
bool ParseSize(const char* text, std::uint64_t& size) {
    if (text == nullptr || *text == 0 || std::strlen(text) > 19)
        return false;
    size = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        size = size * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    return true;
}

// The size is compared first because it is cheap; the file is hashed only when the sizes agree. A
// missing or unreadable file counts as different and is therefore listed for download.
bool SameFile(const fs::path& file, const UpdateFileItem& item) {
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    const auto length = fs::file_size(file, error);
    if (error || length != item.size)
        return false;
    return EqualHex(FileSha256Hex(file), item.sha256);
}

bool MakeFolder(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    // create_directories also returns false when the folder already exists, for instance made by
    // another process since the test above; the second look accepts that.
    return fs::create_directories(folder, error) || fs::is_directory(folder, error);
}

// Goes depth first, with `path` as the folder reached so far: "a.dll" inside directory "bin"
// becomes "bin/a.dll". An element with any name other than "directory" is taken as a file. The
// first nonzero result ends the walk at all levels; folders made up to then stay on disk.
int Walk(const pugi::xml_node& node, const std::string& path, int depth, const fs::path& programDir,
         const fs::path& downloadDir, bool createFolders, bool all, std::vector<UpdateFileItem>& items) {
    if (depth > kMaxDepth)
        return kListTreeRefused;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), "directory") == 0) {
            const std::string name = child.attribute("name").as_string();
            if (!IsSafeComponent(name))
                return kListTreeRefused;
            const std::string inner = path.empty() ? name : path + "/" + name;
            // The name test looks at one component's text; this one resolves the path on disk, so
            // a link inside either folder that leads elsewhere is refused before anything is
            // created.
            if (!LiesUnder(programDir / inner, programDir) || !LiesUnder(downloadDir / inner, downloadDir))
                return kListTreeRefused;
            if (createFolders && (!MakeFolder(programDir / inner) || !MakeFolder(downloadDir / inner)))
                return kListTreeRefused;
            if (const int result =
                    Walk(child, inner, depth + 1, programDir, downloadDir, createFolders, all, items);
                result != 0)
                return result;
            continue;
        }
        UpdateFileItem item;
        // The file name is the element's text, taken untrimmed. A line break around it is a
        // control character, so IsSafeComponent refuses the list.
        const std::string name = child.child_value();
        if (!IsSafeComponent(name))
            return kListTreeRefused;
        item.relativePath = path.empty() ? name : path + "/" + name;
        item.sha1 = child.attribute("sha1").as_string();
        item.sha256 = child.attribute("sha256").as_string();
        // A missing size attribute arrives as null, which ParseSize refuses. The sha1 attribute is
        // carried along unchecked; comparison uses the SHA-256.
        if (!IsHex(item.sha256, 64) || !ParseSize(child.attribute("size").as_string(nullptr), item.size))
            return kListTreeRefused;
        if (!LiesUnder(programDir / item.relativePath, programDir) ||
            !LiesUnder(downloadDir / item.relativePath, downloadDir))
            return kListTreeRefused;
        if (all || !SameFile(programDir / item.relativePath, item))
            items.push_back(std::move(item));
    }
    return 0;
}

// Lowest byte first whatever the machine's own order: 0x0102 is stored as 02 01 00 00. `out` must
// already reach four bytes past `at`.
void PutU32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(std::string_view in, std::size_t at) {
    std::uint32_t value = 0;
    // The step through unsigned char matters: a byte such as 0x80 in a signed char would be
    // widened with ones and spoil the higher bytes.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

// Stores 16-bit units, low byte first, ended by a zero unit: "A" becomes 41 00 00 00. GetUtf16
// finds the end of the text by that zero unit alone.
void PutUtf16(std::string& out, const std::string& utf8) {
    const std::u16string wide = fs::path(utf8).u16string();
    for (char16_t c : wide) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

// Leaves `at` just behind the terminator, ready for the next string. Without a terminator in the
// block it returns false and `path` keeps its value; a single left-over byte is not read.
bool GetUtf16(std::string_view in, std::size_t& at, fs::path& path) {
    std::u16string wide;
    while (at + 1 < in.size()) {
        const auto c = static_cast<char16_t>(static_cast<unsigned char>(in[at]) |
                                             (static_cast<unsigned char>(in[at + 1]) << 8));
        at += 2;
        if (c == 0) {
            path = fs::path(wide);
            return true;
        }
        wide.push_back(c);
    }
    return false;
}

} // namespace

std::string Sha1Hex(std::string_view bytes) {
    return Digest(EVP_sha1(), bytes);
}

std::string Sha256Hex(std::string_view bytes) {
    return Digest(EVP_sha256(), bytes);
}

// Hashes in blocks of 64 KiB, so large files need little memory. A file of length zero yields the
// hash of no bytes; the empty string is returned only on failure.
std::string FileSha256Hex(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    ContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    std::vector<char> block(1 << 16);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // still belong to the hash; gcount tells how many there are.
        if (in.gcount() > 0)
            EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
        return {};
    return Hex(digest, size);
}

// Upper and lower case count as equal. Two empty strings do not, so a hash that could not be
// computed never passes as a match.
bool EqualHex(std::string_view a, std::string_view b) {
    return a.size() == b.size() && !a.empty() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool VerifySignature(const std::string& publicKeyPem, std::string_view data, std::string_view signature) {
    if (signature.size() != kSignatureSize)
        return false;
    const KeyPtr key = ReadKey(publicKeyPem, false);
    ContextPtr context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL returns 0 for a wrong signature and may return a negative value for other errors, so
    // only exactly 1 counts as success.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

std::string Sign(const std::string& privateKeyPem, std::string_view data) {
    const KeyPtr key = ReadKey(privateKeyPem, true);
    ContextPtr context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    std::string signature(kSignatureSize, '\0');
    // In: the room in the buffer; out: the bytes written, to which the string is then cut.
    std::size_t length = signature.size();
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        return {};
    signature.resize(length);
    return signature;
}

// Refuses separators and the colon, so that a name stays one component and cannot carry a drive.
// Bytes are compared unsigned: UTF-8 bytes from 0x80 up would be negative in a signed char and be
// refused as control characters.
bool IsSafeComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F;
    });
}

// weakly_canonical resolves links in the part that exists and tidies the rest by text, so files
// not yet downloaded can be tested too. For folder "/p", "/p/a/../../q" becomes "/q", relative
// "../q", and is refused. The folder itself does not count as lying under it.
bool LiesUnder(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path base = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error)
        return false;
    const fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error)
        return false;
    const fs::path relative = full.lexically_relative(base);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

std::string UpdateFileItem::FileName() const {
    const auto slash = relativePath.rfind('/');
    return slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
}

int CheckList(const std::string& served, const std::string& signature, const std::string& publicKeyPem,
              pugi::xml_document& document, std::string& xml) {
    // Nothing of the list is read before its signature holds.
    if (publicKeyPem.empty() || !VerifySignature(publicKeyPem, served, signature))
        return kListCheckFailed;
    if (served.size() < kSha1TextSize)
        return kListCheckFailed;
    // `served` is the XML followed by its SHA-1 in hex, and the signature covers both. With 1040
    // bytes and 40 of hash text, the XML is the first 1000. It goes back to the caller as exact
    // text, not rebuilt from the document.
    xml = served.substr(0, served.size() - kSha1TextSize);
    if (!EqualHex(Sha1Hex(xml), std::string_view(served).substr(xml.size())))
        return kListCheckFailed;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed || !document.document_element())
        return kListNotParsed;
    return 0;
}

std::string ListVersion(const pugi::xml_document& document) {
    return document.document_element().attribute("version").as_string();
}

// Either the whole list is accepted or `items` ends empty, so a caller does not see part of a
// refused list.
int CollectFiles(const pugi::xml_document& document, const fs::path& programDir, const fs::path& downloadDir,
                 bool createFolders, bool all, std::vector<UpdateFileItem>& items) {
    items.clear();
    const pugi::xml_node root = document.document_element();
    if (!root)
        return kListTreeRefused;
    const int result = Walk(root, "", 0, programDir, downloadDir, createFolders, all, items);
    if (result != 0)
        items.clear();
    return result;
}

std::uint64_t ProgressTotal(const std::vector<UpdateFileItem>& items) {
    std::uint64_t total = 0;
    for (const UpdateFileItem& item : items)
        total += item.size;
    // Gives 1 for an empty list or files of size zero, so the total can serve as a divisor.
    return total == 0 ? 1 : total;
}

// Layout: a header with format number 1, total size and result byte, three zero-ended folders, the
// XML, its SHA-1 text and the signature. The last two have no stored length, so they must have
// exactly kSha1TextSize and kSignatureSize bytes, or DecodeHandover cuts in the wrong places.
std::string EncodeHandover(const Handover& handover) {
    std::string block(kHandoverFoldersOffset, '\0');
    PutU32(block, 0, 1);
    block[kHandoverResultOffset] = static_cast<char>(handover.result);
    PutUtf16(block, handover.programDir.string());
    PutUtf16(block, handover.downloadDir.string());
    PutUtf16(block, handover.tmpDir.string());
    block += handover.xml;
    block += handover.sha1Text;
    block += handover.signature;
    // Written last, since the total is known only after everything has been appended.
    PutU32(block, 4, static_cast<std::uint32_t>(block.size()));
    return block;
}

bool DecodeHandover(std::string_view block, Handover& handover) {
    // The 6 is the least the folders can take: three empty strings of one two-byte terminator
    // each. The length test stands first because both GetU32 calls read without checking.
    if (block.size() < kHandoverFoldersOffset + 6 + kSha1TextSize + kSignatureSize || GetU32(block, 0) != 1 ||
        GetU32(block, 4) != block.size())
        return false;
    handover.result = static_cast<std::uint8_t>(block[kHandoverResultOffset]);
    std::size_t at = kHandoverFoldersOffset;
    if (!GetUtf16(block, at, handover.programDir) || !GetUtf16(block, at, handover.downloadDir) ||
        !GetUtf16(block, at, handover.tmpDir))
        return false;
    const std::size_t tail = kSha1TextSize + kSignatureSize;
    // The folders may have run into the space of the hash and signature; without this test the
    // unsigned subtraction below would wrap round.
    if (block.size() < at + tail)
        return false;
    // The XML is what lies between the folders and the tail: with `at` 200, a block of 1304 and a
    // tail of 104, it has 1000 bytes. Decoding only splits the block; CheckList wants xml and
    // sha1Text joined again, as they were served.
    handover.xml = std::string(block.substr(at, block.size() - at - tail));
    handover.sha1Text = std::string(block.substr(block.size() - tail, kSha1TextSize));
    handover.signature = std::string(block.substr(block.size() - kSignatureSize));
    return true;
}

} // namespace QEL::DAq::Update
