/*
 * Builds the TF_PesquisaGlobal5Report dialog, a column search that returns either a whole row or
 * the marked values, as strings. Open reads parametrosPesquisa, wraps its Sql as T, binds the grid
 * columns to the fields, fills the column list and runs the dialog. FormShow starts a first search
 * once the window is up. Each search starts again from the saved statement baseSql_ and adds an
 * active or inactive condition taken from the two check boxes. B_OKClick turns the current row or
 * the marked rows into result_, which Open returns; a cancel leaves result_ empty.
 */
#include "framework/C_PesquisaGlobal5Report.h"

#include "db/ScopeExit.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/FilterCondition.h"
#include "framework/Guard.h"
#include "framework/TitleClick.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVBoxLayout>

namespace norva::fw {

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

// Data columns created hidden with the grid; bindColumns adds more when a statement has more
// fields.
constexpr int kDeclaredColumns = 9;
// Background colour of the current row in drawCell.
const QColor kFocusBackground(10, 36, 106);

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent)
    : TF_PesquisaColunas(parent,
                         {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                          QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                          QStringLiteral(">="), QStringLiteral("<>")},
                         QStringLiteral("&Localizar"), QStringLiteral("Localizar"))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    B_Localiza = new QPushButton(QStringLiteral("&Localizar"), Panel1);
    B_Localiza->setObjectName(QStringLiteral("B_Localiza"));
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    B_Localiza->setAutoDefault(false);
    B_Localiza->setEnabled(false);
    searchLine_->addWidget(B_Localiza);
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });

    auto* line3 = new QHBoxLayout;
    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    pnlMultiplasSelecao = new QWidget(Panel1);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto* marks = new QHBoxLayout(pnlMultiplasSelecao);
    marks->setContentsMargins(0, 0, 0, 0);
    auto markButton = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, pnlMultiplasSelecao);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(text);
        b->setAutoDefault(false);
        marks->addWidget(b);
        return b;
    };
    btnSelecionarTodos = markButton("btnSelecionarTodos", QStringLiteral("Selecionar Todos"));
    btnDesmarcarTodos = markButton("btnDesmarcarTodos", QStringLiteral("Desmarcar Todos"));
    btnInverterSelecao = markButton("btnInverterSelecao", QStringLiteral("Inverter Seleção"));
    line3->addWidget(pnlAtivo);
    line3->addStretch(1);
    line3->addWidget(pnlMultiplasSelecao);
    // Relies on TF_PesquisaColunas having given Panel1 a vertical layout.
    static_cast<QVBoxLayout*>(Panel1->layout())->addLayout(line3);

    // Marks live only in the client: the update object writes nothing.
    UpdateSQL1.modifySql = {QStringLiteral("/* marcas ficam apenas na tela */")};
    UpdateSQL1.insertSql = {QStringLiteral("/* marcas ficam apenas na tela */")};
    UpdateSQL1.deleteSql = {QStringLiteral("/* marcas ficam apenas na tela */")};
    Query->setCachedUpdates(true);
    Query->setUpdateObject(&UpdateSQL1);

    DBGrid1 = new TcxGrid(ClientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1DBTableView1 = new TcxGridDBTableView(DBGrid1);
    DBGrid1DBTableView1->setObjectName(QStringLiteral("DBGrid1DBTableView1"));
    DBGrid1DBTableView1->setDataSource(DataSource1);
    // The mark column, 24 wide. It is shown only when Open turns marks on, and bindColumns binds
    // it to the first field.
    grdColunSelecionado = DBGrid1DBTableView1->addColumn(QString(), QStringLiteral("SEL"), 24);
    grdColunSelecionado->kind = TcxGridDBColumn::Kind::CheckBox;
    // Created unbound and hidden; bindColumns gives each one a field and shows those in use.
    for (int i = 0; i < kDeclaredColumns; ++i) {
        TcxGridDBColumn* c = DBGrid1DBTableView1->addColumn(QString(), QString());
        c->Editing = false;
        c->Visible = false;
        grdColunas.push_back(c);
    }
    DBGrid1DBTableView1->setEditing(true);
    // Only the mark changes, by a click on its box; no cell opens an editor.
    DBGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1DBTableView1->OnCustomDrawCell = [this](int row, TcxGridDBColumn* column, QStyleOptionViewItem& option) {
        drawCell(row, column, option);
    };
    // With marks, a double click marks the row before OK, so its value is returned along with
    // those of the rows already marked.
    DBGrid1DBTableView1->OnDblClick = [this] {
        if (marks_ && Query->active() && !Query->isEmpty()) {
            Query->edit();
            Query->fieldByName(grdColunSelecionado->FieldName).setAsString(QStringLiteral("1"));
            Query->post();
        }
        B_OK->click();
    };
    DBGrid1DBTableView1->OnTitleClick = [this](TcxGridDBColumn* column) { orderByColumn(column->FieldName); };
    setResultGrid(DBGrid1, DBGrid1DBTableView1);

    setSearchControls(Word_Search, B_Localiza);
    connect(B_Localiza, &QPushButton::clicked, this, guarded(this, [this] { B_LocalizaClick(); }));
    // Each click on either box runs a new search at once.
    connect(chkAtivos, &QCheckBox::clicked, this, guarded(this, [this] { search(); }));
    connect(chkInativos, &QCheckBox::clicked, this, guarded(this, [this] { search(); }));
    // setMarks takes 1 to mark every row, 0 to clear every mark and -1 to invert the marks.
    connect(btnSelecionarTodos, &QPushButton::clicked, this, guarded(this, [this] { setMarks(1); }));
    connect(btnDesmarcarTodos, &QPushButton::clicked, this, guarded(this, [this] { setMarks(0); }));
    connect(btnInverterSelecao, &QPushButton::clicked, this, guarded(this, [this] { setMarks(-1); }));
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    // On every exit, whether a cancel, a return or an error, the query closes and resetParametros
    // runs.
    ScopeExit reset([this] {
        Query->close();
        resetParametros();
    });
    // result_ is set only by B_OKClick, so a cancel returns nullopt.
    result_.reset();
    const TParametrosPesquisa& p = parametrosPesquisa;

    marks_ = p.utilizaMultiplasSelecao;
    grdColunSelecionado->Visible = marks_;
    pnlMultiplasSelecao->setVisible(marks_);
    activeField_ = p.nomeCampoAtivo.trimmed();
    // The guess matches ATIVO anywhere in the text, ignoring case, including inside a longer word.
    // The statement must then have an ATIVO column, or Open raises below.
    if (activeField_.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
        activeField_ = QStringLiteral("ATIVO");
    pnlAtivo->setVisible(!activeField_.isEmpty());
    // Hidden boxes keep their state, and FormShow checks only Ativos, so the = 1 condition still
    // applies while they are hidden.
    chkAtivos->setVisible(!p.EscondeCheckAtivoInativo);
    chkInativos->setVisible(!p.EscondeCheckAtivoInativo);

    openWrapped({QStringLiteral("SELECT T.*  FROM (")}, p.Sql,
                {QStringLiteral(") T "), titleclick::kWhereMarker, titleclick::kOrderByMarker});
    // Saved before any search or title click. search puts it back each time, so each search starts
    // from the caller's rows and drops any title-click order.
    baseSql_ = Query->sql();
    if (!activeField_.isEmpty()) {
        // The active column as the statement spells it, so that the condition names it exactly.
        const db::Field* f = Query->findField(activeField_);
        if (!f)
            throw Error(QStringLiteral("A pesquisa não tem a coluna %1.").arg(activeField_));
        activeField_ = f->fieldName();
    }
    bindColumns();

    ComboBox1->clear();
    for (const ColumnInfo& c : columns_) {
        // The active column and the SEL mark column are left out of the list, so DefaultField
        // counts only the listed columns.
        const bool hidden = (!activeField_.isEmpty() && c.name.compare(activeField_, Qt::CaseInsensitive) == 0) ||
                            (marks_ && c.name.compare(QLatin1String("SEL"), Qt::CaseInsensitive) == 0);
        if (!hidden)
            ComboBox1->addItem(c.name);
    }
    // toInt gives 0 for text that is not a number, which leaves nothing preselected.
    const int field = p.DefaultField.toInt();
    const int op = p.DefaultOperator.toInt();
    ComboBox1->setCurrentIndex(field >= 1 && field <= ComboBox1->count() ? field - 1 : -1);
    ComboBox2->setCurrentIndex(op >= 1 && op <= ComboBox2->count() ? op - 1 : -1);
    // B_OKClick uses this as a 0-based field index, unlike the 1-based DefaultField: with SEL
    // first, 1 names the first data column.
    resultField_ = p.ResultField.toInt();

    // The exec result is ignored; result_ alone decides what Open returns.
    exec();
    return result_;
}

void TF_PesquisaGlobal5Report::bindColumns()
{
    // With marks, the first field is SEL and the data columns start after it.
    const int first = marks_ ? 1 : 0;
    if (marks_) {
        if (Query->fieldCount() == 0 || Query->field(0).fieldName().compare(QLatin1String("SEL"), Qt::CaseInsensitive) != 0)
            throw Error(QStringLiteral("A primeira coluna da pesquisa com marcas deve ser SEL."));
        grdColunSelecionado->FieldName = Query->field(0).fieldName();
    }
    // Example: marks on and 5 fields give data = 4, so grid columns 0 to 3 take fields 1 to 4, and
    // columns 4 to 8 are unbound and hidden.
    const int data = std::max(0, Query->fieldCount() - first);
    // A statement wider than the declared columns gets columns of its own.
    while (int(grdColunas.size()) < data) {
        TcxGridDBColumn* c = DBGrid1DBTableView1->addColumn(QString(), QString());
        c->Editing = false;
        grdColunas.push_back(c);
    }
    for (int k = 0; k < int(grdColunas.size()); ++k) {
        TcxGridDBColumn* c = grdColunas[size_t(k)];
        const bool used = k < data;
        c->FieldName = used ? Query->field(first + k).fieldName() : QString();
        c->Caption = c->FieldName;
        c->Visible = used;
    }
    DBGrid1DBTableView1->columnsChanged();
    QHeaderView* h = DBGrid1DBTableView1->horizontalHeader();
    // Up to three data columns stretch across the width; with more, each column is sized to its
    // contents and the user can resize it.
    if (data > 3) {
        h->setSectionResizeMode(QHeaderView::Interactive);
        DBGrid1DBTableView1->resizeColumnsToContents();
    } else {
        h->setSectionResizeMode(QHeaderView::Stretch);
    }
}

void TF_PesquisaGlobal5Report::FormShow()
{
    Word_Search->setFocus();
    Word_Search->selectAll();
    // Each show resets the filter to active rows only.
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    // After the window is up: a search that finds one row closes the dialog at once.
    QTimer::singleShot(0, this, guarded(this, [this] {
                           // The visibility check skips the search if the dialog closed before the
                           // timer fired. With no column preselected, runColumnSearch raises its
                           // column error here.
                           if (isVisible())
                               search();
                       }));
}

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    search();
}

void TF_PesquisaGlobal5Report::search()
{
    const bool activePanel = !activeField_.isEmpty();
    // With the active panel shown, clearing both boxes refuses the search before the query is
    // touched.
    if (activePanel && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        dialogs::information(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), this);
        Abort();
    }
    QStringList extra;
    // A single checked box adds = 1 or = 0 on the active column; with both checked nothing is
    // added, so every row shows.
    if (activePanel && chkAtivos->isChecked() && !chkInativos->isChecked())
        extra << QStringLiteral(" AND ") + filtercond::quoteIdentifier(activeField_) + QStringLiteral(" = 1 ");
    else if (activePanel && chkInativos->isChecked() && !chkAtivos->isChecked())
        extra << QStringLiteral(" AND ") + filtercond::quoteIdentifier(activeField_) + QStringLiteral(" = 0 ");
    Query->close();
    // runColumnSearch edits whatever text Query holds, so the saved statement is put back first.
    Query->setSql(baseSql_);
    runColumnSearch(extra);
    // A single row found is chosen at once. With more, the first row becomes current; with none,
    // the list is empty.
    if (Query->recordCount() == 1)
        B_OK->click();
    else if (Query->recordCount() > 1)
        Query->first();
}

void TF_PesquisaGlobal5Report::setMarks(int mode)
{
    if (!marks_ || !Query->active() || Query->isEmpty())
        return;
    // The current row is remembered here and restored after the walk, if its bookmark is still
    // valid.
    const db::Query::Bookmark current = Query->bookmark();
    db::Field& sel = Query->fieldByName(grdColunSelecionado->FieldName);
    // The controls stay detached during the walk and are reattached on every exit.
    Query->disableControls();
    ScopeExit enable([q = Query] { q->enableControls(); });
    Query->first();
    while (!Query->eof()) {
        Query->edit();
        // Only "1" after trimming counts as marked. Mode 1 marks, 0 unmarks and -1 flips, so a row
        // holding "0" or nothing becomes "1".
        const bool marked = sel.asString().trimmed() == QLatin1String("1");
        const bool mark = mode == 1 || (mode == -1 && !marked);
        sel.setAsString(mark ? QStringLiteral("1") : QStringLiteral("0"));
        Query->post();
        Query->next();
    }
    if (Query->bookmarkValid(current))
        Query->gotoBookmark(current);
}

void TF_PesquisaGlobal5Report::B_OKClick()
{
    QStringList out;
    if (Query->active()) {
        // A mark still being edited is posted first, so that it counts below.
        if (Query->state() == db::Query::State::Edit || Query->state() == db::Query::State::Insert)
            Query->post();
        auto rowText = [this] {
            QStringList values;
            for (int i = 0; i < Query->fieldCount(); ++i)
                values << Query->field(i).asString();
            return values;
        };
        // With marks and exactly one row, the whole row is returned, starting with the SEL value.
        if (marks_ && Query->recordCount() == 1) {
            Query->first();
            out = rowText();
        } else if (marks_) {
            // resultField_ is a 0-based field index here, SEL included, and it is checked only in
            // this branch.
            if (resultField_ < 0 || resultField_ >= Query->fieldCount())
                throw Error(QStringLiteral("A pesquisa não tem a coluna %1.").arg(resultField_));
            const int selIndex = Query->fieldByName(grdColunSelecionado->FieldName).index();
            // Each row is tested by its stored SEL value, and setRecNo makes a marked row current
            // so its result field can be read. If no row is marked, the result is an empty list,
            // which differs from a cancel.
            for (int r = 0; r < Query->recordCount(); ++r) {
                if (Query->valueAt(r, selIndex).toString().trimmed() != QLatin1String("1"))
                    continue;
                Query->setRecNo(r);
                out << Query->field(resultField_).asString();
            }
        } else if (!Query->isEmpty()) {
            out = rowText();
        }
    }
    result_ = out;
    accept();
}

void TF_PesquisaGlobal5Report::drawCell(int row, TcxGridDBColumn*, QStyleOptionViewItem& option)
{
    if (!Query->active())
        return;
    // The current row is drawn white on dark blue, regardless of the grid's own selection.
    if (row == Query->recNo()) {
        option.backgroundBrush = kFocusBackground;
        option.palette.setColor(QPalette::Text, Qt::white);
        option.palette.setColor(QPalette::HighlightedText, Qt::white);
        option.palette.setColor(QPalette::Highlight, kFocusBackground);
        return;
    }
    QColor text = Qt::black;
    // With an active column, any row whose value is not "1" after trimming, nulls included, is
    // drawn in red.
    if (!activeField_.isEmpty()) {
        const db::Field* f = Query->findField(activeField_);
        if (f && Query->valueAt(row, f->index()).toString().trimmed() != QLatin1String("1"))
            text = Qt::red;
    }
    option.palette.setColor(QPalette::Text, text);
}

} // namespace norva::fw
