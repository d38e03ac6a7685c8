/*
 * Runs the column search shared by the global search dialogs, and the TF_PesquisaGlobal2 dialog
 * built on it. openWrapped wraps the caller's statement between the WHERE and ORDER BY marker
 * lines, opens it and records each column's name and type, and fillColumnList fills the column
 * list from that record. Each search (runColumnSearch) rewrites the lines between the two markers
 * with a new WHERE line. Predicado builds that line and leaves the typed value in pendingValue_,
 * which the search then binds to the parameter named searchParam_. A title click (orderByColumn)
 * rewrites only what follows the ORDER BY marker, so Open must call openWrapped before any search
 * or title click can run.
 */
#include "framework/C_PesquisaGlobal2.h"

#include "db/Query.h"
#include "db/ScopeExit.h"
#include "db/SqlText.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/FilterCondition.h"
#include "framework/Guard.h"
#include "framework/TitleClick.h"
#include "framework/WaitCursor.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace norva::fw {

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

namespace {

// Returns the index of the last line containing marker, or -1 if none does. Searching from the end
// finds the markers that openWrapped appends after the caller's text, even when that text contains
// the same words.
int lastLineWith(const QStringList& lines, const QString& marker)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines[i].contains(marker))
            return i;
    return -1;
}

} // namespace

// ---- the shared column search -------------------------------------------------------------

TF_PesquisaColunas::TF_PesquisaColunas(QWidget* parent, const QStringList& operators,
                                       const QString& gridSearchCaption, const QString& editSearchCaption)
    : TF_PesquisaBase(parent, gridSearchCaption, editSearchCaption)
{
    // Panel1 gets a vertical layout of lines. TF_PesquisaGlobal5Report casts Panel1->layout() back
    // to QVBoxLayout to add a third line, so this layout type must stay.
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 6, 6, 6);
    // Kept in searchLine_ so that each descendant can append its own search button to the right of
    // the edit.
    searchLine_ = new QHBoxLayout;
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    searchLine_->addWidget(Word_Search, 1);
    panel->addLayout(searchLine_);

    auto* line2 = new QHBoxLayout;
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(160);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(false);
    ComboBox2->addItems(operators);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    // Upper case is the default mode. runColumnSearch tests Maiúsculas first, then Minúsculas, and
    // treats anything else as Idêntico.
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    line2->addWidget(ComboBox1, 2);
    line2->addWidget(ComboBox2, 1);
    line2->addWidget(RadioMaiuscula);
    line2->addWidget(RadioMinuscula);
    line2->addWidget(RadioIdentico);
    panel->addLayout(line2);
}

QString TF_PesquisaColunas::Predicado(const QString& operador, const QString& valor)
{
    // The LIKE operators match the typed text literally, its %, _ and backslash included.
    const QString typed = valor.trimmed();
    const QString value = operador == QLatin1String("Contendo") || operador == QLatin1String("Iniciado") ||
                                  operador == QLatin1String("Finalizado")
                              ? filtercond::likeText(typed)
                              : typed;
    const QString param = QLatin1Char(':') + searchParam_;
    // Example: Contendo with " ab " leaves %ab% in pendingValue_ and returns " LIKE
    // :pPesquisaValor", or the parameter name openWrapped chose.
    if (operador == QLatin1String("Contendo")) {
        pendingValue_ = QLatin1Char('%') + value + QLatin1Char('%');
        return QStringLiteral(" LIKE ") + param;
    }
    if (operador == QLatin1String("Iniciado")) {
        pendingValue_ = value + QLatin1Char('%');
        return QStringLiteral(" LIKE ") + param;
    }
    if (operador == QLatin1String("Finalizado")) {
        pendingValue_ = QLatin1Char('%') + value;
        return QStringLiteral(" LIKE ") + param;
    }
    static const QStringList comparisons = {QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral("<="),
                                            QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<>")};
    // Any caption other than the three LIKE words and these six raises Error before pendingValue_
    // is written, so the previous value stays.
    if (!comparisons.contains(operador))
        throw Error(QStringLiteral("Operador de pesquisa desconhecido: %1").arg(operador));
    // Comparisons bind the trimmed text without escaping; runColumnSearch parses it as a number
    // for number columns.
    pendingValue_ = value;
    return QLatin1Char(' ') + operador + QLatin1Char(' ') + param;
}

void TF_PesquisaColunas::openWrapped(const QStringList& head, const QString& sql, const QStringList& tail)
{
    // The query is closed and the column record emptied first, so if the open below fails,
    // columns_ stays empty and every later search refuses its column.
    Query->close();
    columns_.clear();
    // The typed value travels in a parameter of its own, whatever names the caller uses.
    const QStringList callerParams = db::sqltext::parameterNames(sql);
    // Example: a caller statement using :pPesquisaValor makes the search parameter
    // pPesquisaValor_. The comparison ignores case, and the name is fixed before the new text is
    // set.
    searchParam_ = QStringLiteral("pPesquisaValor");
    while (callerParams.contains(searchParam_, Qt::CaseInsensitive))
        searchParam_ += QLatin1Char('_');
    // Parameters of the caller's statement keep the values given to Query before the call.
    Query->setSql(head + titleclick::textLines(sql) + tail);
    Query->open();
    // columns_ follows the field order of the wrapped statement; runColumnSearch looks a column up
    // here by name to learn its type.
    for (int i = 0; i < Query->fieldCount(); ++i)
        columns_.push_back({Query->field(i).fieldName(), Query->field(i).dataType()});
}

void TF_PesquisaColunas::fillColumnList(int defaultField, int defaultOperator)
{
    ComboBox1->clear();
    for (const ColumnInfo& c : columns_)
        ComboBox1->addItem(c.name);
    // Positions count from 1. Anything outside 1..count leaves no selection (index -1); for
    // example, 0, or 12 with 10 columns.
    ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1 : -1);
    ComboBox2->setCurrentIndex(defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1
                                                                                            : -1);
}

void TF_PesquisaColunas::runColumnSearch(const QStringList& extraLines)
{
    WaitCursor wait;
    // If two columns share a name, the last match wins. An empty or unlisted text raises the error
    // below.
    const QString name = ComboBox1->currentText();
    const ColumnInfo* column = nullptr;
    for (const ColumnInfo& c : columns_)
        if (c.name == name)
            column = &c;
    if (!column || ComboBox1->findText(name, Qt::MatchExactly) < 0)
        throw Error(QStringLiteral("Escolha na lista a coluna da pesquisa."));
    if (ComboBox2->currentIndex() < 0)
        throw Error(QStringLiteral("Escolha na lista o operador da pesquisa."));

    const QString op = ComboBox2->currentText();
    // This decides how a number or date column is compared, and whether Predicado escapes the
    // value and wraps it in %.
    const bool like = op == QLatin1String("Contendo") || op == QLatin1String("Iniciado") ||
                      op == QLatin1String("Finalizado");
    const QString quoted = filtercond::quoteIdentifier(column->name);
    const bool text = filtercond::isTextType(column->type);
    QString expression;
    QString value = Word_Search->text();
    if (RadioMaiuscula->isChecked()) {
        expression = text ? QStringLiteral("Upper(%1)").arg(quoted) : filtercond::displayTextSql(quoted, column->type);
        value = value.toUpper();
    } else if (RadioMinuscula->isChecked()) {
        expression = text ? QStringLiteral("Lower(%1)").arg(quoted) : filtercond::displayTextSql(quoted, column->type);
        value = value.toLower();
    } else {
        // As typed: the server reads the value as the column's type, except for the LIKE
        // operators, which compare a number or a date in its shown form.
        expression = like && !text ? filtercond::displayTextSql(quoted, column->type) : quoted;
    }
    if (!like && (column->type == db::DataType::Number || column->type == db::DataType::Integer))
        expression = quoted; // numbers have no case: compared as numbers in every mode

    // Example: text ending in ")", the WHERE marker and the ORDER BY marker gives where = n-2 and
    // order = n-1. The erase removes only the marker, and the insert puts back the marker and the
    // new WHERE line before the ORDER BY marker. On a later search the erase also drops the
    // previous WHERE line and its extra lines.
    QStringList lines = Query->sql();
    int where = lastLineWith(lines, titleclick::kWhereMarker);
    const int order = lastLineWith(lines, titleclick::kOrderByMarker);
    // Without a WHERE marker, the condition goes before the ORDER BY marker, or at the end of the
    // text if that marker is missing too.
    if (where >= 0) {
        const int end = order > where ? order : int(lines.size());
        lines.erase(lines.begin() + where, lines.begin() + end);
    } else {
        where = order >= 0 ? order : int(lines.size());
    }
    // Predicado runs here, before pendingValue_ is read below. If it raises, Query is unchanged,
    // since lines is a local copy.
    QStringList condition{titleclick::kWhereMarker, QStringLiteral("WHERE ") + expression + Predicado(op, value)};
    condition += extraLines;
    for (int i = 0; i < condition.size(); ++i)
        lines.insert(where + i, condition[i]);

    // A comparison on a number column compares numbers: the value is read the way the user types
    // it ("2,5"), and text that is no number is refused here, before the list changes.
    const bool number = !like && (column->type == db::DataType::Number || column->type == db::DataType::Integer);
    QVariant numberValue;
    if (number) {
        bool ok = false;
        // The number is parsed from pendingValue_, the trimmed and case-converted text. A parse
        // that succeeds but yields no value leads to a cleared Number parameter below.
        numberValue = parseFieldText(db::DataType::Number, pendingValue_, &ok);
        if (!ok) {
            dialogs::error(QStringLiteral("Número Inválido!"), this);
            Abort();
        }
    }

    // The query is closed only after every check that can refuse the search has passed.
    Query->close();
    Query->setSql(lines);
    // The parameter is looked up after setSql, by the name openWrapped chose.
    db::Param& param = Query->paramByName(searchParam_);
    if (!number) {
        param.setAsString(pendingValue_);
    } else if (numberValue.isValid()) {
        param.setAsFloat(numberValue.toDouble());
    } else {
        param.clear();
        param.setDataType(db::DataType::Number);
    }
    Query->open();
}

// Does nothing when the query is closed or has no field of that name. Everything from the last
// ORDER BY marker on is replaced, including an ORDER BY 1 from Open or an earlier title click; the
// field name is taken as the query spells it, then quoted.
void TF_PesquisaColunas::orderByColumn(const QString& fieldName)
{
    const db::Field* f = Query->active() ? Query->findField(fieldName) : nullptr;
    if (!f)
        return;
    QStringList lines = Query->sql();
    const int order = lastLineWith(lines, titleclick::kOrderByMarker);
    if (order >= 0)
        lines = lines.mid(0, order);
    lines << titleclick::kOrderByMarker << QStringLiteral("ORDER BY ") + filtercond::quoteIdentifier(f->fieldName());
    WaitCursor wait;
    Query->close();
    Query->setSql(lines);
    Query->open();
}

// ---- TF_PesquisaGlobal2 -------------------------------------------------------------------

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : TF_PesquisaColunas(parent,
                         {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                          QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                          QStringLiteral(">="), QStringLiteral("<>")},
                         QStringLiteral("&Pesquisar"), QStringLiteral("&Localizar"))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    B_Pesquisa = new QPushButton(QStringLiteral("&Pesquisar"), Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setAutoDefault(false);
    searchLine_->addWidget(B_Pesquisa);

    DBGrid1 = new TDBGrid(ClientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    // A double click on a row chooses it, as the OK button does.
    DBGrid1->OnDblClick = [this] { B_OK->click(); };
    DBGrid1->OnTitleClick = [this](TColumn* column) { orderByColumn(column->FieldName); };
    setResultGrid(DBGrid1, DBGrid1);

    setSearchControls(Word_Search, B_Pesquisa);
    connect(B_Pesquisa, &QPushButton::clicked, this, guarded(this, [this] { B_PesquisaClick(); }));
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    // The query is closed on every way out of Open: a cancel, a normal return, or an error raised
    // by the open or by the column check.
    ScopeExit closeQuery([q = Query] { q->close(); });
    // Rows in a stable order: the caller's, or else by the first column (the code).
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList tail{QStringLiteral(")"), titleclick::kWhereMarker, titleclick::kOrderByMarker};
    // The check scans the whole caller text, so any ORDER BY in it, even one inside a subquery,
    // prevents the added ORDER BY 1.
    if (!orderBy.match(SQL).hasMatch())
        tail << QStringLiteral("ORDER BY 1");
    openWrapped({QStringLiteral("SELECT * FROM (")}, SQL, tail);
    // Without word search, the panel, its button and the F3 action are off, and the column list
    // stays unfilled.
    wordSearch_ = Style == pgWordSearch;
    B_Pesquisa->setVisible(wordSearch_);
    Panel1->setVisible(wordSearch_);
    Pesquisar1->setEnabled(wordSearch_);
    if (wordSearch_)
        fillColumnList(DefaultField, DefaultOperator);

    // A cancel, a closed query or an empty result each give a null QVariant.
    if (exec() != QDialog::Accepted || !Query->active() || Query->isEmpty())
        return {};
    // ResultField is checked only after the user has chosen, against the columns of the statement
    // as it stands at that point.
    if (ResultField < 1 || ResultField > Query->fieldCount())
        throw Error(QStringLiteral("A pesquisa não tem a coluna %1.").arg(ResultField));
    return Query->field(ResultField - 1).value();
}

// The focus goes to the edit when the panel is shown, and to the list otherwise.
void TF_PesquisaGlobal2::FormShow()
{
    if (wordSearch_)
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::B_PesquisaClick()
{
    runColumnSearch();
}

} // namespace norva::fw
