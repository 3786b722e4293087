// The game API's database: SQLite (a file path) or PostgreSQL (a postgresql:// URL) behind one
// small interface. Statements are written once with ?1, ?2 ... parameters, prepared once per
// connection and kept; values are always bound, never spliced into SQL.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace api {

class DatabaseError : public std::runtime_error {
  public:
    explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

enum class Dialect { Sqlite, Postgres };

// True for postgresql:// and postgres:// URLs; anything else is a SQLite file path.
bool IsPostgresUrl(std::string_view url);

struct Blob {
    std::span<const std::uint8_t> bytes;
};
using Param = std::variant<std::nullptr_t, std::int64_t, std::string_view, Blob>;

// The rows of one statement, read forward. A SQLite result holds the connection's kept statement
// until it goes away, so one statement text is not run twice at once on one connection.
class Result {
  public:
    Result() = default;
    Result(Result&& other) noexcept;
    Result& operator=(Result&&) = delete;
    ~Result();

    bool Next();  // moves to the next row; false when there is none
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<std::uint8_t> Blob(int column) const;
    bool IsNull(int column) const;
    std::int64_t affected() const { return affected_; }  // rows changed by an INSERT/UPDATE/DELETE

  private:
    friend class SqliteConnection;
    friend class PostgresConnection;
    sqlite3* sqlite_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool pendingRow_ = false;  // the first row was stepped to already
    pg_result* pg_ = nullptr;
    int row_ = -1;
    std::int64_t affected_ = 0;
    bool owned_ = false;     // a statement of its own, finalized with the result
    bool finished_ = false;  // stepped to its end
};

class Connection {
  public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    // Runs one statement with its parameters, prepared on first use and kept.
    virtual Result Query(const char* sql, std::initializer_list<Param> params = {}) = 0;
    // Runs a script of statements without parameters (schema changes).
    virtual void Exec(std::string_view script) = 0;
    virtual bool Healthy() const = 0;
    // Appended to a SELECT that reads a row about to be changed in a write transaction.
    const char* ForUpdate() const { return dialect() == Dialect::Postgres ? " FOR UPDATE" : ""; }
};

std::unique_ptr<Connection> OpenConnection(const std::string& url);

// A write transaction takes the write lock at once on SQLite (BEGIN IMMEDIATE); on PostgreSQL
// the rows it changes are locked with ForUpdate(). Rolled back unless committed.
class Transaction {
  public:
    Transaction(Connection& connection, bool write);
    ~Transaction();
    void Commit();

  private:
    Connection& connection_;
    bool done_ = false;
};

class ConnectionPool {
  public:
    explicit ConnectionPool(std::string url);

    class Lease {
      public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : pool_(pool), connection_(std::move(connection)) {}
        ~Lease() { pool_.Release(std::move(connection_)); }
        Lease(const Lease&) = delete;
        Connection& operator*() { return *connection_; }
        Connection* operator->() { return connection_.get(); }

      private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> connection_;
    };

    Lease Acquire();
    const std::string& url() const { return url_; }

  private:
    void Release(std::unique_ptr<Connection> connection);

    std::string url_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace api
