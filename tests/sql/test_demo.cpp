// The demo company group: every situation of the quotation list is there, its figures and keys
// agree with each other the way the screens and routines read them, the default buyer can log
// in and work, and `norva-db demo --scale N` multiplies the volumes.

#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::optional<std::string>>;

// One database session; every statement must succeed.
class Db {
public:
    // Takes ownership of the connection and closes it in the destructor. The capture-less lambda
    // converts to a plain function pointer and drops every server notice, such as those from "drop
    // database if exists", so they stay out of the test output.
    explicit Db(PGconn* conn) : conn_(conn) { PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr); }
    // Opens the test database through the support helper; the tests that use this run against the
    // demo template data.
    Db() : Db(norva::test::openRawConnection()) {}
    ~Db() { PQfinish(conn_); }
    // Copying is disabled because each copy would call PQfinish on the same connection in its
    // destructor.
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs one statement and returns each result row, with SQL NULL kept as nullopt so it differs
    // from an empty string. A failed statement records a non-fatal gtest failure and returns no
    // rows, so the test keeps running and reports later checks too.
    std::vector<Row> rows(const std::string& sql)
    {
        PGresult* r = PQexec(conn_, sql.c_str());
        std::vector<Row> out;
        const auto st = PQresultStatus(r);
        // COMMAND_OK covers statements without rows, such as begin, rollback, update and set role.
        // TUPLES_OK covers selects. Any other status counts as a failure.
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            ADD_FAILURE() << sql << "\n" << PQresultErrorMessage(r);
        } else {
            for (int i = 0; i < PQntuples(r); ++i) {
                Row row;
                for (int j = 0; j < PQnfields(r); ++j)
                    row.push_back(PQgetisnull(r, i, j) ? std::nullopt : std::optional<std::string>(PQgetvalue(r, i, j)));
                out.push_back(std::move(row));
            }
        }
        // The result is freed on both paths, including after a failure.
        PQclear(r);
        return out;
    }

    // Gives the first column of the first row as text. It gives "<null>" when there is no row, no
    // column, or an SQL NULL, so string comparisons against a count or a name fail visibly instead
    // of crashing.
    std::string value(const std::string& sql)
    {
        const auto r = rows(sql);
        return r.empty() || r[0].empty() || !r[0][0] ? "<null>" : *r[0][0];
    }

    // Rows of a query that lists offenders: a consistency rule holds when it returns none.
    void expectNone(const std::string& rule, const std::string& sql)
    {
        // Only the first five offending rows are printed, each value followed by a space. The
        // message still reports the full count.
        const auto r = rows(sql);
        std::string shown;
        for (size_t i = 0; i < r.size() && i < 5; ++i) {
            shown += "\n  ";
            for (const auto& v : r[i])
                shown += (v ? *v : "<null>") + " ";
        }
        EXPECT_TRUE(r.empty()) << rule << ": " << r.size() << " offending row(s)" << shown;
    }

private:
    PGconn* conn_;
};

// --- documents -------------------------------------------------------------------------------

bool validCnpj(const std::string& d)
{
    // Accepts only exactly 14 bare digits. A formatted document with dots, slash or dash, or a
    // NULL read as "", is rejected.
    if (d.size() != 14 || d.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Computes one check digit from the weighted sum of the first n digits: a remainder of 0 or 1
    // gives 0, any other remainder r gives 11 - r.
    auto digit = [&](int n, const std::vector<int>& w) {
        int s = 0;
        for (int i = 0; i < n; ++i)
            s += (d[i] - '0') * w[i];
        const int r = s % 11;
        return r < 2 ? 0 : 11 - r;
    };
    // The first check digit uses the 12 base digits; the second also weighs the first check digit.
    // For 11222333000181, the first sum is 102, 102 % 11 = 3, and 11 - 3 = 8. The second sum is
    // 120, 120 % 11 = 10, and 11 - 10 = 1. Both match the last two digits.
    return digit(12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == d[12] - '0'
        && digit(13, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == d[13] - '0';
}

// Checks a personal document of exactly 11 bare digits by the same mod-11 rule, with weights that
// fall to 2.
bool validCpf(const std::string& d)
{
    if (d.size() != 11 || d.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The weights run from n + 1 down to 2: 10..2 for the first check digit and 11..2 for the
    // second. For 52998224725, the sums are 295 (remainder 9, digit 2) and 347 (remainder 6, digit
    // 5).
    auto digit = [&](int n) {
        int s = 0;
        for (int i = 0; i < n; ++i)
            s += (d[i] - '0') * (n + 1 - i);
        const int r = s % 11;
        return r < 2 ? 0 : 11 - r;
    };
    return digit(9) == d[9] - '0' && digit(10) == d[10] - '0';
}

// Each rejected case is its valid neighbour with only the last check digit changed. This shows the
// second digit is really compared.
TEST(DocumentCheckDigits, knownDocuments)
{
    EXPECT_TRUE(validCnpj("11222333000181"));
    EXPECT_FALSE(validCnpj("11222333000182"));
    EXPECT_TRUE(validCpf("52998224725"));
    EXPECT_FALSE(validCpf("52998224724"));
}

// --- the demo as the template holds it ---------------------------------------------------------

// The demo places its dates around the day it was loaded, and a template lives for days: the
// checks read the database with the server clock of the load (norva.clock_offset).
class DemoData : public ::testing::Test {
protected:
    // The database member is already connected when the body runs. The setting is made with
    // is_local false, so it lasts for the whole session. Gtest builds a new fixture, and so a new
    // connection, for every test.
    DemoData()
    {
        db.rows("select set_config('norva.clock_offset', ((select loaded_at from public.norva_demo) - clock_timestamp())::text, false)");
    }
    // A fresh session per test, so one test's settings or open transaction never carry into
    // another.
    Db db;
};

// Counts demo processes per situation code among those opened in the last 30 days by the loaded
// clock. The inner joins drop any process the list could not show.
TEST_F(DemoData, everySituationOfTheListIsPresent)
{
    // The list shows a process only with its quotation, delivery place and creator (all_users).
    const auto r = db.rows(R"sql(
        select norva_mat.codigo_situacao_compra(p.ano_processo, p.numero_processo) as codigo, count(*)
          from norva_mat.processo_compra p
          join norva_mat.cotacao_compra c on c.ano_processo = p.ano_processo and c.numero_processo = p.numero_processo
          join norva_mat.local_entrega l on l.sequencial_local_entrega = p.sequencial_local_entrega
          join all_users u on u.username = p.codigo_usuario
         where p.data_abertura between trunc(norva.sysdate()) - 30 and trunc(norva.sysdate())
         group by 1 order by 1)sql");
    // A situation with no row is read through operator[] as 0, so its EXPECT_GE fails with the
    // code named.
    std::map<int, int> perCode;
    // Rows with a NULL code are skipped here. Their absence over all processes is checked
    // separately below.
    for (const auto& row : r)
        if (row[0])
            perCode[std::stoi(*row[0])] = std::stoi(*row[1]);
    for (int code = 1; code <= 9; ++code)
        EXPECT_GE(perCode[code], 1) << "no demo process in situation " << code << " within the list's default period";
    // Runs over every process, not only the listed period: each process must have a situation
    // code.
    EXPECT_EQ(db.value("select count(*) from norva_mat.processo_compra"
                       " where norva_mat.codigo_situacao_compra(ano_processo, numero_processo) is null"),
              "0");
}

// Classifies each quotation that has no order yet by how many participants closed their offer. The
// distinct colours are then joined in alphabetical order.
TEST_F(DemoData, openQuotationsShowEveryProgressColour)
{
    // Red (nobody closed), yellow (some closed), green (all closed) among processes without orders.
    const auto cores = db.value(R"sql(
        select string_agg(distinct cor, ',' order by cor) from (
          select case when coalesce(sum(cf.encerrada), 0) = 0 then 'vermelho'
                      when sum(cf.encerrada) = count(cf.id_cotacao_compra_fornecedor) then 'verde'
                      else 'amarelo' end as cor
            from norva_mat.cotacao_compra c
            left join norva_mat.cotacao_compra_fornecedor cf on cf.id_cotacao_compra = c.id_cotacao_compra
           where not exists (select 1 from norva_mat.ordem_compra o
                              where o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo)
           group by c.id_cotacao_compra) x)sql");
    // A quotation with no participants sums to NULL, which becomes 0 and counts as red. "verde"
    // needs the closed count to equal the participant count.
    EXPECT_EQ(cores, "amarelo,verde,vermelho");
}

TEST_F(DemoData, volumesOfScaleOne)
{
    // At least two companies need a logo; the other thresholds are the minimum sizes of the
    // scale-one demo.
    EXPECT_GE(std::stoi(db.value("select count(*) from norva_fis.empresa where logotipo is not null")), 2);
    EXPECT_GE(std::stoi(db.value("select count(*) from norva_mat.fornecedor")), 30);
    EXPECT_GE(std::stoi(db.value("select count(*) from norva_mat.material")), 200);
    EXPECT_GE(std::stoi(db.value("select count(distinct tipo_mail) from norva_ven.entidade_email e"
                                 " join norva_mat.fornecedor f on f.id_entidade = e.id_entidade")), 4);
    // Approved requests that the quotation's request dialog offers, of both kinds, some with files.
    const auto pendentes = db.rows(R"sql(
        select s.tipo, count(*), count(*) filter (where exists (
                 select 1 from norva_mat.solicitacao_compra_anexos a
                  where a.ano_solicitacao = s.ano_solicitacao and a.numero_solicitacao = s.numero_solicitacao))
          from norva_mat.solicitacao_compra s
         where s.aprovado = 'S' and s.forma = 1 and s.data_baixa is null and s.numero_processo is null
         group by s.tipo order by s.tipo)sql");
    // Grouping by kind gives one row per kind. ASSERT stops here so the loop below never reads a
    // missing kind.
    ASSERT_EQ(pendentes.size(), 2u);
    for (const auto& row : pendentes) {
        // Column 1 is all pending requests of the kind; column 2 is those with at least one
        // attachment.
        EXPECT_GE(std::stoi(*row[1]), 5) << "pending requests of kind " << *row[0];
        EXPECT_GE(std::stoi(*row[2]), 1) << "pending requests with files of kind " << *row[0];
    }
    // Exactly one delivery place may be the default, not merely at least one.
    EXPECT_EQ(db.value("select count(*) from norva_mat.local_entrega where local_default = 1"), "1");
    // A contract counts only while active, not written off, and valid on or after today by the
    // loaded clock.
    EXPECT_GE(std::stoi(db.value("select count(*) from norva_mat.contrato_fornecedor"
                                 " where situacao = 'A' and data_baixa is null and data_validade >= trunc(norva.sysdate())")),
              1);
    // Both an unidentified and an identified payable credit must exist, so both states of the
    // credit screens have data.
    EXPECT_GE(std::stoi(db.value("select count(*) from norva_fin.credito_pagar where data_identificacao is null")), 1);
    EXPECT_GE(std::stoi(db.value("select count(*) from norva_fin.credito_pagar where data_identificacao is not null")), 1);
}

// Every company, supplier and natural-person entity must carry a document that passes the check
// digits. A NULL document is read as "" and fails.
TEST_F(DemoData, companiesAndSuppliersCarryValidDocuments)
{
    for (const auto& row : db.rows("select razao_social, cnpj from norva_fis.empresa"))
        EXPECT_TRUE(validCnpj(row[1].value_or(""))) << *row[0] << " " << row[1].value_or("<null>");
    for (const auto& row : db.rows("select razao_social, tipo_pessoa, cgc from norva_mat.fornecedor")) {
        const std::string doc = row[2].value_or("");
        // A supplier of person type "J" needs a 14-digit company document; any other type is
        // checked as an 11-digit personal one.
        EXPECT_TRUE(*row[1] == "J" ? validCnpj(doc) : validCpf(doc)) << *row[0] << " " << doc;
    }
    for (const auto& row : db.rows("select nome, cnpj_cpf from norva_ven.entidade where tipo_pessoa = 'F'"))
        EXPECT_TRUE(validCpf(row[1].value_or(""))) << *row[0];
}

// Rebuilds each order's total: item totals rounded one by one, plus IPI and ICMS rounded per item,
// plus ICMS-ST, freight and surcharge, minus discount, then rounded to cents. An item of 3 at
// 10.00 with 5% IPI adds 1.50 of IPI. The IPI sum must also match the order's own field. The
// lateral aggregate returns one row even for an order without items, whose NULL total then counts
// as different.
TEST_F(DemoData, ordersAgreeWithTheirItemsAndInstalments)
{
    // The order total as the closing dialog and the release check compute it.
    db.expectNone("order total differs from its items, taxes, freight, discount and surcharge", R"sql(
        select o.ano_ordem_compra, o.numero_ordem_compra, o.valor_total, t.total
          from norva_mat.ordem_compra o
          cross join lateral (
            select round(sum(round(ic.valor_total, 2))
                         + sum(round(ic.quantidade * ic.valor_unitario * ic.percentual_ipi / 100, 2))
                         + sum(round(ic.quantidade * ic.valor_unitario * ic.percentual_icms / 100, 2))
                         + sum(ic.valor_icms_st) + o.frete - o.valor_descontos + o.valor_acrescimos, 2) as total,
                   sum(round(ic.quantidade * ic.valor_unitario * ic.percentual_ipi / 100, 2)) as ipi
              from norva_mat.item_compra ic
             where ic.ano_ordem_compra = o.ano_ordem_compra and ic.numero_ordem_compra = o.numero_ordem_compra) t
         where t.total is distinct from o.valor_total
            or t.ipi is distinct from o.ipi)sql");
    // Instalments are tied to an order through its process and supplier, and only orders with a
    // process are checked. The -1 fallback makes an order with no instalments at all an offender.
    db.expectNone("instalments do not add up to the order total", R"sql(
        select o.ano_ordem_compra, o.numero_ordem_compra, o.valor_total, sum(pc.valor_parcela)
          from norva_mat.ordem_compra o
          left join norva_mat.pagamento_compra pc
            on pc.ano_processo = o.ano_processo and pc.numero_processo = o.numero_processo
           and pc.codigo_fornecedor = o.codigo_fornecedor
         where o.numero_processo is not null
         group by o.ano_ordem_compra, o.numero_ordem_compra, o.valor_total
        having coalesce(sum(pc.valor_parcela), -1) <> o.valor_total)sql");
    // Left joins keep items whose offer link is broken. There, vencedor is NULL and "is distinct
    // from 1" reports them.
    db.expectNone("order item does not come from a winning offer of its supplier in its process", R"sql(
        select ic.id_item_compra
          from norva_mat.item_compra ic
          join norva_mat.ordem_compra o on o.ano_ordem_compra = ic.ano_ordem_compra and o.numero_ordem_compra = ic.numero_ordem_compra
          left join norva_mat.cotacao_compra_material cm on cm.id_cotacao_compra_material = ic.id_cotacao_compra_material
          left join norva_mat.cotacao_compra_fornecedor cf on cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
          left join norva_mat.cotacao_compra c on c.id_cotacao_compra = cf.id_cotacao_compra
         where o.numero_processo is not null and (cm.vencedor is distinct from 1 or cf.codigo_fornecedor <> o.codigo_fornecedor
            or c.ano_processo <> o.ano_processo or c.numero_processo <> o.numero_processo
            or cm.codigo_material <> ic.codigo_material))sql");
    // Only requests of processes that already have an order are checked. "is distinct from" also
    // reports a request with no order item, whose joined columns are NULL.
    db.expectNone("request of a closed purchase does not point at an order item of its material and process", R"sql(
        select s.ano_solicitacao, s.numero_solicitacao
          from norva_mat.solicitacao_compra s
          left join norva_mat.item_compra ic on ic.id_item_compra = s.id_item_compra
          left join norva_mat.ordem_compra o on o.ano_ordem_compra = ic.ano_ordem_compra and o.numero_ordem_compra = ic.numero_ordem_compra
         where exists (select 1 from norva_mat.ordem_compra x
                        where x.ano_processo = s.ano_processo and x.numero_processo = s.numero_processo)
           and (ic.codigo_material is distinct from s.codigo_material
                or o.ano_processo is distinct from s.ano_processo or o.numero_processo is distinct from s.numero_processo))sql");
    // A condition with no parcels sums to NULL, coalesces to 0 and is reported.
    db.expectNone("payment condition whose parcels do not add up to 100%", R"sql(
        select c.id_condicao_pagamento_compra, sum(i.percentual_pagamento)
          from norva_mat.condicao_pagamento_compra c
          left join norva_mat.condicao_pagamento_compra_item i on i.id_condicao_pagamento_compra = c.id_condicao_pagamento_compra
         group by 1 having coalesce(sum(i.percentual_pagamento), 0) <> 100)sql");
}

// Only offers with some positive unit price are checked, so unpriced offers are left out. A
// surcharge or discount of type "P" is a percentage of the items' sum; any other type is an
// amount. For freight 10, items 200, a 5% surcharge and a discount of 3, the total is 217.00.
TEST_F(DemoData, offersAgreeWithTheirItemsAndStage)
{
    // The offer total as the participant panel recomputes it.
    db.expectNone("offer total differs from freight + items + surcharge - discount", R"sql(
        select cf.id_cotacao_compra_fornecedor, cf.valor_total, t.itens
          from norva_mat.cotacao_compra_fornecedor cf
          cross join lateral (select coalesce(sum(cm.valor_total), 0) as itens, max(cm.valor_unitario) as preco
                                from norva_mat.cotacao_compra_material cm
                               where cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor) t
         where t.preco > 0
           and round(cf.valor_frete + t.itens
                     + case when cf.tipo_acrescimo = 'P' then cf.acrescimo / 100 * t.itens else cf.acrescimo end
                     - case when cf.tipo_desconto = 'P' then cf.desconto / 100 * t.itens else cf.desconto end, 2)
               <> cf.valor_total)sql");
    // Reports an open participant in any quotation where some item, of any participant, is already
    // marked as winner.
    db.expectNone("winner flag in a quotation whose participants are not all closed", R"sql(
        select cf.id_cotacao_compra
          from norva_mat.cotacao_compra_fornecedor cf
         where cf.encerrada = 0
           and exists (select 1 from norva_mat.cotacao_compra_material cm
                         join norva_mat.cotacao_compra_fornecedor x on x.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
                        where x.id_cotacao_compra = cf.id_cotacao_compra and cm.vencedor = 1))sql");
    // The check compares the highest position with the participant count, and the lowest position
    // with 1.
    db.expectNone("participant positions are not 1..n", R"sql(
        select id_cotacao_compra from norva_mat.cotacao_compra_fornecedor
         group by id_cotacao_compra having max(ordem) <> count(*) or min(ordem) <> 1)sql");
    // Every offered material must match a request of the same material in the quotation's process.
    db.expectNone("offered item without a request of its material in the process", R"sql(
        select cm.id_cotacao_compra_material
          from norva_mat.cotacao_compra_material cm
          join norva_mat.cotacao_compra_fornecedor cf on cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
          join norva_mat.cotacao_compra c on c.id_cotacao_compra = cf.id_cotacao_compra
         where not exists (select 1 from norva_mat.solicitacao_compra s
                            where s.ano_processo = c.ano_processo and s.numero_processo = c.numero_processo
                              and s.codigo_material = cm.codigo_material))sql");
}

// Counting distinct values of "type is null" gives 2 exactly when tracked and untracked materials
// share one process.
TEST_F(DemoData, processesObeyTheirCompanysRules)
{
    // Where BRC applies, a quotation is all tracked or all untracked and its participants are
    // homologated in force for the tracked types.
    db.expectNone("quotation mixes tracked and untracked items under BRC", R"sql(
        select p.ano_processo, p.numero_processo
          from norva_mat.processo_compra p
          join norva_mat.parametro_materiais pm on pm.codigo_empresa = p.codigo_empresa and pm.utiliza_normativa_brc = 1
          join norva_mat.solicitacao_compra s on s.ano_processo = p.ano_processo and s.numero_processo = p.numero_processo
          join norva_mat.material m on m.codigo_material = s.codigo_material
         group by 1, 2 having count(distinct (m.id_tipo_material_brc is null)) > 1)sql");
    // For each tracked type among the process's materials, every participant needs a homologation
    // in the VIGENTE situation that covers that type.
    db.expectNone("participant not homologated for a tracked type under BRC", R"sql(
        select cf.id_cotacao_compra, cf.codigo_fornecedor, m.id_tipo_material_brc
          from norva_mat.cotacao_compra_fornecedor cf
          join norva_mat.cotacao_compra c on c.id_cotacao_compra = cf.id_cotacao_compra
          join norva_mat.processo_compra p on p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo
          join norva_mat.parametro_materiais pm on pm.codigo_empresa = p.codigo_empresa and pm.utiliza_normativa_brc = 1
          join norva_mat.solicitacao_compra s on s.ano_processo = p.ano_processo and s.numero_processo = p.numero_processo
          join norva_mat.material m on m.codigo_material = s.codigo_material and m.id_tipo_material_brc is not null
         where not exists (select 1 from norva_mat.v_brc_homolog_forncedor h
                             join norva_mat.brc_homolog_fornec_material hm on hm.id_homolog_fornecedor = h.id_homolog_fornecedor
                            where h.codigo_fornecedor = cf.codigo_fornecedor and h.descricao_situacao = 'VIGENTE'
                              and hm.id_tipo_material_brc = m.id_tipo_material_brc))sql");
    // Where approval levels apply, one process holds one kind of request under one rule.
    db.expectNone("process mixes request kinds or approval rules under approval levels", R"sql(
        select p.ano_processo, p.numero_processo
          from norva_mat.processo_compra p
          join norva_mat.parametro_materiais pm on pm.codigo_empresa = p.codigo_empresa and pm.ativar_alcadas_compras = 1
          join norva_mat.solicitacao_compra s on s.ano_processo = p.ano_processo and s.numero_processo = p.numero_processo
          join norva_mat.material m on m.codigo_material = s.codigo_material
         group by 1, 2
        having count(distinct s.tipo) > 1
            or (min(s.tipo) = 1 and count(distinct (m.codigo_familia, m.codigo_grupo)) > 1)
            or (min(s.tipo) = 2 and count(distinct s.codigo_objeto_custo_orcamento) > 1))sql");
    // The left joins inside the subquery only find a matching group or cost row. The filter then
    // demands the one that fits the request's kind: a group for kind 1, a cost object for kind 2.
    db.expectNone("request in a process without an approval rule under approval levels", R"sql(
        select s.ano_solicitacao, s.numero_solicitacao
          from norva_mat.solicitacao_compra s
          join norva_mat.parametro_materiais pm on pm.codigo_empresa = s.codigo_empresa and pm.ativar_alcadas_compras = 1
          join norva_mat.material m on m.codigo_material = s.codigo_material
         where s.numero_processo is not null
           and not exists (
                 select 1 from norva_ger.alcada_wf w
                   left join norva_ger.alcada_wf_grupo g on g.id_alcada_wf = w.id_alcada_wf
                        and g.codigo_familia = m.codigo_familia and g.codigo_grupo = m.codigo_grupo
                   left join norva_ger.alcada_wf_custo o on o.id_alcada_wf = w.id_alcada_wf
                        and o.codigo_objeto_custo = s.codigo_objeto_custo_orcamento
                  where w.codigo_empresa = s.codigo_empresa
                    and ((s.tipo = 1 and g.id_alcada_wf_grupo is not null)
                         or (s.tipo = 2 and o.id_alcada_wf_custo is not null))))sql");
    // Every participant's supplier must be active ("A") and its entity active (1).
    db.expectNone("participant blocked or with an inactive entity", R"sql(
        select cf.codigo_fornecedor
          from norva_mat.cotacao_compra_fornecedor cf
          join norva_mat.fornecedor f on f.codigo_fornecedor = cf.codigo_fornecedor
          join norva_ven.entidade e on e.id_entidade = f.id_entidade
         where f.situacao <> 'A' or e.ativa <> 1)sql");
}

TEST_F(DemoData, receiptsAndCreditsAgree)
{
    // A received quantity must not exceed the ordered one. Any receipt also needs at least one
    // delivery record for its order.
    db.expectNone("received quantity above the ordered one, or received without a delivery", R"sql(
        select ic.id_item_compra
          from norva_mat.item_compra ic
         where ic.quantidade_recebida > ic.quantidade
            or (ic.quantidade_recebida > 0
                and not exists (select 1 from norva_mat.ordem_compra_entregue e
                                 where e.ano_ordem_compra = ic.ano_ordem_compra
                                   and e.numero_ordem_compra = ic.numero_ordem_compra)))sql");
    // For items of delivered orders, the note lines of the same material are summed over all notes
    // linked to the order. An item without note lines counts 0 and must then have nothing
    // received.
    db.expectNone("delivery note quantities differ from the order's received quantities", R"sql(
        select ic.id_item_compra, ic.quantidade_recebida, sum(it.quantidade)
          from norva_mat.item_compra ic
          join norva_mat.ordem_compra_entregue e
            on e.ano_ordem_compra = ic.ano_ordem_compra and e.numero_ordem_compra = ic.numero_ordem_compra
          left join norva_mat.item_entrada it
            on it.sequencial_nota_entrada = e.sequencial_nota_entrada and it.codigo_material = ic.codigo_material
         group by ic.id_item_compra, ic.quantidade_recebida
        having coalesce(sum(it.quantidade), 0) <> ic.quantidade_recebida)sql");
    // The payable titles of an entry note are found by supplier, company, emission date and a
    // number made of the note number plus "-" and a suffix, such as "123-1" and "123-2" for note
    // 123. Their values must sum to the note's item total.
    db.expectNone("titles of an entry note do not add up to the note", R"sql(
        select n.sequencial_nota_entrada
          from norva_mat.nota_entrada n
          join lateral (select sum(valor_total) as total from norva_mat.item_entrada i
                         where i.sequencial_nota_entrada = n.sequencial_nota_entrada) i on true
          left join norva_fin.titulo_pagar t
            on t.codigo_fornecedor = n.codigo_fornecedor and t.codigo_empresa = n.codigo_empresa
           and t.numero_titulo like n.nota_entrada || '-%' and t.data_emissao = n.data_emissao
         group by n.sequencial_nota_entrada, i.total
        having coalesce(sum(t.valor), 0) <> i.total)sql");
    // Identified exactly when the payments made with the credit reach its value (to the cent).
    db.expectNone("credit identification disagrees with its payments", R"sql(
        select c.id_credito_pagar, c.valor, sum(f.valor_liquido), c.data_identificacao
          from norva_fin.credito_pagar c
          left join norva_fin.credito_pagar_identificado ci on ci.id_credito_pagar = c.id_credito_pagar
          left join norva_fin.pagamento_fatura f on f.id_pagamento_fatura = ci.id_pagamento_fatura
         group by c.id_credito_pagar, c.valor, c.data_identificacao
        having (c.data_identificacao is not null) <> (coalesce(sum(f.valor_liquido), 0) = c.valor)
            or coalesce(sum(f.valor_liquido), 0) > c.valor)sql");
    // The open value comes from the database routine. A written-off title must have nothing left
    // open, and a title with nothing open must be written off.
    db.expectNone("paid title whose payments differ from its value, or open title paid in full", R"sql(
        select t.sequencial_titulo_pagar
          from norva_fin.titulo_pagar t
         where (t.data_baixa is not null) <> (norva_fin.pkg_titulo_pagar__valor_aberto(t.sequencial_titulo_pagar) <= 0))sql");
}

// The regular expression takes the quoted sequence name out of defaults of the form
// nextval('name'::regclass). Only ordinary tables in the norva schemas are read.
TEST_F(DemoData, keySequencesLieAheadOfTheDemoKeys)
{
    // Every sequence that serves as a column default hands out a free key next.
    const auto defaults = db.rows(R"sql(
        select format('%I.%I', n.nspname, c.relname), format('%I', a.attname),
               substring(pg_get_expr(ad.adbin, ad.adrelid) from 'nextval\(''([^'']+)''')
          from pg_attrdef ad
          join pg_class c on c.oid = ad.adrelid
          join pg_namespace n on n.oid = c.relnamespace
          join pg_attribute a on a.attrelid = ad.adrelid and a.attnum = ad.adnum
         where n.nspname like 'norva%' and c.relkind = 'r' and pg_get_expr(ad.adbin, ad.adrelid) like 'nextval(%')sql");
    // Guards against an empty catalogue query, which would let the loop pass without checking
    // anything.
    ASSERT_FALSE(defaults.empty());
    for (const auto& d : defaults) {
        // Column and table names come from format with %I, so they are already quoted for the SQL
        // built here. stoll is used because keys may exceed int.
        const std::string maior = db.value("select coalesce(max(" + *d[1] + "), 0) from " + *d[0]);
        // Both names are compared as regclass, so quoting and schema differences between the two
        // spellings do not matter. An unused sequence has no last_value and counts as 0.
        const std::string ultimo = db.value("select coalesce(last_value, 0) from pg_sequences where format('%I.%I',"
                                            " schemaname, sequencename)::regclass = '" + *d[2] + "'::regclass");
        EXPECT_LE(std::stoll(maior), std::stoll(ultimo)) << *d[0] << "." << *d[1] << " (" << *d[2] << ")";
    }
}

TEST_F(DemoData, listFiguresAgreeWithTheReferenceRoutines)
{
    // The list reads each process's situation, orders, progress and contract figures from set
    // functions; they must give what the per-process routine and subqueries give, on every demo
    // process and on days that move sent orders from due to late and contracts out of force.
    // A sent order of a process is also rejected here, a combination the demo lacks, inside a
    // transaction that is rolled back.
    db.rows("begin");
    // Takes the sent order with a process that has the lowest number, and makes it unapproved and
    // not written off. This adds the rejected-after-sending case to the data the routines read.
    db.rows(R"sql(
        update norva_mat.ordem_compra o set aprovado = 'N', data_baixa = null
         where o.numero_ordem_compra = (select min(x.numero_ordem_compra) from norva_mat.ordem_compra x
                                         where x.ano_processo is not null and x.enviada = 1))sql");
    // Offsets in days from the load moment. They move the reference day back before, onto and past
    // the demo dates, so due dates and contract validity fall on both sides.
    for (const char* dias : {"-40", "-10", "0", "3", "20", "45", "400"}) {
        // The offset is set with is_local false inside the transaction. PostgreSQL undoes SET on
        // rollback, so the fixture's offset is back after this test.
        db.rows(std::string("select set_config('norva.clock_offset', ((select loaded_at from public.norva_demo)"
                            " - clock_timestamp() + interval '") + dias + " days')::text, false)");
        // Compares the set function's code and order list with the per-process routines for each
        // process, on the shifted day.
        db.expectNone(std::string("situation or orders differ from the reference routines, day ") + dias, R"sql(
            select p.ano_processo, p.numero_processo, s.codigo_situacao_compra, s.ordem_compra
              from norva_mat.processo_compra p
             cross join lateral norva_mat.situacao_processo_compra(p.ano_processo, p.numero_processo, p.situacao,
                                                                   trunc(norva.sysdate())) s
             where s.codigo_situacao_compra is distinct from norva_mat.codigo_situacao_compra(p.ano_processo, p.numero_processo)
                or s.ordem_compra is distinct from norva_mat.pkg_cotacao_compra__concatena_ordem_compra(p.ano_processo, p.numero_processo))sql");
        // The row comparison with "is distinct from" treats NULLs as equal. The closed count goes
        // through nvl so that a quotation with no participants compares 0 with the subquery's
        // coalesced 0.
        db.expectNone(std::string("progress or contract figures differ from the list's subqueries, day ") + dias, R"sql(
            select c.id_cotacao_compra
              from norva_mat.cotacao_compra c
              join norva_mat.processo_compra p on p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo
             cross join lateral norva_mat.resumo_cotacao_compra(c.id_cotacao_compra, p.codigo_empresa, trunc(norva.sysdate())) f
             where (nvl(f.qtde_encerrada, 0), f.qtde_total, f.qtde_itens_cotacao, f.tem_contrato) is distinct from (
                   (select coalesce(sum(encerrada), 0) from norva_mat.cotacao_compra_fornecedor x where x.id_cotacao_compra = c.id_cotacao_compra),
                   (select count(*) from norva_mat.cotacao_compra_fornecedor x where x.id_cotacao_compra = c.id_cotacao_compra),
                   (select count(*) from norva_mat.cotacao_compra_fornecedor cf
                      join norva_mat.cotacao_compra_material cm on cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor
                     where cf.id_cotacao_compra = c.id_cotacao_compra),
                   (select count(*) from norva_mat.cotacao_compra_fornecedor cf
                      join norva_mat.cotacao_compra_material cm on cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor
                      join norva_mat.contrato_fornecedor_item ci on ci.id_contrato_fornecedor_item = cm.id_contrato_fornecedor_item
                      join norva_mat.contrato_fornecedor ct on ct.id_contrato_fornecedor = ci.id_contrato_fornecedor
                     where cf.id_cotacao_compra = c.id_cotacao_compra and ct.codigo_empresa = p.codigo_empresa
                       and ct.data_validade >= trunc(norva.sysdate()) and ct.situacao = 'A' and ct.data_baixa is null)))sql");
    }
    // The days above reach both sides of each comparison.
    EXPECT_GE(std::stoi(db.value("select count(distinct norva_mat.codigo_situacao_compra(ano_processo, numero_processo))"
                                 " from norva_mat.processo_compra")), 8);
    // Undoes the update and the clock offsets made since begin.
    db.rows("rollback");
}

// Not a fixture test, so no clock offset is set; only user, employee, companies and process
// visibility are checked.
TEST(DemoUsers, theDefaultBuyerCanWorkWithTheDemo)
{
    // The host logs in as COMPRADOR by default: an employee with a buyer's rights and companies.
    Db buyer(norva::test::openRawConnection("COMPRADOR"));
    // "user" is the session's current user, so this confirms the login role itself.
    EXPECT_EQ(buyer.value("select user"), "COMPRADOR");
    EXPECT_EQ(buyer.value("select nome from norva_rh.funcionario where username = user"), "MARIANA COSTA RIBEIRO");
    // Exactly three companies must be permitted to this buyer, not just some.
    EXPECT_EQ(buyer.value("select count(*) from norva.empresas_permitidas"), "3");
    // After the role switch the query runs with norva_user's privileges, so the count shows what
    // that role can see of company 1.
    buyer.rows("set role norva_user");
    EXPECT_GE(std::stoi(buyer.value("select count(*) from norva_mat.processo_compra p"
                                    " join all_users u on u.username = p.codigo_usuario where p.codigo_empresa = 1")),
              9);
}

// --- scale ------------------------------------------------------------------------------------

// The schema tool built beside the test programs (build/tools/norva-db), unless NORVA_DB_TOOL names it.
QString schemaTool()
{
    // A non-empty NORVA_DB_TOOL always wins, even if the file it names does not exist.
    const QString env = qEnvironmentVariable("NORVA_DB_TOOL");
    if (!env.isEmpty())
        return env;
    // Resolved from the test binary's directory, which needs the QCoreApplication made in main.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../tools/norva-db/norva-db");
}

// Runs the schema tool; its standard output.
std::string runSchemaTool(const QStringList& args)
{
    // Waits up to 600000 ms, ten minutes. A timeout, a crash or a non-zero exit is recorded as a
    // non-fatal failure together with the tool's stderr, and whatever stdout was written is still
    // returned.
    QProcess p;
    p.start(schemaTool(), args);
    const bool done = p.waitForFinished(600000);
    EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << args.join(' ').toStdString() << "\n" << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().trimmed().toStdString();
}

// Builds a scratch database with the demo at scale 2, in both date modes, and compares it with the
// scale-one test database.
TEST(DemoScale, scaleTwoDoublesTheVolumes)
{
    ASSERT_TRUE(QFileInfo(schemaTool()).isExecutable()) << "schema tool not found: " << schemaTool().toStdString();

    // The process id in the name keeps concurrent test runs on one cluster from dropping each
    // other's scratch database.
    const QString name = QStringLiteral("t_demo_scale_%1").arg(QCoreApplication::applicationPid());
    // Connects to the cluster's postgres database, because a database cannot be dropped from a
    // session connected to it.
    Db admin(PQconnectdb(norva::test::clusterConnInfo("postgres").toUtf8().constData()));

    const QString conninfo = norva::test::clusterConnInfo(name);
    // The copies spread back over the days before the first block, or (--all-in-period) stay in
    // the list's default period with it.
    for (const bool allInPeriod : {false, true}) {
        SCOPED_TRACE(allInPeriod ? "--all-in-period" : "spread");
        // "with (force)" ends any sessions still open on a leftover scratch database before
        // dropping it.
        admin.rows(("drop database if exists " + name + " with (force)").toStdString());
        runSchemaTool({"create", conninfo});
        QStringList demo{"demo", conninfo, "--scale", "2"};
        if (allInPeriod)
            demo << "--all-in-period";
        runSchemaTool(demo);

        // The scaled database is opened after the tool finishes; the default Db reads the
        // scale-one test database for the reference counts.
        Db scaled(PQconnectdb(conninfo.toUtf8().constData()));
        Db one;
        const std::vector<std::pair<std::string, std::string>> doubled = {
            {"processes", "select count(*) from norva_mat.processo_compra"},
            {"suppliers", "select count(*) from norva_mat.fornecedor"},
            {"requests", "select count(*) from norva_mat.solicitacao_compra where numero_processo is null"},
            {"receipts", "select count(*) from norva_mat.nota_entrada"},
            {"orders", "select count(*) from norva_mat.ordem_compra"},
            {"offered items", "select count(*) from norva_mat.cotacao_compra_material"},
            {"credits", "select count(*) from norva_fin.credito_pagar"},
        };
        // Each listed count must be exactly twice the scale-one count; the first mismatch names
        // the volume.
        for (const auto& [what, sql] : doubled)
            EXPECT_EQ(std::stoi(scaled.value(sql)), 2 * std::stoi(one.value(sql))) << what;
        // The tool records the scale it was run with in the demo row.
        EXPECT_EQ(scaled.value("select scale from public.norva_demo"), "2");
        // The same mix of situations, twice over.
        EXPECT_EQ(scaled.value("select string_agg(c::text, ',' order by cod) from (select norva_mat.codigo_situacao_compra("
                               "ano_processo, numero_processo) cod, count(*) c from norva_mat.processo_compra group by 1) x"),
                  "12,6,6,6,6,6,6,6,6");
        // Not the materials: the catalogue is the same.
        EXPECT_EQ(scaled.value("select count(*) from norva_mat.material"), one.value("select count(*) from norva_mat.material"));
        // Copies hang together: every process has its quotation, requests and (when closed) orders
        // of its own, and the screens' next numbers are free.
        scaled.expectNone("process of the copy without its own quotation", R"sql(
            select p.numero_processo from norva_mat.processo_compra p
             where not exists (select 1 from norva_mat.cotacao_compra c
                                where c.ano_processo = p.ano_processo and c.numero_processo = p.numero_processo)
                or not exists (select 1 from norva_mat.solicitacao_compra s
                                where s.ano_processo = p.ano_processo and s.numero_processo = p.numero_processo))sql");
        scaled.expectNone("order whose process or items are missing", R"sql(
            select o.numero_ordem_compra from norva_mat.ordem_compra o
             where (o.numero_processo is not null and not exists (select 1 from norva_mat.processo_compra p
                      where p.ano_processo = o.ano_processo and p.numero_processo = o.numero_processo))
                or not exists (select 1 from norva_mat.item_compra i
                                where i.ano_ordem_compra = o.ano_ordem_compra and i.numero_ordem_compra = o.numero_ordem_compra))sql");
        // Copies moved to other days keep the process year equal to the opening date's year.
        EXPECT_EQ(scaled.value("select count(*) from norva_mat.processo_compra where extract(year from data_abertura) <> ano_processo"),
                  "0");
        // nextval uses up one number in the scratch database, which is dropped later anyway. The
        // test only needs the next process number to lie beyond every existing one.
        EXPECT_GT(std::stoll(scaled.value("select nextval('norva_mat.sq_numero_processo_compra')")),
                  std::stoll(scaled.value("select max(numero_processo) from norva_mat.processo_compra")));
        // Counts processes opened before the list's 30-day default period by the loaded clock.
        const std::string foraDoPeriodo = scaled.value(
            "select count(*) from norva_mat.processo_compra where data_abertura < trunc(norva.sysdate()) - 30");
        // In spread mode the span of opening dates must be the scale-one span plus two days; a
        // 30-day span at scale one must become 32.
        if (allInPeriod)
            EXPECT_EQ(foraDoPeriodo, "0");
        else
            EXPECT_EQ(scaled.value("select max(data_abertura)::date - min(data_abertura)::date from norva_mat.processo_compra"),
                      one.value("select max(data_abertura)::date - min(data_abertura)::date + 2 from norva_mat.processo_compra"));
    }
    // The loop's connections were closed at the end of each pass; the force option covers any
    // other session left open.
    admin.rows(("drop database if exists " + name + " with (force)").toStdString());
}

// --- one large process ------------------------------------------------------------------------

// More participants and materials than the demo's catalogue holds: the missing suppliers and
// materials are made once, every offer is priced and open, and a second run gives the same
// content under new keys.
TEST(DemoLargeProcess, participantsTimesMaterialsPricedAndDeterministic)
{
    // 40 participants and 160 materials, larger than the demo catalogue offers, so the tool must
    // create suppliers and materials.
    constexpr int kP = 40, kM = 160;
    Db db;
    const int suppliersBefore = std::stoi(db.value("select count(*) from norva_mat.fornecedor"));
    const QString conninfo = norva::test::testConnInfo();
    // Runs against the shared test database, not a scratch copy. Its stdout is read as
    // "year/number quotation".
    const std::string first = runSchemaTool({"demo", conninfo, "--large-process", QString::number(kP), QString::number(kM)});
    // For an output "7/12 345", this gives year "7", number "12" and quotation "345". The ASSERT
    // stops before substr works on a missing separator.
    const auto slash = first.find('/'), blank = first.find(' ');
    ASSERT_TRUE(slash != std::string::npos && blank != std::string::npos) << first;
    const std::string ano = first.substr(0, slash), numero = first.substr(slash + 1, blank - slash - 1);
    const std::string cotacao = first.substr(blank + 1);

    // Expects "40 1 40 0": forty participants, positions from 1 to 40, and none closed.
    EXPECT_EQ(db.value("select count(*) || ' ' || min(ordem) || ' ' || max(ordem) || ' ' || sum(encerrada)"
                       " from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " + cotacao),
              std::to_string(kP) + " 1 " + std::to_string(kP) + " 0");
    // Expects "160 160 true": one approved request per material, with no material repeated.
    EXPECT_EQ(db.value("select count(distinct codigo_material) || ' ' || count(*) || ' ' || bool_and(aprovado = 'S')"
                       " from norva_mat.solicitacao_compra where ano_processo = " + ano + " and numero_processo = " + numero),
              std::to_string(kM) + " " + std::to_string(kM) + " true");
    // The left join keeps a participant with no items, and its count is then 0. Any item with a
    // zero or negative unit price is also reported.
    db.expectNone("participant without an item per material, or an unpriced item", R"sql(
        select cf.ordem from norva_mat.cotacao_compra_fornecedor cf
          left join norva_mat.cotacao_compra_material cm using (id_cotacao_compra_fornecedor)
         where cf.id_cotacao_compra = )sql" + cotacao + R"sql(
         group by cf.ordem having count(cm.*) <> )sql" + std::to_string(kM) + R"sql( or bool_or(cm.valor_unitario <= 0))sql");
    // The stored total of each offer must equal what the database's own offer-total function
    // computes for it.
    db.expectNone("offer total unlike the database's offer total", R"sql(
        select cf.ordem from norva_mat.cotacao_compra_fornecedor cf
         where cf.id_cotacao_compra = )sql" + cotacao + R"sql(
           and cf.valor_total is distinct from norva_mat.cotacao_oferta_total(cf.id_cotacao_compra_fornecedor))sql");
    // Situation code 1 is expected while nobody has closed.
    EXPECT_EQ(db.value("select norva_mat.codigo_situacao_compra(" + ano + ", " + numero + ")"), "1");
    // One supplier beyond the participants is ready to join.
    EXPECT_GT(std::stoi(db.value("select count(*) from norva_mat.fornecedor f join norva_ven.entidade e using (id_entidade)"
                                 " where f.situacao = 'A' and e.ativa = 1")), kP);
    EXPECT_GT(std::stoi(db.value("select count(*) from norva_mat.fornecedor")), suppliersBefore);

    // Same content again, without making further suppliers or materials.
    const std::string catalogue = "select count(*) || '/' || (select count(*) from norva_mat.material) from norva_mat.fornecedor";
    const std::string made = db.value(catalogue);
    const std::string second = runSchemaTool({"demo", conninfo, "--large-process", QString::number(kP), QString::number(kM)});
    // The second run must report a different process or quotation, showing it made new keys
    // instead of reusing the first.
    ASSERT_NE(second, first);
    // Unchanged counts show the second run reused the suppliers and materials made by the first.
    EXPECT_EQ(db.value(catalogue), made);
    // Hashes the ordered offer content, with position, supplier, terms and each material's
    // quantity and prices, but no generated ids. Equal hashes mean equal content under different
    // keys.
    const auto content = [&](const std::string& id) {
        return db.value("select md5(string_agg(concat_ws(',', cf.ordem, cf.codigo_fornecedor, cf.prazo_entrega, cf.tipo_frete,"
                        " cf.desconto, cf.valor_total, cm.codigo_material, cm.quantidade, cm.valor_unitario, cm.valor_total),"
                        " ';' order by cf.ordem, cm.codigo_material))"
                        " from norva_mat.cotacao_compra_fornecedor cf join norva_mat.cotacao_compra_material cm"
                        " using (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + id);
    };
    EXPECT_EQ(content(second.substr(second.find(' ') + 1)), content(cotacao));
}

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the tool's path or the process id are read; gtest
    // then takes its own flags from the arguments.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
