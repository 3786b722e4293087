/*
 * Appends formatted log lines to one file and can swap in a freshly opened one while other threads
 * keep logging.
 */
#include "log_file_sink.h"

#include <stdexcept>

namespace relay {

LogFileSink::LogFileSink(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) throw std::runtime_error("cannot open log file " + path_);
}

LogFileSink::~LogFileSink() {
    if (file_) std::fclose(file_);
}

bool LogFileSink::Reopen() {
    // The mutex base_sink also holds around sink_it_ and flush_, so no line is written to a FILE
    // being closed here.
    std::lock_guard<std::mutex> lock(mutex_);
    std::FILE* next = std::fopen(path_.c_str(), "a");
    // Without a new file the old one stays in use: nothing is lost.
    if (!next) return false;
    if (file_) std::fclose(file_);
    file_ = next;
    return true;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    std::fwrite(line.data(), 1, line.size(), file_);
}

void LogFileSink::flush_() {
    std::fflush(file_);
}

}  // namespace relay
