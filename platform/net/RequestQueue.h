#pragma once

// Runs requests at most `maxConcurrent` at a time once go() is called. A failure cancels
// nothing else. Every callback runs on main. A reset queue is suspended and tells nobody
// about requests added afterwards.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/net/Request.h"

namespace net {

class RequestQueue {
  public:
    using Callback = std::function<void(Request&)>;

    explicit RequestQueue(int maxConcurrent = 10);
    ~RequestQueue();

    void setStarted(Callback fn);
    void setFinished(Callback fn);
    void setFailed(Callback fn);
    // When the last request of the queue has ended.
    void setEmpty(std::function<void()> fn);

    void add(std::shared_ptr<Request> request);
    void go();
    void cancelAll();
    void reset();

    bool isSuspended() const;
    // Requests waiting or running.
    int count() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace net
