#pragma once
// A small study for the view's tests: the databases of StudyFiles (one
// "Default" analysis of a J8 Pro), a recording written through CKXBuffer
// with chosen samples, the context pointing at both, and a curve container
// off screen.

#include "StudyFiles.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/view/CViewSources.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ViewTest {

// One channel of a test recording: the value of sample k of stored second s.
struct Channel {
    std::uint32_t code = 0;
    int rate = 1;
    std::function<std::uint16_t(int second, int sample)> value;
    // Its head as the acquisition writes a live recording's (the live mark).
    bool live = false;
};

// Writes a recording whose time index holds the device seconds
// firstSecond, firstSecond + 1, ... (`seconds` of them); `filled` are marked
// as filled while the recorder's link was down.
using Filled = std::vector<QEL::VY7::Buffer::CKXBuffer::FilledStretch>;
// Its local start is 23:00:00 plus `localStartSecond` (below an hour), the
// local time of each stored second its device second from there. With
// `holeAfter` at 0 or more, `holeSeconds` device seconds are left out of the
// index after that many stored seconds.
void WriteRecording(const std::filesystem::path& folder, int firstSecond, int seconds,
                    const std::vector<Channel>& channels, const Filled& filled = {}, int localStartSecond = 0,
                    int holeAfter = -1, int holeSeconds = 0);

// A stored second of a recording: its device second and when it arrived, in
// ms of the recording's local clock.
struct StoredSecond {
    int device = 0;
    std::int64_t localMs = 0;
};
// The same with each stored second where it is given (a ventilator that
// rejoined after a restart arrives later than its numbers say).
void WriteRecording(const std::filesystem::path& folder, const std::vector<StoredSecond>& stored,
                    const std::vector<Channel>& channels, const Filled& filled = {},
                    int localStartSecond = 0);

// Per-second values of a one-sample-per-second channel.
Channel SecondValues(std::uint32_t code, std::vector<std::uint16_t> values);

// 24 values of a ChannelInfoTable row in column order.
struct Row {
    std::string name = "C3-M2";
    int number = 770;
    int index = 0;
    int rate = 250;
    long colour = 255;
    std::string unit = "uV";
    int reversal = 0;
    int voltmeter = 1;
    std::string zoom = "1";
    std::string lowPass = "35";
    std::string highPass = "0.3";
    int notch = 0;
    int showFlag = 1;
    double sensitivity = 150;
    double k = 1;
    int baseValue = 32768;
    int autoAdjust = 0;
};

class ViewStudy {
public:
    ViewStudy();
    ~ViewStudy();

    StudyFiles& Files() { return m_files; }
    QEL::VY7::Analysis::AnalysisContext& Context() { return *m_context; }
    QEL::VY7::Curve::CKXContainer& Container() { return *m_container; }
    std::filesystem::path RecordingFolder() const { return m_files.RecordFolder() / "SD_RawData"; }
    std::filesystem::path VentilatorFolder() const { return RecordingFolder() / "Vtlt_RawData"; }

    // Replaces ChannelInfoTable's rows.
    void SetChannels(const std::vector<Row>& rows);
    // Runs SQL on the analysis database.
    void Exec(const std::string& sql) { StudyFiles::Exec(m_files.AnalysisDb(), sql); }
    std::vector<std::string> Rows(const std::string& sql) {
        return StudyFiles::Rows(m_files.AnalysisDb(), sql);
    }

    // Writes the main recording and opens the view's reader on it.
    void Record(int firstSecond, int seconds, const std::vector<Channel>& channels,
                const Filled& filled = {});
    // The same with a hole in the time index: `holeSeconds` device seconds
    // left out after the first `before` stored seconds.
    void RecordWithHole(int firstSecond, int seconds, const std::vector<Channel>& channels, int before,
                        int holeSeconds);
    // `localStartSecond`: how much later than the main recording it began, by
    // the computer's clock; a hole in its index as WriteRecording makes one
    // (the seconds it lost).
    void RecordVentilator(int firstSecond, int seconds, const std::vector<Channel>& channels,
                          int localStartSecond = 0, int holeAfter = -1, int holeSeconds = 0);
    void RecordVentilator(const std::vector<StoredSecond>& stored, const std::vector<Channel>& channels,
                          int localStartSecond = 0);
    QEL::VY7::Buffer::CKXBuffer& Signals() { return *m_signals; }

    QEL::VY7::Analysis::View::ViewSources Sources(int screenSeconds = 30, int screenWidth = 1920);

private:
    StudyFiles m_files;
    std::unique_ptr<QEL::VY7::Analysis::AnalysisContext> m_context;
    std::unique_ptr<QEL::VY7::Curve::CKXContainer> m_container;
    std::unique_ptr<QEL::VY7::Buffer::CKXBuffer> m_signals;
    std::unique_ptr<QEL::VY7::Buffer::CKXBuffer> m_vtlt;
};

// Points of a curve as "time:value:flag" texts.
std::vector<std::string> PointTexts(const QEL::VY7::Curve::CKXCurve& curve);

} // namespace ViewTest
