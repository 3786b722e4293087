/*
 * Request headers live in a list that keeps the caller's spelling and insertion order and is
 * scanned ignoring case, while response headers are looked up in a map whose keys are already
 * lower-cased.
 */
#include "engine/http/http_request.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace engine {

static std::string Lower(std::string s) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

void HttpRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    for (auto& [n, v] : requestHeaders_) {
        if (strcasecmp(n.c_str(), name.c_str()) == 0) {
            v = value;
            return;
        }
    }
    requestHeaders_.emplace_back(name, value);
}

// An absent header and one set to an empty value both come back as "".
std::string HttpRequest::GetRequestHeader(const std::string& name) const {
    for (const auto& [n, v] : requestHeaders_) {
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    }
    return {};
}

std::string HttpRequest::GetResponseHeader(const std::string& name) const {
    const auto it = responseHeaders_.find(Lower(name));
    return it == responseHeaders_.end() ? std::string() : it->second;
}

}  // namespace engine
