/*
 * Writes a line-based text description of a recording, with a fixed start time and with stages and
 * events drawn from the seed, so equal options give an equal file.
 */
#include "tools/src/mkcard/COldFileMaker.h"

#include "tools/src/mkcard/CCardWriter.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace QEL::Tools::MkCard {

namespace {

int RateOf(int type) {
    switch (type) {
        case 1:
        case 2:
        case 11:
        case 13:
        case 20:
            return 200;
        case 6:
        case 7:
        case 8:
        case 17:
        case 18:
            return 25;
        default:
            return 1;
    }
}

} // namespace

int MakeOldFile(const OldOptions& o) {
    std::ostringstream text;
    text << "start 2026-05-01 22:10:00\n";
    text << "duration " << o.duration << "\n";
    text << "patient Old File Patient " << o.seed << "\n";
    // Counts per type, so a type listed twice gets indexes 1 and 2.
    std::map<int, int> indexes;
    for (int type : o.types)
        text << "channel " << type << " " << ++indexes[type] << " " << RateOf(type) << "\n";
    CSeededNumbers numbers(o.seed);
    text << "stages";
    for (int e = 0; e < o.duration / 30; ++e)
        text << " " << numbers.Below(8);
    text << "\n";
    // One event per 300 seconds, ending early enough to leave more than 60 seconds; duration 7250
    // gives 24 events, the first between 120000 and 120999. The draws share the stream with the
    // stages, so a changed duration changes the events too.
    for (int start = 120; start + 60 < o.duration; start += 300)
        text << "event " << start * 1000 + numbers.Below(1000) << " " << 10 + numbers.Below(30) << " "
             << 1 + numbers.Below(5) << "\n";
    if (!WriteText(o.out, text.str())) {
        std::fprintf(stderr, "mkcard: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}

} // namespace QEL::Tools::MkCard
