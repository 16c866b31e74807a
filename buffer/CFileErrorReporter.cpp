/*
 * Passes on the first failure of a kind and only counts its repeats, until Settle hands out the
 * counts and forgets them. All threads share one State under its mutex. The handler is copied
 * under the lock and called after it is released, so a slow handler, or one that reports again,
 * does not block on it.
 */
#include "buffer/CFileErrorReporter.h"

#include "platform/log/CQelLog.h"

#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace QEL::VY7::Buffer {

namespace {

// The order compares the file first, so all kinds of one file lie next to each other in the map
// and Settle can walk them as one range.
struct Kind {
    std::string file;
    std::string operation;
    int error = 0;
    bool operator<(const Kind& other) const {
        return std::tie(file, operation, error) < std::tie(other.file, other.operation, other.error);
    }
};

struct State {
    std::mutex lock;
    CFileErrorReporter::Handler handler;
    std::map<Kind, int> repeats; // kinds passed on, with the failures counted since
};

// Created on first use, which C++ does once even with several threads.
State& TheState() {
    static State state;
    return state;
}

void Deliver(const CFileErrorReporter::Handler& handler, const std::filesystem::path& file,
             const char* operation, int error, int repeats) {
    if (handler) {
        handler(file, operation, error, repeats);
        return;
    }
    // An error of 0 means the system gave no reason: fewer bytes moved than asked for.
    const char* reason = error != 0 ? std::strerror(error) : "short transfer";
    if (repeats == 0)
        QEL_LOG_ERROR("recording file %s failed on %s: %s", operation, file.string().c_str(), reason);
    else
        QEL_LOG_ERROR("recording file %s failed on %s %d more times: %s", operation, file.string().c_str(),
                      repeats, reason);
}

} // namespace

void CFileErrorReporter::SetHandler(Handler handler) {
    State& state = TheState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The counts belong to what the old handler was told, so the new one starts with a first
    // report of each kind.
    state.handler = std::move(handler);
    state.repeats.clear();
}

void CFileErrorReporter::Report(const std::filesystem::path& file, const char* operation, int error) {
    State& state = TheState();
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Inserting fails if the kind was reported before; then only its count grows.
        auto [it, first] = state.repeats.try_emplace(Kind{file.string(), operation, error}, 0);
        if (!first) {
            ++it->second;
            return;
        }
        handler = state.handler;
    }
    Deliver(handler, file, operation, error, 0);
}

void CFileErrorReporter::Settle(const std::filesystem::path& file) {
    State& state = TheState();
    Handler handler;
    std::vector<std::pair<Kind, int>> counted;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        const std::string name = file.string();
        // An empty operation and the smallest error sort before any real entry of this file.
        for (auto it = state.repeats.lower_bound(Kind{name, "", std::numeric_limits<int>::min()});
             it != state.repeats.end() && it->first.file == name;) {
            if (it->second > 0)
                counted.emplace_back(it->first, it->second);
            // Kinds without repeats are erased too, so that their next failure is reported again.
            it = state.repeats.erase(it);
        }
        handler = state.handler;
    }
    for (const auto& [kind, repeats] : counted)
        Deliver(handler, kind.file, kind.operation.c_str(), kind.error, repeats);
}

} // namespace QEL::VY7::Buffer
