#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Label.h"

// The first `n` characters of UTF-8 text, never cutting a character in two.
std::string ZVTextPrefix(std::string_view utf8, size_t n);
size_t ZVTextLength(std::string_view utf8);

class ZVLineLabel;

class ZVLineLabelDelegate {
  public:
    virtual ~ZVLineLabelDelegate() = default;
    virtual void ZVLineLabelTouched(ZVLineLabel& label) = 0;
};

// A tappable label whose text may carry a dashed underline in the text's colour.
class ZVLineLabel : public ui::Label {
  public:
    static constexpr uint32_t kTextColor = 0x363533;

    explicit ZVLineLabel(const ui::Rect& frame = {});
    // A label 180 wide and as high as the text needs within 180 × 44.
    static std::shared_ptr<ZVLineLabel> initWithText(const std::string& text);

    ZVLineLabelDelegate* delegate() const { return delegate_; }
    void setDelegate(ZVLineLabelDelegate* d) { delegate_ = d; }
    bool showDashLine() const { return showDashLine_; }
    void setShowDashLine(bool on);

    void touchesBegan(const ui::Touches&) override {}
    void touchesMoved(const ui::Touches&) override {}
    void touchesEnded(const ui::Touches& touches) override;
    void drawText(gfx::Context& ctx, const ui::Rect& rect) override;

  private:
    ZVLineLabelDelegate* delegate_ = nullptr;
    bool showDashLine_ = true;
};
