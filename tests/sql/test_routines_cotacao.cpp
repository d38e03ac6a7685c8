// The quotation routines of the suite database: generation of offered items ("M" and "F"),
// renumbering of participants, winner determination (currencies, ties, refusals) and the
// winners set by hand.

#include "test_routines_fixture.h"

namespace {

using namespace routines;

// (position, unit, requested quantity, available quantity) of every offered item of a material.
std::vector<std::string> itens(Db& db, const Processo& p, int material)
{
    // The float8 casts drop trailing zeros, so a stored quantity of 3.0000 reads as "3" in the
    // expected strings.
    return db.column("select cf.ordem || ' ' || cm.codigo_unidade_medida || ' ' || cm.quantidade::float8 || ' '"
                     "       || cm.quantidade_compra::float8"
                     "  from norva_mat.cotacao_compra_material cm"
                     "  join norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor)"
                     " where cf.id_cotacao_compra = $1 and cm.codigo_material = $2 order by cf.ordem",
                     {p.cotacao, std::to_string(material)});
}

TEST(GeraCotacaoMaterial, materialForEveryParticipantInTheQuotingUnit)
{
    Db db;
    Processo p = novoProcesso(db);
    participante(db, p, 9101, 1);
    const std::string b = participante(db, p, 9102, 2);
    // The first request asks in boxes of 12: the material is quoted in boxes, 24 + 12 units = 3 boxes.
    solicitar(db, p, 9101, "2", "T_CX");
    // This request is in the default unit; together with the box request it gives the 3 boxes
    // checked next.
    solicitar(db, p, 9101, "12");
    gerarItens(db, p, 9101);
    EXPECT_EQ(itens(db, p, 9101), (std::vector<std::string>{"1 T_CX 3 3", "2 T_CX 3 3"}));

    // A further request of the material raises the requested quantity; an available quantity the
    // buyer had changed stays as it was.
    db.value("update norva_mat.cotacao_compra_material set quantidade_compra = 2"
             " where id_cotacao_compra_fornecedor = $1 and codigo_material = 9101 returning 1", {b});
    // Another 12 units brings the total to 48 units, which is 4 boxes.
    solicitar(db, p, 9101, "12");
    gerarItens(db, p, 9101);
    // The requested quantity rises to 4 for both offers. Position 2 keeps the available quantity
    // of 2 set above, while position 1 follows the new total.
    EXPECT_EQ(itens(db, p, 9101), (std::vector<std::string>{"1 T_CX 4 4", "2 T_CX 4 2"}));

    // 9103 was never requested in this process, so generation by material is refused, and the
    // message names the process as year/number.
    EXPECT_EQ(db.translatedError("select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material($1, 'M', 9103)",
                                 {p.cotacao}),
              "O material 9103 não tem solicitação de compra no processo " + p.ano + "/" + p.numero + ".");
    // Only "M" and "F" are accepted as generation types.
    EXPECT_EQ(db.translatedError("select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material($1, 'X', 9101)",
                                 {p.cotacao}),
              "Tipo de geração inválido: X. Use \"M\" (material) ou \"F\" (fornecedor).");
}

TEST(GeraCotacaoMaterial, participantGetsEveryMaterialWithContractPrices)
{
    Db db;
    Processo p = novoProcesso(db);
    participante(db, p, 9101, 1);
    solicitar(db, p, 9101, "24");
    solicitar(db, p, 9102, "10");
    gerarItens(db, p, 9101);
    gerarItens(db, p, 9102);

    // Supplier 9104 holds a contract in force for 9102 (and an expired one at another price).
    db.value(R"SQL(
with k as (insert into norva_mat.contrato_fornecedor (codigo_fornecedor, codigo_empresa, data_validade, prazo_entrega)
           values (9104, 91, trunc(norva.sysdate()) + 30, 12), (9104, 91, trunc(norva.sysdate()) - 1, 1)
           returning id_contrato_fornecedor, data_validade)
insert into norva_mat.contrato_fornecedor_item (id_contrato_fornecedor, codigo_material, valor_unitario, valor_imposto)
select id_contrato_fornecedor, 9102, case when data_validade > norva.sysdate() then 7.5 else 1 end, 10 from k
returning 1)SQL");
    // This participant joins after the items were generated by material, so it has no offered
    // items until the "F" generation runs.
    const std::string d = participante(db, p, 9104, 2);
    db.value("select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material($1, 'F', $2)", {p.cotacao, d});
    // A second "F" run must not duplicate rows: the check below expects exactly one row per
    // material.
    db.value("select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material($1, 'F', $2)", {p.cotacao, d});

    // 9101 has no contract, so it stays at price, total and lead time zero with no contract link.
    // For 9102 only the contract in force counts: 10 × 7.5 = 75, and with the item's 10 the total
    // is 82.5, while the lead time of 12 also comes from that contract.
    EXPECT_EQ(db.column("select codigo_material || ' ' || quantidade::float8 || ' ' || valor_unitario::float8 || ' '"
                        "       || valor_total::float8 || ' ' || prazo_entrega || ' ' || (id_contrato_fornecedor_item is not null)"
                        "  from norva_mat.cotacao_compra_material where id_cotacao_compra_fornecedor = $1"
                        " order by codigo_material",
                        {d}),
              (std::vector<std::string>{"9101 24 0 0 0 false", "9102 10 7.5 82.5 12 true"}));

    Processo outro = novoProcesso(db);
    // A participant of one quotation cannot be used to generate items in another.
    EXPECT_EQ(db.translatedError("select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material($1, 'F', $2)",
                                 {outro.cotacao, d}),
              "Participante " + d + " não pertence à cotação de compra " + outro.cotacao + ".");
}

TEST(ReorganizaOrdem, removingAParticipantClosesTheGap)
{
    Db db;
    Processo p = novoProcesso(db);
    solicitar(db, p, 9101, "5");
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(participante(db, p, 9101 + i, i + 1));
    gerarItens(db, p, 9101);

    // Removes the participant at position 2, leaving positions 1, 3 and 4.
    db.value("delete from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra_fornecedor = $1 returning 1", {ids[1]});
    // Renumbering keeps the remaining order and closes the gap, so 9103 moves from 3 to 2 and 9104
    // from 4 to 3.
    db.value("select norva_mat.pkg_cotacao_compra_fornecedor__reorganiza_ordem($1)", {p.cotacao});

    EXPECT_EQ(db.column("select codigo_fornecedor || ':' || ordem from norva_mat.cotacao_compra_fornecedor"
                        " where id_cotacao_compra = $1 order by ordem",
                        {p.cotacao}),
              (std::vector<std::string>{"9101:1", "9103:2", "9104:3"}));
    // The removed participant's offered items went with it.
    EXPECT_EQ(itens(db, p, 9101), (std::vector<std::string>{"1 T_UN 5 5", "2 T_UN 5 5", "3 T_UN 5 5"}));
}

// One participant's offer in a determination case: the participant's currency code and lead time,
// and the unit price and lead time of its single item.
struct Oferta {
    int moeda;
    int prazoParticipante;
    const char* valorUnitario; // 10 units of material 9102
    const char* prazoItem;
};

// One determination case: its offers by position, the conversion flag passed to the determination,
// and the expected winner positions as vencedores reports them.
struct CasoApuracao {
    const char* nome;
    std::vector<Oferta> ofertas; // positions 1, 2, ...
    const char* converter;
    const char* vencedor;
};

TEST(ApurarVencedor, lowestConvertedTotalThenLeadTimeThenPosition)
{
    // In the zero-total case position 1 quotes 0 and is skipped, so the higher 5 wins. In the full
    // tie, equal totals and lead times fall back to the lowest position.
    const CasoApuracao casos[] = {
        // 480 in Real against 100 dollars worth 500: converted, the Real offer wins; unconverted the 100 would.
        {"moedas convertidas", {{1, 0, "48", "0"}, {91, 0, "10", "0"}}, "S", "1"},
        {"moedas sem conversão", {{1, 0, "48", "0"}, {91, 0, "10", "0"}}, "N", "2"},
        // 480 in Real and 80 euros worth 6 tie at 480.00: the shorter item lead time wins.
        {"empate pelo prazo do item", {{1, 0, "48", "10"}, {92, 0, "8", "5"}}, "S", "2"},
        // Without item lead times the participants' lead times decide.
        {"empate pelo prazo do participante", {{1, 7, "48", "0"}, {1, 3, "48", "0"}}, "N", "2"},
        {"empate total pela posição", {{1, 5, "48", "0"}, {1, 5, "48", "0"}, {1, 5, "48", "0"}}, "N", "1"},
        {"total zero não é oferta", {{1, 0, "0", "0"}, {1, 0, "5", "0"}}, "N", "2"},
    };
    // One connection serves every case, but each case gets a process of its own, so winners from
    // earlier cases cannot interfere.
    Db db;
    for (const auto& caso : casos) {
        Processo p = novoProcesso(db);
        solicitar(db, p, 9102, "10");
        std::vector<std::string> ids;
        // Participant i is supplier 9101 + i at position i + 1, with the case's currency and lead
        // time.
        for (size_t i = 0; i < caso.ofertas.size(); ++i)
            ids.push_back(participante(db, p, 9101 + int(i), int(i) + 1, caso.ofertas[i].moeda,
                                       caso.ofertas[i].prazoParticipante));
        gerarItens(db, p, 9102);
        for (size_t i = 0; i < caso.ofertas.size(); ++i)
            precificar(db, ids[i], 9102, caso.ofertas[i].valorUnitario, "0", "0", caso.ofertas[i].prazoItem);
        // Determination requires every participant to have closed its offer.
        encerrarTodos(db, p);
        apurar(db, p, caso.converter);
        EXPECT_EQ(vencedores(db, p, 9102), caso.vencedor) << caso.nome;
    }
}

TEST(ApurarVencedor, refusalsLeaveNoWinner)
{
    Db db;
    Processo p = novoProcesso(db);
    solicitar(db, p, 9101, "10");
    solicitar(db, p, 9102, "10");
    const std::string a = participante(db, p, 9101, 1);
    // Participant b quotes in currency 91, which is what the dated conversion refusal below
    // depends on.
    const std::string b = participante(db, p, 9102, 2, 91);
    gerarItens(db, p, 9101);
    gerarItens(db, p, 9102);
    precificar(db, a, 9101, "3");
    precificar(db, b, 9101, "1");
    const std::string apura = "select norva_mat.pkg_cotacao_compra__apurar_vencedor($1, $2, $3)";
    const std::string hoje = db.value("select trunc(norva.sysdate())");

    // Only a is closed, so the refusal names b's supplier as still open.
    db.value("update norva_mat.cotacao_compra_fornecedor set encerrada = 1 where id_cotacao_compra_fornecedor = $1"
             " returning 1", {a});
    EXPECT_EQ(db.translatedError(apura, {p.cotacao, hoje, "N"}), "Os participantes (FORNECEDOR B) ainda não encerraram a cotação !");
    encerrarTodos(db, p);
    // With everyone closed, 9102 still has no price in any offer, so determination is refused for
    // that material.
    EXPECT_EQ(db.translatedError(apura, {p.cotacao, hoje, "N"}),
              "ATENÇÃO: Não foi digitado valor em nenhuma cotação para o material PORCA TESTE.");
    precificar(db, a, 9102, "2");
    // With conversion requested, the refusal reports that no rate of currency 91 exists up to the
    // given date.
    EXPECT_EQ(db.translatedError(apura, {p.cotacao, "2019-06-01", "S"}),
              "Não há valor da moeda 91 - Dólar (teste) até 01/06/2019 para converter as propostas.");
    // Concatenating both materials' winners gives an empty string only if none of the three
    // refusals left any winner behind.
    EXPECT_EQ(vencedores(db, p, 9101) + vencedores(db, p, 9102), "");

    apurar(db, p, "S");
    EXPECT_EQ(vencedores(db, p, 9101), "1"); // 3 x 10 = 30 against 1 dollar x 10 x 5 = 50
    // A second determination on the same quotation gets the refusal meant for concurrent users.
    EXPECT_EQ(db.translatedError(apura, {p.cotacao, hoje, "S"}),
              "O Vencedor já foi apurado por outro usuário! Por favor, saia e entre novamente neste Processo de Compra "
              "para Atualizar sua tela!");

    const std::string cancela = "select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor($1)";
    db.value(cancela, {p.cotacao});
    EXPECT_EQ(vencedores(db, p, 9101) + vencedores(db, p, 9102), "");
    // Cancelling twice is refused in the same way as determining twice.
    EXPECT_EQ(db.translatedError(cancela, {p.cotacao}),
              "O processo de cancelamento da Apuração do Vencedor já foi feito por outro usuário! Por favor, saia e "
              "entre novamente neste Processo de Compra para Atualizar sua tela!");
}

// a and b price 9101 at 2 and 2.10, while c has an item but no price. The determination therefore
// starts every test with position 1 as the only winner.
class VencedoresManuais : public ::testing::Test {
protected:
    void SetUp() override
    {
        p = novoProcesso(db);
        solicitar(db, p, 9101, "24");
        a = participante(db, p, 9101, 1);
        b = participante(db, p, 9102, 2);
        c = participante(db, p, 9103, 3);
        gerarItens(db, p, 9101);
        precificar(db, a, 9101, "2");
        precificar(db, b, 9101, "2.10");
        encerrarTodos(db, p);
        apurar(db, p);
    }

    // The winners dialog's key lists: 0 the offers marked, 2 the others, 1 the material.
    void listas(const std::vector<std::string>& marcados, const std::vector<std::string>& outros)
    {
        // Several statements in one call: it clears keys 0 to 2, then puts material 9101 on key 1.
        // The trailing select presumably gives value a row to return.
        db.value("delete from norva.clausula_in where chave in (0, 1, 2); insert into norva.clausula_in (chave, numero) values (1, 9101); select 1");
        for (const auto& id : marcados)
            db.value("insert into norva.clausula_in (chave, numero) values (0, $1) returning 1", {id});
        for (const auto& id : outros)
            db.value("insert into norva.clausula_in (chave, numero) values (2, $1) returning 1", {id});
    }

    // Returns an empty string on success, or else the translated refusal.
    std::string adicionar(const std::string& justificativa)
    {
        const Result r = db.run("select norva_mat.pkg_cotacao_compra_material__adicionar_vencedor($1, 9101, $2)",
                                {p.cotacao, justificativa});
        return r.ok() ? "" : db.value("select norva.pkg_erro__mensagem_erro($1)", {r.message});
    }

    Db db;
    Processo p;
    std::string a, b, c;
};

TEST_F(VencedoresManuais, severalWinnersWithTheirQuantitiesWhereAllowed)
{
    // Assigns 14 units to a and 10 to b, the quantities the orders must later carry.
    db.value("update norva_mat.cotacao_compra_material set quantidade = case id_cotacao_compra_fornecedor when $1 then 14 else 10 end"
             " where id_cotacao_compra_fornecedor in ($1, $2) and codigo_material = 9101 returning 1",
             {a, b});
    listas({a, b}, {c});
    EXPECT_EQ(adicionar("Dividir a entrega entre dois fornecedores"), "");
    // Both offers become winners. Only b's flag changes from 0 to 1, so exactly one VENCEDOR log
    // row is expected, since a was already the winner.
    EXPECT_EQ(vencedores(db, p, 9101), "1,2");
    EXPECT_EQ(db.column("select l.valor_anterior || '>' || l.valor_atual || ' ' || l.observacao"
                        "  from norva_mat.cotacao_compra_material_log l"
                        "  join norva_mat.cotacao_compra_material cm using (id_cotacao_compra_material)"
                        " where cm.id_cotacao_compra_fornecedor in ($1, $2, $3) and l.nome_campo = 'VENCEDOR'",
                        {a, b, c}),
              (std::vector<std::string>{"0>1 Dividir a entrega entre dois fornecedores"}));

    // The orders buy from each winner the quantity assigned to it.
    db.value("select norva_mat.pkg_cotacao_compra__gerar_ordem_compra($1, $2)", {p.ano, p.numero});
    EXPECT_EQ(db.column("select o.codigo_fornecedor || ' ' || ic.quantidade::float8 from norva_mat.ordem_compra o"
                        "  join norva_mat.item_compra ic using (ano_ordem_compra, numero_ordem_compra)"
                        " where o.ano_processo = $1 and o.numero_processo = $2 order by 1",
                        {p.ano, p.numero}),
              (std::vector<std::string>{"9101 14", "9102 10"}));
}

TEST_F(VencedoresManuais, refusals)
{
    listas({a, b}, {c});
    // With the company parameter off, marking two winners is refused, and the parameter is
    // restored right after.
    db.value("update norva_mat.parametro_materiais set permite_varios_vencedores = 0 where codigo_empresa = 91 returning 1");
    EXPECT_EQ(adicionar("Dividir a entrega entre dois fornecedores"), "A empresa não permite mais de um vencedor por material.");
    db.value("update norva_mat.parametro_materiais set permite_varios_vencedores = 1 where codigo_empresa = 91 returning 1");

    // A justification of blanks only counts as missing.
    EXPECT_EQ(adicionar("   "), "É necessário informar a justificativa por adicionar/remover vencedores no Processo de Compra!");
    listas({}, {a, b, c});
    EXPECT_EQ(adicionar("Nenhum vencedor marcado"), "Informe ao menos um vencedor para o material 9101.");
    listas({c}, {a, b});
    EXPECT_EQ(adicionar("Fornecedor sem preço"),
              "O fornecedor 9103 - FORNECEDOR C não poderá ser o vencedor do material PARAFUSO TESTE, pois não foram "
              "digitados os valores para o mesmo!");
    // None of the refusals changed the winner set from the determination.
    EXPECT_EQ(vencedores(db, p, 9101), "1");
}

TEST_F(VencedoresManuais, changingTheWinnerNeedsAJustificationOf15Characters)
{
    const std::string muda = "select norva_mat.pkg_cotacao_compra_material__mudar_vencedor($1, $2, 9101, $3)";
    // "curta demais" has 12 characters once its surrounding blanks are left out; the padded text
    // is 16, so the blanks are not counted towards the 15.
    EXPECT_EQ(db.translatedError(muda, {p.cotacao, b, "  curta demais  "}), "A justificativa deve ter no mínimo 15 caracteres");
    EXPECT_EQ(db.translatedError(muda, {p.cotacao, c, "Fornecedor sem preço algum"}),
              "Este fornecedor não poderá ser o vencedor, pois não foram digitados os valores para o mesmo !");
    db.value(muda, {p.cotacao, b, "Prazo de entrega melhor"});
    EXPECT_EQ(vencedores(db, p, 9101), "2");
    // A change writes two log rows with the same justification: the old winner's flag going 1>0
    // and the new one's going 0>1.
    EXPECT_EQ(db.column("select cf.ordem || ' ' || l.valor_anterior || '>' || l.valor_atual || ' ' || l.observacao"
                        "  from norva_mat.cotacao_compra_material_log l"
                        "  join norva_mat.cotacao_compra_material cm using (id_cotacao_compra_material)"
                        "  join norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor)"
                        " where cf.id_cotacao_compra = $1 and l.nome_campo = 'VENCEDOR' order by cf.ordem",
                        {p.cotacao}),
              (std::vector<std::string>{"1 1>0 Prazo de entrega melhor", "2 0>1 Prazo de entrega melhor"}));

    // Once the winners are cleared no winner can be changed.
    db.value("select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor($1)", {p.cotacao});
    // After the winners are cleared, changing a winner gets the refusal for a cancellation already
    // done.
    EXPECT_EQ(db.translatedError(muda, {p.cotacao, a, "Voltar ao primeiro fornecedor"}),
              "O processo de cancelamento da Apuração do Vencedor já foi feito por outro usuário! Por favor, saia e "
              "entre novamente neste Processo de Compra para Atualizar sua tela!");
}

TEST(InsereFornecedor, headerFromTheLatestValidOfferOrAContract)
{
    Db db;
    // An earlier quotation where FORNECEDOR B offered in dollars, valid for ten more days.
    Processo antes = novoProcesso(db);
    // An earlier offer of supplier 9102 in currency 91, whose header and two payment forms the
    // later insertion is expected to copy.
    const std::string anterior = participante(db, antes, 9102, 1, 91, 7, 9102);
    db.value("update norva_mat.cotacao_compra_fornecedor set desconto = 5, tipo_frete = 'F', valor_frete = 20,"
             " data_validade = trunc(norva.sysdate()) + 10 where id_cotacao_compra_fornecedor = $1 returning 1", {anterior});
    db.value("insert into norva_mat.cotacao_compra_forma_pagar (id_cotacao_compra_fornecedor, id_condicao_pagamento_compra)"
             " values ($1, 9101), ($1, 9102) returning 1", {anterior});
    // FORNECEDOR C holds a contract in force for 9101.
    db.value("with k as (insert into norva_mat.contrato_fornecedor (codigo_fornecedor, codigo_empresa, data_validade, tipo_frete,"
             " prazo_entrega, id_condicao_pagamento_compra) values (9103, 91, trunc(norva.sysdate()) + 60, 'R', 15, 9101)"
             " returning id_contrato_fornecedor)"
             " insert into norva_mat.contrato_fornecedor_item (id_contrato_fornecedor, codigo_material, valor_unitario)"
             " select id_contrato_fornecedor, 9101, 4 from k returning 1");

    Processo p = novoProcesso(db);
    solicitar(db, p, 9101, "6");
    const std::string insere = "select norva_mat.pkg_cotacao_compra_fornecedor__insere_fornecedor($1, 91, 9101, null, $2, $3)";
    db.value(insere, {"9101", p.cotacao, "1"});
    // Position 1 is taken, so 9102 lands at 2 and copies the earlier offer: currency 91, freight F
    // 20, discount 5, lead time 7, condition 9102, 10 days of validity and 2 payment forms.
    db.value(insere, {"9102", p.cotacao, "1"}); // position 1 was taken: the next one
    // 9103 has no earlier offer, so its header comes from the contract: freight R, lead time 15,
    // condition 9101 and 60 days of validity, with no payment forms.
    db.value(insere, {"9103", p.cotacao, "3"});
    // A supplier that already participates is not inserted again, so the quotation keeps three
    // rows.
    db.value(insere, {"9102", p.cotacao, "4"}); // already a participant: nothing changes
    EXPECT_EQ(db.column("select ordem || ' ' || codigo_fornecedor || ' ' || codigo_moeda || ' ' || tipo_frete || ' '"
                        "       || valor_frete || ' ' || desconto::float8 || tipo_desconto || ' ' || prazo_entrega || ' '"
                        "       || coalesce(id_condicao_pagamento_compra::text, '-') || ' '"
                        "       || coalesce((data_validade::timestamp::pg_catalog.date - current_date)::text, '-') || ' '"
                        "       || (select count(*) from norva_mat.cotacao_compra_forma_pagar fp"
                        "            where fp.id_cotacao_compra_fornecedor = f.id_cotacao_compra_fornecedor)"
                        "  from norva_mat.cotacao_compra_fornecedor f where id_cotacao_compra = $1 order by ordem",
                        {p.cotacao}),
              (std::vector<std::string>{"1 9101 1 C 0.00 0P 0 - - 0", "2 9102 91 F 20.00 5P 7 9102 10 2",
                                        "3 9103 1 R 0.00 0P 15 9101 60 0"}));

    // Its offered items come from the "F" generation, with the contract's price.
    const std::string c = db.value("select id_cotacao_compra_fornecedor from norva_mat.cotacao_compra_fornecedor"
                                   " where id_cotacao_compra = $1 and codigo_fornecedor = 9103", {p.cotacao});
    db.value("select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material($1, 'F', $2)", {p.cotacao, c});
    // 6 units at the contract's price of 4 give 24, and the contract's lead time of 15 is carried
    // into the item.
    EXPECT_EQ(db.value("select valor_total::float8 || ' ' || prazo_entrega from norva_mat.cotacao_compra_material"
                       " where id_cotacao_compra_fornecedor = $1", {c}),
              "24 15");
}

TEST(GeraCotacaoMaterial, refusedOnceWinnersExist)
{
    Db db;
    Processo p = novoProcesso(db);
    solicitar(db, p, 9101, "1");
    const std::string a = participante(db, p, 9101, 1);
    gerarItens(db, p, 9101);
    precificar(db, a, 9101, "1");
    encerrarTodos(db, p);
    apurar(db, p);
    solicitar(db, p, 9102, "1");
    // Once a winner exists, generating items for a newly requested material is refused with the
    // message for a determination already made.
    EXPECT_EQ(db.translatedError("select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material($1, 'M', 9102)",
                                 {p.cotacao}),
              "O Vencedor já foi apurado por outro usuário! Por favor, saia e entre novamente neste Processo de Compra "
              "para Atualizar sua tela!");
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
