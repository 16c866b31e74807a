#pragma once
// The truth of a synthetic night imported as the study's scoring: the rows of
// events.csv into the events log (epochs from 1), hypnogram.csv into the
// sleep-stage log, and one lights-off technician marker at the first epoch.

#include <filesystem>
#include <string>

namespace QEL::Tools::MakeStudy {

class CTruthImport {
public:
    // Technician-marker sub-type "LightOff".
    static constexpr int kLightsOff = 102;

    // 1 when every row was stored; `events` and `epochs` count them. `error` says why not.
    static int Import(const std::filesystem::path& analysisDb, const std::filesystem::path& nightDir,
                      int& events, int& epochs, std::string& error);
};

} // namespace QEL::Tools::MakeStudy
