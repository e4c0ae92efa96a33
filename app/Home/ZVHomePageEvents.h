#pragma once

// What the home page reports to the usage logger, by name. The numbers are the server's: they
// are what the usage statistics count, so they never change.
namespace home_event {

inline constexpr int kPageAppeared = 10;
inline constexpr int kGotoTapped = 11;
inline constexpr int kFavouritesTapped = 12;
inline constexpr int kCoverTapped = 13;      // the cover's corner tapped without a drag
inline constexpr int kCoverCurledAway = 14;  // dragged past its snapping point
inline constexpr int kMoreTapped = 15;
inline constexpr int kHomeHintShown = 16;  // the home card with its add-a-place hint
inline constexpr int kHomeHintTapped = 17;
inline constexpr int kCompanyHintShown = 20;
inline constexpr int kCompanyHintTapped = 21;
// A card slid out for a route lookup, by the card's button: home, company, first and second
// history place.
inline constexpr int kCardSlidOut[4] = {19, 24, 26, 28};
// The route screen opened from a card, by the card's button.
inline constexpr int kRouteOpened[4] = {23, 25, 27, 29};
inline constexpr int kTouchOutsideCard = 30;
inline constexpr int kRouteRefresh = 31;  // every kRouteRefreshSeconds while a card is out
// Share tapped on a card, by the card's button.
inline constexpr int kShareTapped[4] = {32, 33, 34, 35};
// An address cleared from the edit bar, by the button.
inline constexpr int kAddressCleared[4] = {60, 61, 62, 63};
inline constexpr int kEditBarsPulledIn = 64;
inline constexpr int kHomePushed = 65;  // the evening commute card opened by itself
inline constexpr int kCompanyPushed = 66;
inline constexpr int kAutomaticRouteReply = 67;  // a route reply for a card the page opened
inline constexpr int kUserRouteReply = 68;

// The map log's "cover curled up to the map" (event and action) and the search log's event.
inline constexpr int kMapCurledUp = 301;
inline constexpr int kMapCurledUpAction = 1;
inline constexpr int kSearchEntry = 801;

}  // namespace home_event
