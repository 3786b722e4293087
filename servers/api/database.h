// A small layer over SQLite: connections, prepared statements with bound parameters,
// transactions and a pool of connections shared by the request threads.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace api {

class DatabaseError : public std::runtime_error {
  public:
    explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view value);
    Statement& BindBlob(int index, const std::vector<std::uint8_t>& value);
    Statement& BindNull(int index);
    // True while a row is available; false when done.
    bool Step();
    void Run();  // steps to the end, for statements without rows
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<std::uint8_t> Blob(int column) const;
    bool IsNull(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
  public:
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Exec(std::string_view sql);
    Statement Prepare(std::string_view sql) { return Statement(db_, sql); }
    std::int64_t LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    int Changes() const { return sqlite3_changes(db_); }

  private:
    sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE for writers (the write lock is taken at once, so two writers never read the
// same old value), BEGIN for readers; rolled back unless committed.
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
    explicit ConnectionPool(std::string path);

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

  private:
    void Release(std::unique_ptr<Connection> connection);

    std::string path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace api
