#pragma once
// The titration module's model object: one ventilator link (listening for the
// ventilator, following one of them) and the ventilator's settings as 41
// parameters. All calls and every listener call belong to the thread of the
// message loop given at construction. A host lets the loop run before it
// closes the link, so closes already queued hand back their connections.

#include "titration/CIVtltListener.h"
#include "titration/titration_export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QEL::Win32 {
class CIMessageLoop;
}
namespace QEL::LANGPACK {
class CQelLangPack;
}
namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::Titration {

class CWndVtlt;
class CVtltSetupModel;

// Stores the language and path objects for the life of the process; the
// dialogs take their texts from the language object.
TITRATION_EXPORT void InitTitrationModule(QEL::LANGPACK::CQelLangPack* lang,
                                          QEL::VY7::Common::CAppPath* path);
// The registered language object, else the program's current one (may be null).
TITRATION_EXPORT QEL::LANGPACK::CQelLangPack* GetTitrationLangPack();

class TITRATION_EXPORT CQelVtlt {
public:
    CQelVtlt(CIVtltListener* listener, QEL::Win32::CIMessageLoop& loop);
    ~CQelVtlt();
    CQelVtlt(const CQelVtlt&) = delete;
    CQelVtlt& operator=(const CQelVtlt&) = delete;

    // Listens for the ventilator; does nothing while already listening.
    // Port 0 lets the system choose a free port (see GetListenPort).
    void Open(int port);
    // The port listened on once the listener is up; 0 before that, when the
    // port could not be had, and when closed.
    int GetListenPort() const;
    void Close();
    CIVtltListener* GetListener() const;
    void SetListener(CIVtltListener* listener);
    int GetState() const;
    void StandBy(int enter);
    void UpdateSetup();
    const wchar_t* GetMacSerial() const;
    int GetMacVersion() const;
    const wchar_t* GetMacType() const;

    // Peer check: the listen address (dotted IPv4, empty: all interfaces) and
    // the serial number the active ventilator must have (empty: any).
    void SetListenAddress(const std::string& dottedIPv4);
    void SetExpectedSerial(const std::wstring& serial);
    const std::wstring& GetExpectedSerial() const;
    // The receive time-out of a connection (8000 ms); for tests.
    void SetReceiveTimeout(int milliseconds);
    int GetReceiveTimeout() const;
    bool IsActive() const;

    // The parameters (see CVtltSetupModel).
    const wchar_t* GetParaValue(unsigned index) const;
    std::wstring GetParaName(unsigned index) const;
    std::wstring GetParaDefaultValue(unsigned index) const;
    float GetParaStep(unsigned index) const;
    float GetParaMin(unsigned index) const;
    float GetParaMax(unsigned index) const;
    // False when the model refuses the value (GetLastRefusal says why); nothing changes then.
    bool SetValue(unsigned index, const wchar_t* text);
    const std::wstring& GetLastRefusal() const;
    void ChangeMode(int mode);
    void InitialVector(unsigned group, std::vector<int>& indexes) const;
    std::wstring GetModeName(int mode) const;
    int GetCurrentMode() const;
    int GetSupportMode() const;
    int GetHighestPree() const;
    int GetLowestPree() const;
    int IsReslex() const;
    int IsBkp() const;
    int IsVT() const;
    float GetIPAP() const;
    float GetPress() const;
    float GetEPAP() const { return GetPress(); }
    const wchar_t* GetUnit() const;
    const unsigned char* GetOriginalStruct();
    std::uint64_t GetSetupFlag() const;
    void SetSetupFlag(unsigned bit);

    CVtltSetupModel& Model();
    const CVtltSetupModel& Model() const;

private:
    std::unique_ptr<CWndVtlt> m_wnd;
};

} // namespace QEL::Titration
