// The outcome of one finished request, immutable after construction, and the callback type
// that receives it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace game {

// Carries the URL, status code, optional error text and typed payload of a request from the
// constructor, which moves them in, to a callback through read-only getters.
template <class T>
class UWebResponse {
  public:
    UWebResponse(std::string url, std::int64_t code, std::optional<std::string> error, T data)
        : url_(std::move(url)),
          responseCode_(code),
          errorMsg_(std::move(error)),
          responseData_(std::move(data)) {}

    // Decided by the message alone: a missing or empty text means no error, whatever responseCode_
    // holds.
    bool isError() const { return errorMsg_ && !errorMsg_->empty(); }
    const std::string& RequestURL() const { return url_; }
    std::int64_t ResponseCode() const { return responseCode_; }
    // Returns a copy, with an absent error given as an empty text.
    std::string ErrorMsg() const { return errorMsg_.value_or(""); }
    const T& GetResponseData() const { return responseData_; }

  private:
    std::string url_;
    std::int64_t responseCode_;
    std::optional<std::string> errorMsg_;
    T responseData_;
};

template <class T>
using UWebRequestCallback = std::function<void(UWebResponse<T>)>;

}  // namespace game
