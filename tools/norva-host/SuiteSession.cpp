/*
 * Opens the host's libpq connection from HostSettings and prepares it as a suite session:
 * application role, session settings, then the current company. All SQL goes through run(), which
 * sends the parameters as text and throws std::runtime_error with the server's message on any
 * status other than COMMAND_OK or TUPLES_OK. The connection is kept in conn_ and handed to the
 * module through handle().
 */
#include "SuiteSession.h"

#include <stdexcept>
#include <vector>

namespace {
using Result = norva::pg::Result;

Result run(PGconn* c, const QString& sql, const QList<QByteArray>& params)
{
    std::vector<const char*> values;
    for (const QByteArray& p : params)
        values.push_back(p.isNull() ? nullptr : p.constData());
    Result r(PQexecParams(c, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr,
                          nullptr, 0));
    const auto st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(PQresultErrorMessage(r.get()));
    return r;
}
} // namespace

SuiteSession::SuiteSession(const HostSettings& s)
{
    // Keywords and values apart, never pasted into one string: a value cannot add options.
    std::vector<QByteArray> keys, values;
    // Empty values are skipped, so libpq falls back to its defaults and blank fields do not
    // override the connection string.
    auto add = [&](const char* k, const QString& v) {
        if (!v.isEmpty()) {
            keys.emplace_back(k);
            values.push_back(v.toUtf8());
        }
    };
    // With expand_dbname set (see the connect call), libpq expands this first dbname as a
    // connection string and later keywords override its parts. For example, "host=a dbname=x" with
    // database y connects to y on a.
    add("dbname", s.conninfo); // expanded as a connection string when one is given
    add("host", s.host);
    add("port", s.port);
    add("dbname", s.database); // a later dbname names the database only
    add("user", s.user);
    add("application_name", QStringLiteral("norva-host"));
    std::vector<const char*> k, v;
    // k and v point into keys and values, which live until the connect call returns. Both arrays
    // end in null, as libpq requires.
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    if (!s.conninfo.isEmpty() && !norva::pg::connInfoReadable(s.conninfo.toUtf8().constData()))
        throw std::runtime_error("cannot connect to the suite database: the connection string is not valid "
                                 "(not shown, it may hold a password)");
    // expand_dbname is 1 only when a connection string was given.
    conn_.reset(PQconnectdbParams(k.data(), v.data(), s.conninfo.isEmpty() ? 0 : 1));
    if (PQstatus(conn_.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect to the suite database: ") + PQerrorMessage(conn_.get()));
    // The empty processor drops server notices, which libpq would otherwise print on stderr.
    PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
    // The application role is granted to suite users: enabling it needs no password.
    exec(QStringLiteral("set role norva_user"));
    exec(QStringLiteral("select norva.set_nls_parameters()"));
    setCompany(s.company);
}

QString SuiteSession::user() const
{
    return QString::fromUtf8(PQuser(conn_.get()));
}

QString SuiteSession::database() const
{
    return QString::fromUtf8(PQdb(conn_.get()));
}

QString SuiteSession::server() const
{
    return QString::fromUtf8(PQhost(conn_.get()));
}

void SuiteSession::setCompany(int company)
{
    exec(QStringLiteral("select norva.pkg_norva__set_empresa($1::numeric)"), {QByteArray::number(company)});
}

void SuiteSession::writeSessionRows(int language, int company)
{
    // '*' has no special meaning in LIKE, so this removes every row whose name starts with
    // "*BDE*", leaving one fresh set after each sync.
    exec(QStringLiteral("delete from norva.norva_session where name like '*BDE*%'"));
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("SERVER NAME"), server()},
        {QStringLiteral("DATABASE NAME"), database()},
        {QStringLiteral("USER NAME"), user()},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(company)},
        {QStringLiteral("LANGUAGE"), QString::number(language)},
    };
    // n_value numbers the rows 1 to 5 in the order listed.
    int position = 0;
    for (const auto& [name, value] : rows)
        exec(QStringLiteral("insert into norva.norva_session (name, c_value, n_value) values ($1, $2, $3)"),
             {("*BDE*" + name).toUtf8(), value.toUtf8(), QByteArray::number(++position)});
}

QList<QPair<int, QString>> SuiteSession::companies()
{
    Result r = run(conn_.get(), QStringLiteral("select codigo_empresa, razao_social from norva.empresas_permitidas order by codigo_empresa"), {});
    QList<QPair<int, QString>> list;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        list.append({QByteArray(PQgetvalue(r.get(), i, 0)).toInt(), QString::fromUtf8(PQgetvalue(r.get(), i, 1))});
    return list;
}

void SuiteSession::exec(const QString& sql, const QList<QByteArray>& params)
{
    run(conn_.get(), sql, params);
}
