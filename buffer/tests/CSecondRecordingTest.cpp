// A second recording (a ventilator's) on its night: cut where its own clock
// and its arrivals part, each piece where its seconds arrived by the
// computers' clock, whatever window it is read in.

#include "buffer/CSecondRecording.h"

#include "buffer/CKXBuffer.h"
#include "buffer/tests/RecordingFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::CSecondRecording;
using namespace BufferTest;

namespace {

// One stored second: its device second and its local ms (the arrival).
struct Entry {
    int second = 0;
    long long localMs = 0;
};

// Seconds filled while a link was down: the first and how many.
struct Filled {
    int first = 0;
    int seconds = 0;
};

// A recording of one 1-Hz channel holding `entries`, its local clock
// starting `localStartSecond` s after 22:00:00.
void Write(const fs::path& folder, const std::vector<Entry>& entries, int localStartSecond, int timeKind = 3,
           Filled filled = {}) {
    FileDataHead head = MakeHead(66, 1, "Leak");
    head.timeKind = timeKind;
    head.localStartTime = {2024, 3, 1, 22, 0, static_cast<std::uint8_t>(localStartSecond), 5};
    CKXBuffer recording(0, 1, 0);
    ASSERT_EQ(recording.Open(folder, CKXBuffer::kModeCreate, &head, 1), 1) << recording.GetErrorText();
    for (const Entry& e : entries) {
        recording.WriteTime(e.second, e.localMs);
        const unsigned char sample[2] = {static_cast<unsigned char>(e.second), 0};
        ASSERT_EQ(recording.WriteData(66, sample, 2), 1);
    }
    if (filled.seconds > 0) {
        ASSERT_EQ(recording.MarkFilled(filled.first, filled.seconds), 1);
    }
}

// The night: 600 s whose status packets arrive `stepMs` apart from local 0.
std::vector<Entry> Night(int stepMs = 1000) {
    std::vector<Entry> entries;
    for (int s = 0; s < 600; ++s)
        entries.push_back({s, static_cast<long long>(s) * stepMs});
    return entries;
}

// `count` seconds from device second `first`, arriving `stepMs` apart from
// `arrivalMs` on the night's local clock (the ventilator's starts 10 s later).
std::vector<Entry> Stretch(int first, int count, long long arrivalMs, int stepMs = 1000) {
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({first + i, arrivalMs - 10000 + static_cast<long long>(i) * stepMs});
    return entries;
}

std::vector<Entry> Joined(std::vector<Entry> a, const std::vector<Entry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ExpectedPiece {
    int first = 0;
    int count = 0;
    int placeMs = 0;
};

struct PieceCase {
    const char* name;
    std::function<std::vector<Entry>()> night;
    std::function<std::vector<Entry>()> ventilator;
    std::vector<ExpectedPiece> pieces;
    int toleranceMs = 0;
    Filled nightFilled = {};
};

class SecondRecordingPieces : public TempFolderTest, public ::testing::WithParamInterface<PieceCase> {
protected:
    void Open(const std::vector<Entry>& night, const std::vector<Entry>& ventilator, Filled filled) {
        Write(m_root / "night", night, 0, 3, filled);
        Write(m_root / "vent", ventilator, 10);
        ASSERT_EQ(m_night.Open(m_root / "night", CKXBuffer::kModeRead, nullptr, 0), 1);
        ASSERT_EQ(m_vent.Open(m_root / "vent", CKXBuffer::kModeRead, nullptr, 0), 1);
    }
    CKXBuffer m_night{0, 0, 0};
    CKXBuffer m_vent{0, 0, 0};
};

} // namespace

// Where each piece lies, and that any window draws it there: windows from
// before the first piece, inside each piece and after each restart.
TEST_P(SecondRecordingPieces, EachPieceLiesWhereItArrivedInEveryWindow) {
    const PieceCase& c = GetParam();
    Open(c.night(), c.ventilator(), c.nightFilled);
    const std::vector<CSecondRecording::Piece> pieces = CSecondRecording::Pieces(m_night, m_vent);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    int count = 0;
    const int* device = m_vent.GetDeviceTime(count);
    std::vector<int> shifts;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        EXPECT_EQ(pieces[k].first, c.pieces[k].first) << "piece " << k;
        EXPECT_EQ(pieces[k].count, c.pieces[k].count) << "piece " << k;
        EXPECT_NEAR(pieces[k].placeMs, c.pieces[k].placeMs, c.toleranceMs) << "piece " << k;
        shifts.push_back(pieces[k].placeMs - device[pieces[k].first]);
    }
    // The same shift for each piece whatever window it is read in.
    for (int from = 0; from < 600000; from += 7000) {
        for (const int length : {30000, 120000, 600000}) {
            const int to = from + length;
            for (const CSecondRecording::Span& span : CSecondRecording::Map(m_night, m_vent, from, to)) {
                const int* at = std::lower_bound(device, device + count, span.from);
                ASSERT_TRUE(at != device + count && *at == span.from) << "a span begins at a stored second";
                const auto piece = std::find_if(pieces.begin(), pieces.end(), [&](const auto& p) {
                    return span.from >= device[p.first] && span.from <= device[p.first + p.count - 1];
                });
                ASSERT_NE(piece, pieces.end());
                EXPECT_EQ(span.startMs - span.from, shifts[static_cast<std::size_t>(piece - pieces.begin())])
                    << "window [" << from << ", " << to << ")";
                EXPECT_GT(span.startMs, from - 1000) << "the second the window starts in";
                EXPECT_LE(span.startMs + (span.to - span.from), to);
                EXPECT_GT(span.to, span.from);
            }
        }
    }
    // Each stored second where its piece puts it.
    const std::vector<int> placed = CSecondRecording::PlacedSeconds(m_night, m_vent);
    ASSERT_EQ(placed.size(), static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < pieces.size(); ++k)
        for (int i = pieces[k].first; i < pieces[k].first + pieces[k].count; ++i)
            ASSERT_EQ(placed[static_cast<std::size_t>(i)], device[i] + shifts[k]) << "second " << i;
}

INSTANTIATE_TEST_SUITE_P(
    SecondRecording, SecondRecordingPieces,
    ::testing::Values(
        // A ventilator joins at 35,056 ms; the acquisition is killed and
        // started again, and its packets arrive again from 147,141 ms. It
        // numbered nothing while its link was down: its index goes on after
        // the three packets dropped at the connection.
        PieceCase{"NumberingPausedWhileDown",
                  [] { return Night(); },
                  [] { return Joined(Stretch(0, 100, 35056), Stretch(103, 200, 147141)); },
                  {{0, 100, 35056}, {100, 200, 147141}}},
        // The same, and its index goes on at once (the packets the kill lost
        // were never numbered).
        PieceCase{"NumberingPausedAndTheIndexGoesOnAtOnce",
                  [] { return Night(); },
                  [] { return Joined(Stretch(0, 100, 35056), Stretch(100, 200, 147141)); },
                  {{0, 100, 35056}, {100, 200, 147141}}},
        // A ventilator that numbered on while away: its own clock holds the gap.
        PieceCase{"NumberingRanOnWhileDown",
                  [] { return Night(); },
                  [] { return Joined(Stretch(0, 100, 35056), Stretch(112, 200, 147056)); },
                  {{0, 100, 35056}, {100, 200, 147056}}},
        // Restarted twice.
        PieceCase{"TwoRestarts",
                  [] { return Night(); },
                  [] {
                      return Joined(Joined(Stretch(0, 100, 35056), Stretch(103, 100, 147141)),
                                    Stretch(206, 150, 259223));
                  },
                  {{0, 100, 35056}, {100, 100, 147141}, {200, 150, 259223}}},
        // One packet 800 ms late, the next ones in step again: one piece.
        PieceCase{"ALatePacketCutsNothing",
                  [] { return Night(); },
                  [] {
                      std::vector<Entry> v = Stretch(0, 300, 35056);
                      v[120].localMs += 800;
                      return v;
                  },
                  {{0, 300, 35056}}},
        // A packet lost on the link: its second is closed up in the index
        // and the seconds after it lie where they arrived.
        PieceCase{"ALostPacket",
                  [] { return Night(); },
                  [] { return Joined(Stretch(0, 120, 35056), Stretch(121, 180, 156056)); },
                  {{0, 120, 35056}, {120, 180, 156056}}},
        // Arrivals spread over 0..450 ms late: one piece at their middle.
        PieceCase{"JitteredArrivals",
                  [] { return Night(); },
                  [] {
                      std::vector<Entry> v = Stretch(0, 400, 35056);
                      for (std::size_t i = 0; i < v.size(); ++i)
                          v[i].localMs += static_cast<long long>(i * 7919 % 451);
                      return v;
                  },
                  {{0, 400, 35056 + 225}},
                  40},
        // Both played 20 times faster than real time: a second of either
        // arrives 50 ms after the one before.
        PieceCase{"TwentyTimesFaster",
                  [] { return Night(50); },
                  [] { return Joined(Stretch(0, 100, 11750, 50), Stretch(103, 100, 22357, 50)); },
                  {{0, 100, 235000}, {100, 100, 447140}}},
        // Played 20 times faster, the acquisition killed for 70 s of the
        // night: the seconds filled for them hold local times made up one
        // second apart, which no packet arrived at.
        PieceCase{"TheNightsFilledSecondsArrivedNowhere",
                  [] {
                      std::vector<Entry> night = Night(50);
                      for (int s = 117; s < 187; ++s)
                          night[static_cast<std::size_t>(s)].localMs = 5800 + (s - 116) * 1000LL;
                      return night;
                  },
                  [] { return Joined(Stretch(0, 60, 11000, 50), Stretch(63, 100, 20000, 50)); },
                  {{0, 60, 220000}, {60, 100, 400000}},
                  0,
                  {117, 70}},
        // The computers' clock set back during the restart: the later piece
        // begins where the one before it ended, not over it.
        PieceCase{"AClockSetBack",
                  [] { return Night(); },
                  [] { return Joined(Stretch(0, 100, 35056), Stretch(103, 200, 120000)); },
                  {{0, 100, 35056}, {100, 200, 135056}}}),
    [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

class SecondRecordingMeeting : public TempFolderTest {};

TEST_F(SecondRecordingMeeting, NoNightWithoutLocalTimesAndNoWindowWithoutIt) {
    Write(m_root / "night", Night(), 0);
    Write(m_root / "vent", Stretch(0, 60, 35056), 10);
    Write(m_root / "card", Stretch(0, 60, 35056), 10, 2);
    CKXBuffer night(0, 0, 0);
    CKXBuffer vent(0, 0, 0);
    CKXBuffer card(0, 0, 0);
    ASSERT_EQ(vent.Open(m_root / "vent", CKXBuffer::kModeRead, nullptr, 0), 1);
    EXPECT_TRUE(CSecondRecording::Pieces(night, vent).empty()) << "the night is not open";
    EXPECT_TRUE(CSecondRecording::Map(night, vent, 0, 600000).empty());
    ASSERT_EQ(night.Open(m_root / "night", CKXBuffer::kModeRead, nullptr, 0), 1);
    ASSERT_EQ(card.Open(m_root / "card", CKXBuffer::kModeRead, nullptr, 0), 1);
    EXPECT_TRUE(CSecondRecording::Pieces(night, card).empty()) << "a card's recording keeps no arrivals";
    EXPECT_TRUE(CSecondRecording::PlacedSeconds(night, card).empty());
    // Windows before it joined and after it left hold nothing of it.
    EXPECT_TRUE(CSecondRecording::Map(night, vent, 0, 35000).empty());
    EXPECT_TRUE(CSecondRecording::Map(night, vent, 95056, 200000).empty());
    EXPECT_TRUE(CSecondRecording::Map(night, vent, 50000, 50000).empty());
    EXPECT_EQ(CSecondRecording::Map(night, vent, 0, 40000),
              (std::vector<CSecondRecording::Span>{{0, 4944, 35056}}));
}
