// The UI script language: every action's good forms, and each malformed form refused with its
// line number before anything runs.

#include <gtest/gtest.h>

#include "app/script.h"

using app::ParseScript;
using app::ScriptStep;
using Kind = ScriptStep::Kind;
using engine::Key;

// Gives script texts to ParseScript and compares the steps or the error that come back, without an
// App and without running a step. A good text leaves the error empty and yields one step for each
// action line, and a step's kind decides which of its other fields carry a value. A bad text
// yields an error and no steps at all, so the tests look at the error before they index the steps.
// LoadScript is tried with a file it cannot read, which it reports through the same error field.
TEST(ScriptParser, ReadsEveryActionWithCommentsAndBlankLines) {
    app::Script s = ParseScript(
        "# a match from the HUD\n"
        "\n"
        "tap hud.shield\n"
        "type chat.field good game #1   \n"
        "key Space   # fire\n"
        "hold w 1.5\n"
        "drag hud.move_stick 0 -200 0.75\n"
        "wait 2\n"
        "wait-for hud.aim_stick\n"
        "wait-for menu.play 30\n"
        "app-pause\n"
        "app-resume\n"
        "screenshot out/arena.png\n"
        "   quit\n");
    ASSERT_EQ(s.error, "");
    // Fourteen lines less one comment and one blank line make twelve steps. The assertion ends the
    // test on a wrong count, before t[11] could read past the end.
    ASSERT_EQ(s.steps.size(), 12u);
    const auto& t = s.steps;
    EXPECT_EQ(t[0].kind, Kind::Tap);
    EXPECT_EQ(t[0].name, "hud.shield");
    EXPECT_EQ(t[0].line, 3);
    EXPECT_EQ(t[1].kind, Kind::Type);
    // The "#1" stays because a typed text may hold a "#", while "# fire" after the key action is
    // dropped as a comment. The blanks at the end of the typed line are dropped too.
    EXPECT_EQ(t[1].text, "good game #1") << "the typed text runs to the end of the line";
    EXPECT_EQ(t[2].kind, Kind::Key);
    EXPECT_EQ(t[2].key, Key::Space);
    EXPECT_EQ(t[3].kind, Kind::Hold);
    EXPECT_EQ(t[3].key, Key::W) << "key names ignore case";
    EXPECT_DOUBLE_EQ(t[3].seconds, 1.5);
    EXPECT_EQ(t[4].kind, Kind::Drag);
    // The distance is read as x, then y, and keeps its sign.
    EXPECT_EQ(t[4].delta, glm::vec2(0, -200));
    EXPECT_DOUBLE_EQ(t[4].seconds, 0.75);
    EXPECT_DOUBLE_EQ(t[5].seconds, 2);
    // No time-out was written on this line, so the parser fills in the default; the next step has
    // its own.
    EXPECT_DOUBLE_EQ(t[6].seconds, app::kDefaultWaitForSeconds);
    EXPECT_DOUBLE_EQ(t[7].seconds, 30);
    EXPECT_EQ(t[8].kind, Kind::AppPause);
    EXPECT_EQ(t[9].kind, Kind::AppResume);
    EXPECT_EQ(t[10].text, "out/arena.png");
    EXPECT_EQ(t[11].kind, Kind::Quit);
    EXPECT_EQ(t[11].line, 14);
}

TEST(ScriptParser, KeyNamesAndAliases) {
    struct Case {
        const char* name;
        Key key;
    } cases[] = {{"A", Key::A},          {"z", Key::Z},
                 {"1", Key::Num1},       {"num3", Key::Num3},
                 {"Enter", Key::Return}, {"return", Key::Return},
                 {"Esc", Key::Escape},   {"LEFT", Key::Left},
                 {"Up", Key::Up},        {"Shift", Key::LeftShift},
                 {"F12", Key::F12},      {"Backspace", Key::Backspace}};
    for (const Case& c : cases) {
        // The text has no line break at its end, so this also shows that the last line of a script
        // needs none.
        app::Script s = ParseScript(std::string("key ") + c.name);
        ASSERT_EQ(s.error, "") << c.name;
        EXPECT_EQ(s.steps[0].key, c.key) << c.name;
        // The trip starts from the key and not from the alias: "Esc" gives Key::Escape, whose own
        // name must lead back to Key::Escape.
        EXPECT_EQ(engine::KeyFromName(engine::KeyName(c.key)), c.key) << "names read back";
    }
}

TEST(ScriptParser, RefusesEachMalformedLineWithItsNumberAndRunsNothing) {
    struct Case {
        // Action names are matched by case, unlike key names, so "Tap" is refused. A number must
        // fill its whole word ("1s" fails) and lie in range. The nan case matters because nan
        // compares false with both bounds, so testing only for "below 0" or "above 3600" would let
        // it through. Zero lies inside the range for seconds but is refused as a time-out.
        const char* line;
        const char* says;  // part of the message
    } cases[] = {
        {"press hud.home", "unknown action \"press\""},
        {"Tap hud.home", "unknown action \"Tap\""},
        {"tap", "an element name is missing; write: tap NAME"},
        {"tap Hud.Home", "is not an element name"},
        {"tap home", "is not an element name"},
        {"tap hud..home", "is not an element name"},
        {"tap hud.home now", "unexpected \"now\" at the end"},
        {"type chat.field", "the text to type is missing"},
        {"key", "a key is missing"},
        {"key Spacebar", "unknown key \"Spacebar\""},
        {"key W S", "unexpected \"S\""},
        {"hold W", "SECONDS is missing"},
        {"hold W soon", "must be a number of seconds from 0 to 3600, got \"soon\""},
        {"hold W -1", "from 0 to 3600"},
        {"hold W 1e9", "from 0 to 3600"},
        {"hold W nan", "from 0 to 3600"},
        {"hold W 1s", "got \"1s\""},
        {"drag hud.move_stick 10", "the drag distance is missing"},
        {"drag hud.move_stick ten 0 1", "a drag distance must be a number of pixels, got \"ten\""},
        {"drag hud.move_stick 0 10", "SECONDS is missing"},
        {"wait", "SECONDS is missing"},
        {"wait 1 2", "unexpected \"2\""},
        {"wait-for", "an element name is missing"},
        {"wait-for hud.home 0", "TIMEOUT must be more than 0 seconds"},
        {"wait-for hud.home later", "TIMEOUT must be a number of seconds"},
        {"wait-gone", "an element name is missing"},
        {"wait-gone share.loading 0", "TIMEOUT must be more than 0 seconds"},
        {"expect hud.tokens", "the expected text is missing"},
        {"expect hud.tokens \"1 090", "no closing"},
        {"expect hud.tokens \"\"", "the expected text is empty"},
        {"expect hud.tokens 90 soon", "TIMEOUT must be a number of seconds"},
        {"expect hud.tokens 90 5 6", "unexpected \"6\""},
        {"app-pause now", "write: app-pause"},
        {"screenshot", "the file is missing"},
        {"screenshot shot.jpg", "must end in .png"},
        {"quit 0", "unexpected \"0\""},
    };
    for (const Case& c : cases) {
        // The bad line comes third, after a good step and a comment. An empty step list therefore
        // shows that steps already read are thrown away, and the number 3 shows that comment lines
        // are counted.
        app::Script s = ParseScript(std::string("wait 1\n# fine so far\n") + c.line + "\nquit\n");
        EXPECT_TRUE(s.steps.empty()) << c.line << ": nothing of a bad script runs";
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the line number.
        EXPECT_EQ(s.error.rfind("line 3: ", 0), 0u) << c.line << " -> " << s.error;
        EXPECT_NE(s.error.find(c.says), std::string::npos) << c.line << " -> " << s.error;
    }
}

TEST(ScriptParser, ExpectTakesOneWordOrAQuotedTextAndAnOptionalTimeOut) {
    app::Script s = ParseScript(
        "expect hud.tokens 1,090\n"
        "expect dialog.message \"Connection lost\" 20\n"
        "expect hud.kills \"3 \"\n");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].kind, Kind::Expect);
    EXPECT_EQ(s.steps[0].name, "hud.tokens");
    // Without quotes the text ends at the first blank; a comma does not end it.
    EXPECT_EQ(s.steps[0].text, "1,090");
    EXPECT_DOUBLE_EQ(s.steps[0].seconds, app::kDefaultWaitForSeconds);
    // The quotes only mark the ends and are not part of the text. The number after the closing
    // quote is the time-out.
    EXPECT_EQ(s.steps[1].text, "Connection lost");
    EXPECT_DOUBLE_EQ(s.steps[1].seconds, 20);
    EXPECT_EQ(s.steps[2].text, "3 ") << "blanks inside the quotes are kept";
}

TEST(ScriptParser, EmptyTextAndAMissingFile) {
    // An empty script is valid and simply has no steps; it is not an error.
    EXPECT_EQ(ParseScript("").error, "");
    EXPECT_TRUE(ParseScript("\n# only comments\n\n").steps.empty());
    // A file that cannot be read comes back as a Script with its error set, the same way as a
    // malformed line.
    app::Script missing = app::LoadScript("/nonexistent/s.txt");
    EXPECT_NE(missing.error.find("/nonexistent/s.txt: cannot read"), std::string::npos) << missing.error;
}
