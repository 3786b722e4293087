// A log file the relay can reopen on SIGHUP, so log rotation never loses the relay's lines.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

namespace relay {

class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    // Opens (appends to) `path`; throws std::runtime_error when it cannot.
    explicit LogFileSink(std::string path);
    ~LogFileSink() override;
    // Closes the file and opens `path` again (a rotated file is left behind); false when it cannot.
    bool Reopen();

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

}  // namespace relay
