/*
 * Plays a parsed script against the running App through its simulated pointer and keyboard. At the
 * end of each frame OnPhase calls Run for the current step; Run does one frame's share and answers
 * Pending or Done, while stage_ and started_ carry the step's progress to the next frame. Taps and
 * drags first ask Reach for a pixel where the element really takes input, and the waiting and
 * expecting steps look at the UI again each frame until their time-out. The first failure goes
 * through Fail, which reports it and quits the App, and no later step runs.
 */
#include "app/script_runner.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "engine/core/app.h"
#include "engine/input/input_system.h"
#include "engine/render/presentation.h"
#include "engine/render/render_system.h"
#include "engine/ui/element_name.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/window/window.h"

namespace app {
namespace {

using Kind = ScriptStep::Kind;

// How long a desktop window may take to report that it was minimised or restored before the
// App is paused or resumed directly (window systems without minimising never report it).
constexpr double kWindowReportSeconds = 1.0;

// Added to failure messages, so a misspelt name can be compared with what was on the screen at
// that moment.
std::string ShownNames(engine::App& app) {
    std::vector<std::string> names = engine::ActiveElementNames(app);
    if (names.empty()) return "no named element is shown";
    return "shown now: " + fmt::format("{}", fmt::join(names, ", "));
}

// What a reader sees of the element: the plain text of every shown label in it, in tree order.
std::string VisibleText(engine::GameObject& go) {
    std::string out;
    for (engine::Label* label : go.GetComponentsInChildren<engine::Label>()) {
        // A label that is switched off must not count, or expect could pass on text nobody sees.
        if (!label->isActiveAndEnabled()) continue;
        std::string text = label->plainText();
        if (text.empty()) continue;
        // Labels are joined by one blank, so two labels "Play" and "Online" read "Play Online",
        // and an expected text may span both.
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

// The element's own name, or the object's name when it has none.
std::string Describe(engine::GameObject& go) {
    if (auto* n = go.GetComponent<engine::ElementName>()) return n->name;
    return "\"" + go.name() + "\"";
}

// The shown named elements that `cover` hides from a tap somewhere: points where, were `cover`
// not there, the tap would reach the element. Empty when `cover` is not shown.
std::vector<std::string> HiddenUnder(engine::App& app, engine::GameObject* cover) {
    std::vector<std::string> hidden;
    auto* coverRect = cover ? cover->GetComponent<engine::RectTransform>() : nullptr;
    if (!coverRect || !cover->activeInHierarchy()) return hidden;
    engine::UiSystem& ui = engine::UiSystem::Of(app);
    // The bounds are left, bottom, right and top in x, y, z and w, as the overlap below takes the
    // larger of the first two and the smaller of the last two.
    const glm::vec4 c = coverRect->screenBounds();
    constexpr int kSamples = 6;  // a grid of points on each axis of the overlap
    for (const std::string& name : engine::ActiveElementNames(app)) {
        engine::GameObject* go = engine::FindElement(app, name);
        // The cover's own parts and the containers it sits in are left out: neither counts as
        // something it hides.
        if (!go || go->transform().IsChildOf(&cover->transform()) ||
            cover->transform().IsChildOf(&go->transform()))
            continue;
        auto* rt = go->GetComponent<engine::RectTransform>();
        if (!rt) continue;
        const glm::vec4 e = rt->screenBounds();
        const glm::vec4 o{std::max(e.x, c.x), std::max(e.y, c.y), std::min(e.z, c.z), std::min(e.w, c.w)};
        // Rectangles that are apart or only share an edge have no overlap to sample.
        if (o.z <= o.x || o.w <= o.y) continue;
        bool under = false;
        for (int i = 0; i < kSamples * kSamples && !under; ++i) {
            // The points are the centres of a 6 by 6 grid: across an overlap 60 pixels wide they
            // lie at 5, 15 and so on to 55. Point 7 is column 1, row 1.
            const glm::vec2 p{o.x + (o.z - o.x) * (static_cast<float>(i % kSamples) + 0.5f) / kSamples,
                              o.y + (o.w - o.y) * (static_cast<float>(i / kSamples) + 0.5f) / kSamples};
            // The first ray leaves the cover out and asks whether the element would get the tap at
            // all. A point where something else would take it says nothing about the cover.
            engine::GameObject* beneath = ui.Raycast(p, cover);
            if (!beneath || !beneath->transform().IsChildOf(&go->transform())) continue;
            engine::GameObject* top = ui.Raycast(p);
            // The second ray sees the screen as it is. If the cover lies beneath the element, this
            // ray meets the element and the point does not count.
            under = top && top->transform().IsChildOf(&cover->transform());
        }
        if (under) hidden.push_back(name);
    }
    return hidden;
}

}  // namespace

ScriptRunner::ScriptRunner(engine::App& app, std::vector<ScriptStep> steps, std::string source)
    : app_(app), steps_(std::move(steps)), source_(std::move(source)) {}

// Step lengths and time-outs are measured with this, not by counting frames.
double ScriptRunner::Now() const {
    return app_.time().realtimeSinceStartup;
}

void ScriptRunner::OnPhase(engine::Phase phase) {
    // At the end of a frame the UI has been laid out for it, so rectangles and raycasts are current.
    if (phase != engine::Phase::FrameEnd || failed_) return;
    // Several steps may finish in one frame, such as an expect that already holds followed by the
    // press of a tap. The first Pending ends the work for this frame.
    while (!done() && !app_.lifecycle().quitRequested) {
        // Stage 0 marks a step's first call. A step that answers Pending must have left stage 0,
        // or its start time would be set anew each frame and its time-out would never come.
        if (stage_ == 0) started_ = Now();
        if (Run(steps_[next_]) == Tick::Pending) return;
        // Run answers Done after a failure too, so this check has to come before the step is
        // counted as finished.
        if (failed_) return;
        ++next_;
        stage_ = 0;
        if (done()) app_.events().Emit("script_done", {{"steps", steps_.size()}});
    }
}

// Only records the failure and asks the App to quit; it does not leave the step, so Run must still
// return after calling it.
void ScriptRunner::Fail(const ScriptStep& step, const std::string& why) {
    failed_ = true;
    error_ = fmt::format("{}: line {}: {}", source_, step.line, why);
    std::fprintf(stderr, "rivetfall: %s\n", error_.c_str());
    app_.events().Emit("script_failed",
                       {{"line", step.line}, {"action", StepWord(step.kind)}, {"message", why}});
    app_.Quit();
}

// Returns "" and the pixel to press, or the reason a tap would miss. The checks go from the name
// to the screen, so the message gives the first thing that is wrong.
std::string ScriptRunner::Reach(const std::string& name, glm::vec2& pixel) {
    engine::GameObject* go = engine::FindElement(app_, name);
    if (!go) return fmt::format("no element is named {} ({})", name, ShownNames(app_));
    if (!go->activeInHierarchy()) return fmt::format("{} is not shown ({})", name, ShownNames(app_));
    auto* rt = go->GetComponent<engine::RectTransform>();
    if (!rt) return fmt::format("{} is not a UI element", name);
    glm::vec4 b = rt->screenBounds();
    if (b.z <= b.x || b.w <= b.y) return fmt::format("{} has no area on the screen", name);
    // Only the centre is tried: bounds of 100, 40, 300, 80 give pixel 200, 60. An element whose
    // centre is covered is refused even if an edge is free.
    pixel = {(b.x + b.z) / 2, (b.y + b.w) / 2};
    engine::GameObject* hit = engine::UiSystem::Of(app_).Raycast(pixel);
    if (!hit) return fmt::format("{} takes no taps (nothing there is interactable)", name);
    // The tap reaches the element when the topmost target is the element, a part of it, or the
    // control it is a part of.
    if (!hit->transform().IsChildOf(&go->transform()) && !go->transform().IsChildOf(&hit->transform()))
        return fmt::format("{} is covered by {}", name, Describe(*hit));
    return "";
}

// Does this frame's share of the step. Pending asks for another call next frame; Done ends the
// step, whether it succeeded or failed.
ScriptRunner::Tick ScriptRunner::Run(const ScriptStep& step) {
    engine::Input& input = engine::InputSystem::InputOf(app_);
    const double elapsed = Now() - started_;
    switch (step.kind) {
        case Kind::Tap:
        case Kind::Type:
            // Press, release over the element (one frame each), then for `type` the text.
            if (stage_ == 0) {
                if (std::string why = Reach(step.name, from_); !why.empty()) {
                    Fail(step, fmt::format("{} {}: {}", StepWord(step.kind), step.name, why));
                    return Tick::Done;
                }
                // The pixel is kept in from_, so the release lands where the press did even if the
                // element has moved in between.
                input.PointerDown(kScriptPointer, from_);
            } else if (stage_ == 1) {
                input.PointerUp(kScriptPointer, from_);
            } else if (stage_ == 2 && step.kind == Kind::Type) {
                // Sent a frame after the release, so the UI has had the press and the release to
                // handle before the text comes.
                input.TypeText(step.text);
            } else {
                return Tick::Done;
            }
            // A tap pressed in frame 10 is released in 11 and done in 12, where the next step can
            // already begin; type sends its text in 12 and is done in 13.
            ++stage_;
            return Tick::Pending;
        case Kind::Key:
            // Down and up go out in different frames, so the key is held across a frame boundary
            // instead of being pressed and released at once.
            if (stage_ == 0)
                input.KeyDown(step.key);
            else if (stage_ == 1)
                input.KeyUp(step.key);
            else
                return Tick::Done;
            ++stage_;
            return Tick::Pending;
        case Kind::Hold:
            if (stage_ == 0) {
                input.KeyDown(step.key);
                stage_ = 1;
                return Tick::Pending;
            }
            if (stage_ == 1) {
                // Checked from the second call on, so even a hold of 0 seconds keeps the key down
                // until the next frame.
                if (elapsed < step.seconds) return Tick::Pending;
                input.KeyUp(step.key);
                // One more frame passes after the release before the next step starts.
                stage_ = 2;
                return Tick::Pending;
            }
            return Tick::Done;
        case Kind::Drag: {
            if (stage_ == 0) {
                if (std::string why = Reach(step.name, from_); !why.empty()) {
                    Fail(step, fmt::format("drag {}: {}", step.name, why));
                    return Tick::Done;
                }
                input.PointerDown(kScriptPointer, from_);
                stage_ = 1;
                return Tick::Pending;
            }
            if (stage_ == 1) {
                // The share of the way covered so far: 0.25 s into a drag of 0.5 s it is 0.5, so a
                // 120-pixel drag stands at 60. The cap at 1 stops a long frame from overshooting,
                // and a drag of 0 seconds goes to its end in one move without dividing by zero.
                float share =
                    step.seconds > 0 ? static_cast<float>(std::min(1.0, elapsed / step.seconds)) : 1.0f;
                input.PointerMove(kScriptPointer, from_ + step.delta * share);
                // The pointer reaches the end in one frame and is released in the next, so the
                // last move is delivered before the release.
                if (share >= 1) stage_ = 2;
                return Tick::Pending;
            }
            if (stage_ == 2) {
                input.PointerUp(kScriptPointer, from_ + step.delta);
                stage_ = 3;
                return Tick::Pending;
            }
            return Tick::Done;
        }
        case Kind::Wait:
            // Leaving stage 0 keeps started_ from being reset next frame; the other waiting steps
            // do the same.
            stage_ = 1;
            return elapsed < step.seconds ? Tick::Pending : Tick::Done;
        case Kind::WaitFor: {
            stage_ = 1;
            engine::GameObject* go = engine::FindElement(app_, step.name);
            // Looked at before the time-out, so an element that appears in the very frame the time
            // runs out still passes.
            if (go && go->activeInHierarchy()) return Tick::Done;
            if (elapsed < step.seconds) return Tick::Pending;
            Fail(step, fmt::format("wait-for {}: not shown after {:g} s ({})", step.name, step.seconds,
                                   ShownNames(app_)));
            return Tick::Done;
        }
        case Kind::WaitGone: {
            stage_ = 1;
            engine::GameObject* go = engine::FindElement(app_, step.name);
            // Destroyed and hidden both count as gone, and so does a name that no element has,
            // which passes at once.
            if (!go || !go->activeInHierarchy()) return Tick::Done;
            if (elapsed < step.seconds) return Tick::Pending;
            Fail(step, fmt::format("wait-gone {}: still shown after {:g} s ({})", step.name, step.seconds,
                                   ShownNames(app_)));
            return Tick::Done;
        }
        case Kind::Expect: {
            stage_ = 1;
            engine::GameObject* go = engine::FindElement(app_, step.name);
            bool shown = go && go->activeInHierarchy();
            std::string seen = shown ? VisibleText(*go) : "";
            // Part of the text is enough: expecting "Score 1" also passes on "Score 10". The label
            // is read again each frame, so text that changes late is still caught.
            if (shown && seen.find(step.text) != std::string::npos) return Tick::Done;
            if (elapsed < step.seconds) return Tick::Pending;
            // The two messages tell an element that was not on the screen at the deadline from one
            // that showed other text.
            if (!shown)
                Fail(step, fmt::format("expect {} \"{}\": the element is not shown after {:g} s ({})",
                                       step.name, step.text, step.seconds, ShownNames(app_)));
            else
                Fail(step, fmt::format("expect {} \"{}\": after {:g} s it reads \"{}\"", step.name, step.text,
                                       step.seconds, seen));
            return Tick::Done;
        }
        case Kind::ExpectUncovered: {
            // Judges the current frame only, with no time-out, so a script has to wait for the
            // element first. One that is not shown covers nothing and passes.
            std::vector<std::string> hidden = HiddenUnder(app_, engine::FindElement(app_, step.name));
            if (!hidden.empty())
                Fail(step,
                     fmt::format("expect-uncovered {}: it lies over {}", step.name, fmt::join(hidden, ", ")));
            return Tick::Done;
        }
        case Kind::AppPause:
        case Kind::AppResume: {
            bool pause = step.kind == Kind::AppPause;
            engine::Window* window = engine::WindowOf(app_);
            // With a window the pause goes the way a player causes it, by minimising or restoring,
            // and the step then waits for the App to follow. Without one the App is paused or
            // resumed directly, within this frame.
            if (stage_ == 0) {
                stage_ = 1;
                if (window) {
                    window->Minimize(pause);
                    return Tick::Pending;
                }
                app_.SetPaused(pause);
                return Tick::Done;
            }
            // The window's report is seen through the App's own paused flag, so the step ends once
            // the App has really changed state.
            if (app_.lifecycle().paused == pause) return Tick::Done;
            if (elapsed < kWindowReportSeconds) return Tick::Pending;
            app_.log().Warning(
                "the window system did not report the window minimised or restored; "
                "pausing or resuming the App directly");
            app_.SetPaused(pause);
            return Tick::Done;
        }
        case Kind::Screenshot: {
            engine::RenderSystem* render = engine::RenderSystemOf(app_);
            if (!render) {
                Fail(step,
                     "screenshot: no renderer is running (it needs OpenGL 3.3; headless runs draw "
                     "off-screen only when the script was given at start)");
                return Tick::Done;
            }
            if (stage_ == 0) {
                // This frame is at its end, so the picture is asked for in the next one. The step
                // stays pending until then, which keeps later steps from changing the screen
                // first.
                render->RequestScreenshot(step.text, app_.time().frameCount + 1, false);
                stage_ = 1;
                return Tick::Pending;
            }
            if (!render->screenshotDone()) return Tick::Pending;
            // Read only after the request is done, since done covers a failed picture as well as a
            // written one.
            if (!render->screenshotError().empty()) {
                Fail(step, "screenshot: " + render->screenshotError());
                return Tick::Done;
            }
            // Emitted only on success, so whoever reads the events can take it that the picture
            // was made.
            app_.events().Emit("screenshot", {{"file", step.text}});
            return Tick::Done;
        }
        case Kind::Quit:
            app_.Quit();
            return Tick::Done;
    }
    return Tick::Done;
}

}  // namespace app
