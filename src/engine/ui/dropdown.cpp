/*
 * Keeps a chosen index and builds the option list as live UI objects each time it opens. A tap
 * toggles Show and Hide; a tap on a row goes through its Button into SetValue and then Hide. list_
 * is both the handle to the open list and the open flag, so whatever closes the list must reset
 * it.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Dropdown::SetValueWithoutNotify(int v) {
    // The empty case is split off because clamp needs its upper bound at or above its lower one,
    // and size 0 would give -1.
    value_ = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int v) {
    int old = value_;
    SetValueWithoutNotify(v);
    // Compares after clamping: with three options, going from 2 to 9 stays at 2 and raises
    // nothing.
    if (value_ != old) onValueChanged.Raise(value_);
}

void Dropdown::OnPointerClick(const PointerEventData&) {
    if (!interactable) return;
    if (isExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    if (list_ || options.empty()) return;
    auto* self = gameObject().GetComponent<RectTransform>();
    float width = self ? self->rect().width : 300;
    list_ = app().CreateObject("Dropdown List", &transform());
    list_->SetLayer(gameObject().layer());
    auto* rt = list_->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 1};
    // Anchored to the bottom edge and hung from its own top, the list is 3 * 64 + 12 = 204 high
    // for three default rows, the 12 being the top and bottom padding.
    rt->sizeDelta = {0, itemHeight * options.size() + 12};
    rt->anchoredPosition = {0, -6};
    // The open list draws and takes taps above everything else on the screen.
    auto* layer = list_->AddComponent<Canvas>();
    layer->overrideSorting = true;
    layer->sortingOrder = kListSortingOrder;
    auto* bg = list_->AddComponent<Image>();
    bg->color = {1, 1, 1, 1};
    bg->cornerRadius = 16;
    bg->shadowSize = 10;
    auto* layout = list_->AddComponent<LayoutGroup>();
    layout->padding = {6, 6, 6, 6};
    layout->controlChildCrossSize = true;
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* row = app().CreateObject("Item " + std::to_string(i), &list_->transform());
        row->SetLayer(gameObject().layer());
        auto* rrt = row->AddComponent<RectTransform>();
        rrt->sizeDelta = {width - 12, itemHeight};
        auto* img = row->AddComponent<Image>();
        img->cornerRadius = 10;
        img->color = static_cast<int>(i) == value_ ? Color{0.86f, 0.92f, 1, 1} : Color{1, 1, 1, 1};
        auto* btn = row->AddComponent<Button>();
        // A named drop-down names its options "name.0", "name.1", ... for scripts.
        if (auto* named = gameObject().GetComponent<ElementName>())
            NameElement(*row, named->name + "." + std::to_string(i));
        // The callback keeps its own copy of the index, as the loop variable is gone when a tap
        // comes.
        int index = static_cast<int>(i);
        btn->onClick.Add([this, index] {
            SetValue(index);
            Hide();
        });
        GameObject* text = app().CreateObject("Label", &row->transform());
        text->SetLayer(gameObject().layer());
        text->AddComponent<RectTransform>()->Stretch();
        auto* label = text->AddComponent<Label>();
        label->SetText(options[i]);
        label->fontSize = itemHeight * 0.45f;
        label->color = {0.2f, 0.24f, 0.32f, 1};
    }
}

void Dropdown::Hide() {
    if (!list_) return;
    app().Destroy(list_);
    list_ = nullptr;
}

void Dropdown::LateUpdate() {
    if (captionLabel && !options.empty()) captionLabel->SetText(options[static_cast<size_t>(value_)]);
}

}  // namespace engine
