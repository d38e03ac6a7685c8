#pragma once

// What every benchmark needs on its raw libpq connection: stop with the server's message, and
// run a statement keeping the first value of its result.
#include <libpq-fe.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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

} // namespace norva::bench
