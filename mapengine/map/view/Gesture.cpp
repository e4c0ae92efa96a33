#include "mapengine/map/view/Gesture.h"

#include <algorithm>
#include <cmath>

namespace mapengine {

using zedor::core::AutoPtr;
using P = framework::Point3D<double>;

std::string TouchEvent::toString() const {
    const char* t = type == DOWN ? "D" : (type == MOVE ? "M" : "U");
    return std::string(t) + "(" + std::to_string(point.x) + "," + std::to_string(point.y) + ")";
}

bool FingerTrack::addTouchEvent(const TouchEvent& e) {
    if (e.type != TouchEvent::DOWN && e.type != TouchEvent::MOVE && e.type != TouchEvent::UP)
        return false;
    events.push_back(e);
    return true;
}

const TouchEvent* FingerTrack::getLatestEvent() const {
    return events.empty() ? nullptr : &events.back();
}

const P* FingerTrack::getLatestTouch() const {
    return events.empty() ? nullptr : &events.back().point;
}

std::string FingerTrack::toString() const {
    std::string s = "{";
    for (const TouchEvent& e : events) s += e.toString();
    return s;
}

double FingerTrack::getRotateFromCurrentDrag(const P& center) const {
    if (dragStartIndex < 0 || dragStartIndex >= int(events.size()) || events.empty()) return 0;
    const P v = events[size_t(dragStartIndex)].point - dragStartCenter;
    const P u = events.back().point - center;
    const double angle = P::getAngleOfVector(v.x, v.y, 0, u.x, u.y, 0);
    return v.x * u.y - v.y * u.x > 0 ? angle : -angle;
}

bool FingerTrack::isClick() const {
    if (events.size() < 2) return false;
    const TouchEvent &first = events.front(), &last = events.back();
    return first.type == TouchEvent::DOWN && last.type == TouchEvent::UP &&
           last.time - first.time < gesture->clickMaxDuration &&
           first.distanceTo(last) < gesture->clickMaxDistance;
}

bool FingerTrack::confirmNotLongClick() const {
    if (events.empty()) return true;
    const TouchEvent &first = events.front(), &last = events.back();
    return first.type != TouchEvent::DOWN || last.type == TouchEvent::UP ||
           first.distanceTo(last) >= gesture->clickMaxDistance;
}

Towards FingerTrack::getTowards() const {
    if (events.size() < 2) return TOWARDS_NONE;
    const int dx = int(events.back().point.x - events.front().point.x);
    const int dy = int(events.back().point.y - events.front().point.y);
    if (std::abs(dy) > std::abs(dx) && std::abs(dy) > 6) return dy > 0 ? TOWARDS_DOWN : TOWARDS_UP;
    return TOWARDS_NONE;
}

Gesture::Gesture() {
    MapClock::addWaiter(this);
}

Gesture::~Gesture() {
    MapClock::removeWaiter(this);
    stop();
}

int Gesture::start() {
    {
        zedor::core::LockGuard g(lock);
        running = true;
    }
    return Thread::start();
}

void Gesture::quit() {
    zedor::core::LockGuard g(lock);
    running = false;
    condition.notifyAll();
}

void Gesture::stop() {
    quit();
    join();
    threadId_ = 0;
}

void Gesture::onClockAdvanced() {
    zedor::core::LockGuard g(lock);
    // Only a deadline the move reached is news to the thread (a test's clock moves sixty times
    // a simulated second); off the manual clock, its wait becomes a timed one.
    const int64_t now = MapClock::currentTimeMillis();
    if (!MapClock::manualInstalled() || (longDeadline > 0 && now >= longDeadline) ||
        (clickDeadline > 0 && now >= clickDeadline))
        condition.notifyAll();
}

bool Gesture::hasDueWork() {
    if (delivering.load() > 0) return true;
    zedor::core::LockGuard g(lock);
    const int64_t now = MapClock::currentTimeMillis();
    return delivering.load() > 0 || !dueClicks.empty() ||
           (longDeadline > 0 && now >= longDeadline && !longCancelled.load()) ||
           (clickDeadline > 0 && now >= clickDeadline && !clickCancelled.load());
}

void Gesture::setListener(AutoPtr<GestureListener> l) {
    zedor::core::LockGuard g(listenerLock);
    listener = l;
}

AutoPtr<GestureListener> Gesture::currentListener() {
    zedor::core::LockGuard g(listenerLock);
    return listener;
}

void Gesture::run(zedor::core::Thread*) {
    // The listener may call back into the view, whose touch handling needs this lock; the point
    // is copied before the lock is let go.
    const auto report = [this](bool (Gesture::*on)(int, int), P p) {
        ++delivering;
        lock.unlock();
        (this->*on)(int(p.x), int(p.y));
        --delivering;
        lock.lock();
    };
    lock.lock();
    while (running) {
        const int64_t now = MapClock::currentTimeMillis();
        if (!dueClicks.empty()) {
            const P p = dueClicks.front();
            dueClicks.erase(dueClicks.begin());
            report(&Gesture::onClick, p);
            continue;
        }
        if (longDeadline > 0 && now >= longDeadline) {
            longDeadline = 0;
            if (!longCancelled.load()) report(&Gesture::onLongClick, longPoint);
            continue;
        }
        if (clickDeadline > 0 && now >= clickDeadline) {
            clickDeadline = 0;
            if (!clickCancelled.load()) {
                tapCount = 0;
                report(&Gesture::onClick, clickPoint);
            }
            continue;
        }
        int64_t next = 0;
        if (longDeadline > 0) next = longDeadline;
        if (clickDeadline > 0 && (next == 0 || clickDeadline < next)) next = clickDeadline;
        // A manual clock wakes us when it moves; the system clock needs a timed wait.
        if (next == 0 || MapClock::manualInstalled())
            condition.wait();
        else
            condition.wait(next - now);
    }
    lock.unlock();
}

AutoPtr<FingerTrack> Gesture::createFingerTrack(int x, int y, int fingers) {
    const P p(x, y, 0);
    for (const auto& t : tracks) {
        const P* latest = t->getLatestTouch();
        if (latest != nullptr && *latest == p) return AutoPtr<FingerTrack>();
    }
    AutoPtr<FingerTrack> track(new FingerTrack(this));
    tracks.push_back(track);
    // Fingers whose up was lost: keep no more tracks than the platform reports touches.
    while (int(tracks.size()) > fingers && tracks.size() >= 2)
        tracks.erase(tracks.front() == track ? tracks.begin() + 1 : tracks.begin());
    return track;
}

AutoPtr<FingerTrack> Gesture::getFingerTrack(int x, int y) {
    const P p(x, y, 0);
    AutoPtr<FingerTrack> best;
    double bestDistance = 0;
    for (const auto& t : tracks) {
        const P* latest = t->getLatestTouch();
        const double d = latest == nullptr ? 0 : latest->distanceTo(p);
        if (best.isNull() || d < bestDistance) best = t, bestDistance = d;
    }
    return best;
}

P Gesture::getTouchCenter() const {
    double x = 0, y = 0;
    int n = 0;
    for (const auto& t : tracks) {
        if (const P* p = t->getLatestTouch()) x += p->x, y += p->y, ++n;
    }
    if (n == 0) return P(0, 0, 0);
    return P(int(x / n), int(y / n), 0);
}

double Gesture::getTouchRadius(const P& center) const {
    double sum = 0;
    int n = 0;
    for (const auto& t : tracks) {
        if (const P* p = t->getLatestTouch()) sum += p->distanceTo(center), ++n;
    }
    return n == 0 ? 0 : sum / n;
}

double Gesture::getTouchRotate(const P& center) const {
    if (tracks.empty()) return 0;
    double sum = 0;
    for (const auto& t : tracks) sum += t->getRotateFromCurrentDrag(center);
    return sum / double(tracks.size());
}

Towards Gesture::getTowards() const {
    bool up = false, down = false;
    for (const auto& t : tracks) {
        const Towards w = t->getTowards();
        if (w == TOWARDS_NONE || w == TOWARDS_DISAGREE) return w;
        (w == TOWARDS_UP ? up : down) = true;
    }
    if (up && down) return TOWARDS_DISAGREE;
    return down ? TOWARDS_DOWN : TOWARDS_UP;
}

void Gesture::touchDown(int x, int y, int fingers) {
    AutoPtr<FingerTrack> t = createFingerTrack(x, y, fingers);
    if (t.isNull()) return;
    allUp = false;
    t->addTouchEvent(TouchEvent(P(x, y, 0), TouchEvent::DOWN, MapClock::currentTimeMillis()));
    const int n = int(tracks.size());
    const P c = getTouchCenter();
    touchDownCenter = c;
    {
        // A new touch may be the second of a double tap, so it holds back the tap before; one
        // already past its wait is a tap of its own, even when this thread is late to say so.
        // The long press of a finger already lifted ends here, before the new finger's wait is
        // armed: a late thread would otherwise find its passed deadline armed again.
        zedor::core::LockGuard g(lock);
        longDeadline = 0;
        if (clickDeadline > 0 && MapClock::currentTimeMillis() >= clickDeadline &&
            !clickCancelled.load()) {
            dueClicks.push_back(clickPoint);
            clickDeadline = 0;
            condition.notifyAll();
        }
        clickCancelled = true;
    }
    if (n < 2) {
        dragStartRadius = 1.0;
        multiFinger = false;
        longCancelled = false;
    } else {
        onDragOver(n - 1);
        dragStartRadius = getTouchRadius(c);
        multiFinger = true;
        longCancelled = true;
    }
    trigerDragInit(n, c);
    if (n == 1) notifyLongClickCheck(c);
}

void Gesture::touchMove(int x, int y) {
    AutoPtr<FingerTrack> t = getFingerTrack(x, y);
    if (t.isNull()) return;
    t->addTouchEvent(TouchEvent(P(x, y, 0), TouchEvent::MOVE, MapClock::currentTimeMillis()));
    trigerDrag(getTouchCenter());
    if (!longCancelled.load() && t->confirmNotLongClick()) longCancelled = true;
}

void Gesture::touchUp(int x, int y) {
    const int64_t now = MapClock::currentTimeMillis();
    AutoPtr<FingerTrack> t = getFingerTrack(x, y);
    if (t.isNull()) return;
    t->addTouchEvent(TouchEvent(P(x, y, 0), TouchEvent::UP, now));
    const int n = int(tracks.size());
    checkFling(now);
    checkClick(now);
    if (n > 0) onDragOver(n);
    tracks.erase(std::find(tracks.begin(), tracks.end(), t));
    if (n < 2) {
        allUp = true;
    } else {
        lastMultiFingerUpTime = now;
        trigerDragInit(n - 1, getTouchCenter());
    }
    longCancelled = true;
}

void Gesture::trigerDragInit(int n, const P& c) {
    dragStartRadius = n == 1 ? 1.0 : getTouchRadius(c);
    for (const auto& t : tracks) {
        t->dragStartIndex = int(t->events.size()) - 1;
        t->dragStartCenter = c;
    }
    onDragInit(n, int(c.x), int(c.y));
}

void Gesture::trigerDrag(const P& c) {
    const int n = int(tracks.size());
    const double radius = n >= 2 ? getTouchRadius(c) : 1.0;
    const double scale = radius / dragStartRadius;
    const double rotate = getTouchRotate(c);
    if (std::isnan(scale) || std::isnan(rotate)) return;
    onDrag(n, int(c.x), int(c.y), scale, rotate, getTowards());
}

void Gesture::checkFling(int64_t now) {
    if (tracks.size() != 1) return;
    const std::vector<TouchEvent>& ev = tracks.front()->events;
    if (ev.empty()) return;
    const TouchEvent& u = ev.back();
    for (size_t i = ev.size() - 1; i-- > 0;) {
        const TouchEvent& e = ev[i];
        if (e.time >= u.time) continue;
        if (e.distanceTo(u) <= flingMinDistance) continue;
        if (now - lastMultiFingerUpTime <= flingQuietAfterMultiFinger ||
            u.time - e.time >= flingMaxDuration)
            return;
        const double dt = double(u.time - e.time);
        double vx = (u.point.x - e.point.x) / dt, vy = (u.point.y - e.point.y) / dt;
        const double speed = std::sqrt(vx * vx + vy * vy);
        if (speed > flingMaxSpeed) vx *= flingMaxSpeed / speed, vy *= flingMaxSpeed / speed;
        onFling(vx, vy);
        return;
    }
}

void Gesture::checkClick(int64_t now) {
    const int n = int(tracks.size());
    bool any = false;
    for (const auto& t : tracks)
        if (t->isClick()) ++tapCount, any = true;
    if (!any) return;
    if (n == 1) checkAndTrigerMutiClick(now);
    lastTapTime = now;
}

void Gesture::checkAndTrigerMutiClick(int64_t now) {
    // A first tap has no earlier one to pair with; it still starts its own single-tap wait, so
    // the first tap after the view starts is reported like every other.
    if (tapCount >= 2) {
        if (lastTapTime <= 0 || now - lastTapTime >= multiClickInterval) {
            notifySingleClick(touchDownCenter);
            lastTapTime = now;
            multiFinger = false;
            tapCount = 1;
        } else {
            const int x = int(touchDownCenter.x), y = int(touchDownCenter.y);
            if (multiFinger)
                trigerMutiFingerClick(x, y, tapCount);
            else
                trigerMutiTimeClick(x, y, tapCount);
            multiFinger = false;
            tapCount = 0;
        }
    }
    if (tapCount == 1) notifySingleClick(touchDownCenter);
}

void Gesture::trigerMutiTimeClick(int x, int y, int count) {
    if (count >= 2) {
        clickCancelled = true;
        onMutiTimeClick(x, y, count);
    } else {
        notifySingleClick(P(x, y, 0));
    }
}

void Gesture::trigerMutiFingerClick(int x, int y, int count) {
    clickCancelled = true;
    onMutiFingerClick(x, y, count);
}

void Gesture::notifyLongClickCheck(const P& p) {
    zedor::core::LockGuard g(lock);
    longDeadline = MapClock::currentTimeMillis() + longClickDelay;
    longPoint = p;
    condition.notifyAll();
}

void Gesture::notifySingleClick(const P& p) {
    zedor::core::LockGuard g(lock);
    longDeadline = 0;
    longCancelled = true;
    clickDeadline = MapClock::currentTimeMillis() + multiClickInterval;
    clickCancelled = false;
    clickPoint = p;
    condition.notifyAll();
}

bool Gesture::onFling(double vx, double vy) {
    AutoPtr<GestureListener> l = currentListener();
    return l.isNull() ? false : l->onFling(vx, vy);
}

bool Gesture::onClick(int x, int y) {
    AutoPtr<GestureListener> l = currentListener();
    return l.isNull() ? false : l->onClick(x, y);
}

bool Gesture::onMutiTimeClick(int x, int y, int count) {
    AutoPtr<GestureListener> l = currentListener();
    return l.isNull() ? false : l->onMutiTimeClick(x, y, count);
}

bool Gesture::onMutiFingerClick(int x, int y, int count) {
    AutoPtr<GestureListener> l = currentListener();
    return l.isNull() ? false : l->onMutiFingerClick(x, y, count);
}

bool Gesture::onLongClick(int x, int y) {
    AutoPtr<GestureListener> l = currentListener();
    return l.isNull() ? false : l->onLongClick(x, y);
}

bool Gesture::onDragInit(int fingers, int x, int y) {
    AutoPtr<GestureListener> l = currentListener();
    return l.isNull() ? false : l->onDragInit(fingers, x, y);
}

bool Gesture::onDrag(int fingers, int x, int y, double scale, double rotate, Towards towards) {
    AutoPtr<GestureListener> l = currentListener();
    return l.isNull() ? false : l->onDrag(fingers, x, y, scale, rotate, towards);
}

bool Gesture::onDragOver(int fingers) {
    AutoPtr<GestureListener> l = currentListener();
    return l.isNull() ? false : l->onDragOver(fingers);
}

bool Gesture::onSensor(int a, int b, int c) {
    AutoPtr<GestureListener> l = currentListener();
    return l.isNull() ? false : l->onSensor(a, b, c);
}

}  // namespace mapengine
