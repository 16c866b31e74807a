/*
 * Renders a generated night second by second into a recording folder and writes its truth beside
 * it. The generator is prepared first, because the recording is opened with its channels, and the
 * truth comes last, from the generator's plan. A failed step returns 0 with a reason and leaves
 * what was already written in the folder.
 */
#include "tools/src/make-study/CNightRecording.h"

#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CRecordingWriter.h"
#include "tools/src/synth-night/CTruthWriter.h"

namespace QEL::Tools::MakeStudy {

namespace fs = std::filesystem;
using namespace QEL::Tools::SynthNight;

int CNightRecording::Write(const SynthOptions& options, const fs::path& folder, int& seconds,
                           std::string& error) {
    CNightGenerator generator(options);
    if (!generator.Prepare()) {
        error = "the model has no default channel table, a loss lies outside the night or touches another, "
                "or a --rate names no channel";
        return 0;
    }
    CRecordingWriter recording;
    if (!recording.Open(folder, generator.GetChannels(), options)) {
        error = "cannot create a recording in " + folder.string();
        return 0;
    }
    const int rendered = generator.Render(
        [&](int second, const auto& samples) { return recording.WriteSecond(second, samples) != 0; });
    // Closed before the result is looked at, so a failed render leaves no open recording either.
    recording.Close();
    if (!rendered || !CTruthWriter::Write(folder, generator.GetPlan())) {
        error = "writing the night into " + folder.string() + " failed";
        return 0;
    }
    seconds = generator.GetPlan().seconds;
    return 1;
}

int CNightRecording::RemoveTimeFile(const fs::path& folder, std::string& error) {
    std::error_code code;
    // Removing a file that does not exist gives false without an error code, so a second call for
    // the same folder fails here.
    if (!fs::remove(folder / "Signal.time", code)) {
        error = "the recording in " + folder.string() + " has no time index to remove";
        return 0;
    }
    return 1;
}

} // namespace QEL::Tools::MakeStudy
