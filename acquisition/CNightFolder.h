#pragma once
// A night's record folder (RecordData/{GUID}) and the folders it holds
// (PC_RawData), made and entered without following a link.
//
// In a data root shared by a lab's group, any member may put a link, a FIFO,
// a file or a folder of their own where a night is about to be recorded, or
// inside root's own night folder where the night writes (its lock, its
// databases, its signal files), so that the recording, its lock or its rows
// would be made, changed or removed wherever the member picked, or the night
// would not start at all. The record data folder is reached as every shared
// folder (`Win32::CNoFollowFolder`: a link there is followed only where no
// other user could have put it); the night's folder and the folders below it
// are made when missing and must then be real folders of root or of this
// user, never a link. What the night writes in an existing folder must be a
// plain file of one name (or, in PC_RawData, a folder) of root or of this
// user, and the lock must be free. What fails that is left as it is, and the
// night is recorded in a new folder beside it, as a folder holding another
// night is.

#include "acquisition/acquisition_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::DAq {

class ACQUISITION_EXPORT CNightFolder {
public:
    enum class Result {
        Entered, // `record` is safe to write in, made now or found
        Beside,  // `record` was not: a new folder beside it is, and `record` names it
        Failed,  // neither: `why` says what
    };

    // Makes (when missing) and checks `record` and each of `parts` inside it
    // one component at a time, and what the night would write in them that
    // is there already. Beside: `told` says what was found in the night's
    // place and why, and where the night goes instead. Failed: `why`.
    static Result Enter(std::filesystem::path& record, const std::vector<std::string>& parts,
                        std::string& told, std::string& why);
    // `record` was entered, but the night cannot take it after all (`found`
    // says what stands in the way, such as its lock taken meanwhile): a new
    // folder beside it takes the night, made and told as by Enter.
    static Result Leave(std::filesystem::path& record, const std::vector<std::string>& parts,
                        const std::string& found, std::string& told, std::string& why);

    // The listener's forms for the record folder the program's paths name
    // and its PC_RawData: a night gone beside is logged, added to `told` for
    // the user and becomes the paths' record folder. False with `why` when no
    // folder could be made for the night.
    static bool EnterLive(VY7::Common::CAppPath& paths, std::string& told, std::string& why);
    static bool LeaveLive(VY7::Common::CAppPath& paths, const std::string& found, std::string& told,
                          std::string& why);
};

} // namespace QEL::DAq
