/*
 * Runs the same SQL, written with ?N placeholders, on SQLite and PostgreSQL behind one Connection
 * interface. ConnectionPool leases out an idle or newly opened connection, Transaction brackets
 * the work on it, and Query returns a Result whose Next moves to a row before its columns are
 * read. Connections keep their prepared statements, keyed by SQL text. A SQLite Result steps a
 * live statement and so must not outlive its connection, while a PostgreSQL one holds the complete
 * set of rows. Failed statements surface as DatabaseError.
 */
#include "api/database.h"

#include "api/metrics.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <exception>

namespace api {
namespace {

// Times one statement for the metrics; one that ends by an exception counts as failed.
class StatementTimer {
  public:
    // The count of exceptions in flight is noted at the start, so a statement run while another
    // exception unwinds is not taken for a failure: 1 before and 1 after is a success.
    StatementTimer() : start_(std::chrono::steady_clock::now()), exceptions_(std::uncaught_exceptions()) {}
    ~StatementTimer() {
        DatabaseTimings::Statement(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(),
            std::uncaught_exceptions() > exceptions_);
    }
    // A copy would report the same statement twice.
    StatementTimer(const StatementTimer&) = delete;

  private:
    std::chrono::steady_clock::time_point start_;
    int exceptions_;
};

}  // namespace

bool IsPostgresUrl(std::string_view url) {
    return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

Result::Result(Result&& other) noexcept
    : sqlite_(other.sqlite_),
      stmt_(other.stmt_),
      pendingRow_(other.pendingRow_),
      pg_(other.pg_),
      row_(other.row_),
      affected_(other.affected_),
      owned_(other.owned_),
      finished_(other.finished_) {
    // The source must let go of both handles, or its destructor would reset or free what the new
    // Result is reading.
    other.stmt_ = nullptr;
    other.pg_ = nullptr;
}

Result::~Result() {
    if (stmt_) {
        // A statement made for this Result alone is finalized. A kept one is reset for its next
        // use, and its bindings are cleared because they point into the caller's memory.
        if (owned_) {
            sqlite3_finalize(stmt_);
        } else {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    if (pg_) PQclear(pg_);
}

bool Result::Next() {
    if (pg_) {
        // With 2 rows this returns false once row_ is 1, and row_ stays on the last row.
        if (row_ + 1 >= PQntuples(pg_)) return false;
        ++row_;
        return true;
    }
    if (!stmt_ || finished_) return false;
    // Query has already stepped to the first row; stepping again here would skip it.
    if (pendingRow_) {
        pendingRow_ = false;
        return true;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // Remembered also on failure, since a further sqlite3_step could run the statement again from
    // the start.
    finished_ = true;
    if (rc == SQLITE_DONE) return false;
    throw DatabaseError(std::string("step failed: ") + sqlite3_errmsg(sqlite_));
}

std::int64_t Result::Int(int column) const {
    if (pg_) {
        // NULL reads as 0 here, as it does from sqlite3_column_int64; IsNull tells the two apart.
        if (PQgetisnull(pg_, row_, column)) return 0;
        const char* text = PQgetvalue(pg_, row_, column);
        std::int64_t v = 0;
        // Values arrive as text; when the text does not start with a number, v stays 0.
        std::from_chars(text, text + std::strlen(text), v);
        return v;
    }
    return sqlite3_column_int64(stmt_, column);
}

std::string Result::Text(int column) const {
    if (pg_) return std::string(PQgetvalue(pg_, row_, column), PQgetlength(pg_, row_, column));
    // The text is fetched before its length: the call may convert the value, and
    // sqlite3_column_bytes then gives the size of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

std::vector<std::uint8_t> Result::Blob(int column) const {
    if (pg_) {
        // bytea in text form: "\x" followed by hexadecimal digits.
        const char* text = PQgetvalue(pg_, row_, column);
        const std::size_t length = static_cast<std::size_t>(PQgetlength(pg_, row_, column));
        std::vector<std::uint8_t> out;
        // NULL has length 0 and ends here as an empty vector.
        if (length < 2 || text[0] != '\\' || text[1] != 'x') return out;
        auto nibble = [](char c) -> std::uint8_t {
            // Setting bit 0x20 turns 'F' into 'f', so both cases give 15.
            return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        };
        out.reserve((length - 2) / 2);
        // Two digits make one byte: "4f" gives 4 << 4 | 15, which is 79.
        for (std::size_t i = 2; i + 1 < length; i += 2)
            out.push_back(static_cast<std::uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
        return out;
    }
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL; both become an
    // empty vector.
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

bool Result::IsNull(int column) const {
    if (pg_) return PQgetisnull(pg_, row_, column) != 0;
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

class SqliteConnection final : public Connection {
  public:
    explicit SqliteConnection(const std::string& path) {
        // The database holds password hashes and progress: created readable by the owner only
        // (SQLite gives its -wal and -shm files the same mode).
        if (path != ":memory:" && !path.empty()) {
            // The mode takes effect when the file is created; an existing file keeps its own. A
            // failure is passed over here because sqlite3_open_v2 meets it next and reports it.
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) ::close(fd);
        }
        // NOMUTEX turns off SQLite's locking within a connection, so one thread at a time may use
        // it. The pool supports this by taking a leased connection off the idle list.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            // A failed open can still leave a handle that must be closed; closing a null one does
            // nothing.
            sqlite3_close(db_);
            throw DatabaseError("cannot open the database " + path + ": " + message);
        }
        // A statement that meets another connection's lock waits up to 10 seconds before it fails.
        sqlite3_busy_timeout(db_, 10000);
        // Foreign key enforcement is a setting of the connection, not of the file, so it is
        // switched on at each open.
        Exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
    }
    ~SqliteConnection() override {
        // Statements go first: sqlite3_close refuses to close a connection that still has some.
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }
    bool Healthy() const override { return true; }

    Result Query(const char* sql, std::initializer_list<Param> params) override {
        // Covers prepare, bind and the first step; rows fetched later by Next are not timed.
        const StatementTimer timer;
        Result r;
        r.sqlite_ = db_;
        auto it = statements_.find(sql);
        sqlite3_stmt* stmt = nullptr;
        // A statement still in the middle of its rows cannot be bound again without disturbing its
        // reader. A nested query with the same SQL therefore gets a statement of its own.
        if (it != statements_.end() && !sqlite3_stmt_busy(it->second)) {
            stmt = it->second;
        } else {
            if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
                throw DatabaseError(std::string("prepare failed: ") + sqlite3_errmsg(db_));
            }
            if (it == statements_.end())
                statements_.emplace(sql, stmt);
            else
                r.owned_ = true;  // the kept one is in use by a live result
        }
        // Handed over before binding, so that a throw below still resets or finalizes it through
        // r.
        r.stmt_ = stmt;
        // SQLite numbers parameters from 1, so the first one fills ?1.
        int index = 1;
        for (const Param& p : params) {
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::nullptr_t>(p)) {
                rc = sqlite3_bind_null(stmt, index);
            } else if (auto* i = std::get_if<std::int64_t>(&p)) {
                rc = sqlite3_bind_int64(stmt, index, *i);
            } else if (auto* s = std::get_if<std::string_view>(&p)) {
                // SQLITE_STATIC stores the pointer without copying, so the caller's text and bytes
                // must stay valid while rows are read from the Result.
                rc = sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
            } else {
                static const std::uint8_t kEmpty = 0;
                const auto& b = std::get<api::Blob>(p).bytes;
                // A null pointer would bind NULL, so an empty byte string gets a real address with
                // length 0.
                rc = sqlite3_bind_blob(stmt, index, b.empty() ? &kEmpty : b.data(),
                                       static_cast<int>(b.size()), SQLITE_STATIC);
            }
            if (rc != SQLITE_OK) throw DatabaseError(std::string("bind failed: ") + sqlite3_errmsg(db_));
            ++index;
        }
        // The first step is taken here, so an INSERT or UPDATE runs even if the caller never calls
        // Next.
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            r.pendingRow_ = true;
        } else if (rc == SQLITE_DONE) {
            r.finished_ = true;
            // Read at once, because the next change on this connection overwrites the count.
            r.affected_ = sqlite3_changes(db_);
        } else {
            const std::string message = sqlite3_errmsg(db_);
            throw DatabaseError("step failed: " + message);  // r resets the statement
        }
        return r;
    }

    void Exec(std::string_view script) override {
        char* error = nullptr;
        // sqlite3_exec needs text that ends in a zero byte, which a string_view does not promise.
        const std::string text(script);
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            // SQLite allocated the message, so it is freed here once copied.
            sqlite3_free(error);
            throw DatabaseError(message);
        }
    }

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// ?N placeholders become PostgreSQL's $N.
static std::string PostgresText(const char* sql) {
    std::string out;
    // "id = ?1" becomes "id = $1". Each question mark is replaced, even inside quotes, so the SQL
    // must keep them for placeholders.
    for (const char* p = sql; *p; ++p) out.push_back(*p == '?' ? '$' : *p);
    return out;
}

class PostgresConnection final : public Connection {
  public:
    explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
            // libpq returns a connection object even when connecting fails; it holds the message
            // and must still be released.
            if (conn_) PQfinish(conn_);
            throw DatabaseError("cannot connect to PostgreSQL: " + message);
        }
        PQclear(PQexec(conn_, "SET client_min_messages = warning"));
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    Dialect dialect() const override { return Dialect::Postgres; }
    // Reads the state libpq already knows, without asking the server, so a lost connection shows
    // after a statement has failed on it.
    bool Healthy() const override { return PQstatus(conn_) == CONNECTION_OK; }

    Result Query(const char* sql, std::initializer_list<Param> params) override {
        const StatementTimer timer;
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            // Names run s0, s1, s2 within the connection. Entries are not removed, so the size
            // gives an unused name, and a failed prepare leaves it free for the next try.
            const std::string name = "s" + std::to_string(statements_.size());
            PGresult* prepared = PQprepare(conn_, name.c_str(), PostgresText(sql).c_str(),
                                           static_cast<int>(params.size()), nullptr);
            const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
            // Copied before PQclear, which frees the text it comes from.
            const std::string message = ok ? "" : PQresultErrorMessage(prepared);
            PQclear(prepared);
            if (!ok) throw DatabaseError("prepare failed: " + message);
            it = statements_.emplace(sql, name).first;
        }
        // Numbers travel as text, texts and byte strings in binary form (their raw bytes).
        std::vector<std::string> numbers(params.size());
        // The pointers start as null, and a null parameter matches no branch below, so it stays
        // null and is sent as NULL.
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        std::size_t i = 0;
        for (const Param& p : params) {
            if (auto* n = std::get_if<std::int64_t>(&p)) {
                numbers[i] = std::to_string(*n);
                // The vector got its full size beforehand, so this pointer stays valid until the
                // statement is sent.
                values[i] = numbers[i].c_str();
            } else if (auto* s = std::get_if<std::string_view>(&p)) {
                // A null pointer would be sent as NULL, so a view without data becomes "".
                values[i] = s->data() ? s->data() : "";
                lengths[i] = static_cast<int>(s->size());
                // Format 1 sends the bytes as they are with an explicit length, so the view needs
                // no closing zero.
                formats[i] = 1;
            } else if (auto* b = std::get_if<api::Blob>(&p)) {
                values[i] = b->bytes.empty() ? "" : reinterpret_cast<const char*>(b->bytes.data());
                lengths[i] = static_cast<int>(b->bytes.size());
                formats[i] = 1;
            }
            ++i;
        }
        // The last argument, 0, asks for results as text, which is why Int parses digits and Blob
        // decodes hexadecimal.
        PGresult* res = PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(params.size()),
                                       values.data(), lengths.data(), formats.data(), 0);
        const auto status = PQresultStatus(res);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const std::string message = PQresultErrorMessage(res);
            PQclear(res);
            throw DatabaseError("statement failed: " + message);
        }
        Result r;
        r.pg_ = res;
        const char* affected = PQcmdTuples(res);
        // The count comes as text, "3" for an UPDATE of 3 rows, and is empty for commands that
        // have none.
        if (affected && *affected) r.affected_ = std::atoll(affected);
        return r;
    }

    void Exec(std::string_view script) override {
        // PQexec accepts several statements separated by semicolons, which a prepared statement
        // does not.
        PGresult* res = PQexec(conn_, std::string(script).c_str());
        const auto status = PQresultStatus(res);
        const std::string message = PQresultErrorMessage(res);
        PQclear(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw DatabaseError(message);
    }

  private:
    PGconn* conn_;
    std::unordered_map<std::string, std::string> statements_;
};

std::unique_ptr<Connection> OpenConnection(const std::string& url) {
    if (IsPostgresUrl(url)) return std::make_unique<PostgresConnection>(url);
    // Text without a PostgreSQL prefix is taken as a SQLite path.
    return std::make_unique<SqliteConnection>(url);
}

Transaction::Transaction(Connection& connection, bool write) : connection_(connection) {
    // IMMEDIATE takes SQLite's write lock at the start. A plain BEGIN takes it at the first write,
    // which can fail if another connection has written since this one read. PostgreSQL locks rows
    // instead and needs no such form.
    connection_.Exec(write && connection_.dialect() == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    // Runs when Commit was not reached, for instance because a statement threw. A failing ROLLBACK
    // is swallowed, as an exception leaving a destructor would end the program.
    if (!done_) {
        try {
            connection_.Exec("ROLLBACK");
        } catch (const DatabaseError&) {
        }
    }
}

void Transaction::Commit() {
    connection_.Exec("COMMIT");
    // Set after COMMIT has succeeded, so a failed one is still rolled back by the destructor.
    done_ = true;
}

ConnectionPool::ConnectionPool(std::string url) : url_(std::move(url)) {}

ConnectionPool::Lease ConnectionPool::Acquire() {
    {
        // The lock covers the idle list and is released before a connection is opened, so a slow
        // connect does not hold up other threads.
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    return Lease(*this, OpenConnection(url_));
}

void ConnectionPool::Release(std::unique_ptr<Connection> connection) {
    // SQLite connections report healthy at all times and go back to the list; a PostgreSQL one
    // that lost its server is closed here, and a later Acquire opens another when none is idle.
    if (!connection || !connection->Healthy()) return;  // a broken connection is dropped
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

}  // namespace api
