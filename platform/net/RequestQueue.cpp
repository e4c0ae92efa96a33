#include "platform/net/RequestQueue.h"

namespace net {

struct RequestQueue::State : std::enable_shared_from_this<State> {
    int maxConcurrent;
    bool suspended = true;
    std::deque<std::shared_ptr<Request>> waiting;
    std::vector<std::shared_ptr<Request>> running;
    Callback started, finished, failed;
    std::function<void()> empty;

    void pump() {
        while (!suspended && int(running.size()) < maxConcurrent && !waiting.empty()) {
            auto request = waiting.front();
            waiting.pop_front();
            running.push_back(request);
            std::weak_ptr<State> weak = weak_from_this();
            request->queueDone_ = [weak](Request& r) { ended(weak, r); };
            if (started) started(*request);
            request->start();
        }
    }

    static void ended(const std::weak_ptr<State>& weak, Request& request) {
        const bool ok = !request.error();
        auto self = weak.lock();
        if (!self) return;
        auto keep = request.shared_from_this();
        std::erase_if(self->running, [&](const auto& r) { return r.get() == &request; });
        const Callback& fn = ok ? self->finished : self->failed;
        if (fn) fn(request);
        if (self->running.empty() && self->waiting.empty()) {
            if (self->empty) self->empty();
        } else {
            self->pump();
        }
    }
};

RequestQueue::RequestQueue(int maxConcurrent) : state_(std::make_shared<State>()) {
    state_->maxConcurrent = maxConcurrent;
}

RequestQueue::~RequestQueue() {
    cancelAll();
}

void RequestQueue::setStarted(Callback fn) {
    state_->started = std::move(fn);
}
void RequestQueue::setFinished(Callback fn) {
    state_->finished = std::move(fn);
}
void RequestQueue::setFailed(Callback fn) {
    state_->failed = std::move(fn);
}
void RequestQueue::setEmpty(std::function<void()> fn) {
    state_->empty = std::move(fn);
}

void RequestQueue::add(std::shared_ptr<Request> request) {
    state_->waiting.push_back(std::move(request));
    state_->pump();
}

void RequestQueue::go() {
    state_->suspended = false;
    state_->pump();
}

void RequestQueue::cancelAll() {
    auto waiting = std::move(state_->waiting);
    auto running = std::move(state_->running);
    state_->waiting.clear();
    state_->running.clear();
    for (auto& r : running) {
        r->queueDone_ = nullptr;
        r->cancel();
    }
    for (auto& r : waiting) r->cancel();
}

void RequestQueue::reset() {
    cancelAll();
    state_->suspended = true;
    state_->started = nullptr;
    state_->finished = nullptr;
    state_->failed = nullptr;
    state_->empty = nullptr;
}

bool RequestQueue::isSuspended() const {
    return state_->suspended;
}

int RequestQueue::count() const {
    return int(state_->waiting.size() + state_->running.size());
}

}  // namespace net
