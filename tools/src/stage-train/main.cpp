// stage-train: trains StageScoring's model on synthetic nights and writes it
// as the C++ source the library compiles in. A development tool, not shipped.
// Exit codes: 0 written, 1 training failed, 2 usage.

#include "tools/src/stage-train/CStageTrainer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace QEL::Tools::StageTrain;

namespace {

// Printed to stdout for --help and to stderr for a bad command line. The defaults it quotes (seeds
// 101 to 112, 8 hours, 1500 steps, stretches of 10 and 240 epochs) are copies of TrainOptions'
// initial values, so a change there has to be made here as well.
constexpr const char* kHelp =
    "usage: stage-train --out FILE [--seeds S,S,...] [--hours H] [--steps N] [--same-subject]\n"
    "                   [--plain-background] [--excerpt N,N,...] [--no-tilt]\n"
    "\n"
    "Generates one synthetic night per seed (tools/synth-night's core, --vary-subject\n"
    "unless --same-subject; every second seed with --rich-background, the background of\n"
    "real nights, unless --plain-background), feeds each as the staging pass feeds\n"
    "StageScoring (C4-M1 with EOG 2306 and 2562 for the full model, C4-M1, F4-M1 and\n"
    "O2-M1 without EOG for the EEG-only model; each EEG derivation first through a\n"
    "first-order low-pass at a corner of 20 to 100 Hz drawn from the seed unless\n"
    "--no-tilt, as amplifiers and montages tilt spectra), takes each night whole and\n"
    "in stretches of each N epochs (default 10,240: 5 minutes and 2 hours; 0 none) as\n"
    "recordings of their own, fits a class-balanced multinomial logistic regression to\n"
    "the epochs' model inputs and counts the stage priors and transitions of the truth\n"
    "hypnograms, and writes them as C++ source to\n"
    "FILE.\n"
    "\n"
    "The model in the tree is made with the defaults:\n"
    "  tools/stage-train --out detection/stagescoring/internal/StageModelData.cpp\n"
    "(seeds 101 to 112, 8 hours, 1500 steps). Seeds 1, 2 and 3 are kept for evaluation\n"
    "and must never be trained on. The same options give the same file, byte for byte.\n"
    "\n"
    "exit codes: 0 written, 1 training failed, 2 usage\n";

// Gives main its exit code 2 along with the help text, so each parsing branch can refuse a bad
// value with a single return, before any night is generated.
int Usage() {
    std::fputs(kHelp, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    TrainOptions options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value matches its branch only when another argument follows. A
        // trailing "--out" therefore falls through to the last else and ends in the usage text.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--seeds" && hasValue) {
            // The given seeds replace the defaults rather than adding to them. Their order counts:
            // Train gives the rich background to every second one, so "101,102" and "102,101" make
            // different models.
            options.seeds.clear();
            std::string list = argv[++i];
            // Running while at equals the size lets an empty last item be seen and refused. For
            // "101,102" the commas are taken at 3 and 7, at goes 0, 4, 8 and the loop ends; for
            // "101," at becomes 4, the size, and the empty item there is a usage error.
            for (std::size_t at = 0; at <= list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                char* end = nullptr;
                const std::string item = list.substr(at, comma - at);
                const unsigned long long seed = std::strtoull(item.c_str(), &end, 10);
                // Seeds 1, 2 and 3 belong to the evaluation nights, so the model must not see
                // them; 0 is also what strtoull returns for text without digits. A tail such as
                // the "x" of "101x" leaves end short of the terminator.
                if (item.empty() || *end != '\0' || seed == 0 || seed == 1 || seed == 2 || seed == 3) {
                    return Usage();
                }
                options.seeds.push_back(seed);
                at = comma + 1;
            }
        } else if (arg == "--hours" && hasValue) {
            char* end = nullptr;
            options.hours = std::strtod(argv[++i], &end);
            // An empty value passes the end test but reads as 0, which the lower bound refuses.
            if (*end != '\0' || options.hours < 0.5 || options.hours > 24.0) {
                return Usage();
            }
        } else if (arg == "--steps" && hasValue) {
            char* end = nullptr;
            options.steps = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (*end != '\0' || options.steps < 1 || options.steps > 100000) {
                return Usage();
            }
        } else if (arg == "--same-subject") {
            options.varySubject = false;
        } else if (arg == "--no-tilt") {
            options.tilt = false;
        } else if (arg == "--plain-background") {
            options.mixBackground = false;
        } else if (arg == "--excerpt" && hasValue) {
            options.excerpts.clear();
            const std::string list = argv[++i];
            // A lone "0" skips the loop and leaves excerpts empty, so Train takes whole nights
            // only. Inside a list, as in "0,10", the 0 is below 1 and refused.
            for (std::size_t at = 0; list != "0" && at <= list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                char* end = nullptr;
                const std::string item = list.substr(at, comma - at);
                const long epochs = std::strtol(item.c_str(), &end, 10);
                if (item.empty() || *end != '\0' || epochs < 1 || epochs > 2000) {
                    return Usage();
                }
                options.excerpts.push_back(static_cast<int>(epochs));
                at = comma + 1;
            }
        } else {
            return Usage();
        }
    }
    if (out.empty()) {
        return Usage();
    }
    std::string text, error;
    // Train returns 1 for success, the reverse of the exit codes. The output file is opened only
    // afterwards, so a failed training leaves an existing model source as it was.
    if (!CStageTrainer::Train(options, text, error)) {
        std::fprintf(stderr, "stage-train: %s\n", error.c_str());
        return 1;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << text;
    // Pushes the buffered text out before the stream is tested; otherwise a write failing at the
    // end, on a full disk for instance, would surface only in the destructor, after exit code 0
    // was chosen.
    file.flush();
    if (!file) {
        std::fprintf(stderr, "stage-train: could not write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
