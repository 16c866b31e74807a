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

    // Stores and packs one parameter, or refuses a value the device cannot
    // safely hold: not a number, off its step, outside its limits for this
    // generation and mode, too big for its field, or moving a value that
    // depends on it out of range. A refused change leaves the model as it
    // was, logs a warning and returns false; GetLastRefusal says why.
    bool SetValue(unsigned index, const std::wstring& text);
    const std::wstring& GetLastRefusal() const { return m_lastRefusal; }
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
    void Pack(unsigned index, const std::wstring& text);
    // What a numeric parameter may hold as the model stands.
    struct Limit {
        bool numeric = false;
        float low = 0.0F;
        float high = 0.0F;
        float step = 0.0F;
        bool offAllowed = false; // "OFF" (0 on the device) besides the range
    };
    Limit LimitOf(unsigned index) const;
    // Parameters whose range a change must not break: those of the mode, the
    // further settings and the alarms.
    std::vector<unsigned> GuardedParameters() const;
    // Empty when the text suits the parameter as the model stands, else why not.
    std::wstring CheckOwn(unsigned index, const std::wstring& text) const;
    // Empty when `trial` (this model with the change packed) holds what the
    // device can keep, judged on the setups both would send.
    std::wstring CheckPacked(unsigned index, const std::wstring& text, const CVtltSetupModel& trial) const;
    std::wstring Refuse(unsigned index, const std::wstring& text, const std::wstring& why) const;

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
    std::wstring m_lastRefusal;
};

} // namespace QEL::Titration
