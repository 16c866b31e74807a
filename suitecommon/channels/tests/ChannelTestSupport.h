#pragma once
// Shared pieces of the channel tests: scratch folders, channel definitions,
// small recordings, curves without a window, and the system database that
// the channel sets read their definitions from.

#include "foundation/devicemodels/DeviceModels.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "studystore/entity/ChannelInfo.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace ChannelTest {

namespace fs = std::filesystem;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::CKXChannel;
using QEL::VY7::Buffer::FileDataHead;
using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurve;
using QEL::VY7::Entity::ChannelInfo;

// A folder of its own for each test, removed afterwards.
class Scratch {
public:
    Scratch() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::path(testing::TempDir()) /
                 ("channels-" + std::to_string(::getpid()) + "-" + (test ? test->name() : "x"));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    const fs::path& Root() const { return m_root; }

private:
    fs::path m_root;
};

inline ChannelInfo Definition(int code, int rate, double lowPass = -1, double highPass = -1, int notch = 0) {
    ChannelInfo info;
    info.WaveNumber = code;
    info.WaveSampleFrequency = rate;
    info.LowPassFrequencyCurrent = lowPass;
    info.HighPassFrequencyCurrent = highPass;
    info.NotchFilterFlagCurrent = notch;
    info.Zoom = 1.0;
    info.K = 1.0;
    return info;
}

inline FileDataHead Head(std::uint32_t code, int rate) {
    FileDataHead head;
    head.version = 2;
    head.timeKind = 3;
    head.deviceType = kDeviceJ8Pro;
    head.dataID = code;
    head.frequency = static_cast<std::uint16_t>(rate);
    head.bytesPerSample = 2;
    head.convertCoef = 1.0;
    head.zoom = 1.0;
    head.SetLabel("CH" + std::to_string(code));
    head.deviceStartTime = {2024, 3, 1, 22, 0, 0, 5};
    head.localStartTime = head.deviceStartTime;
    return head;
}

// Stored sample of a channel at sample index i of the recording.
using SampleAt = std::function<std::uint16_t(std::int64_t i)>;

// The local (arrival) ms of the stored second at index position i.
using LocalAt = std::function<std::int64_t(std::size_t i)>;

// A recording of one channel; `seconds` lists the device seconds stored (a
// jump makes a gap in the time line), each arriving at its device second's
// local ms unless `local` says otherwise.
inline void MakeRecording(const fs::path& folder, std::uint32_t code, int rate,
                          const std::vector<int>& seconds, const SampleAt& sample,
                          const std::function<void(FileDataHead&)>& adjust = {}, const LocalAt& local = {}) {
    FileDataHead head = Head(code, rate);
    if (adjust)
        adjust(head);
    CKXBuffer recording(0, 60, 0);
    ASSERT_TRUE(recording.Open(folder, CKXBuffer::kModeCreate, &head, 1));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(rate) * 2);
    std::int64_t index = 0;
    for (std::size_t position = 0; position < seconds.size(); ++position) {
        const int second = seconds[position];
        recording.WriteTime(second, local ? local(position) : static_cast<std::int64_t>(second) * 1000);
        for (int i = 0; i < rate; ++i, ++index) {
            const std::uint16_t v = sample(index);
            bytes[2 * static_cast<std::size_t>(i)] = static_cast<unsigned char>(v & 0xFF);
            bytes[2 * static_cast<std::size_t>(i) + 1] = static_cast<unsigned char>(v >> 8);
        }
        ASSERT_TRUE(recording.WriteData(code, bytes.data(), static_cast<int>(bytes.size())));
    }
    recording.Close();
}

inline std::vector<int> SecondsFrom(int first, int count) {
    std::vector<int> seconds(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        seconds[static_cast<std::size_t>(i)] = first + i;
    return seconds;
}

// A container with no window, one waveform curve per definition (user data
// the definition), showing `spanMs`.
class Curves {
public:
    explicit Curves(int spanMs = 30000) {
        const QEL::VY7::Curve::CKXRect rect(0, 0, 1160, 600);
        m_window.SetDrawRect(&rect);
        m_window.SetHAxisRange(0, spanMs);
    }
    CKXCurve* Add(const ChannelInfo* info) {
        CKXCurve* curve =
            m_window.AddCurve(static_cast<unsigned>(m_window.GetCurveCount()), CKXCurve::TypeWaveform, 1);
        curve->SetUserData(reinterpret_cast<std::uintptr_t>(info));
        return curve;
    }
    CKXContainer& Window() { return m_window; }

private:
    CKXContainer m_window;
};

// A system database with the default tables in a scratch folder, registered
// as the program's folders for as long as the object lives.
class SystemDatabase {
public:
    explicit SystemDatabase(const fs::path& root)
        : m_appPath(root / "app", "Analysis", root / "data", root / "documents", true),
          m_previousLang(QEL::VY7::Common::GetCommonLangPack()),
          m_previousPath(QEL::VY7::Common::GetCommonAppPath()) {
        fs::create_directories(m_appPath.GetSysDBPath().parent_path());
        m_ready = QEL::VY7::Common::CInitDatabase::InitSysDB(m_appPath.GetSysDBPath()) == 1;
        QEL::VY7::Common::InitCommonModule(m_previousLang, &m_appPath);
    }
    ~SystemDatabase() { QEL::VY7::Common::InitCommonModule(m_previousLang, m_previousPath); }
    bool IsReady() const { return m_ready; }

private:
    QEL::VY7::Common::CAppPath m_appPath;
    QEL::LANGPACK::CQelLangPack* m_previousLang;
    QEL::VY7::Common::CAppPath* m_previousPath;
    bool m_ready = false;
};

} // namespace ChannelTest
