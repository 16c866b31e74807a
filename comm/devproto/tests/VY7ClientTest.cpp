/*
 * Feeds hand-built reply frames to a client and checks the values it keeps, the notices it posts
 * and the commands it sends next. Many replies trigger the next request of a chain, so the
 * recorded commands show whether the chain went on or stopped. Reply feeds and pumps in one step,
 * so notices posted while the frame is handled have arrived when it returns. Upload retries are
 * different: they come later from a worker thread and have to be waited for.
 */
#include "comm/devproto/VY7Messages.h"
#include "comm/devproto/tests/TestLink.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace QEL::Comm::VY7;
using namespace QEL::Comm::VY7::Test;

namespace {

class VY7Client : public ::testing::Test {
protected:
    void SetUp() override { m_link.GetNotifier().SetHwnd(m_owner.Hwnd()); }

    void Reply(std::uint16_t command, const Bytes& content) {
        m_link.Feed(Frame(command, content));
        m_owner.Pump();
    }

    std::vector<std::uint16_t> SentSince(size_t from) {
        const auto all = m_link.SentCommands();
        // The clamp turns a start beyond the end into an empty list instead of an invalid iterator
        // range.
        return std::vector<std::uint16_t>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
    }

    // Builds 13 floats, low byte first, 52 bytes in all. Slot 6 takes the argument and the others
    // 0.25 * (i + 1), so slot 0 holds 0.25, slot 7 holds 2.0 and slot 12 holds 3.25.
    Bytes KValues(float eeg) {
        Bytes content;
        for (int i = 0; i < 13; ++i) {
            const float factor = i == 6 ? eeg : 0.25f * static_cast<float>(i + 1);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &factor, 4);
            for (int b = 0; b < 4; ++b)
                content.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
        }
        return content;
    }

    // Declared before the link so that it is destroyed after it: the link cancels its retries
    // while the window still exists.
    COwnerWindow m_owner;
    CTestLink m_link;
};

struct ModelCase {
    std::uint8_t index;
    unsigned model;
};

class VY7ModelReply : public ::testing::TestWithParam<ModelCase> {};

} // namespace

TEST_P(VY7ModelReply, MapsTheIndexToTheDeviceCode) {
    COwnerWindow owner;
    CTestLink link;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    // The model index is the third of the four content bytes.
    link.Feed(Frame(0x8111, {0, 0, GetParam().index, 0}));
    owner.Pump();
    EXPECT_EQ(link.GetModel(), GetParam().model);
    EXPECT_EQ(owner.Count(WM_VY7_GET_MODEL), 1);
    EXPECT_EQ(link.SentCommands(), std::vector<std::uint16_t>{0x0143});
}

// Index 7 has no model and gives 0, yet the notice and the next request, 0x0143, are expected all
// the same.
INSTANTIATE_TEST_SUITE_P(Indexes, VY7ModelReply,
                         ::testing::Values(ModelCase{0, kDeviceJ8}, ModelCase{1, kDeviceJ8Plus},
                                           ModelCase{2, kDeviceJ8Elite}, ModelCase{3, kDeviceJ8Pro},
                                           ModelCase{7, 0}));

TEST_F(VY7Client, ConnectStopsUploadThenSetsTheClock) {
    m_link.OnConnected();
    const auto sent = m_link.SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], 0x0344);
    EXPECT_EQ(sent[1], 0x0240);
    EXPECT_EQ(m_link.SentFrames()[0], Frame(0x0344, {1}));
}

TEST_F(VY7Client, SerialNumberLengthIsBounded) {
    // 20 bytes is the longest text accepted here; 21 and 31 are refused and leave the earlier
    // value in place.
    Reply(0x8143, Bytes(20, 'A'));
    EXPECT_EQ(m_link.GetSN(), std::string(20, 'A'));
    EXPECT_EQ(SentSince(0), std::vector<std::uint16_t>{0x014B});
    LogCapture log;
    Reply(0x8143, Bytes(31, 'B'));
    EXPECT_EQ(log.Count(log4cplus::WARN_LOG_LEVEL), 1) << "refused, never silently";
    EXPECT_NE(log.Dump().find("31 bytes"), std::string::npos) << log.Dump();
    Reply(0x8143, Bytes(21, 'B'));
    EXPECT_EQ(m_link.GetSN(), std::string(20, 'A'));
    // Counting from 1 skips the 0x014B request that the accepted reply caused.
    EXPECT_EQ(SentSince(1), std::vector<std::uint16_t>{}); // the chain stops here
    EXPECT_EQ(m_owner.Count(WM_VY7_GET_SN), 1);
}

TEST_F(VY7Client, TextBytesAboveAsciiBecomeUtf8) {
    // 0xE9 is taken as the Latin-1 character U+00E9, which UTF-8 writes as the two bytes C3 A9.
    Reply(0x8112, Bytes{'V', 0xE9, '1'});
    // The literal is split because a hex escape takes in every hex digit that follows, and would
    // swallow the 1.
    EXPECT_EQ(m_link.GetSoftwareVersion(), "V\xC3\xA9"
                                           "1");
}

TEST_F(VY7Client, EmptyPatientBlockIsNotAnnouncedButTheChainGoesOn) {
    Bytes block(512, 0);
    // A block that starts with 0xFF and is otherwise zero counts as no patient.
    block[0] = 0xFF;
    Reply(0x8150, block);
    EXPECT_EQ(m_owner.Count(WM_VY7_GET_PATIENT), 0);
    EXPECT_EQ(m_link.GetPatientInfo(), nullptr);
    EXPECT_EQ(SentSince(0), std::vector<std::uint16_t>{0x014E});
    block[0] = 'S';
    Reply(0x8150, block);
    EXPECT_EQ(m_owner.Count(WM_VY7_GET_PATIENT), 1);
    ASSERT_NE(m_link.GetPatientInfo(), nullptr);
    EXPECT_EQ(m_link.GetPatientInfo()->bytes[0], 'S');
}

TEST_F(VY7Client, MissingEegFactorTakesTheDefault) {
    Reply(0x814E, KValues(0.0f));
    const auto* k = m_link.GetChannelKValue();
    ASSERT_NE(k, nullptr);
    // The zero in slot 6 replaces slots 6 to 10 together, although slots 7 to 10 arrived with
    // values from 2.0 to 2.75. With 0.5 in slot 6, the second reply keeps its own 2.0 in slot 7.
    for (int i = 6; i <= 10; ++i)
        EXPECT_FLOAT_EQ(k->factors[i], 0.0447f) << i;
    EXPECT_FLOAT_EQ(k->factors[0], 0.25f);
    EXPECT_FLOAT_EQ(k->factors[12], 3.25f);
    Reply(0x814E, KValues(0.5f));
    EXPECT_FLOAT_EQ(m_link.GetChannelKValue()->factors[6], 0.5f);
    EXPECT_FLOAT_EQ(m_link.GetChannelKValue()->factors[7], 2.0f);
    EXPECT_EQ(m_owner.Count(WM_VY7_GET_CHANNEL_KVALUE), 2);
}

TEST_F(VY7Client, SecondChannelConfigurationKeepsTheFirst) {
    Bytes first, second;
    for (int i = 0; i < 16; ++i) {
        // Each code is two bytes, low byte first, so the first reply carries 1 to 16 and the
        // second 0x77 throughout.
        first.insert(first.end(), {static_cast<std::uint8_t>(i + 1), 0});
        second.insert(second.end(), {0x77, 0});
    }
    Reply(0x8148, first);
    Reply(0x8148, second);
    int count = 0;
    const unsigned short* codes = m_link.GetChannelConfig(count);
    ASSERT_EQ(count, 16);
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[15], 16);
    EXPECT_EQ(m_owner.Count(WM_VY7_GET_CHANNEL_CONFIG), 1);
    // The second reply changes and announces nothing, but is still followed by the upload request.
    EXPECT_EQ(SentSince(0), (std::vector<std::uint16_t>{0x0343, 0x0343}));
}

TEST_F(VY7Client, CommandResultsArePostedNotRetried) {
    Reply(0x8341, {1});
    Reply(0x8342, {0});
    Reply(0x8246, {2});
    Reply(0x8346, {5});
    ASSERT_EQ(m_owner.Count(WM_VY7_STOP_RECORD_DATA), 1);
    EXPECT_EQ(m_owner.Messages(WM_VY7_STOP_RECORD_DATA)[0].wParam, 1u);
    EXPECT_EQ(m_owner.Messages(WM_VY7_START_RECORD_DATA)[0].wParam, 0u);
    // The result byte is not always passed on as it came: the 2 sent with 0x8246 is posted as 0,
    // and the 5 sent with 0x8346 as 1.
    EXPECT_EQ(m_owner.Messages(WM_VY7_SET_PATIENT)[0].wParam, 0u);
    EXPECT_EQ(m_owner.Messages(WM_VY7_WAVEFORM_CALIBRATION)[0].wParam, 1u);
    EXPECT_TRUE(m_link.SentCommands().empty());
}

TEST_F(VY7Client, WrongReplyLengthIsIgnored) {
    Reply(0x8140, {2, 0}); // 10 bytes instead of 9
    // -1 stands for a state not yet known; the ignored frame must leave it so.
    EXPECT_EQ(m_link.GetState(), -1);
    EXPECT_EQ(m_owner.Count(WM_VY7_GET_STATE), 0);
    EXPECT_TRUE(m_link.SentCommands().empty());
    EXPECT_EQ(m_link.GetIgnoredFrameCount(), 1u);
}

TEST_F(VY7Client, ImpedanceBeforeTheStateAsksForTheState) {
    // With the state unknown, the values are dropped and 0x0140 is sent instead. Once the state is
    // in, the second block is accepted, and its 4 shows that none of the earlier 9s remained.
    Reply(0x8147, Bytes(28, 9));
    EXPECT_EQ(m_owner.Count(WM_VY7_GET_ELECTRODE_IMPEDANCE), 0);
    EXPECT_EQ(SentSince(0), std::vector<std::uint16_t>{0x0140});
    Reply(0x8140, {2});
    Reply(0x8147, Bytes(28, 4));
    EXPECT_EQ(m_owner.Count(WM_VY7_GET_ELECTRODE_IMPEDANCE), 1);
    int count = 0;
    EXPECT_EQ(m_link.GetElectrodeImpedance(count)[27], 4);
    EXPECT_EQ(count, 28);
}

TEST_F(VY7Client, RefusedUploadIsRetriedAfterADelayABoundedNumberOfTimes) {
    // Long enough for the check after Reply to run before the worker sends; a much shorter delay
    // would make that check fail by chance.
    const auto delay = std::chrono::milliseconds(100);
    m_link.SetUploadRetryPolicy(3, delay);
    const auto started = std::chrono::steady_clock::now();
    // Six refusals meet a limit of three: the first three each bring one retry and the rest none,
    // while all six are still posted to the owner.
    for (int refusal = 0; refusal < 6; ++refusal) {
        const size_t before = m_link.SentCommands().size();
        Reply(0x8343, {0});
        if (refusal < 3) {
            // The retry comes from the worker after the delay, not at once.
            EXPECT_EQ(m_link.SentCommands().size(), before);
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                 m_link.SentCommands().size() == before && std::chrono::steady_clock::now() < end;)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_EQ(m_link.SentCommands().size(), before + 1) << refusal;
            EXPECT_EQ(m_link.SentFrames().back(), Frame(0x0343, {1}));
        }
    }
    // Each retry is awaited before the next refusal, so the three delays add up to at least 300
    // ms.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3 * delay);
    // Gives an unwanted fourth retry the time to appear before the count is checked.
    std::this_thread::sleep_for(3 * delay);
    EXPECT_EQ(m_link.SentCommands().size(), 3u); // gave up after three tries
    EXPECT_EQ(m_owner.Count(WM_VY7_START_AUTO_UPLOAD), 6);
    EXPECT_EQ(m_owner.Messages(WM_VY7_START_AUTO_UPLOAD)[0].wParam, 0u);
}

TEST_F(VY7Client, AcceptedStopWhileStateUnknownAsksForTheState) {
    // No state reply has come yet, so the accepted stop leads to the 0x0140 request.
    Reply(0x8344, {1});
    EXPECT_EQ(SentSince(0), std::vector<std::uint16_t>{0x0140});
    EXPECT_EQ(m_owner.Messages(WM_VY7_STOP_AUTO_UPLOAD)[0].wParam, 1u);
}

TEST_F(VY7Client, StateReplyAfterTheConfigurationStartsNothing) {
    Bytes codes(32, 0);
    codes[0] = 5;
    // With a channel configuration already held, the state reply is stored but sends no further
    // request.
    Reply(0x8148, codes);
    const size_t before = m_link.SentCommands().size();
    Reply(0x8140, {3});
    EXPECT_EQ(m_link.SentCommands().size(), before);
    EXPECT_EQ(m_link.GetState(), 3);
}

TEST(VY7ClientOwner, NullOwnerPostsNothingAndDestroyedOwnerIsHarmless) {
    CTestLink link;
    // Without an owner the reply is still parsed and its state kept.
    link.Feed(Frame(0x8140, {2}));
    EXPECT_EQ(link.GetState(), 2);
    QEL::Win32::HWND gone = nullptr;
    {
        // The inner scope destroys the window, leaving a handle value that no longer names one.
        COwnerWindow owner;
        gone = owner.Hwnd();
    }
    link.GetNotifier().SetHwnd(gone);
    link.Feed(Frame(0x8341, {1}));
    // Both frames count as parsed, even though neither had a window to notify.
    EXPECT_EQ(link.GetParsedFrameCount(), 2u);
}
