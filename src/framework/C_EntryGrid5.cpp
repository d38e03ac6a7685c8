/*
 * Newer-generation list form. It creates and owns MainTable with cached updates, plus an in-memory
 * criteria table that carries the criteria filter's rows from one run to the next while the form
 * is open. Toolbar and menu get captions and hints in three languages, and clicks reach virtual
 * handlers. On show the criteria table opens, the rights are read and MainTable opens. The record
 * buttons are re-evaluated after each open, post or delete of MainTable. Title clicks on a data
 * grid or a grid-pack view reorder the dataset by the clicked column.
 */
#include "framework/C_EntryGrid5.h"

#include "db/ScopeExit.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/Exceptions.h"
#include "framework/FamilyTexts.h"
#include "framework/FormHooks.h"
#include "framework/LangDispatcher.h"
#include "framework/TitleClick.h"
#include "framework/U_NORVA.h"
#include "framework/UserRights.h"

#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>

namespace norva::fw {

TF_EntryGrid5::TF_EntryGrid5(QWidget* parent)
    : BaseForm(parent)
{
    AuditLogEnabled = true;
    // Enter moves to the next column inside data grids and to the next control in memos and grid
    // packs.
    EnterKeys = {EnterKeyTable::Grid::NextColumn, EnterKeyTable::Memo::NextControl,
                 EnterKeyTable::GridPack::NextControl};

    MainTable = new db::Query(this);
    MainTable->setObjectName(QStringLiteral("MainTable"));
    MainTable->setDatabaseName(QStringLiteral("Data_Base"));
    // Changes are held in the dataset's cache and applied through UPD_MainTable.
    MainTable->setCachedUpdates(true);
    MainTable->setUpdateObject(&UPD_MainTable);
    // The lambdas call virtual handlers, so descendant overrides run; the destructor clears them
    // before closing.
    MainTable->afterOpen = [this](db::Query&) { MainTableAfterOpen(); };
    MainTable->afterPost = [this](db::Query&) { MainTableAfterPost(); };
    MainTable->afterDelete = [this](db::Query&) { MainTableAfterDelete(); };
    DS_MainTable = new TDataSource(this, MainTable);
    DS_MainTable->setObjectName(QStringLiteral("DS_MainTable"));

    Q_Criterio_Filtro2 = new db::Query(this);
    Q_Criterio_Filtro2->setObjectName(QStringLiteral("Q_Criterio_Filtro2"));
    Q_Criterio_Filtro2->setDatabaseName(QStringLiteral("Data_Base"));
    // Returns no rows but fixes the column layout: conector of 2, campo of 30, operador of 15 and
    // two values of 40 characters. "where 1 = 0" makes every reopen start empty.
    Q_Criterio_Filtro2->setSql({QStringLiteral("select  rpad(' ',2) conector, "),
                                QStringLiteral("           rpad(' ',30) campo,"),
                                QStringLiteral("           rpad(' ',15) operador,"),
                                QStringLiteral("           rpad(' ',40) valor1,"),
                                QStringLiteral("           rpad(' ',40) valor2"),
                                QStringLiteral("    from dual"), QStringLiteral("where 1 = 0")});
    // These update statements contain only comments, so the cached table accepts edits, inserts
    // and deletes while its statements do no work.
    Upd_Criterio.modifySql = {QStringLiteral("/* inserido para permitir alterar */")};
    Upd_Criterio.insertSql = {QStringLiteral("/* inserido para permitir inserir */")};
    Upd_Criterio.deleteSql = {QStringLiteral("/* inserido para permitir excluir */")};
    Q_Criterio_Filtro2->setCachedUpdates(true);
    Q_Criterio_Filtro2->setUpdateObject(&Upd_Criterio);

    B_Novo = addButton("B_Novo", QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"), Glyph::New);
    B_Altera = addButton("B_Altera", QStringLiteral("&Altera"), QStringLiteral("Altera o registro corrente"),
                         Glyph::Edit);
    B_Exclui = addButton("B_Exclui", QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro corrente"),
                         Glyph::Delete);
    ToolButton1 = addDivider("ToolButton1");
    B_Localiza = addButton("B_Localiza", QStringLiteral("&Localiza"), QStringLiteral("Localiza um registro"),
                           Glyph::Find);
    B_Pesquisa_Principal = addButton("B_Pesquisa_Principal", QStringLiteral("&Pesquisa"),
                                     QStringLiteral("Pesquisa"), Glyph::Search);
    // Hidden until a descendant shows it; Ativa_Desativa_Botoes never changes it.
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = addButton("B_Filtro", QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"), Glyph::Filter);
    B_Print = addButton("B_Print", QStringLiteral("&Imprime"), QStringLiteral("Imprime relatório de conferência"),
                        Glyph::Print);
    // Stays disabled until Ativa_Desativa_Botoes finds a current record and a listing unit.
    B_Print->setEnabled(false);
    ToolButton2 = addDivider("ToolButton2");
    B_Sair = addButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), Glyph::Exit);

    PopupMenu1 = createMenu("PopupMenu1");
    Novo1 = addMenuItem(PopupMenu1, "Novo1", QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert), B_Novo);
    Altera1 = addMenuItem(PopupMenu1, "Altera1", QStringLiteral("&Altera"),
                          QKeySequence(Qt::ALT | Qt::Key_Return), B_Altera);
    Exclui1 = addMenuItem(PopupMenu1, "Exclui1", QStringLiteral("&Exclui"),
                          QKeySequence(Qt::CTRL | Qt::Key_Delete), B_Exclui);
    N1 = addMenuSeparator(PopupMenu1, "N1");
    Filtro1 = addMenuItem(PopupMenu1, "Filtro1", QStringLiteral("&Filtro"), QKeySequence(Qt::CTRL | Qt::Key_F),
                          B_Filtro);
    Imprime1 = addMenuItem(PopupMenu1, "Imprime1", QStringLiteral("&Imprime"),
                           QKeySequence(Qt::CTRL | Qt::Key_P), B_Print);
    N2 = addMenuSeparator(PopupMenu1, "N2");
    Sair1 = addMenuItem(PopupMenu1, "Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::ALT | Qt::Key_F4), B_Sair);

    siLang = new LangComponent(this);
    siLang->setObjectName(QStringLiteral("siLang"));
    // A button and its menu item share one text set, so both change language together.
    for (auto [target, caption] : std::initializer_list<std::pair<QObject*, const LangTexts*>>{
             {B_Novo, &texts::Novo}, {Novo1, &texts::Novo}, {B_Altera, &texts::Altera},
             {Altera1, &texts::Altera}, {B_Exclui, &texts::Exclui}, {Exclui1, &texts::Exclui},
             {B_Localiza, &texts::Localiza}, {B_Pesquisa_Principal, &texts::Pesquisa},
             {B_Filtro, &texts::Filtro}, {Filtro1, &texts::Filtro}, {B_Print, &texts::Imprime},
             {Imprime1, &texts::Imprime}, {B_Sair, &texts::Sair}, {Sair1, &texts::Sair}})
        siLang->addCaption(target, *caption);
    siLang->addHint(B_Novo, {"Cria um novo registro", "Crea un nuevo registro", "Create a new record"});
    siLang->addHint(B_Altera, {"Altera o registro corrente", "Modifica el registro actual", "Change the current record"});
    siLang->addHint(B_Exclui, {"Exclui o registro corrente", "Borra el registro actual", "Delete the current record"});
    siLang->addHint(B_Localiza, {"Localiza um registro", "Encuentra un registro", "Find a record"});
    siLang->addHint(B_Pesquisa_Principal, {"Pesquisa", "Busca", "Search"});
    siLang->addHint(B_Filtro, {"Filtra os dados", "Filtra los datos", "Filter the data"});
    siLang->addHint(B_Print, {"Imprime relatório de conferência", "Imprime el informe de conferencia",
                              "Print the checking report"});
    siLang->addHint(B_Sair, texts::HintFecharJanela);
    // IDS_0 prefixes the window title in the listing title.
    siLang->addText(QStringLiteral("IDS_0"), {"Listagem ", "Listado", "Report"});

    onClick(B_Novo, [this] { B_NovoClick(); });
    onClick(B_Altera, [this] { B_AlteraClick(); });
    onClick(B_Exclui, [this] { B_ExcluiClick(); });
    onClick(B_Localiza, [this] { B_LocalizaClick(); });
    onClick(B_Pesquisa_Principal, [this] { B_Pesquisa_PrincipalClick(); });
    onClick(B_Filtro, [this] { B_FiltroClick(); });
    onClick(B_Print, [this] { B_PrintClick(); });
    onClick(B_Sair, [this] { B_SairClick(); });
}

TF_EntryGrid5::~TF_EntryGrid5()
{
    // The events call back into this form: none may run while it is being torn down.
    MainTable->afterOpen = nullptr;
    MainTable->afterPost = nullptr;
    MainTable->afterDelete = nullptr;
    // MainTable was created with this form as parent, so only closing is done here.
    MainTable->close();
}

void TF_EntryGrid5::FormShow()
{
    // Opened before MainTable; its statement yields no rows, so the first filter run starts
    // without criteria.
    Q_Criterio_Filtro2->open();
    // Lets pending events run before the rights are read and the datasets are opened.
    QCoreApplication::processEvents();
    const UserRights r = ReadUserRights(objectName());
    NO_Insert = r.NO_Insert;
    NO_Update = r.NO_Update;
    NO_Delete = r.NO_Delete;
    // The criteria filter dialog is its own unit; without it the filter stays off.
    const bool filter = bool(criteriaFilterFactory());
    B_Filtro->setEnabled(filter);
    Filtro1->setEnabled(filter);
    // The rights are already read here, so the afterOpen button update uses them; the explicit
    // call that follows applies them whatever the open fired.
    MainTable->open();
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormClose()
{
    // Closing discards the kept criteria, so they last only while the form stays open.
    Q_Criterio_Filtro2->close();
}

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    // Insertion depends only on the right, not on a current record; NO_Update plays no part in any
    // button.
    B_Novo->setEnabled(!NO_Insert);
    // Besides an open, non-empty table, recNo() must be at least 0, i.e. the table is positioned
    // on a record.
    const bool hasRecord = MainTable->active() && !MainTable->isEmpty() && MainTable->recNo() >= 0;
    // Hidden buttons keep their enabled state, so a button a descendant hid is left alone.
    auto set = [](QToolButton* b, bool on) {
        if (!b->isHidden())
            b->setEnabled(on);
    };
    set(B_Altera, hasRecord);
    // The listing is its own unit; until it is there, printing stays off.
    set(B_Print, hasRecord && bool(listingFactory()));
    set(B_Exclui, hasRecord && !NO_Delete);
    // The menu items mirror the buttons only after all the buttons are set.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

void TF_EntryGrid5::MainTableAfterOpen()
{
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterPost()
{
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterDelete()
{
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::B_LocalizaClick()
{
    clearActiveControl();
}

void TF_EntryGrid5::B_SairClick()
{
    close();
}

// ---- filter -------------------------------------------------------------------------------

void TF_EntryGrid5::copyCriteria(db::Query& from, db::Query& to)
{
    // Reopening re-runs the target's statement; for Q_Criterio_Filtro2 that yields no rows, so its
    // old criteria are replaced rather than added to.
    to.close();
    to.open();
    // With an inactive source the target stays freshly reopened, holding only what its statement
    // returns.
    if (!from.active())
        return;
    // Moves the source's cursor, which ends at eof.
    from.first();
    while (!from.eof()) {
        to.append();
        // Fields are matched by position; the shorter field list sets how many are copied.
        const int n = std::min(from.fieldCount(), to.fieldCount());
        for (int i = 0; i < n; ++i)
            to.field(i).setValue(from.field(i).value());
        to.post();
        from.next();
    }
}

void TF_EntryGrid5::B_FiltroClick()
{
    if (!criteriaFilterFactory())
        throw Error(QStringLiteral("O filtro não está disponível."));
    std::unique_ptr<ICriteriaFilterDialog> dlg = criteriaFilterFactory()(this);
    // Declared after dlg, the guard runs first on exit, so F_FiltroGlobal2 is cleared before the
    // dialog is destroyed, also when a throw leaves early.
    ScopeExit release([this] { F_FiltroGlobal2 = nullptr; });
    F_FiltroGlobal2 = dlg.get();
    // Saved criteria go into the dialog before it runs. They come back only when it ends with ok,
    // so a cancelled run keeps the previous criteria.
    copyCriteria(*Q_Criterio_Filtro2, dlg->criteria());
    dlg->execute(*MainTable);
    if (dlg->ok())
        copyCriteria(dlg->criteria(), *Q_Criterio_Filtro2);
}

// ---- print --------------------------------------------------------------------------------

void TF_EntryGrid5::B_PrintClick()
{
    // Uses the same order of preference as the older form, but every source is printed with
    // Listagem5.
    ListingSource source;
    if (Grid) {
        source.grid = Grid;
    } else if (cxGridTV) {
        source.tableView = cxGridTV;
    } else if (cxGridBandTV) {
        source.tableView = cxGridBandTV;
        source.banded = true;
    } else {
        return;
    }
    showListing(this, ListingKind::Listagem5, source, siLang->text(QStringLiteral("IDS_0")) + windowTitle());
}

// ---- ordering -----------------------------------------------------------------------------

void TF_EntryGrid5::CliqueTitulo(TColumn* column)
{
    // Nothing happens for a null column, or for a column whose grid or dataset is missing.
    db::Query* q = column && column->Grid ? column->Grid->DataSet() : nullptr;
    if (!q)
        return;
    titleclick::reopen(*q, titleclick::lineOrder(q->sql(), titleclick::quotedName(*q, column->FieldName),
                                                 titleclick::WhereRule::UnlessTextHasWhere));
}

void TF_EntryGrid5::CliqueTituloCxGrid(TcxGridDBTableView* view, TcxGridDBColumn* column)
{
    db::Query* q = view ? view->DataSet() : nullptr;
    // Nothing happens without a view, a dataset or a column.
    if (!q || !column)
        return;
    // The direction alternates on the column's current sort marker. An ascending column becomes
    // DESC; a descending or unsorted one becomes ASC. For example, clicks on an unsorted column
    // give ASC, then DESC, then ASC.
    const bool descending = column->SortOrder == TcxSortOrder::soAscending;
    titleclick::reopen(*q, titleclick::lineOrder(q->sql(), titleclick::quotedName(*q, column->FieldName),
                                                 titleclick::WhereRule::UnlessTextHasWhere,
                                                 descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    // The view's marker is set only after the reopen, to match what the statement now orders by;
    // the next click reads it.
    view->setSortOrder(column, descending ? TcxSortOrder::soDescending : TcxSortOrder::soAscending);
}

} // namespace norva::fw
