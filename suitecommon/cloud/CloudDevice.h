#pragma once
// The cloud's device codes: its families differ from the suite's device
// type families. The one mapping of the suite (the client and the dialogs use it).

#include "suitecommon/suitecommon_export.h"

namespace QEL::Cloud {

// The suite's device type code to the cloud's.
SUITECOMMON_EXPORT unsigned int DeviceLocalToCloud(unsigned int code);
// The cloud's device code to the suite's device type code.
SUITECOMMON_EXPORT unsigned int DeviceCloudToLocal(unsigned int code);

} // namespace QEL::Cloud
