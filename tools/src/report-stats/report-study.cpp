// report-study: writes a small scripted study with the report tests' fixture,
// for the outside check of report-stats (not shipped).
//
//   report-study OUT [--model NAME] [--analysis NAME] [--start "YYYY-MM-DD HH:MM:SS"] [--seconds N]
//                [--stages C,C,...] [--event TYPE:SUB:START_MS:DUR_MS]... [--position
//                VALUE:START_MS:END_MS]...
//                [--spo2 V,V,...] [--pressure V,V,...] [--vtlt "MODE:TREAT:DIFF:YYYY-MM-DD HH:MM:SS"]...
//                [--from NIGHT]
//
// --from takes a tools/synth-night output folder: its recording becomes the
// study's PC_RawData, its hypnogram.csv the stage epochs and body-position
// runs, its events.csv the scored events.

#include "buffer/CKXBuffer.h"
#include "reportkit/ReportTexts.h"
#include "reportkit/tests/ReportStudyFixture.h"

#include <filesystem>
#include <fstream>

#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits the text at the separator and appends each number to `out`, which can be left partly
// filled when the answer is false. An empty part, as in "1,,2", makes std::stoi throw and fails
// the whole list, while one trailing separator is ignored.
bool Ints(const std::string& text, std::vector<int>& out, char separator) {
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) {
        try {
            std::size_t used = 0;
            out.push_back(std::stoi(part, &used));
            // std::stoi stops at the first character that is no digit, so "12x" uses 2 of 3
            // characters and is refused here instead of being read as 12.
            if (used != part.size())
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return !out.empty();
}

namespace fs = std::filesystem;

// Cells are split at commas without any quoting. A file that cannot be opened gives no rows rather
// than an error, and a blank line gives a row without cells, which FromNight refuses by its size
// check.
std::vector<std::vector<std::string>> CsvRows(const fs::path& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream cellStream(line);
        std::string cell;
        while (std::getline(cellStream, cell, ','))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// The night's truth as scored content of the study; false when it is no night.
bool FromNight(const fs::path& night, ReportKitTest::StudySpec& spec) {
    QEL::VY7::Buffer::CKXBuffer recording(3600, 1, 0);
    if (recording.Open(night, QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0) != 1)
        return false;
    // The recording's own start time replaces one given with --start.
    spec.start = QEL::VY7::Report::StudyDateTimeText(recording.GetDeviceStartTime());
    recording.Close();
    spec.stages.clear();
    spec.positions.clear();
    int lastPosition = -1;
    for (const auto& row : CsvRows(night / "hypnogram.csv")) {
        if (row.size() < 5)
            return false;
        const int startMs = std::stoi(row[1]);
        // Only the low byte of the stage number is kept, so a stage of -1 becomes 255.
        spec.stages.push_back(std::stoi(row[3]) & 0xFF);
        const int position = std::stoi(row[4]);
        // Epochs with the same position are joined into one run. Positions 0, 0, 1 at 0, 30000 and
        // 60000 ms give the runs 0 to 60000 and 60000 to 90000: the second epoch extends the first
        // run, the third closes it at its own start and opens a new one.
        if (position != lastPosition) {
            if (!spec.positions.empty())
                spec.positions.back().endMs = startMs;
            spec.positions.push_back({position, startMs, startMs + 30000});
            lastPosition = position;
        } else {
            spec.positions.back().endMs = startMs + 30000;
        }
    }
    for (const auto& row : CsvRows(night / "events.csv")) {
        if (row.size() < 6)
            return false;
        // The events are appended, so those given with --event stay in front of the night's. A
        // cell that is no number throws out of this function and ends in main's catch with exit
        // code 1.
        spec.events.push_back({std::stoi(row[0]), std::stoi(row[1]), std::stoi(row[4]), std::stoi(row[5])});
    }
    return !spec.stages.empty();
}

} // namespace

// Exit code 2 stands for a bad command line, found before anything is written, and 1 for a failure
// while the study is made. The night is read after the whole command line, so the place of --from
// among the options does not matter.
int main(int argc, char** argv) {
    using namespace ReportKitTest;
    StudySpec spec;
    std::string out;
    fs::path night;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Fresh for each argument, because Ints appends. An option whose value does not parse
        // matches no later branch and is reported as unexpected.
        std::vector<int> values;
        if (arg == "--model" && hasValue) {
            spec.model = argv[++i];
        } else if (arg == "--analysis" && hasValue) {
            spec.analysis = argv[++i];
        } else if (arg == "--start" && hasValue) {
            spec.start = argv[++i];
        } else if (arg == "--seconds" && hasValue && Ints(argv[i + 1], values, ',') && values.size() == 1) {
            spec.seconds = values[0];
            ++i;
        } else if (arg == "--stages" && hasValue && Ints(argv[i + 1], values, ',')) {
            spec.stages = values;
            ++i;
        } else if (arg == "--spo2" && hasValue && Ints(argv[i + 1], values, ',')) {
            spec.spo2 = values;
            ++i;
        } else if (arg == "--pressure" && hasValue && Ints(argv[i + 1], values, ',')) {
            spec.pressure = values;
            ++i;
        } else if (arg == "--event" && hasValue && Ints(argv[i + 1], values, ':') && values.size() == 4) {
            spec.events.push_back({values[0], values[1], values[2], values[3]});
            ++i;
        } else if (arg == "--position" && hasValue && Ints(argv[i + 1], values, ':') && values.size() == 3) {
            spec.positions.push_back({values[0], values[1], values[2]});
            ++i;
        } else if (arg == "--from" && hasValue) {
            night = argv[++i];
        } else if (arg == "--vtlt" && hasValue) {
            const std::string text = argv[++i];
            int mode = 0, treat = 0, diff = 0, used = 0;
            // %n stores how many characters were read but does not count as a conversion, hence
            // the 3. It is reached only if the third colon is there, so `used` stays 0 without it.
            // For "1:2:30:" followed by a date, `used` is 7 and the date text starts at index 7.
            if (std::sscanf(text.c_str(), "%d:%d:%d:%n", &mode, &treat, &diff, &used) != 3 || used == 0) {
                std::cerr << "report-study: --vtlt takes MODE:TREAT:DIFF:DATETIME\n";
                return 2;
            }
            spec.vtlt.push_back({mode, treat, diff, text.substr(static_cast<std::size_t>(used))});
        } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
            out = arg;
        } else {
            std::cerr << "report-study: unexpected argument \"" << arg << "\"\n";
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "usage: report-study OUT [options]\n";
        return 2;
    }
    try {
        if (!night.empty()) {
            if (!FromNight(night, spec)) {
                std::cerr << "report-study: " << night.string() << " is no synth-night output\n";
                return 1;
            }
            // Signal values and a length given as options are dropped, since the night's own
            // recording is copied in below.
            spec.spo2.clear();
            spec.pressure.clear();
            spec.seconds = 0;
        }
        // The study is made before the copy, which puts the whole night folder, CSV files
        // included, under its PC_RawData.
        MakeStudy(out, spec);
        if (!night.empty())
            fs::copy(night, fs::path(out) / "PC_RawData", fs::copy_options::recursive);
    } catch (const std::exception& e) {
        std::cerr << "report-study: " << e.what() << "\n";
        return 1;
    }
    std::cout << "study=" << out << "\n";
    return 0;
}
