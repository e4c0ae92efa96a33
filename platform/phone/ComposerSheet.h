#pragma once

// What a composer looks like while it is presented: a full-screen sheet over the top-most
// window with its navigation bar ("取消" on the left, "发送" on the right), its header rows
// (recipients, subject) and its body, so that a person at a window sees what would be sent
// and answers it there as on the phone: the recipients are typed into their row, "发送" waits
// for one, and a sent message leaves a word on the window of whom it went to.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {
class View;
}

namespace platform::compose {

struct SheetContent {
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows;  // caption, value
    std::string body;
    std::optional<uint32_t> barTint;  // 0xRRGGBB
    // The first row takes typing: the recipients, as a phone's keypad or an address.
    enum class Recipients { kPhone, kMail };
    Recipients recipients = Recipients::kPhone;
};

// The recipients typed into their row: split at commas, semicolons, "、" and blanks.
std::vector<std::string> splitRecipients(const std::string& text);

// The sheet on the top-most window (none without a window); `answer` runs with true for
// "发送" and false for "取消", and the recipients as the first row holds them then. "发送"
// answers only while that row holds one.
std::shared_ptr<ui::View> showSheet(
    const SheetContent& content,
    std::function<void(bool send, const std::vector<std::string>& recipients)> answer);

}  // namespace platform::compose
