// The zuvo program itself: a headless script's snapshots, a bad script line, the desktop
// window under a virtual X server (and the typed journey in it), and a favourite kept from one
// launch to the next.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/Model/ZVFavourite.h"
#include "keychain/KeychainFile.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/Database.h"
#include "tools/speechwavs/SpeechWavs.h"
#include "tools/zuvo/ZuvoApp.h"
#include "tools/zuvo/ZuvoGuidedTrip.h"

namespace {

class ZuvoProgram : public ::testing::Test {
  protected:
    // Runs zuvo with `args` in a home of its own; the exit status, output in `log`.
    int run(const std::string& args, const std::string& prefix = "") {
        return runWith(prefix + "env ZUVO_HOME=" + home(), args);
    }
    // zuvo run after `environment` (a command such as env that runs it), its output in `log`;
    // its exit status, or -1 when it did not exit.
    int runWith(const std::string& environment, const std::string& args) {
        const std::string command =
            environment + " " + ZUVO_BIN + " " + args + " > " + logPath() + " 2>&1";
        const int status = std::system(command.c_str());
        log = ns::files::readAll(logPath()).value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string home() const { return sandbox.root() + "/zuvo-home"; }
    std::string logPath() const { return sandbox.root() + "/zuvo.log"; }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = sandbox.root() + "/" + name;
        ns::files::writeAtomically(path, text);
        return path;
    }

    platform::test::Sandbox sandbox;
    std::string log;
};

// Whether /proc says the process catches (`field` "SigCgt") or ignores ("SigIgn") `sig`.
bool signalDisposition(pid_t pid, const char* field, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return (std::stoull(line.substr(key.size()), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// Real-time polling of another process, bounded; the manual clock cannot reach into it.
bool within(double seconds, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts zuvo with `args` on the home `home`, its output to `logPath`; its process id.
pid_t spawnZuvo(const std::vector<std::string>& args, const std::string& home,
                const std::string& logPath) {
    std::vector<std::string> all = {ZUVO_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"ZUVO_HOME=" + home};
    for (char** e = ::environ; *e; ++e)
        if (std::string(*e).rfind("ZUVO_HOME=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ZUVO_BIN, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The lines of a program's output.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(ZuvoProgram, AHeadlessScriptWritesEachSnapshot) {
    const std::string script = write("s.txt", "wait 1\nsnapshot first\ndrag 300 240 20 240\n");
    const std::string out = sandbox.root() + "/out";
    ASSERT_EQ(run("--headless --script " + script + " --out " + out), 0) << log;
    const auto image = gfx::Image::fromFile(out + "/first.png", 1);
    ASSERT_NE(image, nullptr) << log;
    EXPECT_EQ(image->size(), (ns::Size{640, 960}));
}

TEST_F(ZuvoProgram, ABadScriptLineStopsBeforeAnythingRuns) {
    const std::string script = write("bad.txt", "wait 1\n\ntap 10 ten\nsnapshot never\n");
    const std::string out = sandbox.root() + "/out";
    EXPECT_EQ(run("--headless --script " + script + " --out " + out), 2);
    EXPECT_NE(log.find("bad.txt:3: \"ten\" is not a number"), std::string::npos) << log;
    EXPECT_FALSE(ns::files::exists(out + "/never.png"));
    EXPECT_FALSE(ns::files::exists(home()));
}

// The end of guidance reads as a sentence whichever way it ended.
TEST(ZuvoTerminalLines, GuidanceEndsAtOrBeforeTheDestination) {
    EXPECT_EQ(tools::ZuvoGuidedTrip::endedLine(true, 3180),
              "zuvo: guidance ended at the destination after 3180 m");
    EXPECT_EQ(tools::ZuvoGuidedTrip::endedLine(false, 425),
              "zuvo: guidance ended before the destination after 425 m");
}

TEST_F(ZuvoProgram, ADriveIsGuidedToArrivalWithItsPromptsAsWavs) {
    const std::string out = sandbox.root() + "/out";
    // The loggers upload on Wi-Fi only; the machine's own reading (none, in a network namespace
    // with only loopback) is not what this drive is about.
    ::setenv("ZUVO_NETWORK", "wifi", 1);
    const int status = run("--headless --drive --out " + out);
    ::unsetenv("ZUVO_NETWORK");
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("guidance ended at the destination"), std::string::npos) << log;
    EXPECT_NE(gfx::Image::fromFile(out + "/app-nav-1-start.png", 1), nullptr);
    // The guidance screen in both orientations, once into the trip.
    EXPECT_NE(gfx::Image::fromFile(out + "/app-nav-portrait.png", 1), nullptr);
    // Held sideways, the screen's picture is upright and wider than high.
    const auto landscape = gfx::Image::fromFile(out + "/app-nav-landscape.png", 1);
    EXPECT_NE(landscape, nullptr);
    if (landscape) {
        EXPECT_GT(landscape->pixelWidth(), landscape->pixelHeight());
    }
    const auto prompts = ns::files::readAll(out + "/app-nav-prompts/prompts.txt").value_or("");
    EXPECT_NE(prompts.find("01.wav  出发"), std::string::npos) << prompts;
    const auto wav = ns::files::readAll(out + "/app-nav-prompts/01.wav").value_or("");
    EXPECT_GT(wav.size(), 16000u) << "half a second of 16-bit speech at least";
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    // Every logger's uploads reached the log collector fake, and none was turned away.
    int usage = 0, traffic = 0, tracks = 0, locations = 0, refused = -1;
    const size_t at = log.find("the log collector accepted");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + at,
                          "the log collector accepted %d usage records, %d traffic messages, %d "
                          "navigation tracks and %d location batches; %d uploads refused",
                          &usage, &traffic, &tracks, &locations, &refused),
              5)
        << log.substr(at);
    EXPECT_GT(usage, 0);
    EXPECT_GT(traffic, 0);
    EXPECT_EQ(tracks, 1);
    EXPECT_GT(locations, 0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(log.find("not accepted"), std::string::npos) << log;
}

TEST_F(ZuvoProgram, OpensADesktopWindowUnderXvfb) {
    const std::string shot = sandbox.root() + "/window.png";
    ASSERT_EQ(run("--screenshot " + shot, "xvfb-run -a -s '-screen 0 800x1200x24' "), 0) << log;
    const auto image = gfx::Image::fromFile(shot, 1);
    ASSERT_NE(image, nullptr) << log;
    EXPECT_GE(image->pixelWidth(), 320);
}

// A later launch (the first one's slides swiped away) shows the home page, drawn without GL,
// before the GL driver is in: the driver's loading does not hold the first picture back.
TEST_F(ZuvoProgram, ALaterLaunchShowsTheHomePageBeforeTheGlDriverIsIn) {
    const std::string slides =
        write("slides.txt",
              "wait 1\ndrag 300 240 20 240\nwait 1\ndrag 300 240 20 240\nwait 1\n"
              "drag 300 240 20 240\nwait 2\n");
    ASSERT_EQ(run("--headless --script " + slides + " --out " + sandbox.root() + "/out"), 0) << log;
    ASSERT_EQ(run("--report-launch", "xvfb-run -a -s '-screen 0 800x1200x24' "), 0) << log;
    double picture = 0, driver = 0;
    const size_t at = log.find("first picture");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + at,
                          "first picture %lf s, GL driver in %lf s after the process started",
                          &picture, &driver),
              2)
        << log;
    EXPECT_GT(picture, 0);
    EXPECT_LT(picture, driver) << log;
}

// The journeys driven by xdotool in the window, one test each: the typed one reaches guidance,
// and the window shows the typed input as the headless program draws it, with no room kept for
// a phone keyboard, and the wheel zooms the routes' map about the pointer; the spoken one hears
// the park asked for from the home page's microphone and starts its route; the offline one
// downloads the city's pack with no tile service and goes back with Escape; the favourites one
// stars a parking place and finds it in the home page's list; the share one opens the share
// panel from the callout's icon, closes the message composer with Escape, shows it again with
// its text and sends it, and leaves the screen usable after WeChat's answer; the routes one
// zooms three routes out by the button beside the route panel, stars the route, names it and
// finds it on the favourites screen; the arrival one drives to a place, answers the offer to
// save it "收 藏" and finds it stored under the name typed; the places one sets home and
// company, restarts, finds both pins with their own pictures and brings the company's card out;
// the ended one ends a drive with the map dragged aside and clicks the star of the car's callout
// as soon as it stands over the car, clear of the summary strip.
// A failing journey leaves the window's last picture in the test's working folder.
class ZuvoWindowJourney : public ZuvoProgram, public ::testing::WithParamInterface<std::string> {};

TEST_P(ZuvoWindowJourney, WorksInADesktopWindow) {
    // The line each journey prints once it reached its end.
    const std::map<std::string, std::string> kReached = {
        {"typed", "the guidance screen shows"},
        {"spoken", "the guidance screen shows the way to the park"},
        {"offline", "the map draws from the pack"},
        {"favourites", "the favourites list shows the starred place"},
        {"share", "back still answers"},
        {"routes", "the favourites screen lists the starred route"},
        {"arrival", "the destination is saved as 永安书店"},
        {"places", "\"去公司\" brought its card out"},
        {"drive", "the car arrived after the buttons"},
        {"ended", "at its first click"},
    };
    const std::string& journey = GetParam();
    // The pack downloads on Wi-Fi only; the machine's own reading (none, in a network namespace
    // with only loopback) is not what these journeys are about.
    const std::string here = std::filesystem::current_path().string();
    const std::string command = "ZUVO_NETWORK=wifi ZUVO_JOURNEY_FAILURES='" + here +
                                "' xvfb-run -a -s '-screen 0 800x1200x24' " + ZUVO_WINDOW_JOURNEY +
                                " " + journey + " > " + logPath() + " 2>&1";
    const int status = std::system(command.c_str());
    log = ns::files::readAll(logPath()).value_or("");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find(kReached.at(journey)), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Journeys, ZuvoWindowJourney,
                         ::testing::Values("typed", "spoken", "offline", "favourites", "share",
                                           "routes", "arrival", "places", "drive", "ended"),
                         [](const auto& info) { return info.param; });

// A broken pipe is ignored; SIGTERM, SIGINT as Ctrl-C in the terminal sends it, and SIGHUP as
// the terminal's closing sends it, end the application as closing the window does: through the
// background, which saves the map, and the program's own end, which writes the user centre's
// file (its user's alone) for a second home and, for a drive, prints what the log collector
// accepted, with status 0. None is a crash.
class ZuvoSignal : public ZuvoProgram, public ::testing::WithParamInterface<int> {};

TEST_P(ZuvoSignal, EndsNormallyKeepingEverythingAndABrokenPipeIsIgnored) {
    std::string steps;
    for (int i = 0; i < 50; ++i) steps += "wait 3600\n";
    const std::string script = write("long.txt", steps);
    const std::string out = sandbox.root() + "/out";
    const std::string centre = sandbox.root() + "/centre.json";
    const pid_t pid = spawnZuvo(
        {"--headless", "--script", script, "--out", out, "--user-centre", centre, "--drive"},
        home(), logPath());
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto exited = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
    // Launched once it takes the signal for itself.
    bool gone = false;
    const bool launched = within(120, [&] {
        gone = gone || exited();
        return gone || signalDisposition(pid, "SigCgt", GetParam());
    });
    ASSERT_FALSE(gone) << ns::files::readAll(logPath()).value_or("");
    if (!launched) ::kill(pid, SIGKILL);
    ASSERT_TRUE(launched) << ns::files::readAll(logPath()).value_or("");
    EXPECT_TRUE(signalDisposition(pid, "SigIgn", SIGPIPE));
    ::kill(pid, SIGPIPE);
    ::kill(pid, GetParam());
    const bool ended = within(120, exited);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended);
    log = ns::files::readAll(logPath()).value_or("");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("zuvo: the log collector accepted"), std::string::npos) << log;
    const auto defaults = ns::files::readAll(home() + "/Library/Preferences/defaults.json");
    ASSERT_TRUE(defaults);
    EXPECT_NE(defaults->find("state.map"), std::string::npos);
    // The account the centre starts with is in the file a second home reads, and only its
    // user may read it: it holds password digests and tokens.
    const auto kept = ns::files::readAll(centre);
    ASSERT_TRUE(kept) << log;
    EXPECT_NE(kept->find("13800138000"), std::string::npos) << *kept;
    struct stat st;
    ASSERT_EQ(::stat(centre.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    for (const auto& name : ns::files::list(home() + "/Documents"))
        EXPECT_EQ(name.rfind("crashLog-", 0), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(TermInterruptAndHangUp, ZuvoSignal,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
                             return std::string(info.param == SIGTERM  ? "Term"
                                                : info.param == SIGINT ? "Interrupt"
                                                                       : "HangUp");
                         });

// The user centre file is kept as a server keeps its data: a sync the application was told is
// done is in the file before the reply, so neither the terminal closing (SIGHUP, which ends zuvo
// normally) nor SIGKILL loses it. The file, though left readable by others by someone else, is
// its user's alone again once written.
class ZuvoSyncThenEnd : public ZuvoProgram, public ::testing::WithParamInterface<int> {};

TEST_P(ZuvoSyncThenEnd, KeepsWhatTheCentreAnswered) {
    const std::string centre = sandbox.root() + "/centre.json";
    const std::string scripts = std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/";
    // The park starred, logged out.
    ASSERT_EQ(run("--headless --script " + scripts + "favourite-park.txt --out " + sandbox.root() +
                  "/out-1 --user-centre " + centre),
              0)
        << log;
    ASSERT_EQ(::chmod(centre.c_str(), 0644), 0);
    // Then, from the home page, the favourites journey's login and sync, and a long wait.
    const auto journey =
        ns::files::readAll(scripts + "journeys/favourites-restart.txt").value_or("");
    const size_t from = journey.find("tap 295 55\n");
    const size_t to = journey.find("snapshot 13-synchronised\n");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
    std::string steps = "wait 2\n" + journey.substr(from, to - from) + "snapshot synced\n";
    for (int i = 0; i < 50; ++i) steps += "wait 3600\n";
    const std::string out = sandbox.root() + "/out-2";
    const pid_t pid = spawnZuvo(
        {"--headless", "--script", write("sync.txt", steps), "--out", out, "--user-centre", centre},
        home(), logPath());
    ASSERT_GT(pid, 0);
    int status = 0;
    bool gone = false;
    const bool synced = within(180, [&] {
        gone = gone || ::waitpid(pid, &status, WNOHANG) == pid;
        return gone || ns::files::exists(out + "/synced.png");
    });
    if (!gone) ::kill(pid, synced ? GetParam() : SIGKILL);
    if (!gone) {
        ASSERT_TRUE(within(120, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
    }
    log = ns::files::readAll(logPath()).value_or("");
    ASSERT_TRUE(synced && !gone) << log;
    if (GetParam() == SIGHUP) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << log;
    }

    // Every row the application marked synchronised is in the file under its cloud id.
    sqlite::Database file(home() + "/Documents/favourites.sqlite3");
    ASSERT_TRUE(file.open());
    std::vector<std::string> tables;
    auto names = file.executeQuery(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'FAVOURITE%' AND "
        "name <> 'FAVOURITE'");
    while (names.next()) tables.push_back(names.text("name"));
    ASSERT_EQ(tables.size(), 1u) << "the account's table";
    const auto kept = ns::files::readAll(centre).value_or("");
    int rows = 0;
    auto synchronised =
        file.executeQuery("SELECT CAPTION, CLOUDID, FLAG FROM \"" + tables[0] + "\"");
    while (synchronised.next()) {
        ++rows;
        EXPECT_EQ(synchronised.int64("FLAG"), ZVFavourite::kSynchronised);
        const std::string cloudId = synchronised.text("CLOUDID");
        ASSERT_FALSE(cloudId.empty());
        EXPECT_NE(kept.find("\"cloudId\":\"" + cloudId + "\""), std::string::npos) << kept;
        EXPECT_NE(kept.find(synchronised.text("CAPTION")), std::string::npos) << kept;
    }
    EXPECT_EQ(rows, 1) << "the starred park";
    struct stat st;
    ASSERT_EQ(::stat(centre.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(HangUpAndKill, ZuvoSyncThenEnd, ::testing::Values(SIGHUP, SIGKILL),
                         [](const auto& info) {
                             return std::string(info.param == SIGHUP ? "HangUp" : "Kill");
                         });

// `--help` lists every option, each with a line or two, and succeeds; an option it does not know,
// or one without its value, is named on one line pointing to `--help`, beside `--help` too.
TEST_F(ZuvoProgram, HelpListsEveryOptionAndABadOneIsNamed) {
    ASSERT_EQ(run("--help"), 0) << log;
    const std::string help = log;
    for (const char* option :
         {"--at SPOT", "--track FILE", "--drive", "--mic FILE", "--user-centre FILE", "--offline",
          "--verbose", "--screenshot FILE", "--report-launch", "--headless", "--script FILE",
          "--out DIR", "--help"}) {
        EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    }
    // What the microphone needs, and what the loopback recogniser understands.
    EXPECT_NE(help.find("16 kHz 16-bit PCM WAV"), std::string::npos) << help;
    EXPECT_NE(help.find("\"导航到人民公园\""), std::string::npos) << help;
    EXPECT_NE(help.find("\"去滨江站\""), std::string::npos) << help;
    // The user centre's file is written as a server commits, before each change is answered.
    EXPECT_NE(help.find("written to it before each change is answered"), std::string::npos) << help;
    const struct {
        const char* args;
        const char* said;
    } kBad[] = {
        {"--bogus", "zuvo: unknown option --bogus (zuvo --help lists the options)\n"},
        {"--help --bogus", "zuvo: unknown option --bogus (zuvo --help lists the options)\n"},
        {"--mic", "zuvo: --mic needs a FILE (zuvo --help lists the options)\n"},
        {"--user-centre --bogus",
         "zuvo: --user-centre needs a FILE, not --bogus (zuvo --help lists the options)\n"},
        {"--headless --script x.txt",
         "zuvo: --headless needs --out DIR (zuvo --help lists the options)\n"},
    };
    for (const auto& bad : kBad) {
        EXPECT_EQ(run(bad.args), 2) << bad.args;
        EXPECT_EQ(log, bad.said);
    }
    EXPECT_FALSE(ns::files::exists(home()));
    // A spot is known once the city is read: still a bad argument, judged before the home is
    // made or a window looked for.
    const std::string script = write("s.txt", "wait 1\n");
    EXPECT_EQ(run("--headless --at nowhere --script " + script + " --out " + sandbox.root() + "/o"),
              2);
    EXPECT_EQ(log, "zuvo: the sample city has no spot named nowhere\n");
    EXPECT_EQ(run("--at nowhere", "env -u DISPLAY -u WAYLAND_DISPLAY "), 2);
    EXPECT_EQ(log, "zuvo: the sample city has no spot named nowhere\n");
    EXPECT_FALSE(ns::files::exists(home()));
}

// The engine's and the application's debug lines stay off the terminal unless asked for;
// --verbose (or ZUVO_LOG=debug) shows them.
TEST_F(ZuvoProgram, DebugLinesShowOnlyWhenAskedFor) {
    const std::string script = write("s.txt", "wait 1\n");
    const std::string out = sandbox.root() + "/out";
    // The application's (the city list being fetched) and the map engine's (its data folder).
    const char* kApplicationDebug = " [D] ";
    const char* kEngineDebug = "tag:DataPackage,message:";
    ASSERT_EQ(run("--headless --script " + script + " --out " + out), 0) << log;
    EXPECT_EQ(log.find(kApplicationDebug), std::string::npos) << log;
    EXPECT_EQ(log.find(kEngineDebug), std::string::npos) << log;
    EXPECT_EQ(log.find("template file open failed"), std::string::npos) << log;
    for (const auto& [args, prefix] :
         {std::pair<std::string, std::string>{"--verbose ", ""}, {"", "ZUVO_LOG=debug "}}) {
        ns::files::removeAll(home());
        ASSERT_EQ(run("--headless " + args + "--script " + script + " --out " + out, prefix), 0)
            << log;
        EXPECT_NE(log.find(kApplicationDebug), std::string::npos) << args << prefix << log;
        EXPECT_NE(log.find(kEngineDebug), std::string::npos) << args << prefix << log;
    }
}

// The microphone's recogniser, asked for the park, works without a word on the terminal: the
// only lines at the default level are the program's own ("zuvo: ..."), warnings and errors.
TEST_F(ZuvoProgram, TheSpokenJourneyPrintsOnlyTheProgramsOwnLines) {
    // The spoken journey up to the route to the park.
    const auto journey =
        ns::files::readAll(std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/journeys/spoken.txt");
    ASSERT_TRUE(journey);
    const size_t end = journey->find("snapshot 05-route");
    ASSERT_NE(end, std::string::npos);
    const std::string script = write("spoken.txt", journey->substr(0, end) + "wait 1\n");
    const std::string wav = speechwavs::writeUtterance(sandbox.root(), "park", "导航到人民公园");
    ASSERT_FALSE(wav.empty());
    ASSERT_EQ(run("--headless --at mainRoad --mic " + wav + " --script " + script + " --out " +
                      sandbox.root() + "/out",
                  "ZUVO_NETWORK=wifi "),
              0)
        << log;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(" [W] ") != std::string::npos || line.find(" [E] ") != std::string::npos)
            continue;
        EXPECT_NE(line.find("zuvo"), std::string::npos) << line;
    }
}

// One process a home: a second zuvo on a home in use says so in one line naming the home and
// ends with status 1 before touching anything; so does one on another home with the first's user
// centre file, both before that file exists and once the first has written it (each write
// replaces the file whole). Once the first is killed, the kernel has dropped its locks and the
// home starts again.
TEST_F(ZuvoProgram, ASecondZuvoOnAHomeInUseIsTurnedAwayAndACrashLeavesItFree) {
    std::string steps;
    for (int i = 0; i < 50; ++i) steps += "wait 3600\n";
    const std::string first = sandbox.root() + "/first.log";
    const std::string centre = sandbox.root() + "/centre.json";
    const pid_t pid = spawnZuvo({"--headless", "--script", write("long.txt", steps), "--out",
                                 sandbox.root() + "/out-1", "--user-centre", centre},
                                home(), first);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool gone = false;
    const bool launched = within(120, [&] {
        gone = gone || ::waitpid(pid, &status, WNOHANG) == pid;
        return gone || signalDisposition(pid, "SigCgt", SIGTERM);
    });
    if (!launched || gone) {
        if (!gone) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
        FAIL() << ns::files::readAll(first).value_or("");
    }
    const std::string script = write("s.txt", "wait 1\n");
    const std::string out = sandbox.root() + "/out-2";
    EXPECT_EQ(run("--headless --script " + script + " --out " + out), 1) << log;
    const auto lines = linesOf(log);
    ASSERT_EQ(lines.size(), 1u) << log;
    EXPECT_EQ(lines[0].rfind("zuvo: ", 0), 0u) << log;
    EXPECT_NE(lines[0].find(home() + " is in use"), std::string::npos) << log;
    EXPECT_FALSE(ns::files::exists(out));
    const std::string other = "env ZUVO_HOME=" + sandbox.root() + "/other-home " + ZUVO_BIN +
                              " --headless --script " + script + " --out " + out +
                              " --user-centre " + centre + " > " + logPath() + " 2>&1";
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "written" : "not there yet");
        // As the first one writes it: a new file renamed over the old.
        if (written) {
            ASSERT_TRUE(ns::files::writeAtomically(centre, R"({"accounts":[]})", 0600));
        }
        const int otherStatus = std::system(other.c_str());
        log = ns::files::readAll(logPath()).value_or("");
        EXPECT_TRUE(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) == 1) << log;
        EXPECT_NE(log.find("zuvo: the user centre file " + centre + " is in use"),
                  std::string::npos)
            << log;
        EXPECT_EQ(linesOf(log).size(), 1u) << log;
        if (written) {
            EXPECT_EQ(ns::files::readAll(centre), R"({"accounts":[]})");
        } else {
            EXPECT_FALSE(ns::files::exists(centre));
        }
    }
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the first one still runs";

    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(run("--headless --script " + script + " --out " + out), 0) << log;
}

// The user centre file's lock is the one file every zuvo with it opens, so what stands at its
// name is judged before it is taken: a second name of another file, or another user's file, is
// refused in one line naming why, and the file stays as it was.
TEST_F(ZuvoProgram, AUserCentreLockThatIsNotThisUsersOwnIsRefused) {
    const std::string centre = sandbox.root() + "/centre.json";
    const std::string elsewhere = sandbox.root() + "/elsewhere";
    const std::string script = write("s.txt", "wait 1\n");
    const std::string out = sandbox.root() + "/out";
    for (const std::string kind : {"a second name of another file", "another user's"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(ns::files::writeAtomically(elsewhere, "kept", 0600));
        std::filesystem::remove(centre + ".lock");
        if (kind == "another user's") {
            ASSERT_TRUE(ns::files::writeAtomically(centre + ".lock", "", 0600));
            ASSERT_EQ(::chown((centre + ".lock").c_str(), 65534, 65534), 0)
                << "only root can give a file to another user";
        } else {
            ASSERT_EQ(::link(elsewhere.c_str(), (centre + ".lock").c_str()), 0);
        }
        EXPECT_EQ(
            run("--headless --script " + script + " --out " + out + " --user-centre " + centre), 1)
            << log;
        EXPECT_NE(log.find("the user centre file " + centre + " cannot be locked (" + centre +
                           ".lock: " + kind),
                  std::string::npos)
            << log;
        EXPECT_EQ(linesOf(log).size(), 1u) << log;
        EXPECT_EQ(ns::files::readAll(elsewhere), "kept");
        EXPECT_FALSE(ns::files::exists(out));
    }
}

// A user centre file that is there but does not read (another program's bytes, a folder, a
// FIFO, a device) stops the start in one line naming it, and is left as it was: its accounts
// and favourites are never replaced by a fresh state. A link to a good one is read and written
// through, the link kept.
TEST_F(ZuvoProgram, AUserCentreFileThatDoesNotReadStopsTheStartAndIsLeftAsItIs) {
    const std::string script = write("s.txt", "wait 1\n");
    const std::string centre = sandbox.root() + "/centre.json";
    const struct {
        const char* name;
        std::function<void()> make;
    } kCases[] = {
        {"random bytes",
         [&] { ASSERT_TRUE(ns::files::writeAtomically(centre, "\x5a\xff\x00\x13")); }},
        {"a folder", [&] { ASSERT_TRUE(ns::files::makeDirectories(centre + "/x")); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(centre.c_str(), 0600), 0); }},
        {"a device", [&] { ASSERT_EQ(::symlink("/dev/zero", centre.c_str()), 0); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ns::files::removeAll(centre);
        c.make();
        struct stat before;
        ASSERT_EQ(::lstat(centre.c_str(), &before), 0);
        const auto bytes = ns::files::read(centre, 1 << 20);
        EXPECT_EQ(run("--headless --script " + script + " --out " + sandbox.root() +
                          "/out --user-centre " + centre,
                      "timeout -k 10 120 "),
                  1)
            << log;
        const auto lines = linesOf(log);
        ASSERT_EQ(lines.size(), 1u) << log;
        EXPECT_NE(lines[0].find("zuvo: the user centre file " + centre + " does not read"),
                  std::string::npos)
            << log;
        struct stat after;
        ASSERT_EQ(::lstat(centre.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (bytes) {
            EXPECT_EQ(ns::files::readAll(centre), bytes.bytes);
        }
    }
    ns::files::removeAll(centre);
    ASSERT_TRUE(ns::files::writeAtomically(sandbox.root() + "/kept/centre.json",
                                           R"({"accounts":[],"tokenSerial":7})"));
    ASSERT_EQ(::symlink("kept/centre.json", centre.c_str()), 0);
    ASSERT_EQ(run("--headless --script " + script + " --out " + sandbox.root() +
                  "/out --user-centre " + centre),
              0)
        << log;
    struct stat link;
    ASSERT_EQ(::lstat(centre.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    const auto kept = ns::files::readAll(sandbox.root() + "/kept/centre.json").value_or("");
    EXPECT_NE(kept.find("\"now\""), std::string::npos) << kept;
}

// Files from outside are read only when they are regular files within their bound: a FIFO in
// the place of a store does not hold the launch up (each is named in an error, and the stores
// are set aside), and a device named on the command line is refused, not read without end.
TEST_F(ZuvoProgram, FifosAndDevicesInPlaceOfFilesNeitherHoldUpNorExhaustIt) {
    const std::string script = write("s.txt", "wait 1\n");
    const std::vector<std::string> fifos = {
        home() + "/Library/Preferences/defaults.json", home() + "/keychain.json",
        home() + "/Documents/history.txt", home() + "/Library/CrashReports/1-0.json"};
    for (const auto& path : fifos) {
        ASSERT_TRUE(ns::files::makeDirectories(std::filesystem::path(path).parent_path()));
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    ASSERT_EQ(run("--headless --script " + script + " --out " + sandbox.root() + "/out",
                  "timeout -k 10 120 "),
              0)
        << log;
    for (const auto& path : fifos) EXPECT_NE(log.find(path), std::string::npos) << path << log;
    for (const auto& path : {fifos[0], fifos[1], fifos[2]})
        EXPECT_TRUE(ns::files::exists(path + ".corrupt")) << path;

    // The route engine's trace and template cache: a route is planned without waiting on a FIFO
    // in their place, and the engine's log names each.
    const std::vector<std::string> engineFifos = {
        home() + "/Documents/cacheData/NetLog.log",
        home() + "/Documents/cacheData/localTemplate.cache"};
    for (const auto& path : engineFifos) {
        ns::files::removeAll(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    // Past the introduction and the upgrade check, then to the station by the typed search.
    const std::string route =
        write("route.txt",
              "wait 1\ndrag 300 240 20 240\nwait 1\ndrag 300 240 20 240\n"
              "wait 1\ndrag 300 240 20 240\nwait 2\ntap 98 294\nwait 1\n"
              "tap 157 160\nwait 2\ntype 滨江站\nwait 1\ntap 160 132\nwait 4\n");
    ASSERT_EQ(run("--headless --verbose --script " + route + " --out " + sandbox.root() + "/out",
                  "timeout -k 10 120 "),
              0)
        << log;
    for (const auto& path : engineFifos)
        EXPECT_NE(log.find(path), std::string::npos) << path << log;

    // With the address space capped, a read without end would fail with an exception.
    const std::string fifo = sandbox.root() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string args;
        int status;
        std::string named;
    } kCommandLines[] = {
        {"--headless --mic /dev/zero --script " + script + " --out " + sandbox.root() + "/out", 1,
         "zuvo: cannot read the microphone's sound /dev/zero"},
        {"--headless --track " + fifo + " --script " + script + " --out " + sandbox.root() + "/out",
         1, "zuvo: cannot read the track " + fifo},
        {"--headless --script " + fifo + " --out " + sandbox.root() + "/out", 2,
         "zuvo: cannot read " + fifo},
    };
    // A sanitizer's shadow memory is a reservation far past any cap: there, the bounds alone.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const std::string cap;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    const std::string cap;
#else
    const std::string cap = "ulimit -v 6000000; ";
#endif
#else
    const std::string cap = "ulimit -v 6000000; ";
#endif
    for (const auto& c : kCommandLines) {
        EXPECT_EQ(run(c.args, cap + "timeout -k 10 120 "), c.status) << c.args << log;
        EXPECT_NE(log.find(c.named), std::string::npos) << c.args << log;
    }

    // The endpoint file written at every start: a FIFO there is neither read nor written
    // through; the run starts on the endpoints it holds in memory and says nothing is saved.
    const std::string endpoints = home() + "/Documents/ServerUrlConfig.plist";
    ASSERT_TRUE(ns::files::removeAll(endpoints));
    ASSERT_EQ(::mkfifo(endpoints.c_str(), 0600), 0);
    EXPECT_EQ(run("--headless --script " + script + " --out " + sandbox.root() + "/out",
                  "timeout -k 10 120 "),
              0)
        << log;
    EXPECT_NE(log.find(endpoints), std::string::npos) << log;
    EXPECT_NE(log.find("nothing can be saved"), std::string::npos) << log;
}

// A home that cannot hold the application's folders is named in one line, with status 1.
TEST_F(ZuvoProgram, AnUnusableHomeIsReported) {
    ns::files::makeDirectories(home());
    ASSERT_TRUE(ns::files::writeAtomically(home() + "/Library", "not a folder"));
    const std::string script = write("s.txt", "wait 1\n");
    EXPECT_EQ(run("--headless --script " + script + " --out " + sandbox.root() + "/out"), 1);
    EXPECT_NE(log.find("zuvo: "), std::string::npos) << log;
    EXPECT_NE(log.find(home() + "/Library"), std::string::npos) << log;
    EXPECT_EQ(log.find("terminate called"), std::string::npos) << log;
}

// Without HOME (unset or empty) and ZUVO_HOME, the home is under the folder the password
// database gives the user, never under a shared one (/tmp, or the root folder), and the
// folders zuvo makes for it are its user's alone whatever the umask. The database is a test's
// own, seen through a mount in a user namespace of the program's own.
TEST_F(ZuvoProgram, WithoutHomeTheUsersFolderComesFromThePasswordDatabase) {
    if (std::system("unshare -Urm true > /dev/null 2>&1") != 0)
        FAIL() << "no user namespaces here to give zuvo a password database of its own";
    const std::string user = sandbox.root() + "/pw-home";
    ASSERT_TRUE(ns::files::makeDirectories(user));
    ASSERT_EQ(::chmod(user.c_str(), 0755), 0);
    const std::string passwd = write("passwd", "root:x:0:0:root:" + user + ":/bin/sh\n");
    const std::string script = write("s.txt", "wait 1\n");
    // Started in a folder of its own: nothing of the home lands in the working folder.
    const std::string working = sandbox.root() + "/working";
    ASSERT_TRUE(ns::files::makeDirectories(working));
    for (const char* home : {"-u HOME", "HOME=", "HOME=."}) {
        SCOPED_TRACE(home);
        ns::files::removeAll(user + "/.local");
        const std::string command = "cd " + working + " && unshare -Urm sh -c 'mount --bind " +
                                    passwd + " /etc/passwd && umask 000 && exec env -u ZUVO_HOME " +
                                    home + " " + ZUVO_BIN + " --headless --script " + script +
                                    " --out " + sandbox.root() + "/out' > " + logPath() + " 2>&1";
        const int status = std::system(command.c_str());
        log = ns::files::readAll(logPath()).value_or("");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
        EXPECT_TRUE(
            ns::files::exists(user + "/.local/share/zuvo/Library/Preferences/defaults.json"))
            << log;
        for (const char* folder : {"/.local", "/.local/share", "/.local/share/zuvo"}) {
            struct stat st;
            ASSERT_EQ(::stat((user + folder).c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
        }
        // The engine's device id is the keychain's in that home, and no second one is kept.
        EXPECT_TRUE(ns::files::exists(user + "/.local/share/zuvo/keychain.json")) << log;
        EXPECT_EQ(ns::files::list(working), std::vector<std::string>{}) << log;
    }
}

// A home another user owns, or others (its group, everyone) can write into, or one under such a
// folder within the user's own, is refused in one line naming it, before anything is written
// there: whoever can write there could point the stores at any file.
TEST_F(ZuvoProgram, AHomeOthersOwnOrCanWriteIntoIsRefused) {
    const std::string script = write("s.txt", "wait 1\n");
    const std::string headless =
        "--headless --script " + script + " --out " + sandbox.root() + "/out";
    const struct {
        const char* name;
        std::string home;    // the user's folder (HOME) when ZUVO_HOME is not set
        std::string zuvo;    // ZUVO_HOME, when set
        std::string folder;  // the folder made first, and named in the refusal
        mode_t mode;
        bool theirs;  // owned by another user (only root can give it one)
    } kCases[] = {
        {"a home everyone can write into", "", sandbox.root() + "/open", sandbox.root() + "/open",
         0777, false},
        {"a home its group can write into", "", sandbox.root() + "/group",
         sandbox.root() + "/group", 0770, false},
        {"another user's home", "", sandbox.root() + "/theirs", sandbox.root() + "/theirs", 0700,
         true},
        {"the user's folder open to everyone", sandbox.root() + "/user-open", "",
         sandbox.root() + "/user-open", 0777, false},
        {"a folder on the way that is another user's", sandbox.root() + "/user", "",
         sandbox.root() + "/user/.local", 0755, true},
        {"a folder others can write into above a home outside the user's", "",
         sandbox.root() + "/p777/zhome", sandbox.root() + "/p777", 0777, false},
        {"a folder its group can write into above a home outside the user's", "",
         sandbox.root() + "/p775/zhome", sandbox.root() + "/p775", 0775, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The suite runs as root, as CI does: a case left out here would hide its check.
        if (c.theirs && ::geteuid() != 0) {
            ADD_FAILURE() << "only root can give a folder to another user";
            continue;
        }
        ASSERT_TRUE(ns::files::makeDirectories(c.folder));
        ASSERT_EQ(::chmod(c.folder.c_str(), c.mode), 0);
        if (c.theirs) {
            ASSERT_EQ(::chown(c.folder.c_str(), 65534, 65534), 0);
        }
        const std::string env =
            c.zuvo.empty() ? "env -u ZUVO_HOME HOME=" + c.home : "env ZUVO_HOME=" + c.zuvo;
        EXPECT_EQ(runWith(env, headless), 1) << log;
        const auto lines = linesOf(log);
        ASSERT_EQ(lines.size(), 1u) << log;
        EXPECT_EQ(lines[0].rfind("zuvo: the home ", 0), 0u) << log;
        EXPECT_NE(
            lines[0].find(" is not safe to use: " + c.folder +
                          (c.theirs ? " belongs to another user" : " can be written by others")),
            std::string::npos)
            << log;
        EXPECT_FALSE(ns::files::exists(c.zuvo.empty() ? c.home + "/.local/share/zuvo/Library"
                                                      : c.zuvo + "/Library"));
    }
    // The user's folder made safe is used: the user's own, writable by the user alone.
    const std::string mine = sandbox.root() + "/user-open";
    ASSERT_EQ(::chmod(mine.c_str(), 0755), 0);
    EXPECT_EQ(runWith("env -u ZUVO_HOME HOME=" + mine, headless), 0) << log;
    EXPECT_TRUE(ns::files::exists(mine + "/.local/share/zuvo/Library/Preferences/defaults.json"));
    // A folder everyone may write into but where only an entry's owner moves it (sticky, as
    // /tmp) holds a home of the user's own.
    const std::string sticky = sandbox.root() + "/sticky";
    ASSERT_TRUE(ns::files::makeDirectories(sticky));
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    EXPECT_EQ(runWith("env ZUVO_HOME=" + sticky + "/zhome", headless), 0) << log;
    EXPECT_TRUE(ns::files::exists(sticky + "/zhome/Library/Preferences/defaults.json"));
}

// A home, or a user centre file, named through a link is judged where the link lies, not only
// where it leads: a link in a folder others can write into, or another user's link in a sticky
// folder, could be re-pointed during the run (at a folder only root may write in, where the
// accounts' tokens would land). Refused in one line naming the folder or the link, before a byte
// is written where it leads; a link of the user's own in a safe folder, or in a sticky one, is
// followed.
TEST_F(ZuvoProgram, AHomeOrAUserCentreFileNamedThroughALinkIsJudgedWhereTheLinkLies) {
    ASSERT_EQ(::geteuid(), 0u) << "only root can give a link to another user";
    const std::string script = write("s.txt", "wait 1\n");
    const std::string headless =
        "--headless --script " + script + " --out " + sandbox.root() + "/out";
    const std::string real = sandbox.root() + "/real";
    ASSERT_TRUE(ns::files::makeDirectories(real));
    ASSERT_EQ(::chmod(real.c_str(), 0700), 0);
    // A folder only root may write in, holding root's own accounts file.
    const std::string rootOnly = sandbox.root() + "/root-only";
    const std::string rootsOwn = write("root-only/accounts.json", R"({"accounts":[]})");
    ASSERT_EQ(::chmod(rootOnly.c_str(), 0700), 0);
    const struct {
        const char* name;
        bool centre;         // the link names the user centre file, not the home
        std::string folder;  // where the link lies
        mode_t mode;
        bool theirs;          // the link is another user's
        std::string target;   // where a user centre file's link leads
        std::string refused;  // what the refusal names, or empty when the link is followed
    } kCases[] = {
        {"a link in a folder everyone can write into", false, sandbox.root() + "/p777", 0777, false,
         "", sandbox.root() + "/p777 can be written by others"},
        {"another user's link in a sticky folder", false, sandbox.root() + "/sticky-theirs", 01777,
         true, "", sandbox.root() + "/sticky-theirs/zlink belongs to another user"},
        {"the user's link in a safe folder", false, sandbox.root() + "/safe", 0755, false, "", ""},
        {"the user's link in a sticky folder", false, sandbox.root() + "/sticky-mine", 01777, false,
         "", ""},
        {"a centre file's link in a folder everyone can write into", true, sandbox.root() + "/p777",
         0777, false, rootsOwn, sandbox.root() + "/p777 can be written by others"},
        {"another user's centre file link in a sticky folder, to a new file", true,
         sandbox.root() + "/sticky-theirs", 01777, true, rootOnly + "/new.json",
         sandbox.root() + "/sticky-theirs/zlink-centre belongs to another user"},
        {"another user's centre file link in a sticky folder, to root's file", true,
         sandbox.root() + "/sticky-theirs", 01777, true, rootsOwn,
         sandbox.root() + "/sticky-theirs/zlink-centre belongs to another user"},
        {"the user's centre file link in a sticky folder", true, sandbox.root() + "/sticky-mine",
         01777, false, real + "/centre.json", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ns::files::makeDirectories(c.folder));
        ASSERT_EQ(::chmod(c.folder.c_str(), c.mode), 0);
        const std::string link = c.folder + (c.centre ? "/zlink-centre" : "/zlink");
        ns::files::removeAll(link);
        ASSERT_EQ(::symlink((c.centre ? c.target : real).c_str(), link.c_str()), 0);
        if (c.theirs) {
            ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        }
        ns::files::removeAll(real + "/Library");
        const int status = c.centre ? run(headless + " --user-centre " + link)
                                    : runWith("env ZUVO_HOME=" + link, headless);
        if (c.refused.empty()) {
            EXPECT_EQ(status, 0) << log;
            EXPECT_TRUE(ns::files::exists(c.centre ? c.target
                                                   : real + "/Library/Preferences/defaults.json"))
                << log;
            continue;
        }
        EXPECT_EQ(status, 1) << log;
        const auto lines = linesOf(log);
        ASSERT_EQ(lines.size(), 1u) << log;
        EXPECT_NE(lines[0].find((c.centre ? "zuvo: the user centre file " : "zuvo: the home ") +
                                link + " is not safe to use: " + c.refused),
                  std::string::npos)
            << log;
        EXPECT_FALSE(ns::files::exists(real + "/Library")) << log;
        EXPECT_EQ(ns::files::list(rootOnly), std::vector<std::string>{"accounts.json"}) << log;
        EXPECT_EQ(ns::files::readAll(rootsOwn), R"({"accounts":[]})") << log;
    }
}

// The folders the stores and the libraries write in are judged as the home is: one others can
// write into, another user's, or a link in a folder's place, is refused in one line naming it
// before any store reads or writes there (another user's settings file linking to root's file
// neither replaces that file nor is read as the settings; links at the names the tile cache's
// database makes first never lead it to root's file). The folders zuvo makes are its user's
// alone.
TEST_F(ZuvoProgram, AFolderOfTheHomeOthersCouldWriteIntoIsRefused) {
    ASSERT_EQ(::geteuid(), 0u) << "only root can give a folder to another user";
    const std::string script = write("s.txt", "wait 1\n");
    const std::string headless =
        "--headless --script " + script + " --out " + sandbox.root() + "/out";
    const std::string victim = write("victim", R"({"account.token":"root's own"})");
    const std::string elsewhere = sandbox.root() + "/elsewhere";
    ASSERT_TRUE(ns::files::makeDirectories(elsewhere));
    const std::vector<std::string> kCacheNames = {"LOCK", "MANIFEST-000001", "000001.dbtmp",
                                                  "000003.log", "CURRENT"};
    const struct {
        const char* name;
        std::string folder;  // below the home
        mode_t mode;
        bool theirs;
        bool link;  // a link to a folder elsewhere in the folder's place
        std::string refused;
        // Links to root's file at the names a store or library writes first.
        std::vector<std::string> planted = {"defaults.json"};
    } kCases[] = {
        {"settings in a folder everyone can write into", "/Library/Preferences", 0777, false, false,
         " can be written by others (mode 0777)"},
        {"settings in another user's folder", "/Library/Preferences", 0755, true, false,
         " belongs to another user (uid 65534)"},
        {"documents through a link", "/Documents", 0755, false, true, " is a link"},
        {"the library its group can write into", "/Library", 0775, false, false,
         " can be written by others (mode 0775)"},
        {"the tile cache everyone can write into", "/Documents/cache", 0777, false, false,
         " can be written by others (mode 0777)", kCacheNames},
        {"the tile cache another user's", "/Documents/cache", 0755, true, false,
         " belongs to another user (uid 65534)", kCacheNames},
        {"the route engine's folder everyone can write into",
         "/Documents/cacheData",
         0777,
         false,
         false,
         " can be written by others (mode 0777)",
         {"NetLog.log", "localTemplate.cache"}},
        {"the city packs' folder another user's",
         "/Library/cities",
         0700,
         true,
         false,
         " belongs to another user (uid 65534)",
         {"cities.json"}},
        {"a folder within the tile cache through a link", "/Documents/cache/sub", 0755, false, true,
         " is a link"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ns::files::removeAll(home());
        ASSERT_TRUE(ns::files::makeDirectories(home() + "/Library"));
        ASSERT_EQ(::chmod(home().c_str(), 0700), 0);
        const std::string folder = home() + c.folder;
        if (c.link) {
            ASSERT_TRUE(ns::files::makeDirectories(std::filesystem::path(folder).parent_path()));
            ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
        } else {
            ASSERT_TRUE(ns::files::makeDirectories(folder));
            ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
            for (const auto& name : c.planted) {
                ASSERT_EQ(::symlink(victim.c_str(), (folder + "/" + name).c_str()), 0);
            }
            if (c.theirs) {
                ASSERT_EQ(std::system(("chown -hR 65534:65534 " + folder).c_str()), 0);
            }
        }
        EXPECT_EQ(run(headless), 1) << log;
        const auto lines = linesOf(log);
        ASSERT_EQ(lines.size(), 1u) << log;
        EXPECT_NE(lines[0].find("zuvo: the home " + home() + " is not safe to use: " + folder +
                                c.refused),
                  std::string::npos)
            << log;
        EXPECT_EQ(ns::files::readAll(victim), R"({"account.token":"root's own"})") << log;
        EXPECT_EQ(ns::files::list(elsewhere), std::vector<std::string>{}) << log;
    }
    ns::files::removeAll(home());
    ASSERT_EQ(run(headless, "umask 022 && "), 0) << log;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home(), ec)) {
        struct stat st;
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(st.st_mode & 07777, 0700u) << entry.path();
        }
    }
}

// The home is reached through the folder judged and locked, never by its name again: one moved
// aside during the run (by its user, or by root: once judged safe, nobody else can) and a folder
// of another user's put in its place, whose files link to a file of root's, gets none of the
// stores' bytes; they go on in the folder locked.
TEST_F(ZuvoProgram, AHomeMovedAsideDuringTheRunKeepsItsStores) {
    // The suite runs as root, as CI does: a skip here would hide the check.
    ASSERT_EQ(::geteuid(), 0u) << "only root can give a folder to another user";
    std::string steps;
    for (int i = 0; i < 50; ++i) steps += "wait 3600\n";
    const pid_t pid = spawnZuvo(
        {"--headless", "--script", write("long.txt", steps), "--out", sandbox.root() + "/out"},
        home(), logPath());
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto exited = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
    bool gone = false;
    const bool launched = within(120, [&] {
        gone = gone || exited();
        return gone || signalDisposition(pid, "SigCgt", SIGTERM);
    });
    if (!launched || gone) {
        if (!gone) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
        FAIL() << ns::files::readAll(logPath()).value_or("");
    }
    const std::string aside = home() + ".aside";
    ASSERT_EQ(::rename(home().c_str(), aside.c_str()), 0);
    const std::string victim = write("victim", "root's own\n");
    for (const char* store : {"/Library/Preferences/defaults.json", "/keychain.json",
                              "/.headless-clock", "/Documents/history.txt"}) {
        const std::string path = home() + store;
        ASSERT_TRUE(ns::files::makeDirectories(std::filesystem::path(path).parent_path()));
        ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    }
    ASSERT_EQ(std::system(("chown -hR 65534:65534 " + home()).c_str()), 0);
    ::kill(pid, SIGTERM);
    const bool ended = within(120, exited);
    if (!ended) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    ASSERT_TRUE(ended);
    log = ns::files::readAll(logPath()).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(ns::files::readAll(victim), "root's own\n") << log;
    EXPECT_FALSE(ns::files::exists(home() + "/Library/Preferences/defaults.json.previous")) << log;
    EXPECT_EQ(ns::files::list(home()), (std::vector<std::string>{".headless-clock", "Documents",
                                                                 "Library", "keychain.json"}))
        << log;
    // The run's last stores went to the folder it locked.
    EXPECT_TRUE(ns::files::exists(aside + "/.headless-clock")) << log;
    EXPECT_NE(ns::files::readAll(aside + "/Library/Preferences/defaults.json").value_or(""), "")
        << log;
    EXPECT_EQ(log.find("not saved"), std::string::npos) << log;
}

// A keychain its user cannot read for now (mode 0000, as a hand or a restore left it) is no
// damage: the keychain's one reader neither sets it aside nor writes a new device id over it, so
// the next launch that can read it finds the id as it was. Run as another user than
// root, whom no mode stops.
TEST_F(ZuvoProgram, AKeychainItsUserCannotReadNowIsLeftAsItIs) {
    ASSERT_EQ(::geteuid(), 0u) << "only root can run zuvo as another user";
    ASSERT_EQ(::chmod(sandbox.root().c_str(), 0711), 0);
    const std::string user = sandbox.root() + "/nobody";
    const std::string zhome = user + "/zuvo";
    ASSERT_TRUE(ns::files::makeDirectories(zhome));
    const std::string keychain = zhome + "/keychain.json";
    // "0123456789abcdef0123456789abcdef01234567", kept as the application keeps it.
    const std::string kept =
        R"({"KeyChainUDID":"MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWYwMTIzNDU2Nw=="})";
    ASSERT_TRUE(ns::files::writeAtomically(keychain, kept, 0));
    ASSERT_EQ(std::system(("chown -R 65534:65534 " + user).c_str()), 0);
    const std::string command =
        "setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=" + user +
        " ZUVO_HOME=" + zhome + " " + ZUVO_BIN + " --headless --script " +
        write("s.txt", "wait 1\n") + " --out " + user + "/out > " + logPath() + " 2>&1";
    const int status = std::system(command.c_str());
    log = ns::files::readAll(logPath()).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(ns::files::readAll(keychain), kept) << log;
    struct stat st;
    ASSERT_EQ(::stat(keychain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0u);
    // Nothing set aside, no copy made of it.
    for (const auto& name : ns::files::list(zhome))
        EXPECT_EQ(name.find("keychain.json."), std::string::npos) << name << "\n" << log;
}

// A settings file or a keychain that is a link to a file elsewhere (as dotfile managers make)
// has its last good copy at the store's own mode, never the link's (0777): both hold secrets
// (the account's token and key, the device id), as does the file the link names once saved.
// A settings file widened by hand has its copy at the store's mode too.
TEST_F(ZuvoProgram, TheCopiesOfALinkedOrWidenedStoreAreItsUsersAlone) {
    const std::string dotfiles = sandbox.root() + "/dotfiles";
    const std::string preferences = home() + "/Library/Preferences";
    ASSERT_TRUE(ns::files::makeDirectories(preferences));
    const std::string secrets = R"({"account.token":"T0K3N","account.key":"K3Y"})";
    ASSERT_TRUE(ns::files::writeAtomically(dotfiles + "/defaults.json", secrets, 0600));
    ASSERT_TRUE(
        ns::files::writeAtomically(dotfiles + "/keychain.json", R"({"Other":"eA=="})", 0600));
    ASSERT_EQ(
        ::symlink((dotfiles + "/defaults.json").c_str(), (preferences + "/defaults.json").c_str()),
        0);
    ASSERT_EQ(::symlink((dotfiles + "/keychain.json").c_str(), (home() + "/keychain.json").c_str()),
              0);
    const std::string script = write("s.txt", "wait 1\n");
    ASSERT_EQ(run("--headless --script " + script + " --out " + sandbox.root() + "/out"), 0) << log;
    const auto modeOf = [](const std::string& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : mode_t(0);
    };
    for (const std::string& file :
         {preferences + "/defaults.json.previous", home() + "/keychain.json.previous",
          dotfiles + "/defaults.json", dotfiles + "/keychain.json"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(S_ISREG(modeOf(file)));
        EXPECT_EQ(modeOf(file) & 07777, 0600u);
    }
    EXPECT_NE(
        ns::files::readAll(preferences + "/defaults.json.previous").value_or("").find("T0K3N"),
        std::string::npos);
    EXPECT_TRUE(S_ISLNK(modeOf(preferences + "/defaults.json")));

    ASSERT_EQ(::unlink((preferences + "/defaults.json").c_str()), 0);
    ASSERT_TRUE(ns::files::writeAtomically(preferences + "/defaults.json", secrets, 0644));
    ASSERT_EQ(run("--headless --script " + script + " --out " + sandbox.root() + "/out"), 0) << log;
    for (const std::string& file :
         {preferences + "/defaults.json.previous", preferences + "/defaults.json"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(modeOf(file) & 07777, 0600u);
    }
}

// Short of file descriptors the GL set-up fails: the terminal says so in one line of the
// program's own, why included, and the screens go on without the map, each step as quick as
// ever: the engine that never started is not work under way that a step waits for (each
// waited its 30-second bound). The limit where the driver fails depends on the machine: the
// first of a few that makes it fail is taken.
TEST_F(ZuvoProgram, WithoutGlForWantOfFileDescriptorsItSaysSoAndGoesOn) {
    const std::string script = write("s.txt", "wait 1\nwait 1\nwait 1\nwait 1\n");
    for (int limit : {28, 26, 24, 22, 20}) {
        SCOPED_TRACE(limit);
        ns::files::removeAll(home());
        const auto start = std::chrono::steady_clock::now();
        const int status =
            run("--headless --script " + script + " --out " + sandbox.root() + "/out",
                "ulimit -n " + std::to_string(limit) + "; timeout -k 10 300 ");
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<std::string> gl;
        // The driver's loader may warn on its own ("libEGL warning: …"): only zuvo's lines count.
        for (const auto& line : linesOf(log))
            if ((line.find(" GL ") != std::string::npos || line.find("EGL") != std::string::npos) &&
                line.rfind("libEGL", 0) != 0)
                gl.push_back(line);
        if (gl.empty()) continue;
        EXPECT_EQ(status, 0) << log;
        ASSERT_EQ(gl.size(), 1u) << log;
        EXPECT_NE(gl[0].find("zuvo: the map cannot be drawn, no GL context: "), std::string::npos)
            << gl[0];
        // Why, as the driver gave it (the want of descriptors is named when it still holds).
        EXPECT_NE(gl[0].find("no GL context: gl: "), std::string::npos) << gl[0];
        // Four steps waiting their bound would take two minutes.
        EXPECT_LT(took, 60) << log;
        return;
    }
    FAIL() << "the GL driver set up at every limit tried: no failure of its set-up to look at";
}

// Short of file descriptors with the map still drawn, the loopback services inside zuvo cannot
// accept a connection whenever the client's sockets hold the last descriptors: each tile then
// waited its 10-second time-out and each request its 30, with the steps waiting on them. Now
// such a connection is answered at once, and the terminal says so. The fewest descriptors the
// map is drawn with depend on the machine (and vary from run to run): the script is run from
// just below the limit where the map is first drawn upwards until three runs have drawn it.
TEST_F(ZuvoProgram, ShortOfFileDescriptorsEachRequestIsAnsweredAtOnceAndSaysWhatFailed) {
    const std::string script = write("s.txt",
                                     "wait 1\ndrag 300 240 20 240\nwait 1\ndrag 300 240 20 240\n"
                                     "wait 1\ndrag 300 240 20 240\nwait 2\ntap 98 294\nwait 1\n");
    const auto runAt = [&](int limit, double* took) {
        ns::files::removeAll(home());
        const auto start = std::chrono::steady_clock::now();
        const int status =
            run("--headless --verbose --script " + script + " --out " + sandbox.root() + "/out",
                "ulimit -n " + std::to_string(limit) + "; timeout -k 10 120 ");
        *took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return status;
    };
    const auto drawn = [&] { return log.find("no GL context") == std::string::npos; };
    int limit = 24;
    double took = 0;
    for (; limit <= 40; ++limit) {
        EXPECT_EQ(runAt(limit, &took), 0) << limit << log;
        if (drawn()) break;
    }
    ASSERT_LE(limit, 40) << "the map is drawn at no limit tried" << log;
    // Where the map is drawn now and then, it is drawn with the fewest descriptors to spare:
    // there a wait came in nearly every run that drew it.
    int drawnRuns = 0;
    bool said = false;
    for (int at = limit - 1, tries = 0; drawnRuns < 3 && at <= 40; ++tries) {
        if (tries == 4) {
            ++at;
            tries = -1;
            continue;
        }
        SCOPED_TRACE("limit " + std::to_string(at) + ", try " + std::to_string(tries));
        EXPECT_EQ(runAt(at, &took), 0) << log;
        // Nine steps that each waited for a request's time-out would take minutes.
        EXPECT_LT(took, 25) << log;
        // The map engine names each tile download that took over a second: none waited for
        // its time-out.
        for (const auto& line : linesOf(log)) {
            const size_t pos = line.find("DownloadTask spent:");
            if (pos != std::string::npos) {
                EXPECT_LT(std::stol(line.substr(pos + 19)), 5000) << line;
            }
        }
        said = said || log.find(
                           "a loopback service turned a connection away: the process is "
                           "out of file descriptors (Too many open files)") != std::string::npos;
        if (drawn()) ++drawnRuns;
    }
    EXPECT_EQ(drawnRuns, 3) << "the map was drawn too seldom near limit " << limit;
    EXPECT_TRUE(said) << "no connection had to be turned away near limit " << limit << log;
}

// A headless clock file past what the clock counts to (the year 2255) was written by hand or
// damaged: the run stops in one line naming it, before anything is stamped with a time the
// clock would run over into the past with; the file is left as it is.
TEST_F(ZuvoProgram, AHeadlessClockPastItsEndIsRefused) {
    const std::string script = write("s.txt", "wait 1\n");
    ASSERT_TRUE(ns::files::makeDirectories(home()));
    ASSERT_EQ(::chmod(home().c_str(), 0700), 0);
    for (const char* stopped : {"9300000000.000\n", "1e300\n", "inf\n"}) {
        SCOPED_TRACE(stopped);
        ASSERT_TRUE(ns::files::writeAtomically(home() + "/.headless-clock", stopped));
        EXPECT_EQ(run("--headless --script " + script + " --out " + sandbox.root() + "/out"), 1)
            << log;
        const auto lines = linesOf(log);
        ASSERT_EQ(lines.size(), 1u) << log;
        EXPECT_EQ(lines[0].rfind("zuvo: the headless clock " + home() + "/.headless-clock", 0), 0u)
            << log;
        EXPECT_NE(lines[0].find("past the latest time the clock counts to"), std::string::npos)
            << log;
        EXPECT_EQ(ns::files::readAll(home() + "/.headless-clock"), stopped);
        EXPECT_FALSE(ns::files::exists(home() + "/Library/Preferences/defaults.json"));
    }
}

// Whether the star at the left of the park's callout is lit: yellow where an unsaved place's is
// white. The callout stands over the park's pin, which moves with the routes' fitting; the box
// holds the star's cell wherever the fitting puts it, and nothing else yellow.
static bool calloutStarLit(const gfx::Image& shot) {
    int yellow = 0;
    for (int y = 190; y < 280; ++y)
        for (int x = 150; x < 300; ++x) {
            const gfx::Argb p = shot.pixel(x, y);
            yellow += gfx::redOf(p) > 200u && gfx::greenOf(p) > 150u && gfx::blueOf(p) < 128u;
        }
    return yellow > 200;
}

// The star on a searched place's callout saves it in the favourites file under the home; a
// second launch on that home still has the row and lights the star for the place.
TEST_F(ZuvoProgram, AStarredParkIsStillAFavouriteAfterARestart) {
    const std::string scripts = std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/";
    const std::string out = sandbox.root() + "/out";
    ASSERT_EQ(run("--headless --script " + scripts + "favourite-park.txt --out " + out), 0) << log;
    ASSERT_EQ(run("--headless --script " + scripts + "favourite-park-restart.txt --out " + out), 0)
        << log;

    sqlite::Database file(home() + "/Documents/favourites.sqlite3");
    ASSERT_TRUE(file.open());
    auto rows = file.executeQuery("SELECT CAPTION, TYPE, FLAG, DATA FROM FAVOURITE");
    std::vector<std::string> captions;
    while (rows.next()) {
        captions.push_back(rows.text("CAPTION"));
        EXPECT_EQ(rows.int64("TYPE"), ZVFavourite::kPlace);
        // Logged out nothing is uploaded: the row waits to be added to an account.
        EXPECT_EQ(rows.int64("FLAG"), ZVFavourite::kAdded);
        EXPECT_FALSE(rows.blob("DATA").empty());
    }
    EXPECT_EQ(captions, std::vector<std::string>{"人民公园"});

    // The second launch's callout: the star's middle is yellow, not the white of an unsaved
    // place.
    const auto shot = gfx::Image::fromFile(out + "/fav-park-10-still-starred.png", 1);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(calloutStarLit(*shot));
}

// A passing condition at a launch is no damage. The favourites file is an earlier build's (its
// table without the flag column), which the launch brings up with writes. With the file
// read-only (and root's override of file modes dropped) those writes fail and the launch reads
// it as it is: the park's star is lit. With a few KB left on the disk (the file size limit, as
// `ulimit -f` sets it) they fail as on a full disk, and zuvo ends as usual instead of being
// killed. Neither sets anything aside, and the next ordinary launch has the favourite as it
// was, its table brought up.
TEST_F(ZuvoProgram, AReadOnlyFavouritesFileOrAFullDiskAtALaunchIsNoDamage) {
    const std::string scripts = std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/";
    const std::string out = sandbox.root() + "/out";
    ASSERT_EQ(run("--headless --script " + scripts + "favourite-park.txt --out " + out), 0) << log;
    const std::string file = home() + "/Documents/favourites.sqlite3";
    const auto captions = [&] {
        std::vector<std::string> list;
        sqlite::Database db(file);
        EXPECT_TRUE(db.open());
        auto rows = db.executeQuery("SELECT CAPTION FROM FAVOURITE");
        while (rows.next()) list.push_back(rows.text(0));
        return list;
    };
    ASSERT_EQ(captions(), std::vector<std::string>{"人民公园"});
    const auto hasFlag = [&] {
        sqlite::Database db(file);
        EXPECT_TRUE(db.open());
        auto rows =
            db.executeQuery("SELECT 1 FROM pragma_table_info('FAVOURITE') WHERE name = 'FLAG'");
        return rows.next();
    };
    {
        sqlite::Database db(file);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate("ALTER TABLE FAVOURITE DROP COLUMN FLAG;"))
            << db.lastErrorMessage();
    }
    ASSERT_FALSE(hasFlag());
    const auto starLit = [&] {
        const auto shot = gfx::Image::fromFile(out + "/fav-park-10-still-starred.png", 1);
        if (!shot) return false;
        return calloutStarLit(*shot);
    };
    const auto nothingSetAside = [&] {
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(home(), ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().string();
            EXPECT_TRUE(name.find(".corrupt") == std::string::npos &&
                        name.find(".unreadable") == std::string::npos)
                << name;
        }
    };
    const std::string restart =
        "--headless --script " + scripts + "favourite-park-restart.txt --out " + out;

    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    const std::string modesHold =
        ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
    ns::files::removeAll(out);
    EXPECT_EQ(run(restart, modesHold), 0) << log;
    EXPECT_TRUE(starLit()) << log;
    EXPECT_NE(log.find(file + " cannot be written now"), std::string::npos) << log;
    nothingSetAside();
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // 16 blocks of 512 bytes: the home's files are larger than that, and the map's pictures too.
    const std::string wait = write("wait.txt", "wait 2\ntap 157 160\nwait 2\n");
    EXPECT_EQ(run("--headless --script " + wait + " --out " + out, "ulimit -f 16; "), 0) << log;
    EXPECT_NE(log.find(file + " cannot be written now"), std::string::npos) << log;
    nothingSetAside();
    EXPECT_EQ(captions(), std::vector<std::string>{"人民公园"});
    EXPECT_FALSE(hasFlag());

    ns::files::removeAll(out);
    EXPECT_EQ(run(restart), 0) << log;
    EXPECT_TRUE(starLit()) << log;
    nothingSetAside();
    EXPECT_EQ(captions(), std::vector<std::string>{"人民公园"});
    EXPECT_TRUE(hasFlag());
}

// A device id of any other form than the ids' (here 60,000 characters, inside the keychain
// file's bound) is that item's damage: the start makes a new id and says so once, and the
// requests that carry it (search suggestions, route planning) work: the park is found,
// routed to and starred.
TEST_F(ZuvoProgram, ADeviceIdNotOfTheIdsFormIsReplacedOnceAndRequestsCarryTheNewOne) {
    ASSERT_TRUE(ns::files::makeDirectories(home()));
    const std::string keychainFile = home() + "/keychain.json";
    ASSERT_TRUE(ns::files::writeAtomically(
        keychainFile, R"({"KeyChainUDID":")" + std::string(60000, 'a') + "\"}", 0600));
    const std::string scripts = std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/";
    ASSERT_EQ(run("--headless --script " + scripts + "favourite-park.txt --out " + sandbox.root() +
                  "/out"),
              0)
        << log;
    size_t said = 0;
    for (const auto& line : linesOf(log))
        said += line.find("is not a device id") != std::string::npos;
    EXPECT_EQ(said, 1u) << log;
    const auto items = keychain::parseFile(ns::files::readAll(keychainFile).value_or(""));
    ASSERT_TRUE(items);
    const auto id = keychain::deviceId(*items);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->size(), 40u);
    sqlite::Database file(home() + "/Documents/favourites.sqlite3");
    ASSERT_TRUE(file.open());
    auto rows = file.executeQuery("SELECT CAPTION FROM FAVOURITE");
    ASSERT_TRUE(rows.next()) << log;
    EXPECT_EQ(rows.text(0), "人民公园");
}

// A kill during the `--user-centre` file's save leaves its temporary beside it; the next start
// on that file removes it. A temporary of a process that still runs, another file's, a second
// name of a file, and the 1,500 files another user made in the sticky folder under the names
// such temporaries take, stay.
TEST_F(ZuvoProgram, ASaveOfTheUserCentreFileCutShortLeavesNothingAfterTheNextStart) {
    ASSERT_EQ(::geteuid(), 0u) << "only root can give a file to another user";
    const std::string folder = sandbox.root() + "/centre";
    ASSERT_TRUE(ns::files::makeDirectories(folder));
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const std::string centre = folder + "/user-centre.json";
    const std::string wait = write("wait.txt", "wait 1\n");
    const std::string args =
        "--headless --script " + wait + " --out " + sandbox.root() + "/out --user-centre " + centre;
    ASSERT_EQ(run(args), 0) << log;
    const auto text = ns::files::readAll(centre);
    ASSERT_TRUE(text);
    // A process that has ended: its id names no process now.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string dead = ".tmp" + std::to_string(ended) + ".";
    const std::string cut = centre + dead + "Cut0ff5hort7";
    const std::string live = centre + ".tmp" + std::to_string(::getpid()) + ".St1llWr1t1ng";
    const std::string other = folder + "/other.json" + dead + "0therF1le000";
    const std::string second = centre + dead + "Sec0ndName00";
    const auto make = [&](const std::string& path, uid_t owner) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path;
        EXPECT_EQ(::write(fd, text->data(), text->size()), ssize_t(text->size()));
        EXPECT_EQ(::fchown(fd, owner, owner), 0);
        ::close(fd);
    };
    for (const std::string& path : {cut, live, other}) make(path, ::geteuid());
    ASSERT_EQ(::link(other.c_str(), second.c_str()), 0);
    std::vector<std::string> theirs;
    for (int n = 0; n < 1500; ++n) {
        char random[16];
        std::snprintf(random, sizeof random, "Th31rs%06d", n);
        theirs.push_back(centre + dead + random);
        make(theirs.back(), 65534);
    }
    ASSERT_EQ(run(args), 0) << log;
    EXPECT_FALSE(ns::files::exists(cut)) << log;
    for (const std::string& path : {live, other, second}) EXPECT_TRUE(ns::files::exists(path));
    size_t kept = 0;
    for (const auto& path : theirs) kept += ns::files::exists(path);
    EXPECT_EQ(kept, theirs.size());
}

// Another user who makes, in the sticky folder of the user centre file, 3,000 of the names its
// saves' temporaries could take, before zuvo starts (as the process zuvo becomes, so under its
// process id), does not make a save fail: the login and the sync are kept in the file and the
// phone is logged in.
TEST_F(ZuvoProgram, NamesAnotherUserTakesAheadOfTheUserCentresSavesStopNone) {
    ASSERT_EQ(::geteuid(), 0u) << "only root can run a shell as another user";
    ASSERT_EQ(::chmod(sandbox.root().c_str(), 0711), 0);
    const std::string scripts = std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/";
    ASSERT_EQ(run("--headless --script " + scripts + "favourite-park.txt --out " + sandbox.root() +
                  "/out-1"),
              0)
        << log;
    const std::string folder = sandbox.root() + "/shared";
    ASSERT_TRUE(ns::files::makeDirectories(folder));
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const auto journey =
        ns::files::readAll(scripts + "journeys/favourites-restart.txt").value_or("");
    const size_t from = journey.find("tap 295 55\n");
    const size_t to = journey.find("snapshot 13-synchronised\n");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
    const std::string steps = "wait 2\n" + journey.substr(from, to - from);
    // The shell plants the names under its own process id, then becomes zuvo.
    const std::string plant =
        write("plant.sh",
              "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'cd \"$1\" && n=0 && "
              "while [ $n -lt 3000 ]; do : > \"uc.json.tmp$2.$n\"; n=$((n+1)); done' sh " +
                  folder + " $$ || exit 9\nexec \"$@\"\n");
    const std::string centre = folder + "/uc.json";
    EXPECT_EQ(runWith("sh " + plant + " env ZUVO_HOME=" + home(),
                      "--headless --script " + write("sync.txt", steps) + " --out " +
                          sandbox.root() + "/out-2 --user-centre " + centre),
              0)
        << log;
    EXPECT_EQ(ns::files::list(folder).size(), 3002u) << "the names planted, the file, its lock";
    EXPECT_EQ(log.find("not saved"), std::string::npos) << log;
    const std::string kept = ns::files::readAll(centre).value_or("");
    EXPECT_NE(kept.find("\"tokens\":[\"t+"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"cloudId\""), std::string::npos) << "the park synchronised\n" << kept;
    const auto settings = ns::json::parse(
        ns::files::readAll(home() + "/Library/Preferences/defaults.json").value_or(""));
    ASSERT_TRUE(settings && settings->isObject()) << log;
    EXPECT_EQ((*settings)["account.token"].asString().rfind("t+", 0), 0u) << "logged in\n" << log;
}

// On a home with no room at all (no file may grow by a byte, as `ulimit -f 0` makes it) zuvo
// still starts on what the home holds, says once that nothing can be saved, and ends as usual,
// leaving every store as it was.
TEST_F(ZuvoProgram, AHomeWithNoRoomAtAllStartsOnWhatItHoldsAndSaysNothingCanBeSaved) {
    const std::string scripts = std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/";
    ASSERT_EQ(run("--headless --script " + scripts + "favourite-park.txt --out " + sandbox.root() +
                  "/out"),
              0)
        << log;
    const std::string settings = home() + "/Library/Preferences/defaults.json";
    const std::string favourites = home() + "/Documents/favourites.sqlite3";
    const auto settingsBefore = ns::files::readAll(settings),
               favouritesBefore = ns::files::readAll(favourites);
    ASSERT_TRUE(settingsBefore && favouritesBefore);
    const std::string wait = write("wait.txt", "wait 2\ntap 157 160\nwait 2\n");
    // The output goes through a pipe: a file would take none of it either.
    const std::string command =
        "bash -c 'set -o pipefail; (ulimit -f 0; exec env ZUVO_HOME=" + home() + " " + ZUVO_BIN +
        " --headless --script " + wait + " --out " + sandbox.root() + "/out) 2>&1 | cat > " +
        logPath() + "'";
    const int status = std::system(command.c_str());
    log = ns::files::readAll(logPath()).value_or("");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    size_t said = 0;
    for (const auto& line : linesOf(log))
        said += line.find("nothing can be saved this run") != std::string::npos;
    EXPECT_EQ(said, 1u) << log;
    EXPECT_EQ(ns::files::readAll(settings), settingsBefore);
    EXPECT_EQ(ns::files::readAll(favourites), favouritesBefore);
}

// A city pack its owner cannot read now (mode 0000, root's override of file modes dropped) is
// named by the map engine for what it is, a file that cannot be opened, not a cut or damaged one.
TEST_F(ZuvoProgram, APackThatCannotBeOpenedIsNotCalledDamaged) {
    const std::string wait = write("wait.txt", "wait 1\n");
    const std::string out = " --out " + sandbox.root() + "/out";
    ASSERT_EQ(run("--headless --script " + wait + out), 0) << log;
    const std::string pack = home() + "/Documents/samplecity.vec";
    ASSERT_TRUE(
        ns::files::copy((tools::cityFolder() / "storage" / "samplecity.vec").string(), pack));
    std::filesystem::permissions(pack, std::filesystem::perms::none);
    const std::string modesHold =
        ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
    EXPECT_EQ(run("--headless --script " + wait + out, modesHold), 0) << log;
    EXPECT_NE(log.find("the package " + pack + " cannot be opened (Permission denied)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("cut or damaged"), std::string::npos) << log;
}

// With too few file descriptors to start, one line says so before anything is made: below 15
// the launch stopped at the first file it needed, naming that file but not why ("cannot start
// the loopback services"), and from 15 it went on without its stores, some thirty lines. With the
// fewest it names, it runs.
TEST_F(ZuvoProgram, TooFewFileDescriptorsToStartAreNamedInOneLine) {
    const std::string script = write("s.txt", "wait 1\n");
    const std::string args = "--headless --script " + script + " --out " + sandbox.root() + "/out";
    for (int limit : {8, 10, 12, 16, 19}) {
        SCOPED_TRACE(limit);
        // Not the shell's ulimit: under 10 descriptors the shell's own redirections fail.
        const std::string few = std::to_string(limit) + ":" + std::to_string(limit);
        EXPECT_EQ(run(args, "prlimit --nofile=" + few + " timeout -k 10 120 "), 1);
        EXPECT_EQ(log, "zuvo: " + std::to_string(limit) +
                           " file descriptors are too few to start, it needs 20 (ulimit -n)\n");
        EXPECT_FALSE(ns::files::exists(home()));
    }
    EXPECT_EQ(run(args, "prlimit --nofile=20:20 timeout -k 10 120 "), 0) << log;
}

// Short of file descriptors, every file a launch opens (pictures, settings, stores) fails alike:
// the reader says so once for the spell instead of a line a file, and a picture that could not
// be read is not called undecodable. (Before, 24 descriptors gave some 150 lines.)
TEST_F(ZuvoProgram, ALaunchShortOfFileDescriptorsSaysSoOnce) {
    const std::string script = write("s.txt", "wait 2\n");
    const int status = run("--headless --script " + script + " --out " + sandbox.root() + "/out",
                           "ulimit -n 24; timeout -k 10 120 ");
    EXPECT_EQ(status, 0) << log;
    // A spell ends at the next open that goes through, which the threads' sockets closing make
    // a matter of timing: a launch has a few spells, each said once. Said at every failure, the
    // same files came again and again (the server list's file a dozen times, every picture
    // twice).
    size_t reader = 0, undecodable = 0;
    std::map<std::string, int> named;
    for (const auto& line : linesOf(log)) {
        const bool unread = line.find("cannot read ") != std::string::npos;
        if (unread || line.find("not saved (Too many open files)") != std::string::npos) {
            ++reader;
            const size_t from = unread ? line.find("cannot read ") + 12 : line.find("): ") + 3;
            ++named[line.substr(from, line.find_first_of(": ", from) - from)];
        }
        undecodable += line.find("cannot be decoded") != std::string::npos;
    }
    EXPECT_LT(reader, 8u) << log;
    for (const auto& [file, times] : named) EXPECT_LE(times, 2) << file << "\n" << log;
    EXPECT_EQ(undecodable, 0u) << log;
    EXPECT_LT(linesOf(log).size(), 40u) << log;
}
