#pragma once
// What the EDF plug-in tests share: recordings made through the recording
// store, a host callback that records every report (and can ask to stop),
// EDF files read back through EDFlib, and scratch folders.

#include "buffer/CKXBuffer.h"

#include <edflib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace QEL::VY7::EDF::Test {

namespace fs = std::filesystem;

struct TestChannel {
    std::uint32_t code = 0;
    std::uint16_t rate = 1;
    double zoom = 1.0;
    double convertCoef = 1.0;
    std::string label = "";
    std::string unit = "";
};

// The stored sample i of the stored second at `position` of channel `code`.
using SampleOf = std::function<std::uint16_t(std::uint32_t code, int position, int i)>;

// Device start of the test recordings: 2024-03-01 22:00:00.
inline const QEL::VY7::Buffer::_DateTime kTestStart{2024, 3, 1, 22, 0, 0, 5};

// Writes a recording whose time index holds `deviceSeconds` (one stored
// second each, in order). 1 when it was written.
inline int MakeRecording(const fs::path& folder, int deviceType, const std::vector<TestChannel>& channels,
                         const std::vector<int>& deviceSeconds, const SampleOf& sample) {
    using QEL::VY7::Buffer::CKXBuffer;
    using QEL::VY7::Buffer::FileDataHead;
    std::vector<FileDataHead> heads;
    for (const TestChannel& c : channels) {
        FileDataHead h;
        h.version = 2;
        h.timeKind = 3;
        h.deviceType = deviceType;
        h.dataID = c.code;
        h.frequency = c.rate;
        h.bytesPerSample = 2;
        h.convertCoef = c.convertCoef;
        h.zoom = c.zoom;
        h.SetLabel(c.label);
        h.SetUnit(c.unit);
        h.deviceStartTime = kTestStart;
        h.localStartTime = kTestStart;
        heads.push_back(h);
    }
    CKXBuffer recording(0, 60, 0);
    if (!recording.Open(folder, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size())))
        return 0;
    std::vector<unsigned char> bytes;
    for (std::size_t p = 0; p < deviceSeconds.size(); ++p) {
        recording.WriteTime(deviceSeconds[p], std::int64_t{deviceSeconds[p]} * 1000);
        for (const TestChannel& c : channels) {
            bytes.resize(std::size_t{c.rate} * 2);
            for (int i = 0; i < c.rate; ++i) {
                const std::uint16_t s = sample(c.code, static_cast<int>(p), i);
                bytes[2 * static_cast<std::size_t>(i)] = static_cast<unsigned char>(s & 0xFF);
                bytes[2 * static_cast<std::size_t>(i) + 1] = static_cast<unsigned char>(s >> 8);
            }
            if (!recording.WriteData(c.code, bytes.data(), static_cast<int>(bytes.size())))
                return 0;
        }
    }
    recording.Close();
    return 1;
}

inline std::vector<int> SecondsFromTo(int first, int last) {
    std::vector<int> seconds;
    for (int s = first; s <= last; ++s)
        seconds.push_back(s);
    return seconds;
}

// Records every callback; answers 0 at the `stopAt`-th progress report (from 1).
struct HostCallbacks {
    using Call = std::tuple<int, int, long>;
    std::vector<Call> calls;
    int stopAt = 0;
    int progressCalls = 0;

    static int Callback(void* user, int code, int sub, long value) {
        auto* self = static_cast<HostCallbacks*>(user);
        self->calls.emplace_back(code, sub, value);
        if (code == 1030 && ++self->progressCalls == self->stopAt)
            return 0;
        return 1;
    }
    bool Has(int code, int sub, long value) const {
        for (const Call& c : calls)
            if (c == Call{code, sub, value})
                return true;
        return false;
    }
    Call Last() const { return calls.empty() ? Call{0, 0, 0} : calls.back(); }
};

// An EDF file read whole through EDFlib.
struct EdfContents {
    edf_hdr_struct header{};
    std::vector<std::vector<int>> digital;
    std::vector<edf_annotation_struct> annotations;

    double Physical(int signal, int digitalValue) const {
        const edf_param_struct& p = header.signalparam[signal];
        const double step = (p.phys_max - p.phys_min) / (p.dig_max - p.dig_min);
        return step * (p.phys_max / step - p.dig_max + digitalValue);
    }
    double Step(int signal) const {
        const edf_param_struct& p = header.signalparam[signal];
        return (p.phys_max - p.phys_min) / (p.dig_max - p.dig_min);
    }
};

inline std::unique_ptr<EdfContents> ReadEdf(const fs::path& file,
                                            int annotations = EDFLIB_READ_ALL_ANNOTATIONS) {
    auto contents = std::make_unique<EdfContents>();
    if (edfopen_file_readonly(file.c_str(), &contents->header, annotations) != 0)
        return nullptr;
    const int handle = contents->header.handle;
    for (int s = 0; s < contents->header.edfsignals; ++s) {
        std::vector<int> samples(static_cast<std::size_t>(contents->header.signalparam[s].smp_in_file));
        const int got = edfread_digital_samples(handle, s, static_cast<int>(samples.size()), samples.data());
        samples.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        contents->digital.push_back(std::move(samples));
    }
    for (long long a = 0; a < contents->header.annotations_in_file; ++a) {
        edf_annotation_struct annotation{};
        if (edf_get_annotation(handle, static_cast<int>(a), &annotation) == 0)
            contents->annotations.push_back(annotation);
    }
    edfclose_file(handle);
    return contents;
}

// The 16-bit samples of every data signal of an EDF or EDF+ file as they lie in
// its records (EDFlib keeps what it reads within the declared digital range),
// read from the header's own fields.
inline std::vector<std::vector<int>> RawDigital(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(256, ' ');
    in.read(head.data(), 256);
    auto number = [&](std::size_t at, std::size_t width) { return std::stoll(head.substr(at, width)); };
    const long long records = number(236, 8);
    const auto signals = static_cast<std::size_t>(number(252, 4));
    head.resize(256 * (signals + 1));
    in.read(head.data() + 256, static_cast<std::streamsize>(256 * signals));
    std::vector<std::string> labels;
    std::vector<long long> perRecord;
    for (std::size_t i = 0; i < signals; ++i) {
        labels.push_back(head.substr(256 + i * 16, 16));
        perRecord.push_back(number(256 + signals * 216 + i * 8, 8));
    }
    std::vector<std::vector<int>> samples(signals);
    for (long long r = 0; r < records; ++r)
        for (std::size_t i = 0; i < signals; ++i)
            for (long long n = 0; n < perRecord[i]; ++n) {
                unsigned char b[2] = {};
                in.read(reinterpret_cast<char*>(b), 2);
                samples[i].push_back(static_cast<std::int16_t>(b[0] | b[1] << 8));
            }
    std::vector<std::vector<int>> data;
    for (std::size_t i = 0; i < signals; ++i)
        if (labels[i].rfind("EDF Annotations", 0) != 0)
            data.push_back(std::move(samples[i]));
    return data;
}

// Zeroes bytes 226-241 of the head of every channel file ("Signal<n>.dat")
// in `folder`, as heads written before the import kept the file's exact
// limits there and as the store's format defines them; the heads zeroed.
inline int ZeroKeptLimits(const fs::path& folder) {
    int zeroed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Signal", 0) != 0 || entry.path().extension() != ".dat")
            continue;
        std::fstream file(entry.path(), std::ios::binary | std::ios::in | std::ios::out);
        const char zeros[16] = {};
        file.seekp(QEL::VY7::Buffer::FileDataHead::kOffEdfPhysicalMax);
        file.write(zeros, sizeof zeros);
        if (file)
            ++zeroed;
    }
    return zeroed;
}

inline std::string Trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The demangled names a shared library defines for the dynamic linker, without
// the linker's own section markers.
inline std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only -C '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // "<address> <type> <name>"
        const std::size_t first = text.find(' ');
        const std::size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string name = text.substr(second + 1);
        if (name != "_init" && name != "_fini" && name != "_edata" && name != "_end" && name != "__bss_start")
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/edf-plugin-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path m_dir;
};

} // namespace QEL::VY7::EDF::Test
