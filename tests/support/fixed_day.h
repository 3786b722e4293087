// A fixed date and time for the process runs whose screens depend on the day: the 3rd of a
// month, whose map of the day is the Foundry. The client's device clock and the API server's
// clock (the client's network time) both start there and run on in real time.
#pragma once

#include <string>
#include <vector>

namespace proctest {

inline constexpr const char* kFoundryDay = "2026-03-03T10:00:00Z";

// The client's settings that start its device clock at kFoundryDay.
inline std::vector<std::string> ClientOnFoundryDay() {
    return {"--set", std::string("clock.utc_now=") + kFoundryDay};
}
// The API server's arguments that start its clock at kFoundryDay.
inline std::vector<std::string> ServerOnFoundryDay() {
    return {"--utc-now", kFoundryDay};
}

}  // namespace proctest
