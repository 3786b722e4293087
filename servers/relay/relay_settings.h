// Settings of rivetfall-relay: regions and their addresses, application id, limits.
// Read from an optional TOML file, then overridden by the command line.
#pragma once

#include <string>
#include <vector>

#include "net/relay_core.h"

namespace relay {

struct RegionBinding {
    std::string code;
    std::string address;  // "host:port"; port 0 picks a free one
};

struct RelaySettings {
    std::vector<RegionBinding> regions;
    net::RelayConfig core;  // everything but the region list
    size_t maxPeersPerHost = 4095;
    double tickSeconds = 0.1;
    double sendWindowSeconds = 0;  // how long a recipient's output may wait to share a datagram
    std::string logLevel = "info", logFormat = "text";
    std::string admin;          // HOST:PORT of /healthz and /metrics; empty: none
    double statsSeconds = 60;   // between two statistics lines
    std::string listing;        // redis://HOST:PORT shared by the region's processes; empty: in memory
    double leaseSeconds = 3;    // a silent process's rooms leave the listing after this
    std::string advertiseHost;  // the host name clients reach this process at (default: the bound one)
    std::string logFile;        // empty: standard error; reopened on SIGHUP
    // Hosts per address, each on its own thread and port, sharing the address's port through the
    // kernel and joined through the listing (the process's own table when there is no Redis).
    int workers = 1;
};

// The embedded default: one local relay serving "eu", "asia" and "us".
RelaySettings DefaultSettings();
// Parses argv (and the file named by --config). Throws std::runtime_error with a clear message;
// returns false when the command line asked only for help.
bool ParseSettings(int argc, char** argv, RelaySettings& out, std::string& helpText);
void LoadSettingsFile(const std::string& path, RelaySettings& out);

}  // namespace relay
