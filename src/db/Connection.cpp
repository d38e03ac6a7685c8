#include "db/Connection.h"

#include "db/Binder.h"
#include "db/Query.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>

namespace norva::db {
namespace {

// Savepoint around each statement sent inside a transaction (statement-level atomicity).
constexpr const char* kStatementSavepoint = "norva_stmt";
constexpr int kRewriteCacheLimit = 512;

QHash<QString, Connection*>& registry()
{
    static QHash<QString, Connection*> connections;
    return connections;
}

QString errorField(const PGresult* r, int field)
{
    const char* v = r ? PQresultErrorField(r, field) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

bool succeeded(const PGresult* r)
{
    if (!r)
        return false;
    switch (PQresultStatus(r)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
        return true;
    default:
        return false;
    }
}

// Built-in types by their fixed OIDs (pg_type.dat); anything else is asked of the server.
bool builtinType(unsigned int oid, DataType& type)
{
    switch (oid) {
    case 16: type = DataType::Boolean; return true;                                   // bool
    case 20: case 21: case 23: case 26: type = DataType::Integer; return true;       // int8 int2 int4 oid
    case 700: case 701: case 1700: type = DataType::Number; return true;             // float4 float8 numeric
    case 1082: type = DataType::Date; return true;                                   // date
    case 1114: case 1184: type = DataType::DateTime; return true;                    // timestamp(tz)
    case 17: type = DataType::Binary; return true;                                   // bytea
    case 18: case 19: case 25: case 1042: case 1043: type = DataType::Text; return true;
    default: break;
    }
    if (oid < 16384) { // other built-in types (time, interval, money, json, arrays ...) read as text
        type = DataType::Text;
        return true;
    }
    return false;
}

// First word of a statement, lower case, after blanks and comments.
QByteArray firstWord(const QByteArray& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (;;) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (text.mid(i, 2) == "--") {
            const qsizetype end = text.indexOf('\n', i);
            i = end < 0 ? n : end + 1;
        } else if (text.mid(i, 2) == "/*") {
            const qsizetype end = text.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && std::isalpha(static_cast<unsigned char>(text[j])))
        ++j;
    return text.mid(i, j - i).toLower();
}

// BEGIN, COMMIT, ROLLBACK and the like start or end the transaction themselves: they run as
// written, never inside the statement savepoint.
bool transactionControl(const QByteArray& word)
{
    return word == "begin" || word == "start" || word == "commit" || word == "end" || word == "rollback"
        || word == "abort" || word == "savepoint" || word == "release";
}

} // namespace

Connection::Connection(QObject* parent)
    : QObject(parent)
{
}

Connection::~Connection()
{
    close();
    auto& reg = registry();
    for (auto it = reg.begin(); it != reg.end();) {
        if (it.value() == this)
            it = reg.erase(it);
        else
            ++it;
    }
}

// ---- identity and parameters ----------------------------------------------------------------

void Connection::setDatabaseName(const QString& alias)
{
    auto& reg = registry();
    const QString oldKey = alias_.toLower();
    if (!alias_.isEmpty() && reg.value(oldKey) == this)
        reg.remove(oldKey);
    alias_ = alias;
    if (!alias.isEmpty())
        reg.insert(alias.toLower(), this);
}

Connection* Connection::byName(const QString& alias)
{
    if (alias.isEmpty())
        return nullptr;
    return registry().value(alias.toLower(), nullptr);
}

void Connection::setParams(const QStringList& lines)
{
    params_ = lines;
}

QString Connection::param(const QString& name) const
{
    for (const QString& line : params_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// ---- the handle -----------------------------------------------------------------------------

void Connection::adopt(PGconn* handle)
{
    if (!handle)
        throw DbError(QStringLiteral("No connection handle to adopt"));
    if (handle == this->handle())
        return;
    if (PQstatus(handle) != CONNECTION_OK)
        throw DbError(QString::fromUtf8(PQerrorMessage(handle)).trimmed(), QStringLiteral("08003"));
    close();
    host_ = pg::BorrowedConn(handle);
    serverTypes_.clear();
    prepareSession();
}

void Connection::release()
{
    if (!host_)
        return;
    host_.release();
    serverTypes_.clear();
}

void Connection::open()
{
    if (handle())
        return;
    pg::OwnedConn c;
    if (connectInfo) {
        const QByteArray info = connectInfo(params_).toUtf8();
        if (!pg::connInfoReadable(info.constData()))
            throw DbError(QStringLiteral("A configuração da conexão com o banco de dados é inválida (o texto não é "
                                         "mostrado porque pode conter a senha)."),
                          QStringLiteral("08001"));
        c.reset(PQconnectdb(info.constData()));
    } else {
        // Keyword/value pairs, never a connection string built from values: a password or
        // name with blanks or quotes cannot change what the string says.
        const std::pair<const char*, const char*> map[] = {
            {"SERVER NAME", "host"}, {"PORT", "port"}, {"DATABASE NAME", "dbname"},
            {"USER NAME", "user"},   {"PASSWORD", "password"},
        };
        std::vector<QByteArray> keys, values;
        for (const auto& [param, keyword] : map) {
            const QString v = this->param(QString::fromLatin1(param));
            if (!v.isEmpty()) {
                keys.emplace_back(keyword);
                values.push_back(v.toUtf8());
            }
        }
        keys.emplace_back("client_encoding");
        values.emplace_back("UTF8");
        keys.emplace_back("fallback_application_name");
        values.emplace_back("norva-compras");
        std::vector<const char*> k, v;
        for (size_t i = 0; i < keys.size(); ++i) {
            k.push_back(keys[i].constData());
            v.push_back(values[i].constData());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        c.reset(PQconnectdbParams(k.data(), v.data(), 0));
    }
    if (!c)
        throw DbError(QStringLiteral("Out of memory while connecting"), QStringLiteral("08001"));
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw DbError(QString::fromUtf8(PQerrorMessage(c.get())).trimmed(), QStringLiteral("08001"));
    PQsetNoticeProcessor(c.get(), [](void*, const char*) {}, nullptr);
    own_ = std::move(c);
    serverTypes_.clear();
    try {
        prepareSession();
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        // A session without its role or settings must not be used.
        own_.reset();
        throw;
    }
}

void Connection::prepareSession()
{
    // Results are read as UTF-8 and DateStyle ISO; dates that reach the server as text (a value
    // typed dd/mm/yyyy bound as text) are read day first, as the suite's database sets it.
    if (QByteArray(pg_encoding_to_char(PQclientEncoding(handle()))) != "UTF8" && PQsetClientEncoding(handle(), "UTF8") != 0)
        throw DbError(QString::fromUtf8(PQerrorMessage(handle())).trimmed());
    const char* style = PQparameterStatus(handle(), "DateStyle");
    if (!style || qstrcmp(style, "ISO, DMY") != 0)
        runControl("SET DateStyle = ISO, DMY");
}

void Connection::close()
{
    const std::vector<Query*> queries = queries_;
    for (Query* q : queries)
        q->close();
    queries_.clear();
    own_.reset();
    host_.release();
    serverTypes_.clear();
}

bool Connection::connected() const
{
    return handle() && PQstatus(handle()) == CONNECTION_OK;
}

void Connection::ensureOpen()
{
    if (!handle())
        open();
    if (PQstatus(handle()) != CONNECTION_OK)
        lost(QString::fromUtf8(PQerrorMessage(handle())).trimmed(), {});
}

void Connection::lost(const QString& serverText, const QString& statement)
{
    static const QString kLost = QStringLiteral(
        "A conexão com o banco de dados foi perdida (o servidor foi reiniciado ou a sessão foi encerrada pelo "
        "administrador). A última operação não foi gravada. ");
    if (own_) {
        own_.reset();
        serverTypes_.clear();
        throw DbError(kLost + QStringLiteral("Repita a operação: o módulo se conecta de novo automaticamente."),
                      QStringLiteral("08006"), serverText, statement);
    }
    throw DbError(kLost + QStringLiteral("Feche o módulo e conecte-se de novo ao sistema antes de continuar."),
                  QStringLiteral("08006"), serverText, statement);
}

void Connection::attach(Query* q)
{
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end())
        queries_.push_back(q);
}

void Connection::detach(Query* q)
{
    queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

// ---- transactions ---------------------------------------------------------------------------

bool Connection::inTransaction() const
{
    if (!handle())
        return false;
    switch (PQtransactionStatus(handle())) {
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR:
    case PQTRANS_ACTIVE:
        return true;
    default:
        return false;
    }
}

void Connection::startTransaction()
{
    ensureOpen();
    if (inTransaction())
        throw DbError(QStringLiteral("A transaction is already active"), QStringLiteral("25001"));
    runControl("BEGIN");
}

void Connection::commit()
{
    if (!handle())
        return;
    switch (PQtransactionStatus(handle())) {
    case PQTRANS_INTRANS: {
        ResultPtr r = runControl("COMMIT");
        // The server answers ROLLBACK when the transaction could not be committed.
        if (qstrcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
            throw DbError(QStringLiteral("The transaction could not be committed and was rolled back"),
                          QStringLiteral("40000"));
        return;
    }
    case PQTRANS_INERROR:
        runControl("ROLLBACK");
        throw DbError(QStringLiteral("The transaction had failed and was rolled back"), QStringLiteral("25P02"));
    default:
        return;
    }
}

void Connection::rollback()
{
    if (inTransaction())
        runControl("ROLLBACK");
}

// ---- statements -----------------------------------------------------------------------------

const sqltext::Rewritten& Connection::rewritten(const QString& sql)
{
    auto it = rewriteCache_.constFind(sql);
    if (it != rewriteCache_.constEnd())
        return *it;
    sqltext::Rewritten rw = sqltext::rewrite(sql);
    if (rewriteCache_.size() >= kRewriteCacheLimit)
        rewriteCache_.clear();
    return *rewriteCache_.insert(sql, std::move(rw));
}

ResultPtr Connection::execute(const QString& sql, const Params& params)
{
    ensureOpen();
    const sqltext::Rewritten& rw = rewritten(sql);
    std::vector<detail::BoundStatement> steps;
    steps.reserve(rw.steps.size());
    for (const sqltext::Prepared& step : rw.steps)
        steps.push_back(detail::bind(step, params)); // every value checked before anything is sent
    return run(steps, rw.isBlock, sql);
}

ResultPtr Connection::executeRaw(const QString& sql, const std::vector<QVariant>& positional)
{
    ensureOpen();
    std::vector<detail::BoundStatement> steps;
    steps.push_back(detail::bindPositional(sql, positional));
    return run(steps, false, sql);
}

void Connection::fail(const PGresult* r, const QString& statement)
{
    QString state = errorField(r, PG_DIAG_SQLSTATE);
    QString message = errorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const QString detail = errorField(r, PG_DIAG_MESSAGE_DETAIL);
    if (message.isEmpty())
        message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(handle())).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(handle())).trimmed();
    if (PQstatus(handle()) != CONNECTION_OK || state.startsWith(QLatin1String("57P0")))
        lost(message, statement);
    throw DbError(message, state, detail, statement);
}

ResultPtr Connection::runControl(const char* sql)
{
    ResultPtr r(PQexec(handle(), sql));
    if (!succeeded(r.get()))
        fail(r.get(), QString::fromLatin1(sql));
    return r;
}

// A statement outside a transaction autocommits; a block of several steps runs in a transaction
// of its own (a one-step block is atomic as it is). Inside a transaction, the statement (or the whole block) runs under a savepoint, so a
// failure undoes only that and the transaction goes on. Savepoint, statements and release go
// in one pipeline: a single round trip, as without the savepoint.
ResultPtr Connection::run(const std::vector<detail::BoundStatement>& steps, bool /*isBlock*/, const QString& statement)
{
    if (steps.empty())
        return ResultPtr(PQmakeEmptyPGresult(handle(), PGRES_COMMAND_OK));
    const bool inTx = inTransaction();
    const QByteArray word = steps.size() == 1 ? firstWord(steps.front().text) : QByteArray();
    if (steps.size() == 1 && (!inTx || transactionControl(word))) {
        const detail::BoundStatement& s = steps.front();
        ResultPtr r(PQexecParams(handle(), s.text.constData(), s.count(), s.types.data(), s.values.data(),
                                 s.lengths.data(), s.formats.data(), 0));
        if (!succeeded(r.get()))
            fail(r.get(), statement);
        // A COMMIT of a failed transaction is answered with ROLLBACK: never a silent loss.
        if ((word == "commit" || word == "end") && qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
            throw DbError(QStringLiteral("The transaction could not be committed and was rolled back"),
                          QStringLiteral("40000"), {}, statement);
        return r;
    }

    const QByteArray open = inTx ? QByteArray("SAVEPOINT ") + kStatementSavepoint : QByteArray("BEGIN");
    const QByteArray close = inTx ? QByteArray("RELEASE SAVEPOINT ") + kStatementSavepoint : QByteArray("COMMIT");

    if (!PQenterPipelineMode(handle()))
        fail(nullptr, statement);
    std::vector<ResultPtr> results;
    bool sent = PQsendQueryParams(handle(), open.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    for (size_t i = 0; sent && i < steps.size(); ++i) {
        const detail::BoundStatement& s = steps[i];
        sent = PQsendQueryParams(handle(), s.text.constData(), s.count(), s.types.data(), s.values.data(),
                                 s.lengths.data(), s.formats.data(), 0);
    }
    sent = sent && PQsendQueryParams(handle(), close.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    sent = sent && PQpipelineSync(handle());
    if (sent) {
        // One result per command (each followed by a null), then the sync point.
        const size_t commands = steps.size() + 2;
        for (size_t i = 0; i < commands; ++i) {
            ResultPtr first;
            for (ResultPtr r(PQgetResult(handle())); r; r.reset(PQgetResult(handle()))) {
                const bool sync = PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC;
                if (!first)
                    first = std::move(r);
                if (sync)
                    break; // a broken pipeline ends early
            }
            results.push_back(std::move(first));
        }
        for (ResultPtr r(PQgetResult(handle())); r; r.reset(PQgetResult(handle())))
            if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC)
                break;
    }
    const QString lost = sent ? QString() : QString::fromUtf8(PQerrorMessage(handle())).trimmed();
    if (!PQexitPipelineMode(handle())) {
        // Results the server still sends after a broken exchange; the handle must leave
        // pipeline mode or no later statement could run on it.
        for (ResultPtr r(PQgetResult(handle())); r; r.reset(PQgetResult(handle()))) {
        }
        PQexitPipelineMode(handle());
    }

    if (!sent && PQstatus(handle()) != CONNECTION_OK)
        this->lost(lost, statement);
    if (!sent)
        throw DbError(lost, {}, {}, statement);
    const PGresult* failed = nullptr;
    bool ok = true;
    for (const ResultPtr& r : results) {
        if (succeeded(r.get()))
            continue;
        ok = false;
        if (r && PQresultStatus(r.get()) == PGRES_PIPELINE_ABORTED)
            continue;
        failed = r.get(); // null when the exchange broke off
        break;
    }
    if (ok)
        return std::move(results[steps.size()]); // the last step's result

    // Undo what the failed unit did, keeping an outer transaction usable.
    if (PQstatus(handle()) == CONNECTION_OK && inTransaction()) {
        const QByteArray undo = inTx ? QByteArray("ROLLBACK TO SAVEPOINT ") + kStatementSavepoint + "; RELEASE SAVEPOINT "
                + kStatementSavepoint
                                     : QByteArray("ROLLBACK");
        const ResultPtr undone(PQexec(handle(), undo.constData()));
    }
    fail(failed, statement);
}

// ---- result types ---------------------------------------------------------------------------

DataType Connection::dataTypeOf(unsigned int oid)
{
    DataType t = DataType::Text;
    if (builtinType(oid, t))
        return t;
    auto it = serverTypes_.constFind(oid);
    if (it != serverTypes_.constEnd())
        return *it;
    // Domains arrive as their base type; a type of an extension is known by its category.
    ResultPtr r = executeRaw(QStringLiteral("select typcategory, typbasetype from pg_catalog.pg_type where oid = $1"),
                             {QVariant(qlonglong(oid))});
    if (PQntuples(r.get()) == 1) {
        const char category = PQgetvalue(r.get(), 0, 0)[0];
        const unsigned int base = unsigned(QByteArray(PQgetvalue(r.get(), 0, 1)).toUInt());
        if (base != 0 && builtinType(base, t)) {
        } else if (category == 'N') {
            t = DataType::Number;
        } else if (category == 'D') {
            t = DataType::DateTime;
        } else if (category == 'B') {
            t = DataType::Boolean;
        } else {
            t = DataType::Text;
        }
    }
    serverTypes_.insert(oid, t);
    return t;
}

} // namespace norva::db
