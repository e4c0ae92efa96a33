#include "Common/System/QMActionPoster.h"

#include "platform/ns/Thread.h"

QMActionPoster::QMActionPoster() : loopThread_(std::make_unique<ns::Thread>("QMActionPoster")) {}

QMActionPoster::~QMActionPoster() {
    // Actions posted earlier still run: the loop takes posts in order.
    loopThread_->performOnThread([] {}, true);
}

void QMActionPoster::postAction(Action action, bool waitUntilDone) {
    loopThread_->performOnThread([action = std::move(action)] { performBlock(action); },
                                 waitUntilDone);
}

bool QMActionPoster::isLoopThread() const {
    return loopThread_->isCurrent();
}
