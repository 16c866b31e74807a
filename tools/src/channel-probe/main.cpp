// channel-probe: runs one channel of the live or the recorded channel model
// from the command line and prints what a person can check by eye.
//   live RATE COUNT [--code C] [--notch 50|60] [--low HZ] [--high HZ] [--record DIR]
//   settime MS STEP_MS COMPENSATION_TAPS NOTCH_TAPS DISPLAY_TAPS
//   range SENSITIVITY K BASE ZOOM... [--code C]
//   value VALUE BASE K [--code C]
//   fill DIR FROM TO --code C --rate R [--notch 50|60] [--low HZ] [--high HZ]
//        [--reduce] [--cache SECONDS] [--second DIR2] [--points]
// Exit codes: 0 done, 1 the recording failed, 2 usage.

#include "foundation/devicemodels/DeviceModels.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/channels/CVY7ChannelRealtime.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;
using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurve;
using QEL::VY7::Entity::ChannelInfo;

namespace {

// Returns the usage exit code, so a command can leave with return Usage(). The text goes to
// stderr, for --help as well, where main ignores the result and returns 0.
int Usage() {
    std::fprintf(
        stderr,
        "usage: channel-probe live RATE COUNT [--code C] [--notch 50|60] [--low HZ] [--high HZ]"
        " [--record DIR]\n"
        "       channel-probe settime MS STEP_MS COMPENSATION_TAPS NOTCH_TAPS DISPLAY_TAPS\n"
        "       channel-probe range SENSITIVITY K BASE ZOOM... [--code C]\n"
        "       channel-probe value VALUE BASE K [--code C]\n"
        "       channel-probe fill DIR FROM TO --code C --rate R [--notch 50|60]"
        " [--low HZ] [--high HZ] [--reduce] [--cache SECONDS] [--second DIR2] [--points]\n"
        "live feeds COUNT raw samples, sample i being (i + 1) x 70001, negative for odd i,\n"
        "and prints \"ready R outputs N\" (N points drawn); with --record also \"raw ...\".\n"
        "fill prints \"read FROM TO in N out M first MS\" per piece read; with --second the channel\n"
        "comes from the second recording DIR2 (a ventilator's), drawn on DIR's time line piece by\n"
        "piece where the computers' clock puts it (a piece read per part of it: its first MS is\n"
        "where that part arrived), and \"values LOW HIGH\" of the points drawn follows. With --points\n"
        "also \"range LOW HIGH\", the channel's row as the history pane sets it, and \"point MS VALUE\"\n"
        "per point drawn. Codes default to 1025 (C4-M1), or 21 (SpO2) for live channels slower\n"
        "than 50 Hz.\n");
    return 2;
}

bool ParseLong(const std::string& text, long minimum, long maximum, long& value) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    // The empty check is needed because strtol leaves end at the start of "", where *end is
    // already the terminator. Trailing text such as "12x" fails on *end. Note that value is
    // overwritten even when the result is false.
    return !text.empty() && errno == 0 && end != nullptr && *end == '\0' && value >= minimum &&
           value <= maximum;
}

bool ParseInt(const std::string& text, int minimum, int maximum, int& value) {
    long parsed = 0;
    if (!ParseLong(text, minimum, maximum, parsed))
        return false;
    // The limits are ints, so a value that passed them fits and the cast loses nothing. On failure
    // value keeps what it had, which is how the defaults in ChannelOptions survive.
    value = static_cast<int>(parsed);
    return true;
}

bool ParseDouble(const std::string& text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // isfinite is there because strtod accepts "nan" and "inf" as valid numbers without an error.
    return !text.empty() && errno == 0 && end != nullptr && *end == '\0' && std::isfinite(value);
}

// Options shared by live and fill.
struct ChannelOptions {
    // -1 means not given: Live then picks a code by the rate, while Fill refuses to run.
    int code = -1;
    // Live takes the rate from its first argument, Fill from --rate; 0 means it is still missing.
    int rate = 0;
    int mains = 0; // 0: no notch
    std::optional<double> lowPass;
    std::optional<double> highPass;
    bool reduce = false;
    bool points = false;
    int cacheSeconds = 1806;
    std::string record;
    std::string second;
};

// One option at argv[i] (its value taken too) when `allowed` names it.
bool ParseOption(int argc, char** argv, int& i, const std::vector<std::string>& allowed, ChannelOptions& o) {
    const std::string arg = argv[i];
    // The list keeps each command to its own options: live refuses --reduce, for example, though
    // the parser knows it.
    if (std::find(allowed.begin(), allowed.end(), arg) == allowed.end())
        return false;
    const bool hasValue = i + 1 < argc;
    double hz = 0.0;
    // Taking the value moves the caller's i onto it, and the caller's own ++i then steps past it.
    // An option whose value is missing falls through to the final return false.
    if (arg == "--code" && hasValue)
        return ParseInt(argv[++i], 1, 0xFFFF, o.code);
    if (arg == "--rate" && hasValue)
        return ParseInt(argv[++i], 1, 100000, o.rate);
    // ParseInt lets 50 to 60 through, so the two real choices are checked again; 55 is refused.
    if (arg == "--notch" && hasValue)
        return ParseInt(argv[++i], 50, 60, o.mains) && (o.mains == 50 || o.mains == 60);
    // A bad or non-positive frequency has already moved i, which does no harm: no later branch
    // matches, the result is false and the command ends with the usage text.
    if (arg == "--low" && hasValue && ParseDouble(argv[++i], hz) && hz > 0.0) {
        o.lowPass = hz;
        return true;
    }
    if (arg == "--high" && hasValue && ParseDouble(argv[++i], hz) && hz > 0.0) {
        o.highPass = hz;
        return true;
    }
    if (arg == "--cache" && hasValue)
        return ParseInt(argv[++i], 1, 100000, o.cacheSeconds);
    if (arg == "--record" && hasValue) {
        o.record = argv[++i];
        return true;
    }
    if (arg == "--second" && hasValue) {
        o.second = argv[++i];
        return true;
    }
    if (arg == "--reduce") {
        o.reduce = true;
        return true;
    }
    if (arg == "--points") {
        o.points = true;
        return true;
    }
    return false;
}

ChannelInfo Definition(const ChannelOptions& o) {
    ChannelInfo info;
    info.WaveNumber = o.code;
    info.WaveSampleFrequency = o.rate;
    // -1.0 marks a cutoff that was not given. ApplyFilters says the same with a null pointer, so
    // both must be kept in step.
    info.LowPassFrequencyCurrent = o.lowPass.value_or(-1.0);
    info.HighPassFrequencyCurrent = o.highPass.value_or(-1.0);
    // The notch starts off here and is switched by ApplyFilters, which therefore has to run after
    // LoadChannels.
    info.NotchFilterFlagCurrent = 0;
    info.Zoom = 1.0;
    info.K = 1.0;
    return info;
}

void ApplyFilters(CVY7Channel& set, const ChannelOptions& o) {
    // The pointers lead into o's optionals, so o has to stay alive and unchanged for the length of
    // the call.
    set.OnViewFilterChange(static_cast<unsigned>(o.code), o.lowPass ? &*o.lowPass : nullptr,
                           o.highPass ? &*o.highPass : nullptr, o.mains != 0, o.mains);
}

int RawSample(int i) {
    // Gives 70001, -140002, 210003 for i = 0, 1, 2. The product leaves the range of int from i =
    // 30677 on, hence the multiplication in long long. The result depends on i alone, which lets
    // Live print the same samples again after feeding them.
    const long long magnitude = (static_cast<long long>(i) + 1) * 70001;
    return static_cast<int>(i % 2 ? -magnitude : magnitude);
}

FileDataHead Head(const ChannelOptions& o) {
    FileDataHead head;
    head.version = 2;
    head.timeKind = 3;
    head.deviceType = kDeviceJ8Pro;
    // The recording's channel is looked up by this code again in Live, so both must come from
    // o.code.
    head.dataID = static_cast<std::uint32_t>(o.code);
    head.frequency = static_cast<std::uint16_t>(o.rate);
    head.bytesPerSample = 2;
    head.convertCoef = 1.0;
    head.zoom = 1.0;
    head.SetLabel("CH" + std::to_string(o.code));
    head.deviceStartTime = {2024, 3, 1, 22, 0, 0, 5};
    // Both clocks start at the same fixed moment, so the head holds no offset between them and
    // does not change from run to run.
    head.localStartTime = head.deviceStartTime;
    return head;
}

int Live(int argc, char** argv) {
    ChannelOptions o;
    int count = 0;
    if (argc < 4 || !ParseInt(argv[2], 1, 100000, o.rate) || !ParseInt(argv[3], 0, 100000000, count))
        return Usage();
    // ParseOption moves i past an option's value, so this loop sees option names only.
    for (int i = 4; i < argc; ++i)
        if (!ParseOption(argc, argv, i, {"--code", "--notch", "--low", "--high", "--record"}, o))
            return Usage();
    // Has to wait until the options are read. A rate of 49 gives code 21, a rate of 50 gives 1025;
    // from here on o.code is valid for the lookups and casts below.
    if (o.code < 0)
        o.code = o.rate < 50 ? 21 : 1025;

    CVY7ChannelRealtime set;
    // The channel has to be loaded before it can be looked up by its code, and the curve is
    // attached before display is enabled and the first sample arrives.
    set.LoadChannels({Definition(o)});
    auto* buffer = set.GetChannelByID(static_cast<std::uint32_t>(o.code));
    ApplyFilters(set, o);
    CKXContainer window;
    CKXCurve* curve = window.AddCurve(0, CKXCurve::TypeWaveform, 1);
    buffer->handler.SetCurve(curve);
    set.EnableDisplay(1);

    // Made in any case but opened only with --record; without it the handler gets no file.
    CKXBuffer recording(0, 60, 0);
    if (!o.record.empty()) {
        FileDataHead head = Head(o);
        // As the acquisition's heads: what the compensation did to the samples.
        head.StateSampleShift(set.GetStoredSampleShift(static_cast<std::uint32_t>(o.code)));
        if (!recording.Open(o.record, CKXBuffer::kModeCreate, &head, 1)) {
            std::fprintf(stderr, "channel-probe: cannot create a recording in %s\n", o.record.c_str());
            return 1;
        }
        // Ties the live channel to its counterpart in the recording. This needs the recording
        // open, and comes before recording is enabled.
        buffer->handler.SetFile(recording.GetChannelByID(static_cast<std::uint32_t>(o.code)));
        set.EnableRecord(1);
        // Writes one time entry for each second that has begun, before any sample: 250 samples at
        // 100 per second give entries at 0, 1000 and 2000 ms. With COUNT 0 there are none.
        for (int second = 0; second * static_cast<long long>(o.rate) < count; ++second)
            recording.WriteTime(second, static_cast<std::int64_t>(second) * 1000);
    }
    for (int i = 0; i < count; ++i)
        buffer->Append(RawSample(i));
    std::printf("ready %d outputs %d\n", buffer->ready, curve->GetPointCount());
    if (!o.record.empty()) {
        // The set is reset while the recording is still open, because its handler was given one of
        // that recording's channels.
        set.Reset();
        recording.Close();
        std::printf("raw");
        for (int i = 0; i < count; ++i)
            std::printf(" %d", RawSample(i));
        std::printf("\n");
    }
    return 0;
}

int SetTime(int argc, char** argv) {
    int ms = 0, step = 0, compensation = 0, notch = 0, display = 0;
    // The step must divide 1000 so that the rate is whole: 2 ms gives 500 per second, 3 ms is
    // refused. A tap count of 0 leaves that filter off; otherwise compensation takes only 33, the
    // notch only 71 and the display filter an odd count up to 1001.
    if (argc != 7 || !ParseInt(argv[2], -2000000000, 2000000000, ms) || !ParseInt(argv[3], 1, 1000, step) ||
        1000 % step != 0 || !ParseInt(argv[4], 0, 33, compensation) ||
        (compensation != 0 && compensation != 33) || !ParseInt(argv[5], 0, 71, notch) ||
        (notch != 0 && notch != 71) || !ParseInt(argv[6], 0, 1001, display) ||
        (display != 0 && display % 2 == 0))
        return Usage();
    QEL::VY7::Common::Filter::CDataHandler<int> handler;
    handler.SetRate(1000 / step);
    if (compensation != 0) {
        handler.DesignCompensation();
        handler.SetCompensation(1);
    }
    // The notch count only decides whether the notch is on; the display count below is passed on
    // to the handler.
    if (notch != 0)
        handler.SwitchNotchOn(9);
    if (display != 0)
        handler.SwitchDisplayFilterOn(0.0, 0.28, display, 0);
    // Set after the filters are switched on, so the time read back is the one the handler gives
    // with this set of filters.
    handler.SetTime(ms);
    std::printf("%d\n", handler.GetTime());
    return 0;
}

// The trailing "--code C" of range and value; argc shrinks by two when present.
bool TakeCode(int& argc, char** argv, int& code) {
    code = 1025;
    // Only the last two arguments are looked at. For "range 50 1 0 1 2 --code 21" argc goes from 9
    // to 7, leaving the zooms 1 and 2 at positions 5 and 6.
    if (argc >= 2 && std::string(argv[argc - 2]) == "--code") {
        if (!ParseInt(argv[argc - 1], 1, 0xFFFF, code))
            return false;
        argc -= 2;
    }
    // Catches a --code without a value or in the wrong place, and options this command lacks.
    // Negative numbers start with a single dash and pass.
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]).rfind("--", 0) == 0)
            return false;
    return true;
}

int Range(int argc, char** argv) {
    int code = 0;
    ChannelInfo info;
    double sensitivity = 0.0;
    double base = 0.0;
    // TakeCode must come first, since it shortens argc; the count of 6 then means three numbers
    // and at least one zoom.
    if (!TakeCode(argc, argv, code) || argc < 6 || !ParseDouble(argv[2], sensitivity) ||
        !ParseDouble(argv[3], info.K) || !ParseDouble(argv[4], base))
        return Usage();
    // All zooms are read before the first range is worked out, so a bad one gives the usage text
    // and no partial line.
    std::vector<double> zooms;
    for (int i = 5; i < argc; ++i) {
        double zoom = 0.0;
        if (!ParseDouble(argv[i], zoom))
            return Usage();
        zooms.push_back(zoom);
    }
    info.WaveNumber = code;
    // The fields take whole numbers, so a fraction is cut off: 7.9 becomes 7.
    info.Sensitivity = static_cast<int>(sensitivity);
    info.BaseValue = static_cast<int>(base);
    CVY7ChannelRealtime set;
    std::string line;
    // GetDigitalRange may return without setting the range. Starting from a value no ordinary
    // range has makes that visible, and it is printed as "- -".
    constexpr int kUnset = INT_MIN;
    for (double zoom : zooms) {
        int low = kUnset;
        int high = kUnset;
        const int result = set.GetDigitalRange(&info, zoom, low, high);
        const bool untouched = low == kUnset;
        if (!line.empty())
            line += " | ";
        line += untouched ? "- -" : std::to_string(low) + " " + std::to_string(high);
        // The result code follows each range, and zooms are parted by a bar, as in "LOW HIGH
        // RESULT | - - RESULT".
        line += " " + std::to_string(result);
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

int Value(int argc, char** argv) {
    int code = 0;
    int value = 0, base = 0;
    ChannelInfo info;
    // TakeCode runs first here too, so exactly five arguments must remain. K is read straight into
    // info, which is used only when every check has passed.
    if (!TakeCode(argc, argv, code) || argc != 5 || !ParseInt(argv[2], -8388608, 8388607, value) ||
        !ParseInt(argv[3], -8388608, 8388607, base) || !ParseDouble(argv[4], info.K))
        return Usage();
    info.WaveNumber = code;
    info.BaseValue = base;
    CVY7ChannelRealtime set;
    std::string text;
    set.GetPhysicalValue(&info, value, text);
    std::printf("%s\n", text.c_str());
    return 0;
}

int Fill(int argc, char** argv) {
    ChannelOptions o;
    int from = 0, to = 0;
    if (argc < 5 || !ParseInt(argv[3], 0, 2000000000, from) || !ParseInt(argv[4], 0, 2000000000, to))
        return Usage();
    for (int i = 5; i < argc; ++i)
        if (!ParseOption(argc, argv, i,
                         {"--code", "--rate", "--notch", "--low", "--high", "--reduce", "--cache", "--second",
                          "--points"},
                         o))
            return Usage();
    // There is no default code or rate here, unlike in Live, and an empty or reversed time span is
    // refused.
    if (o.code < 0 || o.rate <= 0 || from >= to)
        return Usage();
    CKXBuffer recording(o.cacheSeconds, 0, 0);
    if (!recording.Open(argv[2], CKXBuffer::kModeRead, nullptr, 0)) {
        std::fprintf(stderr, "channel-probe: cannot read a recording in %s\n", argv[2]);
        return 1;
    }
    // Stays unopened without --second, in which case FillData gets a null pointer instead of it.
    CKXBuffer second(o.cacheSeconds, 0, 0);
    if (!o.second.empty() && !second.Open(o.second, CKXBuffer::kModeRead, nullptr, 0)) {
        std::fprintf(stderr, "channel-probe: cannot read a recording in %s\n", o.second.c_str());
        return 1;
    }
    CVY7ChannelHistory set;
    set.LoadChannels({Definition(o)});
    ApplyFilters(set, o);
    CKXContainer window;
    // The axis covers the same span that FillData is asked for below, and is set before the curve
    // is filled.
    window.SetHAxisRange(from, to);
    CKXCurve* curve = window.AddCurve(0, CKXCurve::TypeWaveform, 1);
    // The curve carries the address of its channel's info as a plain number. That info comes from
    // set, which is declared before window and so outlives the curve.
    curve->SetUserData(
        reinterpret_cast<std::uintptr_t>(set.GetChannelInfo(static_cast<std::uint32_t>(o.code))));
    // The last argument is the reverse of the option: --reduce passes 0, its absence 1.
    set.FillData(from, to, nullptr, curve, &recording, o.second.empty() ? nullptr : &second,
                 o.reduce ? 0u : 1u);
    for (const auto& piece : set.GetLastFill())
        std::printf("read %d %d in %d out %d first %d\n", piece.readFrom, piece.readTo, piece.passed,
                    piece.drawn, piece.firstMs);
    // The point check is needed: on an empty list minmax_element returns the end, which must not
    // be read.
    if (!o.second.empty() && curve->HasPoints()) {
        const auto& points = curve->GetPoints();
        const auto [low, high] =
            std::minmax_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
                return a.GetVAxisValue() < b.GetVAxisValue();
            });
        std::printf("values %d %d\n", low->GetVAxisValue(), high->GetVAxisValue());
    }
    if (o.points) {
        // The row the history pane gives the channel's curve.
        const auto* info = set.GetChannelInfo(static_cast<std::uint32_t>(o.code));
        int low = 0;
        int high = 0;
        // Uses the zoom stored with the channel. The result code is not looked at, so a range that
        // is not set prints as "0 0".
        set.GetDigitalRange(info, info->Zoom, low, high);
        std::printf("range %d %d\n", low, high);
        for (const auto& point : curve->GetPoints())
            std::printf("point %d %d\n", point.GetHAxisValue(), point.GetVAxisValue());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        Usage();
        return 0;
    }
    // Unknown commands are turned away before Qt is started, which also leaves only live and fill
    // for the last line.
    if (command != "live" && command != "settime" && command != "range" && command != "value" &&
        command != "fill")
        return Usage();
    // These three commands draw no curve, so they run without a GUI application.
    if (command == "settime")
        return SetTime(argc, argv);
    if (command == "range")
        return Range(argc, argv);
    if (command == "value")
        return Value(argc, argv);
    // Curves hold fonts, which need a GUI application; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name and so cannot take one of the probe's options for its own. It
    // keeps a reference to this count, which must live as long as app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    return command == "live" ? Live(argc, argv) : Fill(argc, argv);
}
