#pragma once
// The rows of the device list and its selection rule, without a window.

#include "acquisition/app/acquisitionapp_export.h"

#include <array>
#include <string>
#include <vector>

namespace QEL::DAq {

struct DeviceRow {
    // The link window of a recorder, the ventilator model of a ventilator.
    const void* key = nullptr;
    // The recorder's model code; 0x10000 for the ventilator.
    unsigned typeCode = 0;
    // Serial number, name, type, software version.
    std::array<std::string, 4> cells;
};

class ACQUISITIONAPP_EXPORT CDeviceListModel {
public:
    static constexpr unsigned kVentilatorCode = 0x10000;

    struct Decision {
        enum class Kind { Accept, Message, Nothing };
        Kind kind = Kind::Nothing;
        // The recorder model to record from (Accept).
        unsigned modelCode = 0;
        // The language key of the message (Message).
        const char* messageKey = "";
    };

    static DeviceRow RecorderRow(const void* key, unsigned model, const std::string& serial,
                                 const std::string& version);
    static DeviceRow VentilatorRow(const void* key, const std::string& serial);

    // Appends; returns the new row's index.
    int AddRow(DeviceRow row);
    // Removes the first row with the key; its former index, -1 for none.
    int RemoveRow(const void* key);
    const std::vector<DeviceRow>& Rows() const { return m_rows; }

    // OK or a double click on `row` (-1: none selected; OK then asks for a
    // device, a double click does nothing).
    Decision Select(int row, bool fromOk) const;

private:
    std::vector<DeviceRow> m_rows;
};

} // namespace QEL::DAq
