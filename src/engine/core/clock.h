#pragma once
// Where the App's time comes from: the steady system clock, or a manual one tests step exactly.
// The date and the time of day come from a WallClock: the system's UTC clock, or a fixed start
// that moves on with a steady clock, so a run can be set to any day and hour.

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary fixed point; never goes backwards.
    virtual double Now() const = 0;
};

class SystemClock final : public Clock {
  public:
    double Now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

class ManualClock final : public Clock {
  public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

  private:
    double now_ = 0;
};

class WallClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual ~WallClock() = default;
    virtual TimePoint UtcNow() const = 0;
};

class SystemWallClock final : public WallClock {
  public:
    TimePoint UtcNow() const override { return std::chrono::system_clock::now(); }
};

// Reads `start` now, and later `start` plus the time `steady` has run since.
class FixedStartWallClock final : public WallClock {
  public:
    FixedStartWallClock(TimePoint start, std::shared_ptr<const Clock> steady)
        : start_(start), steady_(std::move(steady)), at_(steady_->Now()) {}
    TimePoint UtcNow() const override {
        return start_ + std::chrono::duration_cast<TimePoint::duration>(
                            std::chrono::duration<double>(steady_->Now() - at_));
    }

  private:
    TimePoint start_;
    std::shared_ptr<const Clock> steady_;
    double at_;
};

// "YYYY-MM-DDTHH:MM:SSZ" (UTC) as a time point; nullopt for anything else.
inline std::optional<WallClock::TimePoint> ParseUtcTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        used != static_cast<int>(text.size()) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    if (!day.ok()) return std::nullopt;
    return std::chrono::sys_days(day) + std::chrono::hours(h) + std::chrono::minutes(mi) +
           std::chrono::seconds(s);
}

}  // namespace engine
