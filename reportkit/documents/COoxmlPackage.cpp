/*
 * Reads a whole zip archive into a list of named byte buffers and packs such a list into a new
 * archive. Open fills the list, the part methods look up and change it, and Save writes whatever
 * it holds, so a package can also be built with SetPart alone. No archive stays open between
 * calls. A failed Open or Save returns false and leaves the reason in m_error, which a later
 * success does not clear.
 */
#include "reportkit/documents/COoxmlPackage.h"

#include "foundation/utility/CNoFollowFile.h"

#include <zip.h>

#include <algorithm>
#include <string>

namespace QEL::VY7::Report {

bool COoxmlPackage::Open(const std::filesystem::path& path) {
    // The old content goes first, so a failed open leaves an empty object and not the previous
    // package.
    m_entries.clear();
    m_open = false;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        // Without an archive there is nothing to ask for the error, so the text is built from the
        // code in a local zip_error_t, which must be released.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_error = path.string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    bool ok = true;
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.name == nullptr) {
            ok = false;
            break;
        }
        Entry entry;
        entry.name = stat.name;
        entry.bytes.resize(static_cast<std::size_t>(stat.size));
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) {
            ok = false;
            break;
        }
        // An empty part has nothing to read. Its 0 equals stat.size below, so it is kept as a part
        // with no bytes.
        const zip_int64_t read = entry.bytes.empty() ? 0 : zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size)) {
            ok = false;
            break;
        }
        m_entries.push_back(std::move(entry));
    }
    // The text belongs to the archive and has to be copied before zip_discard frees it.
    if (!ok)
        m_error = path.string() + ": " + zip_strerror(archive);
    zip_discard(archive);
    if (!ok) {
        // Parts read before the failure are dropped, so callers never see half a package.
        m_entries.clear();
        return false;
    }
    m_open = true;
    return true;
}

bool COoxmlPackage::HasPart(const std::string& name) const {
    return Part(name) != nullptr;
}

// Names match exactly, case included. The pointer leads into m_entries, so it must not be used
// after another Open or after a SetPart that adds a part.
const std::string* COoxmlPackage::Part(const std::string& name) const {
    for (const Entry& entry : m_entries)
        if (entry.name == name)
            return &entry.bytes;
    return nullptr;
}

void COoxmlPackage::SetPart(const std::string& name, std::string bytes) {
    // A replaced part keeps its place, so Save writes the parts in the order they were read.
    for (Entry& entry : m_entries)
        if (entry.name == name) {
            entry.bytes = std::move(bytes);
            return;
        }
    m_entries.push_back({name, std::move(bytes)});
}

std::vector<std::string> COoxmlPackage::PartNames() const {
    std::vector<std::string> names;
    for (const Entry& entry : m_entries)
        names.push_back(entry.name);
    return names;
}

// Packed in memory, then written under a fresh name and renamed into place:
// a link put where the document goes is replaced, never written through.
bool COoxmlPackage::Save(const std::filesystem::path& path) {
    zip_error_t error;
    zip_error_init(&error);
    // The source starts with no data and grows as libzip writes to it.
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = memory != nullptr ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    if (archive == nullptr) {
        m_error = path.string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        // zip_open_from_source takes over the source only when it succeeds; after a failure it is
        // still ours to free.
        if (memory != nullptr)
            zip_source_free(memory);
        return false;
    }
    zip_error_fini(&error);
    // Kept past zip_close, which writes the archive into it.
    zip_source_keep(memory);
    bool ok = true;
    for (const Entry& entry : m_entries) {
        // The buffers stay alive until zip_close, which reads them.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        if (source == nullptr || zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The same holds for zip_file_add: a source it did not accept must be freed here.
            if (source != nullptr)
                zip_source_free(source);
            ok = false;
            break;
        }
    }
    // If adding failed, zip_close is not called. If zip_close fails, the archive stays open, so in
    // both cases its error can be read and it must be discarded. The free after that drops the
    // reference kept above.
    if (!ok || zip_close(archive) != 0) {
        m_error = path.string() + ": " + zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(memory);
        return false;
    }
    std::string bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The finished size is known only now, after zip_close has written the archive into the
    // source.
    ok = zip_source_stat(memory, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
         zip_source_open(memory) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(stat.size));
        ok = zip_source_read(memory, bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
        zip_source_close(memory);
    }
    // The error is stored in the source, so it is read before the free.
    if (!ok)
        m_error = path.string() + ": " + zip_error_strerror(zip_source_error(memory));
    zip_source_free(memory);
    std::string why;
    // The target is first touched here, when all packing has succeeded; an earlier failure leaves
    // an existing document as it was.
    if (ok &&
        !QEL::Util::CNoFollowFile::Save(path, bytes, QEL::Util::CNoFollowFile::Existing::Replace, why)) {
        m_error = why;
        ok = false;
    }
    return ok;
}

} // namespace QEL::VY7::Report
