#pragma once

// The engine's built-in vocabulary for the instructions it composes itself: 32 phrases indexed
// by phrase id, and the placeholder names they contain. Never looked up by server template id.

namespace norvi::map::naviengine {

constexpr int kGuidancePhraseCount = 32;
extern const char* const GuidancePhrases[kGuidancePhraseCount];

constexpr int kGuidancePlaceholderCount = 14;
extern const char* const GuidancePlaceholders[kGuidancePlaceholderCount];

// Phrase ids the manoeuvre processor picks.
enum GuidancePhraseId {
    kPhraseStart = 0,
    kPhraseAheadDistTurn = 1,
    kPhraseAheadTurn = 2,
    kPhraseGoOnDist = 3,
    kPhraseThenTurn = 4,
    kPhraseExitByDirection = 5,
    kPhraseTowardsDirection = 6,
    kPhraseEnterRoad = 7,
    kPhraseDistThenTurn = 8,
    kPhraseExitRoundabout = 25,
    kPhraseTakeExit = 27,
    kPhraseArrive = 28,
    kPhraseAheadDistName = 29,
    kPhraseAheadName = 30,
    kPhraseAheadDistArrive = 31,
    kPhraseNaviEnd = 22,
};

}  // namespace norvi::map::naviengine
