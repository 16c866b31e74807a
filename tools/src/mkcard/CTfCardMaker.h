#pragma once
// Synthetic WM5 TF-card images with known content: index, 30 sparse data
// files of 16 MiB (frames only where records lie) and truth.json. Written
// from the card layout, not from the reader.

#include <cstdint>
#include <string>

namespace QEL::Tools::MkCard {

struct TfOptions {
    std::string out;
    char variant = 'A';
    int records = 3;
    int seconds = 120;
    int firstNumber = 1;      // number of the oldest record
    bool wrap = false;        // the newest record across data files 29 and 0
    bool overwritten = false; // the second-oldest record's data overwritten by a newer record
    std::uint64_t seed = 1;
};

int MakeTfCard(const TfOptions& options);

} // namespace QEL::Tools::MkCard
