#pragma once
// A one-line text entry: takes keyboard focus when pressed, then typed text, backspace and
// return. In password mode it shows one '*' per character.
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/pointer_handler.h"

namespace engine {

class Label;

class TextField final : public Behaviour<TextField>, public PointerHandler {
  public:
    enum class ContentType { Standard, Password, IntegerNumber };
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // 0 = none
    bool interactable = true;
    Label* textLabel = nullptr;
    Label* placeholder = nullptr;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    bool isFocused() const { return focused_; }
    // What the label shows (masked in password mode, without the caret).
    std::string displayText() const;

    unsigned pointerEvents() const override { return kPointerClick; }
    bool takesFocus() const override { return interactable; }
    void OnFocus(bool focused) override;
    void Update() override;
    void LateUpdate() override;
    void RemapReferences(const CloneMap& map) override {
        map.Remap(textLabel);
        map.Remap(placeholder);
    }

  private:
    void Insert(std::string_view utf8);
    // Backspace: removes the last character (a whole UTF-8 sequence).
    void EraseLast();
    std::string text_;
    bool focused_ = false;
    float blink_ = 0;
};

}  // namespace engine
