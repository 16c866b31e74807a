// A reader of the older device format for tests: serves an "old file" that
// is a small text description (tools/mkcard old writes one):
//
//   start YYYY-MM-DD hh:mm:ss       local time
//   duration SECONDS
//   patient TEXT                    the patient block (644 bytes, zero-padded)
//   channel TYPE INDEX RATE         one line per channel
//   stages V V V ...                one old stage value per 30-s epoch
//   event START_MS SECONDS KIND     one line per event
//
// Sample n (counted from the recording's start) of channel (type, index) is
// (type x 1000 + index x 100 + n) mod 30000, so a sample at a wrong second
// shows. The wrist-wake value of second s is s mod 4.

#include "tools/src/devicebridge-fake/devicebridgefake_export.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Channel {
    int type = 0;
    int index = 0;
    int rate = 0;
};

// The bytes as the caller reads them: start in ms at offset 8, seconds at 12, kind as 16 bits at
// 16. The rest stays zero.
struct Event {
    unsigned char bytes[24] = {};
};

// The handle: what a read yields lies at offset 8.
struct Handle {
    // Fills the first eight bytes, so that item lies at offset 8. Nothing may be put before or
    // between these two fields.
    std::int64_t tag = 0x4F4C4446; // "OLDF"
    std::int64_t item = 0;
    std::int64_t start = 0;
    int duration = 0;
    char patient[644] = {};
    std::vector<Channel> channels;
    std::vector<int> stages;
    std::vector<Event> events;
    // One buffer serves every sample query: each answer overwrites the one before.
    unsigned char answer[48] = {};
    std::vector<std::int16_t> samples;
};

// Reads the text line by line and skips keys it does not know. It succeeds only with a readable
// start line and a duration above zero; the other lines are optional.
bool Parse(const char* path, Handle& h) {
    std::ifstream in(path);
    if (!in)
        return false;
    bool started = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "start") {
            std::tm t{};
            char dash = 0;
            char colon = 0;
            words >> t.tm_year >> dash >> t.tm_mon >> dash >> t.tm_mday >> t.tm_hour >> colon >> t.tm_min >>
                colon >> t.tm_sec;
            // std::tm counts years from 1900 and months from 0, so 2020-03 becomes 120 and 2.
            t.tm_year -= 1900;
            t.tm_mon -= 1;
            // A negative value lets mktime work out whether summer time applies on that date.
            t.tm_isdst = -1;
            h.start = static_cast<std::int64_t>(std::mktime(&t));
            started = !words.fail();
        } else if (key == "duration") {
            words >> h.duration;
        } else if (key == "patient") {
            std::string rest;
            // The whole rest of the line is taken, so blanks inside the text survive; only the one
            // that separates it from the key is dropped.
            std::getline(words, rest);
            if (!rest.empty() && rest[0] == ' ')
                rest.erase(0, 1);
            // Copies at most 643 characters, so the last byte stays zero and the block is always
            // terminated.
            std::strncpy(h.patient, rest.c_str(), sizeof h.patient - 1);
        } else if (key == "channel") {
            Channel c;
            words >> c.type >> c.index >> c.rate;
            // A channel line with a missing number or a rate outside 1 to 1000 is skipped without
            // failing the file.
            if (!words.fail() && c.rate > 0 && c.rate <= 1000)
                h.channels.push_back(c);
        } else if (key == "stages") {
            for (int v = 0; words >> v;)
                h.stages.push_back(v);
        } else if (key == "event") {
            int start = 0;
            int seconds = 0;
            int kind = 0;
            // Fields that are missing stay 0, and the event is added all the same.
            words >> start >> seconds >> kind;
            Event e;
            std::memcpy(e.bytes + 8, &start, 4);
            std::memcpy(e.bytes + 12, &seconds, 4);
            const auto k = static_cast<std::uint16_t>(kind);
            std::memcpy(e.bytes + 16, &k, 2);
            h.events.push_back(e);
        }
    }
    return started && h.duration > 0;
}

// The request is four ints: type, index, start in ms and length in ms. The result is the address
// of the answer in the handle, or 0 when no channel fits or a time is negative.
std::intptr_t Data(Handle& h, const int* request) {
    const int type = request[0];
    const int index = request[1];
    const Channel* found = nullptr;
    // Index 0 also accepts the first channel of the type when none has index 0; an exact match
    // further on replaces that choice.
    for (const Channel& c : h.channels)
        if (c.type == type && (c.index == index || (index == 0 && found == nullptr)))
            found = &c;
    if (found == nullptr || request[2] < 0 || request[3] < 0)
        return 0;
    // 64 bits are needed: 28,800,000 ms (eight hours) times a rate of 200 is beyond an int.
    const long long total = static_cast<long long>(h.duration) * found->rate;
    const long long first = static_cast<long long>(request[2]) * found->rate / 1000;
    long long count = static_cast<long long>(request[3]) * found->rate / 1000;
    // The range is cut at the end of the recording. With 10 s at 200 Hz, a request for 1000 ms
    // from 9500 starts at sample 1900 and gets 100 samples, not 200.
    if (first >= total)
        count = 0;
    else if (first + count > total)
        count = total - first;
    h.samples.resize(static_cast<std::size_t>(count));
    for (long long k = 0; k < count; ++k)
        h.samples[static_cast<std::size_t>(k)] =
            static_cast<std::int16_t>((found->type * 1000 + found->index * 100 + first + k) % 30000);
    const int n = static_cast<int>(count);
    std::memset(h.answer, 0, sizeof h.answer);
    std::memcpy(h.answer + 16, &n, 4);
    std::memcpy(h.answer + 20, &n, 4);
    const std::int16_t* samples = h.samples.data();
    // Only the address of the samples is stored, at offset 40. It holds until the next sample
    // query or until the handle is closed.
    std::memcpy(h.answer + 40, &samples, sizeof samples);
    return reinterpret_cast<std::intptr_t>(h.answer);
}

} // namespace

extern "C" {

DEVICEBRIDGEFAKE_EXPORT void* DeviceBridge_Open(int mode, const char* path) {
    if (mode != 65537 || path == nullptr)
        return nullptr;
    auto* h = new (std::nothrow) Handle;
    // A file that cannot be parsed leaves no handle behind, so the caller has nothing to close.
    if (h != nullptr && !Parse(path, *h)) {
        delete h;
        return nullptr;
    }
    return h;
}

// The result is a plain number or an address inside the handle, depending on the id. The addresses
// belong to the handle and must not be freed.
DEVICEBRIDGEFAKE_EXPORT std::intptr_t DeviceBridge_Query(void* handle, int id, std::intptr_t argument, int) {
    auto* h = static_cast<Handle*>(handle);
    // The events are reported as two counts that add up to the total for odd numbers too: 5 gives
    // 2 and 3. DeviceBridge_Read indexes them as one list.
    const auto half = static_cast<std::intptr_t>(h->events.size() / 2);
    switch (id) {
        case 8243:
            return reinterpret_cast<std::intptr_t>(&h->start);
        case 8195:
            return h->duration;
        case 8223:
            return reinterpret_cast<std::intptr_t>(h->patient);
        case 15111:
            return argument == 0 ? 0 : Data(*h, reinterpret_cast<const int*>(argument));
        case 8713:
            return argument % 4;
        case 9749:
            return half;
        case 9750:
            return static_cast<std::intptr_t>(h->events.size()) - half;
        default:
            return 0;
    }
}

// Returns 0 and leaves the result at offset 8 of the handle, or returns -1 and leaves it
// untouched. Each successful read replaces the last result.
DEVICEBRIDGEFAKE_EXPORT int DeviceBridge_Read(void* handle, int id, std::intptr_t argument, int) {
    auto* h = static_cast<Handle*>(handle);
    if (id == 9216) {
        // The argument is a second: 95 falls into epoch 3. The sign is tested separately because
        // -10 / 30 is 0 and would pass as the first epoch.
        const std::intptr_t epoch = argument / 30;
        if (argument < 0 || epoch >= static_cast<std::intptr_t>(h->stages.size()))
            return -1;
        const int value = h->stages[static_cast<std::size_t>(epoch)];
        // A stage takes four bytes here, while an event below puts a full address in the same
        // place.
        std::memcpy(reinterpret_cast<char*>(h) + 8, &value, 4);
        return 0;
    }
    if (id == 9784) {
        if (argument < 0 || argument >= static_cast<std::intptr_t>(h->events.size()))
            return -1;
        h->item = reinterpret_cast<std::intptr_t>(h->events[static_cast<std::size_t>(argument)].bytes);
        return 0;
    }
    return -1;
}

// Also ends the life of every address that the queries and reads gave out.
DEVICEBRIDGEFAKE_EXPORT void DeviceBridge_Close(void* handle) {
    delete static_cast<Handle*>(handle);
}

} // extern "C"
