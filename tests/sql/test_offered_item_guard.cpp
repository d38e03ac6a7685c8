// What a buyer connected directly with the user's own login (no SET ROLE) may change in the
// offered items of a quotation, statement by statement: quoted values while the quotation
// collects offers (never a closed offer's prices), the quantity alone once winners exist,
// nothing once orders exist (nor the offer's header); and the change log the database writes
// for every quoted value changed, one row per value, whoever changes it.

#include "test_routines_fixture.h"

#include <regex>

namespace {

using routines::Db;

// One buyer session works through the cases in order against a single quotation, and each case
// builds on the rows the earlier cases left. A case first sets the stage with the administrator's
// session. It then fingerprints the three items and notes the highest log id. Finally it runs the
// buyer's statement and compares the items and the new log rows.
TEST(OfferedItemGuard, eachStatementIsCheckedAsAWholeAndLogsEveryValueChanged)
{
    Db admin;
    // A quotation of company 1 without winners or orders, with two offers quoting two common
    // materials; the second offer closed.
    const std::string q = admin.value(
        "select min(c.id_cotacao_compra) from norva_mat.cotacao_compra c"
        " join norva_mat.processo_compra p using (ano_processo, numero_processo)"
        " where p.codigo_empresa = 1"
        "   and not exists (select 1 from norva_mat.ordem_compra o where o.ano_processo = p.ano_processo"
        "                    and o.numero_processo = p.numero_processo)"
        "   and not exists (select 1 from norva_mat.cotacao_compra_fornecedor f join norva_mat.cotacao_compra_material m"
        "                    using (id_cotacao_compra_fornecedor) where f.id_cotacao_compra = c.id_cotacao_compra and m.vencedor = 1)"
        "   and (select count(*) from norva_mat.cotacao_compra_fornecedor f join norva_mat.cotacao_compra_material m"
        "         using (id_cotacao_compra_fornecedor) where f.id_cotacao_compra = c.id_cotacao_compra and f.ordem in (1, 2)) >= 4");
    // The min over no qualifying quotation is null, which the check compares as "<null>"; without
    // such a quotation every later id would be meaningless.
    ASSERT_NE(q, "<null>");
    // Returns the lowest or highest offered item id of the offer at position ordem in quotation q.
    // The aggregate name is spliced straight into the SQL, so which must be "min" or "max".
    auto item = [&](int ordem, const char* which) {
        return admin.value(std::string("select ") + which + "(m.id_cotacao_compra_material) from norva_mat.cotacao_compra_material m"
                           " join norva_mat.cotacao_compra_fornecedor f using (id_cotacao_compra_fornecedor)"
                           " where f.id_cotacao_compra = " + q + " and f.ordem = " + std::to_string(ordem));
    };
    // a1 and a2 come from offer 1 and b1 from offer 2. At least four items across both offers does
    // not by itself give offer 1 two distinct items, so the next assertion checks that.
    const std::string a1 = item(1, "min"), a2 = item(1, "max"), b1 = item(2, "min");
    ASSERT_NE(a1, a2);
    // Closes offer 2 and reopens every other offer of q, so the b1 cases meet a closed offer and
    // the a1/a2 cases an open one.
    admin.value("update norva_mat.cotacao_compra_fornecedor set encerrada = case ordem when 2 then 1 else 0 end"
                " where id_cotacao_compra = " + q + " returning 1");

    // Substitutes the ids for the {a1}, {a2}, {b1} and {q} placeholders. Both the buyer's
    // statements and the expected log lines pass through it, so "{b1} QUANTIDADE 4.0000" is
    // compared with b1's real id in front.
    auto filled = [&](std::string sql) {
        sql = std::regex_replace(sql, std::regex("\\{a1\\}"), a1);
        sql = std::regex_replace(sql, std::regex("\\{a2\\}"), a2);
        sql = std::regex_replace(sql, std::regex("\\{b1\\}"), b1);
        return std::regex_replace(sql, std::regex("\\{q\\}"), q);
    };
    // An md5 over the full text of the three rows, ordered by id, so a change to any column of any
    // of them changes the digest. A refused statement must leave it equal.
    auto items = [&] {
        return admin.value(filled("select md5(string_agg(m::text, '|' order by m.id_cotacao_compra_material))"
                                  " from norva_mat.cotacao_compra_material m where id_cotacao_compra_material in ({a1}, {a2}, {b1})"));
    };
    // Yields 0 on an empty log table, so the later "greater than" filter still picks up every new
    // row.
    auto lastLog = [&] { return admin.value("select coalesce(max(id_cotacao_compra_material_log), 0) from norva_mat.cotacao_compra_material_log"); };

    // Clears the winner flag on every item of q, which puts the quotation back in the stage where
    // offers are collected.
    const char* noWinners = "update norva_mat.cotacao_compra_material m set vencedor = 0 from norva_mat.cotacao_compra_fornecedor f"
                            " where f.id_cotacao_compra_fornecedor = m.id_cotacao_compra_fornecedor and f.id_cotacao_compra = {q}";
    // A single winner is enough to move the quotation into the stage where only the quantity may
    // change.
    const char* winner = "update norva_mat.cotacao_compra_material set vencedor = 1 where id_cotacao_compra_material = {a1}";
    const std::string closedQuotation = "NORVA-20011: Não é possível alterar os dados, a cotação está encerrada!";
    const std::string closedOffer = "NORVA-20011: A cotação deste fornecedor está encerrada: seus preços não podem ser alterados.";
    // The cases run in this order and their effects persist, such as the 7.25 price and the
    // quantities. An expected log line holds only the new value, as the database formats it: 7.25
    // is written "7.250000" and a quantity of 4 is written "4.0000".
    const struct {
        const char* what;
        const char* stage; // the administrator's statement that sets the quotation's stage
        // The buyer's statement, with placeholders; it runs with returning 1 appended when no
        // refusal is expected.
        const char* buyer;
        std::string refusal; // empty: it runs
        // The log rows it leaves, "item FIELD old>new" in order ({a1}... as above).
        std::vector<std::string> log;
    } cases[] = {
        {"prices of two items of an open offer, one statement", noWinners,
         "update norva_mat.cotacao_compra_material set valor_unitario = 7.25, marca = 'Marca Nova'"
         " where id_cotacao_compra_material in ({a1}, {a2})",
         "",
         {"{a1} VALOR_UNITARIO 7.250000", "{a1} MARCA Marca Nova", "{a2} VALOR_UNITARIO 7.250000", "{a2} MARCA Marca Nova"}},
        {"the total and the justification are not logged", noWinners,
         "update norva_mat.cotacao_compra_material set valor_total = valor_total + 1,"
         " justificativa_quantidade = 'Quantidade ajustada ao estoque' where id_cotacao_compra_material = {a1}",
         "", {}},
        {"a closed offer's price", noWinners,
         "update norva_mat.cotacao_compra_material set valor_unitario = 8 where id_cotacao_compra_material = {b1}",
         closedOffer, {}},
        {"one statement over an open and a closed offer", noWinners,
         "update norva_mat.cotacao_compra_material set valor_unitario = 9 where id_cotacao_compra_material in ({a2}, {b1})",
         closedOffer, {}},
        {"a closed offer's quantity follows", noWinners,
         "update norva_mat.cotacao_compra_material set quantidade = 4 where id_cotacao_compra_material = {b1}",
         "", {"{b1} QUANTIDADE 4.0000"}},
        {"with winners, the quantity alone", winner,
         "update norva_mat.cotacao_compra_material set quantidade = 3 where id_cotacao_compra_material in ({a2}, {b1})",
         "", {"{a2} QUANTIDADE 3.0000", "{b1} QUANTIDADE 3.0000"}},
        {"with winners, a price", winner,
         "update norva_mat.cotacao_compra_material set quantidade = 2, marca = 'Outra' where id_cotacao_compra_material = {a2}",
         closedQuotation, {}},
    };
    // Every log row the cases expect must carry this login as its user, which is what the "|true"
    // suffix checks.
    Db buyer("COMPRADOR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Re-running noWinners when no winner exists changes nothing, so every open-offer case
        // starts from the same stage.
        admin.value(filled(c.stage) + " returning 1");
        const std::string before = items(), from = lastLog();
        if (c.refusal.empty()) {
            buyer.value(filled(c.buyer) + " returning 1");
        } else {
            // The refusal text must match exactly. The unchanged digest then proves the statement
            // changed nothing at all, not even a2 in the mixed open/closed case.
            EXPECT_EQ(buyer.error(filled(c.buyer)), c.refusal);
            EXPECT_EQ(items(), before);
        }
        // Only rows written after this case began are read, formatted as "id FIELD new value" with
        // "null" for a missing value, followed by whether the buyer's login wrote them.
        const std::vector<std::string> log = admin.column(
            "select id_cotacao_compra_material || ' ' || nome_campo || ' ' || coalesce(valor_atual, 'null') || '|' ||"
            " (usuario = 'COMPRADOR')::text from norva_mat.cotacao_compra_material_log"
            " where id_cotacao_compra_material_log > " + from + " order by id_cotacao_compra_material_log");
        std::vector<std::string> expected;
        for (const std::string& l : c.log)
            expected.push_back(filled(l) + "|true");
        // Refused cases and the case changing only the total and the justification expect no log
        // row at all.
        EXPECT_EQ(log, expected);
    }
    // Orders exist: nothing changes, not even the quantity alone.
    const std::string withOrders = admin.value(
        "select min(m.id_cotacao_compra_material) from norva_mat.cotacao_compra_material m"
        " join norva_mat.cotacao_compra_fornecedor f using (id_cotacao_compra_fornecedor)"
        " join norva_mat.cotacao_compra c using (id_cotacao_compra)"
        " join norva_mat.processo_compra p using (ano_processo, numero_processo)"
        " where p.codigo_empresa = 1 and exists (select 1 from norva_mat.ordem_compra o"
        "   where o.ano_processo = p.ano_processo and o.numero_processo = p.numero_processo)");
    // This item belongs to a quotation that already has orders, so it is a different quotation
    // from q.
    ASSERT_NE(withOrders, "<null>");
    // Even a quantity-only change, which was allowed with winners, is refused once orders exist.
    EXPECT_EQ(buyer.error("update norva_mat.cotacao_compra_material set quantidade = quantidade + 1"
                          " where id_cotacao_compra_material = " + withOrders),
              closedQuotation);
    // Nor does its offer's header.
    EXPECT_EQ(buyer.error("update norva_mat.cotacao_compra_fornecedor f set observacao = 'alterada'"
                          " from norva_mat.cotacao_compra_material m where m.id_cotacao_compra_fornecedor ="
                          " f.id_cotacao_compra_fornecedor and m.id_cotacao_compra_material = " + withOrders),
              closedQuotation);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
