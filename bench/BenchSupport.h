#pragma once

// What every benchmark needs on its raw libpq connection: stop with the server's message, and
// run a statement keeping the first value of its result.
#include <libpq-fe.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace norva::bench {

[[noreturn]] inline void die(const std::string& what, PGconn* c = nullptr)
{
    std::fprintf(stderr, "%s: %s%s%s\n", program_invocation_short_name, what.c_str(), c ? ": " : "",
                 c ? PQerrorMessage(c) : "");
    std::exit(1);
}

// Runs a statement; the first column of the first row, empty when it returns none.
inline std::string run(PGconn* c, const std::string& sql)
{
    PGresult* r = PQexec(c, sql.c_str());
    const auto st = PQresultStatus(r);
    std::string v = st == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        die(sql, c);
    return v;
}

// Runs a statement with its parameters as text and reads every cell, as a screen reads its rows:
// the milliseconds from sending to the last cell read; the rows in `rows` when given.
inline double readAll(PGconn* c, const std::string& statement, const std::vector<std::string>& values,
                      const std::string& what, int* rows = nullptr)
{
    std::vector<const char*> p;
    for (const auto& v : values)
        p.push_back(v.c_str());
    const auto start = std::chrono::steady_clock::now();
    PGresult* r = PQexecParams(c, statement.c_str(), int(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        die(what, c);
    size_t sink = 0;
    for (int i = 0; i < PQntuples(r); ++i)
        for (int j = 0; j < PQnfields(r); ++j)
            sink += PQgetisnull(r, i, j) ? 0 : std::strlen(PQgetvalue(r, i, j));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (rows)
        *rows = PQntuples(r);
    PQclear(r);
    return sink == size_t(-1) ? 0 : ms;
}

} // namespace norva::bench
