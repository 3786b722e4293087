/*
 * Turns the text of a UI script into a list of steps, or into one error that names the first bad
 * line. LoadScript reads the file and passes its text to ParseScript, which cuts it into lines,
 * drops comments and blank lines and hands the rest to ParseLine. ParseLine looks the action up in
 * kWords and then takes arguments off the front of the remaining text, so the order of its reads
 * is the action's grammar. An error empties the steps, so a caller gets the whole script or none
 * of it.
 */
#include "app/script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace app {
namespace {

using Kind = ScriptStep::Kind;

// One action's spelling and its kind.
struct Word {
    std::string_view text;
    Kind kind;
};
// Read in both directions: ParseLine goes from word to kind, StepWord from kind to word. A new
// action needs a row here, a case in Usage and in ParseLine, and its word in the "unknown action"
// message, which is written out by hand.
constexpr Word kWords[] = {{"tap", Kind::Tap},
                           {"type", Kind::Type},
                           {"key", Kind::Key},
                           {"hold", Kind::Hold},
                           {"drag", Kind::Drag},
                           {"wait", Kind::Wait},
                           {"wait-for", Kind::WaitFor},
                           {"wait-gone", Kind::WaitGone},
                           {"expect", Kind::Expect},
                           {"expect-uncovered", Kind::ExpectUncovered},
                           {"app-pause", Kind::AppPause},
                           {"app-resume", Kind::AppResume},
                           {"screenshot", Kind::Screenshot},
                           {"quit", Kind::Quit}};

// The usage of each action, shown when its line is malformed.
std::string_view Usage(Kind kind) {
    switch (kind) {
        case Kind::Tap:
            return "tap NAME";
        case Kind::Type:
            return "type NAME TEXT";
        case Kind::Key:
            return "key KEY";
        case Kind::Hold:
            return "hold KEY SECONDS";
        case Kind::Drag:
            return "drag NAME DX DY SECONDS";
        case Kind::Wait:
            return "wait SECONDS";
        case Kind::WaitFor:
            return "wait-for NAME [TIMEOUT]";
        case Kind::WaitGone:
            return "wait-gone NAME [TIMEOUT]";
        case Kind::Expect:
            return "expect NAME TEXT [TIMEOUT] (TEXT in double quotes when it holds blanks)";
        case Kind::ExpectUncovered:
            return "expect-uncovered NAME";
        case Kind::AppPause:
            return "app-pause";
        case Kind::AppResume:
            return "app-resume";
        case Kind::Screenshot:
            return "screenshot FILE.png";
        case Kind::Quit:
            return "quit";
    }
    // Each enumerator has a case above, so only a value outside the enum gets here. Without a
    // default label a compiler can warn when a new kind has no usage text.
    return "";
}

// The carriage return counts as a blank so that files with Windows line ends parse; the newline is
// absent because lines are already cut there.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The result points into the caller's text, as do the words taken from it, so that text must
// outlive them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The next blank-separated word of `rest`, which is advanced past it.
std::string_view NextWord(std::string_view& rest) {
    // From "  hold  W 2" this returns "hold" and leaves "W 2". At the end of the line it returns
    // an empty word, which ParseLine reports as a missing argument.
    rest = Trim(rest);
    size_t end = 0;
    while (end < rest.size() && !IsSpace(rest[end])) ++end;
    std::string_view w = rest.substr(0, end);
    // The remainder is left trimmed, so an empty `rest` means no more words; the checks for an
    // optional time-out and for extra words depend on it.
    rest = Trim(rest.substr(end));
    return w;
}

// A "#" at the start or after a blank begins a comment.
std::string_view StripComment(std::string_view line) {
    // A "#" inside a word is kept: "a#1" stays whole, while "a #1" is cut to "a ".
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || IsSpace(line[i - 1]))) return line.substr(0, i);
    return line;
}

// On false, `out` may still have been written: "2s" stores 2 and is then refused, because only one
// of its two characters was used.
bool ParseNumber(std::string_view w, double& out) {
    if (w.empty()) return false;
    std::string s(w);
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        // stod also reads "inf" and "nan"; the finite check turns them away, so the range checks
        // of the callers never meet a NaN.
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        // stod throws for text that is no number, such as "abc", and for one too large for a
        // double, such as "1e999".
        return false;
    }
}

// Parses one line (comment already removed, not blank) into `step`; returns "" or the problem.
std::string ParseLine(std::string_view rawLine, std::string_view line, ScriptStep& step) {
    // The lambdas below share this cursor by reference, and each takes its argument off the front.
    // They return "" on success, otherwise the message.
    std::string_view rest = line;
    std::string_view word = NextWord(rest);
    const Word* found = nullptr;
    for (const Word& w : kWords)
        if (w.text == word) found = &w;
    if (!found)
        return fmt::format(
            "unknown action \"{}\" (actions: tap, type, key, hold, drag, wait, wait-for, wait-gone, "
            "expect, expect-uncovered, app-pause, app-resume, screenshot, quit)",
            word);
    // Stored before any argument is read, since the usage messages look up the text by this kind.
    step.kind = found->kind;
    auto usage = [&](std::string_view why) { return fmt::format("{}; write: {}", why, Usage(step.kind)); };
    auto name = [&]() -> std::string {
        std::string_view n = NextWord(rest);
        if (n.empty()) return usage("an element name is missing");
        if (!IsElementName(n))
            return fmt::format(
                "\"{}\" is not an element name (screen.element in lower case, such as hud.home)", n);
        step.name = std::string(n);
        return "";
    };
    auto seconds = [&](std::string_view what, double& out) -> std::string {
        std::string_view w = NextWord(rest);
        if (w.empty()) return usage(fmt::format("{} is missing", what));
        if (!ParseNumber(w, out) || out < 0 || out > kMaxScriptSeconds)
            return fmt::format("{} must be a number of seconds from 0 to {:g}, got \"{}\"", what,
                               kMaxScriptSeconds, w);
        return "";
    };
    auto key = [&]() -> std::string {
        std::string_view w = NextWord(rest);
        if (w.empty()) return usage("a key is missing");
        auto k = engine::KeyFromName(w);
        if (!k || *k == engine::Key::Unknown)
            return fmt::format(
                "unknown key \"{}\" (keys: A-Z, 0-9, Space, Enter, Escape, Backspace, Tab, Delete, "
                "Home, End, Left, Right, Up, Down, Shift, Ctrl, Alt, F1-F12)",
                w);
        step.key = *k;
        return "";
    };

    std::string err;
    // A case that ends in break still passes the check for extra words at the bottom; one that
    // returns skips it.
    switch (step.kind) {
        case Kind::Tap:
        case Kind::ExpectUncovered:
            err = name();
            break;
        case Kind::Type: {
            if (!(err = name()).empty()) break;
            // The text runs to the end of the line as written, comment marks included.
            std::string_view after = Trim(rawLine);
            // The two calls skip the action and the element name. For "type chat.input hi # there"
            // the text is "hi # there", though the comment was removed from `line`.
            NextWord(after);
            NextWord(after);
            if (after.empty()) return usage("the text to type is missing");
            step.text = std::string(after);
            // Leaves early because `rest` still holds the typed words, which the check at the
            // bottom would refuse as extra.
            return "";
        }
        case Kind::Key:
            err = key();
            break;
        case Kind::Hold:
            if ((err = key()).empty()) err = seconds("SECONDS", step.seconds);
            break;
        case Kind::Drag: {
            if (!(err = name()).empty()) break;
            // X is read first, then y, and both may be negative: "120 -40" moves 120 pixels right
            // and 40 down, as y points up.
            for (float* axis : {&step.delta.x, &step.delta.y}) {
                std::string_view w = NextWord(rest);
                double v = 0;
                if (w.empty()) return usage("the drag distance is missing");
                if (!ParseNumber(w, v) || std::abs(v) > 100000)
                    return fmt::format("a drag distance must be a number of pixels, got \"{}\"", w);
                *axis = static_cast<float>(v);
            }
            err = seconds("SECONDS", step.seconds);
            break;
        }
        case Kind::Wait:
            err = seconds("SECONDS", step.seconds);
            break;
        case Kind::WaitFor:
        case Kind::WaitGone:
            if (!(err = name()).empty()) break;
            // The default is set first and stays unless the line names a time-out.
            step.seconds = kDefaultWaitForSeconds;
            if (!rest.empty()) {
                err = seconds("TIMEOUT", step.seconds);
                // The shared check lets 0 through, which suits wait, hold and drag, so a time-out
                // of 0 is refused here.
                if (err.empty() && step.seconds <= 0) err = "TIMEOUT must be more than 0 seconds";
            }
            break;
        case Kind::Expect: {
            if (!(err = name()).empty()) break;
            rest = Trim(rest);
            if (rest.empty()) return usage("the expected text is missing");
            if (rest.front() == '"') {
                size_t close = rest.find('"', 1);
                if (close == std::string_view::npos) return usage("the quoted text has no closing \"");
                // For "New game" in quotes followed by 5, the closing quote is at index 9, so 8
                // characters are taken and 5 is left as the time-out. There is no escape, so
                // quoted text cannot hold a double quote.
                step.text = std::string(rest.substr(1, close - 1));
                rest = Trim(rest.substr(close + 1));
                // An empty text is found in every string, so such a step would pass for whatever
                // the element showed.
                if (step.text.empty()) return usage("the expected text is empty");
            } else {
                // Without quotes one word is the text and the next is taken as the time-out: for
                // New game unquoted, the error is that TIMEOUT cannot be "game".
                step.text = std::string(NextWord(rest));
            }
            step.seconds = kDefaultWaitForSeconds;
            if (!rest.empty()) {
                err = seconds("TIMEOUT", step.seconds);
                if (err.empty() && step.seconds <= 0) err = "TIMEOUT must be more than 0 seconds";
            }
            break;
        }
        case Kind::Screenshot: {
            std::string_view f = NextWord(rest);
            if (f.empty()) return usage("the file is missing");
            // Five characters leave at least one before the extension, and testing the size first
            // keeps the subtraction from wrapping around. The comparison is case-sensitive, so
            // ".PNG" is refused.
            if (f.size() < 5 || f.substr(f.size() - 4) != ".png")
                return fmt::format("a screenshot is a PNG file: \"{}\" must end in .png", f);
            step.text = std::string(f);
            break;
        }
        case Kind::AppPause:
        case Kind::AppResume:
        case Kind::Quit:
            break;
    }
    if (!err.empty()) return err;
    // Refuses what the action did not use, such as "now" in "tap hud.home now".
    if (!rest.empty()) return usage(fmt::format("unexpected \"{}\" at the end", rest));
    return "";
}

}  // namespace

bool IsElementName(std::string_view name) {
    int parts = 0;
    size_t start = 0;
    // Runs one past the end, treating the end as a closing dot. "hud.home" closes parts at 3 and
    // 8; "hud." fails at 4, where the second part is empty, and an empty name fails at once.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '.') {
            if (i == start) return false;  // empty part
            ++parts;
            start = i + 1;
            continue;
        }
        char c = name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    // "hud" alone has one part and fails; more than two, as in "a.b.c", are accepted.
    return parts >= 2;
}

std::string_view StepWord(ScriptStep::Kind kind) {
    for (const Word& w : kWords)
        if (w.kind == kind) return w.text;
    return "";
}

Script ParseScript(std::string_view text) {
    Script script;
    int number = 0;
    while (!text.empty() || number == 0) {
        size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++number;
        std::string_view line = Trim(StripComment(raw));
        // Skipped lines have already been counted, so the numbers in messages match those of an
        // editor.
        if (line.empty()) continue;
        ScriptStep step;
        step.line = number;
        if (std::string err = ParseLine(raw, line, step); !err.empty()) {
            script.steps.clear();
            script.error = fmt::format("line {}: {}", number, err);
            return script;
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

Script LoadScript(const std::string& path) {
    // Binary mode hands over line ends unchanged on each platform; IsSpace deals with the carriage
    // returns.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Script s;
        s.error = fmt::format("{}: cannot read the script file", path);
        return s;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Script s = ParseScript(text.str());
    if (!s.error.empty()) s.error = path + ": " + s.error;
    return s;
}

}  // namespace app
