#pragma once

#include <QByteArray>

namespace norva::db {

class Connection;

// The one way to run a unit of work on a connection: it succeeds whole or leaves nothing.
// Inside an open transaction the unit joins it as a savepoint; otherwise it owns a transaction
// of its own. commit() keeps the work (RELEASE SAVEPOINT, or COMMIT of its own transaction);
// a scope left without commit(), by an exception or an early return, undoes it (ROLLBACK TO
// SAVEPOINT, or ROLLBACK), and the caller's transaction goes on.
//
//     db::TransactionScope tx(connection);
//     ... statements ...
//     tx.commit();
class TransactionScope {
public:
    explicit TransactionScope(Connection& c);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    // Keeps the work. Throws when the server refuses (the unit is then undone).
    void commit();
    // Undoes the work now (the destructor does it otherwise). Never throws for a lost connection.
    void rollback();

    // True when the scope began the transaction (no transaction was open).
    bool ownsTransaction() const { return savepoint_.isEmpty(); }
    bool open() const { return open_; }

private:
    bool finish(); // ends the scope; true when a transaction is left for it to end

    Connection& c_;
    QByteArray savepoint_; // empty when the scope owns the transaction
    bool open_ = true;
};

} // namespace norva::db
