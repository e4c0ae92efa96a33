#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/map/view/MapClock.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/AutoRelease.h"
#include "mapengine/utility/core/Condition.h"
#include "mapengine/utility/core/Lock.h"
#include "mapengine/utility/core/Thread.h"

namespace mapengine {

// The common vertical direction of the fingers of a drag.
enum Towards {
    TOWARDS_UP = 0,  // towards smaller y
    TOWARDS_DOWN = 1,
    TOWARDS_DISAGREE = 2,  // some fingers up, some down
    TOWARDS_NONE = 3,
};

// One sample of one finger, in screen pixels.
class TouchEvent {
  public:
    enum EventType { DOWN = 0, MOVE = 1, UP = 2 };
    TouchEvent() = default;
    TouchEvent(const framework::Point3D<double>& p, EventType t, int64_t ms)
        : point(p), time(ms), type(t) {}
    double distanceTo(const TouchEvent& other) const { return point.distanceTo(other.point); }
    bool equals(const TouchEvent& o) const { return point == o.point && time == o.time; }
    std::string toString() const;

    framework::Point3D<double> point;
    int64_t time = 0;
    EventType type = DOWN;
};

class Gesture;

// The samples of one finger, oldest first.
class FingerTrack : public zedor::core::AutoRelease {
  public:
    explicit FingerTrack(Gesture* owner) : gesture(owner) {}
    virtual bool addTouchEvent(const TouchEvent& e);
    virtual const TouchEvent* getLatestEvent() const;
    virtual const framework::Point3D<double>* getLatestTouch() const;
    virtual std::string toString() const;
    // Twist in radians of this finger about `center` since the present drag began.
    virtual double getRotateFromCurrentDrag(const framework::Point3D<double>& center) const;
    virtual bool isClick() const;
    virtual bool confirmNotLongClick() const;
    virtual Towards getTowards() const;

    std::vector<TouchEvent> events;
    int dragStartIndex = -1;
    framework::Point3D<double> dragStartCenter;
    Gesture* gesture;
};

// Told of recognised gestures; answers true when it consumed one, so the map leaves it alone.
class GestureListener : public zedor::core::AutoRelease {
  public:
    virtual bool onFling(double, double) { return false; }
    virtual bool onClick(int, int) { return false; }
    virtual bool onMutiTimeClick(int, int, int) { return false; }
    virtual bool onMutiFingerClick(int, int, int) { return false; }
    virtual bool onLongClick(int, int) { return false; }
    virtual bool onDragInit(int, int, int) { return false; }
    virtual bool onDrag(int, int, int, double, double, Towards) { return false; }
    virtual bool onDragOver(int) { return false; }
    virtual bool onSensor(double, double, double) { return false; }
};

// Turns raw touches into taps, multi-taps, multi-finger taps, long presses, drags and flings.
// Touches arrive on the main thread, and so do drags, flings and multi-taps. A single tap and
// a long press are only known after a wait, which this object's own thread keeps on the map
// clock; it reports them with its lock released, so a listener may call back into the view.
class Gesture : public zedor::core::Thread, public ClockWaiter {
  public:
    Gesture();
    ~Gesture() override;

    void run(zedor::core::Thread*) override;
    int start() override;
    virtual void touchDown(int x, int y, int fingers);
    virtual void touchUp(int x, int y);
    virtual void touchMove(int x, int y);
    virtual void sensor(int a, int b, int c) { onSensor(a, b, c); }
    virtual void update(int64_t) {}
    virtual void quit();
    // Quits and joins the thread.
    void stop();
    virtual bool isConfirmNotSingleClick() const { return clickCancelled.load(); }
    virtual bool isTouching() const { return !allUp.load(); }
    // A tap or long press whose wait is over on the map clock and that is not yet reported, or is
    // being reported: a host that runs the clock by hand waits for it before it looks.
    bool hasDueWork();
    virtual void setListener(zedor::core::AutoPtr<GestureListener> l);

    virtual bool onFling(double vx, double vy);
    virtual bool onClick(int x, int y);
    virtual bool onMutiTimeClick(int x, int y, int count);
    virtual bool onMutiFingerClick(int x, int y, int count);
    virtual bool onLongClick(int x, int y);
    virtual bool onDragInit(int fingers, int x, int y);
    virtual bool onDrag(int fingers, int x, int y, double scale, double rotate, Towards towards);
    virtual bool onDragOver(int fingers);
    virtual bool onSensor(int a, int b, int c);

    void onClockAdvanced() override;

    // Thresholds.
    const int64_t flingMaxDuration = 200;
    const int64_t flingQuietAfterMultiFinger = 100;
    const int flingMinDistance = 40;
    const double flingMaxSpeed = 2.5;
    const int64_t clickMaxDuration = 400;
    const int clickMaxDistance = 40;
    const int64_t multiClickInterval = 200;
    const int64_t longClickDelay = 600;

  protected:
    zedor::core::AutoPtr<FingerTrack> createFingerTrack(int x, int y, int fingers);
    zedor::core::AutoPtr<FingerTrack> getFingerTrack(int x, int y);
    framework::Point3D<double> getTouchCenter() const;
    double getTouchRadius(const framework::Point3D<double>& center) const;
    double getTouchRotate(const framework::Point3D<double>& center) const;
    Towards getTowards() const;
    void trigerDragInit(int n, const framework::Point3D<double>& center);
    void trigerDrag(const framework::Point3D<double>& center);
    void checkClick(int64_t now);
    void checkFling(int64_t now);
    void checkAndTrigerMutiClick(int64_t now);
    void trigerMutiTimeClick(int x, int y, int count);
    void trigerMutiFingerClick(int x, int y, int count);
    void notifyLongClickCheck(const framework::Point3D<double>& p);
    void notifySingleClick(const framework::Point3D<double>& p);
    zedor::core::AutoPtr<GestureListener> currentListener();

    bool multiFinger = false;
    std::atomic<bool> allUp{true};
    double dragStartRadius = 1.0;
    int64_t lastMultiFingerUpTime = 0;
    int64_t lastTapTime = 0;
    std::atomic<int> tapCount{0};
    framework::Point3D<double> touchDownCenter;
    // One track per finger on the screen, oldest first.
    std::vector<zedor::core::AutoPtr<FingerTrack>> tracks;

  private:
    // Guards the waits: the pending deadlines and points, and `running`.
    zedor::core::Lock lock;
    zedor::core::Condition condition{&lock};
    bool running = false;
    int64_t longDeadline = 0;   // 0: no long-press wait
    int64_t clickDeadline = 0;  // 0: no single-tap wait
    framework::Point3D<double> longPoint, clickPoint;
    // Taps whose wait ended before this thread could report them, when a later tap came: each is
    // still reported, in order, before the later one.
    std::vector<framework::Point3D<double>> dueClicks;
    // Written on the main thread and read by the gesture thread.
    std::atomic<bool> longCancelled{false};
    // Reports under way, outside the lock.
    std::atomic<int> delivering{0};
    std::atomic<bool> clickCancelled{false};
    zedor::core::Lock listenerLock;
    zedor::core::AutoPtr<GestureListener> listener;
};

}  // namespace mapengine
