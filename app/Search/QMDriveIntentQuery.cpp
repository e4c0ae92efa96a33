#include "app/Search/QMDriveIntentQuery.h"

#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/ReplyValues.h"

// The search by name answers here while the query lives; the query may go first.
struct QMDriveIntentQuery::Listener : QMDriveNavigationQueryByNameDelegate {
    QMDriveIntentQuery* owner = nullptr;

    void driveNavigationQueryByNameDidFinishWithResult(
        QMDriveNavigationQueryByName& query,
        std::shared_ptr<DriveNavigationQueryNameResult> result) override {
        if (!owner || &query != owner->naviQuery_.get()) return;
        auto* self = owner;
        const auto places = result ? result->endResultArray : std::nullopt;
        if (places && places->size() == 1 && places->front()) self->navPos_ = places->front()->name;
        if (auto d = self->delegate.lock())
            d->intentQueryDidFinishWithRecommendations(*self, places);
    }
    void driveNavigationQueryByNameDidFinishWithError(QMDriveNavigationQueryByName& query,
                                                      const ns::Error& error) override {
        if (!owner || &query != owner->naviQuery_.get()) return;
        if (auto d = owner->delegate.lock()) d->intentQueryDidFinishWithError(*owner, error);
    }
};

QMDriveIntentQuery::QMDriveIntentQuery(std::string engineUrl)
    : CMEngineJsonQuery(std::move(engineUrl)), listener_(std::make_shared<Listener>()) {
    listener_->owner = this;
    setTimeOutInterval(requestTimeOut_);
}

QMDriveIntentQuery::~QMDriveIntentQuery() {
    listener_->owner = nullptr;
    dropNaviQuery();
}

std::string QMDriveIntentQuery::url() const {
    // The search by name's host serves the intent too.
    return ServerHosts::apiEngineHost() +
           "/enginev2/intent?text=" + stringByEscapingFullURLUsingEncoding(text);
}

void QMDriveIntentQuery::setRequestTimeOut(int seconds) {
    requestTimeOut_ = seconds;
    setTimeOutInterval(seconds);
}

void QMDriveIntentQuery::cancel() {
    CMEngineQuery::cancel();
    dropNaviQuery();
}

void QMDriveIntentQuery::dropNaviQuery() {
    if (!naviQuery_) return;
    naviQuery_->cancel();
    naviQuery_.reset();
}

void QMDriveIntentQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                         const std::optional<Json::Value>& json) {
    const Json::Value* ret = json ? &QMJsonMember(*json, "ret") : nullptr;
    if (!ret || !QMJsonText(*ret)) {
        // A body that is no reply of the service is a failure of the request, not an answer.
        if (auto d = delegate.lock())
            d->intentQueryDidFinishWithError(
                *this, ns::Error(kCMQueryErrorDomain, kCMQueryErrorUnreadableReply));
        return;
    }
    const int64_t code = QMJsonInt(*ret);
    if (code == kRetSearchText) return searchByName(text);
    if (code != 0) {
        const auto message = QMJsonText(QMJsonMember(*json, "msg"));
        if (auto d = delegate.lock())
            d->intentQueryDidFinishWithError(*this, QMEngineError(int32_t(code), message).error());
        return;
    }
    const Json::Value& response = QMJsonMember(*json, "response");
    const auto intent = QMJsonText(QMJsonMember(response, "intent"));
    const auto target = QMJsonText(QMJsonMember(QMJsonMember(response, "params"), "targetpos"));
    if (intent == "nav" && target) return searchByName(*target);
    if (auto d = delegate.lock()) d->intentQueryDidFinishWithError(*this, std::nullopt);
}

void QMDriveIntentQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&,
                                                          const ns::Error& error) {
    if (auto d = delegate.lock()) d->intentQueryDidFinishWithError(*this, error);
}

void QMDriveIntentQuery::searchByName(const std::string& target) {
    navPos_ = target;
    dropNaviQuery();
    auto params = std::make_shared<DriveQueryNameParams>();
    params->endName = target;
    params->bound = bound;
    naviQuery_ = std::make_shared<QMDriveNavigationQueryByName>(params);
    naviQuery_->delegate = listener_;
    naviQuery_->setTimeOutInterval(requestTimeOut_);
    naviQuery_->executeAsynchronous();
}
