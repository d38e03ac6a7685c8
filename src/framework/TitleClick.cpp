/*
 * Rewrites a dataset's SQL so that a grid can order by a clicked column, then reopens the dataset.
 * quotedName gives the column name to put in the clause. toggledOrder, plainOrder and lineOrder
 * each return a new line list that ends with the ORDER BY marker line and an ORDER BY line, and
 * reopen hands that list to the dataset. toggledOrder and plainOrder cut at the first marker or
 * wrap the whole statement, while lineOrder works on whole lines and may add the WHERE marker
 * line.
 */
#include "framework/TitleClick.h"

#include "db/Query.h"
#include "framework/WaitCursor.h"

namespace norva::fw::titleclick {

QString quotedName(db::Query& dataset, const QString& fieldName)
{
    // A closed dataset is not searched, so the name is quoted as given; for example, "nome"
    // becomes "\"NOME\"" only when an open dataset spells its field NOME.
    const db::Field* f = dataset.active() ? dataset.findField(fieldName) : nullptr;
    return QLatin1Char('"') + (f ? f->fieldName() : fieldName) + QLatin1Char('"');
}

QStringList textLines(const QString& text)
{
    // Example: "a\r\nb\n" gives {"a", "b"}, and an empty text gives an empty list.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {

QStringList cutOrWrap(const QStringList& sql)
{
    QString text = sql.join(QLatin1Char('\n'));
    // The cut point is the first marker in the joined text, and any text before the marker on its
    // own line is kept.
    const int marker = text.indexOf(kOrderByMarker);
    if (marker >= 0)
        text = text.left(marker);
    else
        text = QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") X");
    return textLines(text);
}

} // namespace

QStringList toggledOrder(const QStringList& sql, const QString& quoted, bool* descending)
{
    // Only this exact ascending line flips the order; any other existing order, or none at all,
    // yields ascending.
    const bool desc = sql.join(QLatin1Char('\n'))
                          .contains(QStringLiteral("ORDER BY ") + quoted + QStringLiteral(" ASC /* ORDER ASC */"));
    if (descending)
        *descending = desc;
    QStringList out = cutOrWrap(sql);
    out << kOrderByMarker
        << QStringLiteral("ORDER BY ") + quoted +
               (desc ? QStringLiteral(" DESC /* ORDER DESC */") : QStringLiteral(" ASC /* ORDER ASC */"));
    return out;
}

QStringList plainOrder(const QStringList& sql, const QString& quoted)
{
    QStringList out = cutOrWrap(sql);
    out << kOrderByMarker << QStringLiteral("ORDER BY ") + quoted;
    return out;
}

QStringList lineOrder(QStringList sql, const QString& quoted, WhereRule rule, const QString& suffix)
{
    int found = -1;
    // The scan runs from the end, so the last marker line is the one that is cut at.
    for (int i = int(sql.size()) - 1; i >= 0; --i) {
        if (sql[i].contains(kOrderByMarker)) {
            found = i;
            break;
        }
    }
    if (found > 0)
        sql = sql.mid(0, found);
    const bool addWhere = rule == WhereRule::UnlessTextHasWhere
                              ? !sql.join(QLatin1Char('\n')).contains(kWhereMarker)
                              : found < 0;
    if (addWhere)
        sql << kWhereMarker;
    // The marker line goes last but one, so the next call finds it and cuts there again.
    sql << kOrderByMarker << QStringLiteral("ORDER BY ") + quoted + suffix;
    return sql;
}

void reopen(db::Query& dataset, const QStringList& sql)
{
    // The wait cursor lives until the function returns, so it covers the close, the statement
    // change and the reopening query.
    WaitCursor wait;
    dataset.close();
    dataset.setSql(sql);
    dataset.open();
}

} // namespace norva::fw::titleclick
