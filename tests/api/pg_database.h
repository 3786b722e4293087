// A PostgreSQL database of its own for one test, on the server that the test command starts
// (RF_PG_URL, a postgresql:// URL ending in "/"); dropped when the test ends.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace rftest {

inline std::string PostgresBase() {
    const char* url = std::getenv("RF_PG_URL");
    return url ? url : "";
}

class PgDatabase {
  public:
    PgDatabase() {
        static std::atomic<int> counter{0};
        name_ = "rf_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        Admin("CREATE DATABASE " + name_);
    }
    ~PgDatabase() {
        try {
            Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    PgDatabase(const PgDatabase&) = delete;

    std::string url() const { return PostgresBase() + name_; }

    // The first column of the first row as a number, -1 when there is no row.
    std::int64_t QueryInt(const std::string& sql) const {
        PGconn* c = PQconnectdb(url().c_str());
        PGresult* r = PQexec(c, sql.c_str());
        std::int64_t v = -1;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
            v = std::atoll(PQgetvalue(r, 0, 0));
        PQclear(r);
        PQfinish(c);
        return v;
    }

  private:
    static void Admin(const std::string& sql) {
        PGconn* c = PQconnectdb((PostgresBase() + "postgres").c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("cannot reach the test PostgreSQL server: " + message);
        }
        PGresult* r = PQexec(c, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string message = PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
        if (!ok) throw std::runtime_error(sql + ": " + message);
    }
    std::string name_;
};

}  // namespace rftest
