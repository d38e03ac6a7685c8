/*
 * Edits one instalment row of the closing form's Q_CondicaoPagamento through a data source of its
 * own, so the form that creates it must be that closing form. The due date is typed in an unbound
 * date editor whose changes are written straight into the row. Posting the row runs
 * ValidaVencimento, hooked as the query's beforePost, which compares the new date with the one
 * FormShow recorded and lets the database judge the tolerance. FormShow also shows the
 * payment-data controls only when the open editor's parameters ask for validation. The
 * payment-data search copies a registered entry of the supplier into the row, or clears it when
 * the supplier's bank data is incomplete.
 */
#include "quotation/U_CotacaoCompraDetalheFechamentoCondicao.h"

#include "db/Query.h"
#include "framework/DBControls.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/SearchKey.h"
#include "framework/TDateEdit.h"
#include "quotation/U_CotacaoCompraDetalhe.h"
#include "quotation/U_CotacaoCompraDetalheFechamento.h"
#include "quotation/U_CotacaoCompraOperacoes.h"
#include "quotation/U_PainelFornecedor.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace norva::quotation {

TF_CotacaoCompraDetalheFechamentoCondicao::TF_CotacaoCompraDetalheFechamentoCondicao(QWidget* owner)
    : TF_DetailGrid5(owner)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalheFechamentoCondicao"));
    setWindowTitle(QStringLiteral("Condição de Pagamento"));
    B_Novo->hide();
    if (Novo1)
        Novo1->setVisible(false);

    // The cast is unchecked: the owner must be a TF_CotacaoCompraDetalheFechamento, whose
    // Q_CondicaoPagamento this dialog shows and edits without owning it.
    auto* f = static_cast<TF_CotacaoCompraDetalheFechamento*>(owner);
    DS_Condicao = new fw::TDataSource(this, f->Q_CondicaoPagamento);

    auto* g = new QGridLayout(ClientArea());
    DBTxtDescricao = new fw::TDBText(ClientArea());
    DBTxtDescricao->setObjectName(QStringLiteral("DBTxtDescricao"));
    DBTxtDescricao->setDataSource(DS_Condicao);
    DBTxtDescricao->setDataField(QStringLiteral("DESCRICAO_PAGAMENTO"));
    edVencimento = new fw::TDateEdit(ClientArea());
    edVencimento->setObjectName(QStringLiteral("edVencimento"));
    // The date editor is not data-bound. Each change puts the row in edit if it is browsing and
    // stores the date at midnight, so any time part of the stored due date is dropped.
    connect(edVencimento, &fw::TDateEdit::dateChanged, this, [this](const QDate& d) {
        db::Query* q = condicao();
        if (q->state() == db::Query::State::Browse)
            q->edit();
        q->fieldByName(QStringLiteral("DATA_VENCIMENTO")).setValue(QDateTime(d, QTime(0, 0)));
    });
    DBEdtValorParcela = new fw::TDBEdit(ClientArea());
    DBEdtValorParcela->setObjectName(QStringLiteral("DBEdtValorParcela"));
    DBEdtValorParcela->setDataSource(DS_Condicao);
    DBEdtValorParcela->setDataField(QStringLiteral("VALOR_PARCELA"));
    lbDadosPagamento = new QLabel(QStringLiteral("Dados Pagamento"), ClientArea());
    lbDadosPagamento->setObjectName(QStringLiteral("lbDadosPagamento"));
    DBEdtFormaPagamento = new fw::TDBEdit(ClientArea());
    DBEdtFormaPagamento->setObjectName(QStringLiteral("DBEdtFormaPagamento"));
    DBEdtFormaPagamento->setDataSource(DS_Condicao);
    DBEdtFormaPagamento->setDataField(QStringLiteral("FORMA_PAGAMENTO"));
    DBEdtFormaPagamento->setReadOnly(true);
    b_PesquisaDadosPagamento = new QToolButton(ClientArea());
    b_PesquisaDadosPagamento->setObjectName(QStringLiteral("b_PesquisaDadosPagamento"));
    b_PesquisaDadosPagamento->setIcon(glyph(Glyph::Search));
    b_PesquisaDadosPagamento->setToolTip(QStringLiteral("Pesquisa"));
    onClick(b_PesquisaDadosPagamento, [this] { b_PesquisaDadosPagamentoClick(); });
    fw::bindSearchKey(DBEdtFormaPagamento, b_PesquisaDadosPagamento);
    lbFormaPagamento = new QLabel(QStringLiteral("Forma Pagamento"), ClientArea());
    lbFormaPagamento->setObjectName(QStringLiteral("lbFormaPagamento"));
    DBTxtDadosPagamento = new fw::TDBText(ClientArea());
    DBTxtDadosPagamento->setObjectName(QStringLiteral("DBTxtDadosPagamento"));
    DBTxtDadosPagamento->setDataSource(DS_Condicao);
    DBTxtDadosPagamento->setDataField(QStringLiteral("DADOS_PAGAMENTO"));
    DBTxtDadosPagamento->setWordWrap(true);
    DBTxtDadosPagamento->setFrameShape(QFrame::StyledPanel);

    g->addWidget(new QLabel(QStringLiteral("Descrição"), ClientArea()), 0, 0);
    g->addWidget(DBTxtDescricao, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Vencimento"), ClientArea()), 1, 0);
    g->addWidget(edVencimento, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Valor Parcela"), ClientArea()), 2, 0);
    g->addWidget(DBEdtValorParcela, 2, 1);
    g->addWidget(lbDadosPagamento, 3, 0);
    g->addWidget(DBEdtFormaPagamento, 3, 1);
    g->addWidget(b_PesquisaDadosPagamento, 3, 2);
    g->addWidget(lbFormaPagamento, 4, 0);
    g->addWidget(DBTxtDadosPagamento, 4, 1, 1, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(5, 1);
    FirstTabField = edVencimento;
    resize(520, 240);

    // Assigning beforePost replaces any handler the shared query had. From then on, every post of
    // that query is checked against the vDataOld of the last FormShow.
    f->Q_CondicaoPagamento->beforePost = [this](db::Query& q) { ValidaVencimento(q); };
}

db::Query* TF_CotacaoCompraDetalheFechamentoCondicao::condicao() const
{
    return DS_Condicao->DataSet();
}

void TF_CotacaoCompraDetalheFechamentoCondicao::FormShow()
{
    TF_DetailGrid5::FormShow();
    db::Query* q = condicao();
    // This is read after the base FormShow, from the row current at opening. ValidaVencimento
    // checks only dates that differ from this one.
    vDataOld = q->fieldByName(QStringLiteral("DATA_VENCIMENTO")).value().toDateTime();
    edVencimento->setDate(vDataOld.date());
    for (QWidget* w : std::initializer_list<QWidget*>{lbDadosPagamento, DBEdtFormaPagamento, b_PesquisaDadosPagamento,
                                                      lbFormaPagamento, DBTxtDadosPagamento})
        w->hide();
    // Q_Parametros is reopened so the flag is read as it is now, not as it was cached. An empty
    // parameter set counts as no validation, and the five payment controls stay hidden.
    TF_CotacaoCompraDetalhe& e = EditorAberto();
    e.Q_Parametros->close();
    e.Q_Parametros->open();
    const bool valida = !e.Q_Parametros->isEmpty() &&
                        e.Q_Parametros->fieldByName(QStringLiteral("ATIVA_VALIDACAO_PAGAMENTO_OC")).asInteger() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{lbDadosPagamento, DBEdtFormaPagamento, b_PesquisaDadosPagamento,
                                                      lbFormaPagamento, DBTxtDadosPagamento})
        w->setVisible(valida);
}

void TF_CotacaoCompraDetalheFechamentoCondicao::ValidaVencimento(db::Query& q)
{
    const QDateTime novo = q.fieldByName(QStringLiteral("DATA_VENCIMENTO")).value().toDateTime();
    // Only the calendar day is compared, so a changed time alone posts unchecked and is not
    // replaced by the database's date.
    if (novo.date() == vDataOld.date())
        return;
    // Days, the tolerance and the average term are compared by the database, in exact numbers.
    auto v = operacoes::consulta(
        {QStringLiteral("SELECT /*PRG# 7131*/ x.tipo, TO_CHAR(x.valor, 'FM999999990.99') valor_texto,"),
         QStringLiteral("       CASE WHEN x.tipo = 'D' THEN x.valor >= x.desvio"),
         QStringLiteral("            ELSE x.valor * x.media / 100 >= x.desvio END dentro,"),
         QStringLiteral("       norva_fin.pkg_financeiro.vencimento_prorrogado(x.codigo_empresa, CAST(:novo AS oracle.date)) vencimento"),
         QStringLiteral("  FROM (SELECT o.codigo_empresa, NVL(pm.tipo_tolerancia_prazo_pagto, 'D') tipo,"),
         QStringLiteral("               NVL(pm.valor_tolerancia_prazo_pagto, 0) valor,"),
         QStringLiteral("               ABS(CAST(CAST(:novo AS timestamp) AS date) - CAST(CAST(norva_fin.pkg_financeiro.vencimento_prorrogado("),
         QStringLiteral("                   o.codigo_empresa, CAST(o.data_emissao::timestamp + make_interval(days => CAST(:dias AS integer))"),
         QStringLiteral("                   + (o.previsao_entrega::timestamp - o.data_emissao::timestamp) AS oracle.date))"),
         QStringLiteral("                   AS timestamp) AS date)) desvio,"),
         QStringLiteral("               (SELECT AVG(NVL(fp.dias, 0)) FROM norva_mat.pagamento_compra pc"),
         QStringLiteral("                  LEFT JOIN norva_mat.forma_pagamento fp"),
         QStringLiteral("                    ON fp.codigo_forma_pagamento = pc.codigo_forma_pagamento"),
         QStringLiteral("                 WHERE pc.ano_processo = o.ano_processo AND pc.numero_processo = o.numero_processo"),
         QStringLiteral("                   AND pc.codigo_fornecedor = o.codigo_fornecedor) media"),
         QStringLiteral("          FROM norva_mat.ordem_compra o"),
         QStringLiteral("          LEFT JOIN norva_mat.parametro_materiais pm ON pm.codigo_empresa = o.codigo_empresa"),
         QStringLiteral("         WHERE o.ano_processo = :ano_processo AND o.numero_processo = :numero_processo"),
         QStringLiteral("           AND o.codigo_fornecedor = :codigo_fornecedor) x")},
        {{"novo", novo},
         {"dias", q.fieldByName(QStringLiteral("DIAS")).asFloat()},
         {"ano_processo", q.fieldByName(QStringLiteral("ANO_PROCESSO")).asFloat()},
         {"numero_processo", q.fieldByName(QStringLiteral("NUMERO_PROCESSO")).asFloat()},
         {"codigo_fornecedor", q.fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).asFloat()}});
    // The query sets desvio to the absolute number of days between the new date and
    // vencimento_prorrogado of (emission + DIAS + (delivery forecast − emission)). With tipo 'D',
    // the date passes when the tolerance valor >= desvio. Any other tipo takes valor as a
    // percentage of the average payment term: with valor 10 and media 30, 3 days are allowed, so a
    // date 5 days off is refused. A missing parameter row gives tipo 'D' and valor 0, so only
    // desvio 0 passes.
    v->open();
    // No row comes back when no order matches the instalment's process and supplier. Throwing
    // stops the post.
    if (v->isEmpty())
        throw fw::Error(QStringLiteral("A ordem de compra desta parcela não foi encontrada."));
    // The boolean is accepted either as the text "true" or as 1. A null result counts as outside
    // the tolerance, for example when the supplier has no payment rows, so media is null.
    if (v->fieldByName(QStringLiteral("dentro")).asString() != QLatin1String("true") &&
        v->fieldByName(QStringLiteral("dentro")).asInteger() != 1) {
        const bool dias = v->fieldByName(QStringLiteral("tipo")).asString() == QLatin1String("D");
        // The FM format leaves a bare trailing point on whole numbers: 5 gives "5.", which becomes
        // "5". A value of 12.5 gives "12.5", which becomes "12,5" for the message.
        QString valor = v->fieldByName(QStringLiteral("valor_texto")).asString();
        if (valor.endsWith(QLatin1Char('.')))
            valor.chop(1);
        valor.replace(QLatin1Char('.'), QLatin1Char(','));
        fw::dialogs::warning(QStringLiteral("Atenção! O prazo médio dos vencimentos ultrapassou o limite de dias de "
                                            "tolerância parametrizado (") +
                                 valor + (dias ? QStringLiteral(" dias)") : QStringLiteral(" %)")) +
                                 QStringLiteral(" nos parâmetros de Compra."),
                             this);
        // Aborting after the warning ends the post, so the refused date is not written.
        fw::Abort();
    }
    // What gets stored is the database's vencimento_prorrogado of the typed date, not the typed
    // date. Nothing here updates edVencimento to show it.
    q.fieldByName(QStringLiteral("DATA_VENCIMENTO")).setValue(v->fieldByName(QStringLiteral("vencimento")).value());
}

void TF_CotacaoCompraDetalheFechamentoCondicao::b_PesquisaDadosPagamentoClick()
{
    db::Query* q = condicao();
    // The code is spliced into the search SQL as text. An empty code becomes NULL, and since "=
    // NULL" matches nothing, the list is empty.
    const QString fornecedor = operacoes::textoCodigo(q->fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).value());
    const QVariant sequencial = pesquisaColuna(
        this,
        QStringLiteral("SELECT FORMA_PAGAMENTO \"Forma Pagamento\", CODIGO_BANCO \"Banco\", AGENCIA \"Agência\",\n"
                       "       DIGITO_AGENCIA \"Dígito Agência\", CONTA \"Conta\", DIGITO_CONTA \"Dígito Conta\",\n"
                       "       DESCRICAO_TIPO_CHAVE \"Tipo Chave Pix\", CHAVE_PIX \"Chave Pix\", NOME_FAVORECIDO \"Favorecido\",\n"
                       "       CPF_CNPJ_FAVORECIDO \"CPF/CNPJ\", TIPO_PESSOA \"Tipo Pessoa\", TIPO_CHAVE \"Tipo\",\n"
                       "       FORMA_LANCAMENTO \"Forma\", DADOS_PAGAMENTOS \"Pagamento\", SEQUENCIAL \"Seq.\"\n"
                       "  FROM NORVA_FIN.V_DADOS_FORMA_PAGAMENTO\n"
                       " WHERE CODIGO_FORNECEDOR = %1")
            .arg(fornecedor.isEmpty() ? QStringLiteral("NULL") : fornecedor),
        15, 1);
    // A null result from the search leaves the row as it was.
    if (sequencial.isNull())
        return;
    // The entry is read again by sequential and supplier to get TIPO_CONTA, which the search list
    // does not show.
    auto d = operacoes::consulta(
        {QStringLiteral("SELECT CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, TIPO_CONTA, TIPO_CHAVE,"),
         QStringLiteral("       CHAVE_PIX, FORMA_LANCAMENTO, FORMA_PAGAMENTO, DADOS_PAGAMENTOS"),
         QStringLiteral("  FROM NORVA_FIN.V_DADOS_FORMA_PAGAMENTO"),
         QStringLiteral(" WHERE SEQUENCIAL = :sequencial AND CODIGO_FORNECEDOR = :codigo_fornecedor")},
        {{"sequencial", sequencial.toDouble()},
         {"codigo_fornecedor", q->fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).asFloat()}});
    d->open();
    if (d->isEmpty())
        return;
    // A field counts as empty when it is null or holds only whitespace.
    auto vazio = [&d](const char* campo) { return d->fieldByName(QString::fromLatin1(campo)).asString().trimmed().isEmpty(); };
    bool incompleto = false;
    // FORMA_LANCAMENTO 'B' is never incomplete. TIPO_CONTA 3 with a TIPO_CHAVE other than "05"
    // needs CHAVE_PIX, while TIPO_CONTA 3 with "05" needs nothing. Every other TIPO_CONTA needs
    // bank, agency, account and account digit.
    if (d->fieldByName(QStringLiteral("FORMA_LANCAMENTO")).asString() != QLatin1String("B")) {
        if (d->fieldByName(QStringLiteral("TIPO_CONTA")).asInteger() == 3 &&
            d->fieldByName(QStringLiteral("TIPO_CHAVE")).asString() != QLatin1String("05"))
            incompleto = vazio("CHAVE_PIX");
        else if (d->fieldByName(QStringLiteral("TIPO_CONTA")).asInteger() != 3)
            incompleto = vazio("CODIGO_BANCO") || vazio("AGENCIA") || vazio("CONTA") || vazio("DIGITO_CONTA");
    }
    // The row goes into edit before either branch, because both branches write fields.
    if (q->state() == db::Query::State::Browse)
        q->edit();
    if (incompleto) {
        fw::dialogs::warning(QStringLiteral("Não é possível utilizar essa Forma de Pagamento porque o Fornecedor %1 está "
                                            "com a Preferência de Pagamento e Dados Bancários incompletos! Por favor, "
                                            "preencha essas informações no Cadastro da Entidade / Fornecedor para "
                                            "prosseguir!")
                                 .arg(fornecedor),
                             this);
        // Both fields are cleared, so an earlier valid choice does not survive a refused one.
        q->fieldByName(QStringLiteral("DADOS_PAGAMENTO")).setValue(QVariant());
        q->fieldByName(QStringLiteral("FORMA_PAGAMENTO")).setValue(QVariant());
        return;
    }
    q->fieldByName(QStringLiteral("FORMA_PAGAMENTO")).setValue(d->fieldByName(QStringLiteral("FORMA_PAGAMENTO")).value());
    // The view's DADOS_PAGAMENTOS column fills the row's DADOS_PAGAMENTO field.
    q->fieldByName(QStringLiteral("DADOS_PAGAMENTO")).setValue(d->fieldByName(QStringLiteral("DADOS_PAGAMENTOS")).value());
}

} // namespace norva::quotation
