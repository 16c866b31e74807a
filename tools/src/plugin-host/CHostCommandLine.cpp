/*
 * Turns the argument vector into a HostOptions value and converts paths to wide strings. Parse
 * first sorts the arguments into options and positionals in one pass, then checks the combination
 * against the command, passing names that begin with sd- or tf- to ParseCard. Fields are filled as
 * the parsing goes, so after a result other than 1 the options may be partly set and are not to be
 * used. Wide also sets the process's character locale, on which later text conversions depend.
 */
#include "tools/src/plugin-host/CHostCommandLine.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>

namespace QEL::Tools::PluginHost {

namespace {

// Accepts a decimal number from minimum to INT_MAX. The upper limit is what lets callers cast the
// long to int without loss.
bool ParseLong(const std::string& text, long minimum, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and does not reset it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    // The end test demands that the whole text was used: "12x" stops at x and is refused.
    return errno == 0 && *end == '\0' && value >= minimum && value <= INT_MAX;
}

// Keeps the order and any duplicates of the items. One bad item fails the whole list, though the
// items before it have already been stored.
bool ParseList(const std::string& text, long minimum, std::vector<long>& list) {
    list.clear();
    std::size_t start = 0;
    // The comparison includes start == size so that a trailing comma is noticed: for "3,5," the
    // last round starts at 4, reads an empty item and fails.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long value = 0;
        if (!ParseLong(item, minimum, value))
            return false;
        list.push_back(value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return !list.empty();
}

// The card commands: IDX, and --record and --to as each needs them.
int ParseCard(const std::vector<std::string>& positional, bool listSeen, HostOptions& o) {
    // Checks the name against the full set, because the caller has looked only at its prefix.
    const std::string& c = o.command;
    if (c != "sd-list" && c != "sd-events" && c != "sd-convert" && c != "sd-backup" && c != "tf-list" &&
        c != "tf-convert")
        return 0;
    // The two positionals are the command itself and the index file.
    if (positional.size() != 2 || !o.bridge.empty())
        return 0;
    o.input = positional[1];
    const bool needsRecord = c != "sd-list" && c != "tf-list";
    const bool needsTo = c == "sd-convert" || c == "sd-backup" || c == "tf-convert";
    // Each inequality refuses both a missing option and a superfluous one. For sd-events,
    // needsRecord is true and needsTo is false, so --record 0 passes alone, but adding --to fails.
    // Record 0 counts as given because the unset value is -1.
    if (needsRecord != (o.record >= 0) || needsTo != !o.to.empty())
        return 0;
    if (listSeen && c != "sd-convert")
        return 0;
    return 1;
}

} // namespace

const char* CHostCommandLine::Usage() {
    return "usage: plugin-host [--plugin-dir DIR] [--stop-at N] COMMAND ARGUMENTS\n"
           "\n"
           "Loads a plug-in library by file name (dlopen) and binds its exported names\n"
           "(dlsym), as the outside host does, then runs one job:\n"
           "\n"
           "  edf-info FILE                            header of an EDF/EDF+ file (EDF library)\n"
           "  edf-import FILE OUTDIR [--signals I,J,..] signals (all, or the listed indexes)\n"
           "                                           into a new recording folder (EDF library)\n"
           "  edf-export RECDIR OUT.edf [--codes C,..]  recording channels (all offered, or the\n"
           "                                           listed codes) as EDF+ (EDF library)\n"
           "  edf-convert RECDIR OUT.edf [--codes C,..] the same through the EdfConverter plug-in\n"
           "  sd-list IDX                              records of an SD card, newest first, one line\n"
           "                                           NUMBER YYYY-MM-DD hh:mm:ss SECONDS AVAILABLE\n"
           "  sd-events IDX --record N                 events of a record: SEQUENCE A B C D\n"
           "  sd-convert IDX --record N --to DIR [--codes C,..]\n"
           "                                           a record (all channels, or the listed codes)\n"
           "                                           into a new recording folder (SdCardReader)\n"
           "  sd-backup IDX --record N --to PREFIX     raw copy to PREFIXData.idx, PREFIXData.000 ..\n"
           "  tf-list IDX                              records of a TF card, as sd-list (TfCardReader)\n"
           "  tf-convert IDX --record N --to DIR       a record into a new recording folder\n"
           "  legacy-import FILE --to DIR --bridge LIB an old-format file read by the reader library\n"
           "                                           LIB into a new recording folder, with stages\n"
           "                                           and events in DIR/../PersonalDB (LegacyImport)\n"
           "\n"
           "options:\n"
           "  --plugin-dir DIR  folder of libEDF.so and libEdfConverter.so (default: beside\n"
           "                    plugin-host)\n"
           "  --stop-at N       answer 0 (stop) at the N-th progress report, N from 1\n"
           "                    (not for edf-convert, whose callback cannot stop)\n"
           "  --help            this text\n"
           "\n"
           "Every callback is printed on standard output as one line CODE SUB VALUE; the\n"
           "converter's (seconds done, total) is printed as 1030 TOTAL DONE. The plug-ins'\n"
           "log goes to standard error. Exit status: 0 when the job succeeded (its result\n"
           "says so and, for the EDF library, the last report was 1030 100 100), 1 when it\n"
           "did not, 2 for a wrong command line (nothing is written then).\n";
}

// Options may stand before or after the command. If an option other than the list is repeated, the
// last value wins.
int CHostCommandLine::Parse(int argc, char** argv, HostOptions& options) {
    std::vector<std::string> positional;
    bool listSeen = false;
    std::string listOption;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that is the last argument has no value, so it matches none of the branches
        // below and ends in the final refusal.
        const bool hasValue = i + 1 < argc;
        // Takes effect only when the loop reaches it: a bad argument further left has already
        // returned 0.
        if (arg == "--help" || arg == "-h")
            return -1;
        if (arg == "--plugin-dir" && hasValue) {
            options.pluginDir = argv[++i];
        } else if (arg == "--stop-at" && hasValue) {
            long n = 0;
            if (!ParseLong(argv[++i], 1, n))
                return 0;
            options.stopAt = static_cast<int>(n);
        } else if (arg == "--record" && hasValue) {
            long n = 0;
            if (!ParseLong(argv[++i], 0, n))
                return 0;
            options.record = static_cast<int>(n);
        } else if (arg == "--to" && hasValue) {
            options.to = argv[++i];
        } else if (arg == "--bridge" && hasValue) {
            // The value is taken as it stands, even if it begins with a dash.
            options.bridge = argv[++i];
        } else if ((arg == "--signals" || arg == "--codes") && hasValue && !listSeen) {
            // Set once; a second --signals or --codes then fails the branch's condition and is
            // refused.
            listSeen = true;
            listOption = arg;
            if (!ParseList(argv[++i], 0, options.list))
                return 0;
            options.hasList = true;
        } else if (!arg.empty() && arg[0] != '-') {
            positional.push_back(arg);
        } else {
            return 0;
        }
    }
    if (positional.empty())
        return 0;
    options.command = positional[0];
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (options.command.rfind("sd-", 0) == 0 || options.command.rfind("tf-", 0) == 0)
        return ParseCard(positional, listSeen, options);
    if (options.command == "legacy-import") {
        if (positional.size() != 2 || listSeen || options.record >= 0 || options.to.empty() ||
            options.bridge.empty())
            return 0;
        options.input = positional[1];
        return 1;
    }
    if (options.record >= 0 || !options.to.empty() || !options.bridge.empty())
        return 0;
    // The count includes the command: edf-info takes one file, the others an input and an output.
    // An unknown command also gets 3 here, but the next test refuses it.
    const std::size_t wanted = options.command == "edf-info" ? 2 : 3;
    if (options.command != "edf-info" && options.command != "edf-import" && options.command != "edf-export" &&
        options.command != "edf-convert")
        return 0;
    if (positional.size() != wanted)
        return 0;
    options.input = positional[1];
    if (wanted == 3)
        options.output = positional[2];
    // Ties the option's name to the command. For edf-import with --codes the two sides are false
    // and true, so it is refused; for edf-export with --codes both are false, so it passes.
    if (listSeen &&
        (options.command == "edf-info" || (listOption == "--signals") != (options.command == "edf-import")))
        return 0;
    if (options.stopAt > 0 && options.command == "edf-convert")
        return 0;
    return 1;
}

std::wstring CHostCommandLine::Wide(const std::string& utf8) {
    // The static makes the setlocale call happen once, at the first use. mbstowcs below and
    // wcrtomb elsewhere both follow this setting.
    static const bool localeSet = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    (void)localeSet;
    // A UTF-8 character takes at least one byte, so the byte count plus a terminator is enough
    // room. For "é.edf", 6 bytes give 7 places, and n = 5 becomes the final length.
    std::wstring wide(utf8.size() + 1, L'\0');
    const std::size_t n = std::mbstowcs(wide.data(), utf8.c_str(), wide.size());
    if (n == static_cast<std::size_t>(-1))
        return std::wstring(utf8.begin(), utf8.end()); // not UTF-8: bytes as they are
    wide.resize(n);
    return wide;
}

} // namespace QEL::Tools::PluginHost
