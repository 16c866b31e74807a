#pragma once
// The name of one night's camera recording: inside the record folder, the
// patient's name made safe as one path component, the date and the start
// time of the recording, and a number when that name is already taken.

#include "acquisition/bars/acquisitionbars_export.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace QEL::DAq::Bars {

// The patient name as one file-name component: no separators, no ':', no
// control characters, not "." or ".." (leading dots dropped), at most 64
// characters; "patient" when nothing is left.
ACQUISITIONBARS_EXPORT std::string SafeNameComponent(const std::string& name);

// "<folder>/<name>-<YYYY-MM-DD>-<HHMMSS>.rmvb" for the local time `start`,
// with "-2", "-3", ... before the extension while that file exists.
ACQUISITIONBARS_EXPORT std::filesystem::path VideoFilePath(const std::filesystem::path& recordFolder,
                                                           const std::string& patientName, std::time_t start);

} // namespace QEL::DAq::Bars
