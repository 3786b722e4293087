#pragma once
// Device facts and services: network reachability, opening a URL, the clipboard, keep-awake.
// The headless form below serves tests and servers; the presentation layer installs one backed
// by the window system.

#include <string>
#include <vector>

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Device {
  public:
    virtual ~Device() = default;

    // NotReachable while forced offline, else what the network interfaces say.
    virtual NetworkReachability internetReachability() const;
    void SetForcedOffline(bool off) { forcedOffline_ = off; }
    bool forcedOffline() const { return forcedOffline_; }

    // Opens a web address or store link in the system's browser; the headless device records it.
    virtual void OpenURL(const std::string& url) { openedUrls.push_back(url); }
    virtual void SetClipboard(const std::string& text) { clipboard_ = text; }
    virtual std::string GetClipboard() const { return clipboard_; }
    // Keeps the screen from dimming or sleeping.
    virtual void SetKeepAwake(bool on) { keepAwake_ = on; }
    bool keepAwake() const { return keepAwake_; }
    // Screen size in pixels and the safe area (x, y, width, height) within it.
    virtual int screenWidth() const { return screenWidth_; }
    virtual int screenHeight() const { return screenHeight_; }
    void SetScreenSize(int w, int h) {
        screenWidth_ = w;
        screenHeight_ = h;
    }

    std::vector<std::string> openedUrls;

  private:
    bool forcedOffline_ = false;
    bool keepAwake_ = false;
    std::string clipboard_;
    int screenWidth_ = 1280, screenHeight_ = 720;
};

}  // namespace engine
