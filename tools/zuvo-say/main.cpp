// zuvo-say "前方路口右转" out.wav: speaks a text (UTF-8) into a WAV file through the same
// prompt-to-WAV layer that the guidance screen uses.
// zuvo-say --dump "前方300米右转": prints the front end's analysis records of the text.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/zuvo-say/Say.h"

int main(int argc, char** argv) {
    int rc = tools::zuvoSay(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    // a run stopped by a signal has cleaned up; it ends the way the signal would have ended it
    if (int sig = tools::sayStoppedBy()) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    return rc;
}
