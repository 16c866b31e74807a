#include "plugins/edf/core/CEdfRecordReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace QEL::VY7::EDF {

namespace {

constexpr int kFixedHeaderBytes = 256;
constexpr int kMaxSignals = 4096;
// Header bytes per signal before its samples-per-record field: label 16,
// transducer 80, dimension 8, physical and digital limits 4 x 8, prefilter 80.
constexpr int kBytesBeforeSamplesField = 216;

std::string Field(const std::vector<unsigned char>& header, std::size_t at, std::size_t width) {
    std::string text(reinterpret_cast<const char*>(header.data()) + at, width);
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool Integer(const std::string& text, std::int64_t& value) {
    if (text.empty())
        return false;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(begin, text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ReadAll(int fd, unsigned char* into, std::size_t bytes, off_t at) {
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, into, bytes, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        bytes -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

} // namespace

std::vector<int> EdfRecordLayout::DataSignals() const {
    std::vector<int> data;
    const std::string annotations = bytesPerSample == 3 ? "BDF Annotations" : "EDF Annotations";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!(plus && labels[i] == annotations))
            data.push_back(static_cast<int>(i));
    }
    return data;
}

std::int64_t EdfRecordLayout::RecordsInFile() const {
    if (recordBytes <= 0 || fileBytes <= headerBytes)
        return 0;
    return (fileBytes - headerBytes) / recordBytes;
}

bool CEdfRecordReader::ReadLayout(const std::filesystem::path& file, EdfRecordLayout& layout,
                                  std::string& problem) {
    layout = {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat st {};
    std::vector<unsigned char> header(kFixedHeaderBytes);
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAll(fd, header.data(), header.size(), 0);
    std::int64_t signals = 0;
    if (ok) {
        layout.fileBytes = st.st_size;
        layout.bytesPerSample = header[0] == 0xFF ? 3 : 2;
        const std::string reserved = Field(header, 192, 44);
        layout.plus = reserved.rfind("EDF+", 0) == 0 || reserved.rfind("BDF+", 0) == 0;
        ok = Integer(Field(header, 184, 8), layout.headerBytes) &&
             Integer(Field(header, 236, 8), layout.records) && Integer(Field(header, 252, 4), signals) &&
             signals >= 1 && signals <= kMaxSignals &&
             layout.headerBytes == kFixedHeaderBytes * (signals + 1) && layout.records >= -1;
    }
    if (ok) {
        header.resize(static_cast<std::size_t>(layout.headerBytes));
        ok = ReadAll(fd, header.data() + kFixedHeaderBytes, header.size() - kFixedHeaderBytes,
                     kFixedHeaderBytes);
    }
    ::close(fd);
    if (!ok) {
        problem = "the header's size fields cannot be read";
        return false;
    }
    const auto n = static_cast<std::size_t>(signals);
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t samples = 0;
        if (!Integer(Field(header, kFixedHeaderBytes + n * kBytesBeforeSamplesField + i * 8, 8), samples) ||
            samples < 0 || samples > (std::int64_t{1} << 24)) {
            problem = "the samples per data record of signal " + std::to_string(i) + " cannot be read";
            return false;
        }
        layout.labels.push_back(Field(header, kFixedHeaderBytes + i * 16, 16));
        layout.samplesPerRecord.push_back(static_cast<int>(samples));
        layout.offsets.push_back(offset);
        offset += samples * layout.bytesPerSample;
    }
    layout.recordBytes = offset;
    return true;
}

bool CEdfRecordReader::HoldsDeclaredRecords(const EdfRecordLayout& layout, std::string& problem) {
    if (layout.records < 0 || layout.recordBytes <= 0)
        return true;
    const std::int64_t declared = layout.headerBytes + layout.records * layout.recordBytes;
    if (layout.fileBytes >= declared)
        return true;
    problem = "the file is shorter than its header declares: " + std::to_string(layout.records) +
              " data records of " + std::to_string(layout.recordBytes) + " bytes (" +
              std::to_string(declared) + " bytes in all) are declared, the file holds " +
              std::to_string(layout.fileBytes) + " bytes (" + std::to_string(layout.RecordsInFile()) +
              " whole records); it was cut short, for example by "
              "an interrupted copy or download";
    return false;
}

CEdfRecordReader::~CEdfRecordReader() {
    Close();
}

bool CEdfRecordReader::Open(const std::filesystem::path& file, const EdfRecordLayout& layout) {
    Close();
    m_layout = layout;
    m_next = 0;
    m_failed = false;
    m_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_failed = true;
        return false;
    }
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

void CEdfRecordReader::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

const unsigned char* CEdfRecordReader::Next(std::int64_t count, std::int64_t& got) {
    got = 0;
    const std::int64_t inFile = m_layout.RecordsInFile();
    const std::int64_t left = (m_layout.records < 0 ? inFile : std::min(m_layout.records, inFile)) - m_next;
    if (m_fd < 0 || m_failed || count <= 0 || left <= 0)
        return nullptr;
    got = std::min(count, left);
    m_buffer.resize(static_cast<std::size_t>(got * m_layout.recordBytes));
    if (!ReadAll(m_fd, m_buffer.data(), m_buffer.size(),
                 static_cast<off_t>(m_layout.headerBytes + m_next * m_layout.recordBytes))) {
        m_failed = true;
        got = 0;
        return nullptr;
    }
    m_next += got;
    return m_buffer.data();
}

} // namespace QEL::VY7::EDF
