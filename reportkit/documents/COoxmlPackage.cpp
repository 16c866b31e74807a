#include "reportkit/documents/COoxmlPackage.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace QEL::VY7::Report {

bool COoxmlPackage::Open(const std::filesystem::path& path) {
    m_entries.clear();
    m_open = false;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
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
        const zip_int64_t read = entry.bytes.empty() ? 0 : zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size)) {
            ok = false;
            break;
        }
        m_entries.push_back(std::move(entry));
    }
    if (!ok)
        m_error = path.string() + ": " + zip_strerror(archive);
    zip_discard(archive);
    if (!ok) {
        m_entries.clear();
        return false;
    }
    m_open = true;
    return true;
}

bool COoxmlPackage::HasPart(const std::string& name) const {
    return Part(name) != nullptr;
}

const std::string* COoxmlPackage::Part(const std::string& name) const {
    for (const Entry& entry : m_entries)
        if (entry.name == name)
            return &entry.bytes;
    return nullptr;
}

void COoxmlPackage::SetPart(const std::string& name, std::string bytes) {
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

bool COoxmlPackage::Save(const std::filesystem::path& path) {
    const std::filesystem::path temp =
        path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    int code = 0;
    zip_t* archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_error = temp.string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    bool ok = true;
    for (const Entry& entry : m_entries) {
        // The buffers stay alive until zip_close, which reads them.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        if (source == nullptr || zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source != nullptr)
                zip_source_free(source);
            ok = false;
            break;
        }
    }
    if (!ok || zip_close(archive) != 0) {
        m_error = temp.string() + ": " + zip_strerror(archive);
        zip_discard(archive);
        std::filesystem::remove(temp, ignored);
        return false;
    }
    std::filesystem::rename(temp, path, ignored);
    if (ignored) {
        m_error = path.string() + ": " + ignored.message();
        std::filesystem::remove(temp, ignored);
        return false;
    }
    return true;
}

} // namespace QEL::VY7::Report
