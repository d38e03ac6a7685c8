/*
 * Builds and runs a free-text filter dialog over a dataset. Filtro copies the dataset's parameters
 * and columns into the form, then shows the form or runs it hidden. Users type into MemoWhere or
 * append pieces through the operator buttons, which format a value as a literal for the selected
 * column; the ordering page moves columns between two lists. runOk compiles the memo, joins it
 * with CONDICAO_EXTRA, wraps SQL_MAINTABLE as a subquery and proves the result with a no-row test
 * before setting ResultCommand and ParametersValues.
 */
#include "framework/C_FiltroGlobal.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "db/Values.h"
#include "framework/DBControls.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace norva::fw {

namespace {

const QString kFilterError = QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r");
// Item data roles of the order lists, holding the bare column name and the descending flag, so the
// shown text, which may end in " desc", is never parsed back.
constexpr int kNameRole = Qt::UserRole;
constexpr int kDescRole = Qt::UserRole + 1;

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    return l;
}

// Items of an order list: the column's name in a role, the shown text with " desc".
QListWidgetItem* orderItem(const QString& name, bool desc)
{
    // E.g. ("VALOR", true) shows "VALOR desc" but keeps "VALOR" and true in the roles.
    auto* item = new QListWidgetItem(desc ? name + QStringLiteral(" desc") : name);
    item->setData(kNameRole, name);
    item->setData(kDescRole, desc);
    return item;
}

} // namespace

TF_FiltroGlobal::TF_FiltroGlobal(QWidget* parent)
    : TFilter(parent)
{
    setObjectName(QStringLiteral("F_FiltroGlobal"));
    setWindowTitle(QStringLiteral("Filtro"));
    resize(640, 420);

    Query1 = new db::Query(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setDatabaseName(QStringLiteral("Data_Base"));

    auto* root = new QVBoxLayout(ClientArea());
    root->setContentsMargins(6, 6, 6, 6);
    PageControl1 = new QTabWidget(ClientArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1);

    // -- "Critério de Seleção"
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet1"));
    auto* g1 = new QGridLayout(page1);
    ListFieldWhere = new QListWidget(page1);
    ListFieldWhere->setObjectName(QStringLiteral("ListFieldWhere"));
    ListFieldWhere->setSortingEnabled(true);
    MemoWhere = new QPlainTextEdit(page1);
    MemoWhere->setObjectName(QStringLiteral("MemoWhere"));
    QPalette navy = MemoWhere->palette();
    navy.setColor(QPalette::Text, QColor(0, 0, 128));
    MemoWhere->setPalette(navy);
    SpeedButton1 = new QPushButton(QStringLiteral("&Limpar"), page1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("&Restaurar"), page1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    // Neither button takes focus or becomes the default, so a click leaves the cursor where it was
    // and Enter never presses them.
    for (QPushButton* b : {SpeedButton1, SpeedButton2}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    GroupBox1 = new QGroupBox(QStringLiteral("Operadores"), page1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* ops = new QGridLayout(GroupBox1);
    struct OpButton {
        const char* name;
        const char* text;
        const char* hint;
        std::function<void()> action;
    };
    // Each entry pairs a button with what it appends. Comparison buttons go through Expressao, the
    // LIKE ones through ExpressaoLike and Período through PeriodoClick; the rest append fixed text
    // with blanks around it so pieces never run together.
    const std::vector<OpButton> buttons = {
        {"B_Igual", "=", "Igual", [this] { appendToMemo(Expressao(QStringLiteral("Valor igual a"), QStringLiteral("="))); }},
        {"B_Diferente", "<>", "Diferente", [this] { appendToMemo(Expressao(QStringLiteral("Diferente de"), QStringLiteral("<>"))); }},
        {"B_Menor", "<", "Menor", [this] { appendToMemo(Expressao(QStringLiteral("Menor que"), QStringLiteral("<"))); }},
        {"B_Maior", ">", "Maior", [this] { appendToMemo(Expressao(QStringLiteral("Maior que"), QStringLiteral(">"))); }},
        {"B_MenorIgual", "<=", "Menor ou Igual",
         [this] { appendToMemo(Expressao(QStringLiteral("Menor ou igual a"), QStringLiteral("<="))); }},
        {"B_MaiorIgual", ">=", "Maior ou Igual",
         [this] { appendToMemo(Expressao(QStringLiteral("Maior ou igual a"), QStringLiteral(">="))); }},
        {"B_AbreParenteses", "(", "Abre Parênteses", [this] { appendToMemo(QStringLiteral(" ( ")); }},
        {"B_FechaParenteses", ")", "Fecha Parênteses", [this] { appendToMemo(QStringLiteral(" ) ")); }},
        {"B_E", "E", "", [this] { appendToMemo(QStringLiteral(" AND ")); }},
        {"B_OU", "OU", "", [this] { appendToMemo(QStringLiteral(" OR ")); }},
        {"B_IniciadoPor", "Iniciado por", "", [this] { appendToMemo(ExpressaoLike(1)); }},
        {"B_Contendo", "Contendo", "", [this] { appendToMemo(ExpressaoLike(2)); }},
        {"B_FinalizadoPor", "Finalizado por", "", [this] { appendToMemo(ExpressaoLike(3)); }},
        {"B_Periodo", "Período", "", [this] { PeriodoClick(); }},
    };
    // Grid place by index: n = 0..9 fill rows 0 and 1 at column n % 5. n = 10 goes to row 2,
    // column 0, two columns wide; n = 11 to row 2, column 2, three wide; n = 12 and 13 repeat this
    // on row 3.
    int n = 0;
    for (const OpButton& ob : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(ob.text), GroupBox1);
        b->setObjectName(QLatin1String(ob.name));
        // Entries with an empty hint get no tool tip.
        if (*ob.hint)
            b->setToolTip(QString::fromUtf8(ob.hint));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        // The first ten are small symbol buttons in two rows; the words take a row each.
        if (n < 10)
            ops->addWidget(b, n / 5, n % 5);
        else
            ops->addWidget(b, 2 + (n - 10) / 2, (n - 10) % 2 ? 2 : 0, 1, (n - 10) % 2 ? 3 : 2);
        connect(b, &QPushButton::clicked, this, guarded(this, ob.action));
        ++n;
    }
    g1->addWidget(caption(QStringLiteral("Campos disponíveis"), page1), 0, 0);
    g1->addWidget(ListFieldWhere, 1, 0, 3, 1);
    g1->addWidget(caption(QStringLiteral("Critério"), page1), 0, 1);
    g1->addWidget(MemoWhere, 1, 1, 1, 2);
    g1->addWidget(SpeedButton1, 2, 1);
    g1->addWidget(SpeedButton2, 2, 2);
    g1->addWidget(GroupBox1, 3, 1, 1, 2);
    g1->setColumnStretch(0, 2);
    g1->setColumnStretch(1, 2);
    g1->setColumnStretch(2, 2);
    PageControl1->addTab(page1, QStringLiteral("Critério de Seleção"));

    // -- "Classificação"
    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("TabSheet2"));
    auto* g2 = new QGridLayout(page2);
    ListFieldOrder = new QListWidget(page2);
    ListFieldOrder->setObjectName(QStringLiteral("ListFieldOrder"));
    ListFieldOrder->setSortingEnabled(true);
    ListFieldOrderSelect = new QListWidget(page2);
    ListFieldOrderSelect->setObjectName(QStringLiteral("ListFieldOrderSelect"));
    B_adiciona = new QPushButton(QStringLiteral("&Adiciona >>"), page2);
    B_adiciona->setObjectName(QStringLiteral("B_adiciona"));
    B_Remove = new QPushButton(QStringLiteral("<< &Remove"), page2);
    B_Remove->setObjectName(QStringLiteral("B_Remove"));
    ckDesc = new QCheckBox(QStringLiteral("Decrescente"), page2);
    ckDesc->setObjectName(QStringLiteral("ckDesc"));
    for (QPushButton* b : {B_adiciona, B_Remove})
        b->setAutoDefault(false);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(B_adiciona);
    middle->addWidget(B_Remove);
    middle->addWidget(ckDesc);
    middle->addStretch(1);
    g2->addWidget(caption(QStringLiteral("Campos disponíveis"), page2), 0, 0);
    g2->addWidget(ListFieldOrder, 1, 0);
    g2->addLayout(middle, 1, 1);
    g2->addWidget(caption(QStringLiteral("Classificar por"), page2), 0, 2);
    g2->addWidget(ListFieldOrderSelect, 1, 2);
    PageControl1->addTab(page2, QStringLiteral("Classificação"));

    // Limpar empties the memo. Restaurar puts back StrWhere, the memo text saved when Filtro
    // started, which undoes the edits made in this run.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { MemoWhere->clear(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { MemoWhere->setPlainText(StrWhere); });
    connect(B_adiciona, &QPushButton::clicked, this, guarded(this, [this] { B_adicionaClick(); }));
    connect(B_Remove, &QPushButton::clicked, this, guarded(this, [this] { B_RemoveClick(); }));
    connect(ListFieldOrder, &QListWidget::itemDoubleClicked, this, guarded(this, [this] { B_adicionaClick(); }));
    connect(ListFieldOrderSelect, &QListWidget::itemDoubleClicked, this, guarded(this, [this] { B_RemoveClick(); }));
}

TF_FiltroGlobal::~TF_FiltroGlobal() = default;

// Installs a factory that builds a new TF_FiltroGlobal, with the requesting widget as its parent,
// each time a field filter dialog is asked for.
void TF_FiltroGlobal::Register()
{
    setFieldFilterFactory([](QWidget* owner) -> std::unique_ptr<IFieldFilterDialog> {
        return std::make_unique<TF_FiltroGlobal>(owner);
    });
}

// ---- state given by the caller ------------------------------------------------------------

void TF_FiltroGlobal::setCriterio(const QString& condition)
{
    MemoWhere->setPlainText(condition);
}

QString TF_FiltroGlobal::criterio() const
{
    return MemoWhere->toPlainText();
}

// For the text "A""B" desc, CODIGO, Data Emissao asc, Data Emissao the entries are A"B descending,
// then CODIGO, then Data Emissao twice, both ascending. The word asc is dropped, and a last word
// that is neither direction is put back into the name.
void TF_FiltroGlobal::setOrderBy(const QString& commaList)
{
    // The order is kept until fillOrderLists checks it against the dataset's columns. The selected
    // list is also filled now, so orderBy reflects it before any run.
    pendingOrder_.clear();
    ListFieldOrderSelect->clear();
    const QString s = commaList;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        while (i < n && (s.at(i).isSpace() || s.at(i) == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        OrderEntry e;
        QString rest;
        // In a quoted name, a doubled quote stands for one quote. The name ends at the first
        // single quote or at the end of the text.
        if (s.at(i) == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (s.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('"')) {
                        e.name += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    break;
                }
                e.name += s.at(j++);
            }
            i = j + 1;
            const int comma = int(s.indexOf(QLatin1Char(','), i));
            rest = s.mid(i, comma < 0 ? n - i : comma - i);
            i = comma < 0 ? n : comma + 1;
        } else {
            const int comma = int(s.indexOf(QLatin1Char(','), i));
            QString item = s.mid(i, comma < 0 ? n - i : comma - i).trimmed();
            i = comma < 0 ? n : comma + 1;
            // The last blank splits off a candidate direction: "Data Emissao desc" gives the name
            // "Data Emissao" and the direction "desc".
            const int blank = int(item.lastIndexOf(QLatin1Char(' ')));
            if (blank > 0) {
                rest = item.mid(blank);
                item = item.left(blank).trimmed();
            }
            e.name = item;
        }
        const QString direction = rest.trimmed();
        if (direction.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0) {
            e.desc = true;
        } else if (!direction.isEmpty() && direction.compare(QLatin1String("asc"), Qt::CaseInsensitive) != 0) {
            e.name += QLatin1Char(' ') + direction; // a bare name with blanks
        }
        // An empty name, such as a pair of quotes with nothing between them, is dropped.
        if (!e.name.isEmpty())
            pendingOrder_.push_back(e);
    }
    for (const OrderEntry& e : pendingOrder_)
        ListFieldOrderSelect->addItem(orderItem(e.name, e.desc));
}

// Reads the roles, not the shown text. E.g. NOME descending, then CODIGO, give each name through
// quoteIdentifier, the first followed by " desc", joined by a comma with no blank. An empty list
// gives an empty string.
QString TF_FiltroGlobal::orderBy() const
{
    QStringList out;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i) {
        const QListWidgetItem* item = ListFieldOrderSelect->item(i);
        out << filtercond::quoteIdentifier(item->data(kNameRole).toString()) +
                   (item->data(kDescRole).toBool() ? QStringLiteral(" desc") : QString());
    }
    return out.join(QLatin1Char(','));
}

// ---- the run ------------------------------------------------------------------------------

const filtercond::Column* TF_FiltroGlobal::columnNamed(const QString& name) const
{
    // An exact spelling wins, and case is ignored only when nothing matches exactly, so with both
    // nome and NOME present each name resolves to itself.
    for (const filtercond::Column& c : columns_)
        if (c.name == name)
            return &c;
    for (const filtercond::Column& c : columns_)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void TF_FiltroGlobal::fillOrderLists()
{
    // The kept order may name columns the dataset no longer has: only listed columns stay.
    std::vector<OrderEntry> kept;
    // Entries take the column's own spelling, e.g. a pending nome becomes NOME, so the later exact
    // comparison against columns_ works.
    for (const OrderEntry& e : pendingOrder_) {
        if (const filtercond::Column* c = columnNamed(e.name))
            kept.push_back({c->name, e.desc});
    }
    ListFieldOrderSelect->clear();
    for (const OrderEntry& e : kept)
        ListFieldOrderSelect->addItem(orderItem(e.name, e.desc));
    // The available list holds every column not already chosen, each one ascending; the list's
    // sorting keeps it alphabetical.
    ListFieldOrder->clear();
    for (const filtercond::Column& c : columns_) {
        const bool chosen = std::any_of(kept.begin(), kept.end(), [&](const OrderEntry& e) { return e.name == c.name; });
        if (!chosen)
            ListFieldOrder->addItem(orderItem(c.name, false));
    }
}

QString TF_FiltroGlobal::Filtro(db::Query& MainTable, bool Oculto)
{
    // The dataset is only read here: runOk builds the result from SQL_MAINTABLE, not from the
    // dataset's text.
    MTable = &MainTable;
    // The dataset's own parameters, keyed by name, are the base to which runOk adds the
    // criterion's literals.
    ParametersValues.clear();
    for (int i = 0; i < MainTable.params().count(); ++i) {
        const db::Param& p = MainTable.params().at(i);
        db::Param& kept = ParametersValues[p.name()];
        kept.setDataType(p.dataType());
        kept.setValue(p.value());
    }
    ParametersCount = ParametersValues.count();

    // Columns are taken from the dataset's fields on each run, so the grammar, the field list and
    // the order lists all see the same names.
    columns_.clear();
    ListFieldWhere->clear();
    for (int i = 0; i < MainTable.fieldCount(); ++i) {
        const db::Field& f = MainTable.field(i);
        columns_.push_back({f.fieldName(), f.dataType()});
        ListFieldWhere->addItem(f.fieldName());
    }
    fillOrderLists();
    // Saved for Restaurar: the criterion as given by setCriterio, or as left by the previous run.
    StrWhere = MemoWhere->toPlainText();
    ResultCommand.clear();

    // A hidden run skips the window and applies the memo's current text at once.
    if (Oculto) {
        if (!runOk())
            Abort();
        return ResultCommand;
    }
    // Accepted only comes from B_OKClick after runOk has succeeded, so ResultCommand then holds
    // the new statement.
    if (exec() == QDialog::Accepted)
        return ResultCommand;
    // On cancel, the dataset's current statement comes back unchanged.
    return MainTable.sqlText();
}

bool TF_FiltroGlobal::runOk()
{
    // The literals' names stay clear of the statement's own parameters (the dataset may also
    // hold the literals of the last criterion: those names are free again).
    const QStringList reserved = db::sqltext::parameterNames(SQL_MAINTABLE + QLatin1Char('\n') + CONDICAO_EXTRA);

    filtercond::Compiled criterion;
    try {
        // compile checks the memo against columns_ and turns literals into parameters whose names
        // avoid reserved. A refusal shows its message and leaves ResultCommand and
        // ParametersValues as they were.
        criterion = filtercond::compile(MemoWhere->toPlainText(), columns_, reserved);
    } catch (const filtercond::Refused& refused) {
        dialogs::error(kFilterError + refused.message(), this);
        return false;
    }

    // Each part is wrapped so that an OR inside it cannot bind across the join. Parts M and E give
    // (M) AND (E); either part alone is wrapped alone; with neither, the condition stays empty.
    const QString memo = criterion.sql.trimmed();
    const QString extra = CONDICAO_EXTRA.trimmed();
    QString condition;
    if (!memo.isEmpty() && !extra.isEmpty())
        condition = QLatin1Char('(') + memo + QStringLiteral(") AND (") + extra + QLatin1Char(')');
    else if (!memo.isEmpty())
        condition = QLatin1Char('(') + memo + QLatin1Char(')');
    else if (!extra.isEmpty())
        condition = QLatin1Char('(') + extra + QLatin1Char(')');

    const QString ordering = orderBy();
    // The statement becomes a subquery aliased X, so WHERE and ORDER BY refer to its output
    // columns, the same names the field lists show.
    const QString base = QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE + QStringLiteral(") X");
    const QString orderPart =
        ordering.isEmpty() ? QString() : QStringLiteral("/* Clausula ORDER BY */ order by ") + ordering;

    // The dataset's parameters come first, then the criterion's literals, which replace any entry
    // of the same name.
    db::Params all = ParametersValues;
    for (int i = 0; i < criterion.params.count(); ++i) {
        const db::Param& p = criterion.params.at(i);
        db::Param& dst = all[p.name()];
        dst.setDataType(p.dataType());
        dst.setValue(p.value());
    }

    // The test opens the statement without rows: it only proves that the server accepts it.
    const QString test = base + (condition.isEmpty() ? QStringLiteral(" where 1 = 0")
                                                     : QStringLiteral(" where ") + condition + QStringLiteral(" and 1 = 0")) +
                         orderPart;
    // Only the parameters the test text contains get a value; the others in all are ignored here.
    try {
        Query1->close();
        Query1->setSqlText(test);
        for (int i = 0; i < all.count(); ++i) {
            if (db::Param* p = Query1->params().find(all.at(i).name())) {
                p->setDataType(all.at(i).dataType());
                p->setValue(all.at(i).value());
            }
        }
        Query1->open();
        Query1->close();
    } catch (const std::exception& e) {
        Query1->close();
        dialogs::error(kFilterError + exceptionMessage(e), this);
        return false;
    }

    // This is the test text without the 1 = 0 guard, e.g. SELECT * FROM ( s) X where (a = 1) for a
    // memo a = 1 with no extra and no order.
    ResultCommand = base + (condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition) + orderPart;
    // Only what the new statement uses: the dataset may still hold the literals of an earlier
    // criterion.
    const QStringList used = db::sqltext::parameterNames(ResultCommand);
    ParametersValues.clear();
    for (int i = 0; i < all.count(); ++i) {
        if (!used.contains(all.at(i).name(), Qt::CaseInsensitive))
            continue;
        db::Param& p = ParametersValues[all.at(i).name()];
        p.setDataType(all.at(i).dataType());
        p.setValue(all.at(i).value());
    }
    ParametersCount = ParametersValues.count();
    return true;
}

void TF_FiltroGlobal::B_OKClick()
{
    // A failed run has already shown its message, and the dialog stays open so the user can
    // correct the criterion.
    if (runOk())
        accept();
}

void TF_FiltroGlobal::B_CancelaClick()
{
    // Rejecting makes exec in Filtro return without Accepted, so the dataset's own statement is
    // returned.
    reject();
}

// ---- composing the criterion ----------------------------------------------------------------

void TF_FiltroGlobal::appendToMemo(const QString& text)
{
    if (text.isEmpty())
        return;
    // Pieces always go at the end of the memo, whatever the cursor position, so they follow the
    // text in the order they were clicked.
    MemoWhere->moveCursor(QTextCursor::End);
    MemoWhere->insertPlainText(text);
}

QString TF_FiltroGlobal::selectedField() const
{
    const QListWidgetItem* item = ListFieldWhere->currentItem();
    // No current item, or a current item that is no longer selected, gives an empty name.
    return item && item->isSelected() ? item->text() : QString();
}

QString TF_FiltroGlobal::literalFor(const QString& field, const QString& value) const
{
    // An unknown field falls to the text case.
    const filtercond::Column* c = columnNamed(field);
    const db::DataType type = c ? c->type : db::DataType::Text;
    switch (type) {
    case db::DataType::Date:
    case db::DataType::DateTime: {
        const QDate d = db::detail::parseDate(value);
        // An unreadable date shows the format message, then calls Abort.
        if (!d.isValid()) {
            dialogs::error(QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA"), const_cast<TF_FiltroGlobal*>(this));
            Abort();
        }
        // The date is written back in a fixed day/month/year form for TO_DATE, whatever form
        // parseDate accepted.
        return QStringLiteral("TO_DATE('") + d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("', 'DD-MM-YYYY')");
    }
    case db::DataType::Integer:
    case db::DataType::Number: {
        // The grammar reads numbers in C notation; the user may type either decimal sign.
        bool ok = false;
        const QVariant v = parseFieldText(db::DataType::Number, value, &ok);
        if (!ok || !v.isValid()) {
            dialogs::error(QStringLiteral("Número Inválido!"), const_cast<TF_FiltroGlobal*>(this));
            Abort();
        }
        // The value is rewritten by numberText in the notation the grammar reads, rather than left
        // as typed.
        return QString::fromLatin1(db::detail::numberText(v.toDouble()));
    }
    default: {
        QString text = value;
        // Apostrophes are doubled, so d'agua becomes 'd''agua' and the text stays one literal.
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    }
}

QString TF_FiltroGlobal::Expressao(const QString& titulo, const QString& operador)
{
    QString value;
    // The value is asked for first, and a cancelled prompt counts as an empty value.
    if (!dialogs::inputQuery(titulo, titulo, value, this))
        value.clear();
    const QString field = selectedField();
    // With no field selected, the message is shown and nothing is appended, even after a value was
    // typed.
    if (field.isEmpty()) {
        dialogs::error(QStringLiteral("Selecione um campo disponível!"), this);
        return {};
    }
    if (value.isEmpty())
        return {};
    // E.g. field UF, operator = and value SP give a blank, the quoteIdentifier form of UF, = and
    // 'SP'.
    return QLatin1Char(' ') + filtercond::quoteIdentifier(field) + QLatin1Char(' ') + operador.trimmed() +
           QLatin1Char(' ') + literalFor(field, value.trimmed());
}

QString TF_FiltroGlobal::ExpressaoLike(int opcao)
{
    const QString field = selectedField();
    // Unlike Expressao, a missing field throws an Error before any prompt is shown.
    if (field.isEmpty())
        throw Error(QStringLiteral("Nenhum campo foi selecionado !"));
    const QString title = opcao == 1 ? QStringLiteral("Iniciado por")
                          : opcao == 2 ? QStringLiteral("Contendo")
                                       : QStringLiteral("Finalizado por");
    QString value;
    if (!dialogs::inputQuery(title, title, value, this) || value.isEmpty())
        return {};
    QString text = value.trimmed();
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    // After apostrophes are doubled, ab gives ab% for 1, %ab% for 2 and %ab for any other value.
    const QString pattern = opcao == 1 ? text + QLatin1Char('%')
                            : opcao == 2 ? QLatin1Char('%') + text + QLatin1Char('%')
                                         : QLatin1Char('%') + text;
    return QLatin1Char(' ') + filtercond::quoteIdentifier(field) + QStringLiteral(" like '") + pattern +
           QLatin1Char('\'');
}

void TF_FiltroGlobal::PeriodoClick()
{
    const QString field = selectedField();
    if (field.isEmpty()) {
        dialogs::error(QStringLiteral("Selecione um campo disponível!"), this);
        return;
    }
    QString first, second;
    // A cancelled or blank value at either prompt appends nothing.
    if (!dialogs::inputQuery(QStringLiteral("Valor Inicial"), QStringLiteral("Valor Inicial"), first, this) ||
        first.trimmed().isEmpty())
        return;
    const QString low = literalFor(field, first.trimmed());
    if (!dialogs::inputQuery(QStringLiteral("Valor Final"), QStringLiteral("Valor Final"), second, this) ||
        second.trimmed().isEmpty())
        return;
    const QString high = literalFor(field, second.trimmed());
    // Both ends use the field's literal form, e.g. two TO_DATE literals for a date column.
    appendToMemo(QLatin1Char(' ') + filtercond::quoteIdentifier(field) + QStringLiteral(" BETWEEN ") + low +
                 QStringLiteral(" AND ") + high);
}

// ---- ordering page --------------------------------------------------------------------------

void TF_FiltroGlobal::B_adicionaClick()
{
    // Nothing happens without a current item. The descending flag is read from ckDesc at the
    // moment of adding; changing it later means removing the item and adding it again.
    QListWidgetItem* item = ListFieldOrder->currentItem();
    if (!item)
        return;
    const QString name = item->data(kNameRole).toString();
    delete ListFieldOrder->takeItem(ListFieldOrder->row(item));
    ListFieldOrderSelect->addItem(orderItem(name, ckDesc->isChecked()));
}

void TF_FiltroGlobal::B_RemoveClick()
{
    QListWidgetItem* item = ListFieldOrderSelect->currentItem();
    if (!item)
        return;
    const QString name = item->data(kNameRole).toString();
    delete ListFieldOrderSelect->takeItem(ListFieldOrderSelect->row(item));
    // A removed column goes back as ascending, and the available list's sorting puts it in place.
    ListFieldOrder->addItem(orderItem(name, false));
}

} // namespace norva::fw
