#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Query/CMEngineQuery.h"

struct TipsKeyword {
    std::optional<std::string> name;
    std::optional<std::string> city;
    std::optional<std::string> district;
    std::optional<std::string> dataId;
};

struct Tips {
    std::optional<std::string> input;
    Json::Value cities;  // the reply's list of city names, as it came
    std::vector<TipsKeyword> keywords;
    std::vector<std::string> firstCity;  // never filled by the query
};

class QMTipsQuery;

class QMTipsQueryDelegate {
  public:
    virtual ~QMTipsQueryDelegate() = default;
    virtual void tipsQueryDidFinishGetTips(QMTipsQuery&, const Tips&) = 0;
    virtual void tipsQueryDidFailGetTipsWithError(QMTipsQuery&, const ns::Error&) {}
};

// The older keyword-clue query.
class QMTipsQuery : public CMEngineJsonQuery {
  public:
    std::string keyword;
    std::string city;
    int32_t type = 0;  // sent as "apptype"
    std::weak_ptr<QMTipsQueryDelegate> tipsDelegate;

    std::string url() const override;
    // A reply that is no JSON gives a record with nothing in it.
    static Tips parseTips(const std::optional<Json::Value>& json);

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) override;
};
