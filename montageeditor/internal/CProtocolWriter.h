#pragma once
// The two changes the montage editor makes to "Protocol.xml": a new empty
// montage and the groups of an edited one. Each loads the whole file, changes
// the document and writes it back whole.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Montage {

enum class WriteOutcome {
    Written,
    // The montage file is missing or does not parse; nothing written.
    NoFile,
    // No device element of the model; the file was written back unchanged.
    NoDevice,
    // The model already has a montage of that name; nothing written.
    NameExists,
    // No montage of that name; the file was written back unchanged.
    NoProtocol,
    // The write failed; the old file is as it was.
    WriteFailed,
};

class CProtocolWriter {
public:
    using Groups = std::array<std::vector<std::string>, 5>;

    // Appends <Protocol name default="0" CPAP="0" Num="0"> with the empty
    // groups Main, ECG, Elite_EEG and Pro_EEG to the model's first device.
    static WriteOutcome AddProtocol(const std::filesystem::path& file, const std::string& modelName,
                                    const std::string& name);
    // Writes group k into the k-th child element of the montage (at most
    // five) and its CPAP attribute, where present, from group 5.
    static WriteOutcome SaveGroups(const std::filesystem::path& file, const std::string& modelName,
                                   const std::string& name, const Groups& groups);
};

} // namespace QEL::VY7::Montage
