#pragma once
// The suite's catalogue of device models, electrode and channel labels.
//
// A device type code holds the family in its high 16 bits and the model in its
// low 16 bits (0x60004 is the J8 Pro of the VY7 family). A channel code below
// 256 names a sensor; from 256 to 65535 it names an electrode pair, first
// electrode in the high byte (C3 against M2 is 3 * 256 + 2 = 770).
//
// Plain C functions. Returned texts are UTF-8, owned by the library and valid
// until it is unloaded; callers never free them. Every function may be called
// from any thread.

#include "foundation/devicemodels/devicemodels_export.h"

// The catalogued device type codes: the one place they are written.
enum DeviceTypeCode : unsigned int {
    kDeviceVentilator = 0x10000,
    kDeviceRQ600A = 0x30001,
    kDeviceRQ600B = 0x30002,
    kDeviceRQ1000C = 0x40000,
    kDeviceRQ2000A = 0x50000,
    kDeviceJ8 = 0x60001,
    kDeviceJ8Plus = 0x60002,
    kDeviceJ8Elite = 0x60003,
    kDeviceJ8Pro = 0x60004,
};

// Family part of a code (high 16 bits), as the family predicates compare it.
enum DeviceFamilyCode : unsigned int {
    kFamilyVentilator = 0x10000,
    kFamilyRQ600 = 0x30000,
    kFamilyRQ1000 = 0x40000,
    kFamilyRQ2000 = 0x50000,
    kFamilyVY7 = 0x60000,
};

extern "C" {

// Family and model predicates over a device type code.
DEVICEMODELS_EXPORT bool IsVtlt(unsigned int code);
DEVICEMODELS_EXPORT bool IsRQ600(unsigned int code);
DEVICEMODELS_EXPORT bool IsRQ600A(unsigned int code);
DEVICEMODELS_EXPORT bool IsRQ600B(unsigned int code);
DEVICEMODELS_EXPORT bool IsRQ1000(unsigned int code);
DEVICEMODELS_EXPORT bool IsRQ2000(unsigned int code);
DEVICEMODELS_EXPORT bool IsVY7(unsigned int code);
DEVICEMODELS_EXPORT bool IsVY7J8(unsigned int code);
DEVICEMODELS_EXPORT bool IsVY7J8Plus(unsigned int code);
DEVICEMODELS_EXPORT bool IsVY7J8Elite(unsigned int code);
DEVICEMODELS_EXPORT bool IsVY7J8Pro(unsigned int code);

// Model name of a catalogued code ("J8 Pro"); "Unknown Device" for any other.
DEVICEMODELS_EXPORT const char* GetDeviceName(unsigned int code);

// Code of an exact, case-sensitive model name; 0 for an unknown name or null.
DEVICEMODELS_EXPORT int GetDeviceType(const char* name);

// Label of electrode 0 to 28 ("NULL", "M1", ...); "Unknown" above.
DEVICEMODELS_EXPORT const char* GetElectrodeLabel(unsigned int electrode);

// Sensor label, "<first>-<second>" electrode pair label, or "Unknown". The
// same pair code always gives the same pointer.
DEVICEMODELS_EXPORT const char* GetChannelLabel(unsigned int code);

// Event code of a memory-card recording to the event code of the review.
DEVICEMODELS_EXPORT int EventIDFromSDToJ8(unsigned int cardEvent);

} // extern "C"
