/*
 * Builds small screens over the purchase payment condition table for both base-form generations: a
 * list whose read-only grid shows the rows, and a detail whose data controls share the list's data
 * source. The list's new, alter and delete handlers pass the list's query to the detail. The older
 * list creates its own query, update object and data source. The newer list only fills the ones
 * its base already owns. Helpers in the anonymous namespace give both lists the same SELECT,
 * update statements, new-row defaults and grid columns. A print-base window counts its preview and
 * print handler runs and calls a hook inside the preview.
 */
#include "framework/SampleScreens.h"

#include "framework/U_NORVA.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace norva::sample {

namespace {

// The rows of one supplier group. NVL turns a null supplier into 0, so with :codigo_grupo at 0, as
// both lists set it, rows whose supplier code is null or 0 are listed.
QStringList condicaoSql()
{
    return {QStringLiteral("SELECT /* PRG #7408 */ c.id_condicao_pagamento_compra, c.descricao, c.desconto,"),
            QStringLiteral("       c.codigo_fornecedor"),
            QStringLiteral("  FROM norva_mat.condicao_pagamento_compra c"),
            QStringLiteral(" WHERE NVL(c.codigo_fornecedor, 0) = :codigo_grupo")};
}

// The statements the cached updates apply. Modify and delete find the row by the :OLD_ parameter,
// so a row whose key was edited is still matched by the key it was read with. Insert writes all
// four columns the SELECT reads.
void condicaoUpdates(db::UpdateSql& u)
{
    u.modifySql = {QStringLiteral("UPDATE norva_mat.condicao_pagamento_compra SET descricao = :descricao,"),
                   QStringLiteral(" desconto = :desconto, codigo_fornecedor = :codigo_fornecedor"),
                   QStringLiteral(" WHERE id_condicao_pagamento_compra = :OLD_id_condicao_pagamento_compra")};
    u.insertSql = {QStringLiteral("INSERT INTO norva_mat.condicao_pagamento_compra"),
                   QStringLiteral(" (id_condicao_pagamento_compra, descricao, desconto, codigo_fornecedor)"),
                   QStringLiteral(" VALUES (:id_condicao_pagamento_compra, :descricao, :desconto, :codigo_fornecedor)")};
    u.deleteSql = {QStringLiteral("DELETE FROM norva_mat.condicao_pagamento_compra"),
                   QStringLiteral(" WHERE id_condicao_pagamento_compra = :OLD_id_condicao_pagamento_compra")};
}

// Runs after a row is inserted into the query. The key comes from the sequence before the row is
// posted, so the insert statement has an id to write. The discount starts at 0 instead of null.
void condicaoNova(db::Query& q)
{
    q.fieldByName(QStringLiteral("id_condicao_pagamento_compra"))
        .setValue(qlonglong(NextSequenceValue(QStringLiteral("norva_mat.sq_condicao_pagamento_compra"))));
    q.fieldByName(QStringLiteral("desconto")).setValue(0.0);
}

// Both lists get the same grid: key, description and discount columns with widths of 60, 320 and
// 90. The supplier code is read by the query but has no column.
TDBGrid* condicaoGrid(QWidget* parent, TDataSource* ds)
{
    auto* g = new TDBGrid(parent);
    g->setObjectName(QStringLiteral("DBGrid1"));
    g->setDataSource(ds);
    g->addColumn(QStringLiteral("id_condicao_pagamento_compra"), QStringLiteral("Código"), 60);
    g->addColumn(QStringLiteral("descricao"), QStringLiteral("Descrição"), 320);
    g->addColumn(QStringLiteral("desconto"), QStringLiteral("Desconto(%)"), 90);
    // The grid only shows rows. Editing goes through the detail form that the Altera button, or a
    // double-click, opens.
    g->setReadOnly(true);
    g->setRowSelect(true);
    return g;
}

} // namespace

// ---- TF_CondicaoLista2 --------------------------------------------------------------------

TF_CondicaoLista2::TF_CondicaoLista2(QWidget* parent)
    : TF_EntryGrid2(parent)
{
    setObjectName(QStringLiteral("F_CondicaoLista2"));
    setWindowTitle(QStringLiteral("Condições Pagamento"));
    resize(640, 400);

    // The older base does not create the query itself, so the screen does it here: it names the
    // Data_Base connection, sets the SQL and then publishes the query through MainTable for the
    // base's handlers.
    Q_Maintable = new db::Query(this);
    Q_Maintable->setObjectName(QStringLiteral("Q_Maintable"));
    Q_Maintable->setDatabaseName(QStringLiteral("Data_Base"));
    Q_Maintable->setSql(condicaoSql());
    // The group parameter must be set before the first open. With 0, the rows without a supplier
    // are listed.
    Q_Maintable->paramByName(QStringLiteral("codigo_grupo")).setAsFloat(0);
    condicaoUpdates(Upd_Maintable);
    // With cached updates, edits stay in the query until they are applied through Upd_Maintable.
    // The update object is filled before it is attached.
    Q_Maintable->setCachedUpdates(true);
    Q_Maintable->setUpdateObject(&Upd_Maintable);
    Q_Maintable->afterInsert = condicaoNova;
    // The discount field exists only once the query is open, so its format is set after each open.
    // ",0.00" shows thousand separators and two decimals, for example 1234.5 as 1,234.50.
    Q_Maintable->afterOpen = [](db::Query& q) { q.fieldByName(QStringLiteral("desconto")).setDisplayFormat(QStringLiteral(",0.00")); };
    MainTable = Q_Maintable;

    DS_Maintable = new TDataSource(this, Q_Maintable);
    DS_Maintable->setObjectName(QStringLiteral("DS_Maintable"));
    DBGrid1 = condicaoGrid(ClientArea(), DS_Maintable);
    DBGrid1->OnTitleClick = [this](TColumn* c) { OnCliqueTitulo(c); };
    // A double-click acts as the Altera button only while that button is enabled. Whatever
    // disables the button, such as the rights, also blocks the double-click.
    DBGrid1->OnDblClick = [this] {
        if (B_Altera->isEnabled())
            B_Altera->click();
    };
    Grid = DBGrid1;
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(DBGrid1);

    // The detail is given DS_Maintable, so its data controls show and edit the row the list's grid
    // is on.
    F_CondicaoDetalhe2 = new TF_CondicaoDetalhe2(DS_Maintable, this);
}

// The base handler runs first, and then the detail is opened on the list's query. Altera and
// Exclui keep the same order.
void TF_CondicaoLista2::B_NovoClick()
{
    TF_EntryGrid2::B_NovoClick();
    F_CondicaoDetalhe2->NovoRegistro(Q_Maintable);
}

void TF_CondicaoLista2::B_AlteraClick()
{
    TF_EntryGrid2::B_AlteraClick();
    F_CondicaoDetalhe2->AlteraRegistro(Q_Maintable);
}

void TF_CondicaoLista2::B_ExcluiClick()
{
    TF_EntryGrid2::B_ExcluiClick();
    F_CondicaoDetalhe2->ExcluiRegistro(Q_Maintable);
}

// ---- TF_CondicaoDetalhe2 ------------------------------------------------------------------

TF_CondicaoDetalhe2::TF_CondicaoDetalhe2(TDataSource* listSource, QWidget* parent)
    : TF_DetailGrid2(parent)
    , listSource_(listSource)
{
    setObjectName(QStringLiteral("F_CondicaoDetalhe2"));
    setWindowTitle(QStringLiteral("Detalhes Condição Pagamento"));
    resize(560, 420);

    QWidget* area = ClientArea();
    auto* form = new QGridLayout(area);
    form->setContentsMargins(8, 8, 8, 8);
    DBMemo_Descricao = new TDBMemo(area);
    DBMemo_Descricao->setObjectName(QStringLiteral("DBMemo_Descricao"));
    DBMemo_Descricao->setDataSource(listSource);
    DBMemo_Descricao->setDataField(QStringLiteral("descricao"));
    DBMemo_Descricao->setFixedHeight(60);
    DBEdit_Desconto = new TDBEdit(area);
    DBEdit_Desconto->setObjectName(QStringLiteral("DBEdit_Desconto"));
    DBEdit_Desconto->setDataSource(listSource);
    DBEdit_Desconto->setDataField(QStringLiteral("desconto"));
    // Leaving the discount empty means no discount.
    DBEdit_Desconto->OnExit = [this](QObject*) {
        // Counted before any early return, so tests see every leave, including those with a closed
        // query.
        ++leaveCalls;
        db::Query* q = listSource_->DataSet();
        if (!q || !q->active())
            return;
        db::Field& f = q->fieldByName(QStringLiteral("desconto"));
        if (f.isNull()) {
            if (q->state() == db::Query::State::Browse)
                q->edit();
            f.setValue(0.0);
        }
    };
    DBEdit_Fornecedor = new TDBEdit(area);
    DBEdit_Fornecedor->setObjectName(QStringLiteral("DBEdit_Fornecedor"));
    DBEdit_Fornecedor->setDataSource(listSource);
    DBEdit_Fornecedor->setDataField(QStringLiteral("codigo_fornecedor"));

    // Reads the condition's parcels, joined to the payment form for its description. The query has
    // no update object, so its grid only displays them.
    Q_Parcelas = new db::Query(this);
    Q_Parcelas->setObjectName(QStringLiteral("Q_Parcelas"));
    Q_Parcelas->setDatabaseName(QStringLiteral("Data_Base"));
    Q_Parcelas->setSql({QStringLiteral("SELECT i.codigo_forma_pagamento, f.descricao descricao_forma_pagamento,"),
                        QStringLiteral("       i.percentual_pagamento"),
                        QStringLiteral("  FROM norva_mat.condicao_pagamento_compra_item i"),
                        QStringLiteral("  JOIN norva_mat.forma_pagamento f ON f.codigo_forma_pagamento = i.codigo_forma_pagamento"),
                        QStringLiteral(" WHERE i.id_condicao_pagamento_compra = :id_condicao_pagamento_compra")});
    DS_Parcelas = new TDataSource(this, Q_Parcelas);
    DBGrid_Parcelas = new TDBGrid(area);
    DBGrid_Parcelas->setObjectName(QStringLiteral("DBGrid_Parcelas"));
    DBGrid_Parcelas->setDataSource(DS_Parcelas);
    DBGrid_Parcelas->addColumn(QStringLiteral("codigo_forma_pagamento"), QStringLiteral("Forma Pagamento"), 110);
    DBGrid_Parcelas->addColumn(QStringLiteral("descricao_forma_pagamento"), QStringLiteral("Descrição"), 200);
    DBGrid_Parcelas->addColumn(QStringLiteral("percentual_pagamento"), QStringLiteral("Percentual"), 90);
    attachPopupMenu(DBGrid_Parcelas, PopupMenu2);

    form->addWidget(new QLabel(QStringLiteral("Descrição"), area), 0, 0, Qt::AlignTop);
    form->addWidget(DBMemo_Descricao, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Desconto"), area), 1, 0);
    form->addWidget(DBEdit_Desconto, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Fornecedor"), area), 2, 0);
    form->addWidget(DBEdit_Fornecedor, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Parcelas"), area), 3, 0, Qt::AlignTop);
    form->addWidget(DBGrid_Parcelas, 3, 1);
    FirstTabField = DBMemo_Descricao;
}

// Runs on each show, so the parcels follow the row the list is on. The query is closed, its
// parameter set and then reopened, so for example a list row with id 12 shows the parcels of
// condition 12. With the list's query missing or closed, the parameter is 0.
void TF_CondicaoDetalhe2::FormShow()
{
    ++showCalls;
    db::Query* q = listSource_->DataSet();
    Q_Parcelas->close();
    Q_Parcelas->paramByName(QStringLiteral("id_condicao_pagamento_compra"))
        .setAsFloat(q && q->active() ? q->fieldByName(QStringLiteral("id_condicao_pagamento_compra")).asFloat() : 0);
    Q_Parcelas->open();
    TF_DetailGrid2::FormShow();
}

// ---- TF_CondicaoLista ---------------------------------------------------------------------

TF_CondicaoLista::TF_CondicaoLista(QWidget* parent)
    : TF_EntryGrid5(parent)
{
    setObjectName(QStringLiteral("F_CondicaoLista"));
    setWindowTitle(QStringLiteral("Condições Pagamento"));
    resize(640, 400);

    // The newer base already owns MainTable, UPD_MainTable and DS_MainTable. The screen only gives
    // them the SQL, the update statements and the new-row default.
    MainTable->setSql(condicaoSql());
    condicaoUpdates(UPD_MainTable);
    MainTable->afterInsert = condicaoNova;

    // This is the same grid as the older list, bound to the base's data source.
    DBGrid1 = condicaoGrid(ClientArea(), DS_MainTable);
    DBGrid1->OnTitleClick = [this](TColumn* c) { CliqueTitulo(c); };
    DBGrid1->OnDblClick = [this] {
        if (B_Altera->isEnabled())
            B_Altera->click();
    };
    Grid = DBGrid1;
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(DBGrid1);

    // As in the older list, the detail edits through the list's data source.
    F_CondicaoDetalhe = new TF_CondicaoDetalhe(DS_MainTable, this);
}

// The newer base formats the field through this override instead of an afterOpen hook. The format
// is set before the base's own after-open handler runs.
void TF_CondicaoLista::MainTableAfterOpen()
{
    MainTable->fieldByName(QStringLiteral("desconto")).setDisplayFormat(QStringLiteral(",0.00"));
    TF_EntryGrid5::MainTableAfterOpen();
}

// The group parameter is set again on every show, before the base's show handler runs.
void TF_CondicaoLista::FormShow()
{
    MainTable->paramByName(QStringLiteral("codigo_grupo")).setAsFloat(0);
    TF_EntryGrid5::FormShow();
}

// Unlike the older list, no base handler is called here; the click goes straight to the detail.
void TF_CondicaoLista::B_NovoClick()
{
    F_CondicaoDetalhe->NovoRegistro(MainTable);
}

void TF_CondicaoLista::B_AlteraClick()
{
    F_CondicaoDetalhe->AlteraRegistro(MainTable);
}

void TF_CondicaoLista::B_ExcluiClick()
{
    F_CondicaoDetalhe->ExcluiRegistro(MainTable);
}

// ---- TF_CondicaoDetalhe -------------------------------------------------------------------

TF_CondicaoDetalhe::TF_CondicaoDetalhe(TDataSource* listSource, QWidget* parent)
    : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_CondicaoDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Condição Pagamento"));
    resize(520, 300);

    auto* form = new QFormLayout(ClientArea());
    form->setContentsMargins(8, 8, 8, 8);
    DBEdit_Descricao = new TDBEdit(ClientArea());
    DBEdit_Descricao->setObjectName(QStringLiteral("DBEdit_Descricao"));
    DBEdit_Descricao->setDataSource(listSource);
    DBEdit_Descricao->setDataField(QStringLiteral("descricao"));
    DBEdit_Desconto = new TDBEdit(ClientArea());
    DBEdit_Desconto->setObjectName(QStringLiteral("DBEdit_Desconto"));
    DBEdit_Desconto->setDataSource(listSource);
    DBEdit_Desconto->setDataField(QStringLiteral("desconto"));
    // This only counts leaves of the description edit; it changes no data.
    DBEdit_Descricao->OnExit = [this](QObject*) { ++leaveCalls; };
    // The observation memo is not bound to any field, so its text is never written to the table.
    Memo_Observacao = new QPlainTextEdit(ClientArea());
    Memo_Observacao->setObjectName(QStringLiteral("Memo_Observacao"));
    form->addRow(QStringLiteral("Descrição"), DBEdit_Descricao);
    form->addRow(QStringLiteral("Desconto"), DBEdit_Desconto);
    form->addRow(QStringLiteral("Observação"), Memo_Observacao);
    // The control focused while the form is built becomes its first field.
    DBEdit_Descricao->setFocus();
}

// ---- TF_RelatorioSample -------------------------------------------------------------------

TF_RelatorioSample::TF_RelatorioSample(QWidget* parent)
    : TF_Print_Form(parent)
{
    setObjectName(QStringLiteral("F_RelatorioSample"));
    setWindowTitle(QStringLiteral("Histórico de Consumo"));
    resize(420, 200);
    auto* form = new QFormLayout(ClientArea());
    // The period edit is not kept in a member; it exists only for the form's layout.
    form->addRow(QStringLiteral("Período"), new QLineEdit(ClientArea()));
}

// Counts the run and then calls the hook, if one is set. An exception thrown by the hook leaves
// this handler uncaught.
void TF_RelatorioSample::B_VisualizaClick()
{
    ++previews;
    if (during)
        during();
}

void TF_RelatorioSample::B_ImprimeClick()
{
    ++prints;
}

} // namespace norva::sample
