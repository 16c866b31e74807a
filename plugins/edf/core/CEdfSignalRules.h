#pragma once
// Units, ranges, labels and sample scaling of exported signals, by channel
// code, for the EDF export and for the converter.
//
// Export ranges: 16, 21, 30 digital and physical 0..100; 19 0..10; 22, 31
// 0..250; any other digital -32768..32767 and physical -32768 f..32767 f with f
// the channel's factor (zoom x convertCoef), so a stored sample s reads as
// (s - 32768) x f exactly; a factor whose limits the header's 8 characters
// cannot hold gets -9,999,999..9,999,999.
// Converter ranges: 21, 30 0..100; 22, 31 0..250; any other digital
// -32768..32767 and physical the digital limits times the channel's factor, so
// the written value stays the stored one less 32768 and readers scale it into
// the channel's unit.

#include "buffer/FileDataHead.h"
#include "plugins/edf/core/edf_Set_Para.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::VY7::EDF {

// A stored 16-bit sample s becomes the physical value (s - offset) x scale +
// shift, s read as two's complement when signedSamples is set.
struct SampleTransform {
    int offset = 0;
    double scale = 1.0;
    double shift = 0.0;
    bool signedSamples = false;

    // The physical value of stored sample `stored` (0..65535).
    double PhysicalOf(int stored) const {
        return ((signedSamples ? static_cast<std::int16_t>(stored) : stored) - offset) * scale + shift;
    }
};

class CEdfSignalRules {
public:
    // "uV" for electrode pairs, "ml/s", "cmH2O", "%", "bpm" by sensor, else "".
    static std::string ChannelUnit(std::uint32_t code);
    // The catalogue label as printable ASCII, at most 16 characters.
    static std::string ChannelLabel(std::uint32_t code);
    // zoom x convertCoef when above 1e-10, else 1.0.
    static double ChannelFactor(double zoom, double convertCoef);
    // The channel's factor by its writer's meaning: as above, but an EDF
    // import's step (FileDataHead::PhysicalStep), its convertCoef counting
    // steps per unit.
    static double ChannelFactor(const QEL::VY7::Buffer::FileDataHead& head);

    static edf_Set_Para ExportPara(std::uint32_t code, int rate, double factor);
    static edf_Set_Para ConverterPara(std::uint32_t code, int rate, double factor);

    // Export: VY7 recordings and a rate other than 1 give (s - 32768) x factor,
    // everything else the sample unchanged.
    static SampleTransform ExportTransform(std::uint32_t deviceType, int rate, double factor);
    // Converter: as the export, Pulse (12) included.
    static SampleTransform ConverterTransform(std::uint32_t deviceType, int rate, double factor);

    // A series of the ventilator's record, in a recording of the ventilator:
    // its samples signed and in steps of its unit, as the record's
    // description gives them, each step one digital step. False (nothing
    // set) for any other channel.
    static bool VentilatorSignal(std::uint32_t deviceType, const QEL::VY7::Buffer::FileDataHead& head,
                                 edf_Set_Para& para, SampleTransform& transform);

    // Why an EDF header cannot hold a signal's physical range (empty when it
    // can): a limit not finite or beyond its 8 characters, or no width they
    // tell apart.
    static std::string PhysicalRangeFault(double physicalMin, double physicalMax);

    // A channel the EDF import made (time kind 5) carries its file's digital
    // range, steps per unit, label and unit in its head: it goes back out
    // with them, the stored value less 32768 as its digital value, so a file
    // read in and written out again reads as it did. The physical limits are
    // the file's own where the head keeps them (bytes 226-241) in agreement
    // with the rest of the head; else, in a head written before the import
    // kept them or one as the store's format defines it (those bytes 0),
    // those the head's whole-number limits and step allow (see the source):
    // exact for limits symmetric about zero, whole, or with digital 0 at
    // physical 0, and the step exact in every case.
    static bool IsFromEdfImport(const QEL::VY7::Buffer::FileDataHead& head);
    static edf_Set_Para ImportedPara(const QEL::VY7::Buffer::FileDataHead& head);
    static SampleTransform ImportedTransform(const QEL::VY7::Buffer::FileDataHead& head);

    // Widens the digital range to hold `low`..`high` at the same step, the
    // physical limits moved with it, so every value reads as before. False
    // (nothing changed) when the wider range leaves 16 bits or the physical
    // limits the header's 8 characters hold.
    static bool WidenToHold(edf_Set_Para& para, int low, int high);

    // The physical value of one digital step of the signal.
    static double Step(const edf_Set_Para& para) {
        return (para.physicalMax - para.physicalMin) /
               (static_cast<double>(para.digitalMax) - para.digitalMin);
    }

    // The digital value EDF readers turn back into `physical` with the
    // signal's ranges, rounded to the nearest step and kept in the digital range.
    static int ToDigital(const edf_Set_Para& para, double physical);
    // The digital value of every stored sample 0..65535.
    static std::vector<int> DigitalTable(const edf_Set_Para& para, const SampleTransform& transform);
};

} // namespace QEL::VY7::EDF
