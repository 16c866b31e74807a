#pragma once
// Set-up of the MontageEditor library and where it finds "Protocol.xml".
//
// The acquisition program and the data manager call InitProtocolModule once
// at start-up, after the protocol folder exists, and keep both objects alive
// until they exit; the library never frees them. Without the call the
// montage file counts as missing and every montage operation does nothing.

#include "montageeditor/montageeditor_export.h"

#include <filesystem>

namespace QEL::LANGPACK {
class CQelLangPack;
}
namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::VY7::Montage {

// Keeps both pointers for the life of the process and puts the suite's own
// "Protocol.xml" into the protocol folder when that folder has none.
MONTAGEEDITOR_EXPORT void InitProtocolModule(QEL::LANGPACK::CQelLangPack* langPack,
                                             QEL::VY7::Common::CAppPath* appPath);

// The registered objects; null until InitProtocolModule was called.
MONTAGEEDITOR_EXPORT QEL::LANGPACK::CQelLangPack* GetProtocolLangPack();
MONTAGEEDITOR_EXPORT QEL::VY7::Common::CAppPath* GetProtocolAppPath();

// Protocol folder + "/Protocol.xml"; empty before InitProtocolModule.
MONTAGEEDITOR_EXPORT std::filesystem::path GetProtocolFilePath();
// The system database holding the models' channel tables; empty before
// InitProtocolModule.
MONTAGEEDITOR_EXPORT std::filesystem::path GetProtocolSysDBPath();

// Copies `shippedFile` to `protocolFolder`/Protocol.xml when the folder has
// no such file; an existing file is never replaced, also not by a copy racing
// with another program. 1 when the folder holds the file afterwards.
MONTAGEEDITOR_EXPORT int InstallProtocolFile(const std::filesystem::path& shippedFile,
                                             const std::filesystem::path& protocolFolder);

// Where the suite's own "Protocol.xml" lies beside the programs.
MONTAGEEDITOR_EXPORT std::filesystem::path GetShippedProtocolFile(const std::filesystem::path& appDir);

} // namespace QEL::VY7::Montage
