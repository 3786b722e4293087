/*
 * Fills one region row and passes its clicks, with the region index, to the callback given to
 * Init. Widgets left unset are skipped.
 */
#include "session/region_option.h"

#include "engine/ui/image.h"
#include "engine/ui/label.h"

namespace game {

void RegionOption::Init(int id, const std::string& name, int playerLive, int ping, bool isSelect,
                        std::function<void(int)> onClick) {
    _regionID = id;
    if (nameRegion) nameRegion->SetText(name + "(" + std::to_string(playerLive) + ")");
    // A negative ping means there is no measurement: the text is "-" and the icon stays white.
    // Otherwise 100 takes the first colour, 101 the second and 171 the third.
    if (pingTxt) pingTxt->SetText(ping < 0 ? "-" : std::to_string(ping) + "ms");
    if (wifiIcon) {
        wifiIcon->color = ping < 0                ? engine::Color{1, 1, 1, 1}
                          : ping <= MAX_HIGH_PING ? wifiColors[0]
                          : ping <= MAX_LOW_PING  ? wifiColors[1]
                                                  : wifiColors[2];
    }
    OnSelected(isSelect);
    _onClick = std::move(onClick);
}

void RegionOption::OnSelected(bool isSelect) {
    if (checkMark) checkMark->gameObject().SetActive(isSelect);
    _isSelected = isSelect;
}

// The row does not select itself; the callback's owner has to call OnSelected.
void RegionOption::OnClick() {
    if (_onClick) _onClick(_regionID);
}

}  // namespace game
