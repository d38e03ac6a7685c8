/*
 * Helpers shared by the suite's screens, most of which run one statement on the Data_Base
 * connection through a query from NewQuery that is freed on return. They cover the audit log
 * table, company name and logo, the session user and company, rights checks, single-row lookups,
 * configuration values, sequences and the IN-list table. Others switch marked sections of a
 * statement on or off, make a container's controls editable, or tell whether a dataset's current
 * record was changed. WriteAuditLog depends on ConfigValue, CurrentUser and the AuditLogEnabled
 * flag, and SwitchSqlSections depends on ReplaceAll.
 */
#include "framework/U_NORVA.h"

#include "db/Query.h"
#include "framework/CxGrid.h"
#include "framework/Exceptions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace norva::fw {

// Global switch read by WriteAuditLog; while it is false, no row is written.
bool AuditLogEnabled = false;

namespace {

// A query of this unit's own, freed when the routine returns.
std::unique_ptr<db::Query> ownQuery()
{
    // NewQuery with its defaults gives a query on Data_Base with no parent, so the unique_ptr is
    // its only owner.
    return std::unique_ptr<db::Query>(NewQuery());
}

// A value as text for the server to convert to the column's type. Dates go in ISO form, which
// the server reads the same under any date style.
QString variantToText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double:
    // Doubles go out with 15 significant digits, so 0.1 gives "0.1".
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

} // namespace

void WriteAuditLog(const QString& observation, const QString& action, const QString& formName)
{
    // The call goes on only when the configuration column holds the number 0; a null or
    // non-numeric value also ends it.
    const QVariant active = ConfigValue(QStringLiteral("ativa_log_auditoria"));
    bool isNumber = false;
    const double flag = active.toDouble(&isNumber);
    if (active.isNull() || !isNumber || flag != 0)
        return;
    // CurrentUser runs a query of its own, so a logged call costs up to three queries: the
    // configuration, the user and the insert.
    if (CurrentUser() == QLatin1String("NORVA"))
        return;
    if (!AuditLogEnabled)
        return;
    // Inside the caller's transaction the connection runs each statement under a savepoint of
    // its own, so a failed insert leaves that transaction as it was; outside one it commits by
    // itself. The caller's work is never committed here.
    try {
        auto q = ownQuery();
        q->setSql({QStringLiteral("insert into NORVA.LOG_NORVA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)"),
                   QStringLiteral("    values (USER, sysdate, :form, :action, :log ) ")});
        q->paramByName(QStringLiteral("form")).setAsString(formName);
        q->paramByName(QStringLiteral("action")).setAsString(action);
        q->paramByName(QStringLiteral("log")).setAsString(observation);
        q->execSql();
    } catch (const std::exception& e) {
        // A failed insert is logged as a warning and not passed to the caller.
        qWarning("norva: audit log row of %s not written: %s", qUtf8Printable(formName), e.what());
    }
}

QString CompanyName(double code)
{
    // Zero or negative codes mean all companies and skip the query.
    if (code <= 0)
        return QStringLiteral("<Todas>");
    auto q = ownQuery();
    q->setSql({QStringLiteral("select RAZAO_SOCIAL NOME from NORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    q->paramByName(QStringLiteral("empresa")).setAsFloat(code);
    q->open();
    // An unknown code gives an empty string.
    if (q->isEmpty())
        return {};
    return q->fieldByName(QStringLiteral("NOME")).asString().toUpper();
}

QImage CompanyLogo()
{
    try {
        auto q = ownQuery();
        q->setSql({QStringLiteral("SELECT LOGOTIPO FROM NORVA_FIS.EMPRESA"),
                   QStringLiteral(" WHERE CODIGO_EMPRESA = NORVA.PKG_NORVA.GET_EMPRESA")});
        q->open();
        if (q->isEmpty())
            return {};
        const db::Field& f = q->fieldByName(QStringLiteral("LOGOTIPO"));
        // A null blob gives an empty image, and so does data that QImage cannot decode.
        if (f.isNull())
            return {};
        return QImage::fromData(f.asBytes());
    } catch (const std::exception& e) {
        // Any failure while reading ends in an empty image, with a warning.
        qWarning("norva: company logo not read: %s", e.what());
        return {};
    }
}

QString CurrentUser()
{
    auto q = ownQuery();
    q->setSql({QStringLiteral("select user \"USER\" from dual")});
    q->open();
    return q->fieldByName(QStringLiteral("USER")).asString();
}

bool HasPermission(const QString& action, const QString& formName)
{
    // The suite's rights package answers for the session's user on the named screen (its
    // rights per screen, else its rights on every screen; no rights recorded means allowed).
    auto q = ownQuery();
    q->setSql({QStringLiteral("SELECT NORVA.PKG_NORVA.PERMISSAO(:acao, :tela) PERMITIDO FROM DUAL")});
    q->paramByName(QStringLiteral("acao")).setAsString(action);
    q->paramByName(QStringLiteral("tela")).setAsString(formName);
    q->open();
    // Any answer other than 1 counts as not allowed.
    return q->fieldByName(QStringLiteral("PERMITIDO")).asInteger() == 1;
}

QVariant LookupValue(const QString& table, const QString& column, const QString& keyColumn,
                     const QVariant& keyValue, const QString& condition)
{
    auto q = ownQuery();
    // The table, column, key column and condition are pasted into the text as given; only the key
    // goes as a parameter, converted to text by variantToText.
    q->addSql("SELECT " + column + " FROM " + table + " WHERE " + keyColumn + " = :1");
    if (!condition.isEmpty())
        q->addSql("AND (" + condition + ")");
    q->paramByName(QStringLiteral("1")).setAsString(variantToText(keyValue));
    q->open();
    if (q->isEmpty())
        return {};
    return q->field(0).value();
}

std::unique_ptr<db::Params> LookupRecord(const QString& table, const QString& columns,
                                         const QString& keyColumn, const QVariant& keyValue,
                                         const QString& condition)
{
    auto q = ownQuery();
    q->addSql("SELECT " + columns + " FROM " + table + " WHERE " + keyColumn + " = :1");
    if (!condition.isEmpty())
        q->addSql("AND (" + condition + ")");
    // Unlike LookupValue, the key is passed as the QVariant itself.
    q->paramByName(QStringLiteral("1")).setValue(keyValue);
    q->open();
    if (q->isEmpty())
        return nullptr;
    auto params = std::make_unique<db::Params>();
    for (int i = 0; i < q->fieldCount(); ++i) {
        const db::Field& f = q->field(i);
        // One parameter per column, named after the column, typed as the field and holding its
        // text; a null field becomes an empty QString.
        db::Param& p = (*params)[f.fieldName()];
        p.setDataType(f.dataType());
        p.setValue(f.isNull() ? QString() : f.asString());
    }
    return params;
}

QVariant ConfigValue(const QString& column)
{
    auto q = ownQuery();
    // Returns the first row's value of the named column, or an invalid QVariant when the table has
    // no rows.
    q->setSql({"SELECT " + column + " FROM NORVA.CONFIG_NORVA"});
    q->open();
    if (q->isEmpty())
        return {};
    return q->field(0).value();
}

QVariant CurrentCompany()
{
    auto q = ownQuery();
    q->setSql({QStringLiteral("select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual")});
    q->open();
    // The company code is returned as an int inside the QVariant.
    return QVariant(int(q->fieldByName(QStringLiteral("EMPRESA")).asInteger()));
}

double NextSequenceValue(const QString& name)
{
    const QString trimmed = name.trimmed();
    try {
        auto q = ownQuery();
        // The trimmed name is pasted before .NEXTVAL, so it must be a sequence name that the
        // server knows.
        q->setSql({"SELECT " + trimmed + ".NEXTVAL SEQUENCIAL FROM DUAL"});
        q->open();
        return q->fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const std::exception&) {
        throw Error("Sequence " + trimmed + " não existe!");
    }
}

void SetControlsEditable(QWidget* container, bool editable)
{
    if (!container)
        return;
    // Only direct children are listed here; nested containers are reached by the recursion below.
    const auto children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (auto* edit = qobject_cast<QLineEdit*>(child)) {
            // Line edits are made read-only rather than disabled, so their text can still be
            // selected.
            edit->setReadOnly(!editable);
        } else if (qobject_cast<QTextEdit*>(child) || qobject_cast<QPlainTextEdit*>(child)
                   || qobject_cast<QAbstractSpinBox*>(child) || qobject_cast<QAbstractButton*>(child)
                   || qobject_cast<QComboBox*>(child)) {
            // Single controls: their inner parts (the line edit of a spin box, the list of a
            // combo box) follow the control and are not switched on their own.
            child->setEnabled(editable);
        } else if (qobject_cast<QAbstractItemView*>(child)) {
            // Grids and lists other than the grid pack's stay as they are, so that a viewer
            // still scrolls and selects their rows.
        } else {
            // Other widgets are treated as containers and searched; a TcxGrid is searched and is
            // also enabled or disabled as a whole.
            SetControlsEditable(child, editable);
            if (qobject_cast<TcxGrid*>(child))
                child->setEnabled(editable);
        }
    }
}

bool RecordModified(db::Query* dataset)
{
    if (!dataset || !dataset->active())
        return false;
    const db::Query::State state = dataset->state();
    // Outside the insert state, an empty dataset or one with no current record counts as
    // unchanged.
    if (state != db::Query::State::Insert && (dataset->isEmpty() || dataset->recNo() < 0))
        return false;
    for (int i = 0; i < dataset->fieldCount(); ++i) {
        const db::Field& f = dataset->field(i);
        if (f.isBlob()) {
            // Blob fields are judged by their modified flag in every state.
            if (f.modified())
                return true;
        } else if (state == db::Query::State::Edit) {
            // In the edit state, other fields compare their new and old values by their text form.
            if (f.newValue().toString() != f.oldValue().toString())
                return true;
        } else if (state == db::Query::State::Insert) {
            // In the insert state, any field that holds a value counts as a change.
            if (!f.isNull())
                return true;
        }
    }
    // In any other state, only a modified blob makes the record count as changed.
    return false;
}

void ClearInList(int list)
{
    auto q = ownQuery();
    // Removes every row of the given list key from the IN-list table.
    q->setSql({QStringLiteral("DELETE NORVA.CLAUSULA_IN WHERE CHAVE = :Chave")});
    q->paramByName(QStringLiteral("Chave")).setAsInteger(list);
    q->execSql();
}

void AddToInList(int list, const QVariant& value)
{
    QString column;
    // The variant's type picks the target column: numbers go to NUMERO, dates to DATA, and text
    // and bytes to CARACTER. Any other type throws before a query is made, and the value itself is
    // always sent as text through variantToText.
    switch (value.typeId()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
        column = QStringLiteral("NUMERO ) ");
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        column = QStringLiteral("DATA )");
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        column = QStringLiteral("CARACTER ) ");
        break;
    default:
        throw Error(QStringLiteral("Tipo de dado inválido!"));
    }
    auto q = ownQuery();
    q->setSql({QStringLiteral("INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , "), column,
               QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q->paramByName(QStringLiteral("CHAVE")).setAsInteger(list);
    q->paramByName(QStringLiteral("DADOS")).setAsString(variantToText(value));
    q->execSql();
}

QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText)
{
    // An empty search text would match everywhere, so the text is returned unchanged.
    if (oldText.isEmpty())
        return text;
    QString result;
    qsizetype from = 0;
    // Matches are taken left to right without overlap; for example, replacing "aa" with "b" in
    // "aaa" gives "ba".
    for (qsizetype at = text.indexOf(oldText, from); at >= 0; at = text.indexOf(oldText, from)) {
        result += QStringView(text).mid(from, at - from);
        result += newText;
        from = at + oldText.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

void SwitchSqlSections(db::Query& query, const QStringList& names, bool activate)
{
    QString sql = query.sqlText();
    for (const QString& name : names) {
        const QString activeStart = "/*" + name + "(I)*/";
        const QString activeEnd = "/*" + name + "(F)*/";
        const QString inactiveStart = "/*" + name + "(R)";
        const QString inactiveEnd = name + "(R)*/";
        const QString& searchStart = activate ? inactiveStart : activeStart;
        const QString& searchEnd = activate ? inactiveEnd : activeEnd;
        const QString& newStart = activate ? activeStart : inactiveStart;
        const QString& newEnd = activate ? activeEnd : inactiveEnd;

        // Sections are switched left to right; the scan goes on after each switched section,
        // so it ends even for text whose markers are out of order (an end marker with no start
        // before it is left alone).
        qsizetype from = 0;
        for (;;) {
            const qsizetype start = sql.indexOf(searchStart, from);
            if (start < 0)
                break;
            // The end marker is searched for only after the start, so an end marker that comes
            // earlier is skipped.
            const qsizetype end = sql.indexOf(searchEnd, start + searchStart.size());
            if (end < 0)
                break;
            const qsizetype sectionEnd = end + searchEnd.size();
            QString section = sql.mid(start, sectionEnd - start);
            section = ReplaceAll(section, searchStart, newStart);
            section = ReplaceAll(section, searchEnd, newEnd);
            section = activate ? ReplaceAll(section, QStringLiteral("::"), QStringLiteral(":"))
                               : ReplaceAll(section, QStringLiteral(":"), QStringLiteral("::"));
            sql = sql.left(start) + section + sql.mid(sectionEnd);
            // The scan resumes after the rewritten section, whose length may differ from the
            // original after the colon changes.
            from = start + section.size();
        }
    }
    // The statement is set once, after every name has been handled.
    query.setSqlText(sql);
}

db::Query* NewQuery(QObject* parent, const QString& name, const QStringList& sql)
{
    auto* q = new db::Query(parent);
    // An empty name leaves the object name unset.
    if (!name.isEmpty())
        q->setObjectName(name);
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSql(sql);
    return q;
}

std::unique_ptr<db::Query> OpenQuery(const QString& sql)
{
    auto q = ownQuery();
    // The statement is cleared first, so the query holds exactly the given text; the open query
    // goes to the caller.
    q->clearSql();
    q->addSql(sql);
    q->open();
    return q;
}

int EntityActive(double id)
{
    auto q = ownQuery();
    q->setSql({QStringLiteral(" select ativa "), QStringLiteral("   from norva_ven.entidade "),
               QStringLiteral("  where id_entidade = :id_entidade ")});
    q->paramByName(QStringLiteral("id_entidade")).setAsFloat(id);
    q->open();
    // An unknown entity gives 0.
    if (q->isEmpty())
        return 0;
    return int(q->fieldByName(QStringLiteral("ativa")).asInteger());
}

QVariant Iif(const QVariant& condition, const QVariant& whenTrue, const QVariant& whenFalse)
{
    // QVariant::toBool decides the branch; for example, the string "0" or "false" counts as false.
    return condition.toBool() ? whenTrue : whenFalse;
}

} // namespace norva::fw
