/*
 * Edits a string at its end by whole code points and mirrors it into a label. Typed text and text
 * set from code both pass through SetText, which filters and limits it. Update reads the frame's
 * key events while the field is focused, and LateUpdate then writes the labels, so they show the
 * typing of the same frame.
 */
#include "engine/ui/text_field.h"

#include "engine/core/app.h"
#include "engine/input/input_system.h"
#include "engine/ui/label.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {
size_t Utf8Length(std::string_view s) {
    size_t n = 0, i = 0;
    while (i < s.size()) {
        NextCodepoint(s, i);
        ++n;
    }
    return n;
}
}  // namespace

void TextField::SetText(std::string text) {
    std::string clean;
    size_t count = 0, i = 0;
    while (i < text.size()) {
        size_t start = i;
        uint32_t cp = NextCodepoint(text, i);
        if (cp < 32 || cp == 127) continue;
        // A minus counts only as the first accepted character: "-4-2" becomes "-42".
        if (contentType == ContentType::IntegerNumber && !(cp >= '0' && cp <= '9') &&
            !(cp == '-' && clean.empty()))
            continue;
        // Only accepted characters count towards the limit, so filtered ones use up none of it.
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        clean.append(text, start, i - start);
        ++count;
    }
    if (clean == text_) return;
    text_ = std::move(clean);
    onValueChanged.Raise(text_);
}

void TextField::Insert(std::string_view utf8) {
    SetText(text_ + std::string(utf8));
}

void TextField::EraseLast() {
    if (text_.empty()) return;
    // Bytes of the form 10xxxxxx continue a character, so for the bytes C3 A9 the cut moves back
    // from A9 to C3 and both go.
    size_t cut = text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
    std::string t = text_.substr(0, cut);
    text_.clear();  // shorter text always differs: raise the change
    SetText(t);
    // SetText sees no difference between empty and empty and returns early, so the event for
    // erasing the last character is raised here.
    if (t.empty()) onValueChanged.Raise(text_);
}

std::string TextField::displayText() const {
    if (contentType == ContentType::Password) return std::string(Utf8Length(text_), '*');
    return text_;
}

void TextField::OnFocus(bool focused) {
    if (focused_ && !focused) onEndEdit.Raise(text_);
    focused_ = focused;
    blink_ = 0;
}

void TextField::Update() {
    if (!focused_) return;
    // SetFocus notifies the old object only through a component that still takes focus; a field
    // made non-interactable meanwhile notices the loss here and ends its edit.
    if (UiSystem::Of(app()).focused() != &gameObject()) {
        OnFocus(false);
        return;
    }
    // Every key and piece of text of the frame, in the order typed: several may come in one frame.
    for (const KeyEvent& e : InputSystem::InputOf(app()).keyEvents()) {
        if (e.kind == KeyEvent::Kind::Text) {
            Insert(e.text);
        } else if (e.kind == KeyEvent::Kind::Up) {
            continue;
        } else if (e.key == Key::Backspace) {
            EraseLast();
        } else if (e.kind == KeyEvent::Kind::Down && (e.key == Key::Return || e.key == Key::Escape)) {
            // This leads back to OnFocus(false), which raises onEndEdit. Later events of the frame
            // are not read.
            UiSystem::Of(app()).SetFocus(nullptr);
            return;
        }
    }
    blink_ += app().time().unscaledDeltaTime;
}

void TextField::LateUpdate() {
    if (textLabel) {
        std::string shown = displayText();
        // The caret shows for half a second and hides for the next: blink_ 0.3 gives 0 (shown),
        // 0.7 gives 1 (hidden).
        if (focused_ && static_cast<int>(blink_ * 2) % 2 == 0) shown += "|";
        textLabel->richText = false;
        textLabel->SetText(shown);
    }
    if (placeholder) placeholder->gameObject().SetActive(text_.empty() && !focused_);
}

}  // namespace engine
