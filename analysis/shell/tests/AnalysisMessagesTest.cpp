// The message header holds every private message of the review program once,
// with the number its senders and receivers agree on.

#include "analysis/shell/AnalysisMessages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace QEL::VY7::Analysis;

namespace {

// Compares the message header, read as text from the source tree, with a table of agreed names and
// numbers. ReadDefinitions collects what it finds and notes malformed lines in a string; the test
// adds duplicates, clashes, absences and wrong numbers to the same string, so that a single run
// shows every mismatch. A second test covers the records that messages carry by pointer, partly at
// compile time. A new message therefore needs a line in the header and one in the table.
struct Expected {
    const char* name;
    unsigned number;
};

// Every private message of the review program.
const Expected kMessages[] = {
    {"UWM_FRAME_ACTIVATED", 0x408},
    {"UWM_CURVE_REMOVED", 0x419},
    {"UWM_RELOAD_ALL_CURVES", 0x41b},
    {"UWM_WHEEL_SCROLL", 0x41d},
    {"UWM_AUTO_PAGE_TURN", 0x43a},
    {"UWM_RESET_AUTO_TURN", 0x43c},
    {"UWM_START_AUTO_ANALYSIS", 0x43d},
    {"UWM_SHOW_BAD_DATA", 0x43e},
    {"UWM_STOP_AUTO_FORWARD", 0x43f},
    {"UWM_STOP_AUTO_BACKWARD", 0x440},
    {"UWM_UPDATE_NAVIGATION_STATE", 0x441},
    {"UWM_STUDY_OPENED", 0x443},
    {"UWM_ANALYSIS_PROGRESS", 0x446},
    {"UWM_TOOL_STRAIGHTEDGE", 0x44b},
    {"UWM_TOOL_CALLIPERS", 0x44c},
    {"UWM_TOOL_MAGNIFIER", 0x44d},
    {"UWM_ST_POINT_MOVED", 0x436},
    {"UWM_RELOAD_EVENT_LISTS", 0x403},
    {"UWM_STAGES_CHANGED", 0x40e},
    {"UWM_INIT_STAGE_NAVIGATOR", 0x40f},
    {"UWM_TREND_STAGES_CHANGED", 0x410},
    {"UWM_SHOW_CURVE_PROPERTIES", 0x411},
    {"UWM_TREND_EVENTS_CHANGED", 0x412},
    {"UWM_RELOAD_MARKERS", 0x416},
    {"UWM_TREND_NAVIGATOR_CHANGED", 0x41c},
    {"UWM_STAGE_NAVIGATOR_REFRESH_LINE", 0x424},
    {"UWM_TREND_REFRESH_LINE", 0x425},
    {"UWM_TREND_UPDATE_SNORE", 0x429},
    {"UWM_TREND_UPDATE_RESPIRATION", 0x42a},
    {"UWM_TREND_UPDATE_LEG", 0x42b},
    {"UWM_TREND_UPDATE_SPO2", 0x42d},
    {"UWM_TREND_UPDATE_AROUSAL", 0x42f},
    {"UWM_TREND_UPDATE_ECG", 0x430},
    {"UWM_HRV_UPDATED", 0x434},
    {"UWM_UPDATE_TREND_WND_PTT", 0x437},
    {"UWM_UPDATE_TREND_WND_ST_WAVES", 0x438},
    {"UWM_VIDEO_SEEK", 0x445},
    {"UWM_EVENT_LIST_ADD", 0x447},
    {"UWM_EVENT_LIST_UPDATE", 0x448},
    {"UWM_EVENT_LIST_REMOVE", 0x449},
    {"UWM_EVENT_LIST_SELECT", 0x44a},
    {"UWM_MARKER_LIST_SELECT", 0x452},
    {"UWM_PROPERTIES_CHANNELS_CHANGED", 0x453},
    {"UWM_VIEW_GOTO_EVENT", 0x40b},
    {"UWM_RELOAD_STAGE_DISPLAY", 0x40c},
    {"UWM_RELOAD_EVENT_DISPLAY", 0x40d},
    {"UWM_UPDATE_CURVE", 0x413},
    {"UWM_RELOAD_MARKER_DISPLAY", 0x415},
    {"UWM_SIGNAL_BKCOLOR", 0x41e},
    {"UWM_WHEEL_SETTINGS", 0x41f},
    {"UWM_SET_VOLTMETER", 0x423},
    {"UWM_VIEW_GOTO_POSITION", 0x426},
    {"UWM_VIEW_GOTO_MARKER", 0x432},
    {"UWM_SELECT_CURVE", 0x44e},
    {"UWM_PROPERTIES_RELOAD_CHANNELS", 0x417},
    {"UWM_TREND_BKCOLOR", 0x420},
    {"UWM_STAGE_NAVIGATOR_BKCOLOR", 0x421},
    {"UWM_TREND_NAVIGATOR_BKCOLOR", 0x422},
    {"UWM_STAGE_SCALE_CHANGED", 0x427},
    {"UWM_TREND_STAGE_SCALE_CHANGED", 0x439},
    {"UWM_TREND_HIDE_CURVE", 0x428},
    {"WM_SAVE_TREND_GRAPHS", 0x444},
};

struct Definition {
    unsigned number;
    int line;
};

// Blanks and tabs are cut at both ends, inner ones stay: "  a b " has first 2 and last 4, so 3
// characters from 2 are kept. A line of blanks alone has no first character and gives an empty
// string, which avoids a substr from npos.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Every "inline constexpr UINT NAME = WM_USER + 0x..;" of the header with its
// number; a definition written any other way is reported in `problems`.
std::multimap<std::string, Definition> ReadDefinitions(std::string& problems) {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/analysis/shell/AnalysisMessages.h");
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void. If
    // the file does not open, the loop reads nothing and the table's messages are then reported as
    // missing.
    EXPECT_TRUE(in.good());
    const std::string head = "inline constexpr UINT ";
    const std::string offset = "WM_USER + 0x";
    std::multimap<std::string, Definition> found;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        text = Trim(text);
        // rfind with position 0 can match only at the start of the line, so this is a "begins
        // with" test; comments, includes and other code are skipped without a report.
        if (text.rfind(head, 0) != 0)
            continue;
        const auto equals = text.find('=');
        const auto end = text.find(';');
        // A definition must stand on one line; one broken before its '=' or ';' ends up here.
        if (equals == std::string::npos || end == std::string::npos) {
            problems += "line " + std::to_string(line) + " is no complete definition\n";
            continue;
        }
        const std::string name = Trim(text.substr(head.size(), equals - head.size()));
        const std::string value = Trim(text.substr(equals + 1, end - equals - 1));
        // At least one digit and nothing but hex digits may follow the prefix. This also keeps
        // stoul from throwing on a value without digits, or from silently stopping at a trailing
        // character.
        if (value.rfind(offset, 0) != 0 || value.size() == offset.size() ||
            value.find_first_not_of("0123456789abcdefABCDEF", offset.size()) != std::string::npos) {
            problems += name + " is not written as WM_USER + 0x..\n";
            continue;
        }
        // 0x400 is the value of WM_USER, so "WM_USER + 0x41" is stored as 0x441, the form used in
        // the table. The multimap keeps a second definition of the same name, which a map would
        // drop unseen.
        found.insert(
            {name,
             {0x400u + static_cast<unsigned>(std::stoul(value.substr(offset.size()), nullptr, 16)), line}});
    }
    return found;
}

} // namespace

TEST(AnalysisMessagesTest, EveryMessageIsDefinedOnceWithItsNumberAndNoNumberTwice) {
    std::string problems;
    const auto found = ReadDefinitions(problems);
    std::map<unsigned, std::string> byNumber;
    for (const auto& [name, d] : found) {
        if (found.count(name) > 1)
            problems += name + " is defined more than once\n";
        // insert leaves an existing entry alone, so on a clash `it` points to the name that took
        // the number first. The same name defined twice with one number is not a clash here; the
        // count above reports it.
        const auto [it, added] = byNumber.insert({d.number, name});
        if (!added && it->second != name) {
            std::ostringstream text;
            text << "0x" << std::hex << d.number << " is used by " << it->second << " and " << name << "\n";
            problems += text.str();
        }
    }
    for (const Expected& e : kMessages) {
        const auto it = found.find(e.name);
        if (it == found.end()) {
            problems += std::string(e.name) + " is missing\n";
        } else if (it->second.number != e.number) {
            std::ostringstream text;
            text << e.name << " is 0x" << std::hex << it->second.number << ", expected 0x" << e.number
                 << "\n";
            problems += text.str();
        }
    }
    EXPECT_EQ(problems, "");
    // Catches the opposite gap: a message defined in the header but absent from the table, which
    // the loop over the table cannot notice.
    EXPECT_EQ(found.size(), std::size(kMessages));
}

TEST(AnalysisMessagesTest, RecordsTravelByPointerAndComeBackAsTheSameType) {
    QEL::VY7::Entity::EventsLog removed;
    removed.ID = 42;
    // The parameter carries the record's address, so the record must outlive its use; both records
    // here are locals that last until the end of the test.
    const LPARAM param = MessageRecordParam<UWM_EVENT_LIST_REMOVE>(removed);
    EXPECT_EQ(MessageRecordOf<UWM_EVENT_LIST_REMOVE>(param)->ID, 42);

    QEL::VY7::Entity::TechnMarkerLog marker;
    marker.ID = 7;
    marker.Time = 93000;
    const auto* back =
        MessageRecordOf<UWM_VIEW_GOTO_MARKER>(MessageRecordParam<UWM_VIEW_GOTO_MARKER>(marker));
    EXPECT_EQ(back->Time, 93000);
    // Adding an event carries a row type while going to one carries the entity itself; a change to
    // either pairing stops the build instead of failing at run time.
    static_assert(std::is_same_v<MessageRecord<UWM_EVENT_LIST_ADD>::Type, EventsLogRow>);
    static_assert(std::is_same_v<MessageRecord<UWM_VIEW_GOTO_EVENT>::Type, QEL::VY7::Entity::EventsLog>);
}
