#pragma once

#include "db/Params.h"
#include "framework/Exceptions.h"

#include <QString>
#include <QStringList>

#include <vector>

// Conditions that users type into the criterion memo of the field filter, and the pieces of SQL
// that the search and filter dialogs write around a column. A typed condition never reaches the
// server as typed: it is parsed by a small grammar and written again, every literal becoming a
// bound parameter and every name one of the filtered statement's columns.
//
// The grammar (keywords and function names in any case):
//   condition  := disjunct { OR disjunct }
//   disjunct   := negation { AND negation }
//   negation   := NOT negation | predicate
//   predicate  := sum ( compare sum
//                     | [NOT] LIKE sum                 (% and _ are wildcards, \ a character)
//                     | [NOT] BETWEEN sum AND sum
//                     | [NOT] IN '(' literal { ',' literal } ')'
//                     | IS [NOT] NULL )
//               | '(' condition ')'
//   compare    := '=' | '<>' | '!=' | '^=' | '<' | '>' | '<=' | '>='
//   sum        := product { ('+' | '-' | '||') product }   (one rank, left to right, as in Oracle)
//   product    := unary { ('*' | '/') unary }
//   unary      := '-' unary | value
//   value      := column | literal | SYSDATE | function '(' sum { ',' sum } ')' | '(' sum ')'
//   literal    := 'text' | number | - number | TO_DATE('text' [, 'text'])
//   column     := "Name" | Name        (a column of the filtered statement)
//   function   := UPPER | LOWER | TRIM | SUBSTR | NVL | TRUNC | ROUND | ABS | LENGTH
//               | TO_CHAR | TO_DATE | TO_NUMBER
// A date plus or minus a number counts days. Anything else (another name, another function, a
// subquery, a semicolon, a comment, a parameter marker, a cast) is refused, and so is a
// criterion with more values than one statement can bind. Parsing and every name lookup take
// time linear in the length of the criterion.
namespace norva::fw::filtercond {

struct Column {
    QString name;
    db::DataType type = db::DataType::Text;
};

// A condition that the grammar refuses; the message says what and where, for the user.
class Refused : public Error {
public:
    using Error::Error;
};

struct Compiled {
    QString sql;       // the condition as sent (empty for an empty text)
    db::Params params; // the literals, by the names the text uses
};

// Parses and rewrites a typed condition. Parameter names avoid `reserved` (the filtered
// statement's own parameters). A parameter's name carries its position and a digest of its
// value, so the rewritten text changes exactly when the typed condition changes: callers that
// compare statement texts to decide whether to reopen a list keep working. Throws Refused.
Compiled compile(const QString& text, const std::vector<Column>& columns, const QStringList& reserved = {});

// Typed text as a LIKE pattern that matches it literally: %, _ and the backslash (PostgreSQL's
// escape character of LIKE) each preceded by a backslash. The callers add their own % around it.
QString likeText(const QString& typed);

// "name" with embedded double quotes doubled.
QString quoteIdentifier(const QString& name);

// Whether the server compares a value of that type as text (and upper/lower apply to it).
bool isTextType(db::DataType type);

// SQL text of an expression as the grids show its value: numbers as the shortest decimal with the
// decimal sign of the user's locale, dates dd/mm/yyyy, date-times the same with the time of day
// unless it is midnight. Text expressions stay as they are. Lets LIKE and the case functions
// work on numbers and dates the way Oracle's implicit conversion let them.
QString displayTextSql(const QString& expression, db::DataType type);

} // namespace norva::fw::filtercond
