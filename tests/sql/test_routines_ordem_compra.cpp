// Purchase orders of a closed quotation: generation, release, removal and later changes of the
// offer headers, and the situation code the quotation list derives from the orders.

#include "test_routines_fixture.h"

#include <functional>

namespace {

using namespace routines;

// Winners: FORNECEDOR A for 24 units of 9101 at 2.00 (IPI 5 %, ICMS 10 %), with a 10 % discount,
// 15.00 freight and a 10-day lead time; FORNECEDOR B for 10 units of 9102 at 2.50 (same taxes).
class OrdemCompra : public ::testing::Test {
protected:
    // Builds the state every test starts from, with the fixture helpers in this order: the
    // process, a request for each material, the two participants, the generated offer items, the
    // prices, then A's header terms, and finally closing the offers and determining the winners.
    void SetUp() override
    {
        p = novoProcesso(db);
        solicitar(db, p, 9101, "24");
        solicitar(db, p, 9102, "10");
        // The last argument is the lead time that reaches the orders: 10 days for A here and 5 for
        // B below, as the first test reads back in prazo_entrega.
        a = participante(db, p, 9101, 1, 1, 10);
        b = participante(db, p, 9102, 2, 1, 5);
        gerarItens(db, p, 9101);
        gerarItens(db, p, 9102);
        precificar(db, a, 9101, "2", "5", "10");
        // B also offers 9101, at 2.20 against A's 2.00, so A wins 9101 and B wins only 9102; each
        // winner then gets one order.
        precificar(db, b, 9101, "2.20", "5", "10");
        precificar(db, b, 9102, "2.50", "5", "10");
        // Desconto 10 with tipo_desconto 'P' is the 10 % discount, and tipo_frete 'F' with
        // valor_frete 15 is the freight. Only A's header gets them, so in the first test A's order
        // shows 5.52 and 15.00 while B's shows 0.00 for both.
        db.value("update norva_mat.cotacao_compra_fornecedor set desconto = 10, tipo_desconto = 'P', tipo_frete = 'F',"
                 " valor_frete = 15 where id_cotacao_compra_fornecedor = $1 returning 1", {a});
        encerrarTodos(db, p);
        apurar(db, p);
    }

    // Runs order generation for the process key without reading its result; tests that expect a
    // refusal call erro instead.
    void gerar() { db.value("select norva_mat.pkg_cotacao_compra__gerar_ordem_compra($1, $2)", {p.ano, p.numero}); }
    // Appends the routine name to the package prefix, so erro("gerar_ordem_compra") calls
    // pkg_cotacao_compra__gerar_ordem_compra. It returns the translated error text, which tests
    // compare whole or search for a fragment.
    std::string erro(const std::string& rotina)
    {
        return db.translatedError("select norva_mat.pkg_cotacao_compra__" + rotina + "($1, $2)", {p.ano, p.numero});
    }
    // Returns the code as text, "1" to "9", as the list derives it for this process.
    std::string situacao() { return db.value("select norva_mat.codigo_situacao_compra($1, $2)", {p.ano, p.numero}); }
    // The count comes back as text, so tests compare it with "0" or "2".
    std::string ordens()
    {
        return db.value("select count(*) from norva_mat.ordem_compra where ano_processo = $1 and numero_processo = $2",
                        {p.ano, p.numero});
    }

    Db db;
    Processo p;
    // Ids of A's and B's participant rows (id_cotacao_compra_fornecedor), used to change their
    // header terms after SetUp.
    std::string a, b;
};

TEST_F(OrdemCompra, oneOrderPerWinnerWhoseInstalmentsAddUpToItsTotal)
{
    // B's row: 10 × 2.50 = 25.00 goods + 1.25 IPI + 2.50 ICMS = 28.75, with no discount or
    // freight. The two instalments split each total in half. A's 64.68 gives 32.34 + 32.34. B's
    // 28.75 gives 14.375, so the first instalment takes the rounding cent (14.38) and the second
    // gets 14.37, keeping the sum at 28.75.
    gerar();
    // Supplier, lead time, days to the expected delivery, goods, IPI, discount, freight, total: for
    // A 48.00 goods + 2.40 IPI + 4.80 ICMS = 55.20, less 10 % (5.52), plus 15.00 freight.
    EXPECT_EQ(db.column("select codigo_fornecedor || ' ' || prazo_entrega || ' '"
                        "       || (previsao_entrega::timestamp::date - data_emissao::timestamp::date) || ' '"
                        "       || (data_emissao = trunc(norva.sysdate())) || ' ' || ipi || ' ' || valor_descontos || ' '"
                        "       || frete || ' ' || valor_total || ' ' || id_condicao_pagamento_compra"
                        "  from norva_mat.ordem_compra where ano_processo = $1 and numero_processo = $2"
                        " order by codigo_fornecedor",
                        {p.ano, p.numero}),
              (std::vector<std::string>{"9101 10 10 true 2.40 5.52 15.00 64.68 9101",
                                        "9102 5 5 true 1.25 0.00 0.00 28.75 9101"}));

    // The closing dialog's total (goods + IPI + ICMS + ST + freight - discount + surcharge) and the
    // instalments agree with the stored total, to the cent; 30/60 days after the expected delivery,
    // on business days.
    EXPECT_EQ(db.column(R"SQL(
select o.codigo_fornecedor || ' '
       || (round(sum(round(i.valor_total, 2)) + o.ipi + sum(round(i.quantidade * i.valor_unitario * i.percentual_icms / 100, 2))
                 + sum(i.valor_icms_st) + o.frete - o.valor_descontos + o.valor_acrescimos, 2) = o.valor_total) || ' '
       || (select string_agg(pc.valor_parcela::text, '+' order by pc.data_vencimento) from norva_mat.pagamento_compra pc
            where pc.ano_processo = o.ano_processo and pc.numero_processo = o.numero_processo
              and pc.codigo_fornecedor = o.codigo_fornecedor) || ' '
       || (select bool_and(pc.data_vencimento = norva_fin.pkg_financeiro__vencimento_prorrogado(91, o.previsao_entrega + fp.dias))
             from norva_mat.pagamento_compra pc join norva_mat.forma_pagamento fp using (codigo_forma_pagamento)
            where pc.ano_processo = o.ano_processo and pc.numero_processo = o.numero_processo
              and pc.codigo_fornecedor = o.codigo_fornecedor)
  from norva_mat.ordem_compra o join norva_mat.item_compra i using (ano_ordem_compra, numero_ordem_compra)
 where o.ano_processo = $1 and o.numero_processo = $2
 group by o.ano_ordem_compra, o.numero_ordem_compra order by o.codigo_fornecedor)SQL",
                        {p.ano, p.numero}),
              (std::vector<std::string>{"9101 true 32.34+32.34 true", "9102 true 14.38+14.37 true"}));

    // Each request points at the order item that serves it; the list shows the orders.
    EXPECT_EQ(db.value("select count(*) from norva_mat.solicitacao_compra s join norva_mat.item_compra i using (id_item_compra)"
                       " where s.ano_processo = $1 and s.numero_processo = $2 and i.codigo_material = s.codigo_material",
                       {p.ano, p.numero}),
              "2");
    // The reference text joins ano/numero with "; " ordered by order number, so the routine must
    // list the orders in the same order and with the same separator.
    EXPECT_EQ(db.value("select norva_mat.pkg_cotacao_compra__concatena_ordem_compra($1, $2)", {p.ano, p.numero}),
              db.value("select string_agg(ano_ordem_compra || '/' || numero_ordem_compra, '; ' order by numero_ordem_compra)"
                       "  from norva_mat.ordem_compra where ano_processo = $1 and numero_processo = $2",
                       {p.ano, p.numero}));
    // Orders that exist but are not yet released give code 1, the same code a process with no
    // orders gets.
    EXPECT_EQ(situacao(), "1");
    // Both orders carry condition 9101, whose two terms are shown joined by " / ".
    EXPECT_EQ(db.column("select norva_mat.f_condicao_pagamento(ano_ordem_compra, numero_ordem_compra)"
                        "  from norva_mat.ordem_compra where ano_processo = $1 and numero_processo = $2",
                        {p.ano, p.numero}),
              (std::vector<std::string>{"30 DIAS / 60 DIAS", "30 DIAS / 60 DIAS"}));

    // A second generation on the same process is refused with the "already closed" message.
    EXPECT_EQ(erro("gerar_ordem_compra"), "Esta Compra já foi fechada por outro usuário! Por favor, saia e entre novamente "
                                          "neste Processo de Compra para Atualizar sua tela!");
    // The refused call left no extra order: still one per winner.
    EXPECT_EQ(ordens(), "2");
}

TEST_F(OrdemCompra, releaseAndRemoval)
{
    gerar();
    // Raising one of B's instalments (payment form 9130) by a cent makes its instalments total
    // 28.76 against the order's 28.75, so release must refuse and quote both figures.
    db.value("update norva_mat.pagamento_compra set valor_parcela = valor_parcela + 0.01"
             " where ano_processo = $1 and numero_processo = $2 and codigo_fornecedor = 9102 and codigo_forma_pagamento = 9130"
             " returning 1", {p.ano, p.numero});
    EXPECT_NE(erro("liberar_ordem_compra").find("não confere os valores das parcelas com os valores da compra, total das "
                                                "parcelas (28.76), total da compra (28.75)."),
              std::string::npos);
    // Undoes the extra cent so the following release passes the instalment check.
    db.value("update norva_mat.pagamento_compra set valor_parcela = valor_parcela - 0.01"
             " where ano_processo = $1 and numero_processo = $2 and codigo_fornecedor = 9102 and codigo_forma_pagamento = 9130"
             " returning 1", {p.ano, p.numero});

    // Release succeeds once the instalments match; the code moves from 1 to 2.
    db.value("select norva_mat.pkg_cotacao_compra__liberar_ordem_compra($1, $2)", {p.ano, p.numero});
    EXPECT_EQ(situacao(), "2");
    // A second release on the same process is refused.
    EXPECT_NE(erro("liberar_ordem_compra").find("já foram enviadas para aprovação por outro usuário"), std::string::npos);

    // Removal takes the orders, their instalments and the request links with it, as the next three
    // checks show.
    db.value("select norva_mat.pkg_cotacao_compra__excluir_ordem_compra($1, $2)", {p.ano, p.numero});
    EXPECT_EQ(ordens(), "0");
    EXPECT_EQ(db.value("select count(*) from norva_mat.pagamento_compra where ano_processo = $1 and numero_processo = $2",
                       {p.ano, p.numero}),
              "0");
    EXPECT_EQ(db.value("select count(*) from norva_mat.solicitacao_compra where ano_processo = $1 and numero_processo = $2"
                       " and id_item_compra is not null",
                       {p.ano, p.numero}),
              "0");
    // With no orders left, the code is back to 1.
    EXPECT_EQ(situacao(), "1");
    // The coalesce turns a null closing date into '', so the expected "D" means the situation is D
    // and data_encerramento is null.
    EXPECT_EQ(db.value("select situacao || coalesce(data_encerramento::text, '') from norva_mat.processo_compra"
                       " where ano_processo = $1 and numero_processo = $2", {p.ano, p.numero}),
              "D");
    EXPECT_EQ(vencedores(db, p, 9101) + "|" + vencedores(db, p, 9102), "1|2"); // back to "winners chosen"
    // A second removal is refused with the "already reopened" message.
    EXPECT_EQ(erro("excluir_ordem_compra"), "Esta Compra já foi reaberta por outro usuário! Por favor, saia e entre "
                                            "novamente neste Processo de Compra para Atualizar sua tela!");

    // An approved order is not deleted: the whole removal is refused.
    gerar();
    // Marks B's order as approved after a fresh generation, so the process has two orders and one
    // of them is approved.
    db.value("update norva_mat.ordem_compra set aprovado = 'S' where ano_processo = $1 and numero_processo = $2"
             " and codigo_fornecedor = 9102 returning 1", {p.ano, p.numero});
    // The refusal names the approved order.
    EXPECT_NE(erro("excluir_ordem_compra").find("já foi aprovada e não pode ser excluída."), std::string::npos);
    // Neither order was removed, not even A's unapproved one.
    EXPECT_EQ(ordens(), "2");
}

TEST_F(OrdemCompra, refusedWithoutWinners)
{
    // Undoing winner determination on the quotation (p.cotacao) leaves the closed offers without
    // winners.
    db.value("select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor($1)", {p.cotacao});
    EXPECT_EQ(erro("gerar_ordem_compra"), "Não é possível Fechar a Compra sem antes Apurar o Vencedor! Por favor, saia e "
                                          "entre novamente neste Processo de Compra para Atualizar sua tela!");
    // The refusal created no order.
    EXPECT_EQ(ordens(), "0");
}

TEST_F(OrdemCompra, changedLeadTimeAndPaymentConditionReachTheOrder)
{
    gerar();
    // The process key, reused by every query of this test.
    const Params chave{p.ano, p.numero};
    // A's due dates before the change, ordered by payment form, kept to compare against after the
    // lead time moves.
    const std::string antes = db.value("select string_agg(data_vencimento::text, ',' order by codigo_forma_pagamento)"
                                       "  from norva_mat.pagamento_compra where ano_processo = $1 and numero_processo = $2"
                                       "   and codigo_fornecedor = 9101", chave);

    // Lead time 10 → 20 on A's header; nothing reaches the order until alterar_ordem_compra runs.
    db.value("update norva_mat.cotacao_compra_fornecedor set prazo_entrega = 20 where id_cotacao_compra_fornecedor = $1"
             " returning 1", {a});
    // Rereads the headers into the existing orders of the process.
    db.value("select norva_mat.pkg_cotacao_compra__alterar_ordem_compra($1, $2)", chave);
    EXPECT_EQ(db.value("select prazo_entrega || ' ' || (previsao_entrega::timestamp::date - data_emissao::timestamp::date)"
                       "  from norva_mat.ordem_compra where ano_processo = $1 and numero_processo = $2"
                       "   and codigo_fornecedor = 9101", chave),
              "20 20");
    // The instalments moved by the same ten days, onto business days.
    EXPECT_EQ(db.value("select string_agg(data_vencimento::text, ',' order by codigo_forma_pagamento)"
                       "  from norva_mat.pagamento_compra where ano_processo = $1 and numero_processo = $2"
                       "   and codigo_fornecedor = 9101", chave),
              db.value("select string_agg(norva_fin.pkg_financeiro__vencimento_prorrogado(91, d::timestamp + interval '10 days')::text,"
                       "                  ',' order by n)"
                       "  from unnest(string_to_array($1, ',')) with ordinality as x(d, n)", {antes}));

    // Switches A to condition 9102. After the next alteration A has a single instalment: form
    // 9100, the whole 64.68, due on the adjusted expected delivery itself, with no days added.
    db.value("update norva_mat.cotacao_compra_fornecedor set id_condicao_pagamento_compra = 9102"
             " where id_cotacao_compra_fornecedor = $1 returning 1", {a});
    db.value("select norva_mat.pkg_cotacao_compra__alterar_ordem_compra($1, $2)", chave);
    EXPECT_EQ(db.column("select pc.codigo_forma_pagamento || ' ' || pc.valor_parcela || ' '"
                        "       || (pc.data_vencimento = norva_fin.pkg_financeiro__vencimento_prorrogado(91, o.previsao_entrega))"
                        "  from norva_mat.pagamento_compra pc join norva_mat.ordem_compra o"
                        "    on o.ano_processo = pc.ano_processo and o.numero_processo = pc.numero_processo"
                        "   and o.codigo_fornecedor = pc.codigo_fornecedor"
                        " where pc.ano_processo = $1 and pc.numero_processo = $2 and pc.codigo_fornecedor = 9101",
                        chave),
              (std::vector<std::string>{"9100 64.68 true"}));
    // The other supplier's order did not change.
    EXPECT_EQ(db.value("select count(*) from norva_mat.pagamento_compra where ano_processo = $1 and numero_processo = $2"
                       " and codigo_fornecedor = 9102", chave),
              "2");
}

// An order of a process as the situation code sees it.
struct Ordem {
    // Null reaches the column as SQL null through std::nullopt in the insert below.
    const char* aprovado; // "S", "N" or nullptr (waiting)
    // Written as is into ordem_compra.enviada; the cases use 0 (not sent) or 1 (sent).
    int enviada;
    int previsaoDias;    // expected delivery, days from today
    // True sets data_baixa to now; false leaves it null.
    bool baixada;
    const char* quantidade;
    // Text values for item_compra.quantidade and quantidade_recebida of the order's single item.
    const char* recebida;
    bool entregue;       // has a delivery row
};

// One row of the table: nome labels failures, situacaoProcesso is written to
// processo_compra.situacao, ordens are inserted, and codigo is the code expected.
struct CasoSituacao {
    const char* nome;
    const char* situacaoProcesso;
    std::vector<Ordem> ordens;
    const char* codigo;
};

TEST(SituacaoCompra, firstTestThatHoldsGivesTheCode)
{
    // The cases go from code 1 to 9. The last two differ only in whether a written-off order still
    // has an item with nothing received: 8 when none does, 9 when one does.
    const CasoSituacao casos[] = {
        {"sem ordens", "D", {}, "1"},
        {"ordens não liberadas", "D", {{nullptr, 0, 5, false, "10", "0", false}}, "1"},
        {"liberada, uma reprovada e outra aguardando", "E",
         {{"N", 0, 5, false, "10", "0", false}, {nullptr, 0, 5, false, "10", "0", false}}, "2"},
        {"aprovada sem envio", "E", {{"S", 0, 5, false, "10", "0", false}}, "3"},
        {"todas reprovadas", "E", {{"N", 0, 5, false, "10", "0", false}, {"N", 0, 5, false, "10", "0", false}}, "4"},
        {"enviada, entrega hoje", "E", {{"S", 1, 0, false, "10", "0", false}}, "5"},
        {"enviada, entrega ontem sem recebimento", "E", {{"S", 1, -1, false, "10", "0", false}}, "6"},
        {"recebimento parcial com entrega", "E", {{"S", 1, -1, false, "10", "4", true}}, "7"},
        {"recebida por inteiro", "E", {{"S", 1, -1, false, "10", "10", true}}, "8"},
        {"baixadas, nenhum item sem recebimento", "E",
         {{"S", 1, -1, true, "10", "4", true}, {"S", 1, -1, true, "10", "10", true}}, "8"},
        {"baixada com item sem recebimento", "E",
         {{"S", 1, -1, true, "10", "0", false}, {"S", 1, -1, false, "10", "10", true}}, "9"},
    };
    // One connection serves every case. Each case opens its own process, so orders never pile up
    // across cases.
    Db db;
    for (const auto& caso : casos) {
        // A fresh process per case means the code depends only on this case's orders.
        Processo p = novoProcesso(db);
        // Sets the process situation (D or E) before any order exists.
        db.value("update norva_mat.processo_compra set situacao = $3 where ano_processo = $1 and numero_processo = $2 returning 1",
                 {p.ano, p.numero, caso.situacaoProcesso});
        for (const auto& o : caso.ordens) {
            // Each order is issued 10 days ago, with its expected delivery previsaoDias from
            // today. The case expression has no else, so data_baixa stays null unless baixada.
            const std::string numero = db.value(
                "insert into norva_mat.ordem_compra (ano_ordem_compra, numero_ordem_compra, ano_processo, numero_processo,"
                " codigo_fornecedor, codigo_empresa, data_emissao, previsao_entrega, aprovado, enviada, data_baixa)"
                " values ($1, nextval('norva_mat.sq_numero_ordem_compra'), $1, $2, 9101, 91, trunc(norva.sysdate()) - 10,"
                "         trunc(norva.sysdate()) + $3::integer, $4, $5, case when $6 then norva.sysdate() end)"
                " returning numero_ordem_compra",
                {p.ano, p.numero, std::to_string(o.previsaoDias), o.aprovado ? std::optional<std::string>(o.aprovado) : std::nullopt,
                 std::to_string(o.enviada), o.baixada ? "true" : "false"});
            // Exactly one item per order, in unit T_UN, with the case's ordered and received
            // quantities.
            db.value("insert into norva_mat.item_compra (ano_ordem_compra, numero_ordem_compra, codigo_material,"
                     " codigo_unidade_medida, quantidade, quantidade_recebida) values ($1, $2, 9101, 'T_UN', $3, $4) returning 1",
                     {p.ano, numero, o.quantidade, o.recebida});
            // The delivery row exists only for cases marked entregue; the "entrega ontem sem
            // recebimento" and "recebimento parcial" cases differ by this row and the received
            // quantity.
            if (o.entregue)
                db.value("insert into norva_mat.ordem_compra_entregue (ano_ordem_compra, numero_ordem_compra) values ($1, $2)"
                         " returning 1", {p.ano, numero});
        }
        // Streaming the case name onto the expectation names the failing case.
        EXPECT_EQ(db.value("select norva_mat.codigo_situacao_compra($1, $2)", {p.ano, p.numero}), caso.codigo) << caso.nome;
        // The list reads the same code from the figures stored as the rows were written.
        EXPECT_EQ(db.value("select s.codigo_situacao_compra from norva_mat.processo_compra p cross join lateral"
                           " norva_mat.situacao_processo_compra(p.ano_processo, p.numero_processo, p.situacao,"
                           " trunc(norva.sysdate())) s where p.ano_processo = $1 and p.numero_processo = $2",
                           {p.ano, p.numero}),
                  caso.codigo)
            << caso.nome;
    }
}

// The list's stored order figures against the reference routines after each kind of change
// (receipt, delivery, approval, sending, write-off, an order moved to another process, rows
// removed), on this day and on a day past every due date.
TEST(SituacaoCompra, storedOrderFiguresFollowEveryChange)
{
    Db db;
    // q only receives the order moved out of p, so the comparison also covers a process that gains
    // an order.
    const Processo p = novoProcesso(db), q = novoProcesso(db);
    // Both processes are put in situation E.
    db.value("update norva_mat.processo_compra set situacao = 'E' where numero_processo in ($1, $2) returning 1",
             {p.numero, q.numero});
    std::string ordem, outra;
    // Builds a where clause for one order of p's year by concatenating its number, so the changes
    // can be written as plain SQL text.
    const auto chave = [&](const std::string& numero) { return " where ano_ordem_compra = " + p.ano +
                                                               " and numero_ordem_compra = " + numero; };
    // Appends "returning 1" and discards the result; every statement passed to sql must accept a
    // returning clause.
    const auto sql = [&](const std::string& text) { db.value(text + " returning 1"); };
    // An order waiting for approval, due in 3 days, with an item of 10 units not received.
    const auto novaOrdem = [&] {
        const std::string numero =
            db.value("insert into norva_mat.ordem_compra (ano_ordem_compra, numero_ordem_compra, ano_processo,"
                     " numero_processo, codigo_fornecedor, codigo_empresa, data_emissao, previsao_entrega)"
                     " values ($1, nextval('norva_mat.sq_numero_ordem_compra'), $1, $2, 9101, 91,"
                     " trunc(norva.sysdate()) - 10, trunc(norva.sysdate()) + 3) returning numero_ordem_compra",
                     {p.ano, p.numero});
        // No quantidade_recebida is given, and the steps below read it as nothing received until
        // the partial receipt sets 4.
        sql("insert into norva_mat.item_compra (ano_ordem_compra, numero_ordem_compra, codigo_material,"
            " codigo_unidade_medida, quantidade) values (" + p.ano + ", " + numero + ", 9101, 'T_UN', 10)");
        return numero;
    };
    // The steps run in order, and each one acts on the rows the earlier ones left. For example,
    // "recebida por inteiro" gives 8 only because the delivery row was removed one step before and
    // the item is now fully received.
    const struct {
        const char* nome;
        std::function<void()> muda;
        const char* codigo; // today, in p
    } passos[] = {
        {"ordem aguardando aprovação", [&] { ordem = novaOrdem(); }, "2"},
        {"reprovada", [&] { sql("update norva_mat.ordem_compra set aprovado = 'N'" + chave(ordem)); }, "4"},
        {"aprovada", [&] { sql("update norva_mat.ordem_compra set aprovado = 'S'" + chave(ordem)); }, "3"},
        {"enviada", [&] { sql("update norva_mat.ordem_compra set enviada = 1" + chave(ordem)); }, "5"},
        {"entrega com recebimento parcial", [&] {
             // The partial receipt needs both the delivery row and 4 of 10 units received to give
             // 7.
             sql("insert into norva_mat.ordem_compra_entregue (ano_ordem_compra, numero_ordem_compra) values (" +
                 p.ano + ", " + ordem + ")");
             // The item of ordem has exactly this one row, so chave(ordem) updates only it.
             sql("update norva_mat.item_compra set quantidade_recebida = 4" + chave(ordem));
         }, "7"},
        {"entrega desfeita", [&] { sql("delete from norva_mat.ordem_compra_entregue" + chave(ordem)); }, "5"},
        {"recebida por inteiro", [&] { sql("update norva_mat.item_compra set quantidade_recebida = 10" + chave(ordem)); }, "8"},
        {"segunda ordem aguardando, a primeira sem entrega", [&] { outra = novaOrdem(); }, "5"},
        {"segunda ordem levada a outro processo", [&] {
             // Moving outra to q leaves p with only ordem again, so p's code goes back to 8. q now
             // has an order, and the check below compares q's figures too.
             sql("update norva_mat.ordem_compra set numero_processo = " + q.numero + chave(outra));
         }, "8"},
        {"baixada sem nada recebido", [&] {
             // Resets the receipt before the write-off, so the write-off happens with nothing
             // received and gives 9.
             sql("update norva_mat.item_compra set quantidade_recebida = 0" + chave(ordem));
             // Write-off sets data_baixa to the current time of the suite clock.
             sql("update norva_mat.ordem_compra set data_baixa = norva.sysdate()" + chave(ordem));
         }, "9"},
        {"itens removidos", [&] { sql("delete from norva_mat.item_compra" + chave(ordem)); }, "8"},
        {"ordens removidas", [&] {
             // outra's item goes first because ordem's were already deleted in the previous step;
             // both orders then go in one delete by number.
             sql("delete from norva_mat.item_compra" + chave(outra));
             // Matches by number only, which picks the two orders whether they sit in p or q.
             sql("delete from norva_mat.ordem_compra where numero_ordem_compra in (" + ordem + ", " + outra + ")");
         }, "1"},
    };
    // Counts the processes, among p and q, whose stored code or order text differs from the
    // reference routines. "is distinct from" treats two nulls as equal, so a process with no
    // orders passes.
    const std::string diferentes =
        "select count(*) from norva_mat.processo_compra p"
        " cross join lateral norva_mat.situacao_processo_compra(p.ano_processo, p.numero_processo, p.situacao,"
        "                                                       trunc(norva.sysdate())) s"
        " where p.numero_processo in ($1, $2)"
        "   and (s.codigo_situacao_compra is distinct from norva_mat.codigo_situacao_compra(p.ano_processo, p.numero_processo)"
        "        or s.ordem_compra is distinct from"
        "           norva_mat.pkg_cotacao_compra__concatena_ordem_compra(p.ano_processo, p.numero_processo))";
    // After each change, first checks p's code for today, then checks that stored and reference
    // figures agree.
    for (const auto& passo : passos) {
        passo.muda();
        EXPECT_EQ(db.value("select norva_mat.codigo_situacao_compra($1, $2)", {p.ano, p.numero}), passo.codigo)
            << passo.nome;
        // 10 days on is past the 3-day expected delivery of every order the steps create, so the
        // date-dependent figures are compared on both sides of each due date.
        for (const char* dias : {"0", "10"}) {
            // set_config with false sets the offset for the session, not just the current
            // transaction, so the next query sees it.
            db.value(std::string("select set_config('norva.clock_offset', '") + dias + " days', false)");
            EXPECT_EQ(db.value(diferentes, {p.numero, q.numero}), "0") << passo.nome << ", " << dias << " days on";
        }
        // Resets the offset so the next step's code check runs on today.
        db.value("select set_config('norva.clock_offset', '0 seconds', false)");
    }
}

} // namespace

// The gtest entry point: parses gtest flags from the command line, then runs every test of this
// binary.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
