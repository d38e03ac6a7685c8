#include "db/TransactionScope.h"

#include "db/Connection.h"

#include <QtGlobal>

namespace norva::db {

TransactionScope::TransactionScope(Connection& c)
    : c_(c)
{
    c_.ensureOpen();
    if (c_.inTransaction()) {
        savepoint_ = "norva_scope_" + QByteArray::number(++c_.savepointSerial_);
        c_.runControl(("SAVEPOINT " + savepoint_).constData());
    } else {
        c_.runControl("BEGIN");
    }
}

TransactionScope::~TransactionScope()
{
    rollback();
}

bool TransactionScope::finish()
{
    if (!open_)
        return false;
    open_ = false;
    // Work inside the scope that ended the transaction itself (a COMMIT run as a statement)
    // leaves nothing for the scope to keep or undo.
    return c_.inTransaction();
}

void TransactionScope::commit()
{
    if (!finish())
        return;
    try {
        if (ownsTransaction())
            c_.commit(); // rolls back and throws when the server could not commit
        else
            c_.runControl(("RELEASE SAVEPOINT " + savepoint_).constData());
    } catch (...) {
        open_ = true;
        rollback();
        throw;
    }
}

void TransactionScope::rollback()
{
    if (!finish())
        return;
    try {
        if (ownsTransaction())
            c_.runControl("ROLLBACK");
        else
            c_.runControl(("ROLLBACK TO SAVEPOINT " + savepoint_ + "; RELEASE SAVEPOINT " + savepoint_).constData());
    } catch (const std::exception& e) {
        // Reached while an error is on its way to the user; a lost connection has undone the
        // work anyway.
        qWarning("norva: undoing a unit of work failed: %s", e.what());
    }
}

} // namespace norva::db
