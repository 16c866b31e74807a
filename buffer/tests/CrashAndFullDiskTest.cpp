// A recording under the two ways a night ends badly: the writer killed in the
// middle of a write, and a disk that takes no more bytes.

#include "buffer/CKXBuffer.h"
#include "buffer/CSmallDisk.h"
#include "buffer/tests/RecordingFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <random>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::CSmallDisk;
using namespace BufferTest;

namespace {

std::vector<FileDataHead> NightHeads() {
    return {MakeHead(1, 256, "C3"), MakeHead(2, 100, "EKG"), MakeHead(3, 10, "SpO2"), MakeHead(4, 1, "Pos")};
}

std::uint16_t Sample(int second, std::uint32_t code, int i) {
    return static_cast<std::uint16_t>(second * 7 + code * 13 + i);
}

std::vector<unsigned char> SecondOf(const FileDataHead& h, int second) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < h.frequency; ++i) {
        const std::uint16_t v = Sample(second, h.dataID, i);
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    return bytes;
}

// Every second from 0 up to `last` is indexed at its place and reads back with
// its own samples. (GetData needs the index entry after a second, so the
// channel is read at the second's offset directly.)
void ExpectSecondsReadBack(CKXBuffer& rec, const std::vector<FileDataHead>& heads, int last) {
    int indexed = 0;
    const int* times = rec.GetDeviceTime(indexed);
    ASSERT_GT(indexed, last);
    for (int s = 0; s <= last; ++s)
        ASSERT_EQ(times[s], s * 1000) << "second " << s;
    for (const auto& h : heads) {
        auto* channel = rec.GetChannelByID(h.dataID);
        ASSERT_NE(channel, nullptr);
        for (int s = 0; s <= last; ++s) {
            int len = h.frequency * 2;
            const auto* p = reinterpret_cast<const std::uint16_t*>(channel->Read(512 + s * len, len));
            ASSERT_NE(p, nullptr) << "channel " << h.dataID << " second " << s;
            ASSERT_EQ(len, h.frequency * 2);
            for (int i = 0; i < h.frequency; ++i)
                ASSERT_EQ(p[i], Sample(s, h.dataID, i)) << "channel " << h.dataID << " second " << s;
        }
    }
}

// The writer of the crash test: appends seconds at full speed, flushing every
// few seconds, and publishes the last second it flushed. Never returns.
[[noreturn]] void AppendUntilKilled(const fs::path& dir, std::atomic<int>* flushed) {
    auto heads = NightHeads();
    CKXBuffer rec(0, 2, 0); // small buffers: the channels flush on their own too
    if (!rec.Open(dir, CKXBuffer::kModeAppend, heads.data(), static_cast<unsigned>(heads.size())))
        _exit(3);
    int stored = 0;
    rec.GetDeviceTime(stored);
    for (int s = stored;; ++s) {
        rec.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
        for (const auto& h : heads) {
            auto bytes = SecondOf(h, s);
            if (!rec.WriteData(h.dataID, bytes.data(), static_cast<int>(bytes.size())))
                _exit(4);
        }
        if (s % 5 == 4 && rec.Flush(0))
            flushed->store(s, std::memory_order_release);
    }
}

class CrashTest : public TempFolderTest {};

TEST_F(CrashTest, AfterAKillAtAnyMomentTheFolderOpensAndEveryFlushedSecondReadsBack) {
    auto* flushed = static_cast<std::atomic<int>*>(
        mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(flushed, MAP_FAILED);
    std::mt19937 random(2024);
    auto heads = NightHeads();
    int lastFlushed = -1;
    for (int run = 0; run < 8; ++run) {
        new (flushed) std::atomic<int>(-1);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            AppendUntilKilled(m_dir, flushed);
        // Kill once the writer flushed a random number of seconds more, while it writes on.
        const int target = lastFlushed + 5 + static_cast<int>(random() % 400);
        int status = 0;
        while (flushed->load(std::memory_order_acquire) < target && waitpid(pid, &status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, exit " << WEXITSTATUS(status);
        const int flushedThisRun = flushed->load(std::memory_order_acquire);
        ASSERT_GE(flushedThisRun, target) << "run " << run;
        lastFlushed = flushedThisRun;

        // Opening to append repairs: channels and time index to one length.
        CKXBuffer rec(30, 1, 0);
        ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeAppend, heads.data(), static_cast<unsigned>(heads.size())),
                  1)
            << "run " << run << ": " << rec.GetErrorText();
        int indexed = 0;
        const int* times = rec.GetDeviceTime(indexed);
        ASSERT_GT(indexed, lastFlushed) << "run " << run;
        EXPECT_EQ(times[indexed - 1], (indexed - 1) * 1000);
        for (const auto& h : heads)
            ASSERT_EQ((rec.GetChannelByID(h.dataID)->GetLength() - 512) / (h.frequency * 2), indexed)
                << "run " << run << " channel " << h.dataID;
        rec.Close();
        ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeRead, nullptr, 0), 1) << rec.GetErrorText();
        ExpectSecondsReadBack(rec, heads, lastFlushed);
        if (HasFatalFailure())
            break;
    }
    munmap(flushed, sizeof(std::atomic<int>));
}

// What a kill leaves is what reached the file: a writer that never flushes
// by itself holds at most its write-buffer time of any channel, whatever the
// rate and wherever the kill falls (not only at a power-of-two boundary).
TEST_F(CrashTest, AKillLosesAtMostTheWriteBufferTimeOfAnyChannelRate) {
    constexpr int kBufferSeconds = 32;
    const struct {
        std::uint16_t frequency;
        int seconds; // written before the kill
    } cases[] = {{1, 45}, {1, 77}, {1, 129}, {50, 45}, {50, 77}, {50, 129}, {250, 45}, {250, 77}, {250, 129}};
    int run = 0;
    for (const auto& c : cases) {
        const fs::path dir = m_dir / ("run" + std::to_string(run++));
        std::vector<FileDataHead> heads{MakeHead(5, c.frequency, "X")};
        CKXBuffer rec(0, kBufferSeconds, 1);
        ASSERT_EQ(rec.Open(dir, CKXBuffer::kModeCreate, heads.data(), 1), 1) << rec.GetErrorText();
        for (int s = 0; s < c.seconds; ++s) {
            rec.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
            const auto bytes = SecondOf(heads[0], s);
            ASSERT_EQ(rec.WriteData(5, bytes.data(), static_cast<int>(bytes.size())), 1);
        }
        const auto onDisk = [&](const char* name, int bytesPerSecond) {
            return static_cast<double>(fs::file_size(dir / name) - FileDataHead::kSize) / bytesPerSecond;
        };
        EXPECT_GE(onDisk("Signal1.dat", 2 * c.frequency), c.seconds - kBufferSeconds)
            << c.frequency << " Hz, " << c.seconds << " s written";
        EXPECT_GE(onDisk("Signal.time", 8), c.seconds - kBufferSeconds)
            << c.frequency << " Hz, " << c.seconds << " s written";
        rec.Close();
    }
}

class FullDiskTest : public TempFolderTest {};

TEST_F(FullDiskTest, WriterReportsTheFailureOnceAndLosesNothingAlreadyWritten) {
    auto heads = NightHeads();
    ReporterCapture reporter;
    int lastFlushed = -1;
    int refused = 0;
    const int seconds = 120;
    {
        CKXBuffer rec(0, 2, 0);
        ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size())),
                  1);
        // Room for about 30 s of the 256 Hz channel; the slower channels and the time file fit.
        FileSizeLimit limit(512 + 30 * 512 + 100);
        for (int s = 0; s < seconds; ++s) {
            rec.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
            for (const auto& h : heads) {
                auto bytes = SecondOf(h, s);
                refused += rec.WriteData(h.dataID, bytes.data(), static_cast<int>(bytes.size())) == 0;
            }
            if (s % 4 == 3 && rec.Flush(0))
                lastFlushed = s;
        }
        EXPECT_EQ(rec.Flush(1), 0);
        rec.Close(); // still under the limit: what the disk did not take is gone, nothing else
    }
    EXPECT_GT(refused, 0) << "the store took seconds it could not write";
    // One report per file and kind, then the count of its repeats at close.
    ASSERT_FALSE(reporter.ops.empty());
    EXPECT_EQ(reporter.files[0], "Signal1.dat");
    EXPECT_EQ(reporter.counts[0], 0);
    EXPECT_LE(reporter.ops.size(), 4u);
    EXPECT_GT(*std::max_element(reporter.counts.begin(), reporter.counts.end()), 10);

    // The fast channel keeps every whole second the disk took, the others all of theirs.
    ASSERT_GE(lastFlushed, 20);
    const auto kept = (fs::file_size(m_dir / "Signal1.dat") - 512) / 512;
    EXPECT_GT(kept, static_cast<std::uintmax_t>(lastFlushed));
    EXPECT_EQ(fs::file_size(m_dir / "Signal3.dat"), 512u + seconds * 20);
    CKXBuffer rec(60, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeRead, nullptr, 0), 1) << rec.GetErrorText();
    ExpectSecondsReadBack(rec, heads, static_cast<int>(kept) - 1);
    ExpectSecondsReadBack(rec, {heads[2], heads[3]}, seconds - 2);
}

// A disk that fills while every file grows: the store names the first file
// it cannot write, and settling leaves the time index and every channel with
// the same whole seconds on the disk, each second reading back its own samples.
TEST_F(FullDiskTest, SettlingOnAFullDiskIndexesOnlyTheSecondsEveryChannelHolds) {
    auto heads = NightHeads();
    ReporterCapture reporter;
    CKXBuffer::WriteFailure failure;
    int failedAt = -1;
    int indexed = 0;
    {
        // The heads, then room for about 40 of the 742-byte seconds.
        CSmallDisk::Scope disk(5 * 512 + 40 * 742);
        CKXBuffer rec(0, 2, 0);
        ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size())),
                  1);
        for (int s = 0; s < 120; ++s) {
            rec.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
            for (const auto& h : heads) {
                auto bytes = SecondOf(h, s);
                rec.WriteData(h.dataID, bytes.data(), static_cast<int>(bytes.size()));
            }
            if (failedAt < 0 && rec.GetWriteFailure(failure))
                failedAt = s;
        }
        EXPECT_EQ(rec.Settle(), 0) << "a settle that dropped bytes must say so";
        EXPECT_FALSE(rec.GetWriteFailure(failure)) << failure.fileName;
        rec.GetDeviceTime(indexed);
        rec.Close();
    }
    ASSERT_GE(failedAt, 0) << "the store never reported the full disk";
    EXPECT_EQ(failure.error, ENOSPC);
    EXPECT_EQ(failure.fileName.rfind("Signal", 0), 0u) << failure.fileName;
    // Up to two write-buffer times of seconds sat in buffers when the disk filled.
    EXPECT_GE(indexed, 30);
    EXPECT_LE(indexed, failedAt + 1);
    EXPECT_EQ(fs::file_size(m_dir / "Signal.time"), 512u + 8u * static_cast<unsigned>(indexed));
    for (std::size_t i = 0; i < heads.size(); ++i)
        EXPECT_EQ(fs::file_size(m_dir / ("Signal" + std::to_string(i + 1) + ".dat")),
                  512u + 2u * heads[i].frequency * static_cast<unsigned>(indexed))
            << "channel " << heads[i].dataID;
    CKXBuffer rec(60, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeRead, nullptr, 0), 1) << rec.GetErrorText();
    EXPECT_TRUE(rec.GetShortFiles().empty());
    ExpectSecondsReadBack(rec, heads, indexed - 2);
}

} // namespace
