#pragma once

// What a free sentence (typed or spoken) means as a navigation target: the intent service is
// asked first; a navigation intent with a target position, or the service's plain "search it"
// answer, becomes a search of places by name whose candidates reach the delegate.
#include <json/value.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Model/Poi.h"
#include "Common/Query/CMEngineQuery.h"
#include "app/Queries/QMDriveNavigationQueryByName.h"

class QMDriveIntentQuery;

class QMDriveIntentQueryDelegate {
  public:
    virtual ~QMDriveIntentQueryDelegate() = default;
    // The candidates of the search by name; none when it named no place.
    virtual void intentQueryDidFinishWithRecommendations(
        QMDriveIntentQuery& /*query*/,
        const std::optional<std::vector<QueryRecommendDetailPtr>>& /*places*/) {}
    // No error when the sentence is no navigation intent with a target.
    virtual void intentQueryDidFinishWithError(QMDriveIntentQuery& /*query*/,
                                               const std::optional<ns::Error>& /*error*/) {}
};

class QMDriveIntentQuery : public CMEngineJsonQuery {
  public:
    static constexpr int kDefaultTimeOutSeconds = 15;
    // The service's "not understood, search the sentence itself" answer.
    static constexpr int kRetSearchText = 101;

    // The base address is not used: the intent service has its own fixed address.
    explicit QMDriveIntentQuery(std::string engineUrl = {});
    ~QMDriveIntentQuery() override;

    // The search engine host followed by "/enginev2/intent?text=" and the escaped sentence.
    std::string url() const override;

    std::string text;
    BoundPtr bound;
    std::weak_ptr<QMDriveIntentQueryDelegate> delegate;

    // The target searched by name; after an answer with exactly one place, that place's name.
    const std::string& navPos() const { return navPos_; }
    int requestTimeOut() const { return requestTimeOut_; }
    void setRequestTimeOut(int seconds);

    // Cancels the intent request and drops the running search by name.
    void cancel();

    // The running search by name, for tests.
    const std::shared_ptr<QMDriveNavigationQueryByName>& naviQuery() const { return naviQuery_; }

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery& query,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery& query,
                                          const ns::Error& error) override;

  private:
    struct Listener;
    void searchByName(const std::string& target);
    void dropNaviQuery();

    std::string navPos_;
    int requestTimeOut_ = kDefaultTimeOutSeconds;
    std::shared_ptr<QMDriveNavigationQueryByName> naviQuery_;
    std::shared_ptr<Listener> listener_;
};
