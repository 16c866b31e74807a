/*
 * Works out where each signal's bytes lie in an EDF or BDF file from the header's own text fields,
 * then reads whole data records by position. ReadLayout fills an EdfRecordLayout, and
 * HoldsDeclaredRecords, FieldFault and DurationOf judge that layout without touching the file
 * again. The caller hands the layout to Open, after which Next walks the records front to back and
 * m_next counts those delivered. ReadAnnotations covers the same records from a position of its
 * own and leaves m_next alone. Both stop at the smaller of the declared and the present record
 * counts.
 */
#include "plugins/edf/core/CEdfRecordReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace QEL::VY7::EDF {

namespace {

constexpr int kFixedHeaderBytes = 256;
// The widest count the header's 4-character field writes: a file beyond what
// the header reader takes is still laid out, so its refusal can say why.
constexpr int kMaxSignals = 9999;
// Header bytes per signal before its samples-per-record field: label 16,
// transducer 80, dimension 8, physical and digital limits 4 x 8, prefilter 80.
constexpr int kBytesBeforeSamplesField = 216;

// Trims spaces only; a field of nothing but spaces becomes empty, which the number parsers refuse.
// The caller must already hold at + width header bytes.
std::string Field(const std::vector<unsigned char>& header, std::size_t at, std::size_t width) {
    std::string text(reinterpret_cast<const char*>(header.data()) + at, width);
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The entire text has to be consumed. from_chars takes no leading plus sign, so one is stepped
// over. On false the value may still have changed: "12x" leaves 12 in it.
bool Integer(const std::string& text, std::int64_t& value) {
    if (text.empty())
        return false;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(begin, text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// pread leaves the descriptor's own offset alone, so Next and ReadAnnotations can share one
// descriptor. Short reads are continued and interrupted ones repeated; reaching the end of the
// file early is a failure.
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

// A time-stamped annotation list of EDF+ ("+onset[\x15duration]\x14text\x14...\x14"):
// its annotations, each with the list's onset and duration; false when malformed.
bool ParseTal(const std::string& tal, std::vector<CEdfRecordReader::Annotation>& out, double& onset) {
    // "+12.5\x150.5\x14Spike\x14" gives onset 12.5, duration 0.5 and the text "Spike". Both
    // numbers are parsed before anything is added to out, so a malformed list leaves no
    // annotations behind.
    const std::size_t stamp = tal.find('\x14');
    if (stamp == std::string::npos || tal.empty() || (tal[0] != '+' && tal[0] != '-'))
        return false;
    const std::string times = tal.substr(0, stamp);
    const std::size_t split = times.find('\x15');
    // Numbers of the file's own form, whatever the host's locale.
    auto number = [](const std::string& text, double& value) {
        const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
        const auto result = std::from_chars(begin, text.data() + text.size(), value);
        return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
    };
    if (!number(times.substr(0, split), onset))
        return false;
    double duration = 0.0;
    if (split != std::string::npos && !number(times.substr(split + 1), duration))
        return false;
    // An empty text, as in "+0\x14\x14", adds no annotation, but the list still counts as well
    // formed and delivers its onset. Characters after the last \x14 are ignored.
    std::size_t from = stamp + 1;
    for (std::size_t next = tal.find('\x14', from); next != std::string::npos;
         next = tal.find('\x14', from)) {
        if (next > from)
            out.push_back({onset, duration, tal.substr(from, next - from)});
        from = next + 1;
    }
    return true;
}

} // namespace

std::vector<int> EdfRecordLayout::DataSignals() const {
    std::vector<int> data;
    // The label differs between the two sample widths and has its meaning only in a plus file: in
    // plain EDF a signal so labelled stays a data signal.
    const std::string annotations = bytesPerSample == 3 ? "BDF Annotations" : "EDF Annotations";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!(plus && labels[i] == annotations))
            data.push_back(static_cast<int>(i));
    }
    return data;
}

std::vector<int> EdfRecordLayout::AnnotationSignals() const {
    std::vector<int> annotations;
    // Built as the complement of DataSignals, so each header signal falls into exactly one of the
    // two lists.
    const std::vector<int> data = DataSignals();
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        if (std::find(data.begin(), data.end(), i) == data.end())
            annotations.push_back(i);
    }
    return annotations;
}

std::int64_t EdfRecordLayout::RecordsInFile() const {
    // A header whose signals have no samples gives a record size of zero, which must not reach the
    // division. A partial last record is dropped: (3268 - 768) / 1000 is 2.
    if (recordBytes <= 0 || fileBytes <= headerBytes)
        return 0;
    return (fileBytes - headerBytes) / recordBytes;
}

// Reads in two steps, because the fixed 256 bytes tell how long the per-signal part is. On false
// the layout may be partly filled and must not be used.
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
        // Header size and signal count must agree exactly, 768 bytes for two signals, which also
        // bounds the resize below. A record count of -1 passes as open; anything lower is refused.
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
    layout.durationField = Field(header, 244, 8);
    // Label 16, transducer 80, dimension 8 bytes per signal; then the four limits of 8.
    const std::size_t limits = kFixedHeaderBytes + n * (16 + 80 + 8);
    // The header groups these fields by kind, not by signal. With two signals limits is 464, so
    // the physical maximum of signal 1 lies at 464 + 16 + 8 = 488. The texts stay unparsed so that
    // FieldFault can quote them.
    for (std::size_t i = 0; i < n; ++i) {
        layout.physicalMin.push_back(Field(header, limits + i * 8, 8));
        layout.physicalMax.push_back(Field(header, limits + n * 8 + i * 8, 8));
        layout.digitalMin.push_back(Field(header, limits + 2 * n * 8 + i * 8, 8));
        layout.digitalMax.push_back(Field(header, limits + 3 * n * 8 + i * 8, 8));
    }
    std::int64_t offset = 0;
    // Signals follow one another within a record, so each offset is the sum of the sizes before
    // it: at 2 bytes a sample, signals of 256 and 1 samples get offsets 0 and 512, and the record
    // takes 514 bytes.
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
    // With a 768-byte header and 10 records of 1000 bytes, 10768 bytes are declared; a file of
    // 10000 fails and is reported with 9 whole records. Extra bytes are accepted.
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

// Checks the form by hand first, because from_chars would also take "inf" and "nan". For "9e-06"
// the scan stops at the e with one digit counted, the sign after it is skipped, and "06" must be
// all digits. A value beyond a double's range, such as "1e999", fails in the conversion.
bool CEdfRecordReader::ReadNumber(const std::string& text, double& value, bool exponent) {
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    if (at < text.size()) {
        // Only a decimal exponent may follow, and only where one is taken.
        if (!exponent || (text[at] != 'e' && text[at] != 'E'))
            return false;
        std::size_t from = at + 1;
        if (from < text.size() && (text[from] == '+' || text[from] == '-'))
            ++from;
        if (from == text.size())
            return false;
        for (std::size_t i = from; i < text.size(); ++i)
            if (text[i] < '0' || text[i] > '9')
                return false;
    }
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(begin, text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

std::string CEdfRecordReader::FieldFault(const EdfRecordLayout& layout) {
    double value = 0.0;
    if (!ReadNumber(layout.durationField, value, false))
        return "the data record duration \"" + layout.durationField + "\" is no plain decimal number";
    // Annotation signals are checked too. The first fault ends the search, digital limits before
    // physical ones within a signal.
    for (std::size_t i = 0; i < layout.labels.size(); ++i) {
        const std::string signal = "signal " + std::to_string(i) + " (\"" + layout.labels[i] + "\"): its ";
        const std::pair<const char*, const std::string*> digital[] = {
            {"digital minimum", &layout.digitalMin[i]}, {"digital maximum", &layout.digitalMax[i]}};
        for (const auto& [name, text] : digital) {
            std::int64_t whole = 0;
            if (!Integer(*text, whole))
                return signal + name + " \"" + *text + "\" is no plain whole number";
        }
        const std::pair<const char*, const std::string*> physical[] = {
            {"physical minimum", &layout.physicalMin[i]}, {"physical maximum", &layout.physicalMax[i]}};
        for (const auto& [name, text] : physical) {
            if (!ReadNumber(*text, value, true))
                return signal + name + " \"" + *text + "\" is no decimal number";
        }
    }
    return {};
}

std::int64_t CEdfRecordReader::DurationOf(const EdfRecordLayout& layout) {
    double seconds = 0.0;
    // -1 reports an unreadable field or one above 1e9 seconds; that cap keeps the scaled result
    // within 64 bits. "0.5" gives 5000000.
    if (!ReadNumber(layout.durationField, seconds, false) || seconds > 1e9)
        return -1;
    return std::llround(seconds * 1e7);
}

bool CEdfRecordReader::ReadAnnotations(std::vector<Annotation>& annotations) {
    annotations.clear();
    m_malformedLists = 0;
    if (m_fd < 0 || !m_layout.plus)
        return m_fd >= 0;
    const std::int64_t inFile = m_layout.RecordsInFile();
    const std::int64_t records = m_layout.records < 0 ? inFile : std::min(m_layout.records, inFile);
    const std::vector<int> signals = m_layout.AnnotationSignals();
    // Whole records a megabyte at a time: one read a record would cost more than the bytes.
    const std::int64_t perRead = std::max<std::int64_t>(1, (std::int64_t{1} << 20) / m_layout.recordBytes);
    std::vector<unsigned char> chunk;
    double fileStart = 0.0;
    bool fileStartSeen = false;
    // Records of 10000 bytes are read 104 at a time, one above a megabyte alone. A failed read
    // leaves the annotations found so far in the list, their onsets not yet shifted.
    for (std::int64_t first = 0; first < records; first += perRead) {
        const std::int64_t count = std::min(perRead, records - first);
        chunk.resize(static_cast<std::size_t>(count * m_layout.recordBytes));
        if (!ReadAll(m_fd, chunk.data(), chunk.size(),
                     static_cast<off_t>(m_layout.headerBytes + first * m_layout.recordBytes)))
            return false;
        for (std::int64_t r = 0; r < count; ++r) {
            for (int signal : signals) {
                const auto index = static_cast<std::size_t>(signal);
                const unsigned char* begin =
                    chunk.data() + r * m_layout.recordBytes + m_layout.offsets[index];
                const unsigned char* end =
                    begin + std::int64_t{m_layout.samplesPerRecord[index]} * m_layout.bytesPerSample;
                // Lists end in a zero byte; the file's first list keeps the file's start.
                for (const unsigned char* from = begin; from < end;) {
                    const unsigned char* zero = std::find(from, end, 0);
                    // Zero bytes padding the signal's space look like empty lists; they are passed
                    // over without counting as malformed.
                    if (zero > from) {
                        double onset = 0.0;
                        if (!ParseTal(std::string(from, zero), annotations, onset)) {
                            ++m_malformedLists;
                        } else {
                            if (!fileStartSeen)
                                fileStart = onset;
                            fileStartSeen = true;
                        }
                    }
                    from = zero + 1;
                }
            }
        }
    }
    // With a first list at +0.25, an annotation written at 10.25 comes out at 10.
    for (Annotation& a : annotations)
        a.onset -= fileStart;
    return true;
}

CEdfRecordReader::~CEdfRecordReader() {
    Close();
}

// Keeps a copy of the layout and starts again at the first record. A failed open also sets
// m_failed, so Failed() tells it from a file with no records left.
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

// Resetting m_fd makes a second call harmless, as when the destructor follows an explicit Close.
void CEdfRecordReader::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// The pointer leads into m_buffer, which the next successful call overwrites, so one batch must be
// finished first. With 10 records declared and 9 present, requests for 4 yield 4, 4 and 1, then
// null. After a failed read, calls return null until Open.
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
