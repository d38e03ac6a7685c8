/*
 * Closes a purchase quotation: a dialog shows each purchase order generated for the process as a
 * tab, with its header, payment instalments, items and totals, and the database routines list,
 * generate, delete and release those orders. The routines in fechamento each run a package
 * procedure inside operacoes::mudancaDeEstagio and a transaction committed as the last step. The
 * dialog reads the process year and number from the open editor. The tabs are filled by
 * preencheOrdens and loaded by FormShow and CarregaOrdem. Releasing first compares each order's
 * instalments with its total. Undoing first checks impedimentoExclusao, then deletes every order
 * and writes an audit entry.
 */
#include "quotation/U_CotacaoCompraDetalheFechamento.h"

#include "db/ScopeExit.h"
#include "db/TransactionScope.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "framework/PageKeys.h"
#include "framework/U_NORVA.h"
#include "quotation/U_CotacaoCompraDetalhe.h"
#include "quotation/U_CotacaoCompraDetalheFechamentoCondicao.h"
#include "quotation/U_CotacaoCompraOperacoes.h"
#include "quotation/U_PainelFornecedor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

namespace norva::quotation {

// Set by the constructor. The destructor clears it only while it still points to that instance, so
// a newer dialog keeps its own pointer.
TF_CotacaoCompraDetalheFechamento* F_CotacaoCompraDetalheFechamento = nullptr;

// ---- database -----------------------------------------------------------------------------

namespace fechamento {

using operacoes::consulta;

// Lists each order of the process as "year/number", ordered by order number. The list is empty
// when the process has no orders.
QStringList ordensCompra(double ano, double numero)
{
    auto q = consulta({QStringLiteral("select /*PRG# 7131*/ ano_ordem_compra || '/' || numero_ordem_compra ordem_compra"),
                       QStringLiteral("  from norva_mat.ordem_compra"),
                       QStringLiteral(" where ano_processo = :ano_processo and numero_processo = :numero_processo"),
                       QStringLiteral(" order by numero_ordem_compra")},
                      {{"ano_processo", ano}, {"numero_processo", numero}});
    q->open();
    QStringList ordens;
    // The loop starts at the first row and stops at eof, so an empty result adds nothing.
    for (q->first(); !q->eof(); q->next())
        ordens << q->fieldByName(QStringLiteral("ordem_compra")).asString();
    return ordens;
}

// Runs the package routine that generates the process's orders. commit is reached only when
// executa returns without throwing.
void geraOrdensCompra(double ano, double numero)
{
    operacoes::mudancaDeEstagio([&] {
        db::TransactionScope t(operacoes::conexao());
        operacoes::executa({QStringLiteral("BEGIN"),
                            QStringLiteral("  norva_mat.pkg_cotacao_compra.gerar_ordem_compra( :ano_processo, :numero_processo ); "),
                            QStringLiteral("END;")},
                           {{"ano_processo", ano}, {"numero_processo", numero}});
        t.commit();
    });
}

// Returns the refusal message for the first order, by number, that has a state, or an empty string
// when none has one or the process has no orders. The CASE takes its first matching branch. For
// example, an order with enviada = 1 and aprovado = 'S' reports 'enviada ao fornecedor', and one
// with data_baixa set reports 'baixada' whatever else holds.
QString impedimentoExclusao(double ano, double numero)
{
    // The states in which the deleting routine refuses an order, first order first.
    auto q = consulta(
        {QStringLiteral("select /*PRG# 7131*/ o.ano_ordem_compra || '/' || o.numero_ordem_compra oc,"),
         QStringLiteral("       case when o.data_baixa is not null then 'baixada'"),
         QStringLiteral("            when exists (select 1 from norva_mat.ordem_compra_entregue e"),
         QStringLiteral("                          where e.ano_ordem_compra = o.ano_ordem_compra"),
         QStringLiteral("                            and e.numero_ordem_compra = o.numero_ordem_compra)"),
         QStringLiteral("              or exists (select 1 from norva_mat.item_compra ic"),
         QStringLiteral("                          where ic.ano_ordem_compra = o.ano_ordem_compra"),
         QStringLiteral("                            and ic.numero_ordem_compra = o.numero_ordem_compra"),
         QStringLiteral("                            and ic.quantidade_recebida > 0) then 'recebida'"),
         QStringLiteral("            when o.enviada = 1 then 'enviada ao fornecedor'"),
         QStringLiteral("            when o.aprovado = 'S' then 'aprovada' end estado"),
         QStringLiteral("  from norva_mat.ordem_compra o"),
         QStringLiteral(" where o.ano_processo = :ano_processo and o.numero_processo = :numero_processo"),
         QStringLiteral(" order by o.numero_ordem_compra")},
        {{"ano_processo", ano}, {"numero_processo", numero}});
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        // estado is NULL when no branch matches. That order does not block the deletion and the
        // loop goes on to the next one.
        const QString estado = q->fieldByName(QStringLiteral("estado")).asString();
        if (!estado.isEmpty())
            return QStringLiteral("A ordem de compra %1 já foi %2 e não pode ser excluída.")
                .arg(q->fieldByName(QStringLiteral("oc")).asString(), estado);
    }
    // An empty string is the only signal that the deletion is allowed. FormShow and
    // b_DesfazerFechamentoClick both test for it.
    return {};
}

// Deletes every order of the process through the package routine. It returns the deleted orders
// joined by "; ", for example "2026/15; 2026/16".
QString excluiOrdensCompra(double ano, double numero, const QString& processoCompra)
{
    QString excluidas;
    operacoes::mudancaDeEstagio([&] {
        db::TransactionScope t(operacoes::conexao());
        // The list is read before the deletion because afterwards the rows no longer exist. Being
        // inside the same transaction, it names exactly the orders the routine removes.
        excluidas = ordensCompra(ano, numero).join(QStringLiteral("; "));
        operacoes::executa({QStringLiteral("BEGIN norva_mat.pkg_cotacao_compra.excluir_ordem_compra( :ano_processo, "
                                           ":numero_processo ); END;")},
                           {{"ano_processo", ano}, {"numero_processo", numero}});
        // The audit entry and the deletion are kept or lost together.
        fw::WriteAuditLog(QStringLiteral("Reaberto a cotaçao do Processo de Compra: ") + processoCompra +
                              QStringLiteral(".\rExcluída as ordens de compra: ") + excluidas,
                          QStringLiteral("UPDATE"), QStringLiteral("F_CotacaoCompraDetalhe"));
        t.commit();
    });
    return excluidas;
}

// Releases the process's orders for approval through the package routine. It is called only after
// b_EnviarAprovacaoClick has checked every order.
void liberaOrdensCompra(double ano, double numero)
{
    operacoes::mudancaDeEstagio([&] {
        db::TransactionScope t(operacoes::conexao());
        operacoes::executa({QStringLiteral("BEGIN norva_mat.pkg_cotacao_compra.liberar_ordem_compra( :ano_processo, "
                                           ":numero_processo ); END;")},
                           {{"ano_processo", ano}, {"numero_processo", numero}});
        t.commit();
    });
}

} // namespace fechamento

// ---- the dialog ---------------------------------------------------------------------------

namespace {

// Money display format with two decimals. formata applies it, and the zero text for an order
// without instalments uses it too, so that text compares like the other displayed amounts.
const QString kDinheiro = QStringLiteral(",0.00");

QStringList sqlOrdemCompra()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ O.ano_ordem_compra || '/' || O.numero_ordem_compra OC,"),
        QStringLiteral("       O.ano_processo || ' / ' || O.numero_processo PROCESSO,"),
        QStringLiteral("       O.codigo_fornecedor || ' - ' || F.razao_social FORNECEDOR, I.descricao DESCRICAO,"),
        QStringLiteral("       CASE O.tipo_frete WHEN 'C' THEN 'CIF' WHEN 'F' THEN 'FOB' ELSE 'A Retirar' END TIPO_FRETE,"),
        QStringLiteral("       O.data_emissao DATA_EMISSAO, O.prazo_entrega || ' Dia(s)' PREVISAO,"),
        QStringLiteral("       O.previsao_entrega DATA_ENTREGA,"),
        QStringLiteral("       CASE NVL(PM.metodo_calc_prazo_entrega_oc, 'E')"),
        QStringLiteral("            WHEN 'E' THEN TO_CHAR(O.previsao_entrega, 'DD/MM/YYYY')"),
        QStringLiteral("            WHEN 'A' THEN O.prazo_entrega || ' dias a contar da Data Aprovação da O.C.'"),
        QStringLiteral("            WHEN 'V' THEN O.prazo_entrega || ' dias a contar da Data Envio da O.C.'"),
        QStringLiteral("            ELSE O.prazo_entrega || 'dias' END DESCRICAO_PREVISAO_ENTREGA,"),
        QStringLiteral("       O.observacao OBSERVACAO, IT.subtotal SUBTOTAL, O.frete VALOR_FRETE,"),
        QStringLiteral("       IT.total_ipi TOTAL_ITEM_IMPOSTO, O.desconto DESCONTO, O.acrescimos ACRESCIMOS,"),
        QStringLiteral("       O.ipi VALOR_IPI, O.valor_descontos VALOR_DESCONTO, O.valor_acrescimos VALOR_ACRESCIMO,"),
        QStringLiteral("       (SELECT SUBSTR(MAX(CP.descricao), 1, 100) FROM norva_mat.cotacao_compra C"),
        QStringLiteral("          JOIN norva_mat.cotacao_compra_fornecedor CF ON CF.id_cotacao_compra = C.id_cotacao_compra"),
        QStringLiteral("          JOIN norva_mat.condicao_pagamento_compra CP"),
        QStringLiteral("            ON CP.id_condicao_pagamento_compra = CF.id_condicao_pagamento_compra"),
        QStringLiteral("         WHERE C.ano_processo = O.ano_processo AND C.numero_processo = O.numero_processo"),
        QStringLiteral("           AND CF.codigo_fornecedor = O.codigo_fornecedor) CONDICAO_PAGAMENTO,"),
        QStringLiteral("       O.ano_ordem_compra ANO_ORDEM_COMPRA, O.numero_ordem_compra NUMERO_ORDEM_COMPRA,"),
        QStringLiteral("       IT.total_icms TOTAL_ICMS, IT.total_st TOTAL_ST, O.codigo_fornecedor CODIGO_FORNECEDOR,"),
        QStringLiteral("       O.codigo_empresa CODIGO_EMPRESA, O.previsao_entrega PREVISAO_ENTREGA,"),
        QStringLiteral("       O.ano_processo ANO_PROCESSO, O.numero_processo NUMERO_PROCESSO,"),
        QStringLiteral("       ROUND(IT.subtotal + O.ipi + IT.total_icms + IT.total_st + O.frete - O.valor_descontos"),
        QStringLiteral("             + O.valor_acrescimos, 2) TOTAL_ORDEM"),
        QStringLiteral("  FROM norva_mat.ordem_compra O"),
        QStringLiteral("  JOIN norva_mat.fornecedor F ON F.codigo_fornecedor = O.codigo_fornecedor"),
        QStringLiteral("  JOIN norva_fin.indice I ON I.codigo_indice = O.codigo_indice"),
        QStringLiteral("  LEFT JOIN norva_mat.parametro_materiais PM ON PM.codigo_empresa = O.codigo_empresa"),
        QStringLiteral("  CROSS JOIN LATERAL (SELECT NVL(SUM(ROUND(X.valor_total, 2)), 0) subtotal,"),
        QStringLiteral("         NVL(SUM(ROUND(X.quantidade * X.valor_unitario * X.percentual_ipi / 100, 2)), 0) total_ipi,"),
        QStringLiteral("         NVL(SUM(ROUND(X.quantidade * X.valor_unitario * X.percentual_icms / 100, 2)), 0) total_icms,"),
        QStringLiteral("         NVL(SUM(NVL(X.valor_icms_st, 0)), 0) total_st"),
        QStringLiteral("    FROM norva_mat.item_compra X"),
        QStringLiteral("   WHERE X.ano_ordem_compra = O.ano_ordem_compra AND X.numero_ordem_compra = O.numero_ordem_compra) IT"),
        QStringLiteral(" WHERE O.ano_ordem_compra = :ano_ordem_compra AND O.numero_ordem_compra = :numero_ordem_compra")};
}

// Returns the approved items (aprovado = 1) of the order, filtered by :ano and
// :numero_ordem_compra. VALOR adds the per-item rounded IPI and ICMS and the ST to valor_total.
// For example, quantity 2 at 10.00 with valor_total 20.00, IPI 10% (2.00), ICMS 18% (3.60) and no
// ST gives 25.60. An item appears only when its empresa, local_entrega, indice and processo_compra
// rows exist.
QStringList sqlMateriais()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ IC.codigo_material CODIGO_MATERIAL, IC.percentual_icms PERCENTUAL_ICMS,"),
        QStringLiteral("       IC.percentual_ipi PERCENTUAL_IPI,"),
        QStringLiteral("       IC.valor_total + ROUND(IC.quantidade * IC.valor_unitario * IC.percentual_ipi / 100, 2)"),
        QStringLiteral("         + ROUND(IC.quantidade * IC.valor_unitario * IC.percentual_icms / 100, 2)"),
        QStringLiteral("         + NVL(IC.valor_icms_st, 0) VALOR,"),
        QStringLiteral("       IC.marca MARCA,"),
        QStringLiteral("       SUBSTR(NVL(norva_mat.nome_material(IC.codigo_material, O.codigo_fornecedor), M.nome), 1, 100) MATERIAL,"),
        QStringLiteral("       IC.codigo_unidade_medida UNIDADE_MEDIDA, IC.quantidade QUANTIDADE,"),
        QStringLiteral("       IC.valor_unitario VALOR_UNITARIO, IC.valor_icms_st VALOR_ICMS_ST"),
        QStringLiteral("  FROM norva_mat.item_compra IC"),
        QStringLiteral("  JOIN norva_mat.ordem_compra O"),
        QStringLiteral("    ON O.ano_ordem_compra = IC.ano_ordem_compra AND O.numero_ordem_compra = IC.numero_ordem_compra"),
        QStringLiteral("  JOIN norva_mat.material M ON M.codigo_material = IC.codigo_material"),
        QStringLiteral("  JOIN norva_fis.empresa E ON E.codigo_empresa = O.codigo_empresa"),
        QStringLiteral("  JOIN norva_mat.local_entrega L ON L.sequencial_local_entrega = O.sequencial_local_entrega"),
        QStringLiteral("  JOIN norva_fin.indice I ON I.codigo_indice = O.codigo_indice"),
        QStringLiteral("  JOIN norva_mat.processo_compra P"),
        QStringLiteral("    ON P.ano_processo = O.ano_processo AND P.numero_processo = O.numero_processo"),
        QStringLiteral(" WHERE IC.aprovado = 1 AND O.numero_ordem_compra = :numero_ordem_compra"),
        QStringLiteral("   AND O.ano_ordem_compra = :ano"),
        QStringLiteral(" ORDER BY IC.codigo_material")};
}

// Returns the instalments of the order's supplier in the order's process, by due date. MEDIA is
// the average of DIAS over all returned rows, and a missing forma_pagamento row counts as 0 days.
QStringList sqlCondicaoPagamento()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ PC.*,"),
        QStringLiteral("       (SELECT MAX(CP.descricao) FROM norva_mat.cotacao_compra C"),
        QStringLiteral("          JOIN norva_mat.cotacao_compra_fornecedor CF ON CF.id_cotacao_compra = C.id_cotacao_compra"),
        QStringLiteral("          JOIN norva_mat.condicao_pagamento_compra CP"),
        QStringLiteral("            ON CP.id_condicao_pagamento_compra = CF.id_condicao_pagamento_compra"),
        QStringLiteral("         WHERE C.ano_processo = PC.ano_processo AND C.numero_processo = PC.numero_processo"),
        QStringLiteral("           AND CF.codigo_fornecedor = PC.codigo_fornecedor) DESCRICAO_PAGAMENTO,"),
        QStringLiteral("       NVL(FP.dias, 0) DIAS, AVG(NVL(FP.dias, 0)) OVER () MEDIA"),
        QStringLiteral("  FROM norva_mat.pagamento_compra PC"),
        QStringLiteral("  JOIN norva_mat.ordem_compra O ON O.ano_processo = PC.ano_processo"),
        QStringLiteral("   AND O.numero_processo = PC.numero_processo AND O.codigo_fornecedor = PC.codigo_fornecedor"),
        QStringLiteral("  LEFT JOIN norva_mat.forma_pagamento FP ON FP.codigo_forma_pagamento = PC.codigo_forma_pagamento"),
        QStringLiteral(" WHERE O.ano_ordem_compra = :ano AND O.numero_ordem_compra = :numero_ordem_compra"),
        QStringLiteral(" ORDER BY PC.data_vencimento")};
}

} // namespace

// Builds the four queries, their data sources, the buttons and the layout. It also wires the tab
// bar so that choosing a tab loads that order. F_CotacaoCompraDetalheFechamento points at this
// dialog from here on.
TF_CotacaoCompraDetalheFechamento::TF_CotacaoCompraDetalheFechamento(QWidget* owner)
    : TF_Single_Form5(owner)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalheFechamento"));
    setWindowTitle(QStringLiteral("Fechamento Cotação de Compra"));
    F_CotacaoCompraDetalheFechamento = this;

    Q_OrdemCompra = fw::NewQuery(this, QStringLiteral("Q_OrdemCompra"), sqlOrdemCompra());
    Q_Materiais = fw::NewQuery(this, QStringLiteral("Q_Materiais"), sqlMateriais());
    Q_CondicaoPagamento = fw::NewQuery(this, QStringLiteral("Q_CondicaoPagamento"), sqlCondicaoPagamento());
    Q_ValidaTotalOC = fw::NewQuery(
        this, QStringLiteral("Q_ValidaTotalOC"),
        {QStringLiteral(" select round(SUM(pc.VALOR_PARCELA),2) VALOR_PARCELA from norva_mat.pagamento_compra pc where "
                        "NUMERO_PROCESSO = :NUMERO_PROCESSO and ANO_PROCESSO = :ANO_PROCESSO and CODIGO_FORNECEDOR = "
                        ":CODIGO_FORNECEDOR")});
    // An instalment changed in its dialog is written when saved; the grid allows no insert or delete.
    Upd_CondicaoPagamento.modifySql = {
        QStringLiteral("update norva_mat.pagamento_compra set DATA_VENCIMENTO = :DATA_VENCIMENTO, VALOR_PARCELA = "
                       ":VALOR_PARCELA ,FORMA_PAGAMENTO = :FORMA_PAGAMENTO ,DADOS_PAGAMENTO = :DADOS_PAGAMENTO where "
                       "ANO_PROCESSO = :OLD_ANO_PROCESSO and NUMERO_PROCESSO = :OLD_NUMERO_PROCESSO and "
                       "CODIGO_FORMA_PAGAMENTO = :OLD_CODIGO_FORMA_PAGAMENTO and CODIGO_FORNECEDOR = :OLD_CODIGO_FORNECEDOR")};
    // With cached updates, changes to an instalment go through Upd_CondicaoPagamento. Its OLD_
    // parameters find the row by the key values it had before the edit.
    Q_CondicaoPagamento->setCachedUpdates(true);
    Q_CondicaoPagamento->setUpdateObject(&Upd_CondicaoPagamento);
    // Every query gets its display formats on each open. This also holds for each reopen in
    // CarregaOrdem and b_EnviarAprovacaoClick.
    for (db::Query* q : {Q_OrdemCompra, Q_Materiais, Q_CondicaoPagamento, Q_ValidaTotalOC})
        q->afterOpen = [this](db::Query& aberta) { formata(aberta); };
    DS_OrdemCompra = new fw::TDataSource(this, Q_OrdemCompra);
    DS_Materiais = new fw::TDataSource(this, Q_Materiais);
    DS_CondicaoPagamento = new fw::TDataSource(this, Q_CondicaoPagamento);

    // Left to right: undo, release, leave.
    b_DesfazerFechamento = addButton("b_DesfazerFechamento", QStringLiteral("&Desfazer Fechamento"), QString(),
                                     Glyph::Delete, B_Sair);
    b_EnviarAprovacao = addButton("b_EnviarAprovacao", QStringLiteral("&Enviar Aprovação"), QString(), Glyph::Save, B_Sair);
    onClick(b_DesfazerFechamento, [this] { b_DesfazerFechamentoClick(); });
    onClick(b_EnviarAprovacao, [this] { b_EnviarAprovacaoClick(); });

    auto* area = ClientArea();
    auto* v = new QVBoxLayout(area);
    v->setContentsMargins(6, 6, 6, 6);
    tcOrdemCompra = new QTabBar(area);
    tcOrdemCompra->setObjectName(QStringLiteral("tcOrdemCompra"));
    tcOrdemCompra->setExpanding(false);
    v->addWidget(tcOrdemCompra);
    criaCabecalho(area);
    criaGrades(area);
    // The index is -1 once every tab is removed, so nothing is loaded then. While the dialog is
    // hidden the change is also ignored, because FormShow loads the first order itself. Loading
    // runs through fw::runGuarded.
    connect(tcOrdemCompra, &QTabBar::currentChanged, this, [this](int indice) {
        if (indice >= 0 && isVisible())
            fw::runGuarded(this, [this, indice] { CarregaOrdem(indice); });
    });
    fw::bindPageKeys(this, tcOrdemCompra);

    // The instalment dialog is created once per closing dialog. b_AlterarVencimentosClick hands it
    // the instalment dataset.
    F_Condicao = new TF_CotacaoCompraDetalheFechamentoCondicao(this);
    resize(1000, 680);
}

// Clears the global pointer only when it refers to this instance.
TF_CotacaoCompraDetalheFechamento::~TF_CotacaoCompraDetalheFechamento()
{
    if (F_CotacaoCompraDetalheFechamento == this)
        F_CotacaoCompraDetalheFechamento = nullptr;
}

// Makes a read-only text bound to DS_OrdemCompra that can be selected with the mouse. The header,
// payment description, observation and totals all use it, so they all show the order of the
// current tab.
fw::TDBText* TF_CotacaoCompraDetalheFechamento::texto(QWidget* pai, const char* nome, const char* campo)
{
    auto* t = new fw::TDBText(pai);
    t->setObjectName(QString::fromLatin1(nome));
    t->setDataSource(DS_OrdemCompra);
    t->setDataField(QString::fromLatin1(campo));
    t->setFrameShape(QFrame::StyledPanel);
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return t;
}

// Places eight label and text pairs four per row, with the label in an even column and the text in
// the next odd column. For example, entry 5, "Data Emissão OC", lands in row 5 / 4 = 1, label
// column (5 % 4) * 2 = 2 and text column 3. Column 3 takes the extra width.
void TF_CotacaoCompraDetalheFechamento::criaCabecalho(QWidget* area)
{
    auto* cabecalho = new QGroupBox(area);
    cabecalho->setObjectName(QStringLiteral("gbCabecalho"));
    auto* g = new QGridLayout(cabecalho);
    struct Campo {
        const char* rotulo;
        const char* nome;
        const char* campo;
    };
    static const Campo campos[] = {
        {"Processo", "DBTxtProcesso", "PROCESSO"},           {"Fornecedor", "DBTxtFornecedor", "FORNECEDOR"},
        {"Moeda", "DBTxtMoeda", "DESCRICAO"},                {"Tipo Frete", "DBTxtTipoFrete", "TIPO_FRETE"},
        {"Prazo Entrega", "DBTxtPrazoEntrega", "PREVISAO"},   {"Data Emissão OC", "DBTxtDataEmissao", "DATA_EMISSAO"},
        {"Previsão Entrega", "DBTxtPrevisaoEntrega", "DESCRICAO_PREVISAO_ENTREGA"}, {"OC", "DBTxtOC", "OC"},
    };
    int i = 0;
    for (const Campo& c : campos) {
        g->addWidget(new QLabel(QString::fromUtf8(c.rotulo), cabecalho), i / 4, (i % 4) * 2);
        g->addWidget(texto(cabecalho, c.nome, c.campo), i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    g->setColumnStretch(3, 1);
    area->layout()->addWidget(cabecalho);
}

// Adds, below the header, a row holding the payment box and the observation, then the items grid,
// then the totals. The payment description comes from Q_OrdemCompra, while the instalment grid
// shows Q_CondicaoPagamento.
void TF_CotacaoCompraDetalheFechamento::criaGrades(QWidget* area)
{
    auto* meio = new QHBoxLayout;

    auto* condicao = new QGroupBox(QStringLiteral("Condição Pagamento"), area);
    condicao->setObjectName(QStringLiteral("gbCondicaoPagamento"));
    auto* cv = new QVBoxLayout(condicao);
    auto* linha = new QHBoxLayout;
    linha->addWidget(texto(condicao, "DBTxtCondicaoPagamento", "CONDICAO_PAGAMENTO"), 1);
    b_AlterarVencimentos = new QToolButton(condicao);
    b_AlterarVencimentos->setObjectName(QStringLiteral("b_AlterarVencimentos"));
    b_AlterarVencimentos->setToolTip(QStringLiteral("Alterar Vencimentos"));
    b_AlterarVencimentos->setIcon(glyph(Glyph::Edit));
    b_AlterarVencimentos->setAutoRaise(true);
    onClick(b_AlterarVencimentos, [this] { b_AlterarVencimentosClick(); });
    linha->addWidget(b_AlterarVencimentos);
    cv->addLayout(linha);
    cxGridCondicao = new fw::TcxGrid(condicao);
    cxGridCondicao->setObjectName(QStringLiteral("cxGridCondicao"));
    DTVCondicao = new fw::TcxGridDBTableView(cxGridCondicao);
    DTVCondicao->setObjectName(QStringLiteral("DTVCondicao"));
    DTVCondicao->setDataSource(DS_CondicaoPagamento);
    // The grid is read-only. Instalments are changed only through F_Condicao.
    DTVCondicao->setEditing(false);
    DTVCondicao->addColumn(QStringLiteral("Data Pagamento"), QStringLiteral("DATA_VENCIMENTO"), 110);
    DTVCondicao->addColumn(QStringLiteral("Valor Parcela"), QStringLiteral("VALOR_PARCELA"), 110);
    DTVCondicao->setFooterVisible(true);
    // The footer sums VALOR_PARCELA over the rows shown. b_EnviarAprovacaoClick compares that kind
    // of sum with TOTAL_ORDEM.
    DTVCondicao->addFooterSummary({QStringLiteral("VALOR_PARCELA"), fw::TcxFooterSummary::Kind::Sum,
                                   QStringLiteral("##,###,##0.00")});
    DTVCondicao->columnsChanged();
    cv->addWidget(cxGridCondicao);
    meio->addWidget(condicao, 1);

    auto* observacao = new QGroupBox(QStringLiteral("Observação"), area);
    observacao->setObjectName(QStringLiteral("gbObservacao"));
    auto* ov = new QVBoxLayout(observacao);
    fw::TDBText* obs = texto(observacao, "DBTxtObservacao", "OBSERVACAO");
    obs->setWordWrap(true);
    obs->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    ov->addWidget(obs);
    meio->addWidget(observacao, 1);
    // The cast holds because the area's layout is the QVBoxLayout made in the constructor.
    // addLayout belongs to QBoxLayout, not QLayout.
    static_cast<QVBoxLayout*>(area->layout())->addLayout(meio);

    auto* itens = new QGroupBox(QStringLiteral("Itens Comprados"), area);
    itens->setObjectName(QStringLiteral("gbItensComprados"));
    auto* iv = new QVBoxLayout(itens);
    cxGridMateriais = new fw::TcxGrid(itens);
    cxGridMateriais->setObjectName(QStringLiteral("cxGridMateriais"));
    DTVMateriais = new fw::TcxGridDBTableView(cxGridMateriais);
    DTVMateriais->setObjectName(QStringLiteral("DTVMateriais"));
    DTVMateriais->setDataSource(DS_Materiais);
    DTVMateriais->setEditing(false);
    DTVMateriais->addColumn(QStringLiteral("Material"), QStringLiteral("CODIGO_MATERIAL"), 70);
    DTVMateriais->addColumn(QStringLiteral("Descrição"), QStringLiteral("MATERIAL"), 260);
    DTVMateriais->addColumn(QStringLiteral("Marca"), QStringLiteral("MARCA"), 90);
    DTVMateriais->addColumn(QStringLiteral("Qtde"), QStringLiteral("QUANTIDADE"), 70);
    DTVMateriais->addColumn(QStringLiteral("Und"), QStringLiteral("UNIDADE_MEDIDA"), 45);
    DTVMateriais->addColumn(QStringLiteral("Vlr. Unit."), QStringLiteral("VALOR_UNITARIO"), 90);
    DTVMateriais->addColumn(QStringLiteral("%ICMS"), QStringLiteral("PERCENTUAL_ICMS"), 55);
    DTVMateriais->addColumn(QStringLiteral("%IPI"), QStringLiteral("PERCENTUAL_IPI"), 55);
    DTVMateriais->addColumn(QStringLiteral("ST"), QStringLiteral("VALOR_ICMS_ST"), 70);
    DTVMateriais->addColumn(QStringLiteral("Valor Total"), QStringLiteral("VALOR"), 90);
    DTVMateriais->columnsChanged();
    iv->addWidget(cxGridMateriais);
    area->layout()->addWidget(itens);

    auto* totais = new QGroupBox(area);
    totais->setObjectName(QStringLiteral("gbTotais"));
    auto* tg = new QGridLayout(totais);
    struct Total {
        const char* rotulo;
        const char* nome;
        const char* campo;
    };
    // The eight totals go side by side, with labels in row 0 and right-aligned values in row 1 of
    // the same column.
    static const Total campos[] = {
        {"SubTotal", "DBTxtSubTotal", "SUBTOTAL"},     {"Valor Frete (+)", "DBTxtValorFrete", "VALOR_FRETE"},
        {"Desconto (−)", "DBTxtDesconto", "VALOR_DESCONTO"}, {"Acréscimo (+)", "DBTxtAcrescimo", "VALOR_ACRESCIMO"},
        {"ICMS (+)", "DBTxtIcms", "TOTAL_ICMS"},       {"IPI (+)", "DBTxtIpi", "VALOR_IPI"},
        {"ST (+)", "DBTxtSt", "TOTAL_ST"},             {"Total Compra", "DBTxtTotalCompra", "TOTAL_ORDEM"},
    };
    int i = 0;
    for (const Total& t : campos) {
        tg->addWidget(new QLabel(QString::fromUtf8(t.rotulo), totais), 0, i);
        fw::TDBText* valor = texto(totais, t.nome, t.campo);
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tg->addWidget(valor, 1, i);
        ++i;
    }
    area->layout()->addWidget(totais);
}

// Sets display formats on whichever listed fields the opened query has. findField returns null for
// absent fields, which are skipped, so the one list serves all four queries. The display texts set
// here are the ones b_EnviarAprovacaoClick compares.
void TF_CotacaoCompraDetalheFechamento::formata(db::Query& q)
{
    static const char* const dinheiro[] = {"SUBTOTAL", "VALOR_DESCONTO", "VALOR_ACRESCIMO", "VALOR_FRETE", "TOTAL_ORDEM",
                                           "VALOR_IPI", "TOTAL_ICMS", "TOTAL_ST", "VALOR_PARCELA", "QUANTIDADE", "VALOR",
                                           "PERCENTUAL_IPI", "PERCENTUAL_ICMS", "VALOR_ICMS_ST"};
    for (const char* c : dinheiro)
        if (db::Field* f = q.findField(QString::fromLatin1(c)))
            f->setDisplayFormat(kDinheiro);
    // The unit price keeps five decimals, unlike the two-decimal money fields.
    if (db::Field* f = q.findField(QStringLiteral("VALOR_UNITARIO")))
        f->setDisplayFormat(QStringLiteral(",0.00000"));
}

// Replaces the tabs with the given "year/number" texts. The signal blocker keeps currentChanged
// from loading orders while the tabs are rebuilt.
void TF_CotacaoCompraDetalheFechamento::preencheOrdens(const QStringList& ordens)
{
    const QSignalBlocker bloqueio(tcOrdemCompra);
    while (tcOrdemCompra->count() > 0)
        tcOrdemCompra->removeTab(0);
    for (const QString& o : ordens)
        tcOrdemCompra->addTab(o);
    // A hidden tab bar does not ask its layout for room for new tabs: without this the first
    // showing of the dialog laid the bar out with no height, and no order could be chosen.
    tcOrdemCompra->updateGeometry();
}

double TF_CotacaoCompraDetalheFechamento::ano() const
{
    // The process key comes from the open editor's list field, as a double for the database
    // parameters.
    return EditorAberto().campoLista("ANO_PROCESSO").toDouble();
}

double TF_CotacaoCompraDetalheFechamento::numero() const
{
    return EditorAberto().campoLista("NUMERO_PROCESSO").toDouble();
}

// Loads the order named by tab indice into the header, item and instalment queries. Each query is
// closed before its parameters change.
void TF_CotacaoCompraDetalheFechamento::CarregaOrdem(int indice)
{
    // "2026/15": the year is the first 4 characters, the number runs from the 6th on.
    const QString tab = tcOrdemCompra->tabText(indice);
    // The year is assumed to be four digits. Text that is not a number gives 0.
    const double anoOrdem = tab.left(4).toDouble();
    const double numeroOrdem = tab.mid(5).toDouble();
    // The header's texts take the display formats set when the dataset opens: linked afterwards.
    DS_OrdemCompra->setDataSet(nullptr);
    Q_OrdemCompra->close();
    Q_OrdemCompra->paramByName(QStringLiteral("ano_ordem_compra")).setAsFloat(anoOrdem);
    Q_OrdemCompra->paramByName(QStringLiteral("numero_ordem_compra")).setAsFloat(numeroOrdem);
    Q_OrdemCompra->open();
    DS_OrdemCompra->setDataSet(Q_OrdemCompra);
    // The items and instalment statements name the year parameter :ano, unlike the header's
    // :ano_ordem_compra.
    Q_Materiais->close();
    Q_Materiais->paramByName(QStringLiteral("ano")).setAsFloat(anoOrdem);
    Q_Materiais->paramByName(QStringLiteral("numero_ordem_compra")).setAsFloat(numeroOrdem);
    Q_Materiais->open();
    Q_CondicaoPagamento->close();
    Q_CondicaoPagamento->paramByName(QStringLiteral("ano")).setAsFloat(anoOrdem);
    Q_CondicaoPagamento->paramByName(QStringLiteral("numero_ordem_compra")).setAsFloat(numeroOrdem);
    Q_CondicaoPagamento->open();
}

// Selects the first tab without its signal, then loads it directly. A dialog with no orders loads
// nothing and leaves the queries as they were.
void TF_CotacaoCompraDetalheFechamento::FormShow()
{
    TF_Single_Form5::FormShow();
    if (tcOrdemCompra->count() > 0) {
        const QSignalBlocker bloqueio(tcOrdemCompra);
        tcOrdemCompra->setCurrentIndex(0);
    }
    if (tcOrdemCompra->count() > 0)
        CarregaOrdem(0);
    TF_CotacaoCompraDetalhe& e = EditorAberto();
    const bool altera = !e.NO_Update;
    // Releasing and editing instalments need an editable editor and a process whose
    // SITUACAO_COMPRA is "Pendente".
    const bool pendente = e.campoLista("SITUACAO_COMPRA").toString() == QLatin1String("Pendente");
    b_EnviarAprovacao->setEnabled(altera && pendente);
    b_AlterarVencimentos->setEnabled(altera && pendente);
    // Undoing is offered only while the routine can still delete every order.
    impedimento_ = fechamento::impedimentoExclusao(ano(), numero());
    b_DesfazerFechamento->setEnabled(altera && impedimento_.isEmpty());
    b_DesfazerFechamento->setToolTip(impedimento_);
}

// Refuses when the instalment dataset is not open or has no rows, which also covers a dialog with
// no orders. Otherwise F_Condicao edits the current instalment.
void TF_CotacaoCompraDetalheFechamento::b_AlterarVencimentosClick()
{
    if (!Q_CondicaoPagamento->active() || Q_CondicaoPagamento->isEmpty()) {
        fw::dialogs::information(QStringLiteral("Atenção! Não existem Parcelas cadastradas para a Condição de Pagamento "
                                                "informada. Por favor, verifique!"),
                                 this);
        return;
    }
    F_Condicao->AlteraRegistro(Q_CondicaoPagamento);
}

// After confirmation, loads each order in turn. It compares the rounded sum of that supplier's
// instalments in the process with the order's TOTAL_ORDEM. The first mismatch stops everything
// with a warning. Only when every order matches are all orders released and the dialog accepted.
void TF_CotacaoCompraDetalheFechamento::b_EnviarAprovacaoClick()
{
    if (!fw::dialogs::confirm(QStringLiteral("Todas as Ordens de Compra relacionadas a esse processo serão enviados para "
                                             "aprovação! Confirma?"),
                              this))
        return;
    // Every order is checked before anything is written; the tab of a refused order stays shown.
    for (int i = 0; i < tcOrdemCompra->count(); ++i) {
        {
            // The blocker ends with its block, so the tab bar emits again once the loop or the
            // dialog moves on.
            const QSignalBlocker bloqueio(tcOrdemCompra);
            tcOrdemCompra->setCurrentIndex(i);
        }
        CarregaOrdem(i);
        Q_ValidaTotalOC->close();
        Q_ValidaTotalOC->paramByName(QStringLiteral("NUMERO_PROCESSO"))
            .setAsFloat(Q_OrdemCompra->fieldByName(QStringLiteral("NUMERO_PROCESSO")).asFloat());
        Q_ValidaTotalOC->paramByName(QStringLiteral("ANO_PROCESSO"))
            .setAsFloat(Q_OrdemCompra->fieldByName(QStringLiteral("ANO_PROCESSO")).asFloat());
        Q_ValidaTotalOC->paramByName(QStringLiteral("CODIGO_FORNECEDOR"))
            .setAsFloat(Q_OrdemCompra->fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).asFloat());
        // The sum covers every instalment of the supplier in the process, found from the loaded
        // order's process and supplier fields.
        Q_ValidaTotalOC->open();
        // Both are rounded to cents by the database: equal texts are equal amounts.
        const db::Field& soma = Q_ValidaTotalOC->fieldByName(QStringLiteral("VALOR_PARCELA"));
        const db::Field& total = Q_OrdemCompra->fieldByName(QStringLiteral("TOTAL_ORDEM"));
        // With no instalments, SUM is NULL. The message then shows a formatted zero, and the order
        // is refused even if its total is zero. For example, total 112.00 against instalments
        // 56.00 and 50.00 shows "106,00" against "112,00" and stops with that tab selected.
        const QString textoSoma = soma.value().isNull() ? fw::formatFloat(kDinheiro, 0) : soma.displayText();
        if (soma.value().isNull() || textoSoma != total.displayText()) {
            fw::dialogs::warning(QStringLiteral("Atenção! Ordem de Compra (") +
                                     Q_OrdemCompra->fieldByName(QStringLiteral("OC")).asString() +
                                     QStringLiteral("), não confere os valores das parcelas com os valores da compra, "
                                                    "total das parcelas (") +
                                     textoSoma + QStringLiteral("), total da compra (") + total.displayText() +
                                     QStringLiteral(")."),
                                 this);
            return;
        }
    }
    // Runs only after the loop has passed every tab without returning.
    comRecusa(this, [this] { fechamento::liberaOrdensCompra(ano(), numero()); });
    accept();
}

// Re-checks the refusal before asking, because an order may have been approved, sent or received
// since FormShow. A refusal disables the button. After confirmation, it deletes every order and
// records the process and the deleted orders in the audit log.
void TF_CotacaoCompraDetalheFechamento::b_DesfazerFechamentoClick()
{
    TF_CotacaoCompraDetalhe& e = EditorAberto();
    comRecusa(this, [&] {
        // Said before the question: an order approved or sent meanwhile keeps every order.
        const QString impedimento = fechamento::impedimentoExclusao(ano(), numero());
        if (!impedimento.isEmpty()) {
            b_DesfazerFechamento->setEnabled(false);
            throw operacoes::Recusa(impedimento);
        }
    });
    if (!fw::dialogs::confirm(QStringLiteral("Este processo, cancelará as ordens de compra que foram liberadas para "
                                             "aprovação, deseja continuar ?"),
                              this))
        return;
    comRecusa(this, [&] {
        // PROCESSO_COMPRA names the process in the audit entry that excluiOrdensCompra writes
        // together with the deletion.
        fechamento::excluiOrdensCompra(ano(), numero(), e.campoLista("PROCESSO_COMPRA").toString());
    });
    accept();
}

} // namespace norva::quotation
