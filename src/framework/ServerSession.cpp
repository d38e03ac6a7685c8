/*
 * Asks the "Data_Base" connection for the server's date and time and for the host's session
 * parameters, and keeps the module's short date format in a file-level variable that starts as
 * dd/MM/yyyy.
 */
#include "framework/ServerSession.h"

#include "db/Query.h"

namespace norva::fw {
namespace {
QString g_shortDateFormat = QStringLiteral("dd/MM/yyyy");
}

QDateTime ServerDateTime()
{
    db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    q.open();
    const QDateTime server = q.fieldByName(QStringLiteral("Data")).asDateTime();
    // The server's clock has no zone: it is the wall-clock time of the server's machine.
    return QDateTime(server.date(), server.time());
}

QString ReadSessionParameters()
{
    db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("select * from norva.norva_session where name like '*BDE*%' order by n_value")});
    q.open();
    QString lines;
    // Example: a row named "*BDE*USER" with c_value "x" gives the line "USER=x"; every "*BDE*" in
    // the name is removed.
    for (q.first(); !q.eof(); q.next()) {
        QString name = q.fieldByName(QStringLiteral("name")).asString();
        name.remove(QStringLiteral("*BDE*"));
        lines += name + '=' + q.fieldByName(QStringLiteral("c_value")).asString() + '\n';
    }
    // The same query is closed and reused for the delete, which runs even when no rows were read.
    q.close();
    q.setSql({QStringLiteral("delete norva.norva_session where name like '*BDE*%'")});
    q.execSql();
    return lines;
}

QString ShortDateFormat()
{
    return g_shortDateFormat;
}

void SetShortDateFormat(const QString& format)
{
    g_shortDateFormat = format;
}

} // namespace norva::fw
