/*
 * Collects counts and timings as they happen and turns them into Prometheus text when asked.
 * Request figures belong to a Metrics object, while database timings are shared by the whole
 * process; each set has its own mutex. Histograms store every observation in one bucket only and
 * are summed into the cumulative form while rendering. Metrics::Render is the full report: its own
 * counters, then the database's, then process figures read from the system at that moment.
 */
#include "api/metrics.h"

#include <fmt/format.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace api {
namespace {

// Upper bounds in seconds. They must stay in ascending order, because the search in Statement
// stops at the first bound that is not exceeded.
constexpr std::array<double, 10> kDbBuckets = {0.0001, 0.00025, 0.0005, 0.001, 0.0025,
                                               0.005,  0.01,    0.025,  0.1,   1};

struct DbCounters {
    std::mutex mutex;
    // One slot more than there are bounds, for statements slower than the last one.
    std::array<std::uint64_t, kDbBuckets.size() + 1> buckets{};
    double sum = 0;
    std::uint64_t count = 0, errors = 0;
};

// A local static is created on first use, and the language makes that safe between threads, so
// statements can be timed from any thread without a set-up step.
DbCounters& Db() {
    static DbCounters counters;
    return counters;
}

// Counts the entries of /proc/self/fd, skipping "." and "..". Reading the folder opens a
// descriptor that is listed too: 12 entries mean 11 open descriptors. Returns 0 where the folder
// cannot be opened.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
        --n;  // the folder's own descriptor
    }
    return n;
}

std::string ProcessText() {
    std::string out;
    long pages = 0, residentPages = 0;
    // The first two fields are total and resident size, counted in pages; they are multiplied by
    // the page size below, so 2500 pages of 4096 bytes give 10240000. If the file cannot be read,
    // both stay 0.
    std::ifstream("/proc/self/statm") >> pages >> residentPages;
    const long page = sysconf(_SC_PAGESIZE);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are added separately: 1.6 s user and 0.7 s system give 1 + 1300000
    // / 1e6 = 2.3.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    out += "# HELP process_resident_memory_bytes Resident memory of the process.\n";
    out += "# TYPE process_resident_memory_bytes gauge\n";
    out += fmt::format("process_resident_memory_bytes {}\n", residentPages * page);
    out += "# HELP process_virtual_memory_bytes Virtual memory of the process.\n";
    out += "# TYPE process_virtual_memory_bytes gauge\n";
    out += fmt::format("process_virtual_memory_bytes {}\n", pages * page);
    out += "# HELP process_open_fds Open file descriptors.\n";
    out += "# TYPE process_open_fds gauge\n";
    out += fmt::format("process_open_fds {}\n", OpenDescriptors());
    out += "# HELP process_max_fds The descriptor limit.\n";
    out += "# TYPE process_max_fds gauge\n";
    out += fmt::format("process_max_fds {}\n", static_cast<std::uint64_t>(limit.rlim_cur));
    out += "# HELP process_cpu_seconds_total User and system CPU time of the process.\n";
    out += "# TYPE process_cpu_seconds_total counter\n";
    out += fmt::format("process_cpu_seconds_total {:.3f}\n", cpu);
    return out;
}

}  // namespace

// Files one statement under the first bound it does not exceed: 0.003 s passes five bounds and
// lands in slot 5 (0.005). A time equal to a bound stays in that bucket, as "le" (less or equal)
// requires. Failed statements are timed as well.
void DatabaseTimings::Statement(double seconds, bool failed) {
    DbCounters& d = Db();
    std::lock_guard lock(d.mutex);
    std::size_t i = 0;
    while (i < kDbBuckets.size() && seconds > kDbBuckets[i]) ++i;
    // After the last bound i equals the number of bounds, which is the extra slot.
    ++d.buckets[i];
    d.sum += seconds;
    ++d.count;
    d.errors += failed;
}

std::string DatabaseTimings::Render() {
    DbCounters& d = Db();
    std::lock_guard lock(d.mutex);
    std::string out;
    out += "# HELP rivetfall_api_db_statement_duration_seconds Time of one database statement.\n";
    out += "# TYPE rivetfall_api_db_statement_duration_seconds histogram\n";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kDbBuckets.size(); ++i) {
        // Each "le" line must include all faster statements: slots 2, 3, 1 are written as 2, 5, 6.
        cumulative += d.buckets[i];
        // Doubled braces are fmt's escape for a literal brace around the label.
        out += fmt::format("rivetfall_api_db_statement_duration_seconds_bucket{{le=\"{}\"}} {}\n",
                           kDbBuckets[i], cumulative);
    }
    // The total equals the sum of all slots, including the extra one, because Statement raises one
    // slot and the count under the same lock.
    out += fmt::format("rivetfall_api_db_statement_duration_seconds_bucket{{le=\"+Inf\"}} {}\n", d.count);
    out += fmt::format("rivetfall_api_db_statement_duration_seconds_sum {}\n", d.sum);
    out += fmt::format("rivetfall_api_db_statement_duration_seconds_count {}\n", d.count);
    out += "# HELP rivetfall_api_db_errors_total Database statements that failed.\n";
    out += "# TYPE rivetfall_api_db_errors_total counter\n";
    out += fmt::format("rivetfall_api_db_errors_total {}\n", d.errors);
    return out;
}

void Metrics::Request(std::string_view event, int status, double seconds) {
    std::lock_guard lock(mutex_);
    // A new pair of event and status starts at 0. Entries are never removed, so event names should
    // come from a small fixed set; each new one adds a line to every report.
    ++requests_[{std::string(event.empty() ? "none" : event), status}];
    std::size_t i = 0;
    while (i < kBuckets.size() && seconds > kBuckets[i]) ++i;
    ++buckets_[i];
    latencySum_ += seconds;
    ++latencyCount_;
}

void Metrics::Refused(std::string_view reason) {
    std::lock_guard lock(mutex_);
    ++refused_[std::string(reason)];
}

// Holds the lock throughout, so the buckets, sum and count of one report agree. Event and reason
// names are written into the labels as they are and must not contain quotes, backslashes or line
// breaks.
std::string Metrics::Render() const {
    std::lock_guard lock(mutex_);
    std::string out;
    out += "# HELP rivetfall_api_requests_total Requests answered, by event and status.\n";
    out += "# TYPE rivetfall_api_requests_total counter\n";
    for (const auto& [key, count] : requests_)
        out += fmt::format("rivetfall_api_requests_total{{event=\"{}\",status=\"{}\"}} {}\n", key.first,
                           key.second, count);
    out += "# HELP rivetfall_api_request_duration_seconds Time from a request's first byte to its answer.\n";
    out += "# TYPE rivetfall_api_request_duration_seconds histogram\n";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        cumulative += buckets_[i];
        out += fmt::format("rivetfall_api_request_duration_seconds_bucket{{le=\"{}\"}} {}\n", kBuckets[i],
                           cumulative);
    }
    out += fmt::format("rivetfall_api_request_duration_seconds_bucket{{le=\"+Inf\"}} {}\n", latencyCount_);
    out += fmt::format("rivetfall_api_request_duration_seconds_sum {}\n", latencySum_);
    out += fmt::format("rivetfall_api_request_duration_seconds_count {}\n", latencyCount_);
    out += "# HELP rivetfall_api_open_connections Connections open now.\n";
    out += "# TYPE rivetfall_api_open_connections gauge\n";
    // This and the queue depth are atomics changed without the mutex, so they may be a moment
    // apart from the counters above.
    out += fmt::format("rivetfall_api_open_connections {}\n", open_.load());
    out += "# HELP rivetfall_api_refused_total Connections and requests refused by a limit, by reason.\n";
    out += "# TYPE rivetfall_api_refused_total counter\n";
    for (const auto& [reason, count] : refused_)
        out += fmt::format("rivetfall_api_refused_total{{reason=\"{}\"}} {}\n", reason, count);
    out += "# HELP rivetfall_api_worker_queue_depth Requests taken and not yet answered by a worker.\n";
    out += "# TYPE rivetfall_api_worker_queue_depth gauge\n";
    out += fmt::format("rivetfall_api_worker_queue_depth {}\n", queued_.load());
    // Takes the database mutex while mutex_ is held. The database side never takes mutex_, and
    // must not start to, or the two could deadlock.
    out += DatabaseTimings::Render();
    out += ProcessText();
    return out;
}

}  // namespace api
