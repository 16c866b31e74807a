#pragma once
// The truth of a synthetic night imported as the study's scoring: the rows of
// events.csv into the events log (epochs from 1), hypnogram.csv into the
// sleep-stage log, and one lights-off technician marker at the first epoch.
// Only what the analysis's own catalogues know is stored: on a model that
// does not tell apnea kinds apart an apnea becomes its generic apnea, on one
// that does not tell the legs apart a right leg movement its one leg
// movement, on a sleep/wake model every sleep stage its sleep stage; any other event or
// stage the model lacks (arousals, spindles, eye movements of a model
// without EEG) is left out and counted.

#include <filesystem>
#include <string>

namespace QEL::Tools::MakeStudy {

class CTruthImport {
public:
    // Technician-marker sub-type "LightOff".
    static constexpr int kLightsOff = 102;

    // 1 when the rows were stored; `events` and `epochs` count them,
    // `dropped` the rows left out and `mapped` the rows stored under the
    // model's own sub-type or stage. `error` says why not.
    static int Import(const std::filesystem::path& analysisDb, const std::filesystem::path& nightDir,
                      int& events, int& epochs, std::string& error, int* dropped = nullptr,
                      int* mapped = nullptr);
    // "mapped=N" and "dropped=N" lines for the counts that are not 0.
    static std::string Counts(int mapped, int dropped);
};

} // namespace QEL::Tools::MakeStudy
