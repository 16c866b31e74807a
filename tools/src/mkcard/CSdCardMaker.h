#pragma once
// Synthetic VY7 SD-card images with known content: index, ring of data
// files, events, card log and truth.json. Written from the card layout, not
// from the reader.

#include <cstdint>
#include <string>

namespace QEL::Tools::MkCard {

struct SdOptions {
    std::string out;
    std::string model = "J8Pro";
    int records = 3;
    int seconds = 200;
    int files = 30;
    std::uint64_t fileSize = 0x4000000;
    bool wrap = false;
    bool openLast = false;
    int damage = -1;    // second of the newest record whose frame is damaged
    int jumpAt = -1;    // from this second the clock runs ahead by jumpBy
    int jumpBy = 0;     // the frame at jumpAt is jumpBy seconds after its predecessor
    int back = -1;      // from this second the clock runs two seconds behind
    int eraseEntry = 0; // record whose index entry is overwritten with 0xFF (its data stay)
    std::uint64_t seed = 1;
};

// 0 when written; otherwise a message went to standard error.
int MakeSdCard(const SdOptions& options);

} // namespace QEL::Tools::MkCard
