#include "app/Kit/ZVInstructionManager.h"

#include "app/Kit/QMInstructionSlides.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

// The manager lives for the whole process and is no shared object; the slides hold their
// delegate weakly, so a small relay object stands in for it.
class ZVInstructionManager::Relay : public QMInstructionSlidesDelegate {
  public:
    explicit Relay(ZVInstructionManager& m) : manager_(m) {}
    void slidesDidEnd(QMInstructionSlides&) override { manager_.slidesEnded(); }
    void slidesDidClose(QMInstructionSlides&) override { manager_.slidesEnded(); }
    void slidesDidStartApp(QMInstructionSlides&) override { manager_.slidesEnded(); }

  private:
    ZVInstructionManager& manager_;
};

ZVInstructionManager& ZVInstructionManager::sharedInstance() {
    static auto* manager = new ZVInstructionManager;  // never freed, as callers expect
    return *manager;
}

void ZVInstructionManager::showInstructionSlidesAnimated(
    bool /*animated*/, const std::vector<std::shared_ptr<gfx::Image>>& images,
    std::function<void()> completion, std::function<void()> slideOutCompletion) {
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window || images.empty()) {
        if (completion) completion();
        if (slideOutCompletion) slideOutCompletion();
        return;
    }
    if (!relay_) relay_ = std::make_shared<Relay>(*this);
    auto slides = QMInstructionSlides::initWithFrame(window->bounds());
    slides->setDelegate(relay_);
    slides->setMax_page_count(static_cast<int>(images.size()));
    for (const auto& image : images) {
        auto page = std::make_shared<ui::ImageView>(window->bounds());
        page->setImage(image);
        slides->addSlides(page);
    }
    window->addSubview(slides);
    slides_ = slides;
    slideOut_ = std::move(slideOutCompletion);
    if (completion) completion();
}

void ZVInstructionManager::slidesEnded() {
    auto slides = std::dynamic_pointer_cast<QMInstructionSlides>(slides_);
    if (slides) {
        slides->cleanupSlides();
        slides->removeFromSuperview();
    }
    slides_.reset();
    auto slideOut = std::move(slideOut_);
    slideOut_ = nullptr;
    if (slideOut) slideOut();
}
