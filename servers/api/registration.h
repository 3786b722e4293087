// The registration pages opened in the browser: e-mail and password, and one per sign-in
// provider ("auth/google", "auth/facebook", "auth/twitter"), each taking an optional referral code.
#pragma once

#include "api/account_store.h"
#include "api/game_api.h"

#include <map>
#include <string>

namespace api {

using FormFields = std::multimap<std::string, std::string>;

class Registration {
  public:
    Registration(AccountStore& store, const GameApi& api, GameApi::Clock clock)
        : store_(store),
          api_(api),
          clock_(std::move(clock)),
          perAddress_(api.guards(), "g:", api.config().trust.registrationsPerAddressPerHour) {}

    // kind: "register" (e-mail) or a provider name; unknown kinds answer 404.
    ApiReply Page(const std::string& kind, const FormFields& query) const;
    // New accounts are limited per address and hour.
    ApiReply Submit(const std::string& kind, const FormFields& form, const Caller& caller = {});

  private:
    ApiReply SubmitEmail(const FormFields& form) const;
    ApiReply SubmitProvider(int provider, const FormFields& form) const;

    AccountStore& store_;
    const GameApi& api_;
    GameApi::Clock clock_;
    HourlyQuota perAddress_;
};

std::string HtmlEscape(const std::string& text);

}  // namespace api
