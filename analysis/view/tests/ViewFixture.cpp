/*
 * Builds a complete study on disk and in memory for the view's tests. A list of stored seconds and
 * channel functions is written through a CKXBuffer in create mode, which is closed before
 * ViewStudy opens its own reader on the same folder. ViewStudy owns the context, the container and
 * both readers, and Sources lends them out as plain pointers. The readers have nothing open until
 * one of the Record methods has run, so a test records first and reads afterwards.
 */
#include "ViewFixture.h"

#include "buffer/FileDataHead.h"
#include "curve/CKXCurve.h"

#include <cstdio>

namespace fs = std::filesystem;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace ViewTest {

// Turns a range with an optional hole into the explicit list the other overload takes. The hole
// shifts the later seconds and drops none: start 10, 5 seconds, a hole of 3 after 2 gives 10, 11,
// 15, 16, 17. A negative holeAfter means no hole.
void WriteRecording(const fs::path& folder, int firstSecond, int seconds,
                    const std::vector<Channel>& channels, const Filled& filled, int localStartSecond,
                    int holeAfter, int holeSeconds) {
    std::vector<StoredSecond> stored;
    for (int s = 0; s < seconds; ++s) {
        const int deviceSecond = firstSecond + s + (holeAfter >= 0 && s >= holeAfter ? holeSeconds : 0);
        // Widened before the multiplication, since an int would overflow from 2147484 seconds on.
        stored.push_back({deviceSecond, static_cast<std::int64_t>(deviceSecond) * 1000});
    }
    WriteRecording(folder, stored, channels, filled, localStartSecond);
}

// One head per channel goes in at creation, then the data second by second, then the filled marks.
// A failed ASSERT leaves only this function, which must return void for that, and the caller runs
// on to its own Open.
void WriteRecording(const fs::path& folder, const std::vector<StoredSecond>& stored,
                    const std::vector<Channel>& channels, const Filled& filled, int localStartSecond) {
    std::vector<FileDataHead> heads;
    for (const Channel& c : channels) {
        FileDataHead h;
        h.version = 2;
        h.timeKind = 3;
        h.deviceType = 0x60004;
        h.dataID = c.code;
        h.frequency = static_cast<std::uint16_t>(c.rate);
        // Must agree with the 16-bit samples below, whose byte count is passed as rate * 2.
        h.bytesPerSample = 2;
        h.convertCoef = 1.0;
        h.zoom = 1.0;
        h.liveMark = c.live ? FileDataHead::kLiveMark : 0;
        h.deviceStartTime = {2024, 3, 1, 23, 0, 0, 5};
        // The seconds are split into minutes and seconds, so 75 gives 23:01:15. From 3600 on the
        // minute field would reach 60, as nothing carries into the hour. The device start stays at
        // 23:00:00, so the two starts differ by exactly this offset.
        h.localStartTime = {2024,
                            3,
                            1,
                            23,
                            static_cast<std::uint8_t>(localStartSecond / 60),
                            static_cast<std::uint8_t>(localStartSecond % 60),
                            5};
        heads.push_back(h);
    }
    // Only the parent is made here; the recording's own folder is left to the create mode of Open.
    // A ventilator recording can thus be written without a main one.
    fs::create_directories(folder.parent_path());
    CKXBuffer recording(0, 4, 0);
    ASSERT_EQ(
        recording.Open(folder, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size())), 1)
        << recording.GetErrorText();
    std::vector<std::uint16_t> second;
    for (std::size_t s = 0; s < stored.size(); ++s) {
        // The time of a second goes in before its samples, and each channel then adds one full
        // second at its own rate.
        recording.WriteTime(stored[s].device, stored[s].localMs);
        for (const Channel& c : channels) {
            second.resize(static_cast<std::size_t>(c.rate));
            // The function gets the place in the stored list, not the device second, so its values
            // run on across a hole without a jump.
            for (int k = 0; k < c.rate; ++k)
                second[static_cast<std::size_t>(k)] = c.value(static_cast<int>(s), k);
            ASSERT_EQ(recording.WriteData(c.code, second.data(), c.rate * 2), 1);
        }
    }
    for (const CKXBuffer::FilledStretch& f : filled)
        ASSERT_EQ(recording.MarkFilled(f.firstSecond, f.seconds), 1);
    // The writer must be finished before another buffer opens the folder for reading.
    recording.Flush(1);
    recording.Close();
}

// The values are captured by copy because the function outlives the argument. Seconds past the end
// repeat the last value, so a list of one makes a constant channel; the list needs at least one
// value.
Channel SecondValues(std::uint32_t code, std::vector<std::uint16_t> values) {
    return {code, 1, [values](int s, int) {
                return s < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(s)]
                                                           : values.back();
            }};
}

ViewStudy::ViewStudy()
    : m_context(std::make_unique<QEL::VY7::Analysis::AnalysisContext>()),
      m_container(std::make_unique<QEL::VY7::Curve::CKXContainer>()),
      m_signals(std::make_unique<CKXBuffer>(3605, 1, 0)), m_vtlt(std::make_unique<CKXBuffer>(3605, 1, 0)) {
    // Only paths and settings are filled in: no recording exists yet and the analysis database is
    // not open. Tests change single fields, such as the data source, afterwards.
    auto& c = *m_context;
    c.m_strPatientFolder = m_files.RecordFolder();
    c.m_strAnalysisName = "Default";
    c.m_strAnalysisDbPath = m_files.AnalysisDb();
    c.m_strRawDataPath = RecordingFolder();
    c.m_strNotchFrequency = "50";
    c.m_strDeviceModel = "J8 Pro";
    c.m_nDeviceType = 0x60004;
    c.m_nDataSource = 2;
    // 30000 ms matches the 30 s screen that Sources assumes by default.
    m_container->SetHAxisRange(0, 30000);
}

// Releases the files before any member is destroyed. m_files is declared first and therefore goes
// last, after everything that refers to its folders.
ViewStudy::~ViewStudy() {
    m_context->m_db.CloseAnalysisDb();
    m_signals->Close();
    m_vtlt->Close();
}

void ViewStudy::SetChannels(const std::vector<Row>& rows) {
    Exec("DELETE FROM ChannelInfoTable");
    for (const Row& r : rows) {
        char sql[1024];
        // The placeholders follow the column order. 17 fields fill 24 columns: name, index and
        // both filter texts are used twice, and three columns are constants. The text is cut at
        // the size of the buffer.
        std::snprintf(
            sql, sizeof sql,
            "INSERT INTO ChannelInfoTable VALUES ('%s', %d, '%s', %d, 'EEG28Box', %d, %ld, 0, '%s', %d, %d, "
            "'%s', '%s', '%s', '%s', '%s', %d, %d, %d, %g, %g, %d, 0, %d)",
            r.name.c_str(), r.number, r.name.c_str(), r.index, r.rate, r.colour, r.unit.c_str(), r.reversal,
            r.voltmeter, r.zoom.c_str(), r.lowPass.c_str(), r.lowPass.c_str(), r.highPass.c_str(),
            r.highPass.c_str(), r.notch, r.showFlag, r.index, r.sensitivity, r.k, r.baseValue, r.autoAdjust);
        Exec(sql);
    }
}

// Writing and reading use separate buffers, so a test reads what is on disk and not what the
// writer still holds in memory.
void ViewStudy::Record(int firstSecond, int seconds, const std::vector<Channel>& channels,
                       const Filled& filled) {
    WriteRecording(RecordingFolder(), firstSecond, seconds, channels, filled);
    ASSERT_EQ(m_signals->Open(RecordingFolder(), CKXBuffer::kModeRead, nullptr, 0), 1)
        << m_signals->GetErrorText();
}

void ViewStudy::RecordWithHole(int firstSecond, int seconds, const std::vector<Channel>& channels, int before,
                               int holeSeconds) {
    WriteRecording(RecordingFolder(), firstSecond, seconds, channels, {}, 0, before, holeSeconds);
    ASSERT_EQ(m_signals->Open(RecordingFolder(), CKXBuffer::kModeRead, nullptr, 0), 1)
        << m_signals->GetErrorText();
}

void ViewStudy::RecordVentilator(int firstSecond, int seconds, const std::vector<Channel>& channels,
                                 int localStartSecond, int holeAfter, int holeSeconds) {
    WriteRecording(VentilatorFolder(), firstSecond, seconds, channels, {}, localStartSecond, holeAfter,
                   holeSeconds);
    ASSERT_EQ(m_vtlt->Open(VentilatorFolder(), CKXBuffer::kModeRead, nullptr, 0), 1)
        << m_vtlt->GetErrorText();
}

void ViewStudy::RecordVentilator(const std::vector<StoredSecond>& stored,
                                 const std::vector<Channel>& channels, int localStartSecond) {
    WriteRecording(VentilatorFolder(), stored, channels, {}, localStartSecond);
    ASSERT_EQ(m_vtlt->Open(VentilatorFolder(), CKXBuffer::kModeRead, nullptr, 0), 1)
        << m_vtlt->GetErrorText();
}

// The pointers stay owned by the study, which must outlive whatever uses them. The ventilator
// buffer is passed even when nothing was recorded for it, so it is then unopened, not null.
QEL::VY7::Analysis::View::ViewSources ViewStudy::Sources(int screenSeconds, int screenWidth) {
    QEL::VY7::Analysis::View::ViewSources s;
    s.context = m_context.get();
    s.signals = m_signals.get();
    s.vtltSignals = m_vtlt.get();
    s.container = m_container.get();
    s.screenSeconds = screenSeconds;
    s.screenWidth = screenWidth;
    return s;
}

std::vector<std::string> PointTexts(const QEL::VY7::Curve::CKXCurve& curve) {
    std::vector<std::string> texts;
    for (const auto& p : curve.GetPoints())
        texts.push_back(std::to_string(p.GetHAxisValue()) + ":" + std::to_string(p.GetVAxisValue()) + ":" +
                        std::to_string(p.IsContinuous()));
    return texts;
}

} // namespace ViewTest
