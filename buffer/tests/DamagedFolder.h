#pragma once
// Builds a healthy recording folder (three channels of one device, each with
// its own coefficient and zoom, ten seconds, the samples of second s all equal
// to s) and damages it the ways crashes, full disks and careless hands do.

#include "buffer/tests/RecordingFixture.h"

#include <sys/stat.h>

#include <functional>
#include <map>

namespace BufferTest {

class DamagedFolder {
public:
    static constexpr int kSeconds = 10;
    static constexpr std::int32_t kDeviceType = 0x60004;

    DamagedFolder(fs::path dir, fs::path outside)
        : m_dir(std::move(dir)),
          m_outside(std::move(outside)), m_heads{MakeHead(1, 100, "C3"), MakeHead(2, 50, "EKG"),
                                                 MakeHead(3, 10, "SpO2")} {
        fs::create_directories(m_dir);
        fs::create_directories(m_outside);
        m_heads[1].convertCoef = 1.0;
        m_heads[1].zoom = 8.0;
        m_heads[2].convertCoef = 0.25;
        m_heads[2].zoom = 1.0;
        for (auto& h : m_heads)
            h.deviceType = kDeviceType;
        std::string list;
        std::vector<std::int32_t> times;
        for (int s = 0; s < kSeconds; ++s)
            times.push_back(s);
        for (std::size_t i = 0; i < m_heads.size(); ++i) {
            WriteChannelFile(Channel(static_cast<int>(i) + 1), m_heads[i], kSeconds);
            list += Element(m_heads[i], m_heads[i].dataID, m_heads[i].frequency, static_cast<int>(i) + 1);
        }
        WriteTimeFile(Time(), m_heads[0], times);
        WriteText(m_dir / "SignalCfg.kxft", ChannelList(list));
    }

    std::vector<FileDataHead>& Heads() { return m_heads; }
    static std::string ChannelName(int i) { return "Signal" + std::to_string(i) + ".dat"; }
    fs::path Channel(int i) const { return m_dir / ChannelName(i); }
    fs::path Time() const { return m_dir / "Signal.time"; }
    fs::path Outside(const fs::path& file) const { return m_outside / file.filename(); }

    void RemoveEverything() {
        for (const auto& entry : fs::directory_iterator(m_dir))
            fs::remove(entry.path());
    }
    void RemoveChannelList() { fs::remove(m_dir / "SignalCfg.kxft"); }
    void ZeroHead(const fs::path& file) {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.write(std::string(FileDataHead::kSize, '\0').data(), FileDataHead::kSize);
    }
    // The head of channel file i with one thing changed (the rest of the file as it was).
    void ChangeHead(int i, const std::function<void(FileDataHead&)>& change) {
        FileDataHead head = m_heads[static_cast<std::size_t>(i - 1)];
        change(head);
        const auto raw = Encoded(head);
        std::fstream f(Channel(i), std::ios::in | std::ios::out | std::ios::binary);
        f.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    }
    // The file's bytes (head included) replaced by random ones, its length kept.
    void Randomise(const fs::path& file, unsigned seed) {
        std::string bytes(static_cast<std::size_t>(fs::file_size(file)), '\0');
        std::uint32_t x = seed;
        for (char& c : bytes) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    void Resize(const fs::path& file, std::uintmax_t bytes) { fs::resize_file(file, bytes); }
    void AppendBytes(const fs::path& file, int bytes) {
        std::ofstream(file, std::ios::binary | std::ios::app)
            << std::string(static_cast<std::size_t>(bytes), 'x');
    }
    // The file moves outside the folder and a link to it takes its place.
    void ReplaceByLink(const fs::path& file) {
        fs::rename(file, Outside(file));
        fs::create_symlink(Outside(file), file);
    }
    void ReplaceByFifo(const fs::path& file) {
        fs::remove(file);
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
    void ListCode(int channel, std::uint32_t code) {
        WriteList(channel, code, m_heads[static_cast<std::size_t>(channel - 1)].frequency);
    }

    // Whole seconds of each channel file that is a plain file (by its rate).
    std::map<int, std::uintmax_t> WholeSeconds() const {
        std::map<int, std::uintmax_t> seconds;
        for (std::size_t i = 0; i < m_heads.size(); ++i) {
            const fs::path file = Channel(static_cast<int>(i) + 1);
            std::error_code ec;
            if (!fs::is_regular_file(fs::symlink_status(file, ec)))
                continue;
            const std::uintmax_t length = fs::file_size(file);
            seconds[static_cast<int>(i) + 1] =
                length < 512u ? 0u : (length - 512u) / (m_heads[i].frequency * 2u);
        }
        return seconds;
    }
    // Bytes of every plain file in the folder and outside it, except the time
    // file (which may be a sparse giant): what must stay as it was.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> contents;
        for (const fs::path& root : {m_dir, m_outside})
            for (const auto& entry : fs::directory_iterator(root)) {
                std::error_code ec;
                if (fs::is_regular_file(fs::symlink_status(entry.path(), ec)) &&
                    entry.path().filename() != "Signal.time")
                    contents[entry.path().string()] = ReadText(entry.path());
            }
        return contents;
    }

private:
    // The channel list's element of head h (as the store writes it) under `code` and `frequency`.
    static std::string Element(const FileDataHead& h, std::uint32_t code, int frequency, int i) {
        return ChannelElement(code, frequency, ChannelName(i), h.GetLabel(), h.convertCoef, h.zoom);
    }
    // The list as written, with `channel` listed under `code` and `frequency`.
    void WriteList(int channel, std::uint32_t code, int frequency) {
        std::string list;
        for (std::size_t i = 0; i < m_heads.size(); ++i) {
            const bool changed = static_cast<int>(i) + 1 == channel;
            list += Element(m_heads[i], changed ? code : m_heads[i].dataID,
                            changed ? frequency : m_heads[i].frequency, static_cast<int>(i) + 1);
        }
        WriteText(m_dir / "SignalCfg.kxft", ChannelList(list));
    }

    fs::path m_dir;
    fs::path m_outside;
    std::vector<FileDataHead> m_heads;
};

} // namespace BufferTest
