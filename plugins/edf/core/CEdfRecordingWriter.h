#pragma once
// Writes chosen channels of an open recording as an EDF+C file of 1-s data
// records: the EDF export and the converter differ only in their signals
// (ranges, scaling), their timeline (seconds skipped) and what they do after
// each block. Gaps of the time index become physical 0 with one "Data gap"
// annotation each; the seconds a cut channel file lacks become physical 0 of
// that signal with a "Data gap: <label>" annotation. A file that is not
// complete is removed.

#include "plugins/edf/core/CEdfSignalRules.h"
#include "plugins/edf/core/CEdfTimeline.h"
#include "plugins/edf/core/edf_Set_Para.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
struct FileDataHead;
} // namespace QEL::VY7::Buffer

namespace QEL::VY7::EDF {

struct ExportSignal {
    std::uint32_t code = 0;
    edf_Set_Para para;
    SampleTransform transform;
    // The digital range is widened, at the same step, to hold every stored
    // value (a channel the EDF import made keeps samples its file held
    // outside its declared range; clipped, they would read otherwise).
    bool holdEveryValue = false;
};

enum class EdfWriteResult {
    Written,
    NothingToWrite, // the timeline holds no second
    CannotCreate,   // EDFlib refused the file or a header field
    WriteFailed,    // writing or closing failed on the way
    Stopped         // the block callback asked to stop
};

class CEdfRecordingWriter {
public:
    static constexpr const char* kEquipment = "QEL Record Convert EDF";
    static constexpr const char* kGapText = "Data gap";
    // Signals of one file besides its annotation signal (EDFLIB_MAXSIGNALS in all).
    static constexpr std::size_t kMaxSignals = 639;

    // Called after each written block with its number; false stops the job.
    using BlockDone = std::function<bool(int block)>;

    // The signal of a chosen channel: the ventilator's series, a channel the
    // EDF import made with its file's ranges (every stored value held), else
    // the recorder's channel as `recorder` describes it.
    using RecorderSignal = std::function<void(ExportSignal& signal)>;
    static ExportSignal SignalOf(std::uint32_t deviceType, const QEL::VY7::Buffer::FileDataHead& head,
                                 const RecorderSignal& recorder);

    // The "Data gap" annotations of a file: one per gap of the time index, and
    // "Data gap: <label>" for the seconds a cut channel file lacks.
    static std::vector<std::pair<std::string, DataGap>>
    GapAnnotations(const QEL::VY7::Buffer::CKXBuffer& recording, const std::vector<ExportSignal>& signals,
                   const CEdfTimeline& timeline);

    // The heads of the open recording's channels in channel order, the codes
    // `leftOut` left out. A channel whose file holds no readable head (empty,
    // or cut inside it) gets one from the channel list and the catalogue, so
    // its signal stays in the file as a named gap. `deviceType` is that of the
    // first readable head (0 when there is none).
    static std::vector<QEL::VY7::Buffer::FileDataHead> ChannelHeads(QEL::VY7::Buffer::CKXBuffer& recording,
                                                                    const std::vector<std::uint32_t>& leftOut,
                                                                    int& deviceType);

    // The timeline of the open recording with `skipSeconds` left out at its
    // start. A ventilator's recording beside its night ("Vtlt_RawData" in the
    // night's recording folder) is laid out as the review draws it on the
    // night: the file starts where its first exported second lies, on the
    // night's clock, and each later part of it (after a restart or a lost
    // link) lies where it arrived, to the nearest second, the seconds between
    // a "Data gap"; without its night it keeps its own clock.
    static CEdfTimeline TimelineOf(const QEL::VY7::Buffer::CKXBuffer& recording, int skipSeconds);

    static EdfWriteResult Write(QEL::VY7::Buffer::CKXBuffer& recording, std::vector<ExportSignal> signals,
                                const CEdfTimeline& timeline, const std::filesystem::path& file,
                                const BlockDone& blockDone);
};

} // namespace QEL::VY7::EDF
