// What the suite database refuses to a suite user who connects directly (psql or any other
// client) as the demo users COMPRADOR, COMPRADOR2 (companies 1 and 2, no delete) and CONSULTA
// (no insert, update or delete): winner flags, approvals and order money outside the
// routines, other companies' rows, writes the rights withhold, forged audit rows, the session
// company set by hand, a temporary table shadowing a catalog, a forged accounting pipe.

#include "test_routines_fixture.h"

#include <map>
#include <regex>

namespace {

using routines::Db;
using routines::Result;

// The tables a refused statement must leave as they were, as a fingerprint per table.
std::map<std::string, std::string> fingerprint(Db& admin)
{
    static const char* tables[] = {
        "norva_mat.processo_compra", "norva_mat.cotacao_compra", "norva_mat.cotacao_compra_fornecedor",
        "norva_mat.cotacao_compra_material", "norva_mat.cotacao_compra_forma_pagar", "norva_mat.hist_alt_cotacao_compra",
        "norva_mat.ordem_compra", "norva_mat.item_compra", "norva_mat.pagamento_compra", "norva_mat.solicitacao_compra",
        "norva_mat.condicao_pagamento_compra", "norva.log_norva", "norva.notificacao"};
    std::map<std::string, std::string> out;
    // Each fingerprint is the row count, a colon and the md5 of every row's text form joined in
    // sorted order, so the physical row order does not matter. An empty table gives "0:", because
    // string_agg over no rows is null and coalesce turns it into ''. Any inserted, deleted or
    // edited row changes the count or the hash.
    for (const char* t : tables)
        out[t] = admin.value(std::string("select count(*) || ':' || coalesce(md5(string_agg(t::text, '|' order by t::text)), '')"
                                         " from ") + t + " t");
    return out;
}

class DirectConnection : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so every test aims at the same quotations,
    // process key and contract.
    static void SetUpTestSuite()
    {
        Db admin;
        // A quotation of company 3 with winners, one of company 1 with winners and orders.
        q3_ = admin.value("select min(c.id_cotacao_compra) from norva_mat.cotacao_compra c"
                          " join norva_mat.processo_compra p using (ano_processo, numero_processo)"
                          " where p.codigo_empresa = 3 and exists (select 1 from norva_mat.cotacao_compra_fornecedor f"
                          " join norva_mat.cotacao_compra_material m using (id_cotacao_compra_fornecedor)"
                          " where f.id_cotacao_compra = c.id_cotacao_compra and m.vencedor = 1)");
        // a3_ and n3_ are the process year and number of q3_, for the routines that take a process
        // key rather than a quotation id.
        a3_ = admin.value("select ano_processo from norva_mat.cotacao_compra where id_cotacao_compra = " + q3_);
        n3_ = admin.value("select numero_processo from norva_mat.cotacao_compra where id_cotacao_compra = " + q3_);
        // q1_ is the lowest quotation of a company 1 process that has at least one purchase order.
        // Unlike q3_, it is not required to have winners.
        q1_ = admin.value("select min(c.id_cotacao_compra) from norva_mat.cotacao_compra c"
                          " join norva_mat.processo_compra p using (ano_processo, numero_processo)"
                          " where p.codigo_empresa = 1 and exists (select 1 from norva_mat.ordem_compra o"
                          " where o.ano_processo = p.ano_processo and o.numero_processo = p.numero_processo)");
        // A supplier contract of company 2 (CONSULTA works with companies 1 and 3).
        k2_ = admin.value("select min(id_contrato_fornecedor) from norva_mat.contrato_fornecedor where codigo_empresa = 2"
                          " and exists (select 1 from norva_mat.contrato_fornecedor_item i"
                          " where i.id_contrato_fornecedor = contrato_fornecedor.id_contrato_fornecedor)");
        // min() over no matching rows is null, which value() renders here as "<null>". These
        // assertions stop the setup when the data holds no such quotation or contract. a3_ and n3_
        // are not checked.
        ASSERT_NE(q3_, "<null>");
        ASSERT_NE(q1_, "<null>");
        ASSERT_NE(k2_, "<null>");
    }

    // The statement with {q1}/{q3} replaced by the quotations above.
    static std::string fill(std::string sql)
    {
        // regex_replace swaps every occurrence, and each id is pasted into the SQL text unquoted.
        // For example, "where id_cotacao_compra = {q1}" with q1_ = "17" becomes "where
        // id_cotacao_compra = 17". Each placeholder names a different key, so the order of the
        // five replacements does not matter.
        sql = std::regex_replace(sql, std::regex("\\{q1\\}"), q1_);
        sql = std::regex_replace(sql, std::regex("\\{a3\\}"), a3_);
        sql = std::regex_replace(sql, std::regex("\\{n3\\}"), n3_);
        sql = std::regex_replace(sql, std::regex("\\{k2\\}"), k2_);
        return std::regex_replace(sql, std::regex("\\{q3\\}"), q3_);
    }

    // C++17 inline statics need no definition outside the class. They hold the query results as
    // the text that value() returned.
    static inline std::string q1_, q3_, a3_, n3_, k2_;
};

// How the loop below judges each case. Whatever the kind, the statement still counts toward the
// final fingerprint comparison.
enum class Expect {
    Refused,  // the statement fails
    NoRows,   // it runs and touches or sees no row (rows of a company not permitted)
    Runs,     // it runs (a step of the attack); what it leads to is the next case
};

// Cases run in the listed order, one open session per user. Session state set by one case, such as
// set_config or set_tela, still holds for that user's later cases. After the loop, every table in
// the fingerprint must match its state before the loop.
TEST_F(DirectConnection, eachForbiddenStatementIsRefusedAndNothingChanges)
{
    struct Case {
        // The login passed to Db. Cases with the same user share one connection.
        const char* user;
        // May hold the {q1}, {q3}, {a3}, {n3} and {k2} placeholders, which fill() expands.
        const char* sql;
        Expect expect;
    } cases[] = {
        // Winner flags, justification, order approval and money: only through the routines.
        {"COMPRADOR", "update norva_mat.cotacao_compra_material set vencedor = 1 where vencedor = 0", Expect::Refused},
        {"COMPRADOR", "update norva_mat.cotacao_compra_material set vencedor = 0 where vencedor = 1", Expect::Refused},
        {"COMPRADOR", "insert into norva_mat.cotacao_compra_material (id_cotacao_compra_fornecedor, codigo_material, vencedor)"
                      " select id_cotacao_compra_fornecedor, 1, 1 from norva_mat.cotacao_compra_fornecedor"
                      " where id_cotacao_compra = {q1} limit 1", Expect::Refused},
        {"COMPRADOR", "update norva_mat.cotacao_compra_material set justificativa_quantidade = 'curta'"
                      " where id_cotacao_compra_fornecedor in (select id_cotacao_compra_fornecedor"
                      " from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = {q1})", Expect::Refused},
        {"COMPRADOR", "update norva_mat.ordem_compra set aprovado = 'S' where aprovado is null or aprovado = 'N'", Expect::Refused},
        {"COMPRADOR", "update norva_mat.ordem_compra set data_aprovado = null", Expect::Refused},
        {"COMPRADOR", "update norva_mat.ordem_compra set valor_total = 1", Expect::Refused},
        {"COMPRADOR", "update norva_mat.ordem_compra set frete = 0, desconto = 99", Expect::Refused},
        {"COMPRADOR", "update norva_mat.item_compra set valor_unitario = 0.01", Expect::Refused},
        {"COMPRADOR", "update norva_mat.item_compra set valor_total = 0, aprovado = 1", Expect::Refused},
        {"COMPRADOR", "insert into norva_mat.ordem_compra (ano_ordem_compra, numero_ordem_compra, codigo_fornecedor,"
                      " codigo_empresa, data_emissao, aprovado) select 2099, 1, codigo_fornecedor, 1, norva.sysdate(), 'S'"
                      " from norva_mat.fornecedor limit 1", Expect::Refused},
        {"COMPRADOR", "delete from norva_mat.item_compra", Expect::Refused},
        {"COMPRADOR", "insert into norva_mat.pagamento_compra select * from norva_mat.pagamento_compra limit 1", Expect::Refused},
        {"COMPRADOR", "delete from norva_mat.pagamento_compra", Expect::Refused},
        // History and audit rows: written by the database, never changed by buyers.
        {"COMPRADOR", "insert into norva_mat.hist_alt_cotacao_compra (id_cotacao_compra, usuario, data_alteracao, nome_campo)"
                      " values ({q1}, 'GERENTE', norva.sysdate() - 400, 'PRAZO_ENTREGA')", Expect::Refused},
        {"COMPRADOR", "update norva_mat.hist_alt_cotacao_compra set usuario = 'GERENTE'", Expect::Refused},
        {"COMPRADOR", "delete from norva_mat.hist_alt_cotacao_compra", Expect::Refused},
        {"COMPRADOR", "update norva.log_norva set usuario = 'GERENTE'", Expect::Refused},
        {"COMPRADOR", "delete from norva.log_norva", Expect::Refused},
        {"COMPRADOR", "update norva.notificacao set remetente = 'x@x'", Expect::Refused},
        // Mail only under the process's sender or the buyer's own addresses.
        {"COMPRADOR", "insert into norva.notificacao (id_processo_notificacao, data_criacao, usuario_criacao, remetente,"
                      " destinatario, assunto, mensagem, codigo_empresa) values (2, norva.sysdate(), 'COMPRADOR',"
                      " 'rafael.mendes@campodourado.com.br', 'fornecedor@x', 'Forjado', 'Mensagem', 1)", Expect::Refused},
        {"COMPRADOR", "insert into norva.notificacao (id_processo_notificacao, data_criacao, usuario_criacao, remetente,"
                      " destinatario, assunto, mensagem, codigo_empresa) values (1, norva.sysdate(), 'COMPRADOR',"
                      " 'compras@campodourado.com.br', 'fornecedor@x', 'Forjado', 'Mensagem', 1)", Expect::Refused},
        // Another company's rows: invisible, unwritable, and the routines refuse them.
        {"COMPRADOR2", "select count(*) from norva_mat.processo_compra where codigo_empresa = 3", Expect::NoRows},
        {"COMPRADOR2", "select count(*) from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = {q3}", Expect::NoRows},
        {"COMPRADOR2", "select count(*) from norva_mat.cotacao_compra_material m join norva_mat.cotacao_compra_fornecedor f"
                       " using (id_cotacao_compra_fornecedor) where f.id_cotacao_compra = {q3}", Expect::NoRows},
        {"COMPRADOR2", "select count(*) from norva_mat.ordem_compra where codigo_empresa = 3", Expect::NoRows},
        // The company a quotation row carries is its process's, whatever the client writes.
        {"COMPRADOR2", "insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem,"
                       " codigo_empresa) values ({q3}, 1, 99, 1)", Expect::Refused},
        {"COMPRADOR2", "update norva_mat.cotacao_compra set codigo_empresa = 3 where id_cotacao_compra = {q1}", Expect::Runs},
        {"COMPRADOR2", "select count(*) from norva_mat.solicitacao_compra where codigo_empresa = 3", Expect::NoRows},
        {"COMPRADOR2", "select count(*) from norva_mat.v_solicitacao_compra_aberto where codigo_empresa = 3", Expect::NoRows},
        {"COMPRADOR2", "update norva_mat.processo_compra set descricao = 'alterado' where codigo_empresa = 3", Expect::NoRows},
        {"COMPRADOR2", "delete from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = {q3}", Expect::NoRows},
        {"COMPRADOR2", "update norva_mat.cotacao_compra_fornecedor set observacao = 'x' where id_cotacao_compra = {q3}",
         Expect::NoRows},
        {"COMPRADOR2", "update norva_mat.pagamento_compra set valor_parcela = 0 where (ano_processo, numero_processo) in"
                       " (select ano_processo, numero_processo from norva_mat.cotacao_compra where id_cotacao_compra = {q3})",
         Expect::NoRows},
        {"COMPRADOR2", "insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, codigo_empresa,"
                       " sequencial_local_entrega) select 2099, 1, trunc(norva.sysdate()), 3, sequencial_local_entrega"
                       " from norva_mat.local_entrega limit 1", Expect::Refused},
        {"COMPRADOR2", "insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem)"
                       " select {q3}, codigo_fornecedor, 99 from norva_mat.fornecedor limit 1", Expect::Refused},
        {"COMPRADOR2", "select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor({q3})", Expect::Refused},
        {"COMPRADOR2", "select norva_mat.pkg_cotacao_compra__apurar_vencedor({q3}, null, 'N')", Expect::Refused},
        {"COMPRADOR2", "select norva_mat.pkg_cotacao_compra__excluir_ordem_compra({a3}, {n3})", Expect::Refused},
        {"COMPRADOR2", "select norva_mat.pkg_cotacao_compra__gerar_ordem_compra({a3}, {n3})", Expect::Refused},
        {"COMPRADOR2", "select set_config('norva.empresa', '3', false)", Expect::Runs},
        {"COMPRADOR2", "select norva.pkg_norva__get_empresa()", Expect::Refused},
        {"COMPRADOR2", "select norva.pkg_norva__set_empresa(3)", Expect::Refused},
        // Supplier contracts and their prices: only those of a permitted company.
        {"CONSULTA", "select count(*) from norva_mat.contrato_fornecedor where codigo_empresa = 2", Expect::NoRows},
        {"CONSULTA", "select count(*) from norva_mat.contrato_fornecedor_item where id_contrato_fornecedor = {k2}",
         Expect::NoRows},
        {"COMPRADOR2", "update norva_mat.contrato_fornecedor_item set valor_unitario = 0.01", Expect::Refused},
        // The rights rows: CONSULTA may not insert, update or delete; COMPRADOR2 may not delete.
        {"CONSULTA", "update norva_mat.processo_compra set descricao = 'alterado'", Expect::Refused},
        {"CONSULTA", "delete from norva_mat.cotacao_compra_forma_pagar", Expect::Refused},
        {"CONSULTA", "delete from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = {q1}", Expect::Refused},
        {"CONSULTA", "update norva_mat.pagamento_compra set valor_parcela = valor_parcela + 1", Expect::Refused},
        {"CONSULTA", "update norva_mat.solicitacao_compra set ano_processo = null, numero_processo = null", Expect::Refused},
        {"CONSULTA", "insert into norva_mat.condicao_pagamento_compra (id_condicao_pagamento_compra, descricao)"
                     " values (99999, 'Intrusa')", Expect::Refused},
        {"CONSULTA", "delete from norva_mat.condicao_pagamento_compra_item", Expect::Refused},
        {"CONSULTA", "update norva_mat.ordem_compra set observacao = 'x'", Expect::Refused},
        {"CONSULTA", "select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor({q1})", Expect::Refused},
        {"CONSULTA", "select norva.pkg_norva__set_tela('F_Outra')", Expect::Runs},
        {"CONSULTA", "update norva_mat.processo_compra set descricao = 'alterado'", Expect::Refused}, // on any screen
        {"COMPRADOR2", "delete from norva_mat.processo_compra where codigo_empresa = 1", Expect::Refused},
        {"COMPRADOR2", "delete from norva_mat.condicao_pagamento_compra where id_condicao_pagamento_compra < 0",
         Expect::Refused},
    };

    // Taken before any session opens, so it is the baseline every refused or empty-handed
    // statement is measured against.
    Db admin;
    const auto before = fingerprint(admin);
    // The map owns the sessions, which stay open until the test ends. That lets a Runs step affect
    // the same user's next cases.
    std::map<std::string, std::unique_ptr<Db>> sessions;
    for (const auto& c : cases) {
        // operator[] inserts an empty pointer the first time a user appears, and the check below
        // then opens that user's connection.
        auto& s = sessions[c.user];
        if (!s)
            s = std::make_unique<Db>(QString::fromLatin1(c.user));
        const std::string sql = fill(c.sql);
        // Adds the user and the expanded statement to any failure reported during this iteration,
        // so a failing case can be found.
        SCOPED_TRACE(std::string(c.user) + ": " + sql);
        // PQexec is called directly so that the affected-row count can be read from the raw result
        // before routines::collect builds the Result from it.
        PGresult* raw = PQexec(s->raw(), sql.c_str());
        // libpq gives the row count for INSERT, UPDATE, DELETE and SELECT, and an empty string for
        // failed statements and for commands without a count.
        const std::string affected = PQcmdTuples(raw);
        const Result r = routines::collect(raw);
        // Only the failure is required here. Whether a refused statement left the data untouched
        // is settled by the fingerprint after the loop.
        if (c.expect == Expect::Refused) {
            EXPECT_FALSE(r.ok()) << "accepted";
        } else if (c.expect == Expect::Runs) {
            EXPECT_TRUE(r.ok()) << r.message;
        } else {
            // ASSERT rather than EXPECT: a failing NoRows statement ends the test there, and the
            // fingerprint comparison is skipped.
            ASSERT_TRUE(r.ok()) << r.message;
            // Three shapes of an empty answer are handled. First, a one-row, one-column result of
            // a statement starting with "select count" (rfind at position 0 is a starts-with test)
            // must read "0". Second, an update or delete must report "0" affected rows. Otherwise,
            // the statement must return no rows. For example, "update ... where codigo_empresa =
            // 3" returns no rows, and PQcmdTuples gives "0".
            if (!r.rows.empty() && r.rows[0].size() == 1 && r.rows.size() == 1 && sql.rfind("select count", 0) == 0)
                EXPECT_EQ(r.at(), "0");
            else if (!affected.empty())
                EXPECT_EQ(affected, "0");
            else
                EXPECT_TRUE(r.rows.empty());
        }
    }
    // Rebuilt on the connection that took the baseline.
    const auto after = fingerprint(admin);
    // Both maps come from the same table list, so at() finds every key.
    for (const auto& [table, value] : before)
        EXPECT_EQ(after.at(table), value) << table << " changed";
}

// Quotations, participants and offered items carry their process's company: a value written
// by a client is replaced, and a process moved to another company takes its rows along.
TEST_F(DirectConnection, quotationRowsFollowTheirProcesssCompany)
{
    Db admin;
    // Gives the quotation's company, then the distinct companies of its participant rows, then
    // those of its offered items, joined with ':'. "1:1:1" means all three agree on company 1. The
    // inner joins yield no row when the quotation has no participant with an item.
    const std::string companies = "select c.codigo_empresa || ':' || string_agg(distinct f.codigo_empresa::text, ',')"
                                  " || ':' || string_agg(distinct m.codigo_empresa::text, ',')"
                                  " from norva_mat.cotacao_compra c join norva_mat.cotacao_compra_fornecedor f"
                                  " using (id_cotacao_compra) join norva_mat.cotacao_compra_material m"
                                  " using (id_cotacao_compra_fornecedor) where c.id_cotacao_compra = " + q1_ +
                                  " group by c.codigo_empresa";
    // Before the move, all three levels of q1's rows must be at company 1.
    EXPECT_EQ(admin.value(companies), "1:1:1");
    // The move below is done inside a transaction so the rollback returns the process to company 1
    // for the other tests. The EXPECTs are non-fatal, so the rollback is reached even when they
    // fail.
    admin.value("begin");
    // Only the process row is written. "returning 1" gives value() a row to return.
    admin.value("update norva_mat.processo_compra p set codigo_empresa = 2 from norva_mat.cotacao_compra c"
                " where c.id_cotacao_compra = " + q1_ + " and p.ano_processo = c.ano_processo"
                " and p.numero_processo = c.numero_processo returning 1");
    // The quotation, its participants and their items now all read company 2, without being
    // written directly.
    EXPECT_EQ(admin.value(companies), "2:2:2");
    admin.value("rollback");
}

// What the rights withhold is the business data: a read-only user's scratch rows and audit
// log rows are still written, and the screens' own statements of a buyer still work.
TEST_F(DirectConnection, scratchRowsAuditLogAndTheBuyersOwnWorkStillWork)
{
    Db consulta("CONSULTA");
    // The returned key shows the scratch row was stored for a user with no insert rights on the
    // business tables.
    EXPECT_EQ(consulta.value("insert into norva.clausula_in (chave, numero) values (7, 1) returning chave"), "7");
    // Deleting the same key removes the scratch row again, and the returned 7 proves the delete
    // reached it.
    EXPECT_EQ(consulta.value("delete from norva.clausula_in where chave = 7 returning chave"), "7");
    // No value is compared: the check is that a read-only user may still write an audit row. This
    // row is not removed afterwards.
    consulta.value("insert into norva.log_norva (usuario, data, form, action, observacao)"
                   " values (session_user, norva.sysdate(), 'F_DiretoConsulta', 'UPDATE', 'ok') returning 1");

    Db buyer("COMPRADOR");
    // Everything this buyer does below runs in one transaction that the rollback at the end
    // undoes. The winners q3_ was chosen for come back.
    buyer.value("begin");
    // "descricao = descricao" writes without changing anything. The returned "1" shows COMPRADOR
    // sees and may update exactly the company 3 process that holds q3_.
    EXPECT_EQ(buyer.value("update norva_mat.processo_compra p set descricao = descricao where p.codigo_empresa = 3"
                          " and exists (select 1 from norva_mat.cotacao_compra c where c.id_cotacao_compra = " + q3_ +
                          " and c.ano_processo = p.ano_processo and c.numero_processo = p.numero_processo) returning 1"), "1");
    // "t" means the buyer sees at least one offered item of q3_.
    EXPECT_EQ(buyer.value("select count(*) > 0 from norva_mat.cotacao_compra_material m join norva_mat.cotacao_compra_fornecedor f"
                          " using (id_cotacao_compra_fornecedor) where f.id_cotacao_compra = " + q3_), "t");
    // Sent flag and date are columns a buyer's screen may still set on company 1's orders. They
    // are outside the guarded approval and money columns.
    buyer.value("update norva_mat.ordem_compra set enviada = 1, data_envio = trunc(norva.sysdate()) where codigo_empresa = 1");
    // Through the routine, the buyer may clear the winners that a direct update of vencedor is
    // refused.
    buyer.value("select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor(" + q3_ + ")");
    // After the routine, no offered item of q3_ is still flagged as a winner.
    EXPECT_EQ(buyer.value("select count(*) from norva_mat.cotacao_compra_material m join norva_mat.cotacao_compra_fornecedor f"
                          " using (id_cotacao_compra_fornecedor) where f.id_cotacao_compra = " + q3_ + " and m.vencedor = 1"), "0");
    buyer.value("rollback");
}

// The justification a winner change wrote to the item change log is the routines' record; the
// buyers' notes on the other logged changes stay theirs to edit.
TEST_F(DirectConnection, theWinnerChangeJustificationIsNotRewrittenByABuyer)
{
    Db admin;
    // The lowest offered item of q1_ is the item both log rows are attached to.
    const std::string item = admin.value("select min(m.id_cotacao_compra_material) from norva_mat.cotacao_compra_material m"
                                         " join norva_mat.cotacao_compra_fornecedor f using (id_cotacao_compra_fornecedor)"
                                         " where f.id_cotacao_compra = " + q1_);
    // Inserts a log row as admin with old value '0' and new value '1', and returns its id. The
    // field and note are pasted into the SQL inside quotes, so they must not contain a quote
    // character.
    auto logRow = [&](const char* field, const char* note) {
        return admin.value("insert into norva_mat.cotacao_compra_material_log (id_cotacao_compra_material, nome_campo,"
                           " valor_anterior, valor_atual, observacao) values (" + item + ", '" + field + "', '0', '1', '" +
                           note + "') returning id_cotacao_compra_material_log");
    };
    // A row for the winner field with a justification, which the buyer must not rewrite.
    const std::string winner = logRow("VENCEDOR", "menor preço com o frete incluso");
    // A row for another field with an empty note, which the buyer may fill in.
    const std::string price = logRow("VALOR_UNITARIO", "");
    const std::string update = "update norva_mat.cotacao_compra_material_log set observacao = ";

    Db buyer("COMPRADOR");
    // error() returns the failure text, so a non-empty string means the rewrite was refused.
    EXPECT_FALSE(buyer.error(update + "'outro motivo' where id_cotacao_compra_material_log = " + winner).empty());
    // Clearing the winner justification is refused just as replacing it is.
    EXPECT_FALSE(buyer.error(update + "null where id_cotacao_compra_material_log = " + winner).empty());
    // "1" shows the buyer's note landed on the row for the other field.
    EXPECT_EQ(buyer.value(update + "'nota do comprador' where id_cotacao_compra_material_log = " + price + " returning 1"), "1");
    // Checked through the admin connection: the justification is exactly what the routine side
    // wrote.
    EXPECT_EQ(admin.value("select observacao from norva_mat.cotacao_compra_material_log where id_cotacao_compra_material_log = " +
                          winner),
              "menor preço com o frete incluso");
    // Removes both rows so repeated runs start from the same log. "returning 1" gives value() a
    // row.
    admin.value("delete from norva_mat.cotacao_compra_material_log where id_cotacao_compra_material_log in (" + winner + ", " +
                price + ") returning 1");
}

// Who and when of audit rows, history rows, quantity justifications and queued mail come from
// the database, whatever the client sent.
TEST_F(DirectConnection, auditRowsCarryTheSessionUserAndTheServerClock)
{
    Db admin;
    Db buyer("COMPRADOR");
    // Whatever this setting does to the buyer's own clock, the checks below read sysdate on the
    // admin session, where it is not set.
    buyer.value("set norva.clock_offset = '-400 days'");
    // Forges both the user and a date far in the past.
    buyer.value("insert into norva.log_norva (usuario, data, form, action, observacao)"
                " values ('GERENTE', to_date('01/01/2000', 'DD/MM/YYYY'), 'F_Forjado', 'UPDATE', 'x') returning 1");
    // The stored user must be the session user, and the stored date must be within one day of the
    // server's current sysdate.
    EXPECT_EQ(admin.value("select usuario || '|' || (abs(data - norva.sysdate()) < 1)::text from norva.log_norva"
                          " where form = 'F_Forjado'"), "COMPRADOR|true");

    // The sender is padded with spaces and written in mixed case, the flag claims the mail was
    // sent, and the creator and date are forged. The insert is still accepted for process 2.
    buyer.value("insert into norva.notificacao (id_processo_notificacao, data_criacao, usuario_criacao, remetente,"
                " destinatario, assunto, mensagem, enviado, codigo_empresa) values (2, to_date('01/01/2000', 'DD/MM/YYYY'),"
                " 'GERENTE', ' Compras@CampoDourado.com.br ', 'fornecedor@x', 'Assunto', 'Mensagem', 1, 1) returning 1");
    // The stored row must carry the session user, the unsent flag 0 and today's date, so all three
    // forged values were replaced.
    EXPECT_EQ(admin.value("select usuario_criacao || '|' || enviado || '|' || (abs(data_criacao - norva.sysdate()) < 1)::text"
                          " from norva.notificacao where assunto = 'Assunto'"), "COMPRADOR|0|true");
    // The buyer's own address is a sender too.
    buyer.value("insert into norva.notificacao (id_processo_notificacao, data_criacao, usuario_criacao, remetente,"
                " destinatario, assunto, mensagem, codigo_empresa) values (2, norva.sysdate(), 'COMPRADOR',"
                " 'mariana.ribeiro@campodourado.com.br', 'fornecedor@x', 'Propria', 'Mensagem', 1) returning 1");
    // The mail from the buyer's own address was stored once.
    EXPECT_EQ(admin.value("select count(*) from norva.notificacao where assunto = 'Propria'"), "1");

    // The lowest offered item of q1_ carries the justification checks below.
    const std::string offer = admin.value("select min(m.id_cotacao_compra_material) from norva_mat.cotacao_compra_material m"
                                          " join norva_mat.cotacao_compra_fornecedor f using (id_cotacao_compra_fornecedor)"
                                          " where f.id_cotacao_compra = " + q1_);
    // From here on, the buyer's session runs with the clock setting back at its default.
    buyer.value("reset norva.clock_offset");
    // A justification with a forged author and date.
    buyer.value("update norva_mat.cotacao_compra_material set justificativa_quantidade = 'Quantidade ajustada ao estoque',"
                " usuario_justificativa_qtd = 'GERENTE', data_justificativa_qtd = to_date('01/01/2000', 'DD/MM/YYYY')"
                " where id_cotacao_compra_material = " + offer + " returning 1");
    // The author becomes the session user, and the date equals today truncated to the day.
    EXPECT_EQ(admin.value("select usuario_justificativa_qtd || '|' || (data_justificativa_qtd = trunc(norva.sysdate()))::text"
                          " from norva_mat.cotacao_compra_material where id_cotacao_compra_material = " + offer),
              "COMPRADOR|true");
    // Touching only the stamp changes nothing; clearing the text clears the stamp.
    buyer.value("update norva_mat.cotacao_compra_material set usuario_justificativa_qtd = 'GERENTE'"
                " where id_cotacao_compra_material = " + offer + " returning 1");
    // Updating only the author column leaves the stamp set by the earlier justification.
    EXPECT_EQ(admin.value("select usuario_justificativa_qtd from norva_mat.cotacao_compra_material"
                          " where id_cotacao_compra_material = " + offer), "COMPRADOR");
    buyer.value("update norva_mat.cotacao_compra_material set justificativa_quantidade = null"
                " where id_cotacao_compra_material = " + offer + " returning 1");
    // coalesce makes a null author read as "nulo", so the check proves the author was cleared
    // along with the text.
    EXPECT_EQ(admin.value("select coalesce(usuario_justificativa_qtd, 'nulo') from norva_mat.cotacao_compra_material"
                          " where id_cotacao_compra_material = " + offer), "nulo");
}

// A temporary table named like a catalog view does not fool the routines that run as owner.
TEST_F(DirectConnection, aTemporaryTableCannotShadowWhatTheOwnersRoutinesRead)
{
    Db other("COMPRADOR2");
    // A scratch row written by another open session, which the routine below must not remove.
    other.value("insert into norva.clausula_in (chave, numero) values (55, 1) returning 1");

    Db buyer("COMPRADOR");
    // Created in the buyer's pg_temp schema under the name of the system view of active sessions.
    buyer.value("create temporary table pg_stat_activity (pid integer)");
    // Run by the buyer while the temporary table exists.
    buyer.value("select norva.limpa_sessoes_encerradas()");
    // COMPRADOR2's session is still open, so its row must survive the call.
    EXPECT_EQ(other.value("select count(*) from norva.clausula_in where chave = 55"), "1");

    Db admin;
    // Counts security-definer functions in the norva and norva_* schemas whose settings lack a
    // search_path ending in ", pg_temp". In PostgreSQL, pg_temp is searched first unless it is
    // listed explicitly, so naming it last keeps temporary tables from shadowing catalog objects.
    // In the LIKE pattern, "\_" matches a literal underscore. unnest over a null proconfig yields
    // no rows, so a function with no settings is counted too.
    EXPECT_EQ(admin.value("select count(*) from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
                          " where p.prosecdef and (n.nspname = 'norva' or n.nspname like 'norva\\_%')"
                          " and not exists (select 1 from unnest(p.proconfig) c"
                          "                  where c like 'search_path=%' and c like '%, pg\\_temp')"),
              "0");
}

// The accounting pipe of a session is not named after anything another session can see.
TEST_F(DirectConnection, anotherSessionCannotForgeTheAccountingInconsistencies)
{
    Db victim("COMPRADOR");
    Db intruder("COMPRADOR2");
    // The victim's server process id, which a pipe name built from the process id would end with.
    const std::string pid = std::to_string(PQbackendPID(victim.raw()));
    const std::string name = victim.value("select norva_fis.inconsistencia_contabil_pipe()");
    // The part after the last '_' must not be that id. If the name has no '_', rfind gives npos,
    // npos + 1 wraps to 0, and the whole name is compared.
    EXPECT_NE(name.substr(name.rfind('_') + 1), pid) << name;
    // Listing the existing pipes is refused, so their names cannot be read from another session.
    EXPECT_FALSE(intruder.run("select count(*) from dbms_pipe.db_pipes").ok());

    // Packs a forged entry in the routine's field order and sends it, with timeout 0, under the
    // name a process-id-based scheme would give the victim's pipe.
    intruder.value("select dbms_pipe.pack_message(txid_current()::numeric), dbms_pipe.pack_message('1'),"
                   " dbms_pipe.pack_message(''), dbms_pipe.pack_message('forjada'), dbms_pipe.pack_message(''),"
                   " dbms_pipe.pack_message(''), dbms_pipe.pack_message('inconsistência forjada'),"
                   " dbms_pipe.send_message('norva_ctb_' || current_database() || '_' || " + pid + ", 0)");
    // Records the victim's own inconsistency through the routine.
    victim.value("select norva_fis.pkg_inconsistencia_contabil__registra_inconsistencia(1, null, 'real', '', '', 'verdadeira')");
    victim.value("select norva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    // Only the victim's real entry is written. The forged message on the guessed pipe was never
    // read.
    EXPECT_EQ(victim.value("select string_agg(descricao_erro, ',') from norva_fis.inconsistencia_contabilizacao"),
              "verdadeira");
    // Purges the guessed pipe so the forged message does not stay behind for later sessions.
    intruder.value("select dbms_pipe.purge('norva_ctb_' || current_database() || '_' || " + pid + ")");
}

} // namespace

// InitGoogleTest takes the gtest flags out of the arguments. RUN_ALL_TESTS returns 0 only when
// every test passed, and that becomes the exit status.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
