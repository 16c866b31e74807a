/*
 * Builds the device rows, keeps them in the order they were added and decides what choosing one of
 * them means. An index is valid only until the next removal, since erasing a row moves the later
 * ones up. Select changes nothing; it returns a decision for the caller to carry out.
 */
#include "acquisition/app/CDeviceListModel.h"

#include "foundation/devicemodels/DeviceModels.h"

namespace QEL::DAq {

DeviceRow CDeviceListModel::RecorderRow(const void* key, unsigned model, const std::string& serial,
                                        const std::string& version) {
    // The name may be null, which a std::string cannot be built from, so it becomes an empty text.
    const char* name = GetDeviceName(model);
    return DeviceRow{key, model, {serial, "-", name != nullptr ? name : "", version}};
}

DeviceRow CDeviceListModel::VentilatorRow(const void* key, const std::string& serial) {
    const char* name = GetDeviceName(kVentilatorCode);
    return DeviceRow{key, kVentilatorCode, {serial, "-", name != nullptr ? name : "", ""}};
}

int CDeviceListModel::AddRow(DeviceRow row) {
    m_rows.push_back(std::move(row));
    return static_cast<int>(m_rows.size()) - 1;
}

int CDeviceListModel::RemoveRow(const void* key) {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].key == key) {
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<int>(i);
        }
    }
    return -1;
}

CDeviceListModel::Decision CDeviceListModel::Select(int row, bool fromOk) const {
    using Kind = Decision::Kind;
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return fromOk ? Decision{Kind::Message, 0, "daq_devicelist_select_device"} : Decision{};
    const unsigned code = m_rows[static_cast<std::size_t>(row)].typeCode;
    if (IsVY7(code))
        return Decision{Kind::Accept, code, ""};
    if (IsVtlt(code)) {
        // A ventilator row stands for the recorder beside it, which works only if there is exactly
        // one. One ventilator and one recorder accept that recorder's code; with two recorders,
        // even of the same model, the user must pick.
        int recorders = 0;
        unsigned recorder = 0;
        for (const DeviceRow& r : m_rows) {
            if (IsVY7(r.typeCode)) {
                ++recorders;
                recorder = r.typeCode;
            }
        }
        if (recorders == 1)
            return Decision{Kind::Accept, recorder, ""};
        return Decision{Kind::Message, 0,
                        recorders > 1 ? "daq_devicelist_select_j8" : "daq_devicelist_no_j8"};
    }
    // A recorder whose model was not reported.
    return Decision{};
}

} // namespace QEL::DAq
