#pragma once

// What a launch cost, for the launch bench beside other programs: when the home page was first
// drawn complete, on the monotonic clock the bench reads too, and the process's private memory
// at that point with the software GL driver's share apart (it is the system's, not ours).

#include <chrono>
#include <string>

namespace tools {

struct PrivateMemory {
    long long ourKB = 0;             // anonymous memory outside the GL driver's libraries
    long long heapKB = 0;            // of which the heap
    long long glDriverKB = 0;        // anonymous (written) pages of the GL driver's libraries
    long long glDriverMappedKB = 0;  // their whole mapped size
};

// From /proc/self/smaps; all zero when it cannot be read.
PrivateMemory privateMemory();

// One line: "launch: home page complete at monotonic S s, S s after the process started;
// private memory ... kB ...; first picture S s, GL driver in S s after the process started"
// (the last part only when both are known).
using Moment = std::chrono::steady_clock::time_point;
std::string launchReport(Moment complete, Moment firstPicture = {}, Moment glDriverIn = {});

}  // namespace tools
