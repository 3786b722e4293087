/*
 * Works out folder locations from environment variables and the running executable, creating
 * nothing; the content lookup starts at the executable, so the working directory doesn't matter.
 */
#include "engine/core/paths.h"

#include <cstdlib>
#include <filesystem>

namespace engine {
namespace fs = std::filesystem;
namespace {

std::string Home() {
    const char* h = std::getenv("HOME");
    return h ? h : ".";
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, so callers use their fallback.
    return (v && *v) ? v : "";
}

}  // namespace

std::string DefaultDataDir() {
    std::string base = Env("XDG_DATA_HOME");
    if (base.empty()) base = Home() + "/.local/share";
    return base + "/rivetfall";
}

std::string DefaultConfigFile() {
    std::string base = Env("XDG_CONFIG_HOME");
    if (base.empty()) base = Home() + "/.config";
    return base + "/rivetfall/config.toml";
}

std::string ExecutableDir() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : p.parent_path().string();
}

std::string FindContentDir() {
    std::string exe = ExecutableDir();
    if (exe.empty()) return "";
    std::error_code ec;
    for (fs::path candidate : {fs::path(exe) / "content", fs::path(exe) / ".." / "content"}) {
        // An error counts as no folder and the next candidate is tried; the result has its ".."
        // resolved, as in /a/bin/../content giving /a/content.
        if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    return "";
}

}  // namespace engine
