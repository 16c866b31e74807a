#pragma once
// A second recording of a study (the ventilator's) on the study's recording.
// The two meet on the computers' clock: every stored second of the second
// recording arrived at a local time both indexes share, and the recording's
// index says which of its device times that was. The second recording is cut
// into pieces where its own clock (the device index: a ventilator's packet
// numbers) and its arrivals part, as they do when its link was down and it
// numbered nothing meanwhile; each piece lies where its seconds arrived
// (their median lead), whatever window it is read in, and no piece begins
// before the one before it ended. The review, the acquisition's history, the
// trends and the respiration pass draw and read it by Map; its EDF export
// dates its seconds by PlacedSeconds.

#include "buffer/buffer_export.h"

#include <vector>

namespace QEL::VY7::Buffer {

class CKXBuffer;

class BUFFER_EXPORT CSecondRecording {
public:
    // A gap-free part of the second recording, drawn where it arrived.
    struct Piece {
        int first = 0;   // index position of its first stored second
        int count = 0;   // its stored seconds
        int placeMs = 0; // where its first second lies on the recording's device time line
        bool operator==(const Piece&) const = default;
    };
    struct Span {
        int from = 0; // device range of the second recording that falls in [from, to)
        int to = 0;
        int startMs = 0; // where the second's `from` lies on the recording's device time line
        bool operator==(const Span&) const = default;
    };

    // Arrivals that run ahead of the second recording's own clock by more
    // than this between two stored seconds begin a new piece, unless the two
    // pieces' places differ by no more than this (a late packet).
    static constexpr int kRejoinMs = 500;

    // The pieces in index order; empty when the two do not meet (either is
    // not open, holds no second, or keeps no local times).
    static std::vector<Piece> Pieces(const CKXBuffer& recording, const CKXBuffer& second);
    // The parts of the second recording that lie on [from, to) of the
    // recording's device time line, one per piece, in order. Each begins at
    // an index entry (the second the window starts in); `to` is where the
    // window ends on the piece, or the piece's end.
    static std::vector<Span> Map(const CKXBuffer& recording, const CKXBuffer& second, int from, int to);
    // Where each stored second of the second recording lies on the
    // recording's device time line, one value per index entry; empty when
    // the two do not meet.
    static std::vector<int> PlacedSeconds(const CKXBuffer& recording, const CKXBuffer& second);
};

} // namespace QEL::VY7::Buffer
