#pragma once

#include "db/Params.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QObject;
class QWidget;

namespace norva::db {
class Query;
}

// Shared database routines and small utilities that every screen calls. Each database routine
// runs one statement on a query of its own over "Data_Base" (the module's one connection) and
// asks the server every time; nothing is cached. None of them commits.
namespace norva::fw {

// Set by the list base forms when they are created; no audit row is written before that.
extern bool AuditLogEnabled;

// Writes a row of NORVA.LOG_NORVA (user and date taken by the server) when the configuration
// switches the log on (ativa_log_auditoria = 0), the user is not NORVA and AuditLogEnabled is
// set. The row joins the caller's open transaction (under a savepoint of its own), or commits by
// itself when none is open; a failure of the insert is logged as a warning and never reaches
// the caller nor spoils its transaction. Errors reading the configuration or the user propagate.
void WriteAuditLog(const QString& observation, const QString& action, const QString& formName);

// "<Todas>" for a code of 0 or less (no database access); else the company's name in upper case,
// empty for an unknown company.
QString CompanyName(double code);

// The logo of the session's current company; a null image when there is none, it cannot be read
// as a picture, or anything fails. Never throws.
QImage CompanyLogo();

// The database account of the session (USER), upper case.
QString CurrentUser();

// Whether the session's user may do the action ("insert", "update", "delete", "print") on the
// form, as the suite's rights package (NORVA.PKG_NORVA.PERMISSAO) records it for that user and
// screen. An unknown action is an error of the package.
bool HasPermission(const QString& action, const QString& formName);

// SELECT column FROM table WHERE keyColumn = :1 [AND (condition)], the key bound as text. Table,
// column, key column and condition are texts fixed in the calling code, never typed by users.
// The first column of the first row, or a null QVariant when there is no row.
QVariant LookupValue(const QString& table, const QString& column, const QString& keyColumn,
                     const QVariant& keyValue, const QString& condition = {});

// As LookupValue with a column list and the key bound with its own type. One parameter per
// result column (its name and data type), holding the value as text (empty for null); nothing
// when there is no row. The caller owns the list.
std::unique_ptr<db::Params> LookupRecord(const QString& table, const QString& columns,
                                         const QString& keyColumn, const QVariant& keyValue,
                                         const QString& condition = {});

// A column of the configuration row NORVA.CONFIG_NORVA; null when there is no row.
QVariant ConfigValue(const QString& column);

// The session's current company (NORVA.PKG_NORVA.GET_EMPRESA), as an int.
QVariant CurrentCompany();

// The next value of a sequence (schema-qualified name; spaces around it are ignored). Any
// failure becomes the error "Sequence <name> não existe!".
double NextSequenceValue(const QString& name);

// Turns an editing screen into a viewer and back: line edits become read-only (and stay
// enabled); other text edits, spin and date edits, buttons, check boxes, radio buttons, combo
// boxes and the grid pack's grids (TcxGrid) are enabled or disabled. Other grids and lists
// (TDBGrid, item views) and other widgets are left as they are, so a viewer still scrolls and
// selects rows; the children of containers are handled the same way, recursively.
void SetControlsEditable(QWidget* container, bool editable);

// Whether the current record of the dataset was changed: in edit state a field whose text
// differs from its old value, in insert state a field that is not null, a large-object field
// that reports itself modified. False for no dataset, a closed one or no current record.
bool RecordModified(db::Query* dataset);

// The scratch key lists of NORVA.CLAUSULA_IN that statements read through an IN subquery.
void ClearInList(int list);
// Adds a value to a list: int, short, unsigned char, float and double go to NUMERO, QDate and
// QDateTime to DATA, QString and QByteArray to CARACTER. Any other type (null, bool, 64-bit and
// other integer types) raises "Tipo de dado inválido!" before anything is written.
void AddToInList(int list, const QVariant& value);

// Replaces every occurrence (case-sensitive, left to right, replaced text never scanned again);
// an empty old text leaves the text as it is.
QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText);

// Switches the optional sections of a query's SQL: an active section lies between
// "/*NAME(I)*/" and "/*NAME(F)*/"; an inactive one is the comment "/*NAME(R)" ... "NAME(R)*/"
// with every colon inside doubled so that no parameter is seen there. Sections already in the
// requested state stay as they are. The query is closed and its parameters re-read.
void SwitchSqlSections(db::Query& query, const QStringList& names, bool activate);

// The one way screens and routines make a query: over "Data_Base", named, with the lines as its
// SQL, not open. The parent owns it when one is given, else the caller does.
db::Query* NewQuery(QObject* parent = nullptr, const QString& name = {}, const QStringList& sql = {});

// A new query over "Data_Base" with the text as its SQL, already open; the caller owns it.
std::unique_ptr<db::Query> OpenQuery(const QString& sql);

// The column ativa of an entity (0 = inactive); 0 for an unknown entity.
int EntityActive(double id);

QVariant Iif(const QVariant& condition, const QVariant& whenTrue, const QVariant& whenFalse);

} // namespace norva::fw
