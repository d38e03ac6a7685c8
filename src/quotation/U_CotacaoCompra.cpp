/*
 * Lists the purchase processes of one company in a read-only grid, filtered by company, opening
 * period and situation check boxes, and hands creation, change and deletion to the detail editor.
 * Before each refresh the checked situation codes are written to the scratch table
 * NORVA.CLAUSULA_IN under kListaSituacao, which the list statement reads. Q_MaintableBeforeOpen
 * then binds the company and the dates from the filter widgets. Q_Maintable caches updates and
 * writes headers through Upd_Maintable; its hooks fill new rows, refuse or cascade deletes, and
 * record what the current row allows. After an edit, a saved process that the filter hides is
 * brought back by widening the period and the situations.
 */
#include "quotation/U_CotacaoCompra.h"

#include "db/Connection.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "framework/PortalLinkService.h"
#include "framework/ServerSession.h"
#include "framework/TDateEdit.h"
#include "framework/U_NORVA.h"
#include "quotation/U_CotacaoCompraDetalhe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOptionViewItem>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace norva::quotation {

// Ex_F_CotacaoCompra sets this when it creates the form. The destructor clears it only if it still
// points at that same form.
TF_CotacaoCompra* F_CotacaoCompra = nullptr;

namespace {

// This is the connection name that the data module gives Database1, so every query here runs on
// the module's single connection.
const QString kDataBase = QStringLiteral("Data_Base");

// The list statement: the header columns, the derived situation code, progress, contract flag
// and orders of every process of the company opened within the period, kept when the code is
// among the codes of the scratch list kListaSituacao. The situation comes first, from the
// stored order figures of each process and the day (H, computed once per statement), and the
// filter keeps its rows before anything else is read: OFFSET 0 keeps the planner from
// flattening that part into the rest, so the quotation, progress and contract figures are
// looked up only for the rows shown. The per-process figures come from set functions of the
// database that the planner inlines and drives from each process through its indexes (their
// arguments are plain columns, or PostgreSQL would not inline them).
const QStringList kSqlMaintable = {
    QStringLiteral("SELECT X.*,"),
    QStringLiteral("       CASE X.codigo_situacao_compra WHEN 1 THEN 'Pendente' WHEN 2 THEN 'Liberado Aprovação'"),
    QStringLiteral("            WHEN 3 THEN 'Aprovado' WHEN 4 THEN 'Reprovado' WHEN 5 THEN 'Aguardando Recebimento'"),
    QStringLiteral("            WHEN 6 THEN 'Recebimento em Atraso' WHEN 7 THEN 'Recebimento Parcial'"),
    QStringLiteral("            WHEN 8 THEN 'Recebimento Integral' ELSE 'Baixadas' END situacao_compra,"),
    QStringLiteral("       CASE WHEN X.qtde_itens_cotacao - X.tem_contrato > 0 THEN 0 ELSE 1 END contrato"),
    QStringLiteral("  FROM (SELECT p.ano_processo, p.numero_processo, p.data_abertura, p.data_encerramento,"),
    QStringLiteral("               p.descricao, p.situacao, p.codigo_usuario, p.codigo_empresa,"),
    QStringLiteral("               p.sequencial_local_entrega, p.pos_for1, p.pos_for2, p.pos_for3, p.pos_for4,"),
    QStringLiteral("               p.pos_for5, p.redespacho,"),
    QStringLiteral("               p.ano_processo || '-' || p.numero_processo documento,"),
    QStringLiteral("               TO_CHAR(p.data_abertura, 'MM') mes_abertura,"),
    QStringLiteral("               TO_CHAR(p.data_abertura, 'YYYY') ano_abertura,"),
    QStringLiteral("               c.id_cotacao_compra,"),
    QStringLiteral("               p.ano_processo || '/' || p.numero_processo processo_compra,"),
    QStringLiteral("               l.descricao_local, u.username nome_usuario,"),
    QStringLiteral("               SUBSTR(p.ordem_compra, 1, 100) ordem_compra,"),
    QStringLiteral("               p.codigo_situacao_compra,"),
    QStringLiteral("               (SELECT COUNT(*) FROM norva_mat.hist_alt_cotacao_compra h"),
    QStringLiteral("                 WHERE h.id_cotacao_compra = c.id_cotacao_compra) existe_historico,"),
    QStringLiteral("               NVL(f.qtde_encerrada, 0) qtde_encerrada, NVL(f.qtde_total, 0) qtde_total,"),
    QStringLiteral("               NVL(f.qtde_encerrada, 0) || '/' || NVL(f.qtde_total, 0) qtde_grid,"),
    QStringLiteral("               CASE WHEN NVL(f.qtde_encerrada, 0) = 0 THEN 'vermelho'"),
    QStringLiteral("                    WHEN f.qtde_encerrada = f.qtde_total THEN 'verde' ELSE 'amarelo' END situacao_cor_grid,"),
    QStringLiteral("               f.tem_contrato, f.qtde_itens_cotacao"),
    QStringLiteral("          FROM (SELECT pr.*, s.codigo_situacao_compra, s.ordem_compra, H.hoje"),
    QStringLiteral("                  FROM (SELECT TRUNC(SYSDATE) hoje FROM dual) H"),
    QStringLiteral("                  JOIN norva_mat.processo_compra pr ON pr.codigo_empresa = :codigo_empresa"),
    QStringLiteral("                 CROSS JOIN LATERAL norva_mat.situacao_processo_compra(pr.ano_processo, pr.numero_processo,"),
    QStringLiteral("                                                                       pr.situacao, H.hoje) s"),
    QStringLiteral("                 WHERE pr.data_abertura BETWEEN :data_inicial AND :data_final"),
    QStringLiteral("                   AND s.codigo_situacao_compra IN (SELECT numero FROM norva.clausula_in WHERE chave = %1)").arg(kListaSituacao),
    QStringLiteral("                OFFSET 0) p"),
    QStringLiteral("          JOIN all_users u ON u.username = p.codigo_usuario"),
    QStringLiteral("          JOIN norva_mat.local_entrega l ON l.sequencial_local_entrega = p.sequencial_local_entrega"),
    QStringLiteral("          JOIN norva_mat.cotacao_compra c ON c.ano_processo = p.ano_processo AND c.numero_processo = p.numero_processo"),
    QStringLiteral("          CROSS JOIN LATERAL norva_mat.resumo_cotacao_compra(c.id_cotacao_compra, p.codigo_empresa, p.hoje) f) X"),
    QStringLiteral(" ORDER BY X.id_cotacao_compra DESC"),
};

} // namespace

// Returns the file's static statement by reference. The reference stays valid for the whole
// program, and it is the same text that Q_Maintable runs.
const QStringList& SqlListaProcessos()
{
    return kSqlMaintable;
}

// Maps the statement's situacao_cor_grid text to a pen colour. Any text other than "vermelho" or
// "verde", including "amarelo", empty or null, gets the amber shade.
QColor corProgresso(const QString& cor)
{
    // Shades dark enough for the white and grey rows and light enough for the navy selection.
    if (cor == QLatin1String("vermelho"))
        return {255, 0, 0};
    if (cor == QLatin1String("verde"))
        return {0, 150, 0};
    return {176, 124, 0};
}

TF_CotacaoCompra::TF_CotacaoCompra(QWidget* parent)
    : TF_EntryGrid2(parent)
{
    setObjectName(QStringLiteral("F_CotacaoCompra"));
    setWindowTitle(QStringLiteral("Compra de Suprimentos"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1180, 640);

    // The datasets must exist before criaGrade, because the grid view binds DS_Maintable when it
    // is built.
    criaDatasets();

    B_Localiza = addButton("B_Localiza", QStringLiteral("&Localiza"), QStringLiteral("Localiza um registro"),
                           Glyph::Find, ToolButton1);
    b_EnviarOrdemCompra = addButton("b_EnviarOrdemCompra", QStringLiteral("En&viar O.C."),
                                    QStringLiteral("Enviar a(s) orden(s) de compra do processo selecionado"),
                                    Glyph::Details, ToolButton2);
    b_HistoricoProrrogacao = addButton("b_HistoricoProrrogacao", QStringLiteral("Histórico Prorrogação"), QString(),
                                       Glyph::View, ToolButton2);
    // Sending the orders and the extension history are screens of their own, not part of this
    // build yet: both stay disabled whatever the current row allows.
    b_EnviarOrdemCompra->setEnabled(false);
    b_HistoricoProrrogacao->setEnabled(false);
    // Only B_Localiza gets a click handler here; the two disabled buttons get none.
    onClick(B_Localiza, [this] { B_LocalizaClick(); });

    // These members are not created in this file; they are hidden here and left in place.
    B_Print->hide();
    Imprime1->setVisible(false);
    N3->setVisible(false);
    Permisses1->setVisible(false);
    // F9 and the menu item both go through B_Localiza, so they refresh the list the same way the
    // button does.
    Localiza1 = addMenuItem(PopupMenu1, "Localiza1", QStringLiteral("&Localiza"), QKeySequence(Qt::Key_F9), B_Localiza);
    EnviarOC1 = addMenuItem(PopupMenu1, "EnviarOC1", QStringLiteral("Enviar O.C."), QKeySequence(Qt::CTRL | Qt::Key_O),
                            b_EnviarOrdemCompra);
    HistoricoProrrogacao1 = addMenuItem(PopupMenu1, "HistoricoProrrogacao1", QStringLiteral("Histórico Prorrogação"),
                                        QKeySequence(Qt::CTRL | Qt::Key_H), b_HistoricoProrrogacao);
    // The menu entries are disabled as well as their buttons, so neither the Ctrl+O/Ctrl+H
    // shortcuts nor the popup menu can start these actions.
    EnviarOC1->setEnabled(false);
    HistoricoProrrogacao1->setEnabled(false);

    // The vertical layout must be set on ClientArea before criaFiltros and criaGrade run. Both
    // cast ClientArea()->layout() to QVBoxLayout and append their widgets to it in this order:
    // filters, grid, status label.
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    criaFiltros();
    criaGrade();
}

// Created on first use with this form as parent, then reused for every new, change and delete
// until the form is destroyed.
TF_CotacaoCompraDetalhe& TF_CotacaoCompra::editor()
{
    if (!F_CotacaoCompraDetalhe)
        F_CotacaoCompraDetalhe = new TF_CotacaoCompraDetalhe(this);
    return *F_CotacaoCompraDetalhe;
}

// The editor is deleted and its pointer cleared here, ahead of the base destructor. This way the
// pointer is null before the child goes.
TF_CotacaoCompra::~TF_CotacaoCompra()
{
    delete F_CotacaoCompraDetalhe;
    F_CotacaoCompraDetalhe = nullptr;
    if (F_CotacaoCompra == this)
        F_CotacaoCompra = nullptr;
}

void TF_CotacaoCompra::criaDatasets()
{
    Q_Empresa = new db::Query(this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->setDatabaseName(kDataBase);
    // TO_CHAR with FM9999999900 prints the code with at least two digits and no padding, so
    // company 7 shows as "(07) name". ORDER BY 2 sorts the combo by that text.
    Q_Empresa->setSql({
        QStringLiteral("SELECT e.codigo_empresa,"),
        QStringLiteral("       '(' || TO_CHAR(e.codigo_empresa, 'FM9999999900') || ') ' || e.razao_social razao_social,"),
        QStringLiteral("       e.smtp, e.porta, e.e_mail_comprador"),
        QStringLiteral("  FROM norva_fis.empresa e"),
        QStringLiteral(" WHERE e.codigo_empresa IN (SELECT codigo_empresa FROM norva.empresas_permitidas)"),
        QStringLiteral(" ORDER BY 2"),
    });
    DSEmpresa = new fw::TDataSource(this, Q_Empresa);
    DSEmpresa->setObjectName(QStringLiteral("DSEmpresa"));

    Q_Maintable = new db::Query(this);
    Q_Maintable->setObjectName(QStringLiteral("Q_Maintable"));
    Q_Maintable->setDatabaseName(kDataBase);
    Q_Maintable->setSql(kSqlMaintable);
    // Only the types are fixed here. Q_MaintableBeforeOpen sets the values before each open.
    Q_Maintable->paramByName(QStringLiteral("codigo_empresa")).setDataType(db::DataType::Number);
    Q_Maintable->paramByName(QStringLiteral("data_inicial")).setDataType(db::DataType::Date);
    Q_Maintable->paramByName(QStringLiteral("data_final")).setDataType(db::DataType::Date);

    // Only the header columns are written; the computed ones stay in the cache until the next
    // refresh. The creator is the session's user. REDESPACHO goes with the insert too, so a box
    // checked before the first save is not lost.
    Upd_Maintable.insertSql = {
        QStringLiteral("INSERT INTO NORVA_MAT.PROCESSO_COMPRA (ANO_PROCESSO, NUMERO_PROCESSO, DATA_ABERTURA,"),
        QStringLiteral("  DATA_ENCERRAMENTO, DESCRICAO, SITUACAO, CODIGO_USUARIO, CODIGO_EMPRESA,"),
        QStringLiteral("  SEQUENCIAL_LOCAL_ENTREGA, POS_FOR1, POS_FOR2, POS_FOR3, POS_FOR4, POS_FOR5, REDESPACHO)"),
        QStringLiteral("VALUES (:ANO_PROCESSO, :NUMERO_PROCESSO, :DATA_ABERTURA, :DATA_ENCERRAMENTO, :DESCRICAO,"),
        QStringLiteral("  :SITUACAO, USER, :CODIGO_EMPRESA, :SEQUENCIAL_LOCAL_ENTREGA, :POS_FOR1, :POS_FOR2,"),
        QStringLiteral("  :POS_FOR3, :POS_FOR4, :POS_FOR5, :REDESPACHO)"),
    };
    // Only the editable header columns change. The row is found by the OLD_ key values, so editing
    // ANO_PROCESSO or NUMERO_PROCESSO in the cache would not move the stored row.
    Upd_Maintable.modifySql = {
        QStringLiteral("UPDATE NORVA_MAT.PROCESSO_COMPRA SET DESCRICAO = :DESCRICAO,"),
        QStringLiteral("  SEQUENCIAL_LOCAL_ENTREGA = :SEQUENCIAL_LOCAL_ENTREGA, POS_FOR1 = :POS_FOR1,"),
        QStringLiteral("  POS_FOR2 = :POS_FOR2, POS_FOR3 = :POS_FOR3, POS_FOR4 = :POS_FOR4, POS_FOR5 = :POS_FOR5,"),
        QStringLiteral("  REDESPACHO = :REDESPACHO"),
        QStringLiteral(" WHERE ANO_PROCESSO = :OLD_ANO_PROCESSO AND NUMERO_PROCESSO = :OLD_NUMERO_PROCESSO"),
    };
    Upd_Maintable.deleteSql = {
        QStringLiteral("DELETE FROM NORVA_MAT.PROCESSO_COMPRA"),
        QStringLiteral(" WHERE ANO_PROCESSO = :OLD_ANO_PROCESSO AND NUMERO_PROCESSO = :OLD_NUMERO_PROCESSO"),
    };
    // With cached updates on and the update object set, the header is written through
    // Upd_Maintable's statements above, not through the list statement, which joins several
    // tables.
    Q_Maintable->setCachedUpdates(true);
    Q_Maintable->setUpdateObject(&Upd_Maintable);
    Q_Maintable->beforeOpen = [this](db::Query& q) { Q_MaintableBeforeOpen(q); };
    // Wiring afterOpen to the scroll handler sets the "permitido" flags for the first row, or
    // clears them on an empty list, right after each open, before any scroll happens.
    Q_Maintable->afterOpen = [this](db::Query& q) { Q_MaintableAfterScroll(q); };
    Q_Maintable->afterScroll = [this](db::Query& q) { Q_MaintableAfterScroll(q); };
    Q_Maintable->afterInsert = [this](db::Query& q) { Q_MaintableAfterInsert(q); };
    Q_Maintable->beforeDelete = [this](db::Query& q) { Q_MaintableBeforeDelete(q); };
    // The base form works on MainTable, so its new, change and delete actions act on this query.
    MainTable = Q_Maintable;
    DS_Maintable = new fw::TDataSource(this, Q_Maintable);
    DS_Maintable->setObjectName(QStringLiteral("DS_Maintable"));

    // Opened only by LinkCotacaoWebFornecedor, which binds CODIGO_EMPRESA and reopens it for each
    // link.
    Q_Parametros = new db::Query(this);
    Q_Parametros->setObjectName(QStringLiteral("Q_Parametros"));
    Q_Parametros->setDatabaseName(kDataBase);
    Q_Parametros->setSql({
        QStringLiteral("SELECT PERMITE_VARIOS_VENCEDORES, ID_PARAMETRO_MATERIAIS, UTILIZA_PROCESSO_WEB,"),
        QStringLiteral("       URL_PROCESSO_WEB, URL_CRIPTOGRAFIA_COTACAO, UTILIZA_NORMATIVA_BRC, ATIVAR_ALCADAS_COMPRAS"),
        QStringLiteral("  FROM NORVA_MAT.PARAMETRO_MATERIAIS"),
        QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    });
}

void TF_CotacaoCompra::criaFiltros()
{
    auto* panel = new QWidget(ClientArea());
    panel->setObjectName(QStringLiteral("Panel_Filtro"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 2, 2, 6);
    grid->setHorizontalSpacing(8);

    auto* lEmpresa = new QLabel(QStringLiteral("Empresa"), panel);
    DBLookupComboBox1 = new QComboBox(panel);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMinimumWidth(380);
    // Choosing a company (closing the drop-down on it) reopens the list.
    connect(DBLookupComboBox1, &QComboBox::activated, this,
            fw::guarded(this, [this] {
                // Q_Empresa's cursor is kept on the chosen company. reabreLista then reopens with
                // the situation codes last written; it does not rewrite them and does not keep the
                // current process.
                Q_Empresa->locate(QStringLiteral("codigo_empresa"), DBLookupComboBox1->currentData());
                reabreLista();
            }));

    auto* lPeriodo = new QLabel(QStringLiteral("Período"), panel);
    auto makeDate = [this, panel](const char* name) {
        auto* d = new fw::TDateEdit(panel);
        d->setObjectName(QString::fromLatin1(name));
        // A new period refreshes the list, as the situation boxes do.
        connect(d, &fw::TDateEdit::dateChanged, this, fw::guarded(this, [this] { B_LocalizaClick(); }));
        return d;
    };
    cxDateEdit1 = makeDate("cxDateEdit1");
    cxDateEdit2 = makeDate("cxDateEdit2");
    // The message is empty unless both dates are valid and the start is later than the end. For
    // example, start 10/05/2024 and end 01/05/2024 give the message, while an empty date gives
    // none.
    const auto periodoInvertido = [](const QDate& inicio, const QDate& fim) {
        return inicio.isValid() && fim.isValid() && inicio > fim
            ? QStringLiteral("Período inválido: a data inicial (%1) é posterior à data final (%2).")
                  .arg(inicio.toString(QStringLiteral("dd/MM/yyyy")), fim.toString(QStringLiteral("dd/MM/yyyy")))
            : QString();
    };
    // Each validator checks the proposed date against the other edit's current date, so either
    // edit can flag the inverted period.
    cxDateEdit1->OnValidate = [this, periodoInvertido](const QDate& d) { return periodoInvertido(d, cxDateEdit2->date()); };
    cxDateEdit2->OnValidate = [this, periodoInvertido](const QDate& d) { return periodoInvertido(cxDateEdit1->date(), d); };

    auto* lSituacao = new QLabel(QStringLiteral("Situação"), panel);
    auto makeCheck = [this, panel](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, panel);
        c->setObjectName(QString::fromLatin1(name));
        // QCheckBox::clicked is emitted for user clicks and click(), not for setChecked. That is
        // why FormShow and mostraProcessoEditado can tick boxes without starting a refresh.
        connect(c, &QCheckBox::clicked, this, fw::guarded(this, [this] { B_LocalizaClick(); }));
        return c;
    };
    ckbPendente = makeCheck("ckbPendente", QStringLiteral("Pendente"));
    ckbLiberadoAprovacao = makeCheck("ckbLiberadoAprovacao", QStringLiteral("Liberado Aprovação"));
    ckbAprovado = makeCheck("ckbAprovado", QStringLiteral("Aprovado"));
    ckbReprovado = makeCheck("ckbReprovado", QStringLiteral("Reprovado"));
    ckbAguardandoRecebimento = makeCheck("ckbAguardandoRecebimento", QStringLiteral("Aguardando Recebimento"));
    ckbRecebidas = makeCheck("ckbRecebidas", QStringLiteral("Recebidas"));
    ckbBaixadas = makeCheck("ckbBaixadas", QStringLiteral("Baixadas"));

    grid->addWidget(lEmpresa, 0, 0);
    // The company combo spans columns 1 to 3, the two dates sit in columns 5 and 7, the boxes' row
    // spans columns 1 to 8, and column 8 takes the spare width.
    grid->addWidget(DBLookupComboBox1, 0, 1, 1, 3);
    grid->addWidget(lPeriodo, 0, 4);
    grid->addWidget(cxDateEdit1, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("a"), panel), 0, 6);
    grid->addWidget(cxDateEdit2, 0, 7);
    grid->addWidget(lSituacao, 1, 0);
    auto* checks = new QHBoxLayout;
    for (QCheckBox* c : {ckbPendente, ckbLiberadoAprovacao, ckbAprovado, ckbReprovado, ckbAguardandoRecebimento,
                         ckbRecebidas, ckbBaixadas})
        checks->addWidget(c);
    checks->addStretch();
    grid->addLayout(checks, 1, 1, 1, 8);
    grid->setColumnStretch(8, 1);
    // This cast depends on the QVBoxLayout that the constructor installed on ClientArea.
    static_cast<QVBoxLayout*>(ClientArea()->layout())->addWidget(panel);
}

void TF_CotacaoCompra::criaGrade()
{
    cxGrid1 = new fw::TcxGrid(ClientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    DTVMaintable = new fw::TcxGridDBTableView(cxGrid1);
    DTVMaintable->setObjectName(QStringLiteral("DTVMaintable"));
    DTVMaintable->setDataSource(DS_Maintable);
    // The view is read-only; changes go only through the detail editor, reached by the
    // double-click below.
    DTVMaintable->setEditing(false);
    DTVMaintable->setFooterVisible(true);

    using Col = fw::TcxGridDBColumn;
    DTVMaintable->addColumn(QStringLiteral("Ano"), QStringLiteral("ANO_ABERTURA"), 44);
    DTVMaintable->addColumn(QStringLiteral("Mês"), QStringLiteral("MES_ABERTURA"), 36);
    DTVMaintable->addColumn(QStringLiteral("Processo"), QStringLiteral("PROCESSO_COMPRA"), 70);
    DTVMaintable->addColumn(QStringLiteral("Descrição"), QStringLiteral("DESCRICAO"), 260);
    Col* redespacho = DTVMaintable->addColumn(QStringLiteral("Redespacho"), QStringLiteral("REDESPACHO"), 74);
    redespacho->kind = Col::Kind::CheckBox;
    Col* contrato = DTVMaintable->addColumn(QStringLiteral("Contrato"), QStringLiteral("CONTRATO"), 60);
    contrato->kind = Col::Kind::CheckBox;
    DTVMaintable->addColumn(QStringLiteral("Abertura"), QStringLiteral("DATA_ABERTURA"), 76);
    Col* cotacoes = DTVMaintable->addColumn(QStringLiteral("Cotações"), QStringLiteral("QTDE_GRID"), 62);
    cotacoes->Alignment = Qt::AlignCenter;
    cotacoes->HeaderAlignment = Qt::AlignCenter;
    DTVMaintable->addColumn(QStringLiteral("Usuário"), QStringLiteral("NOME_USUARIO"), 96);
    DTVMaintable->addColumn(QStringLiteral("Situação"), QStringLiteral("SITUACAO_COMPRA"), 150);
    DTVMaintable->addColumn(QStringLiteral("Local Entrega"), QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"), 80);
    DTVMaintable->addColumn(QStringLiteral("Descrição"), QStringLiteral("DESCRICAO_LOCAL"), 230);
    DTVMaintable->addColumn(QStringLiteral("Orden(s) Compra"), QStringLiteral("ORDEM_COMPRA"), 140);
    Col* cor = DTVMaintable->addColumn(QStringLiteral("Situacao_Cor_Grid"), QStringLiteral("SITUACAO_COR_GRID"));
    cor->Visible = false;
    // Every column, including the two check-box columns, is marked non-editable. columnsChanged
    // then applies these settings to the view.
    for (Col* c : DTVMaintable->Columns())
        c->Editing = false;
    DTVMaintable->columnsChanged();
    // One process per row, so counting the situations counts the quotations.
    DTVMaintable->addFooterSummary({QStringLiteral("SITUACAO_COMPRA"), fw::TcxFooterSummary::Kind::Count,
                                    QStringLiteral("Total: ,0")});

    // Only the "Cotações" cell is painted. Its colour comes from SITUACAO_COR_GRID of the painted
    // row, read from the query's cache by row index, not from the current record. Setting both
    // Text and HighlightedText keeps the colour on the selected row too.
    DTVMaintable->OnCustomDrawCell = [this](int row, Col* column, QStyleOptionViewItem& option) {
        if (column->FieldName != QLatin1String("QTDE_GRID"))
            return;
        const db::Field* f = Q_Maintable->findField(QStringLiteral("SITUACAO_COR_GRID"));
        // If the field is absent, for example on a closed query, the cell keeps its default look.
        if (!f)
            return;
        const QColor c = corProgresso(Q_Maintable->valueAt(row, f->index()).toString());
        option.palette.setColor(QPalette::Text, c);
        option.palette.setColor(QPalette::HighlightedText, c);
        option.font.setBold(true);
    };
    // A double-click does what "Altera" does, but only while that button is enabled.
    DTVMaintable->OnDblClick = [this] {
        if (B_Altera->isEnabled())
            B_Altera->click();
    };
    // The base form reaches the grid through cxGridTV.
    cxGridTV = DTVMaintable;
    // Stretch 1 gives the grid all spare height between the filter panel and the status label.
    static_cast<QVBoxLayout*>(ClientArea()->layout())->addWidget(cxGrid1, 1);
    lblStatus = new QLabel(ClientArea());
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    static_cast<QVBoxLayout*>(ClientArea()->layout())->addWidget(lblStatus);
}

int TF_CotacaoCompra::empresaSelecionada() const
{
    // Returns 0 when nothing is selected, which happens when the company list came back empty.
    return DBLookupComboBox1->currentIndex() < 0 ? 0 : DBLookupComboBox1->currentData().toInt();
}

QString TF_CotacaoCompra::nomeEmpresaSelecionada() const
{
    return DBLookupComboBox1->currentText();
}

// Reopens the permitted companies and refills the combo with the formatted name and the company
// code. It then selects the session's current company if it is listed, otherwise the first item,
// and otherwise nothing (-1).
void TF_CotacaoCompra::abreEmpresas()
{
    Q_Empresa->close();
    Q_Empresa->open();
    DBLookupComboBox1->clear();
    for (Q_Empresa->first(); !Q_Empresa->eof(); Q_Empresa->next())
        DBLookupComboBox1->addItem(Q_Empresa->fieldByName(QStringLiteral("razao_social")).asString(),
                                   Q_Empresa->fieldByName(QStringLiteral("codigo_empresa")).asInteger());
    const QVariant atual = fw::CurrentCompany();
    const int idx = DBLookupComboBox1->findData(qlonglong(atual.toLongLong()));
    DBLookupComboBox1->setCurrentIndex(idx >= 0 ? idx : (DBLookupComboBox1->count() > 0 ? 0 : -1));
    // Q_Empresa's cursor follows the selection only when a company was chosen.
    if (DBLookupComboBox1->currentIndex() >= 0)
        Q_Empresa->locate(QStringLiteral("codigo_empresa"), DBLookupComboBox1->currentData());
}

// The default period ends on the server's date and starts 30 days earlier, for example 31/03 back
// to 01/03. "Pendente" is ticked on every show, and the other boxes keep their state.
void TF_CotacaoCompra::FormShow()
{
    b_HistoricoProrrogacao->setToolTip(QStringLiteral("Histórico de Prorrogação do processo selecionado"));
    const QDate hoje = fw::ServerDateTime().date();
    cxDateEdit2->setDate(hoje);
    cxDateEdit1->setDate(hoje.addDays(-30));
    abreEmpresas();
    ckbPendente->setChecked(true);
    // On a repeat show the list is already open. The base show runs first, then B_LocalizaClick
    // writes the situations and refreshes while keeping the current process.
    if (Q_Maintable->active()) {
        // shown again: the usual refresh, keeping the current process
        TF_EntryGrid2::FormShow();
        B_LocalizaClick();
        return;
    }
    // The base show opens the list, with the situations just written: that opening is the
    // first refresh, so the statement runs once.
    preencheFiltroSituacao();
    TF_EntryGrid2::FormShow();
}

// Pairs each check box with the situation codes it stands for; only "Recebidas" stands for more
// than one (the three receiving codes). The order matters to mostraProcessoEditado, where the last
// box whose codes match wins.
std::vector<std::pair<QCheckBox*, std::vector<int>>> TF_CotacaoCompra::caixasSituacao() const
{
    using S = SituacaoCompra;
    const auto codigos = [](std::initializer_list<S> lista) {
        std::vector<int> out;
        for (S c : lista)
            out.push_back(int(c));
        return out;
    };
    return {
        {ckbPendente, codigos({S::Pendente})},
        {ckbLiberadoAprovacao, codigos({S::LiberadoAprovacao})},
        {ckbAprovado, codigos({S::Aprovado})},
        {ckbReprovado, codigos({S::Reprovado})},
        {ckbAguardandoRecebimento, codigos({S::AguardandoRecebimento})},
        {ckbRecebidas, codigos({S::RecebimentoEmAtraso, S::RecebimentoParcial, S::RecebimentoIntegral})},
        {ckbBaixadas, codigos({S::Baixada})},
    };
}

// Must run before each open of Q_Maintable, because its statement keeps only codes found under
// kListaSituacao. For example, with "Pendente" and "Recebidas" ticked, the bound text holds the
// Pendente code and the three receiving codes, separated by commas.
void TF_CotacaoCompra::preencheFiltroSituacao()
{
    QStringList marcados;
    for (const auto& [box, lista] : caixasSituacao())
        if (box->isChecked())
            for (int c : lista)
                marcados << QString::number(c);
    // The list emptied and refilled in one statement (one round trip); the codes travel as one
    // bound text, none checked leaving it empty.
    db::Query q;
    q.setDatabaseName(kDataBase);
    // PostgreSQL always runs the DELETE in the WITH clause. With an empty text, STRING_TO_ARRAY
    // gives an empty array, so nothing is inserted and the list statement returns no rows.
    q.setSql({
        QStringLiteral("WITH limpa AS (DELETE FROM NORVA.CLAUSULA_IN WHERE CHAVE = :Chave)"),
        QStringLiteral("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO)"),
        QStringLiteral("SELECT :Chave, CAST(codigo AS NUMERIC) FROM UNNEST(STRING_TO_ARRAY(:Codigos, ',')) codigo"),
    });
    q.paramByName(QStringLiteral("Chave")).setAsInteger(kListaSituacao);
    q.paramByName(QStringLiteral("Codigos")).setAsString(marcados.join(QLatin1Char(',')));
    q.execSql();
}

void TF_CotacaoCompra::reabreLista()
{
    // Closing and opening runs beforeOpen again, so the company and dates are bound from the
    // widgets each time.
    Q_Maintable->close();
    Q_Maintable->open();
}

// Remembers the current process key, rewrites the situation list, reopens the list, and tries to
// land on the same process. chavePerdida_ ends up holding the key only when there was a current
// process and the new result no longer holds it; otherwise it is empty. mostraProcessoEditado
// reads it after the editor's refresh.
void TF_CotacaoCompra::B_LocalizaClick()
{
    // Clearing a label asks its parent to lay it out again even when it is already empty.
    if (!lblStatus->text().isEmpty())
        lblStatus->clear();
    QVariantList chave;
    if (Q_Maintable->active() && !Q_Maintable->isEmpty())
        chave = {Q_Maintable->fieldByName(QStringLiteral("ANO_PROCESSO")).value(),
                 Q_Maintable->fieldByName(QStringLiteral("NUMERO_PROCESSO")).value()};
    preencheFiltroSituacao();
    reabreLista();
    chavePerdida_.clear();
    if (!chave.isEmpty()) {
        bool achou = false;
        try {
            achou = Q_Maintable->locate(QStringLiteral("ANO_PROCESSO;NUMERO_PROCESSO"), chave);
        } catch (const std::exception&) {
            // the row is gone: the cursor stays on the first row
        }
        // A failed locate leaves the cursor where the reopen put it, on the first row.
        if (!achou)
            chavePerdida_ = chave;
    }
}

void TF_CotacaoCompra::Q_MaintableBeforeOpen(db::Query& q)
{
    // The company code is bound as a number; with no company selected the value is 0.
    q.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresaSelecionada());
    q.paramByName(QStringLiteral("data_inicial")).setAsDate(cxDateEdit1->date());
    q.paramByName(QStringLiteral("data_final")).setAsDate(cxDateEdit2->date());
}

// enviar is true for every situation except Pendente, LiberadoAprovacao and Reprovado. historico
// is true when the quotation has at least one history row. A closed or empty list clears both.
void TF_CotacaoCompra::Q_MaintableAfterScroll(db::Query& q)
{
    bool enviar = false;
    bool historico = false;
    if (q.active() && !q.isEmpty()) {
        const auto s = SituacaoCompra(q.fieldByName(QStringLiteral("CODIGO_SITUACAO_COMPRA")).asInteger());
        enviar = s != SituacaoCompra::Pendente && s != SituacaoCompra::LiberadoAprovacao &&
                 s != SituacaoCompra::Reprovado;
        historico = q.fieldByName(QStringLiteral("EXISTE_HISTORICO")).asFloat() > 0;
    }
    // What the current row allows is kept on the buttons; they are enabled once their screens
    // exist.
    b_EnviarOrdemCompra->setProperty("permitido", enviar);
    b_HistoricoProrrogacao->setProperty("permitido", historico);
}

// Fills a new header row in the cache. The key comes from the database sequence and the server's
// year; the delivery place comes from the default local. The computed columns get the values the
// list statement would give a process with no quotations yet, such as "0/0" and "vermelho" for
// zero closed quotations, because the row is not read back until the next refresh.
void TF_CotacaoCompra::Q_MaintableAfterInsert(db::Query& q)
{
    auto set = [&q](const char* name, const QVariant& v) { q.fieldByName(QString::fromLatin1(name)).setValue(v); };
    // The sequence value is taken as soon as the row is inserted in the cache.
    const qlonglong numero = qlonglong(fw::NextSequenceValue(QStringLiteral("NORVA_MAT.SQ_NUMERO_PROCESSO_COMPRA")));
    const QDateTime agora = fw::ServerDateTime();
    // The year comes from the server clock, not from this machine's, so the number and
    // DATA_ABERTURA agree with the database's date.
    const int ano = agora.date().year();
    set("NUMERO_PROCESSO", numero);
    set("ANO_PROCESSO", ano);
    set("PROCESSO_COMPRA", QStringLiteral("%1/%2").arg(ano).arg(numero));

    std::unique_ptr<db::Query> local = fw::OpenQuery(
        QStringLiteral("SELECT SEQUENCIAL_LOCAL_ENTREGA, DESCRICAO_LOCAL FROM NORVA_MAT.Local_Entrega\n"
                       "WHERE  Local_Default=1"));
    // When no place is marked as default, both fields stay empty. When several are marked, the
    // first row the query returns is used.
    if (!local->isEmpty()) {
        set("SEQUENCIAL_LOCAL_ENTREGA", local->fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).value());
        set("DESCRICAO_LOCAL", local->fieldByName(QStringLiteral("DESCRICAO_LOCAL")).value());
    }
    const QDate abertura = agora.date();
    set("DATA_ABERTURA", QDateTime(abertura, QTime(0, 0)));
    set("MES_ABERTURA", abertura.toString(QStringLiteral("MM")));
    set("ANO_ABERTURA", abertura.toString(QStringLiteral("yyyy")));
    set("CODIGO_EMPRESA", empresaSelecionada());
    set("NOME_USUARIO", fw::CurrentUser());
    set("SITUACAO", QStringLiteral("D"));
    set("SITUACAO_COMPRA", QStringLiteral("Pendente"));
    set("CODIGO_SITUACAO_COMPRA", int(SituacaoCompra::Pendente));
    set("REDESPACHO", 0);
    set("QTDE_GRID", QStringLiteral("0/0"));
    set("SITUACAO_COR_GRID", QStringLiteral("vermelho"));
    set("CONTRATO", 1);
}

// Counts the orders that refer to the process and returns an empty text when there are none.
// Otherwise it returns a message such as "O processo 2024/15 possui ordens de compra e não pode
// ser excluído."
QString TF_CotacaoCompra::motivoRecusaExclusao(const QVariant& ano, const QVariant& numero)
{
    // Orders keep the process: deleting it would orphan them (the database refuses as well, but
    // with a text the buyer cannot act on).
    db::Query q;
    q.setDatabaseName(kDataBase);
    q.setSql({QStringLiteral("SELECT COUNT(*) qtde FROM norva_mat.ordem_compra"),
              QStringLiteral(" WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo")});
    q.paramByName(QStringLiteral("ano_processo")).setAsFloat(ano.toDouble());
    q.paramByName(QStringLiteral("numero_processo")).setAsFloat(numero.toDouble());
    q.open();
    if (q.fieldByName(QStringLiteral("qtde")).asInteger() == 0)
        return {};
    return QStringLiteral("O processo %1/%2 possui ordens de compra e não pode ser excluído.")
        .arg(ano.toString(), numero.toString());
}

// The refusal is thrown before anything is deleted, so a process with orders stays untouched. The
// block then removes the supplier participants' payment terms and materials, then the
// participants, then the quotation, and detaches the requests. Each :ano_processo and
// :numero_processo in the block and its subqueries takes the same bound value.
void TF_CotacaoCompra::Q_MaintableBeforeDelete(db::Query& q)
{
    db::Query exec;
    exec.setDatabaseName(kDataBase);
    const QVariant ano = q.fieldByName(QStringLiteral("ANO_PROCESSO")).value();
    const QVariant numero = q.fieldByName(QStringLiteral("NUMERO_PROCESSO")).value();
    const QString motivo = motivoRecusaExclusao(ano, numero);
    if (!motivo.isEmpty())
        throw fw::Error(motivo);

    // Everything that hangs on the process goes in the same transaction as its header, and its
    // requests become free to join another process. The quotation's history is the database's:
    // it goes with the quotation row (buyers cannot delete history rows themselves).
    const QString cotacao = QStringLiteral(
        "(SELECT id_cotacao_compra FROM norva_mat.cotacao_compra "
        "WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo)");
    const QString participantes = QStringLiteral(
        "(SELECT id_cotacao_compra_fornecedor FROM norva_mat.cotacao_compra_fornecedor WHERE id_cotacao_compra IN ") +
        cotacao + QStringLiteral(")");
    exec.setSql({
        QStringLiteral("BEGIN"),
        QStringLiteral("  DELETE FROM norva_mat.cotacao_compra_forma_pagar WHERE id_cotacao_compra_fornecedor IN ") +
            participantes + ';',
        QStringLiteral("  DELETE FROM norva_mat.cotacao_compra_material WHERE id_cotacao_compra_fornecedor IN ") +
            participantes + ';',
        QStringLiteral("  DELETE FROM norva_mat.cotacao_compra_fornecedor WHERE id_cotacao_compra IN ") + cotacao + ';',
        QStringLiteral("  DELETE FROM norva_mat.cotacao_compra"),
        QStringLiteral("   WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo;"),
        QStringLiteral("  UPDATE norva_mat.solicitacao_compra SET ano_processo = NULL, numero_processo = NULL"),
        QStringLiteral("   WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo;"),
        QStringLiteral("END;"),
    });
    exec.paramByName(QStringLiteral("ano_processo")).setAsFloat(ano.toDouble());
    exec.paramByName(QStringLiteral("numero_processo")).setAsFloat(numero.toDouble());
    exec.execSql();
}

// The base action runs first, then the editor adds the row. Any lost key is handled afterwards.
void TF_CotacaoCompra::B_NovoClick()
{
    TF_EntryGrid2::B_NovoClick();
    editor().NovoRegistro(Q_Maintable);
    mostraProcessoEditado();
}

void TF_CotacaoCompra::B_AlteraClick()
{
    TF_EntryGrid2::B_AlteraClick();
    // The editor is skipped on a closed or empty list, so there is always a current row to change.
    if (!Q_Maintable->active() || Q_Maintable->isEmpty())
        return;
    editor().AlteraRegistro(Q_Maintable);
    mostraProcessoEditado();
}

// Relies on chavePerdida_ set by the B_LocalizaClick that the editor's refresh triggered. When
// that refresh found the process, the key is empty and nothing happens.
void TF_CotacaoCompra::mostraProcessoEditado()
{
    // The editor refreshed the list when it closed; the process it left current may be one the
    // filter leaves out.
    if (chavePerdida_.isEmpty())
        return;
    const QVariantList chave = chavePerdida_;
    const QVariant ano = chave[0];
    const QVariant numero = chave[1];

    // Saved, but outside the filter: the buyer still sees it, with the period (and situation)
    // widened to it.
    db::Query q;
    q.setDatabaseName(kDataBase);
    q.setSql({QStringLiteral("SELECT TRUNC(data_abertura) data_abertura,"),
              QStringLiteral("       norva_mat.codigo_situacao_compra(ano_processo, numero_processo) codigo"),
              QStringLiteral("  FROM norva_mat.processo_compra"),
              QStringLiteral(" WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo"),
              QStringLiteral("   AND codigo_empresa = :codigo_empresa")});
    q.paramByName(QStringLiteral("ano_processo")).setAsFloat(ano.toDouble());
    q.paramByName(QStringLiteral("numero_processo")).setAsFloat(numero.toDouble());
    q.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresaSelecionada());
    q.open();
    // A process of another company, or one that no longer exists, is left hidden without a
    // message.
    if (q.isEmpty())
        return;
    const QDate abertura = q.fieldByName(QStringLiteral("data_abertura")).asDateTime().date();
    QStringList ampliado;
    // Only the bounds that exclude the date move. For example, with a period of 01/03 to 31/03 and
    // a process opened on 15/02, the period becomes 15/02 to 31/03.
    if (abertura.isValid() && (abertura < cxDateEdit1->date() || abertura > cxDateEdit2->date())) {
        cxDateEdit1->setDate(std::min(abertura, cxDateEdit1->date()));
        cxDateEdit2->setDate(std::max(abertura, cxDateEdit2->date()));
        ampliado << QStringLiteral("o período para %1 a %2").arg(cxDateEdit1->text(), cxDateEdit2->text());
    }
    const int codigo = q.fieldByName(QStringLiteral("codigo")).asInteger();
    // A code that no box lists falls back to "Baixadas", matching the ELSE branch of the list
    // statement.
    QCheckBox* caixa = ckbBaixadas;
    for (const auto& [box, lista] : caixasSituacao())
        if (std::find(lista.begin(), lista.end(), codigo) != lista.end())
            caixa = box;
    // setChecked starts no refresh here, so both widenings reach the one B_LocalizaClick below.
    if (!caixa->isChecked()) {
        caixa->setChecked(true);
        ampliado << QStringLiteral("a situação \"%1\"").arg(caixa->text());
    }
    // If neither the period nor the situation had to change, the process is hidden for some other
    // reason, and the list is left as it is.
    if (ampliado.isEmpty())
        return;
    B_LocalizaClick();
    // The result of this locate is not checked, so a miss leaves the cursor where the refresh put
    // it.
    Q_Maintable->locate(QStringLiteral("ANO_PROCESSO;NUMERO_PROCESSO"), chave);
    lblStatus->setText(QStringLiteral("Processo %1/%2 fora do filtro: incluído(s) %3.")
                           .arg(ano.toString(), numero.toString(), ampliado.join(QStringLiteral(" e "))));
}

void TF_CotacaoCompra::B_ExcluiClick()
{
    // The base action runs first. A closed or empty list then ends it before the check against the
    // database.
    TF_EntryGrid2::B_ExcluiClick();
    if (!Q_Maintable->active() || Q_Maintable->isEmpty())
        return;
    // Refused before the question when the process already has orders; the delete checks again
    // inside its transaction.
    const QString motivo = motivoRecusaExclusao(Q_Maintable->fieldByName(QStringLiteral("ANO_PROCESSO")).value(),
                                                Q_Maintable->fieldByName(QStringLiteral("NUMERO_PROCESSO")).value());
    if (!motivo.isEmpty()) {
        fw::dialogs::warning(motivo, this);
        return;
    }
    editor().ExcluiRegistro(Q_Maintable);
}

// Builds the supplier's link to a quotation in URLcriptografado. It clears the field first, so any
// failure leaves it empty. It reads the web parameters of the current row's company (or the
// selected one when the list is empty), calls the encryption service with the percent-encoded id,
// and appends the response to the portal URL.
void TF_CotacaoCompra::LinkCotacaoWebFornecedor(const QString& IdCotacaoCompra)
{
    URLcriptografado.clear();
    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("CODIGO_EMPRESA"))
        .setAsFloat(Q_Maintable->active() && !Q_Maintable->isEmpty()
                        ? Q_Maintable->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat()
                        : empresaSelecionada());
    Q_Parametros->open();

    const QString falha = QStringLiteral("Erro ao comunicar com o servidor referente ao Processo WEB!");
    // No parameter row for the company, and an empty service URL below, both end in the same
    // message.
    if (Q_Parametros->isEmpty())
        throw fw::Error(falha);
    const QString servico = Q_Parametros->fieldByName(QStringLiteral("URL_CRIPTOGRAFIA_COTACAO")).asString().trimmed();
    const QString portal = Q_Parametros->fieldByName(QStringLiteral("URL_PROCESSO_WEB")).asString();

    if (servico.isEmpty())
        throw fw::Error(falha);
    const QByteArray corpo =
        fw::portalLinkGet(QUrl(servico + QString::fromLatin1(QUrl::toPercentEncoding(IdCotacaoCompra.trimmed()))), falha);
    // A body shorter than two bytes cannot lose its first and last character, so it counts as a
    // failure.
    if (corpo.size() < 2)
        throw fw::Error(falha);
    const QString texto = QString::fromUtf8(corpo);
    // The first and last characters of the response are dropped. For example, a body of "abc"
    // wrapped in double quotes turns into abc appended to the portal URL.
    URLcriptografado = portal + texto.mid(1, texto.size() - 2);
}

} // namespace norva::quotation
