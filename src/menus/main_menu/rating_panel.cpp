/*
 * Asks the player for a review and passes the answer to ReviewController: either button closes the
 * panel first, then OK starts the review and No resets the count.
 */
#include "menus/main_menu/rating_panel.h"

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "menus/review_controller.h"
#include "menus/ui_style.h"

namespace game {
using namespace engine;

RatingPanel* RatingPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "RatingPanel", false);
    auto* panel = root->AddComponent<RatingPanel>();
    panel->SetPanelName("rating");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {900, 560});
    Transform& f = frame->transform();
    style::Text(f, "Title", "ENJOYING RIVETFALL?", 56, {820, 90}, {0, 190});
    style::Text(f, "Message", "Tell us what you think in a quick review.", 38, {800, 120}, {0, 60});
    Button* ok = style::Action(f, "rating.ok", "OK", {300, 100}, {-170, -170});
    // The buttons sit in the panel's own object tree, so the raw pointer they capture belongs to
    // the object that holds them.
    ok->onClick.Add([panel] { panel->Click_OK(); });
    Button* no = style::Action(f, "rating.no", "No", {300, 100}, {170, -170}, style::kGrey);
    no->onClick.Add([panel] { panel->Click_No(); });
    root->SetActive(false);
    return panel;
}

// Close comes first, so the prompt has been told to close when the review flow starts.
void RatingPanel::Click_OK() {
    Close();
    ReviewController::Instance().StartTheReview();
}

void RatingPanel::Click_No() {
    Close();
    ReviewController::Instance().RefreshCount();
}

}  // namespace game
