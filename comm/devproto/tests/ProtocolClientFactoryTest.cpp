// The protocol table and the one factory both transports make their clients with.

#include "comm/devproto/CProtocolClientFactory.h"
#include "comm/devproto/CVY7Notifier.h"

#include <gtest/gtest.h>

#include <string>

using namespace QEL::Comm;

namespace {

// One row of the table: protocol number and transport go in together, family is the expected
// answer, and name becomes part of the test's name.
struct FamilyCase {
    const char* name;
    std::uint16_t protocol;
    COMM_TYPE transport;
    PROTOCOL_FAMILY family;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FamilyCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FamilyCase& c, std::ostream* os) {
    *os << c.name;
}

class ProtocolFamily : public ::testing::TestWithParam<FamilyCase> {};

// A transport's clients for the test: one family client with a notifier, one echo.
struct CTestClient {
    // The tests delete through this base and use dynamic_cast on it, and both need a virtual
    // member here.
    virtual ~CTestClient() = default;
    int argument = 0;
};

struct CFamilyTestClient : CTestClient {
    explicit CFamilyTestClient(int a) { argument = a; }
    // The factory passes the owner window on through this accessor. The echo client has none, and
    // Create still has to compile for it.
    VY7::CVY7Notifier& GetNotifier() { return notifier; }
    VY7::CVY7Notifier notifier;
};

struct CEchoTestClient : CTestClient {
    // The factor of ten makes the class visible in the value: 7 arrives as 70 here and as 7 in the
    // family client.
    explicit CEchoTestClient(int a) { argument = a * 10; }
};

// A family without a specialization falls back to CNoClientFor and counts as not carried. To carry
// another one, add a specialization that names its Type.
template <PROTOCOL_FAMILY Family>
struct CTestClientFor : CNoClientFor<Family> {};
template <>
struct CTestClientFor<PROTOCOL_FAMILY::VY7> {
    using Type = CFamilyTestClient;
};
template <>
struct CTestClientFor<PROTOCOL_FAMILY::Echo> {
    using Type = CEchoTestClient;
};

} // namespace

TEST_P(ProtocolFamily, NumberAndTransportPickTheFamily) {
    const FamilyCase& c = GetParam();
    EXPECT_EQ(CProtocolClientFactory::GetFamily(c.protocol, c.transport), c.family);
}

// The service number has its own family over TCP only; over serial and USB it falls to Echo, as 0
// and the unknown 77 do. The names given by the lambda must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolFamily,
    ::testing::Values(
        FamilyCase{"VY7OverTcp", COMM_PROTOCOL_VY7, COMM_TYPE_TCP, PROTOCOL_FAMILY::VY7},
        FamilyCase{"VY7OverSerial", COMM_PROTOCOL_VY7, COMM_TYPE_SERIAL, PROTOCOL_FAMILY::VY7},
        FamilyCase{"VentilatorOverUsb", COMM_PROTOCOL_VTLT, COMM_TYPE_USB, PROTOCOL_FAMILY::Vtlt},
        FamilyCase{"RQ600OverSerial", COMM_PROTOCOL_RQ600, COMM_TYPE_SERIAL, PROTOCOL_FAMILY::RQ600},
        FamilyCase{"RQ1000OverTcp", COMM_PROTOCOL_RQ1000, COMM_TYPE_TCP, PROTOCOL_FAMILY::RQ1000},
        FamilyCase{"ServiceOverTcp", COMM_PROTOCOL_SERVICE, COMM_TYPE_TCP, PROTOCOL_FAMILY::Service},
        FamilyCase{"ServiceOverSerialEchoes", COMM_PROTOCOL_SERVICE, COMM_TYPE_SERIAL, PROTOCOL_FAMILY::Echo},
        FamilyCase{"ServiceOverUsbEchoes", COMM_PROTOCOL_SERVICE, COMM_TYPE_USB, PROTOCOL_FAMILY::Echo},
        FamilyCase{"ZeroEchoes", 0, COMM_TYPE_TCP, PROTOCOL_FAMILY::Echo},
        FamilyCase{"UnknownNumberEchoes", 77, COMM_TYPE_SERIAL, PROTOCOL_FAMILY::Echo}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProtocolClientFactory, MakesTheTransportsClassAndHandsTheOwnerToItsNotifier) {
    // A made-up handle is enough because it is only compared, never used as a window.
    const auto owner = reinterpret_cast<QEL::Win32::HWND>(0x1234);
    CTestClient* client = CProtocolClientFactory::Create<CTestClientFor, CTestClient>(
        COMM_PROTOCOL_VY7, COMM_TYPE_TCP, owner, 7);
    auto* family = dynamic_cast<CFamilyTestClient*>(client);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->argument, 7);
    EXPECT_EQ(family->GetNotifier().GetHwnd(), owner);
    delete client;

    client = CProtocolClientFactory::Create<CTestClientFor, CTestClient>(COMM_PROTOCOL_SERVICE,
                                                                         COMM_TYPE_SERIAL, owner, 7);
    ASSERT_NE(dynamic_cast<CEchoTestClient*>(client), nullptr);
    EXPECT_EQ(client->argument, 70);
    delete client;
}

TEST(ProtocolClientFactory, AFamilyTheTransportDoesNotCarryGivesNoClient) {
    // RQ600 is a known family over serial, so it does not fall back to Echo; lacking a
    // specialization above, it gives null. The extra parentheses keep the comma between the
    // template arguments from splitting the macro's arguments.
    EXPECT_EQ((CProtocolClientFactory::Create<CTestClientFor, CTestClient>(COMM_PROTOCOL_RQ600,
                                                                           COMM_TYPE_SERIAL, nullptr, 1)),
              nullptr);
    EXPECT_FALSE(CProtocolClientFactory::IsCarried<CTestClientFor>(COMM_PROTOCOL_RQ600, COMM_TYPE_SERIAL));
    EXPECT_TRUE(CProtocolClientFactory::IsCarried<CTestClientFor>(COMM_PROTOCOL_VY7, COMM_TYPE_SERIAL));
    // Carried because this number resolves to Echo over serial, and Echo has a specialization.
    EXPECT_TRUE(CProtocolClientFactory::IsCarried<CTestClientFor>(COMM_PROTOCOL_SERVICE, COMM_TYPE_SERIAL));
}
