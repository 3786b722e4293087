/*
 * Routes device requests to SDL while keeping the base Device informed, so its stored state can
 * stand in where SDL gives nothing. Clipboard access touches SDL only once its video subsystem is
 * running.
 */
#include "engine/window/sdl_device.h"

#include <algorithm>
#include <cctype>

#include <SDL.h>

namespace engine {

bool SdlDevice::IsOpenableUrl(const std::string& url) {
    std::string lower = url.substr(0, std::min<size_t>(url.size(), 10));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    bool scheme =
        lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0;
    // As unsigned values, UTF-8 bytes of 128 and above pass; 31 is refused, 32 accepted.
    bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 32 || c == 127; });
    return scheme && clean && url.size() < 4096;
}

void SdlDevice::OpenURL(const std::string& url) {
    openedUrls.push_back(url);
    if (!IsOpenableUrl(url)) return;
    SDL_OpenURL(url.c_str());
}

void SdlDevice::SetClipboard(const std::string& text) {
    Device::SetClipboard(text);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
}

std::string SdlDevice::GetClipboard() const {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        // SDL allocated this copy, so SDL must free it.
        SDL_free(text);
        if (!out.empty()) return out;
    }
    return Device::GetClipboard();
}

void SdlDevice::SetKeepAwake(bool on) {
    Device::SetKeepAwake(on);
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

}  // namespace engine
