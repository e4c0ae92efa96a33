#include "tools/zuvo/ZuvoInbox.h"

#include "platform/dispatch/Queue.h"
#include "platform/ns/Log.h"
#include "platform/ui/Notice.h"

namespace tools {

FakeUserCentre::MessageSender phoneInbox() {
    return [](const std::string& mobile, const std::string& text) {
        dispatch::mainQueue().async([mobile, text] {
            ns::Log::info("zuvo: 短信到 " + mobile + "：" + text);
            ui::showNotice("短信：" + text, kMessageNoticeSeconds);
        });
    };
}

}  // namespace tools
