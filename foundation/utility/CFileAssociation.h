#pragma once
// Registers the therapy-data file type (".usr" files) with the desktop: a
// freedesktop shared-MIME-info package that maps "*.usr" to the type
// "application/x-talvexfile" and a desktop entry that opens such files with
// the program. Everything is written below the user's data folder
// ($XDG_DATA_HOME, default ~/.local/share): "mime/packages/<type>.xml" and
// "applications/<type>.desktop", <type> being the lower-case type name.

#include "foundation/utility/utility_export.h"

#include <filesystem>
#include <string>

namespace QEL::Util {

class UTILITY_EXPORT CFileAssociation {
public:
    CFileAssociation() = default;
    ~CFileAssociation() = default;

    // Registers ".usr" for the running program unless it is registered
    // already: 1 when it was, 0 when the entries have just been written.
    int RegeditToSystem();

    // Writes one file type: the MIME package (with the glob "*<typeKey>" when
    // `typeKey` is an extension such as ".usr") and the desktop entry whose
    // command runs `programPath` (quoted) on the file. `iconPath` empty: the
    // program's own path stands for the icon. 1 on success; 0 when a type name
    // or path cannot be used or a file cannot be written.
    int RegisterFileRelation(const std::string& typeKey, const std::filesystem::path& programPath,
                             const std::string& typeName, const std::filesystem::path& iconPath,
                             const std::string& description);

    // Asks the desktop to rebuild its MIME and application caches (the
    // update-mime-database and update-desktop-database programs, when present).
    void RefreshSysIcon();

    // The user's data folder the entries go to.
    static std::filesystem::path GetDataFolder();
};

} // namespace QEL::Util
