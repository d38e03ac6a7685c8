/*
 * Lookup dialogs: a shared skeleton with OK and Cancela buttons, a query on Data_Base feeding a
 * result grid, and menus attached to single controls, plus a word-search variant and title-click
 * sorting. TF_PesquisaGlobal::Open binds the search pattern when WordSearch is set, reopens the
 * query before the window appears, and runs the dialog modally. OK copies every field of the
 * current row into Results, and GetResults picks one of them by a one-based index. The query is
 * closed on every way out of Open. Clicking a grid title rewrites the statement to order by that
 * column, alternating ascending and descending, and restores the previous statement if reopening
 * fails.
 */
#include "framework/C_PesquisaGlobal.h"

#include "db/Query.h"
#include "db/ScopeExit.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/FilterCondition.h"
#include "framework/GridStyle.h"
#include "framework/Guard.h"
#include "framework/WaitCursor.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace norva::fw {

// Starts null; nothing in this file assigns it.
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

// ---- the shared skeleton ------------------------------------------------------------------

TF_PesquisaBase::TF_PesquisaBase(QWidget* parent, const QString& gridSearchCaption,
                                 const QString& editSearchCaption)
    : BaseForm(parent)
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(640, 420);
    B_OK = addButton("B_OK", QStringLiteral("&OK"), QStringLiteral("Confirma a escolha"), Glyph::Save);
    B_Cancela = addButton("B_Cancela", QStringLiteral("&Cancela"), QStringLiteral("Cancela a pesquisa"), Glyph::Exit);
    ToolButton1 = addDivider("ToolButton1");
    B_Tabela = addButton("B_Tabela", QStringLiteral("&Tabela"), QStringLiteral("Tabela"), Glyph::Details);
    B_Tabela->setVisible(false);
    onClick(B_OK, [this] { B_OKClick(); });
    onClick(B_Cancela, [this] { B_CancelaClick(); });
    EscapeButton = B_Cancela;

    Query = new db::Query(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));
    DataSource1 = new TDataSource(this, Query);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    // The client area stacks the search panel above the result grid, which setResultGrid appends
    // later with stretch 1.
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QFrame(ClientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    static_cast<QFrame*>(Panel1)->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(Panel1);

    // The menus belong to their controls, not to the whole window: Enter means "OK" in the
    // grid and "search" in the edit.
    PopupMenu1 = createMenu("PopupMenu1");
    PopupMenu2 = createMenu("PopupMenu2");
    setPopupMenu(nullptr);
    // F3 in the grid runs the search again; each subclass supplies its own captions.
    Pesquisar1 = addMenuItem(PopupMenu1, "Pesquisar1", gridSearchCaption, QKeySequence(Qt::Key_F3));
    OK1 = addMenuItem(PopupMenu1, "OK1", QStringLiteral("OK"), QKeySequence(Qt::Key_Return), B_OK);
    Cancela1 = addMenuItem(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape), B_Cancela);
    Localizar1 = addMenuItem(PopupMenu2, "Localizar1", editSearchCaption, QKeySequence(Qt::Key_Return));
}

// The fitting signals are connected only if the table already has a model, so the model must be
// set before this call. focusTarget gets PopupMenu1 and also receives the focus after a Localizar
// search.
void TF_PesquisaBase::setResultGrid(QWidget* grid, QWidget* focusTarget)
{
    static_cast<QVBoxLayout*>(ClientArea()->layout())->addWidget(grid, 1);
    gridFocus_ = focusTarget;
    attachPopupMenu(focusTarget, PopupMenu1);
    // Each result gets columns as wide as what they show; queued, so the dialog has its size.
    // A result with the same columns as the last one replaces its rows without a reset.
    if (auto* table = qobject_cast<QTableView*>(grid); table && table->model()) {
        const auto fit = [table] { fitColumnsToContents(table); };
        connect(table->model(), &QAbstractItemModel::modelReset, table, fit, Qt::QueuedConnection);
        connect(table->model(), &QAbstractItemModel::rowsInserted, table, fit, Qt::QueuedConnection);
    }
}

// The button is held through a QPointer, so once it is deleted both actions do nothing instead of
// clicking a dangling pointer.
void TF_PesquisaBase::setSearchControls(QLineEdit* edit, QAbstractButton* searchButton)
{
    attachPopupMenu(edit, PopupMenu2);
    QPointer<QAbstractButton> button(searchButton);
    connect(Pesquisar1, &QAction::triggered, this, [button] {
        if (button)
            button->click();
    });
    // After a search started from the edit, focus moves to the grid, where Return means OK. This
    // step is skipped while the dialog is hidden.
    connect(Localizar1, &QAction::triggered, this, [this, button] {
        if (button)
            button->click();
        if (isVisible() && gridFocus_)
            gridFocus_->setFocus();
    });
}

void TF_PesquisaBase::B_OKClick()
{
    accept();
}

void TF_PesquisaBase::B_CancelaClick()
{
    reject();
}

// ---- TF_PesquisaGlobal --------------------------------------------------------------------

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent)
    : TF_PesquisaBase(parent, QStringLiteral("&Pesquisar"), QStringLiteral("Localizar"))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));

    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 6, 6, 6);
    auto* line1 = new QHBoxLayout;
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = new QPushButton(QStringLiteral("&Pesquisar"), Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    // Not auto-default, so the button does not become the dialog's default button when it gets
    // focus; Return is handled by the menus instead.
    B_Pesquisa->setAutoDefault(false);
    line1->addWidget(Word_Search, 1);
    line1->addWidget(B_Pesquisa);
    panel->addLayout(line1);
    auto* line2 = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    // Contains mode is the initial choice: the text may appear anywhere in the value.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    line2->addWidget(Label1);
    line2->addWidget(RadioButton1);
    line2->addWidget(RadioButton2);
    line2->addWidget(RadioButton3);
    line2->addStretch(1);
    panel->addLayout(line2);

    DBGrid1 = new TDBGrid(ClientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    // A double-click confirms the current row the same way OK does.
    DBGrid1->OnDblClick = [this] { B_OK->click(); };
    // Title clicks reorder the query by that column; see SortGridByTitle.
    DBGrid1->OnTitleClick = [this](TColumn* column) { SortGridByTitle(DBGrid1, column); };
    setResultGrid(DBGrid1, DBGrid1);

    setSearchControls(Word_Search, B_Pesquisa);
    connect(B_Pesquisa, &QPushButton::clicked, this, guarded(this, [this] { B_PesquisaClick(); }));
    setTabOrder(Word_Search, B_Pesquisa);
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

void TF_PesquisaGlobal::bindWordSearch()
{
    // The typed text is matched literally: its %, _ and backslash are plain characters.
    const QString words = filtercond::likeText(Word_Search->text().toUpper().trimmed());
    // Example: " ab " with Finalizado por gives "%AB", and with Conteúdo gives "%AB%". Empty text
    // in Conteúdo mode gives "%%", which LIKE matches against every non-null value.
    QString pattern;
    if (RadioButton2->isChecked())
        pattern = words + QLatin1Char('%');
    else if (RadioButton3->isChecked())
        pattern = QLatin1Char('%') + words;
    else
        pattern = QLatin1Char('%') + words + QLatin1Char('%');
    // The query's statement must have a parameter named WordSearch whenever word-search mode is
    // on.
    Query->paramByName(QStringLiteral("WordSearch")).setAsString(pattern);
}

// In word-search mode focus starts in the edit; otherwise it goes straight to the grid, so Return
// confirms.
void TF_PesquisaGlobal::FormShow()
{
    if (WordSearch)
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

// Does nothing outside word-search mode, even when reached through the Localizar item.
void TF_PesquisaGlobal::B_PesquisaClick()
{
    if (!WordSearch)
        return;
    WaitCursor wait;
    bindWordSearch();
    // Closing and then opening runs the statement again with the newly bound pattern.
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::B_OKClick()
{
    // Cleared first, so confirming on a closed or empty result leaves Results empty and GetResults
    // returns a null value.
    Results.clear();
    if (Query->active() && !Query->isEmpty()) {
        // Every field of the current row is kept in field order, so any column can be read back
        // later.
        for (int i = 0; i < Query->fieldCount(); ++i)
            Results << Query->field(i).value();
    }
    accept();
}

QVariant TF_PesquisaGlobal::Open()
{
    // The query is closed on every exit, including a throw from open or exec, so the next Open
    // starts from a closed query.
    ScopeExit closeQuery([q = Query] { q->close(); });
    // What the window shows on every show, done before it appears so that a statement the
    // server refuses raises from here and no empty window is left.
    Pesquisar1->setEnabled(WordSearch);
    // Each show starts with empty search text, so the first result uses the pattern for an empty
    // word, for example "%%" in Conteúdo mode.
    Word_Search->clear();
    // The search panel is shown only in word-search mode.
    Panel1->setVisible(WordSearch);
    if (WordSearch)
        bindWordSearch();
    Query->close();
    Query->open();
    // A rejected dialog returns a null QVariant without consulting Results.
    if (exec() != QDialog::Accepted)
        return {};
    // ResultField is one-based: 1 returns the first field of the chosen row.
    return GetResults(ResultField);
}

// Returns null when nothing was chosen. Otherwise index is one-based and an out-of-range index
// throws; with three fields, index 3 returns the third and index 4 throws.
QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    if (Results.isEmpty())
        return {};
    if (index < 1 || index > Results.size())
        throw Error(QStringLiteral("A pesquisa não tem a coluna %1.").arg(index));
    return Results.at(index - 1);
}

// ---- title-click ordering -----------------------------------------------------------------

namespace {

// Positions of the first WHERE and the first ORDER BY of a statement at its top level: outside
// literals, quoted names, comments and parentheses (a subquery's clauses are its own).
struct Clauses {
    // -1 means the clause was not found at the top level.
    int where = -1;
    int orderBy = -1;
};

// Scans once from left to right. Quoted text, block comments and line comments are skipped, and
// parenthesis depth is tracked. Words are runs of letters, digits, _, $ and #, so "whereabouts" or
// "order_no" never match. Example: in "select a from t where x in (select b from u where y=1)
// order by a", only the outer where and order are recorded.
Clauses topLevelClauses(const QString& s)
{
    Clauses c;
    const int n = int(s.size());
    int depth = 0;
    // Skips whitespace and any run of comments starting at i, and returns the first other
    // position; an unterminated comment runs to the end of the text.
    auto skipBlank = [&](int i) {
        for (;;) {
            while (i < n && s.at(i).isSpace())
                ++i;
            if (i + 1 < n && s.at(i) == QLatin1Char('/') && s.at(i + 1) == QLatin1Char('*')) {
                const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
                i = end < 0 ? n : end + 2;
            } else if (i + 1 < n && s.at(i) == QLatin1Char('-') && s.at(i + 1) == QLatin1Char('-')) {
                const int end = int(s.indexOf(QLatin1Char('\n'), i));
                i = end < 0 ? n : end + 1;
            } else {
                return i;
            }
        }
    };
    auto isWordChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('$') || ch == QLatin1Char('#'); };
    int i = 0;
    while (i < n) {
        const QChar ch = s.at(i);
        // A doubled quote inside is an escaped quote, so 'it''s' is one literal. An unclosed quote
        // moves i past the end and stops the scan.
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (s.at(j) == ch) {
                    if (j + 1 < n && s.at(j + 1) == ch) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
        } else if ((ch == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) ||
                   (ch == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-'))) {
            i = skipBlank(i);
        } else if (ch == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (ch == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (isWordChar(ch)) {
            int j = i;
            while (j < n && isWordChar(s.at(j)))
                ++j;
            if (depth == 0) {
                const QStringView word = QStringView(s).mid(i, j - i);
                // A where is taken only if no where or order by has been found before it.
                if (c.where < 0 && c.orderBy < 0 && word.compare(QLatin1String("where"), Qt::CaseInsensitive) == 0) {
                    c.where = i;
                } else if (c.orderBy < 0 && word.compare(QLatin1String("order"), Qt::CaseInsensitive) == 0) {
                    const int k = skipBlank(j);
                    if (k + 2 <= n && QStringView(s).mid(k, 2).compare(QLatin1String("by"), Qt::CaseInsensitive) == 0 &&
                        (k + 2 == n || !isWordChar(s.at(k + 2))))
                        c.orderBy = i;
                }
            }
            i = j;
        } else {
            ++i;
        }
    }
    return c;
}

} // namespace

QString OrderedByTitle(const QString& sql, const QString& quoted)
{
    const Clauses c = topLevelClauses(sql);
    // Example: "select * from t where a=1 order by b" is cut before where, keeps the condition
    // "a=1", and drops "order by b" in favour of the new ordering.
    const int cut = c.where >= 0 ? c.where : c.orderBy >= 0 ? c.orderBy : int(sql.size());
    QString out = sql.left(cut);
    if (c.where >= 0) {
        // 5 is the length of "where". The condition runs up to a following ORDER BY, or to the
        // end; once trimmed, an empty condition drops the WHERE entirely.
        const int start = c.where + 5;
        const int end = c.orderBy > c.where ? c.orderBy : int(sql.size());
        const QString condition = sql.mid(start, end - start).trimmed();
        if (!condition.isEmpty())
            out += QStringLiteral(" where ") + condition;
    }
    const bool descending =
        sql.contains(QStringLiteral("order by ") + quoted + QStringLiteral(" ASC /* ORDER ASC */"), Qt::CaseInsensitive);
    out += QStringLiteral(" order by ") + quoted +
           (descending ? QStringLiteral(" DESC /* ORDER DESC */") : QStringLiteral(" ASC /* ORDER ASC */"));
    return out;
}

void SortGridByTitle(TDBGrid* grid, TColumn* column)
{
    // Without a grid, a dataset or a column there is nothing to reorder, and the click is ignored.
    db::Query* q = grid ? grid->DataSet() : nullptr;
    if (!q || !column)
        return;
    // When the query is open, the dataset's own spelling of the field name is quoted; otherwise
    // the column's FieldName is used.
    const db::Field* f = q->active() ? q->findField(column->FieldName) : nullptr;
    const QString quoted = filtercond::quoteIdentifier(f ? f->fieldName() : column->FieldName);
    // The statement is saved before the change so that a failing reorder can be undone.
    const QStringList previous = q->sql();
    {
        // The inner block ends the wait cursor before the error message appears.
        WaitCursor wait;
        try {
            q->close();
            q->setSqlText(OrderedByTitle(q->sqlText(), quoted));
            q->open();
            // Success returns here; only the failure path reaches the message below.
            return;
        } catch (const std::exception&) {
            q->close();
            q->setSql(previous);
            q->open();
        }
    }
    // The error is reported only after the previous ordering has been restored.
    dialogs::error(QStringLiteral("Erro no filtro!"));
    Abort();
}

} // namespace norva::fw
