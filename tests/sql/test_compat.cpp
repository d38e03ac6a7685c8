// The Oracle-compatibility objects the module's statements rely on, through raw libpq: DECODE and
// NVL over values of different types (and which overload the server picks, so that calls orafce
// already accepted keep its behaviour), the no-op "UPDATE DUAL SET DUMMY = DUMMY", and Oracle's
// NULL-ignoring concatenation as the qualified operator norva.||, with PostgreSQL's own ||
// left as it is.

#include "db/SqlText.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using norva::test::openRawConnection;

constexpr Oid kNumericOid = 1700;

struct Outcome {
    std::string sqlstate; // empty on success
    std::string message;
    std::string affected; // PQcmdTuples
    std::vector<std::vector<std::optional<std::string>>> rows;

    bool ok() const { return sqlstate.empty(); }
    std::optional<std::string> at(int row, int col) const { return rows.at(size_t(row)).at(size_t(col)); }
};

// A bound parameter: a number goes typed numeric, as the db layer binds numbers; anything else
// goes untyped (the server infers its type), as the db layer binds text.
struct Param {
    std::optional<std::string> value;
    Oid type = 0;
};
Param number(const std::string& v) { return {v, kNumericOid}; }
Param text(const std::string& v) { return {v, 0}; }

class Session {
public:
    explicit Session(const QString& user = {}) : conn_(openRawConnection(user)) {}
    ~Session() { PQfinish(conn_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Outcome run(const std::string& sql, const std::vector<Param>& params = {})
    {
        std::vector<const char*> values;
        std::vector<Oid> types;
        for (const auto& p : params) {
            values.push_back(p.value ? p.value->c_str() : nullptr);
            types.push_back(p.type);
        }
        PGresult* r = params.empty() ? PQexec(conn_, sql.c_str())
                                     : PQexecParams(conn_, sql.c_str(), int(params.size()), types.data(),
                                                    values.data(), nullptr, nullptr, 0);
        Outcome out = collect(r);
        PQclear(r);
        return out;
    }

    // Parses and plans a statement without running it: whether its calls resolve.
    Outcome prepare(const std::string& sql, const std::vector<Oid>& types)
    {
        PGresult* r = PQprepare(conn_, "", sql.c_str(), int(types.size()), types.data());
        Outcome out = collect(r);
        PQclear(r);
        return out;
    }

    std::string must(const std::string& sql, const std::vector<Param>& params = {})
    {
        const Outcome o = run(sql, params);
        EXPECT_TRUE(o.ok()) << sql << ": " << o.message;
        return o.ok() && !o.rows.empty() ? o.at(0, 0).value_or("<null>") : std::string();
    }

private:
    static Outcome collect(PGresult* r)
    {
        Outcome out;
        const auto st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            out.sqlstate = code ? code : "?????";
            out.message = PQresultErrorMessage(r);
            return out;
        }
        out.affected = PQcmdTuples(r);
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < PQnfields(r); ++c)
                row.push_back(PQgetisnull(r, i, c) ? std::nullopt : std::optional<std::string>(PQgetvalue(r, i, c)));
            out.rows.push_back(std::move(row));
        }
        return out;
    }

    PGconn* conn_;
};

// A statement as a screen writes it, rewritten by the db layer (decode qualified, package
// routines mapped, :name turned into $n), with the parameters in $n order.
std::string dialect(const std::string& sql)
{
    const auto rewritten = norva::db::sqltext::rewrite(QString::fromStdString(sql));
    EXPECT_EQ(rewritten.steps.size(), 1u) << sql;
    return rewritten.steps.front().text.toStdString();
}

// One row of every type the calls mix; the expressions under test read it.
class OracleCompat : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Session admin;
        admin.must(R"sql(
            create table public.compat_probe (
              i integer, n numeric, b bigint, v varchar(10), x text, c char(3),
              d pg_catalog.date, od oracle.date, ts timestamp);
            insert into public.compat_probe values
              (1, 1.5, 7, 'v', 'x', 'c', '2024-01-02', '2024-01-02 10:00:00', '2024-01-02 10:00:00');
            grant select on public.compat_probe to public;
        )sql");
    }

    struct Value {
        std::string error; // the server's message when the expression was refused
        std::optional<std::string> text;
        std::string type; // schema.name of the value's type
    };

    // The value of an expression over the probe row, and its type.
    Value eval(const std::string& expr)
    {
        const Outcome o = db_.run("select (" + expr + ")::text, (select n.nspname || '.' || t.typname"
                                  " from pg_type t join pg_namespace n on n.oid = t.typnamespace"
                                  " where t.oid = pg_typeof(" + expr + ")) from public.compat_probe");
        if (!o.ok())
            return {o.message, std::nullopt, {}};
        return {{}, o.at(0, 0), o.at(0, 1).value_or("")};
    }

    // Whose decode or nvl the server chose for a call: "orafce" (a member of the extension) or
    // "added" (one of this database's own overloads). A view keeps the chosen function as a
    // dependency, which is where this is read from.
    std::string chosenBy(const std::string& expr)
    {
        db_.must("drop view if exists pg_temp.compat_call");
        const Outcome created =
            db_.run("create temp view compat_call as select " + expr + " as v from public.compat_probe");
        if (!created.ok())
            return created.message;
        return db_.must(R"sql(
            select case when exists (select 1 from pg_depend x
                                      where x.classid = 'pg_proc'::regclass and x.objid = d.refobjid
                                        and x.refclassid = 'pg_extension'::regclass and x.deptype = 'e')
                        then 'orafce' else 'added' end
              from pg_depend d
              join pg_rewrite r on r.oid = d.objid
             where d.classid = 'pg_rewrite'::regclass and r.ev_class = 'pg_temp.compat_call'::regclass
               and d.refclassid = 'pg_proc'::regclass
               and d.refobjid in (select p.oid from pg_proc p
                                   where p.pronamespace = 'oracle'::regnamespace and p.proname in ('decode', 'nvl'))
        )sql");
    }

    Session db_;
};

struct Case {
    const char* expr;
    std::optional<std::string> value;
    const char* type;
    const char* by; // "orafce" or "added"; nullptr when not checked
};

constexpr auto null = std::nullopt;

TEST_F(OracleCompat, decodeKeepsSameTypeCallsOnOrafceAndAcceptsMixedSearchTypes)
{
    const Case cases[] = {
        // Expression and search values of one type: orafce's decode, as before.
        {"oracle.decode(i, 1, 'one', 'other')", "one", "pg_catalog.text", "orafce"},
        {"oracle.decode(i, 2, 'two')", null, "pg_catalog.text", "orafce"},
        {"oracle.decode(n, 1.5, i, n)", "1", "pg_catalog.numeric", "orafce"},
        {"oracle.decode(i, 1, b, b)", "7", "pg_catalog.int8", "orafce"},
        {"oracle.decode(v, 'v', 1, 2)", "1", "pg_catalog.int4", "orafce"},
        {"oracle.decode(x, 'x', c, c)", "c", "pg_catalog.bpchar", "orafce"},
        {"oracle.decode(i, 1, od, od)", "2024-01-02 10:00:00", "pg_catalog.timestamp", "orafce"},
        {"oracle.decode(i, 1, d, d)", "2024-01-02", "pg_catalog.date", "orafce"},
        {"oracle.decode(i, 2, 'a', 1, 'b', 'c')", "b", "pg_catalog.text", "orafce"},
        {"oracle.decode(i, 2, 'a', 3, 'b', 1, 'c')", "c", "pg_catalog.text", "orafce"},
        {"oracle.decode(i, 2, 10, 3, 20, 4, 30, 40)", "40", "pg_catalog.int4", "orafce"},
        // Search values of another type than the expression: one, two and three pairs, with and
        // without a default, results of each family.
        {"oracle.decode(n, 1, 'one', 'other')", "other", "pg_catalog.text", "added"},
        {"oracle.decode(i, 1.0, 'one')", "one", "pg_catalog.text", "added"},
        {"oracle.decode(b, 7, 'seven')", "seven", "pg_catalog.text", "added"},
        {"oracle.decode(v, x, 1, 2)", "2", "pg_catalog.numeric", "added"},
        {"oracle.decode(x, 'x'::varchar, 1, 2)", "1", "pg_catalog.numeric", "added"},
        {"oracle.decode(d, trunc(od), 'same day', 'other')", "same day", "pg_catalog.text", "added"},
        {"oracle.decode(ts, od, 1, 2)", "1", "pg_catalog.numeric", "added"},
        {"oracle.decode(n, 1, i, n)", "1.5", "pg_catalog.numeric", "added"},
        {"oracle.decode(n, 1, d, od)", "2024-01-02 10:00:00", "pg_catalog.timestamp", "added"},
        {"oracle.decode(n, 1.5, d, od)", "2024-01-02 00:00:00", "pg_catalog.timestamp", "orafce"},
        {"oracle.decode(n, 1, null, 'z')", "z", "pg_catalog.text", "added"},
        {"oracle.decode(n, 1, 'a', 1.5, 'b')", "b", "pg_catalog.text", "added"},
        {"oracle.decode(n, 1, 'a', 2, 'b', 'c')", "c", "pg_catalog.text", "added"},
        {"oracle.decode(n, 1, 'a', 2, 'b', 1.5, 'c')", "c", "pg_catalog.text", "added"},
        {"oracle.decode(i, 2.0, 10, 3, 20, 4, 30, 40)", "40", "pg_catalog.numeric", "added"},
        {"oracle.decode(i, 1, 'first', 1.0, 'second')", "first", "pg_catalog.text", "added"},
        // NULL matches NULL, as in Oracle's DECODE; a NULL expression matches nothing else.
        {"oracle.decode(null::integer, null, 'null', 'other')", "null", "pg_catalog.text", "orafce"},
        {"oracle.decode(n, null, 'null', 'other')", "other", "pg_catalog.text", "orafce"},
        {"oracle.decode(null::numeric, 1, 'one', null, 'null', 'other')", "null", "pg_catalog.text", "added"},
        {"oracle.decode(null::numeric, 0, 'zero')", null, "pg_catalog.text", "added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        const Value v = eval(c.expr);
        ASSERT_EQ(v.error, "");
        EXPECT_EQ(v.text, c.value);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(chosenBy(c.expr), c.by);
    }
}

// Results that no common type joins stay refused, as orafce refuses them.
TEST_F(OracleCompat, decodeRefusesResultsOfDifferentFamilies)
{
    for (const char* expr : {"oracle.decode(n, 1, x, 5)", "oracle.decode(i, 1, od, 5)"}) {
        SCOPED_TRACE(expr);
        EXPECT_NE(eval(expr).error, "");
    }
}

// The module's statements with DECODE, as the screens send them with numbers bound as numeric.
TEST_F(OracleCompat, screenStatementsWithDecodeRunWithNumericParameters)
{
    // A material of its own unit ZZCPT, bought also in boxes ZZCX of 2.5.
    Session admin;
    admin.must(R"sql(
        insert into norva_mat.unidade_medida values ('ZZCPT', 'Unidade (teste)'), ('ZZCX', 'Caixa (teste)');
        insert into norva_mat.material (codigo_material, nome, codigo_familia, codigo_grupo, codigo_unidade_medida)
          select 909902, 'Material de conversão', codigo_familia, codigo_grupo, 'ZZCPT'
            from norva_mat.material order by codigo_material limit 1;
        insert into norva_mat.conversao_unidade (codigo_material, unidade_medida_conversao, fator_conversao)
          values (909902, 'ZZCX', 2.5);
    )sql");
    const std::string material = "909902";

    // Purchase quantity converted to the requested unit: itself when the factor is 1, else
    // times the factor, rounded to 2 places.
    const std::string conversao = dialect(
        "SELECT /*PRG#8006*/ ROUND( DECODE( NORVA_MAT.F_Fator_Conversao_Compra(:codigo_material,:unidade_medida),1,"
        ":quantidade,(:quantidade * NORVA_MAT.F_Fator_Conversao_Compra(:codigo_material,:unidade_medida)) ) ,2)"
        " quantidade_convertida from dual");
    EXPECT_EQ(db_.must(conversao, {number(material), text("ZZCPT"), number("3.456")}), "3.46");
    EXPECT_EQ(db_.must(conversao, {number(material), text("ZZCX"), number("3.456")}), "8.64");

    // Company 0 means every company.
    const std::string porEmpresa = dialect(
        "select count(*) from NORVA_MAT.V_SOLICITACAO_COMPRA_ABERTO S"
        " where S.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA, 0, S.CODIGO_EMPRESA, :CODIGO_EMPRESA)");
    const std::string empresa = admin.must("select min(codigo_empresa) from norva_mat.v_solicitacao_compra_aberto");
    EXPECT_EQ(db_.must(porEmpresa, {number("0")}),
              admin.must("select count(*) from norva_mat.v_solicitacao_compra_aberto"));
    EXPECT_EQ(db_.must(porEmpresa, {number(empresa)}),
              admin.must("select count(*) from norva_mat.v_solicitacao_compra_aberto where codigo_empresa = " + empresa));

    // Storeroom of the stock figures: the material's own when the parameter is 0.
    const std::string almoxarifado = dialect(
        "select decode(:codigo_almoxarifado, 0, nvl(m.codigo_almoxarifado, 0), :codigo_almoxarifado)"
        " from norva_mat.material m where m.codigo_material = :codigo_material");
    EXPECT_EQ(db_.must(almoxarifado, {number("0"), number(material)}),
              admin.must("select coalesce(codigo_almoxarifado, 0) from norva_mat.material where codigo_material = " +
                         material));
    EXPECT_EQ(db_.must(almoxarifado, {number("42"), number(material)}), "42");
}

TEST_F(OracleCompat, nvlAcceptsMixedTypesAndKeepsSameTypeResults)
{
    const Case cases[] = {
        // Mixes orafce refused.
        {"nvl(i, 0.5)", "1", "pg_catalog.numeric", nullptr},
        {"nvl(null::integer, 0.5)", "0.5", "pg_catalog.numeric", nullptr},
        {"nvl(null::bigint, n)", "1.5", "pg_catalog.numeric", nullptr},
        {"nvl(null::integer, b)", "7", "pg_catalog.int8", nullptr},
        {"nvl(null::varchar, x)", "x", "pg_catalog.text", nullptr},
        {"nvl(x, v)", "x", "pg_catalog.text", nullptr},
        {"nvl(null, 'x')", "x", "pg_catalog.text", nullptr},
        // Same-type calls and calls with a literal: same value, same type (varchar now as text).
        {"nvl(null::integer, 0)", "0", "pg_catalog.int4", nullptr},
        {"nvl(i, i)", "1", "pg_catalog.int4", nullptr},
        {"nvl(null::numeric, 0)", "0", "pg_catalog.numeric", nullptr},
        {"nvl(n, n)", "1.5", "pg_catalog.numeric", nullptr},
        {"nvl(n, null)", "1.5", "pg_catalog.numeric", nullptr},
        {"nvl(b, null)", "7", "pg_catalog.int8", nullptr},
        {"nvl(b, b)", "7", "pg_catalog.int8", nullptr},
        {"nvl(null::varchar, ' ')", " ", "pg_catalog.text", nullptr},
        {"nvl(c, 'zz')", "c", "pg_catalog.bpchar", nullptr},
        {"nvl(od, null)", "2024-01-02 10:00:00", "oracle.date", nullptr},
        {"nvl(null::oracle.date, od)", "2024-01-02 10:00:00", "oracle.date", nullptr},
        {"nvl(null::oracle.date, od) - od", "0", "pg_catalog.float8", nullptr}, // Oracle's days
        {"nvl(d, d)", "2024-01-02", "pg_catalog.date", nullptr},
        {"nvl(null::boolean, true)", "true", "pg_catalog.bool", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        const Value v = eval(c.expr);
        ASSERT_EQ(v.error, "");
        EXPECT_EQ(v.text, c.value);
        EXPECT_EQ(v.type, c.type);
    }
}

// Every statement of the screens that uses NVL or DECODE, as written (outer joins aside, which
// the screens write as standard joins), resolves with numbers bound as numeric.
TEST_F(OracleCompat, screenStatementsWithNvlResolve)
{
    struct Statement {
        const char* sql;
        int numericParams;
    };
    const Statement statements[] = {
        {"SELECT NVL(norva.pkg_norva.get_NO_INSERT,0) NO_INSERT, NVL(norva.pkg_norva.get_NO_UPDATE,0) NO_UPDATE, "
         "NVL(norva.pkg_norva.get_NO_DELETE,0) NO_DELETE from DUAL",
         0},
        {"select nvl(s.codigo_objeto_custo_orcamento,0) codigo_objeto_custo_orcamento, nvl(m.codigo_familia,0) "
         "codigo_familia, nvl(m.codigo_grupo,0) codigo_grupo, s.* from norva_mat.solicitacao_compra s, "
         "norva_mat.material m where m.codigo_material = s.codigo_material and s.ano_processo = :ano_processo "
         "and s.numero_processo = :numero_processo",
         2},
        {"select nvl(ativar_alcadas_compras,0) ativar_alcadas_compra from norva_mat.parametro_materiais "
         "where codigo_empresa = :codigo_empresa",
         1},
        {"select nvl(F.razao_social,' ') \"Razão Social\", nvl(F.Nome_Fantasia,' ') \"Nome Fantasia\" "
         "from norva_mat.fornecedor F",
         0},
        {"select nvl(max(ordem),0) + 1 from norva_mat.cotacao_compra_fornecedor "
         "where id_cotacao_compra = :id_cotacao_compra",
         1},
        {"select e.nome, em.email, nvl(em.tipo_mail,'PE') tipo_mail from norva_ven.entidade e "
         "left join norva_ven.entidade_email em on em.id_entidade = e.id_entidade where e.id_entidade = :id_entidade",
         1},
        {"select V.* from (select C.*, F.razao_social razao_social_fornecedor "
         "from norva_mat.condicao_pagamento_compra C left join norva_mat.fornecedor F "
         "on F.codigo_fornecedor = C.codigo_fornecedor where NVL(C.codigo_fornecedor, 0) = :codigo_grupo) V",
         1},
        {"select i.percentual_pagamento, nvl(i.gerar_adiantamento, 0) gerar_adiantamento "
         "from norva_mat.condicao_pagamento_compra_item i where i.id_condicao_pagamento_compra = :id",
         1},
        {"select decode(:codigo_almoxarifado, 0, nvl(e.codigo_almoxarifado, m.codigo_almoxarifado), "
         ":codigo_almoxarifado) almoxarifado, nvl(e.estoque_minimo, m.estoque_minimo) estoque_minimo, "
         "nvl(norva_mat.pkg_ordem_compra.quantidade_pendente(m.codigo_material, :codigo_empresa), 0) oc_pendente "
         "from norva_mat.material m left join norva_mat.estoque e on e.codigo_material = m.codigo_material "
         "where m.codigo_material = :codigo_material",
         3},
    };
    for (const Statement& s : statements) {
        SCOPED_TRACE(s.sql);
        const Outcome o = db_.prepare(dialect(s.sql), std::vector<Oid>(size_t(s.numericParams), kNumericOid));
        EXPECT_TRUE(o.ok()) << o.message;
    }
}

// Posting a dataset whose modify statement is "UPDATE DUAL SET DUMMY = DUMMY" writes nothing and
// must count one row, inside a transaction or not; any other value for DUMMY is refused.
TEST_F(OracleCompat, updateDualSetDummyCountsOneRowAndChangesNothing)
{
    Session user(QStringLiteral("COMPRADOR"));
    user.must("set role norva_user");

    Outcome o = user.run("UPDATE DUAL SET DUMMY = DUMMY");
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.affected, "1");

    user.must("begin");
    o = user.run("UPDATE DUAL SET DUMMY = DUMMY");
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.affected, "1");
    user.must("commit");

    o = user.run("UPDATE DUAL SET DUMMY = 'Y'");
    EXPECT_EQ(o.sqlstate, "0A000") << o.message;
    EXPECT_EQ(user.must("select dummy from dual"), "X");
    EXPECT_EQ(user.must("select count(*) from dual"), "1");
}

TEST_F(OracleCompat, qualifiedConcatenationIgnoresNullOperandsLikeOracle)
{
    const struct {
        const char* expr; // written with ||, sent with OPERATOR(norva.||)
        std::optional<std::string> value;
    } cases[] = {
        {"'a' || null", "a"},
        {"null || 'b'", "b"},
        {"null || null", null},
        {"'' || ''", null},
        {"'a' || 'b'", "ab"},
        {"v || null::varchar", "v"},
        {"i || '/' || b", "1/7"},
        {"null::integer || ' Dia(s)'", " Dia(s)"},
        {"'(' || to_char(i, '09') || ') ' || null::varchar", "( 01) "},
        {"'a' || i + 2", "a3"}, // + binds tighter, as with ||
        {"('x' || i = 'x1')::text", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        std::string expr = c.expr;
        for (size_t at = expr.find("||"); at != std::string::npos; at = expr.find("||", at + 18))
            expr.replace(at, 2, "OPERATOR(norva.||)");
        const Value v = eval(expr);
        ASSERT_EQ(v.error, "");
        EXPECT_EQ(v.text, c.value);
        EXPECT_EQ(v.type, "pg_catalog.text");
    }
}

// PostgreSQL's || keeps its rule, which the suite's own routines rely on, and arrays and
// jsonb still concatenate.
TEST_F(OracleCompat, plainConcatenationIsUnchanged)
{
    EXPECT_EQ(eval("'a' || null").text, null);
    EXPECT_EQ(eval("array[1] || 2").text, "{1,2}");
    EXPECT_EQ(eval("'{\"a\": 1}'::jsonb || '{\"b\": 2}'").text, "{\"a\": 1, \"b\": 2}");

    Session admin;
    admin.must(R"sql(
        insert into norva_mat.material (codigo_material, nome, codigo_familia, codigo_grupo, codigo_unidade_medida)
          select 909901, 'Material sem nome do fornecedor', codigo_familia, codigo_grupo, codigo_unidade_medida
            from norva_mat.material order by codigo_material limit 1;
    )sql");
    EXPECT_EQ(db_.must("select norva_mat.nome_material(909901, 0)"), "Material sem nome do fornecedor");
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
