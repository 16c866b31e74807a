/*
 * Converts an older-format recording, read through a DeviceBridge reader, into a new recording
 * plus stage and event rows in a SQLite database. Open must succeed first: it leaves the reader's
 * handle, start time, duration, patient block and device type in members that the conversion
 * relies on. Go then probes the channels, writes the time index and the samples hour by hour, and
 * fills the database last. Failures are logged in words and reported to the caller as codes
 * through the reporter.
 */
#include "plugins/legacyimport/core/CLegacyImport.h"

#include "foundation/utility/CPathHelper.h"
#include "platform/log/CQelLog.h"
#include "plugins/common/CChannelHeadBuilder.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

namespace QEL::VY7::Plugins::Legacy {

namespace fs = std::filesystem;
namespace DB = QEL::DeviceBridge;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

// The order matters: when two types map to one channel code, the type probed first keeps it.
constexpr int kTypes[] = {1, 2, 6, 7, 8, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 33};
constexpr int kWristWake = 33;
constexpr int kHour = 3600;
// More events than this from a reader are taken as a broken count.
constexpr std::intptr_t kMaxEvents = 1000000;

// The family is in the upper 16 bits: 0x30001 and 0x30002 match, 0x40000 and 0x50000 do not.
bool IsRq600(int deviceType) {
    return (deviceType >> 16) == 3;
}

// Copies the bytes out, so the offset needs no alignment; the caller must know that sizeof(T)
// bytes are readable there.
template <typename T>
T At(const void* base, int offset) {
    T value{};
    std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof value);
    return value;
}

} // namespace

CLegacyImport::CLegacyImport() {
    QEL::Util::CPathHelper::GetAppPath(m_programFolder);
}

// The handle belongs to the bridge, so it is closed here, before the members are destroyed.
CLegacyImport::~CLegacyImport() {
    if (m_bridge && m_handle != nullptr)
        m_bridge->Close(m_handle);
}

// A sink set by the caller takes the message instead of the program's log, not in addition to it.
void CLegacyImport::Log(const std::string& message) const {
    if (m_log) {
        m_log(message);
        return;
    }
    log4cplus::Logger logger = QEL::Log::CQelLog::GetLogger();
    if (logger.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
        logger.forcedLog(log4cplus::WARN_LOG_LEVEL, message, "OldFileConvert.cpp", __LINE__);
}

// index counts from 1, and one past the list falls back to a shared code: type 1 index 2 gives
// 4882, index 5 gives 1. Such repeats are dropped later in BuildChannelList.
int CLegacyImport::ChannelCode(int type, int index, bool rq600) {
    auto pick = [index](std::initializer_list<int> codes, int other) {
        return index >= 1 && index <= static_cast<int>(codes.size()) ? *(codes.begin() + index - 1) : other;
    };
    switch (type) {
        case 1:
            return pick({4370, 4882, 5650, 1}, 1);
        case 2:
            return pick({1025, 770, 1282, 1537}, 2);
        case 11:
            return pick({2306, 2562}, 11);
        case 13:
            return 3083;
        case 20:
            return pick({3342, 3856}, 20);
        case 7:
            return rq600 ? 17 : 7;
        case 22:
            return 31;
        default:
            return type;
    }
}

// Old value 1 is the only one that depends on the device: 6 for 0x50000, otherwise 4. Old values 3
// and 4 merge into 8, and unknown values become 1.
int CLegacyImport::StageNumber(int oldValue, int deviceType) {
    switch (oldValue) {
        case 0:
            return 2;
        case 1:
            return deviceType == 0x50000 ? 6 : 4;
        case 2:
            return 7;
        case 3:
        case 4:
            return 8;
        case 6:
            return 4;
        default:
            return 1;
    }
}

int CLegacyImport::EventSubtype(int kind) {
    switch (kind) {
        case 1:
            return 4;
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
            return 3;
        default:
            return 55;
    }
}

// Expects the old type, not the new channel code; types without their own factor get 1.0.
double CLegacyImport::ConvertCoef(int type) {
    switch (type) {
        case 1:
            return 0.07659;
        case 2:
        case 13:
        case 20:
            return 0.1225;
        case 11:
            return 0.245;
        default:
            return 1.0;
    }
}

// The request travels as an address cast to an integer, and the reply comes back the same way.
// Only the sample pointer is taken, not the samples, so WriteChannel copies them out before it
// asks again.
bool CLegacyImport::Request(int type, int index, int startMs, int lengthMs, Answer& answer) {
    DB::DataRequest request{type, index, startMs, lengthMs};
    const std::intptr_t result =
        m_bridge->Query(m_handle, DB::kQueryData, reinterpret_cast<std::intptr_t>(&request), 0);
    if (result == 0)
        return false;
    const void* a = reinterpret_cast<const void*>(result);
    answer.sampleCount = At<int>(a, DB::kAnswerSampleCount);
    answer.count = At<int>(a, DB::kAnswerCount);
    answer.samples = At<const std::int16_t*>(a, DB::kAnswerSamples);
    return true;
}

bool CLegacyImport::Open(const std::string& path, ProgressCallBack callback, void* user) {
    m_reporter.Set(callback, user);
    // The reader is loaded once and kept, so opening another file with the same object only
    // changes the handle.
    if (!m_bridge) {
        std::string why;
        m_bridge = DB::LoadConfiguredReader(m_programFolder, why);
        if (!m_bridge) {
            Log(why);
            m_reporter.Error(kPluginCannotOpen);
            return false;
        }
    }
    if (m_handle != nullptr) {
        m_bridge->Close(m_handle);
        // Cleared before the next Open, so that an exception there cannot make the destructor
        // close the same handle twice.
        m_handle = nullptr;
    }
    m_handle = m_bridge->Open(DB::kOpenMode, path.c_str());
    if (m_handle == nullptr) {
        Log("The older-format reader cannot open " + path);
        m_reporter.Error(kPluginCannotOpen);
        return false;
    }
    // These values stay when the reader gives no start time or the year does not fit into 16 bits.
    m_start = {0, 0, 0, 255, 255, 255, 0};
    if (const std::intptr_t p = m_bridge->Query(m_handle, DB::kQueryStartTime, 0, 0); p != 0) {
        const auto seconds = static_cast<std::time_t>(*reinterpret_cast<const std::int64_t*>(p));
        std::tm local{};
        if (localtime_r(&seconds, &local) != nullptr && local.tm_year + 1900 >= 0 &&
            local.tm_year + 1900 < 65536)
            m_start = {
                static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_mon + 1),
                static_cast<std::uint8_t>(local.tm_mday),         static_cast<std::uint8_t>(local.tm_hour),
                static_cast<std::uint8_t>(local.tm_min),          static_cast<std::uint8_t>(local.tm_sec),
                static_cast<std::uint8_t>(local.tm_wday + 1)};
    }
    const std::intptr_t duration = m_bridge->Query(m_handle, DB::kQueryDuration, 0, 0);
    // The limit of 2,147,483 seconds keeps every later position in milliseconds within an int.
    m_duration = static_cast<int>(std::clamp<std::intptr_t>(duration, 0, 0x7FFFFFFF / 1000));
    // Cleared first, so a file without a patient block does not show the one of the file opened
    // before.
    m_patient.fill(0);
    if (const std::intptr_t p = m_bridge->Query(m_handle, DB::kQueryPatient, 0, 0); p != 0)
        std::memcpy(m_patient.data(), reinterpret_cast<const void*>(p), m_patient.size());
    // Probes the first second with index 0, whereas BuildChannelList asks for indexes from 1 up.
    auto present = [this](int type) {
        Answer a;
        return Request(type, 0, 0, 1000, a) && a.sampleCount != 0;
    };
    // The order decides: type 1 or 2 wins whatever else is present, types 7 and 8 together give
    // 0x40000, and just one of them gives 0x30002.
    if (present(1) || present(2))
        m_deviceType = 0x50000;
    else if (present(7) && present(8))
        m_deviceType = 0x40000;
    else if (present(17) || present(7) || present(8))
        m_deviceType = 0x30002;
    else
        m_deviceType = 0x30001;
    return true;
}

// A null destination or a size of 0 or less copies nothing and still returns true.
bool CLegacyImport::PatientInfo(void* destination, int size) const {
    if (destination != nullptr && size > 0)
        std::memcpy(destination, m_patient.data(),
                    std::min<std::size_t>(static_cast<std::size_t>(size), m_patient.size()));
    return true;
}

// Finds the channels by asking for one second of each type and index; the count in the answer
// becomes the sample rate. Indexes run from 1 to 6, and the list never grows beyond kMaxChannels.
void CLegacyImport::BuildChannelList() {
    m_channels.clear();
    const bool rq600 = IsRq600(m_deviceType);
    char line[160];
    for (int type : kTypes) {
        for (int index = 1; index < 7 && m_channels.size() < static_cast<std::size_t>(kMaxChannels);
             ++index) {
            OldFile_ChannelItem item{};
            // On this family the type is added without a probe, at one value per second, because
            // WriteChannel fetches it with a query of its own.
            if (rq600 && type == kWristWake) {
                item = {kWristWake, kWristWake, 1, 1};
            } else {
                Answer a;
                // No answer at all ends the type, while an empty or inconsistent answer only skips
                // to the next index.
                if (!Request(type, index, 0, 1000, a))
                    break;
                if (a.sampleCount <= 0 || a.sampleCount != a.count) {
                    // These four types are tried with index 1 only, here and at the end of the
                    // loop.
                    if (type == 19 || type == 21 || type == 22 || type == 23)
                        break;
                    continue;
                }
                item = {ChannelCode(type, index, rq600), type, static_cast<unsigned short>(a.count & 0xFFFF),
                        static_cast<unsigned short>(index)};
            }
            // A code may appear once in a recording. With an RQ600 device type, type 7 is given
            // code 17, so a later type 17 channel is skipped.
            const bool taken = std::any_of(m_channels.begin(), m_channels.end(),
                                           [&](const OldFile_ChannelItem& c) { return c.code == item.code; });
            // The rate is cut to 16 bits above, so a count of 65,536 arrives here as 0 and is
            // refused.
            if (taken || item.rate == 0) {
                std::snprintf(line, sizeof line,
                              "Channel of type %d index %d skipped: its channel code %d is taken already",
                              type, index, item.code);
                Log(line);
            } else {
                m_channels.push_back(item);
            }
            if (item.type == kWristWake && rq600)
                break;
            if (type == 19 || type == 21 || type == 22 || type == 23)
                break;
        }
    }
}

bool CLegacyImport::WriteChannel(CKXBuffer& recording, const OldFile_ChannelItem& item) {
    char line[160];
    if (item.type == kWristWake && IsRq600(m_deviceType)) {
        m_block.clear();
        // One query per second, written in blocks of an hour; the second condition writes the
        // shorter last block.
        for (int s = 0; s < m_duration; ++s) {
            m_block.push_back(
                static_cast<std::uint16_t>(m_bridge->Query(m_handle, DB::kQueryWristWake, s, 0)));
            if (m_block.size() == static_cast<std::size_t>(kHour) || s + 1 == m_duration) {
                recording.WriteData(static_cast<std::uint32_t>(item.code), m_block.data(),
                                    static_cast<int>(m_block.size() * 2));
                m_block.clear();
            }
        }
        return true;
    }
    // Rounded up so that the last partial hour counts: 7,300 seconds give 3 rounds, the last of
    // 100 seconds.
    const int hours = (m_duration + kHour - 1) / kHour;
    for (int h = 0; h < hours; ++h) {
        const int seconds = std::min(kHour, m_duration - h * kHour);
        const std::size_t expected = static_cast<std::size_t>(seconds) * item.rate;
        Answer a;
        const bool got = Request(item.type, item.index, h * kHour * 1000, seconds * 1000, a);
        const std::size_t count =
            got && a.samples != nullptr && a.sampleCount > 0 ? static_cast<std::size_t>(a.sampleCount) : 0;
        // Never more than the hour holds, and a short answer filled up, so
        // every later sample stays at its second.
        m_block.assign(expected, 0);
        for (std::size_t i = 0; i < std::min(count, expected); ++i)
            m_block[i] = static_cast<std::uint16_t>(a.samples[i]);
        if (count != expected) {
            std::snprintf(
                line, sizeof line,
                "Channel of type %d index %d: hour %d gave %zu of %zu samples, the rest written as 0",
                item.type, item.index, h, count, expected);
            Log(line);
        }
        // The size is in bytes, two per sample.
        recording.WriteData(static_cast<std::uint32_t>(item.code), m_block.data(),
                            static_cast<int>(expected * 2));
    }
    return true;
}

// Adds stages and events to a database that must already exist. Everything is read from the old
// file before the database is opened for writing.
bool CLegacyImport::WriteDatabase(const fs::path& database) {
    // A link, a FIFO, a folder or a second name in its place (or a
    // journal's) is named with why; SQLite is never given it.
    if (const std::string why = Kompex::SQLiteDatabase::WhyNotPlainFiles(database); !why.empty()) {
        Log("The personal database is not written: " + why);
        return false;
    }
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) {
        Log("The personal database " + database.string() + " cannot be opened");
        return false;
    }
    std::vector<Entity::SleepStageLog> stages;
    // Only whole epochs of 30 seconds get a stage: a duration of 95 gives three, asked for at 5,
    // 35 and 65 and numbered 1 to 3.
    for (int e = 0; e < m_duration / 30; ++e) {
        // A nonzero result ends the list, and the stages read so far are kept.
        if (m_bridge->Read(m_handle, DB::kReadStage, 5 + 30 * e, 0) != 0)
            break;
        // Read leaves its item inside the handle's own memory: the value itself for a stage, a
        // pointer for an event.
        const int value = At<int>(m_handle, DB::kItemOffset);
        stages.push_back({0, e + 1, StageNumber(value, m_deviceType), 0});
    }
    std::vector<Entity::EventsLog> events;
    // The two event counts are added, and a negative sum becomes 0.
    const std::intptr_t count =
        std::clamp<std::intptr_t>(m_bridge->Query(m_handle, DB::kQueryEventCountB, 0, 0) +
                                      m_bridge->Query(m_handle, DB::kQueryEventCountA, 0, 0),
                                  0, kMaxEvents);
    for (std::intptr_t j = 0; j < count; ++j) {
        if (m_bridge->Read(m_handle, DB::kReadEvent, j, 0) != 0)
            break;
        const void* event = At<const void*>(m_handle, DB::kItemOffset);
        if (event == nullptr)
            break;
        Entity::EventsLog log;
        log.ID = static_cast<int>(j) + 1;
        log.StartTime = std::max(0, At<int>(event, DB::kEventStartMs));
        // Frames are 30 seconds long and count from 1, so a start at 65,000 ms falls in frame 3.
        log.FrameIndex = log.StartTime / 30000 + 1;
        log.EventSubtypeNum = EventSubtype(At<std::uint16_t>(event, DB::kEventKind));
        // Clamped as seconds before the step to milliseconds, so the product cannot overflow an
        // int.
        log.Duration = std::clamp(At<int>(event, DB::kEventSeconds), 0, 0x7FFFFFFF / 1000) * 1000;
        log.EventTypeNum = 5;
        log.WaveNumber = 6;
        events.push_back(log);
    }
    DAL::CSleepStageLogDao stageDao(database);
    DAL::CEventsLogDao eventDao(database);
    // Both tables must be open before either is written.
    if (!stageDao.IsOpen() || !eventDao.IsOpen()) {
        Log("The personal database " + database.string() + " cannot be opened");
        return false;
    }
    bool ok = true;
    // A result of 0 counts as failure, so an empty list is not handed over. A failure here does
    // not keep the events from being written.
    if (!stages.empty() && stageDao.AddManyEventLog(stages.data(), static_cast<int>(stages.size())) == 0) {
        Log("The sleep stages could not be written into " + database.string());
        ok = false;
    }
    if (!events.empty() && eventDao.AddManyEventLog(events.data(), static_cast<int>(events.size())) == 0) {
        Log("The events could not be written into " + database.string());
        ok = false;
    }
    return ok;
}

// Without an open file this returns silently, with no callback. Otherwise each return is preceded
// by one final report: an error, stopped or finished.
void CLegacyImport::Go(const fs::path& destination) {
    if (!m_bridge || m_handle == nullptr)
        return;
    BuildChannelList();
    if (m_channels.empty()) {
        Log("The old file holds no channel");
        m_reporter.Error(kPluginFileError);
        return;
    }
    CChannelHeadBuilder builder(ImporterKind::LegacyImport, CChannelHeadBuilder::LocalNow());
    std::vector<FileDataHead> heads;
    for (const OldFile_ChannelItem& item : m_channels) {
        ChannelHeadValues v;
        v.dataID = static_cast<std::uint32_t>(item.code);
        v.rate = item.rate;
        v.deviceType = m_deviceType;
        v.deviceStart = m_start;
        FileDataHead head = builder.Build(v);
        head.convertCoef = ConvertCoef(item.type); // by the old type, whatever code it got
        heads.push_back(head);
    }
    CKXBuffer recording(0, 3600, 0);
    if (recording.Open(destination, CKXBuffer::kModeCreate, heads.data(),
                       static_cast<unsigned>(heads.size())) != 1) {
        Log("Cannot create the recording: " + recording.GetErrorText());
        recording.Close();
        m_reporter.Error(kPluginCannotOpen);
        return;
    }
    // The time index is written for the whole duration before any channel, one entry per second.
    for (int s = 0; s < m_duration; ++s)
        recording.WriteTime(static_cast<std::int64_t>(s));
    bool stopped = false;
    for (std::size_t k = 0; k < m_channels.size() && !stopped; ++k) {
        WriteChannel(recording, m_channels[k]);
        // Each channel counts as an hour of progress, capped at 99 percent: with 28,800 seconds
        // the first reports 3,600 and the eighth 28,512. A stop request takes effect only between
        // channels.
        const double done = std::min(3600.0 * (k + 1), 0.99 * m_duration);
        stopped = !m_reporter.Progress(m_duration, static_cast<long>(done));
    }
    if (stopped)
        recording.Align(); // channels and time index of one length
    // The time index is flushed only if the samples were, and the recording is closed in either
    // case.
    const bool flushed = recording.Flush(1) == 1 && recording.FlushTime(1) == 1;
    recording.Close();
    if (!flushed) {
        m_reporter.Error(kPluginFileError);
        return;
    }
    const fs::path parent = destination.parent_path();
    // A destination such as "rec" or "/rec" has no study folder above it, so the recording alone
    // counts as success.
    if (parent.empty() || destination.string().find('/', 1) == std::string::npos) {
        if (stopped)
            m_reporter.Stopped();
        else
            m_reporter.Finished();
        return;
    }
    // The recording is already closed and stays on disk when this fails. A stopped conversion gets
    // its stages and events too.
    if (!WriteDatabase(parent / "PersonalDB")) {
        m_reporter.Error(kPluginFileError);
        return;
    }
    if (stopped)
        m_reporter.Stopped();
    else
        m_reporter.Finished();
}

} // namespace QEL::VY7::Plugins::Legacy
