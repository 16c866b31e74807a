#pragma once
// The rule values of the leg-movement detector with their fallbacks.

namespace QEL::LegDetect {

struct LegSettings {
    int rate = 250;
    int sensibility = 50;
    int singleMinMs = 500;
    int singleMaxMs = 10000;
    int plmsMinNumber = 4;
    int plmsMinMs = 5000;
    int plmsMaxMs = 90000;

    // Each value outside its range takes its default; a minimum above its
    // maximum takes both defaults.
    static LegSettings Make(int rate, int sensibility, int singleMinMs, int singleMaxMs, int plmsMinNumber,
                            int plmsMinMs, int plmsMaxMs);

    // Envelope rise that starts a movement and the level within which it
    // has ended, in microvolts above rest.
    double OnsetMicrovolts() const { return 8.0 * 50.0 / sensibility; }
    double RestMicrovolts() const { return 2.0 * 50.0 / sensibility; }
};

} // namespace QEL::LegDetect
