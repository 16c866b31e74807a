#pragma once
// The ventilator's settings as 41 numbered parameters with texts, mirrored from
// the device's packed 64-byte setup block. Plain logic: no window, no I/O.

#include "titration/titration_export.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Titration {

class TITRATION_EXPORT CVtltSetupModel {
public:
    static constexpr unsigned kParamCount = 41;
    static constexpr int kSetupSize = 64;
    static constexpr int kFlagSize = 138;
    static constexpr int kConfigSize = 128;
    static constexpr int kUnpackedSize = 44;
    static constexpr unsigned kPatientReslexBit = 41;
    static constexpr unsigned kModeChangeBit = 42;

    CVtltSetupModel();

    // Blocks as the device sent them; the setup is decoded by DecodeSetup.
    void SetBlocks(const std::uint8_t* flag, const std::uint8_t* config, const std::uint8_t* setup);
    void SetDeviceInfo(int generation, const std::wstring& serial);
    void DecodeSetup();

    const std::wstring& GetParaValue(unsigned index) const;
    std::wstring GetParaName(unsigned index) const;
    std::wstring GetParaDefaultValue(unsigned index) const;
    float GetParaStep(unsigned index) const;
    float GetParaMin(unsigned index) const;
    float GetParaMax(unsigned index) const;

    void SetValue(unsigned index, const std::wstring& text);
    void ChangeMode(int mode);
    void InitialVector(unsigned group, std::vector<int>& indexes) const;

    static std::wstring GetModeName(int mode);
    int GetCurrentMode() const { return m_currentMode; }
    int GetSupportMode() const { return m_supportModes; }
    int GetHighestPree() const { return m_config[28]; }
    int GetLowestPree() const { return m_config[29]; }
    int IsReslex() const { return m_config[35] != 0 ? 1 : 0; }
    int IsBkp() const { return m_config[37] != 0 ? 1 : 0; }
    int IsVT() const;
    float GetIPAP() const;
    float GetPress() const;
    const std::wstring& GetUnit() const { return m_texts[27]; }
    const unsigned char* GetOriginalStruct();
    std::uint64_t GetSetupFlag() const { return m_changeFlags; }
    void SetSetupFlag(unsigned bit);
    void ClearSetupFlags() { m_changeFlags = 0; }

    int GetGeneration() const { return m_generation; }
    const std::wstring& GetSerial() const { return m_serial; }
    const std::wstring& GetTypeText() const { return m_typeText; }
    const std::wstring& GetMaxPressureText() const { return m_maxPressure; }
    const std::array<std::uint8_t, kSetupSize>& Setup() const { return m_setup; }
    const std::array<std::uint8_t, kFlagSize>& FlagBlock() const { return m_flag; }
    const std::array<std::uint8_t, kConfigSize>& ConfigBlock() const { return m_config; }

    // Whole state, for a dialog that must restore what it found on opening.
    struct Snapshot {
        std::array<std::wstring, kParamCount> texts;
        std::array<std::uint8_t, kSetupSize> setup;
        std::uint64_t changeFlags;
        int currentMode;
    };
    Snapshot TakeSnapshot() const;
    void Restore(const Snapshot& snapshot);

private:
    float V(unsigned index) const;
    float MaxP() const;
    bool VtActive() const;
    bool SerialStartsWith(const wchar_t* letters) const;
    float IpapUpper() const;
    void DecodeIdentityG1();
    void DecodeIdentityG2();
    // Takes the current mode from the setup's mode nibble; `autoMode` is what nibble 1
    // means for this device (-1: leave the mode as it is).
    void SetModeFromSetup(int autoMode);
    bool StoreOnOff(unsigned index, const std::wstring& text);

    std::array<std::wstring, kParamCount> m_texts;
    std::array<std::uint8_t, kSetupSize> m_setup{};
    std::array<std::uint8_t, kFlagSize> m_flag{};
    std::array<std::uint8_t, kConfigSize> m_config{};
    int m_generation = 0;
    std::wstring m_serial;
    std::wstring m_typeText;
    int m_supportModes = 0;
    int m_currentMode = 0;
    std::wstring m_maxPressure;
    std::uint64_t m_changeFlags = 0;
    std::array<unsigned char, kUnpackedSize> m_unpacked{};
};

} // namespace QEL::Titration
