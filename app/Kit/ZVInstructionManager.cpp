#include "app/Kit/ZVInstructionManager.h"

#include "app/Kit/QMInstructionSlides.h"
#include "platform/ns/Device.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {
constexpr double kMoveSeconds = 0.4;

std::shared_ptr<ui::KeyframeAnimation> move(double from, double to, const char* id) {
    auto a = ui::KeyframeAnimation::make("transform");
    a->keyValues = {ui::Transform3D::translation(from, 0, 0),
                    ui::Transform3D::translation(to, 0, 0)};
    a->keyTimes = {0, 1};
    a->duration = kMoveSeconds;
    a->fillMode = ui::FillMode::kBoth;
    a->removedOnCompletion = false;
    a->values["id"] = id;
    return a;
}

QMInstructionSlides* slidesView(const std::shared_ptr<ZVInstructionSlides>& slides) {
    return dynamic_cast<QMInstructionSlides*>(slides.get());
}
}  // namespace

// The manager lives for the whole process and is no shared object; the slides and their
// animations hold their delegates weakly, so a small relay object stands in for it.
class ZVInstructionManager::Relay : public QMInstructionSlidesDelegate,
                                    public ui::AnimationDelegate {
  public:
    explicit Relay(ZVInstructionManager& m) : manager_(m) {}
    void slidesDidEnd(QMInstructionSlides&) override { manager_.slidesDidEnd(); }
    void slidesDidClose(QMInstructionSlides&) override {
        manager_.removeIntructionSlidesAnimated(true, {}, true);
    }
    void slidesDidStartApp(QMInstructionSlides&) override {
        manager_.removeIntructionSlidesAnimated(true, {}, false);
    }
    void animationDidStop(ui::Animation& a, bool finished) override {
        manager_.animationDidStop(finished, a.values.get("id", "").asString() == "moveout_id");
    }

  private:
    ZVInstructionManager& manager_;
};

ZVInstructionManager& ZVInstructionManager::sharedInstance() {
    static auto* manager = new ZVInstructionManager;  // never freed, as callers expect
    return *manager;
}

std::shared_ptr<ui::KeyframeAnimation> ZVInstructionManager::moveInAnimation() {
    return move(320, 0, "movein_id");
}

std::shared_ptr<ui::KeyframeAnimation> ZVInstructionManager::moveOutAnimation() {
    return move(0, -320, "moveout_id");
}

void ZVInstructionManager::showInstructionSlidesAnimated(
    bool animated, const std::vector<std::shared_ptr<gfx::Image>>& images,
    std::function<void()> completion, std::function<void()> slideOutCompletion) {
    if (slides_) removeIntructionSlides();
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window || images.empty()) {
        if (completion) completion();
        if (slideOutCompletion) slideOutCompletion();
        return;
    }
    if (!relay_) relay_ = std::make_shared<Relay>(*this);
    const double height = ns::Device::current().screen.height;
    auto slides = QMInstructionSlides::initWithFrame({0, 20, 320, height - 20});
    slides->setDelegate(relay_);
    slides->setMax_page_count(static_cast<int>(images.size()));
    for (const auto& image : images) {
        auto page = std::make_shared<ui::ImageView>(slides->bounds());
        page->setImage(image);
        slides->addSlides(page);
    }
    window->addSubview(slides);
    slides_ = slides;
    slideOut_ = std::move(slideOutCompletion);
    if (animated) {
        completion_ = std::move(completion);
        auto a = moveInAnimation();
        a->delegate = relay_;
        slides->layer().add(a, "");
        return;
    }
    completion_ = nullptr;
    if (completion) completion();
}

void ZVInstructionManager::removeIntructionSlidesAnimated(bool animated,
                                                          std::function<void()> completion,
                                                          bool removePendingSlides) {
    QMInstructionSlides* view = slidesView(slides_);
    if (animated && view) {
        if (removePendingSlides) view->removePendingSlides();
        completion_ = [this, completion] {
            if (auto* v = slidesView(slides_)) v->removeFromSuperview();
            slides_.reset();
            if (completion) completion();
            completion_ = nullptr;
        };
        auto a = moveOutAnimation();
        a->delegate = relay_;
        view->layer().add(a, "");
        return;
    }
    if (view) {
        view->layer().removeAll();
        view->removeFromSuperview();
    }
    slides_.reset();
    completion_ = nullptr;
    if (completion) completion();
    runSlideOut();
}

void ZVInstructionManager::cleanupInstructionSlides() {
    if (auto* view = slidesView(slides_)) view->cleanupSlides();
    runSlideOut();
}

void ZVInstructionManager::slidesDidEnd() {
    if (auto* view = slidesView(slides_)) view->setHidden(true);
    cleanupInstructionSlides();
}

void ZVInstructionManager::animationDidStop(bool finished, bool movedOut) {
    if (!finished) return;
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion();
    if (movedOut) runSlideOut();
}

void ZVInstructionManager::runSlideOut() {
    // Cleared first: a slide-out completion may show new slides.
    auto slideOut = std::move(slideOut_);
    slideOut_ = nullptr;
    if (slideOut) slideOut();
}
