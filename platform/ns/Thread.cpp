#include "platform/ns/Thread.h"

#include <pthread.h>

#include <future>

namespace ns {

Thread::Thread(std::string name) : name_(std::move(name)), loop_(std::make_unique<RunLoop>()) {
    // The loop clears its stop flag as it starts: a thread dropped before its loop ran would
    // lose the destructor's stop and never be joined. Its first task says the loop is running.
    std::promise<void> running;
    auto started = running.get_future();
    loop_->post([&running] { running.set_value(); });
    thread_ = std::thread([this] {
        // Linux keeps 15 bytes of a thread name.
        pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
        loop_->run();
    });
    started.wait();
}

Thread::~Thread() {
    loop_->stop();
    if (thread_.joinable()) thread_.join();
}

void Thread::performOnThread(RunLoop::Fn fn, bool wait) {
    if (wait && isCurrent()) {
        fn();
        return;
    }
    if (!wait) {
        loop_->post(std::move(fn));
        return;
    }
    std::promise<void> done;
    loop_->post([&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace ns
