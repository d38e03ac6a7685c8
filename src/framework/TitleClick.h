#pragma once

#include <QString>
#include <QStringList>

namespace norva::db {
class Query;
}

// Ordering a list by a click on a column title: the statement of the grid's dataset is rewritten
// around the marker line "/* Clausula ORDER BY */" and the dataset reopened.
namespace norva::fw::titleclick {

inline const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");
inline const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");

// The column name in double quotes, spelled as the dataset spells its field (so that it matches
// a computed column's alias exactly); the given name when the dataset has no such field.
QString quotedName(db::Query& dataset, const QString& fieldName);

// Lines of a text the way a statement's line list takes it (a final line break ends the last
// line and adds no empty one).
QStringList textLines(const QString& text);

// The toggling order of the older list base: descending when the text already orders ascending
// by the column, else ascending; the statement is cut before the marker, or wrapped once in
// "SELECT * FROM (" ... ") X" when it has none.
QStringList toggledOrder(const QStringList& sql, const QString& quoted, bool* descending = nullptr);
// The same without a direction ("ORDER BY" + name).
QStringList plainOrder(const QStringList& sql, const QString& quoted);

// The line-based order of the newer bases: drop the last marker line and what follows it (unless
// it is the first line), add the WHERE marker line as the rule says, then the marker and
// "ORDER BY " + name + suffix (" ASC", " DESC" or nothing).
enum class WhereRule {
    UnlessTextHasWhere, // add it when the text holds no WHERE marker
    UnlessMarkerFound,  // add it when no ORDER BY marker line was found
};
QStringList lineOrder(QStringList sql, const QString& quoted, WhereRule rule, const QString& suffix = {});

// Gives the dataset its new statement and opens it, with the hour-glass cursor meanwhile.
void reopen(db::Query& dataset, const QStringList& sql);

} // namespace norva::fw::titleclick
