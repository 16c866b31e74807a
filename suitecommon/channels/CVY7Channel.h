#pragma once
// The channel set of one recorder model: the model's channel definitions,
// the channel codes of the current montage (protocol) in display order, and
// what turns stored values into texts and ranges for the user (value range
// at a zoom, physical value with unit, body-position names, impedance
// electrodes, the recorder's K factors).
//
// Abstract base of the live set (CVY7ChannelRealtime) and the recorded set
// (CVY7ChannelHistory). Definitions exist for the J8 models only; for any
// other model the set stays empty. Definitions without a sample rate are
// refused (logged). Lookups never add a definition. UI thread only.

#include "studystore/entity/ChannelInfo.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Device {
struct _IndexItemD;
}

class SUITECOMMON_EXPORT CVY7Channel {
public:
    using ChannelInfo = QEL::VY7::Entity::ChannelInfo;

    CVY7Channel();
    virtual ~CVY7Channel();
    CVY7Channel(const CVY7Channel&) = delete;
    CVY7Channel& operator=(const CVY7Channel&) = delete;

    // Loads the model's default channel table from the system database of the
    // registered CAppPath and builds one channel buffer per definition.
    virtual int LoadAllChannel(unsigned int deviceModel) = 0;
    // Makes `codes` the protocol (codes without a definition are left out and
    // logged) and drops the buffers of channels not in it.
    virtual int FilterChannelByProtocol(const std::uint32_t* codes, int count) = 0;
    // Rebuilds the channel's notch and display filter; lowPass and highPass
    // in Hz or null for none; mains 50 or 60.
    virtual void OnViewFilterChange(unsigned int code, const double* lowPass, const double* highPass,
                                    int notch, int mains) = 0;

    // The same as LoadAllChannel, from definitions the caller already has
    // (another database, a tool). Returns the number of channels loaded.
    int LoadChannels(const std::vector<ChannelInfo>& definitions);

    // The protocol list, null with count 0 when empty.
    const std::uint32_t* GetProtocolIDs(int& count) const;
    // The definition of a code, null when the set has none.
    ChannelInfo* GetChannelInfo(std::uint32_t code) const;
    // Raw value range shown at a zoom: 1 when computed from the sensitivity;
    // 0 for a fixed range (outputs set) or when none can be given (untouched).
    int GetDigitalRange(const ChannelInfo* info, double zoom, int& low, int& high) const;
    // Caption of the channel's current sensitivity. Always 1.
    int GetPhysicalValue(const ChannelInfo* info, std::string& text) const;
    // Text of one sample value. Always 1.
    int GetPhysicalValue(const ChannelInfo* info, int value, std::string& text) const;
    // Text of the difference between two values. Always 1.
    int GetPhysicalValue(const ChannelInfo* info, int from, int to, std::string& text) const;
    // Bit i set: impedance value i (electrode i + 1) is measured by the model.
    static std::uint64_t GetImpedanceElectrodesFlag(unsigned int deviceModel);
    // Sets K of every channel from the recorder's 13 calibration factors times
    // the zoom of the channel's zoom group; null changes nothing.
    void UpdateChannelKValue(const QEL::VY7::Device::_IndexItemD* kValues);

protected:
    // Adds the rows of the model's default channel table; the number added.
    int GetAllChannelInfo(unsigned int deviceModel);
    // Adds one definition; 0 (logged) for a rate of 0 or less.
    int AddChannelInfo(std::unique_ptr<ChannelInfo> info);
    // Frees every definition.
    virtual void Clear();
    // Builds the channel buffers of the loaded definitions.
    virtual void BuildBuffers() = 0;
    // Replaces the protocol list; the codes kept.
    const std::vector<std::uint32_t>& SetProtocol(const std::uint32_t* codes, int count);
    bool IsInProtocol(std::uint32_t code) const;

    std::map<std::uint32_t, std::unique_ptr<ChannelInfo>> m_channels;
    std::vector<std::uint32_t> m_protocol;
};
