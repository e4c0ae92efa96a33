#pragma once

// What a composer looks like while it is presented: a full-screen sheet over the top-most
// window with its navigation bar ("取消" on the left, "发送" on the right), its header rows
// (recipients, subject) and its body, so that a person at a window sees what would be sent
// and answers it there as on the phone.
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
};

// The sheet on the top-most window (none without a window); `answer` runs with true for
// "发送" and false for "取消".
std::shared_ptr<ui::View> showSheet(const SheetContent& content,
                                    std::function<void(bool send)> answer);

}  // namespace platform::compose
