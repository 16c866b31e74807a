#pragma once
// The private folder one packing is staged in, beside its archive:
// ".<archive>.pack-XXXXXX" (0700, locked while it is used), holding "in"
// (what 7-Zip packs, see CNoFollowPacker) and 7-Zip's archive until it is
// whole. A staging whose lock can be taken was left by a packing that is
// gone. The folder it is made in stays open for as long as the staging lives.

#include "platform/win32/CDescriptor.h"

#include <string>

namespace QEL::Win32 {
class CNoFollowFolder;
}

namespace QEL::Util {

class CPackStaging {
public:
    CPackStaging() = default;
    ~CPackStaging() { Remove(); }
    CPackStaging(const CPackStaging&) = delete;
    CPackStaging& operator=(const CPackStaging&) = delete;

    // Removes the stagings of `archiveName` in `folder` whose packing is gone.
    static void RemoveAbandoned(Win32::CNoFollowFolder& folder, const std::string& archiveName);

    // Makes a fresh staging of `archiveName` in `folder`; false with `why`.
    bool Make(Win32::CNoFollowFolder& folder, const std::string& archiveName, std::string& why);
    // The staging folder and its "in", open; -1 before Make.
    int Root() const { return m_root.Get(); }
    int In() const { return m_in.Get(); }
    // Removes the staging with all it holds.
    void Remove();

private:
    Win32::CNoFollowFolder* m_folder = nullptr;
    std::string m_name;
    Win32::CDescriptor m_root;
    Win32::CDescriptor m_in;
};

} // namespace QEL::Util
