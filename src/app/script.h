#pragma once
// The client's UI script (--script FILE): one action a line, read whole and checked before any
// of it runs. The language is described in docs/elements.md.

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/key.h"

namespace app {

struct ScriptStep {
    enum class Kind {
        Tap,
        Type,
        Key,
        Hold,
        Drag,
        Wait,
        WaitFor,
        WaitGone,
        Expect,
        ExpectUncovered,
        AppPause,
        AppResume,
        Screenshot,
        Quit
    };
    Kind kind = Kind::Quit;
    int line = 0;      // 1-based line of the script file
    std::string name;  // element name (tap, type, drag, wait-for, wait-gone, expect, expect-uncovered)
    std::string text;  // typed text, the expected text, or the screenshot file
    engine::Key key = engine::Key::Unknown;
    double seconds = 0;     // hold, drag and wait length; wait-for, wait-gone and expect time-out
    glm::vec2 delta{0, 0};  // drag distance in screen pixels (x right, y up)
};

struct Script {
    std::vector<ScriptStep> steps;
    std::string error;  // "line N: ..." for the first malformed line; empty when the whole text is good
};

// How long wait-for, wait-gone and expect wait when the line names no time-out.
inline constexpr double kDefaultWaitForSeconds = 10;
// The longest wait, hold or drag a line may ask for.
inline constexpr double kMaxScriptSeconds = 3600;

Script ParseScript(std::string_view text);
// Reads and parses a file; errors name the file ("s.txt: line 3: ...").
Script LoadScript(const std::string& path);
// Is this a well-formed element name: "screen.element" in lower case (letters, digits, "_", "-")?
bool IsElementName(std::string_view name);
// The action's word as a script writes it ("wait-for").
std::string_view StepWord(ScriptStep::Kind kind);

}  // namespace app
