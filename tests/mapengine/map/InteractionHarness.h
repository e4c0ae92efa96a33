#pragma once

// What the interaction tests share: the manual map clock and a listener that records gestures
// and lets the test wait for the gesture thread's reports with a bound.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "mapengine/map/view/Gesture.h"
#include "mapengine/map/view/MapClock.h"

namespace map_test {

// Installs a manual map clock for the life of the scope.
struct ManualClock {
    ManualClock() { mapengine::MapClock::install(&clock); }
    ~ManualClock() { mapengine::MapClock::install(nullptr); }
    void advance(long long ms) { clock.advance(ms); }
    long long now() const { return clock.now(); }
    mapengine::ManualMapClock clock;
};

// Records every gesture as a line of text.
class RecordingGestureListener : public mapengine::GestureListener {
  public:
    bool onFling(double vx, double vy) override {
        flingX = vx, flingY = vy;
        return add("fling");
    }
    bool onClick(int x, int y) override {
        if (onClickHook) onClickHook();
        return add("click " + xy(x, y));
    }
    bool onMutiTimeClick(int x, int y, int n) override {
        return add("multi " + xy(x, y) + " " + std::to_string(n));
    }
    bool onMutiFingerClick(int x, int y, int n) override {
        return add("fingers " + xy(x, y) + " " + std::to_string(n));
    }
    bool onLongClick(int x, int y) override { return add("long " + xy(x, y)); }
    bool onDragInit(int n, int x, int y) override {
        return add("dragInit " + std::to_string(n) + " " + xy(x, y));
    }
    bool onDrag(int, int, int, double s, double r, mapengine::Towards t) override {
        scale = s, rotate = r, towards = t;
        return consumeDrags;
    }
    bool onDragOver(int n) override { return add("dragOver " + std::to_string(n)); }

    // Waits (real time, bounded) until `line` was recorded.
    bool waitFor(const std::string& line, int ms = 2000) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return has(line); });
    }
    bool seen(const std::string& line) {
        std::lock_guard<std::mutex> g(lock);
        return has(line);
    }
    int count(const std::string& prefix) {
        std::lock_guard<std::mutex> g(lock);
        int n = 0;
        for (const auto& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::function<void()> onClickHook;
    bool consumeDrags = false;
    double flingX = 0, flingY = 0, scale = 0, rotate = 0;
    mapengine::Towards towards = mapengine::TOWARDS_NONE;

  private:
    static std::string xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    bool has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    bool add(const std::string& line) {
        {
            std::lock_guard<std::mutex> g(lock);
            lines.push_back(line);
        }
        changed.notify_all();
        return false;
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> lines;
};

}  // namespace map_test
