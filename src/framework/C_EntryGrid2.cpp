/*
 * Older-generation list form. It builds a toolbar and a popup menu whose items are tied to the
 * buttons, and it routes button clicks to virtual handlers that descendants override. On show it
 * settles the filter dataset, keeps that dataset's initial statement, applies the user's rights
 * and opens MainTable. The field filter rebuilds the statement from that initial statement plus
 * the last criterion, extra condition and order, and remembers them for the next run; title clicks
 * reorder a dataset and store the column as the filter's order. AtualizaValueFields re-reads one
 * record through the initial statement and writes it into MainTable's cache.
 */
#include "framework/C_EntryGrid2.h"

#include "db/Query.h"
#include "db/ScopeExit.h"
#include "framework/CxGrid.h"
#include "framework/DBGrid.h"
#include "framework/Exceptions.h"
#include "framework/FormHooks.h"
#include "framework/TitleClick.h"
#include "framework/U_NORVA.h"
#include "framework/UserRights.h"
#include "framework/WaitCursor.h"

#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>

namespace norva::fw {

TF_EntryGrid2::TF_EntryGrid2(QWidget* parent)
    : BaseForm(parent)
{
    AuditLogEnabled = true;
    // Enter moves to the next control inside data grids as well, where the newer generation moves
    // to the next column.
    EnterKeys = {EnterKeyTable::Grid::NextControl, EnterKeyTable::Memo::NextControl,
                 EnterKeyTable::GridPack::NextControl};

    B_Novo = addButton("B_Novo", QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"), Glyph::New);
    B_Altera = addButton("B_Altera", QStringLiteral("&Altera"), QStringLiteral("Altera o registro corrente"),
                         Glyph::Edit);
    B_Exclui = addButton("B_Exclui", QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro corrente"),
                         Glyph::Delete);
    ToolButton1 = addDivider("ToolButton1");
    B_Filtro = addButton("B_Filtro", QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"), Glyph::Filter);
    B_Print = addButton("B_Print", QStringLiteral("&Imprime"), QStringLiteral("Imprime relatório de conferência"),
                        Glyph::Print);
    // Nothing in this file enables the print button again.
    B_Print->setEnabled(false);
    ToolButton2 = addDivider("ToolButton2");
    B_Sair = addButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"), Glyph::Exit);

    PopupMenu1 = createMenu("PopupMenu1");
    // The last argument ties each menu item to its toolbar button; Permisses1 is given no button.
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
    N3 = addMenuSeparator(PopupMenu1, "N3");
    Permisses1 = addMenuItem(PopupMenu1, "Permisses1", QStringLiteral("Permissões"), QKeySequence());

    // Clicks go through virtual handlers, so descendants change the behaviour by overriding
    // instead of reconnecting.
    onClick(B_Novo, [this] { B_NovoClick(); });
    onClick(B_Altera, [this] { B_AlteraClick(); });
    onClick(B_Exclui, [this] { B_ExcluiClick(); });
    onClick(B_Filtro, [this] { B_FiltroClick(); });
    onClick(B_Print, [this] { B_PrintClick(); });
    onClick(B_Sair, [this] { B_SairClick(); });
}

TF_EntryGrid2::~TF_EntryGrid2()
{
    // Only MainTable is closed here; a different filter dataset is left as it is.
    if (MainTable)
        MainTable->close();
}

void TF_EntryGrid2::SetMaintableFiltro(db::Query* query)
{
    MainTableFiltro = query;
}

void TF_EntryGrid2::FormShow()
{
    // When SetMaintableFiltro was not called before the first show, filtering and ordering work on
    // MainTable.
    if (!MainTableFiltro)
        MainTableFiltro = MainTable;
    // The statement as first shown: the filter dialog always starts from it, so a list shown
    // again after a filter does not filter the filtered statement.
    if (MainTableFiltro && SQL_INICIAL_Filtro.isEmpty())
        SQL_INICIAL_Filtro = MainTableFiltro->sqlText();
    // Lets pending events run before the rights are read and the dataset is opened.
    QCoreApplication::processEvents();
    const UserRights r = ReadUserRights(objectName());
    NO_Insert = r.NO_Insert;
    NO_Update = r.NO_Update;
    NO_Delete = r.NO_Delete;
    B_Novo->setEnabled(!NO_Insert);
    // Without the update right the edit button stays enabled; only its caption changes to
    // &Visualiza.
    B_Altera->setText(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
    B_Exclui->setEnabled(!NO_Delete);
    // The menu items copy the buttons' enabled state, so they must be set after the buttons.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    // The field filter dialog is its own unit; without it the filter stays off.
    const bool filter = bool(fieldFilterFactory());
    B_Filtro->setEnabled(filter);
    Filtro1->setEnabled(filter);
    // MainTable opens last, once rights and the initial filter statement are in place.
    if (MainTable)
        MainTable->open();
}

void TF_EntryGrid2::B_SairClick()
{
    close();
}

// ---- filter -------------------------------------------------------------------------------

void TF_EntryGrid2::B_FiltroClick()
{
    runFieldFilter(false, nullptr);
}

void TF_EntryGrid2::AplicaFiltro(const QString& condicaoExtra)
{
    runFieldFilter(true, &condicaoExtra);
}

void TF_EntryGrid2::runFieldFilter(bool oculto, const QString* extra)
{
    // A filter dataset chosen after the first show takes precedence over MainTable.
    db::Query* target = MainTableFiltro ? MainTableFiltro : MainTable;
    if (!target)
        return;
    // FormShow disables the button when the factory is missing, but AplicaFiltro still reaches
    // this point, so the check is repeated here.
    if (!fieldFilterFactory())
        throw Error(QStringLiteral("O filtro não está disponível."));
    // The statement before filtering, used to tell whether the dialog changed anything.
    const QString kept = target->sqlText();

    QString newSql, criterio, orderBy, condicaoExtra;
    db::Params params;
    {
        // The dialog lives only inside this block, so it is destroyed before the dataset is closed
        // and reopened. An extra condition passed by AplicaFiltro replaces the remembered one for
        // this run.
        std::unique_ptr<IFieldFilterDialog> dlg = fieldFilterFactory()(this);
        dlg->setSqlInicial(SQL_INICIAL_Filtro);
        dlg->setCriterio(ULTIMO_CRITERIO_Filtro);
        dlg->setCondicaoExtra(extra ? *extra : ULTIMA_CONDICAO_EXTRA);
        dlg->setOrderBy(ULTIMO_ORDER_BY_Filtro);
        // With oculto true the dialog is not shown. The result is the complete new statement, not
        // a fragment.
        newSql = dlg->Filtro(*target, oculto);
        params = dlg->parameters();
        criterio = dlg->criterio();
        orderBy = dlg->orderBy();
        condicaoExtra = dlg->condicaoExtra();
    }
    // An unchanged statement, compared ignoring case, leaves the dataset open and the remembered
    // criterion and order untouched, even when the dialog returned new ones.
    if (newSql.compare(kept, Qt::CaseInsensitive) == 0)
        return;

    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = orderBy;
    // Only a run with its own condition (AplicaFiltro) updates the remembered extra condition; the
    // visible dialog never changes it.
    if (extra)
        ULTIMA_CONDICAO_EXTRA = condicaoExtra;
    WaitCursor wait;
    // The statement is swapped on a closed dataset, then each dialog parameter is copied by name
    // with its type and value before reopening.
    target->close();
    target->setSqlText(newSql);
    for (int i = 0; i < params.count(); ++i) {
        const db::Param& p = params.at(i);
        db::Param& dst = target->paramByName(p.name());
        dst.setDataType(p.dataType());
        dst.setValue(p.value());
    }
    target->open();
}

// ---- print --------------------------------------------------------------------------------

void TF_EntryGrid2::B_PrintClick()
{
    // Listagem is chosen only for a data grid; both grid-pack views use Listagem5, and the banded
    // one also sets banded. With none of the three set, nothing prints.
    ListingSource source;
    ListingKind kind = ListingKind::Listagem5;
    if (Grid) {
        source.grid = Grid;
        kind = ListingKind::Listagem;
    } else if (cxGridTV) {
        source.tableView = cxGridTV;
    } else if (cxGridBandTV) {
        source.tableView = cxGridBandTV;
        source.banded = true;
    } else {
        return;
    }
    showListing(this, kind, source, QStringLiteral("Listagem ") + windowTitle());
}

// ---- ordering and refresh -----------------------------------------------------------------

void TF_EntryGrid2::rememberOrder(db::Query& dataset, const QString& quoted)
{
    // Walks up the dataset's parents to the nearest list form and stops there. Only when that form
    // filters this very dataset is the column kept as the last order, so the next filter run keeps
    // the user's ordering.
    for (QObject* o = dataset.parent(); o; o = o->parent()) {
        if (auto* list = qobject_cast<TF_EntryGrid2*>(o)) {
            if (list->MainTableFiltro == &dataset)
                list->ULTIMO_ORDER_BY_Filtro = quoted;
            return;
        }
    }
}

void TF_EntryGrid2::OnCliqueTitulo(TColumn* column)
{
    // Nothing happens for a null column, or for a column whose grid or dataset is missing.
    db::Query* q = column && column->Grid ? column->Grid->DataSet() : nullptr;
    if (!q)
        return;
    const QString quoted = titleclick::quotedName(*q, column->FieldName);
    titleclick::reopen(*q, titleclick::toggledOrder(q->sql(), quoted));
    // The remembered order is only the quoted column, without a direction.
    rememberOrder(*q, quoted);
}

void TF_EntryGrid2::OnCliqueTituloSemDirecao(TColumn* column)
{
    db::Query* q = column && column->Grid ? column->Grid->DataSet() : nullptr;
    if (!q)
        return;
    const QString quoted = titleclick::quotedName(*q, column->FieldName);
    // The statement is reopened with the column's plain order; the same column is remembered for
    // the filter.
    titleclick::reopen(*q, titleclick::plainOrder(q->sql(), quoted));
    rememberOrder(*q, quoted);
}

void TF_EntryGrid2::AtualizaValueFields(const QString& keyColumn)
{
    // A missing, closed or empty MainTable is left as it is.
    if (!MainTable || !MainTable->active() || MainTable->isEmpty())
        return;
    // Taking the server's values into the cache must not carry other pending changes along as
    // if they had been saved.
    if (MainTable->updatesPending() || MainTable->state() != db::Query::State::Browse)
        throw Error(QStringLiteral("Existem alterações não gravadas na lista; grave ou cancele antes de "
                                   "atualizar o registro."));

    // A separate query over the initial statement, wrapped as a subquery so the key condition
    // applies to its result columns. For example, with SQL_INICIAL_Filtro "SELECT * FROM T" it
    // reads "SELECT * FROM ( SELECT * FROM T ) X WHERE <key> = :pChaveUnica".
    db::Query fresh;
    fresh.setDatabaseName(QStringLiteral("Data_Base"));
    // PostgreSQL wants a name for a subquery in FROM.
    fresh.setSql({QStringLiteral("SELECT * FROM ( ") + SQL_INICIAL_Filtro + QStringLiteral(" ) X"),
                  QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = :pChaveUnica")});
    const db::Field& key = MainTable->fieldByName(keyColumn);
    // pChaveUnica takes the current key's type and value. Every other parameter takes MainTable's
    // parameter at the same position. Because pChaveUnica comes last, the initial statement's
    // parameters keep their indices.
    for (int i = 0; i < fresh.params().count(); ++i) {
        db::Param& p = fresh.params().at(i);
        if (p.name().compare(QLatin1String("pChaveUnica"), Qt::CaseInsensitive) == 0) {
            p.setDataType(key.dataType());
            p.setValue(key.value());
        } else if (i < MainTable->params().count()) {
            const db::Param& src = MainTable->params().at(i);
            p.setDataType(src.dataType());
            p.setValue(src.value());
        }
    }
    fresh.open();
    // When no row matches the key, the cache is not touched.
    if (fresh.isEmpty())
        return;

    // Posting must stay in the cache. The restore step runs on every exit, including a throw from
    // edit, a field assignment or post: it cancels an unfinished edit and puts the caching setting
    // back.
    const bool cached = MainTable->cachedUpdates();
    if (!cached)
        MainTable->setCachedUpdates(true); // so that posting stays in the cache
    ScopeExit restore([q = MainTable, cached] {
        if (q->state() != db::Query::State::Browse)
            q->cancel();
        if (!cached)
            q->setCachedUpdates(false);
    });

    MainTable->edit();
    // Fields are copied by position, so the initial statement must list MainTable's columns in the
    // same order; surplus columns on either side are ignored.
    const int n = std::min(MainTable->fieldCount(), fresh.fieldCount());
    for (int i = 0; i < n; ++i) {
        db::Field& f = MainTable->field(i);
        const bool ro = f.readOnly();
        // The read-only flag is lifted only for the assignment, so read-only fields also take the
        // server value.
        f.setReadOnly(false);
        f.setValue(fresh.field(i).value());
        f.setReadOnly(ro);
    }
    MainTable->post();
    MainTable->commitUpdates();
}

} // namespace norva::fw
