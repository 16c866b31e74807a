/*
 * Makes recordings for tests either byte by byte through plain streams or by driving a CKXBuffer,
 * and reads whole folders back as bytes for comparison. MakeHead gives a filled head that a test
 * can alter before Encoded turns it into the leading bytes of a channel or time file.
 * TempFolderTest gives each test a folder of its own. FileSizeLimit and ReporterCapture change
 * state shared by the whole process and undo it in their destructors, so their scope decides which
 * writes and reports they touch.
 */
#pragma once
// Small recording folders made by the tests.

#include "buffer/CFileErrorReporter.h"
#include "buffer/CKXBuffer.h"
#include "buffer/FileDataHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace BufferTest {

namespace fs = std::filesystem;
using QEL::VY7::Buffer::FileDataHead;

// The two start times differ only in their sixth number, 0 against 1, so a test can tell which one
// was used.
inline FileDataHead MakeHead(std::uint32_t dataID, std::uint16_t frequency, const std::string& label = "C3") {
    FileDataHead h;
    h.version = 2;
    h.timeKind = 3;
    h.deviceType = 1;
    h.dataID = dataID;
    h.frequency = frequency;
    h.bytesPerSample = 2;
    h.convertCoef = 0.5;
    h.zoom = 16.0;
    h.SetLabel(label);
    h.SetUnit("uV");
    h.deviceStartTime = {2024, 3, 1, 22, 0, 0, 5};
    h.localStartTime = {2024, 3, 1, 22, 0, 1, 5};
    return h;
}

inline std::vector<unsigned char> Encoded(const FileDataHead& h) {
    std::vector<unsigned char> raw(FileDataHead::kSize);
    h.Encode(raw.data());
    return raw;
}

// Head plus `seconds` seconds of samples whose value is the second number.
inline void WriteChannelFile(const fs::path& path, const FileDataHead& h, int seconds, int extraBytes = 0) {
    // Samples are two bytes, low byte first, whatever h.bytesPerSample says: second 300 (0x012C)
    // is written as 2C 01. At frequency 25, three seconds give 150 bytes after the head.
    std::ofstream out(path, std::ios::binary);
    auto raw = Encoded(h);
    out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    for (int s = 0; s < seconds; ++s)
        for (int i = 0; i < h.frequency; ++i) {
            const char sample[2] = {static_cast<char>(s & 0xFF), static_cast<char>(s >> 8)};
            out.write(sample, 2);
        }
    // An odd count leaves half a sample at the end of the file.
    for (int i = 0; i < extraBytes; ++i)
        out.put('\x7f');
}

inline void WriteTimeFile(const fs::path& path, const FileDataHead& h,
                          const std::vector<std::int32_t>& deviceSeconds) {
    std::ofstream out(path, std::ios::binary);
    // Changes a copy, so the caller's channel head stays usable. One record a second of 8 bytes
    // matches the two 32-bit numbers written below.
    FileDataHead t = h;
    t.dataID = 0;
    t.frequency = 1;
    t.bytesPerSample = 8;
    auto raw = Encoded(t);
    out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    for (std::size_t i = 0; i < deviceSeconds.size(); ++i) {
        // The second number counts stored seconds, not device seconds: {5, 9} gives the records
        // (5, 0) and (9, 1000).
        const std::int32_t rec[2] = {deviceSeconds[i], static_cast<std::int32_t>(i * 1000)};
        // Shifting the unsigned value gives low byte first on any host, also for negative seconds.
        for (std::int32_t v : rec)
            for (int b = 0; b < 4; ++b)
                out.put(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF));
    }
}

inline void WriteText(const fs::path& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seconds `from` on of every channel, each sample the second's number.
inline void WriteSeconds(QEL::VY7::Buffer::CKXBuffer& rec, const std::vector<FileDataHead>& heads, int from,
                         int count) {
    for (int s = from; s < from + count; ++s) {
        rec.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
        for (const auto& h : heads) {
            std::vector<std::uint16_t> samples(h.frequency, static_cast<std::uint16_t>(s));
            std::vector<unsigned char> bytes;
            for (auto v : samples) {
                bytes.push_back(static_cast<unsigned char>(v & 0xFF));
                bytes.push_back(static_cast<unsigned char>(v >> 8));
            }
            // A failed ASSERT only leaves this function; the calling test runs on unless it checks
            // for fatal failures itself.
            ASSERT_EQ(rec.WriteData(h.dataID, bytes.data(), static_cast<int>(bytes.size())), 1);
        }
    }
}

// Name and bytes of every file of a folder: what a reader must leave as it was.
inline std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> bytes;
    // Looks at the top level only. The map sorts by name, so two results compare equal whatever
    // order the directory is listed in.
    for (const auto& entry : fs::directory_iterator(folder))
        bytes[entry.path().filename().string()] = ReadText(entry.path());
    return bytes;
}

inline std::string ChannelElement(std::uint32_t id, int frequency, const std::string& fileName,
                                  const std::string& name = "x", double convertCoef = 1.0,
                                  double zoom = 1.0) {
    // Texts go in unescaped, so a quote or ampersand in a name breaks the XML. std::to_string
    // keeps six decimals: 0.5 becomes 0.500000.
    return "\t<channel dataID=\"" + std::to_string(id) + "\" dataName=\"" + name + "\" convertCoef=\"" +
           std::to_string(convertCoef) + "\" zoom=\"" + std::to_string(zoom) + "\" frequency=\"" +
           std::to_string(frequency) + "\" fileName=\"" + fileName + "\" />\n";
}

inline std::string ChannelList(const std::string& elements) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channels>\n" + elements + "</channels>\n";
}

// Makes every write past `bytes` fail with EFBIG for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Unless ignored, this signal would end the process before write could return EFBIG. It
        // stays ignored after the object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lim = m_old;
        // Only the soft limit is lowered, so the destructor may raise it again without privileges.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

// Collects what the store reports: the operation and the count of repeats.
class ReporterCapture {
public:
    ReporterCapture() {
        // The handler keeps a pointer to this object, so the destructor must take it out before
        // the lists go.
        QEL::VY7::Buffer::CFileErrorReporter::SetHandler(
            [this](const fs::path& file, const char* op, int, int repeats) {
                files.push_back(file.filename().string());
                ops.push_back(op);
                counts.push_back(repeats);
            });
    }
    ~ReporterCapture() { QEL::VY7::Buffer::CFileErrorReporter::SetHandler({}); }
    // Entry i of the three lists belongs to the same report.
    std::vector<std::string> files;
    std::vector<std::string> ops;
    std::vector<int> counts;
};

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            "buffer-test-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
        // Names of parameterized tests contain slashes, which would turn the one folder into
        // nested ones.
        std::replace(name.begin(), name.end(), '/', '_');
        m_root = fs::temp_directory_path() / name;
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        // Only named, not created: the test or the code it runs makes this folder.
        m_dir = m_root / "rec";
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    fs::path m_dir;
};

} // namespace BufferTest
