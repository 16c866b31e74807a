/*
 * Passes each call on to the CStageScorer inside the opaque StageScorer, and turns refusals and
 * exhausted memory into 0 or null for the caller.
 */
#include "detection/stagescoring/StageScoring.h"

#include "detection/stagescoring/internal/CStageScorer.h"

#include <new>

struct StageScorer {
    QEL::StageScoring::CStageScorer scorer;
};

StageScorer* StageScoring_CreateObject() {
    return new (std::nothrow) StageScorer;
}

int StageScoring_SetSampleRate(StageScorer* scorer, int eegRate, int eogRate, int epochs) {
    try {
        // The null check comes first and short-circuits, so the object is never touched through a
        // null pointer.
        return scorer != nullptr && scorer->scorer.SetRates(eegRate, eogRate, epochs) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int StageScoring_GoAnalyze(StageScorer* scorer, StageEpochInput epoch) {
    try {
        return scorer != nullptr && scorer->scorer.Add(epoch) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

const int* StageScoring_GetResult(StageScorer* scorer, int* count) {
    // Zeroed before any return, so that every null result comes with a count of 0.
    if (count != nullptr)
        *count = 0;
    if (scorer == nullptr || count == nullptr || scorer->scorer.Count() == 0)
        return nullptr;
    try {
        // Taken before *count is written: if memory runs out here, the count is still 0.
        const std::vector<int>& codes = scorer->scorer.Codes();
        *count = static_cast<int>(codes.size());
        return codes.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void StageScoring_DestroyObject(StageScorer* scorer) {
    delete scorer;
}
