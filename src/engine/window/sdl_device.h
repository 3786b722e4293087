#pragma once
// The device services of a desktop: the system clipboard, opening web addresses in the
// browser and keeping the screen awake, through SDL2.
#include "engine/core/device.h"

namespace engine {

class SdlDevice final : public Device {
  public:
    // Opens only http, https and mailto addresses without control characters; anything else
    // is recorded in openedUrls but not handed to the system.
    void OpenURL(const std::string& url) override;
    void SetClipboard(const std::string& text) override;
    std::string GetClipboard() const override;
    void SetKeepAwake(bool on) override;

    static bool IsOpenableUrl(const std::string& url);
};

}  // namespace engine
