#pragma once

// The phone's inbox on the desktop: a text message the city's services send the phone (the
// registration code) is shown as the other hand-offs are, a short line at the bottom of the
// window, and printed on the terminal, so that a person can read it and type it in.

#include "tools/fakeapi/FakeUserCentre.h"

namespace tools {

// Long enough to read a code and type it; the terminal keeps it after that.
inline constexpr double kMessageNoticeSeconds = 12;

// Takes the messages on any thread and shows them on the main one.
FakeUserCentre::MessageSender phoneInbox();

}  // namespace tools
