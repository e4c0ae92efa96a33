#pragma once

// The scripts `zuvo --headless` runs: one step a line, what a person would do with the phone.
//   wait SECONDS         let the clock run on (the screen animates and settles)
//   tap X Y              one finger down and up at a point of the screen, in points
//   drag X1 Y1 X2 Y2     one finger pressed at the first point, moved to the second, lifted
//   hold X1 Y1 X2 Y2     the same without lifting: the finger stays down until `lift`
//   lift                 the held finger is lifted where it is
//   pinch X Y SCALE      two fingers about a point, spread (SCALE > 1) or closed (< 1)
//   type TEXT            the rest of the line typed into the focused field
//   open URL             a screen URL opened as another application would open it
//   snapshot NAME        the screen written as NAME.png in the output folder
//   background           the application leaves the screen; `foreground` brings it back
//   tilesoff             the map tile service stops answering (the phone's data is gone)
//   packs                the city pack downloads under way end, in real time, before anything
//                        else runs: the map draws nothing meanwhile (a script's first step, a
//                        download resumed at the start ends before the map has started)
//   guide NAME           the guided trip across the city (run with --drive): planned from the
//                        position, handed to guidance, driven to arrival; snapshots NAME-*.png
//                        and each spoken prompt as a WAV in NAME-prompts/
//   drive NAME           guidance started on the screen (the route screen's start) driven to
//                        arrival along its route (run with --drive), as `guide` does from there;
//                        the run's spoken prompts from its start are kept in NAME-prompts/
//   share-place NAME     the share button of the callout open on the map is tapped: the
//                        screen's share panel slides up, its SMS button is tapped and the
//                        composer comes up with the place's text and its short link;
//                        NAME-1-panel.png, NAME-2-sms.png, NAME-sms.txt
//   share-traffic NAME   right after `guide` or `drive`: during that drive, the route the
//                        guidance screen guides and the traffic it shows shared over it; the
//                        traffic share screen as NAME.png, its picture as NAME-picture.png
// Blank lines and lines starting with "#" are skipped.

#include <optional>
#include <string>
#include <vector>

namespace tools {

struct ScriptStep {
    enum Kind {
        kWait,
        kTap,
        kDrag,
        kHold,
        kLift,
        kPinch,
        kType,
        kOpen,
        kSnapshot,
        kBackground,
        kForeground,
        kGuide,
        kDrive,
        kSharePlace,
        kShareTraffic,
        kTilesOff,
        kPacks
    };
    Kind kind = kWait;
    std::vector<double> numbers;
    std::string text;
    int line = 0;
};

struct ScriptError {
    int line = 0;
    std::string reason;
    // "script:LINE: REASON"
    std::string message() const;
};

struct ParsedScript {
    std::vector<ScriptStep> steps;
    std::optional<ScriptError> error;  // the first bad line; no steps are run then
};

ParsedScript parseScript(const std::string& text);

}  // namespace tools
