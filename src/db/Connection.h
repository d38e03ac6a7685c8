#pragma once

#include "db/DbError.h"
#include "db/Params.h"
#include "db/PgHandles.h"
#include "db/SqlText.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace norva::db {

class Query;
class TransactionScope;
namespace detail {
struct BoundStatement;
}

using ResultPtr = pg::Result;

// The database object of the module (Database1). Either adopts a connection handle that the
// host owns (never logging in, never closing it) or opens one of its own from its parameter
// list ("NAME=value" lines) and then runs the after-connect hook.
//
// Every statement goes through the Oracle-dialect rewrite and is sent with bound parameters.
// Inside an open transaction each statement runs under a savepoint sent in the same round trip
// (pipeline mode): a failing statement undoes only itself and the transaction goes on, as on
// Oracle. Outside a transaction each statement commits by itself (autocommit).
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Alias under which queries find this connection ("Data_Base"; matched ignoring case).
    void setDatabaseName(const QString& alias);
    QString databaseName() const { return alias_; }
    static Connection* byName(const QString& alias); // nullptr when none is registered

    // Adopts the host's handle. Does not log in, does not run the after-connect hook.
    void adopt(PGconn* handle);
    // Forgets an adopted handle without closing it.
    void release();
    PGconn* handle() const { return own_ ? own_.get() : host_.get(); }
    bool adopted() const { return bool(host_); }

    // Parameter list, "NAME=value" lines (the host hands them over in its session rows).
    void setParams(const QStringList& lines);
    QStringList params() const { return params_; }
    QString param(const QString& name) const; // value of NAME (case-insensitive), empty if absent

    // How open() turns the parameter list into a libpq connection string. Without it the
    // parameters are passed as libpq keywords (never spliced into a string): SERVER NAME ->
    // host, PORT -> port, DATABASE NAME -> dbname, USER NAME -> user, PASSWORD -> password.
    std::function<QString(const QStringList& params)> connectInfo;
    // Runs after open() made a connection of its own (not after adopt()).
    std::function<void(Connection&)> afterConnect;

    // Opens a connection of its own when none is there (no-op when connected or adopted).
    void open();
    // Closes every query attached to this connection, then an owned handle; an adopted handle
    // is released, never closed.
    void close();
    bool connected() const;

    // Transactions: start refuses when one is open; commit and rollback end whatever is open.
    bool inTransaction() const;
    void startTransaction();
    void commit();
    void rollback();

    // Runs one statement or block (Oracle dialect) with named parameters. Returns the result
    // of the last step. Throws DbError with the server's text; nothing of a failed block stays.
    ResultPtr execute(const QString& sql, const Params& params = {});
    // Runs SQL without the rewrite or the parameter scan (used by the layer and tools).
    ResultPtr executeRaw(const QString& sql, const std::vector<QVariant>& positional = {});

    // Queries register themselves so that close() can close them.
    void attach(Query* q);
    void detach(Query* q);

    // Type of a result column from its server type (pg_type.oid); types the server defines
    // beyond the built-in ones (orafce's varchar2, ...) are looked up once by their category.
    DataType dataTypeOf(unsigned int typeOid);

private:
    friend class TransactionScope;

    void ensureOpen();
    void prepareSession();
    const sqltext::Rewritten& rewritten(const QString& sql);
    ResultPtr run(const std::vector<detail::BoundStatement>& steps, bool isBlock, const QString& statement);
    ResultPtr runControl(const char* sql);
    [[noreturn]] void fail(const PGresult* r, const QString& statement);
    // The server is gone (restarted, session ended by an administrator): a clear message, and an
    // own handle is dropped so that the next statement opens a new one. The host's handle is
    // never closed here; the host must reconnect.
    [[noreturn]] void lost(const QString& serverText, const QString& statement);

    QString alias_;
    pg::OwnedConn own_;     // a connection of its own (open())
    pg::BorrowedConn host_; // the host's, adopted (adopt())
    QStringList params_;
    std::vector<Query*> queries_;
    QHash<QString, sqltext::Rewritten> rewriteCache_;
    QHash<unsigned int, DataType> serverTypes_;
    int savepointSerial_ = 0;
};

} // namespace norva::db
