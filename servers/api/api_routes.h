// The routes of the game API and of the admin listener, over the HTTP server: paths (also
// reached with a doubled leading slash), methods, form decoding, and faults turned into 400/500.
#pragma once

#include "api/account_store.h"
#include "api/game_api.h"
#include "api/http_server.h"
#include "api/metrics.h"
#include "api/registration.h"

namespace api {

HttpHandler ApiRoutes(GameApi& api, Registration& registration);
// GET /healthz (the database answers) and GET /metrics.
HttpHandler AdminRoutes(AccountStore& store, const Metrics& metrics);

// application/x-www-form-urlencoded text -> fields; throws BadRequest on a bad escape.
FormFields DecodeForm(std::string_view text);

}  // namespace api
