#pragma once
// One workspace of the workspace list ("WorkspaceDataTable"). Texts are UTF-8.

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct WorkspaceSum {
    std::int32_t WorkspaceID = 0;
    std::string WorkspaceName;
    // The property table that holds the workspace's channel rows.
    std::string WorkspacePropertyTableName;
    std::int32_t WorkspaceWidth = 0;
    // COLORREF.
    std::int32_t WorkspaceBackground = 0;
    std::int32_t WorkspaceOpenVoltmeter = 0;
    // Model name as the device catalogue gives it ("J8 Pro").
    std::string WorkspaceDeviceModel;
};

} // namespace QEL::VY7::Entity
