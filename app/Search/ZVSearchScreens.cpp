#include "app/Search/ZVSearchScreens.h"

void ZVVoiceRecognizer::presentOnView(ui::View& /*view*/) {
    presenting_ = true;
    if (auto d = delegate_.lock()) d->voiceRecognizerDidTapOnTypeButton(*this);
}

void ZVVoiceRecognizer::dismissWithAnimation(bool /*animated*/, std::function<void()> completion) {
    presenting_ = false;
    if (completion) completion();
}
