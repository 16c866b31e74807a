// suite-probe: the field rules, durations and drawing arithmetic of
// SuiteCommon's dialogs and controls from the command line, for outside
// checks. A test aid; not shipped.

#include "foundation/uitoolkit/CEncoding.h"
#include "platform/ui/CBalloonTip.h"
#include "platform/ui/CRibbonTipButton.h"
#include "studystore/CConfigDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/controls/CBatteryGauge.h"
#include "suitecommon/controls/CGdiPlusHelper.h"
#include "suitecommon/controls/CMyPngButton.h"
#include "suitecommon/dialogs/CPatientInfoDlg.h"
#include "suitecommon/dialogs/CPatientInfoRules.h"
#include "suitecommon/dialogs/CRQPatientInfoChecker.h"
#include "suitecommon/dialogs/CSplashDlg.h"

#include <QApplication>
#include <QPushButton>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace QEL::VY7;
using Common::CPatientInfoRules;

namespace {

// Turns each command into one call of a rule or drawing function and prints the result as plain
// text for a script to compare. main() hands the words to Run(), directly or through Batch() for
// many lines, and Run() picks the command by name and number of arguments. Text is parsed strictly
// by Int(), Number() and TimeOfDay(), and whatever doesn't parse ends in Usage() with status 2.
// EditRoundTrip() stands apart: it starts a QApplication and works on a database in a given
// folder.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Returns the status as well, so a caller can refuse a command with "return Usage()". The help
// path in main() ignores it and returns 0.
int Usage(std::FILE* out = stderr) {
    std::fputs("usage: suite-probe height|weight|age|measure|rq-measure VALUE...   (ok or bad for each)\n"
               "       suite-probe bmi HEIGHT WEIGHT\n"
               "       suite-probe rq-duration HH:MM[:SS] HH:MM[:SS]           (seconds)\n"
               "       suite-probe bytes TEXT [--codepage NAME]                  (ANSI byte length)\n"
               "       suite-probe pngbutton WIDTHxHEIGHT                        (button size)\n"
               "       suite-probe stretch IMAGE_WIDTH EDGE RECT_WIDTH           (tile widths)\n"
               "       suite-probe badge TEXT                                    (circle, rounded or none)\n"
               "       suite-probe gauge MAX_HOURS REMAINING_HOURS               (colour, fill, text)\n"
               "       suite-probe splash-pos WORK_W WORK_H PICTURE_W PICTURE_H\n"
               "       suite-probe batch    (one command per line of standard input)\n"
               "       suite-probe edit-roundtrip FOLDER   (edit-mode OK on a stored patient, saved back;\n"
               "                                           prints the system database and the GUID)\n",
               out);
    return kExitUsage;
}

// Accepts a whole decimal number and nothing else. Empty text, a leading blank or plus sign and a
// value too big for int all give nullopt.
std::optional<int> Int(const std::string& text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that doesn't fit, so the end pointer must be checked
    // too: "12a" would otherwise pass as 12.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Same strictness as Int(), for decimals. The point is the decimal sign in every locale, so "7.5"
// is taken while "7,5" and "7.5h" are refused.
std::optional<double> Number(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "HH:MM" or "HH:MM:SS" as a time of day.
std::optional<Entity::StudyDateTime> TimeOfDay(const std::string& text) {
    std::vector<int> parts;
    std::size_t start = 0;
    // With <= a trailing colon still yields a last, empty piece, which Int() refuses, so "08:" is
    // no time. "22:30" gives 22 from 0 to 2 and 30 from 3 to 5; then start is 6 and the loop ends.
    while (start <= text.size()) {
        // find() returns npos after the last colon; min() turns that into the end of the text.
        const std::size_t end = std::min(text.find(':', start), text.size());
        const std::optional<int> part = Int(text.substr(start, end - start));
        if (!part)
            return std::nullopt;
        parts.push_back(*part);
        start = end + 1;
    }
    // The count is tested first, so parts[0] and parts[1] are read only when they exist. "24:00"
    // is refused, as hours end at 23.
    if (parts.size() < 2 || parts.size() > 3 || parts[0] < 0 || parts[0] > 23 || parts[1] < 0 ||
        parts[1] > 59 || (parts.size() == 3 && (parts[2] < 0 || parts[2] > 59)))
        return std::nullopt;
    // Only the time is set; the date part keeps its defaults.
    Entity::StudyDateTime time;
    time.Hour = parts[0];
    time.Minute = parts[1];
    time.Second = parts.size() == 3 ? parts[2] : 0;
    return time;
}

// Prints one word per value on a single line, such as "ok bad ok". The status is 0 even when
// values are bad, because the verdict is the output. Run() tests for the same five names, so a new
// rule has to be added there too.
int Rules(const std::string& rule, const std::vector<std::string>& values) {
    using Check = std::function<int(const std::string&)>;
    // The checks also hand back the parsed number. These two only give them a place to write it;
    // the value isn't used.
    float measure = 0;
    int age = 0;
    const std::map<std::string, Check> rules = {
        {"height", [&](const std::string& v) { return CPatientInfoRules::CheckHeight(v, measure); }},
        {"weight", [&](const std::string& v) { return CPatientInfoRules::CheckWeight(v, measure); }},
        {"age", [&](const std::string& v) { return CPatientInfoRules::CheckAge(v, age); }},
        {"measure", [&](const std::string& v) { return CPatientInfoRules::CheckBodyMeasure(v, measure); }},
        {"rq-measure",
         [&](const std::string& v) {
             // The recorder's dialog uses its own text pattern and the range 0.0 to 999.9, unlike
             // the plain "measure" rule.
             return CPatientInfoRules::CheckMeasure(v, CPatientInfoRules::Pattern::RecorderBlock, 0.0, 999.9,
                                                    measure);
         }},
    };
    const auto found = rules.find(rule);
    if (found == rules.end() || values.empty())
        return Usage();
    std::string line;
    for (const std::string& value : values)
        line += std::string(line.empty() ? "" : " ") + (found->second(value) ? "ok" : "bad");
    std::printf("%s\n", line.c_str());
    return 0;
}

// Stores a patient, opens it in the edit dialog, presses OK, writes the dialog's answer back and
// prints where to find the row. Each step depends on the one before, so the first failure ends the
// run with status 1 and a message.
int EditRoundTrip(int argc, char** argv, const std::filesystem::path& folder) {
    // Set before QApplication is constructed, since that is when Qt reads it. It replaces a value
    // from outside, so the command never needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc. The parameter lives as long as this function, and so
    // longer than app.
    QApplication app(argc, argv);
    std::error_code error;
    // Errors aren't checked here; without the folders the table creation below fails and reports
    // it.
    std::filesystem::create_directories(folder / "bin", error);
    Common::CAppPath paths(folder / "bin", "Acquisition", folder / "appdata", folder / "docs", true);
    std::filesystem::create_directories(paths.GetSysDBPath().parent_path(), error);
    std::filesystem::create_directories(paths.GetDefaultRecordDataDir(), error);
    // The system database's configuration and patient tables, as the
    // programs create them.
    if (!DAL::CConfigDao(paths.GetSysDBPath()).CreateTable() ||
        !DAL::CPatientDao(paths.GetSysDBPath()).CreateTable()) {
        std::fprintf(stderr, "suite-probe: cannot create the system database in %s\n", folder.c_str());
        return kExitFailure;
    }
    // Comes before the dialog is built. There is no language pack, only the paths of this folder.
    Common::InitCommonModule(nullptr, &paths);

    Entity::Patient stored;
    stored.Name = "Grace Hopper";
    stored.GUID = "{6A1F3C2E-0B7D-4E59-9A21-3C4D5E6F7081}";
    stored.Age = 58;
    stored.Height = 168.0f;
    stored.ProtocolName = "PSG full night";
    stored.WatchKeeper = "R. Ito";
    stored.FilePath = paths.GetDefaultRecordDataDir().string();
    DAL::CPatientDao dao(paths.GetSysDBPath());
    if (!dao.AddPatient(stored)) {
        std::fprintf(stderr, "suite-probe: cannot store the patient\n");
        return kExitFailure;
    }

    // The dialog gets a pointer to stored, which is declared earlier and so outlives it.
    Common::CPatientInfoDlg dialog(Common::CPatientInfoDlg::kModeEdit, &stored);
    dialog.SetDataDir(paths.GetDefaultRecordDataDir().string());
    dialog.show();
    // The button is found by its object name, which must stay the same in the dialog. click() runs
    // the connected slots before it returns, so the result can be read next without an event loop.
    dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    if (dialog.result() != QDialog::Accepted) {
        // A refusal shows up as the balloon's text, which is passed on so that the caller learns
        // which rule failed.
        std::fprintf(stderr, "suite-probe: the dialog refused OK: %s\n",
                     dialog.GetErrorTip().GetShownText().c_str());
        return kExitFailure;
    }
    // What the recording program copies back from the dialog.
    const Entity::Patient& result = dialog.GetPatient();
    // Starts from the stored record, so what isn't copied below, such as GUID and FilePath, keeps
    // its value and the update is still for the same patient.
    Entity::Patient edited = stored;
    edited.Name = result.Name;
    edited.Gender = result.Gender;
    edited.AdultMarker = result.AdultMarker;
    edited.Birth = result.Birth;
    edited.Age = result.Age;
    edited.Height = result.Height;
    edited.Weight = result.Weight;
    edited.BMI = result.BMI;
    edited.Remark = result.Remark;
    edited.ProtocolName = result.ProtocolName;
    edited.WatchKeeper = result.WatchKeeper;
    // The outcome is kept until the dialog is closed and the module detached, so both happen
    // whether or not the update worked.
    const int saved = dao.UpdatePatient(edited);
    dialog.close();
    // Withdraws the pointer to the local paths before they are destroyed.
    Common::InitCommonModule(nullptr, nullptr);
    if (!saved) {
        std::fprintf(stderr, "suite-probe: cannot update the patient\n");
        return kExitFailure;
    }
    // Two lines, the database file and then the GUID, so that an outside check can open the one
    // and look up the other.
    std::printf("%s\n%s\n", paths.GetSysDBPath().c_str(), stored.GUID.c_str());
    return 0;
}

// Splits a line into words; "..." holds blanks or stands for an empty word.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        // A quote counts only at the start of a word: ab"c d" gives the words ab"c and d". Two
        // quotes side by side give an empty word, which is how a batch line can pass empty text to
        // badge.
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            // Without a closing quote the word runs to the end of the line.
            word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            const std::size_t end = line.find_first_of(" \t", i);
            word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        words.push_back(word);
    }
    return words;
}

// Declared ahead because Batch() calls it and is defined first.
int Run(const std::string& command, const std::vector<std::string>& args, int argc, char** argv);

// One command per line of standard input, so a check runs many in one process.
int Batch(int argc, char** argv) {
    // One fgets() call takes at most 4095 characters, line end included, so a command has to fit
    // in that.
    char buffer[4096];
    int failures = 0;
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer);
        // Removes "\r" as well, so input with Windows line ends works.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        const std::string command = words.front();
        // Leaves only the arguments, the same form main() passes to Run().
        words.erase(words.begin());
        // A nested batch would read from the same standard input, and edit-roundtrip starts its
        // own QApplication, so both are refused here.
        const int rc =
            command == "batch" || command == "edit-roundtrip" ? Usage() : Run(command, words, argc, argv);
        if (rc != 0) {
            // The mark goes to standard output, in the place of the failed command's result, so a
            // reader can match output to input. A refused command shows as <exit 2>.
            std::printf("<exit %d>\n", rc);
            ++failures;
        }
        // Output to a pipe is buffered; flushing after each command lets a waiting program read
        // the answer before it sends the next line.
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : kExitFailure;
}

// Each test includes the number of arguments, so a known command with too few or too many falls
// through to Usage() at the end, just like an unknown one.
int Run(const std::string& command, const std::vector<std::string>& args, int argc, char** argv) {
    if (command == "height" || command == "weight" || command == "age" || command == "measure" ||
        command == "rq-measure")
        return Rules(command, args);
    if (command == "bmi" && args.size() == 2) {
        const std::string bmi = CPatientInfoRules::FormatBMI(args[0], args[1]);
        // An empty result is printed as "-", so the output line is never blank.
        std::printf("%s\n", bmi.empty() ? "-" : bmi.c_str());
        return 0;
    }
    if (command == "rq-duration" && args.size() == 2) {
        const auto start = TimeOfDay(args[0]);
        const auto end = TimeOfDay(args[1]);
        if (!start || !end)
            return Usage();
        std::printf("%u\n", Common::CRQPatientInfoChecker::RecordingDuration(*start, *end));
        return 0;
    }
    if (command == "bytes" && (args.size() == 1 || (args.size() == 3 && args[1] == "--codepage"))) {
        // The code page must be set before the length is measured. Nothing here sets it back, so
        // in a batch it also holds for later lines without --codepage.
        if (args.size() == 3 && !QEL::Util::CEncoding::SetAnsiCodePage(args[2])) {
            std::fprintf(stderr, "suite-probe: unknown code page %s\n", args[2].c_str());
            return kExitUsage;
        }
        std::size_t bytes = 0;
        // Text the code page can't hold is an answer, not an error: it prints a word and the
        // status stays 0.
        if (Common::CRQPatientInfoChecker::AnsiByteLength(args[0], bytes))
            std::printf("%zu\n", bytes);
        else
            std::printf("unrepresentable\n");
        return 0;
    }
    if (command == "pngbutton" && args.size() == 1) {
        const std::size_t x = args[0].find('x');
        const auto width = Int(args[0].substr(0, x));
        // Without an "x" there is no height and the command is refused. "120x40" splits into 120
        // and 40; in "1x2x3" the rest "2x3" fails in Int().
        const auto height = x == std::string::npos ? std::nullopt : Int(args[0].substr(x + 1));
        if (!width || !height || *width <= 0 || *height <= 0)
            return Usage();
        // The size given is that of the whole picture; what is printed is the part of it that the
        // normal state uses.
        const QRect state =
            Common::CMyPngButton::StateSource(Common::CMyPngButton::kNormal, QSize(*width, *height));
        std::printf("%dx%d\n", state.width(), state.height());
        return 0;
    }
    if (command == "stretch" && args.size() == 3) {
        const auto image = Int(args[0]);
        const auto edge = Number(args[1]);
        const auto rect = Int(args[2]);
        if (!image || !edge || !rect || *image <= 0)
            return Usage();
        // Both heights are 1, because only the split of the width is of interest.
        const auto pieces = Common::CGdiPlusHelper::PlanStretchWidth(QSize(*image, 1), QRect(0, 0, *rect, 1),
                                                                     static_cast<float>(*edge));
        std::string line;
        // Leaves out the first and last piece, so five pieces print the widths of the middle
        // three. Writing i + 1 < size() also holds for an empty list, where size() - 1 would wrap
        // around.
        for (std::size_t i = 1; i + 1 < pieces.size(); ++i)
            line += (line.empty() ? "" : " ") + std::to_string(pieces[i].target.width());
        std::printf("%s\n", line.c_str());
        return 0;
    }
    if (command == "badge" && args.size() == 1) {
        // Counts UTF-16 units, as QString does, not the bytes of the argument.
        const int characters = static_cast<int>(QString::fromStdString(args[0]).size());
        // Icon area and character size are fixed, so the shape depends only on the number of
        // characters.
        const auto badge =
            Control::CRibbonTipButton::ComputeBadge(QRect(0, 0, 32, 32), QSize(7, 14), characters);
        // Empty text is "none" whatever shape was computed.
        std::printf("%s\n", characters == 0 ? "none" : badge.circle ? "circle" : "rounded");
        return 0;
    }
    if (command == "gauge" && args.size() == 2) {
        const auto maxHours = Number(args[0]);
        const auto remaining = Number(args[1]);
        if (!maxHours || !remaining)
            return Usage();
        Control::CBatteryGauge gauge;
        // The times come first, as the colour, fill width and text printed below are read from the
        // gauge afterwards.
        gauge.SetTimes(*maxHours, *remaining);
        std::printf("%s %d %s\n", gauge.IsGreen() ? "green" : "yellow", gauge.GetFillWidth(),
                    gauge.GetRemainingText().c_str());
        return 0;
    }
    if (command == "splash-pos" && args.size() == 4) {
        std::optional<int> v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = Int(args[static_cast<std::size_t>(i)]);
            if (!v[i])
                return Usage();
        }
        // The first two numbers are the work area, the last two the picture. All four are known to
        // be set, since the loop returns on the first that doesn't parse.
        const QPoint at = Common::CSplashDlg::ComputePosition(QSize(*v[0], *v[1]), QSize(*v[2], *v[3]));
        std::printf("%d,%d\n", at.x(), at.y());
        return 0;
    }
    // Reached only from the command line, because Batch() turns this command away. It is the one
    // use of argc and argv in Run().
    if (command == "edit-roundtrip" && args.size() == 1)
        return EditRoundTrip(argc, argv, args[0]);
    return Usage();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        Usage(stdout);
        return 0;
    }
    // Batch takes its commands from standard input, so further arguments are refused.
    if (command == "batch")
        return argc == 2 ? Batch(argc, argv) : Usage();
    // At least the command word is present here, so argv + 2 is at most the end of the arguments;
    // a command given alone gets an empty list.
    return Run(command, std::vector<std::string>(argv + 2, argv + argc), argc, argv);
}
