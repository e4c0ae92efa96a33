#pragma once

#include <memory>

#include "platform/ui/ImageView.h"

// A full-screen picture, shown once, that explains how a common address is deleted; any touch
// fades it away.
class ZVCommonAddressDeletePromptView : public ui::ImageView {
  public:
    static constexpr const char* kImageName = "prompt_delete_common_address";
    static constexpr double kHideSeconds = 0.5;

    // The frame is not used: the prompt covers the application frame.
    explicit ZVCommonAddressDeletePromptView(const ui::Rect& frame = {});
    explicit ZVCommonAddressDeletePromptView(std::shared_ptr<gfx::Image> image);

    // Over the navigator's window.
    void show();
    void hide();

    void touchesBegan(const ui::Touches& touches) override;
};
