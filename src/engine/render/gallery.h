#pragma once
// The UI gallery: every UI element, every ease and the stock meshes, sprites and effects on
// one screen, to look at and to test the renderer against.
namespace engine {

class App;
class GameObject;
class Label;

struct Gallery {
    GameObject* canvas = nullptr;
    Label* title = nullptr;             // "Rivetfall UI Gallery"
    GameObject* hiddenPanel = nullptr;  // an inactive panel that must not be drawn
    GameObject* redTank = nullptr;
    GameObject* blueTank = nullptr;
};

// Builds the gallery into the active scene (call once the App is set up).
Gallery BuildGallery(App& app);

}  // namespace engine
