#include "app/Home/ZVNewHomePageViewController.h"

#include "Common/Model/ZVHistoryPlace.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Home/ZVHomePageEvents.h"
#include "app/Home/ZVNewHomePageInternal.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/net/Reachability.h"

// The column of address buttons: built from home, company and the search history; the edit
// bar and clearing an address.

using namespace zv_home;

namespace {

std::shared_ptr<ZVPoi> placeFromRecord(const ZVFavouriteMyPlacePtr& record) {
    if (!record) return nullptr;
    auto poi = std::make_shared<ZVPoi>();
    poi->setName(record->caption());
    poi->setCoordinate(Coord::coordWithX(record->longitude(), record->latitude()));
    poi->setAddress(record->address());
    poi->setDataID(record->dataId());
    const int type = record->placeType();
    poi->setType(type == 0 || type == 1 ? type : 2);
    return poi;
}

}  // namespace

std::shared_ptr<ZVCommonUseAddressButton> ZVNewHomePageViewController::makeAddressButton(int tag) {
    auto& slot = buttons_[tag - kHomeTag];
    if (!slot) {
        slot = ZVCommonUseAddressButton::commonUseAddressButton();
        slot->setTag(tag);
        slot->setDelegate(
            std::dynamic_pointer_cast<ZVCommonUseAddressButtonDelegate>(shared_from_this()));
    }
    return slot;
}

std::string ZVNewHomePageViewController::truncText(const std::string& text, size_t count) {
    const std::u16string units = QMUtf16(text);
    if (units.size() <= count || count == 0) return text;
    size_t keep = count - 1;
    // Never half of a pair: the cut falls before a high surrogate whose partner would go.
    if (keep > 0 && units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;
    return QMUtf8(std::u16string_view(units).substr(0, keep)) + "...";
}

std::vector<std::shared_ptr<ZVHistoryPlace>> ZVNewHomePageViewController::historyPois() const {
    std::vector<std::shared_ptr<ZVHistoryPlace>> out;
    for (const auto& place : ZuvoPreference::sharedInstance().historyKeywords()) {
        auto poi = std::dynamic_pointer_cast<ZVPoi>(place);
        if (poi && (poi->type() == 0 || poi->type() == 1)) continue;
        out.push_back(place);
    }
    return out;
}

void ZVNewHomePageViewController::loadTrafficUIs() {
    auto& favourites = ZVFavouritesManager::sharedInstance();
    auto setUp = [&](int tag, const std::string& name, const std::string& address, bool press) {
        auto button = makeAddressButton(tag);
        button->name = name;
        button->address = address;
        button->surpportPress = press;
        button->setPullout(false);
        button->reset();
        if (!button->superview()) view()->addSubview(button);
        view()->bringSubviewToFront(button.get());
    };
    // A place saved without an address is shown by its name in the edit bar.
    auto addressOf = [](const ZVFavouriteMyPlacePtr& p) {
        if (!p) return std::string();
        return p->address().empty() ? p->caption() : p->address();
    };
    auto home = favourites.home();
    auto company = favourites.company();
    setUp(kHomeTag, "回 家", addressOf(home), home != nullptr);
    setUp(kCompanyTag, "去公司", addressOf(company), company != nullptr);
    const auto history = historyPois();
    for (int i = 0; i < 2; ++i) {
        const int tag = kFirstHistoryTag + i;
        if (int(history.size()) > i) {
            const std::string& name = history[size_t(i)]->name();
            setUp(tag, truncText(name, kHistoryNameLength), name, true);
        } else if (buttons_[tag - kHomeTag]) {
            buttons_[tag - kHomeTag]->removeFromSuperview();
            buttons_[tag - kHomeTag].reset();
        }
    }
    placeAddressButtons();

    for (int i = 0; i < 4; ++i) {
        auto& card = cards_[i];
        if (!buttons_[i]) {
            if (card) card->removeFromSuperview();
            card.reset();
            continue;
        }
        if (!card) {
            card = std::make_shared<ZVCompositeTrafficView>();
            card->setTag(kFirstCardTag + i);
            card->setDelegate(std::dynamic_pointer_cast<ZVTrafficViewDelegate>(shared_from_this()));
        }
        card->setTrueOrigin({80, buttons_[i]->frame().y});
        card->setRouteInfo(nullptr);
        card->setTrafficInfo(std::nullopt);
        if (!card->superview()) {
            card->pullinAnimated(false, {});
            card->setHidden(true);
            view()->insertSubviewBelow(card, buttons_[i].get());
        }
    }
}

void ZVNewHomePageViewController::placeAddressButtons() {
    const bool t = tall();
    const int histories = int(bool(buttons_[2])) + int(bool(buttons_[3]));
    double homeY, gap;
    if (histories == 0) {
        homeY = t ? 315 : 233;
        gap = t ? 50 : 23;
    } else if (histories == 1) {
        homeY = t ? 261 : 236;
        gap = 19;
    } else {
        homeY = t ? 261 : 226;
        gap = t ? 19 : 3;
    }
    double y = homeY;
    for (auto& button : buttons_) {
        if (!button) continue;
        button->setOrigin({0, y});
        y += ZVCommonUseAddressButton::kHeight + gap;
    }
}

ZVCommonUseAddressButton* ZVNewHomePageViewController::buttonWithTag(int tag) const {
    if (tag < kHomeTag || tag > kSecondHistoryTag) return nullptr;
    return buttons_[tag - kHomeTag].get();
}

ZVCommonUseAddressButton* ZVNewHomePageViewController::selectedHomeBtn() const {
    const auto button = selected_.lock();
    for (const auto& own : buttons_)
        if (own && own == button) return own.get();
    return nullptr;
}

ZVCompositeTrafficView* ZVNewHomePageViewController::trafficView() const {
    const auto card = trafficView_.lock();
    for (const auto& own : cards_)
        if (own && own == card) return own.get();
    return nullptr;
}

void ZVNewHomePageViewController::select(ZVCommonUseAddressButton* button) {
    if (!button) return selected_.reset();
    selected_ = std::static_pointer_cast<ZVCommonUseAddressButton>(button->shared_from_this());
}

ZVCompositeTrafficView* ZVNewHomePageViewController::trafficViewOfButton(
    const ZVCommonUseAddressButton& button) const {
    const int i = button.tag() - kHomeTag;
    return i >= 0 && i < 4 ? cards_[i].get() : nullptr;
}

std::shared_ptr<ZVPoi> ZVNewHomePageViewController::destinationOf(
    const ZVCommonUseAddressButton& button) const {
    auto& favourites = ZVFavouritesManager::sharedInstance();
    switch (button.tag()) {
        case kHomeTag:
            return placeFromRecord(favourites.home());
        case kCompanyTag:
            return placeFromRecord(favourites.company());
        case kFirstHistoryTag:
        case kSecondHistoryTag: {
            const auto history = historyPois();
            const size_t i = size_t(button.tag() - kFirstHistoryTag);
            if (i >= history.size()) return nullptr;
            if (auto poi = std::dynamic_pointer_cast<ZVPoi>(history[i])) return poi;
            auto poi = std::make_shared<ZVPoi>();
            poi->setName(history[i]->name());
            poi->setAddress(history[i]->address());
            poi->setDataID(history[i]->dataID());
            return poi;
        }
        default:
            return nullptr;
    }
}

// Address buttons.

bool ZVNewHomePageViewController::needPullinEditBars() const {
    for (const auto& button : buttons_)
        if (button && button->pullout()) return true;
    return false;
}

void ZVNewHomePageViewController::pullinEditBarsCompletion(std::function<void()> completion) {
    logEvent(home_event::kEditBarsPulledIn);
    std::vector<ZVCommonUseAddressButton*> out;
    for (auto& button : buttons_)
        if (button && button->pullout()) out.push_back(button.get());
    if (out.empty()) {
        if (completion) completion();
        return;
    }
    // Once, when the last bar is in: a tap waiting for them is answered once, not once a bar.
    auto left = std::make_shared<size_t>(out.size());
    for (ZVCommonUseAddressButton* button : out)
        button->pullinAnimatedCompletion([left, completion] {
            if (--*left == 0 && completion) completion();
        });
}

void ZVNewHomePageViewController::singleTapCommonUseAddressButton(ZVCommonUseAddressButton& b) {
    // An edit bar goes in first; the tap is answered once it is.
    if (needPullinEditBars()) {
        auto button = std::static_pointer_cast<ZVCommonUseAddressButton>(b.shared_from_this());
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        return pullinEditBarsCompletion([this, weak, button] {
            if (weak.lock()) answerTap(*button);
        });
    }
    answerTap(b);
}

void ZVNewHomePageViewController::answerTap(ZVCommonUseAddressButton& b) {
    if (b.isSelected()) {
        if (selectedHomeBtn() != &b) {
            hideTrafficViewAnimated(true);
            select(&b);
        }
        setShowRate(true);
        hideTrafficViewAnimated(true);
        return;
    }
    if (net::Reachability::internet().status() == net::kNotReachable) {
        toast(kNetworkToast);
        setShowRate(true);
        return;
    }
    setShowRate(false);
    cardOrigin_ = CardOrigin::kUser;
    onViewTrafficButtonClicked(b);
}

void ZVNewHomePageViewController::longPressedOnCommonUseAddressButton(ZVCommonUseAddressButton& b) {
    b.setBackgroundColor(ZVCommonUseAddressButton::kHighlightedPressed, false);
    if (needPullinEditBars()) pullinEditBarsCompletion({});
    hideTrafficViewAnimated(true, [&b] {
        b.setBackgroundColor(ZVCommonUseAddressButton::kPressed, false);
        b.pulloutAnimatedCompletion({});
    });
}

void ZVNewHomePageViewController::touchedTrashcanOnCommonUseAddressButton(
    ZVCommonUseAddressButton& b) {
    b.surpportPress = false;
    b.reset();
    clearPlace(b);
}

// The stores are changed on the main queue: the search history is read here all the time (a
// route search adds to it), so changing it from another thread would race with those reads.
void ZVNewHomePageViewController::clearPlace(ZVCommonUseAddressButton& b) {
    auto& preference = ZuvoPreference::sharedInstance();
    auto& favourites = ZVFavouritesManager::sharedInstance();
    switch (b.tag()) {
        case kHomeTag:
            logEvent(home_event::kAddressCleared[0]);
            favourites.setHome(nullptr);
            break;
        case kCompanyTag:
            favourites.setCompany(nullptr);
            break;
        case kFirstHistoryTag:
        case kSecondHistoryTag: {
            logEvent(home_event::kAddressCleared[b.tag() - kHomeTag]);
            const auto history = historyPois();
            const size_t i = size_t(b.tag() - kFirstHistoryTag);
            if (i < history.size()) preference.clearHistory(history[i].get());
            closeUpHistoryButtons(b.tag());
            return;
        }
        default:
            return;
    }
    const int tag = b.tag();
    loadTrafficUIs();
    if (auto* button = buttonWithTag(tag); button && tag <= kCompanyTag) {
        if (tag == kCompanyTag) logEvent(home_event::kAddressCleared[1]);
        onViewTrafficButtonClicked(*button);
    }
}

// The buttons below the cleared one slide into its place, and the next history place rises
// from the bottom edge into the freed slot, so the user sees where each address went.
void ZVNewHomePageViewController::closeUpHistoryButtons(int clearedTag) {
    auto first = buttons_[2], second = buttons_[3];
    auto dropSecond = [this] {
        if (buttons_[3]) buttons_[3]->removeFromSuperview();
        buttons_[3].reset();
        if (cards_[3]) cards_[3]->removeFromSuperview();
        cards_[3].reset();
    };
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto riseSecond = [this, weak, dropSecond](ui::Point target) {
        if (!weak.lock()) return;
        const auto history = historyPois();
        auto button = buttons_[3];
        if (history.size() < 2 || !button) return dropSecond();
        auto card = cards_[3];
        button->setHidden(true);
        button->setPullout(false);
        button->reset();
        if (card) card->setHidden(true);
        button->name = truncText(history[1]->name(), kHistoryNameLength);
        button->address = history[1]->name();
        button->surpportPress = true;
        button->reset();
        button->setOrigin({0, pageHeight()});
        button->setHidden(false);
        button->moveupToPoint(target, [this, weak, button, card] {
            if (!weak.lock()) return;
            view()->bringSubviewToFront(button.get());
            if (card) card->setHidden(false);
        });
    };
    if (clearedTag == kSecondHistoryTag) {
        if (second) riseSecond(second->origin());
        return;
    }
    if (!first) return;
    if (!second) {
        first->removeFromSuperview();
        buttons_[2].reset();
        if (cards_[2]) cards_[2]->removeFromSuperview();
        cards_[2].reset();
        return;
    }
    first->setHidden(true);
    first->setPullout(false);
    first->reset();
    for (int i : {2, 3})
        if (cards_[size_t(i)]) cards_[size_t(i)]->setHidden(true);
    // The second button's place moves up as it is, its full name in the edit bar.
    first->name = second->name;
    first->address = second->address;
    first->surpportPress = true;
    first->reset();
    const ui::Point firstOrigin = first->origin(), secondOrigin = second->origin();
    first->setOrigin(secondOrigin);
    first->setHidden(false);
    second->setHidden(true);
    view()->bringSubviewToFront(first.get());
    first->moveupToPoint(firstOrigin, [this, weak, first, riseSecond, secondOrigin] {
        if (!weak.lock()) return;
        if (cards_[2]) cards_[2]->setHidden(false);
        view()->bringSubviewToFront(first.get());
        riseSecond(secondOrigin);
    });
}

void ZVNewHomePageViewController::endMoveupCommonUseAddressButton(ZVCommonUseAddressButton&) {
    for (int i : {2, 3})
        if (buttons_[size_t(i)]) view()->bringSubviewToFront(buttons_[size_t(i)].get());
}
