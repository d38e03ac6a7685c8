// Functions of the registers, finance and accounting that the screens call in their select
// lists, and the accounting inconsistencies kept across a failed run's rollback.

#include "test_routines_fixture.h"

namespace {

using namespace routines;

// Tests the finance, accounting and material functions that screens call in their select lists,
// and how accounting inconsistencies are recorded. Each test gets a fresh session, and SetUp makes
// sure the shared reference data and write-off type 91 exist. The helpers titulo, pagamento and
// aberto insert a payable title, insert its payments and ask for the open amount on a day. Each
// test then checks function results against numbers worked out from the rows it inserted. The
// inconsistency test uses two sessions to show that recorded rows belong to the session that
// recorded them.
class Financeiro : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ensureReferenceData returns at once when company 91 already exists, so the registers are
        // built only once per database.
        ensureReferenceData(db);
        // On conflict, no row is returned and value yields "<null>". The statement still succeeds,
        // so repeated SetUp calls pass.
        db.value("insert into norva_fin.tipo_baixa values (91, 'CREDITO TESTE') on conflict do nothing returning 1");
    }

    // Inserts a title of company 91 and supplier 9101, issued 2024-03-01 and due 2024-04-01, in
    // currency moeda, and returns its generated key. Every title has the same number 'T-TESTE', so
    // callers must keep the returned key apart.
    std::string titulo(const std::string& valor, int moeda)
    {
        return db.value("insert into norva_fin.titulo_pagar (numero_titulo, valor, data_emissao, data_vencimento,"
                        " codigo_fornecedor, codigo_indice, codigo_empresa, codigo_empresa_local)"
                        " values ('T-TESTE', $1, '2024-03-01', '2024-04-01', 9101, $2, 91, 91)"
                        " returning sequencial_titulo_pagar",
                        {valor, std::to_string(moeda)});
    }

    void pagamento(const std::string& titulo, const std::string& data, const std::string& bruto)
    {
        // $3 is used for both the gross and the net value, so each payment is written off in full.
        db.value("insert into norva_fin.pagamento_fatura (sequencial_titulo_pagar, codigo_tipo_baixa, data, valor_bruto,"
                 " valor_liquido) values ($1, 91, $2, $3, $3) returning 1",
                 {titulo, data, bruto});
    }

    // A nullptr date or flag is passed as SQL null, so the function falls back to whatever it does
    // for a missing argument.
    std::string aberto(const std::string& titulo, const char* data, const char* nacional)
    {
        Params params{titulo};
        params.push_back(data ? std::optional<std::string>(data) : std::nullopt);
        params.push_back(nacional ? std::optional<std::string>(nacional) : std::nullopt);
        return db.value("select norva_fin.pkg_titulo_pagar__valor_aberto($1, $2, $3)", params);
    }

    Db db;
};

// Title of 1000 with payments of 300 on the 10th and 200 on the 20th at 17:00. On the 15th, 1000 −
// 300 = 700 is open. At 08:00 on the 20th only 500 is open, because that day's later payment
// already counts. The dollar title is 100 − 40 = 60 in its own currency, times 5 = 300 in the
// national currency. Once the title is settled on the 16th, it reads 0 from that day on, and an
// unknown title gives null.
TEST_F(Financeiro, valorAbertoOnADayInTheTitlesOrTheNationalCurrency)
{
    const std::string real = titulo("1000", 1);
    pagamento(real, "2024-03-10 09:00", "300");
    pagamento(real, "2024-03-20 17:00", "200");
    EXPECT_EQ(aberto(real, "2024-03-15", "1"), "700.00");
    EXPECT_EQ(aberto(real, "2024-03-20 08:00", "1"), "500.00"); // payments of the whole day count
    EXPECT_EQ(db.value("select norva_fin.pkg_titulo_pagar__valor_aberto($1)", {real}), "500.00"); // today

    const std::string dolar = titulo("100", 91);
    pagamento(dolar, "2024-03-10", "40");
    EXPECT_EQ(aberto(dolar, "2024-03-15", "1"), "300.00"); // 60 dollars worth 5
    EXPECT_EQ(aberto(dolar, "2024-03-15", "0"), "60.00");

    db.value("update norva_fin.titulo_pagar set data_baixa = '2024-03-16' where sequencial_titulo_pagar = $1 returning 1", {real});
    EXPECT_EQ(aberto(real, "2024-03-15", "1"), "700.00");
    EXPECT_EQ(aberto(real, "2024-03-16", "1"), "0");
    EXPECT_EQ(aberto("-1", "2024-03-16", "1"), "<null>");
}

TEST_F(Financeiro, vencimentoProrrogadoSkipsWeekendsAndHolidays)
{
    // One holiday belongs only to company 91, and the other, with a null company, applies to every
    // company.
    db.value("insert into norva_fin.feriado (codigo_empresa, data, descricao) values (91, '2024-03-19', 'Feriado municipal'),"
             " (null, '2024-03-29', 'Sexta-feira Santa') returning 1");
    struct Case {
        const char* empresa;
        const char* data;
        const char* vencimento;
    } cases[] = {
        {"91", "2024-03-18 14:30", "2024-03-18 00:00"}, // business day: same day, no time
        {"91", "2024-03-16", "2024-03-18 00:00"},       // Saturday
        {"91", "2024-03-17", "2024-03-18 00:00"},       // Sunday
        {"91", "2024-03-19", "2024-03-20 00:00"},       // the company's holiday
        {"1", "2024-03-19", "2024-03-19 00:00"},        // not a holiday of another company
        {"1", "2024-03-29", "2024-04-01 00:00"},        // general holiday before a weekend
    };
    // to_char also formats the time, so the test checks that the result is cut to midnight as well
    // as which day it falls on.
    for (const auto& c : cases)
        EXPECT_EQ(db.value("select to_char(norva_fin.pkg_financeiro__vencimento_prorrogado($1, $2), 'YYYY-MM-DD HH24:MI')",
                           {c.empresa, c.data}),
                  c.vencimento)
            << c.empresa << " " << c.data;
}

// Currency 91 is worth 5 from 2020-01-01 in the reference data, and this row adds 5.1 from
// 2024-03-15. A time later on the 15th already gets 5.1, the 14th still gets 5, and a day before
// 2020 has no value and gives null.
TEST_F(Financeiro, valorIndiceIsTheLatestValueUpToTheDay)
{
    db.value("insert into norva_fin.indice_valor values (91, '2024-03-15', 5.1) returning 1");
    struct Case {
        const char* indice;
        const char* data;
        const char* valor;
    } cases[] = {
        {"1", "2024-03-16", "1"},
        {"91", "2024-03-15 18:00", "5.10000000"},
        {"91", "2024-03-17", "5.10000000"}, // weekend: the Friday's value
        {"91", "2024-03-14", "5.00000000"},
        {"91", "2019-12-31", "<null>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.value("select norva_fin.valor_indice($1, $2)", {c.indice, c.data}), c.valor) << c.indice << " " << c.data;
}

TEST_F(Financeiro, possuiFilhosCountsChildAccounts)
{
    // Root account 919 of company 91. Its generated code becomes the parent of the two accounts
    // inserted next.
    const std::string raiz = db.value("insert into norva_fis.conta_contabil (conta, descricao, codigo_empresa)"
                                      " values (919, 'ATIVO TESTE', 91) returning codigo_conta_contabil");
    // Inserts two children, but value returns only the first returned code, so folha is one of the
    // two leaves.
    const std::string folha = db.value("insert into norva_fis.conta_contabil (conta, descricao, codigo_empresa, codigo_conta_pai)"
                                       " values (9191, 'CAIXA TESTE', 91, $1), (9192, 'BANCOS TESTE', 91, $1)"
                                       " returning codigo_conta_contabil",
                                       {raiz});
    EXPECT_EQ(db.value("select norva_fis.pkg_conta_contabil__possui_filhos($1)", {raiz}), "2");
    EXPECT_EQ(db.value("select norva_fis.pkg_conta_contabil__possui_filhos($1)", {folha}), "0");
    // An unknown account gives 0, not null.
    EXPECT_EQ(db.value("select norva_fis.pkg_conta_contabil__possui_filhos(-1)"), "0");
}

TEST_F(Financeiro, materialFiguresOfTheRequestViewer)
{
    // Material 9103 gets stock rows in two storerooms, two purchase entries of 10 units costing
    // 120 and 130, and four requests that are approved, pending, written off and rejected. The
    // requests are numbered one after another, starting after the table's current highest request
    // number.
    db.value(R"SQL(
insert into norva_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, nome) values (9101, 91, 'ALMOX A'), (9102, 91, 'ALMOX B');
insert into norva_mat.saldo_estoque values
  (9103, 9101, '2024-01-10', 100, 10), (9103, 9101, '2024-02-05', 0, 20), (9103, 9102, '2024-03-01', 50, 30),
  (9103, 9101, '2024-04-02', 0, 5);
insert into norva_mat.nota_entrada (nota_entrada, codigo_empresa, codigo_fornecedor, data_emissao, data_entrada) values
  (1, 91, 9101, '2024-02-01', '2024-02-01'), (2, 91, 9102, '2024-03-01', '2024-03-01 10:00');
insert into norva_mat.item_entrada (sequencial_nota_entrada, codigo_material, codigo_unidade_medida, quantidade,
                                    quantidade_conversao, valor_total)
  select n.sequencial_nota_entrada, 9103, 'T_UN', 10, 10, case n.nota_entrada when 1 then 120 else 130 end
    from norva_mat.nota_entrada n where n.codigo_fornecedor in (9101, 9102) and n.codigo_empresa = 91;
insert into norva_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, data, codigo_empresa, codigo_material, quantidade,
                                          codigo_unidade_medida, aprovado, codigo_almoxarifado, data_baixa, usuario_baixa)
  select 2024, coalesce(max(numero_solicitacao), 0) + n, '2024-03-10', 91, 9103, q, 'T_UN', a, 9101, b, u
    from norva_mat.solicitacao_compra,
         (values (1, 5, 'S', null::oracle.date, null), (2, 3, 'P', null, null), (3, 7, 'S', '2024-03-11', 'X'),
                 (4, 2, 'N', null, null)) v(n, q, a, b, u)
   group by n, q, a, b, u;
select 1)SQL");
    // 70 = 100 − 10 − 20 from the two storeroom-9101 rows up to that day. The 2024-03-01 row
    // belongs to storeroom 9102.
    EXPECT_EQ(db.value("select norva_mat.estoque_atual_almoxarifado(9103, 9101, '2024-02-28 23:00')"), "70.0000");
    // 90 adds 50 − 30 from storeroom 9102. The 2024-04-02 row falls after the day and is left out.
    EXPECT_EQ(db.value("select norva_mat.estoque_atual(9103, '2024-03-31', 91)"), "90.0000");
    EXPECT_EQ(db.value("select norva_mat.estoque_atual(9103, '2024-03-31', 0)"), "90.0000");
    EXPECT_EQ(db.value("select norva_mat.saidas(9103, '2024-02-01', '2024-03-01', 91)"), "50.0000");
    EXPECT_EQ(db.value("select norva_mat.pkg_solicitacao_compra__consumo_medio_trimestre(9103, '2024-04-10', 91)"), "20.0000");
    // Entry 1 is 120 for 10 units, so 12 per unit. The float8 cast drops numeric's trailing zeros.
    // On 2024-03-01, entry 2 (130 / 10 = 13) counts even though it was entered at 10:00. Before
    // any entry the result is 0.
    EXPECT_EQ(db.value("select norva_mat.pkg_solicitacao_compra__valor_ultima_compra(9103, '2024-02-15', 91)::float8"), "12");
    EXPECT_EQ(db.value("select norva_mat.pkg_solicitacao_compra__valor_ultima_compra(9103, '2024-03-01', 91)::float8"), "13");
    EXPECT_EQ(db.value("select norva_mat.pkg_solicitacao_compra__valor_ultima_compra(9103, '2024-01-15', 91)"), "0");

    // Viewing the first request: the other open ones are pending (the written-off and rejected ones not).
    const std::string primeira = db.value("select min(numero_solicitacao) from norva_mat.solicitacao_compra where codigo_material = 9103");
    // Of the other requests, only the pending 3 counts.
    EXPECT_EQ(db.value("select norva_mat.pkg_solicitacao_compra__quantidade_solicitacao(9103, 9101, 91, '2024-03-31', 2024, $1)",
                       {primeira}),
              "3.0000");

    db.value(R"SQL(
insert into norva_mat.ordem_compra (ano_ordem_compra, numero_ordem_compra, codigo_fornecedor, codigo_empresa, data_emissao,
                                    aprovado, data_baixa)
  values (2024, 919001, 9101, 91, '2024-03-01', 'S', null), (2024, 919002, 9101, 91, '2024-03-01', 'N', null),
         (2024, 919003, 9101, 91, '2024-03-01', 'S', '2024-03-05');
insert into norva_mat.item_compra (ano_ordem_compra, numero_ordem_compra, codigo_material, codigo_unidade_medida, quantidade,
                                   quantidade_recebida)
  values (2024, 919001, 9103, 'T_UN', 10, 4), (2024, 919002, 9103, 'T_UN', 5, 0), (2024, 919003, 9103, 'T_UN', 8, 0);
select 1)SQL");
    // Only order 919001 counts, with 10 ordered − 4 received = 6. 919002 is not approved, and
    // 919003 is written off.
    EXPECT_EQ(db.value("select norva_mat.pkg_ordem_compra__quantidade_pendente(9103, 91)"), "6.0000");
}

TEST_F(Financeiro, registerFunctions)
{
    db.value("insert into norva_mat.material_fornecedor values (9101, 9102, 'PARAF. SEXTAVADO') on conflict do nothing returning 1");
    // Supplier 9102's own description for material 9101 is appended after " / ". Supplier 9101 has
    // none, so the next call gives only the material's name.
    EXPECT_EQ(db.value("select norva_mat.nome_material(9101, 9102)"), "PARAFUSO TESTE / PARAF. SEXTAVADO");
    EXPECT_EQ(db.value("select norva_mat.nome_material(9101, 9101)"), "PARAFUSO TESTE");
    // The box factor of 12 comes from the reference data's unit conversion, and the material's own
    // unit gives 1.
    EXPECT_EQ(db.value("select norva_mat.f_fator_conversao_compra(9101, 'T_CX')::float8"), "12");
    EXPECT_EQ(db.value("select norva_mat.f_fator_conversao_compra(9101, 'T_UN')::float8"), "1");
    EXPECT_EQ(db.value("select norva_mat.situacao_fornecedor(9101)"), "A");
    EXPECT_EQ(db.value("select norva_mat.situacao_fornecedor(-1)"), "<null>");

    Processo p = novoProcesso(db);
    // Three requests of material 9101 in one process. Each takes the next number over the whole
    // table. The blank note is left out of the result below, and the other two are joined by a
    // line break.
    for (const char* nota : {"Urgente", "   ", "Cor azul"})
        db.value("insert into norva_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_empresa, codigo_material,"
                 " quantidade, observacao, ano_processo, numero_processo)"
                 " select $1, coalesce(max(numero_solicitacao), 0) + 1, 91, 9101, 1, $2, $1, $3 from norva_mat.solicitacao_compra"
                 " returning 1",
                 {p.ano, nota, p.numero});
    EXPECT_EQ(db.value("select norva_mat.pkg_solicitacao_compra__observacao($1, $2, 9101)", {p.ano, p.numero}),
              "Urgente\nCor azul");
    // Material 9102 has no request in the process, so there are no notes and the result is null.
    EXPECT_EQ(db.value("select norva_mat.pkg_solicitacao_compra__observacao($1, $2, 9102)", {p.ano, p.numero}), "<null>");
}

// The inconsistencies an accounting run records survive the rollback of its failure, are moved
// into the session's rows by grava_inconsistencia and discarded by zera_inconsistencia.
TEST(InconsistenciaContabil, recordedAcrossTheRollbackOfTheFailedRun)
{
    Db db;
    Db outra;
    // Arguments: company 91, a fixed date and time, then key, species 'NF', document and error
    // description.
    const std::string registra =
        "select norva_fis.pkg_inconsistencia_contabil__registra_inconsistencia(91, '2024-03-15 10:30', $1, 'NF', $2, $3)";
    // A run whose failure was never handled leaves an inconsistency behind ...
    db.value("begin");
    db.value(registra, {"CH0", "000", "Esquecida"});
    db.value("rollback");
    // ... which the next failed run's handling discards.
    db.value("begin");
    db.value(registra, {"CH1", "123", "Conta contábil sem saldo"});
    db.value(registra, {"CH2", "124", "Centro de custo inexistente"});
    // The failing statement aborts the open transaction. The check makes sure the failure really
    // is the division.
    EXPECT_NE(db.error("select 1 / 0").find("division by zero"), std::string::npos);
    db.value("rollback");

    // Runs after the rollback. The table then lists exactly CH1 and CH2, ordered by key, with the
    // date formatted to the minute.
    db.value("select norva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    const std::string lista = "select codigo_empresa || ' ' || to_char(data, 'DD/MM/YYYY HH24:MI') || ' ' || chave || ' '"
                              "       || especie || ' ' || documento || ' ' || descricao_erro"
                              "  from norva_fis.inconsistencia_contabilizacao order by chave";
    EXPECT_EQ(db.column(lista), (std::vector<std::string>{"91 15/03/2024 10:30 CH1 NF 123 Conta contábil sem saldo",
                                                          "91 15/03/2024 10:30 CH2 NF 124 Centro de custo inexistente"}));
    // A second session records and sees nothing, so the rows belong to the session that registered
    // them.
    outra.value("select norva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    EXPECT_TRUE(outra.column(lista).empty());

    db.value("select norva_fis.pkg_inconsistencia_contabil__zera_inconsistencia()");
    EXPECT_TRUE(db.column(lista).empty());
    // After zera_inconsistencia, a further grava_inconsistencia finds nothing left to move.
    db.value("select norva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    EXPECT_TRUE(db.column(lista).empty());
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
