/*
 * Loads a night's planted events and its seconds of sleep from two CSV files and answers queries
 * on them. Load clears what an earlier call held; when it returns 0, the rows read before the bad
 * one stay in the list. Split cuts both the rows and the detail text, and Number turns a field
 * into a value.
 */
#include "tools/src/detect-eval/CTruthSet.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace QEL::Tools::DetectEval {

namespace {

constexpr double kEpochSeconds = 30.0;

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    // getline yields nothing after a final separator: "a,b," would give two fields. Adding the
    // empty third keeps a trailing empty detail in the count.
    if (!line.empty() && line.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

template <typename T>
bool Number(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up, so "12x", " 12" and an empty field are refused.
    return ec == std::errc() && ptr == end;
}

} // namespace

std::vector<std::string> TruthEvent::DetailFields() const {
    return detail.empty() ? std::vector<std::string>{} : Split(detail, '|');
}

std::optional<int> TruthEvent::DetailNumber(std::size_t index) const {
    const std::vector<std::string> fields = DetailFields();
    int value = 0;
    if (index < fields.size() && Number(fields[index], value)) {
        return value;
    }
    return std::nullopt;
}

int CTruthSet::Load(const std::filesystem::path& folder, std::string& error) {
    m_events.clear();
    m_sleepSeconds = 0.0;
    std::ifstream events(folder / "events.csv");
    m_hasEvents = static_cast<bool>(events);
    std::string line;
    if (m_hasEvents) {
        std::getline(events, line);
        // Comparing just the start lets the optional detail column and a carriage return follow.
        if (line.rfind("type,subtype,event_code,channel,start_ms,duration_ms,name", 0) != 0) {
            error = "events.csv has an unknown header";
            return 0;
        }
    }
    // Counting starts at 2 because the header is row 1; blank rows are counted too, so the message
    // names the row in the file.
    for (int row = 2; m_hasEvents && std::getline(events, line); ++row) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string> f = Split(line, ',');
        TruthEvent e;
        if (f.size() < 7 || !Number(f[0], e.type) || !Number(f[1], e.subtype) || !Number(f[3], e.channel) ||
            !Number(f[4], e.startMs) || !Number(f[5], e.durationMs)) {
            error = "events.csv row " + std::to_string(row) + " is malformed";
            return 0;
        }
        e.name = f[6];
        e.detail = f.size() > 7 ? f[7] : std::string();
        m_events.push_back(e);
    }
    std::ifstream hypnogram(folder / "hypnogram.csv");
    if (hypnogram && std::getline(hypnogram, line)) {
        while (std::getline(hypnogram, line)) {
            const std::vector<std::string> f = Split(line, ',');
            if (f.size() >= 3 && f[2] != "W" && !f[2].empty()) {
                // 120 rows with a sleep stage add up to 3600 s.
                m_sleepSeconds += kEpochSeconds;
            }
        }
    }
    return 1;
}

void CTruthSet::MoveEarlier(std::int64_t ms) {
    for (TruthEvent& e : m_events) {
        // Moved by 2000 ms, an event at 500 lands at -1500 and is kept.
        e.startMs -= ms;
    }
}

std::vector<TruthEvent> CTruthSet::OfType(int type) const {
    std::vector<TruthEvent> out;
    for (const TruthEvent& e : m_events) {
        if (e.type == type) {
            out.push_back(e);
        }
    }
    return out;
}

} // namespace QEL::Tools::DetectEval
