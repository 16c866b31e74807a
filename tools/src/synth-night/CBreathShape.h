#pragma once
// The shape of one breath on the respiratory channels, u running from 0 (the
// inspiration onset) to 1 (the next onset). Inspiration takes the first 40 %
// of the breath, expiration the rest, so that the expiratory flow is the
// lower and the longer one and the volume breathed in is breathed out.

namespace QEL::Tools::SynthNight {

class CBreathShape {
public:
    static constexpr double kInspiration = 0.4;
    // Peak-to-peak excursion of Flow at full amplitude (inspiratory peak 1).
    static constexpr double kFlowExcursion = 1.0 + kInspiration / (1.0 - kInspiration);

    // Airflow, inspiration positive. `flattening` 0 to 1 turns the
    // inspiratory peak into a plateau (flow limitation).
    static double Flow(double u, double flattening = 0.0);
    // Chest or abdomen movement (lung volume): -1 at the onset, 1 at the end
    // of inspiration.
    static double Effort(double u);
};

} // namespace QEL::Tools::SynthNight
