#pragma once
// What a 7-Zip listing (`7zz l -slt`) says of an archive before anything of
// it is unpacked. Refused: an entry that would land outside the target folder
// (an absolute path, a ".." part), a link, an encrypted entry, a file entry
// that declares no size, and entries that declare more bytes in all than the
// room given. Text work only: CCompress runs the listing.

#include <cstdint>
#include <string>

namespace QEL::Util {

class CArchiveListing {
public:
    // Where the entries are to go.
    struct Room {
        std::uint64_t freeBytes = 0;    // free on the target's disk
        std::uint64_t ceilingBytes = 0; // more than any archive of the suite holds
    };

    // Why the listed archive may not be unpacked into `room`; empty when it may.
    static std::string UnpackFault(const std::string& listing, const Room& room);
};

} // namespace QEL::Util
