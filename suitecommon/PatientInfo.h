#pragma once
// The 644-byte patient block of the RQ600 and RQ1000 recorders lives with
// their protocol clients in DevProto; CTransPatientInfo reads and writes its
// fields.

#include "comm/devproto/rq/RQDeviceBlocks.h"
