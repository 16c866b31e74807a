#pragma once
// The 512-byte head of every channel an importer creates. All fields are zero
// but those the importers fill; which ones, and with what, depends on the
// importer:
//
//   field           SD card            TF card      EDF import           old format
//   version         1                  1            1                    1
//   created         local time of the conversion (all)
//   device code     card's code        index code   0                    code found
//   device text     index bytes 52-83  same         zero                 zero
//   time kind       2                  2            5                    4
//   rate            given              given        samples per second   given
//   convertCoef     group factor       1.0          (dmax-dmin)/(pmax-pmin)  by sensor
//   zoom            given              1.0          1.0                  1.0
//   label           catalogue label    same         EDF label            catalogue label
//   unit            zero               zero         EDF dimension        zero
//   ranges          0                  0            from the EDF signal  0
//   device start    given (all)
//
// Heads are plain FileDataHead values: the recording store encodes them field
// by field when it creates the recording.

#include "buffer/FileDataHead.h"
#include "buffer/_DateTime.h"

#include <array>
#include <cstdint>
#include <string>

namespace QEL::VY7::Plugins {

enum class ImporterKind { SdCard, TfCard, EdfImport, LegacyImport };

struct ChannelHeadValues {
    std::uint32_t dataID = 0;
    std::uint16_t rate = 0;
    std::int32_t deviceType = 0;          // card readers and old format
    std::array<char, 32> deviceText = {}; // card readers: raw bytes of the index header
    double convertCoef = 1.0;             // SD card: the group's factor; EDF: from the ranges
    double zoom = 1.0;                    // SD card only
    std::string label;                    // EDF import only (UTF-8); others use the catalogue
    std::string unit;                     // EDF import only
    std::int32_t digitalMax = 0;          // EDF import only, as the four below
    std::int32_t digitalMin = 0;
    double physicalMax = 0.0;
    double physicalMin = 0.0;
    QEL::VY7::Buffer::_DateTime deviceStart;
};

class CChannelHeadBuilder {
public:
    // `createdOleDate`: local time of the conversion as an OLE date.
    CChannelHeadBuilder(ImporterKind kind, double createdOleDate);

    QEL::VY7::Buffer::FileDataHead Build(const ChannelHeadValues& values) const;

    // The local clock now as an OLE date.
    static double LocalNow();
    // convertCoef of an old-format channel: 0.07659 ECG, 0.1225 EEG, EMG and
    // leg, 0.245 EOG, else 1.0.
    static double LegacyConvertCoef(std::uint32_t code);
    // A physical limit cut to an integer, kept inside the int range.
    static std::int32_t CutToInt(double value);

private:
    ImporterKind m_kind;
    QEL::VY7::Buffer::_DateTime m_created;
};

} // namespace QEL::VY7::Plugins
