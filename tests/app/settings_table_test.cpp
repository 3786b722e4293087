// The client's table of declared settings: its defaults are values of their own kinds, and every
// setting the code reads by name is declared (else a settings file could not set it).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "app/client_settings.h"
#include "engine/core/settings.h"

TEST(ClientSettingsTable, DefaultsAreValuesOfTheirOwnKindAndRange) {
    engine::Settings s;
    app::DeclareClientSettings(s);
    ASSERT_FALSE(s.declared().empty());
    for (const auto& spec : s.declared()) {
        EXPECT_EQ(spec.Check(spec.defaultValue), "") << spec.key;
        EXPECT_FALSE(spec.help.empty()) << spec.key;
    }
}

TEST(ClientSettingsTable, EverySettingTheCodeReadsByNameIsDeclared) {
    engine::Settings s;
    app::DeclareClientSettings(s);
    const char* root = std::getenv("RF_SOURCE_DIR");
    ASSERT_TRUE(root);
    std::regex read(
        R"re(\.\s*(?:GetString|GetBool|GetInt|GetDouble|Has)\(\s*"([a-z0-9_]+(?:\.[a-z0-9_]+)+)")re");
    std::set<std::string> missing;
    int found = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(std::string(root) + "/src")) {
        if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h"))
            continue;
        std::ifstream in(e.path());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        for (std::sregex_iterator m(text.begin(), text.end(), read), end; m != end; ++m) {
            ++found;
            if (!s.Spec((*m)[1].str()))
                missing.insert((*m)[1].str() + " (" + e.path().filename().string() + ")");
        }
    }
    EXPECT_GT(found, 10);
    for (const auto& k : missing) ADD_FAILURE() << "not declared in src/app/client_settings.cpp: " << k;
}
