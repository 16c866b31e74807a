/*
 * Gives the host one object for a ventilator link and forwards its calls. Link calls go to
 * CWndVtlt, and parameter calls go through it to its CVtltSetupModel, so the state of the link and
 * the settings is kept there and not in this class. The file also keeps the module's language and
 * path pointers, which are shared by the whole process and belong to whoever registered them.
 */
#include "titration/CQelVtlt.h"

#include "platform/langpack/CQelLangPack.h"
#include "titration/CVtltSetupModel.h"
#include "titration/internal/CWndVtlt.h"

namespace QEL::Titration {

namespace {
// Not owned: the registered object must live for as long as texts may be asked for, or be
// withdrawn first by registering null.
QEL::LANGPACK::CQelLangPack* g_langPack = nullptr;
QEL::VY7::Common::CAppPath* g_appPath = nullptr;
} // namespace

void InitTitrationModule(QEL::LANGPACK::CQelLangPack* lang, QEL::VY7::Common::CAppPath* path) {
    g_langPack = lang;
    g_appPath = path;
}

QEL::LANGPACK::CQelLangPack* GetTitrationLangPack() {
    // Looked up on each call, so a new registration takes effect at once, and after registering
    // null the program's current language is used.
    return g_langPack != nullptr ? g_langPack : QEL::LANGPACK::CQelLangPack::Current();
}

// The destructor is pure virtual but still needs a body, because the destructor of every derived
// listener calls it.
CIVtltListener::~CIVtltListener() = default;

CQelVtlt::CQelVtlt(CIVtltListener* listener, QEL::Win32::CIMessageLoop& loop)
    : m_wnd(std::make_unique<CWndVtlt>(loop, listener)) {}

// Defaulted here and not in the header, because unique_ptr can delete a CWndVtlt only where its
// full type is known.
CQelVtlt::~CQelVtlt() = default;

void CQelVtlt::Open(int port) {
    m_wnd->Open(port);
}
int CQelVtlt::GetListenPort() const {
    return m_wnd->GetListenPort();
}
void CQelVtlt::Close() {
    m_wnd->Close();
}
CIVtltListener* CQelVtlt::GetListener() const {
    return m_wnd->GetListener();
}
void CQelVtlt::SetListener(CIVtltListener* listener) {
    m_wnd->SetListener(listener);
}
int CQelVtlt::GetState() const {
    return m_wnd->GetState();
}
void CQelVtlt::StandBy(int enter) {
    m_wnd->StandBy(enter);
}
void CQelVtlt::UpdateSetup() {
    m_wnd->UpdateSetup();
}
const wchar_t* CQelVtlt::GetMacSerial() const {
    // The raw pointer is good only while the string behind it lives unchanged, so a caller that
    // wants to keep the serial must copy it. The same holds for GetMacType, GetParaValue and
    // GetUnit.
    return m_wnd->Model().GetSerial().c_str();
}
int CQelVtlt::GetMacVersion() const {
    return m_wnd->Model().GetGeneration();
}
const wchar_t* CQelVtlt::GetMacType() const {
    return m_wnd->Model().GetTypeText().c_str();
}
void CQelVtlt::SetListenAddress(const std::string& dottedIPv4) {
    m_wnd->SetListenAddress(dottedIPv4);
}
void CQelVtlt::SetExpectedSerial(const std::wstring& serial) {
    m_wnd->SetExpectedSerial(serial);
}

const std::wstring& CQelVtlt::GetExpectedSerial() const {
    return m_wnd->GetExpectedSerial();
}
void CQelVtlt::SetReceiveTimeout(int milliseconds) {
    m_wnd->SetReceiveTimeout(milliseconds);
}
int CQelVtlt::GetReceiveTimeout() const {
    return m_wnd->GetReceiveTimeout();
}
bool CQelVtlt::IsActive() const {
    return m_wnd->HasActive();
}

const wchar_t* CQelVtlt::GetParaValue(unsigned index) const {
    return m_wnd->Model().GetParaValue(index).c_str();
}
// Name and default value are returned as strings of their own, which the caller may keep, unlike
// the pointer from GetParaValue.
std::wstring CQelVtlt::GetParaName(unsigned index) const {
    return m_wnd->Model().GetParaName(index);
}
std::wstring CQelVtlt::GetParaDefaultValue(unsigned index) const {
    return m_wnd->Model().GetParaDefaultValue(index);
}
float CQelVtlt::GetParaStep(unsigned index) const {
    return m_wnd->Model().GetParaStep(index);
}
float CQelVtlt::GetParaMin(unsigned index) const {
    return m_wnd->Model().GetParaMin(index);
}
float CQelVtlt::GetParaMax(unsigned index) const {
    return m_wnd->Model().GetParaMax(index);
}
bool CQelVtlt::SetValue(unsigned index, const wchar_t* text) {
    // Null becomes an empty text, so no null pointer reaches the model from here; whether an empty
    // text is accepted is for the model to decide.
    return m_wnd->Model().SetValue(index, text != nullptr ? text : L"");
}
const std::wstring& CQelVtlt::GetLastRefusal() const {
    return m_wnd->Model().GetLastRefusal();
}
void CQelVtlt::ChangeMode(int mode) {
    m_wnd->Model().ChangeMode(mode);
}
void CQelVtlt::InitialVector(unsigned group, std::vector<int>& indexes) const {
    m_wnd->Model().InitialVector(group, indexes);
}
std::wstring CQelVtlt::GetModeName(int mode) const {
    // Called on the class and not on this link's model, so the name does not depend on the
    // settings held for this ventilator.
    return CVtltSetupModel::GetModeName(mode);
}
int CQelVtlt::GetCurrentMode() const {
    return m_wnd->Model().GetCurrentMode();
}
int CQelVtlt::GetSupportMode() const {
    return m_wnd->Model().GetSupportMode();
}
int CQelVtlt::GetHighestPree() const {
    return m_wnd->Model().GetHighestPree();
}
int CQelVtlt::GetLowestPree() const {
    return m_wnd->Model().GetLowestPree();
}
int CQelVtlt::IsReslex() const {
    return m_wnd->Model().IsReslex();
}
int CQelVtlt::IsBkp() const {
    return m_wnd->Model().IsBkp();
}
int CQelVtlt::IsVT() const {
    return m_wnd->Model().IsVT();
}
float CQelVtlt::GetIPAP() const {
    return m_wnd->Model().GetIPAP();
}
float CQelVtlt::GetPress() const {
    return m_wnd->Model().GetPress();
}
const wchar_t* CQelVtlt::GetUnit() const {
    return m_wnd->Model().GetUnit().c_str();
}
// Unlike the other getters this one is not const, so it cannot be called through a const CQelVtlt.
const unsigned char* CQelVtlt::GetOriginalStruct() {
    return m_wnd->Model().GetOriginalStruct();
}
std::uint64_t CQelVtlt::GetSetupFlag() const {
    return m_wnd->Model().GetSetupFlag();
}
void CQelVtlt::SetSetupFlag(unsigned bit) {
    m_wnd->Model().SetSetupFlag(bit);
}
// The reference is reached through m_wnd, so it must not be kept beyond the life of this object.
CVtltSetupModel& CQelVtlt::Model() {
    return m_wnd->Model();
}
// unique_ptr does not pass const on to the object it points to; it is the return type here that
// keeps callers from changing the model.
const CVtltSetupModel& CQelVtlt::Model() const {
    return m_wnd->Model();
}

} // namespace QEL::Titration
