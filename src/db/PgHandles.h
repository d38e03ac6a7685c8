#pragma once

// Who frees each libpq object, in one place for the db layer and the tools: an owned
// connection is finished when it goes, an adopted one (the host's) never is, and a result is
// cleared when it goes. Header only, libpq only: norva-db and norva-host use it without the
// rest of the db layer.

#include <libpq-fe.h>

#include <memory>

namespace norva::pg {

struct ResultDeleter {
    void operator()(PGresult* r) const noexcept { PQclear(r); }
};
// A result, cleared when it goes.
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter {
    void operator()(PGconn* c) const noexcept { PQfinish(c); }
};
// A connection of our own, finished when it goes (also one whose connecting failed: libpq
// wants PQfinish for that too).
using OwnedConn = std::unique_ptr<PGconn, ConnDeleter>;

// A connection someone else owns (the host's, adopted by the module): used, never finished.
class BorrowedConn {
public:
    BorrowedConn() = default;
    explicit BorrowedConn(PGconn* c) noexcept
        : c_(c)
    {
    }
    PGconn* get() const noexcept { return c_; }
    explicit operator bool() const noexcept { return c_ != nullptr; }
    // Forgets the handle; the owner keeps it open.
    void release() noexcept { c_ = nullptr; }

private:
    PGconn* c_ = nullptr;
};

// True when libpq can read the connection string. libpq's message for one it cannot read quotes
// a piece of it, which may be a password: callers show a message of their own instead.
inline bool connInfoReadable(const char* conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo, &error);
    PQfreemem(error);
    if (!options)
        return false;
    PQconninfoFree(options);
    return true;
}

} // namespace norva::pg
