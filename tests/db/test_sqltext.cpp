// The statement text layer: named parameters and the Oracle-dialect rewrite. No database.

#include "db/DbError.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

using namespace norva::db;
using namespace norva::db::sqltext;

namespace {

// One expected piece of output: the text to be sent and the parameter names its positional markers
// stand for, in marker order. params[0] is the name bound to $1, params[1] the one bound to $2,
// and so on.
struct Step {
    QString text;
    QStringList params;
};

// A table-driven case: a label for SCOPED_TRACE, the input SQL, the steps rewrite must return in
// order, and whether the result must be flagged as a block. A plain statement is expected as
// exactly one step, while a block may give zero or more.
struct Case {
    const char* what;
    QString sql;
    std::vector<Step> steps;
    // Brace-initialized block cases set this explicitly; one() always passes false.
    bool isBlock = false;
};

// Renders a rewrite result as text for failure messages. The kind comes first, then one indented
// line per step with its text in brackets and its parameter names joined by commas, e.g.
// "statement\n  [select $1] (a)".
QString show(const Rewritten& r)
{
    QString s = r.isBlock ? QStringLiteral("block") : QStringLiteral("statement");
    for (const Prepared& p : r.steps)
        s += QStringLiteral("\n  [%1] (%2)").arg(p.text, p.params.join(u','));
    return s;
}

// Runs rewrite on one case, then compares the kind, the step count and each step's text and
// parameters. A DbError is turned into a failure of this case instead of escaping, so the loops in
// each test still check the remaining cases.
void expectRewrite(const Case& c)
{
    // All cases of a test share these assertion sites, so each failure is labelled with the case's
    // description.
    SCOPED_TRACE(c.what);
    Rewritten r;
    try {
        r = rewrite(c.sql);
    } catch (const DbError& e) {
        // Returning here skips the comparisons, which would only add noise against an empty
        // result.
        ADD_FAILURE() << "refused: " << e.what();
        return;
    }
    // The kind is checked before the steps, so a wrong kind is still reported when the step count
    // also differs.
    EXPECT_EQ(r.isBlock, c.isBlock);
    // ASSERT leaves this helper when the counts differ, so the indexed loop below never reads past
    // the end of r.steps. The rendered result shows what was produced instead.
    ASSERT_EQ(r.steps.size(), c.steps.size()) << show(r).toStdString();
    for (size_t i = 0; i < c.steps.size(); ++i) {
        EXPECT_EQ(r.steps[i].text, c.steps[i].text) << "step " << i;
        EXPECT_EQ(r.steps[i].params, c.steps[i].params) << "step " << i;
    }
}

// Builds the common case: a non-block statement that must come back as a single step with the
// given text and names. The params default to empty for statements without markers.
Case one(const char* what, const QString& sql, const QString& sent, const QStringList& params = {})
{
    return {what, sql, {{sent, params}}, false};
}

} // namespace

// A colon followed by a name or a number becomes a positional marker only in plain code. It never
// does inside string literals, quoted identifiers or either kind of comment, nor as part of a "::"
// cast.
TEST(SqlText, parametersSkipLiteralsIdentifiersCommentsAndDoubleColons)
{
    // Trace of "one number per name": :Chave gets $1 and keeps its spelling as the parameter name.
    // :CHAVE and :chave match it regardless of case and reuse $1, while :outro is new and gets $2,
    // giving params {"Chave","outro"}. In "x:a" the marker is split off with a space as "x $1".
    const Case cases[] = {
        one("colons and apostrophes inside literals",
            "select ':x', 'it''s :y', '' from dual where a = :a",
            "select ':x', 'it''s :y', '' from dual where a = $1", {"a"}),
        one("colon inside a quoted identifier", R"(select "a:b" "x"":y" from t where c = :c)",
            R"(select "a:b" "x"":y" from t where c = $1)", {"c"}),
        one("colons inside both kinds of comment",
            "select 1 /* :x */ from dual -- :y\nwhere a = :a",
            "select 1 /* :x */ from dual -- :y\nwhere a = $1", {"a"}),
        one("a doubled colon is never a parameter", "select a::b, 'q'::text from t",
            "select a::b, 'q'::text from t"),
        one("a cast right after a parameter", "select :x::int, :y ::date from dual",
            "select $1::int, $2 ::date from dual", {"x", "y"}),
        one("one number per name, ignoring case, first spelling kept",
            "where x = :Chave or y = :CHAVE or z = :outro or w = :chave",
            "where x = $1 or y = $1 or z = $2 or w = $1", {"Chave", "outro"}),
        one("numbered parameter", "select :1, :2, :1 from dual", "select $1, $2, $1 from dual",
            {"1", "2"}),
        one("parameter glued to a name stays apart from it", "select x:a from t",
            "select x $1 from t", {"a"}),
        one("unterminated literal swallows the rest", "select 'abc :x", "select 'abc :x"),
    };
    for (const Case& c : cases)
        expectRewrite(c);

    // parameterNames applies the same scan without rewriting. :A folds into :a and :2 is reported
    // as "2". The ':b' literal, the block comment, x::d, the quoted "e:f" and the line comment add
    // nothing, leaving {"a","2"}.
    EXPECT_EQ(parameterNames("select :a, ':b', /* :c */ :A, x::d, \"e:f\", :2 -- :g"),
              QStringList({"a", "2"}));
    // The ":=" of an assignment yields no parameter; only :p is reported.
    EXPECT_EQ(parameterNames("BEGIN v := :p; END;"), QStringList({"p"}));
    EXPECT_TRUE(parameterNames("select a::b from t").isEmpty());
}

// Oracle-only constructs are translated into PostgreSQL forms. SYSDATE and USER change only as
// bare words outside literals, comments and dotted names. DELETE gains FROM only when it is the
// first word, even after a leading comment, and only when FROM is not already there. MINUS becomes
// EXCEPT in the same case it was written.
TEST(SqlText, dialectRewrites)
{
    // A sequence "a.B.NEXTVAL" becomes nextval('a.b'): unquoted names are lowercased and passed as
    // a literal, while a quoted name keeps its case and has its apostrophe doubled. Three-part
    // names whose middle part starts with pkg become "schema.package__routine" in lowercase, and
    // "()" is added when no arguments follow. Other three-part names are left as written. DECODE,
    // GREATEST and LEAST get the oracle schema only when unqualified and called.
    const Case cases[] = {
        // name.NEXTVAL
        one("sequence with schema", "SELECT norva_mat.SQ_COTACAO_COMPRA.NEXTVAL SEQUENCIAL FROM DUAL",
            "SELECT nextval('norva_mat.sq_cotacao_compra') SEQUENCIAL FROM DUAL"),
        one("sequence inside an insert",
            "INSERT INTO /*PRG # 7155*/ norva_fin.credito_pagar_identificado (a, b) VALUES "
            "(norva_fin.sq_credito_pagar_identificado.nextval, :id_credito_pagar)",
            "INSERT INTO /*PRG # 7155*/ norva_fin.credito_pagar_identificado (a, b) VALUES "
            "(nextval('norva_fin.sq_credito_pagar_identificado'), $1)",
            {"id_credito_pagar"}),
        one("quoted sequence name keeps its case", R"(select "Seq'1".NEXTVAL from dual)",
            R"(select nextval('"Seq''1"') from dual)"),
        one("NEXTVAL alone or quoted is left", R"(select nextval, "x"."NEXTVAL" from t)",
            R"(select nextval, "x"."NEXTVAL" from t)"),

        // SYSDATE and USER
        one("SYSDATE with a quoted alias", R"(SELECT SYSDATE "Data" FROM DUAL)",
            R"(SELECT norva.sysdate() "Data" FROM DUAL)"),
        one("SYSDATE in literals, comments and dotted names untouched",
            "select 'SYSDATE', t.sysdate /* sysdate */, trunc(sysdate) from t",
            "select 'SYSDATE', t.sysdate /* sysdate */, trunc(norva.sysdate()) from t"),
        one("USER bare, not quoted", R"(select user "USER" from dual)",
            R"(select session_user "USER" from dual)"),
        one("USER not as part of a name or a call",
            "select TRIM(USER), u.user, user_id, username, user(1) from all_users u",
            "select TRIM(session_user), u.user, user_id, username, user(1) from all_users u"),

        // DELETE without FROM
        one("DELETE of the session rows",
            "delete norva.norva_session where name like '*BDE*%'",
            "delete from norva.norva_session where name like '*BDE*%'"),
        one("DELETE of a key list", "DELETE NORVA.CLAUSULA_IN WHERE CHAVE = :Chave",
            "DELETE FROM NORVA.CLAUSULA_IN WHERE CHAVE = $1", {"Chave"}),
        one("DELETE with FROM after a marker is left",
            "DELETE /*PRG#7131*/ from norva_mat.cotacao_compra_material where a = 1",
            "DELETE /*PRG#7131*/ from norva_mat.cotacao_compra_material where a = 1"),
        one("DELETE after a leading comment", "/* limpa */ DELETE t", "/* limpa */ DELETE FROM t"),
        one("DELETE that is not the first word is left",
            "SELECT 'DELETE t' x, a.delete FROM t a", "SELECT 'DELETE t' x, a.delete FROM t a"),

        // MINUS
        one("MINUS between selects",
            "select nivel from a minus select nivel from b MINUS select 'MINUS' from dual",
            "select nivel from a except select nivel from b EXCEPT select 'MINUS' from dual"),

        // Package routines of three parts
        one("package function without parentheses",
            "select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual",
            "select norva.pkg_norva__get_empresa() EMPRESA from dual"),
        one("package functions inside NVL",
            "SELECT NVL(norva.pkg_norva.get_NO_INSERT,0) NO_INSERT, "
            "NVL(norva.pkg_norva.get_NO_DELETE,0) NO_DELETE from DUAL",
            "SELECT NVL(norva.pkg_norva__get_no_insert(),0) NO_INSERT, "
            "NVL(norva.pkg_norva__get_no_delete(),0) NO_DELETE from DUAL"),
        one("package function with arguments",
            "select norva.pkg_erro.mensagem_erro(:1) mensagem from dual",
            "select norva.pkg_erro__mensagem_erro($1) mensagem from dual", {"1"}),
        one("three-part names that are not packages are left",
            R"(select norva_fis.empresa.codigo_empresa, NORVA_MAT.F_Fator(:m), n."PKG_X".y from t)",
            R"(select norva_fis.empresa.codigo_empresa, NORVA_MAT.F_Fator($1), n."PKG_X".y from t)",
            {"m"}),

        // orafce's decode, greatest, least
        one("conversion statement with DECODE",
            "SELECT /*PRG#8006*/ ROUND( DECODE( NORVA_MAT.F_Fator_Conversao_Compra(:codigo_material,"
            ":unidade_medida),1,:quantidade,(:quantidade * NORVA_MAT.F_Fator_Conversao_Compra("
            ":codigo_material,:unidade_medida)) ) ,2) quantidade_convertida from dual",
            "SELECT /*PRG#8006*/ ROUND( oracle.DECODE( NORVA_MAT.F_Fator_Conversao_Compra($1,"
            "$2),1,$3,($3 * NORVA_MAT.F_Fator_Conversao_Compra($1,$2)) ) ,2) "
            "quantidade_convertida from dual",
            {"codigo_material", "unidade_medida", "quantidade"}),
        one("greatest and least, qualified or not a call",
            "select greatest(a,b), least (a,b), oracle.decode(a,1,2), x.decode(1), decode from t",
            "select oracle.greatest(a,b), oracle.least (a,b), oracle.decode(a,1,2), x.decode(1), "
            "decode from t"),

        // Subqueries in FROM need an alias in PostgreSQL
        one("wrapped statement of the search dialogs",
            "SELECT * FROM (\nselect a from t\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */",
            "SELECT * FROM (\nselect a from t\n) norva_sub1\n/* Clausula WHERE */\n"
            "/* Clausula ORDER BY */"),
        one("company list glued to ORDER BY",
            "select * from( select 1 codigo_empresa from dual union all select 0 codigo_empresa "
            "from dual )order by razao_social",
            "select * from( select 1 codigo_empresa from dual union all select 0 codigo_empresa "
            "from dual ) norva_sub1 order by razao_social"),
        one("subqueries that have aliases, or are not in FROM, are left",
            "SELECT T.* FROM (select 1 from dual) T, (select 2 from dual) \"U\" where a in "
            "(select b from c) and d = (select 1 from dual)",
            "SELECT T.* FROM (select 1 from dual) T, (select 2 from dual) \"U\" where a in "
            "(select b from c) and d = (select 1 from dual)"),
        one("nested subqueries, joins and lists",
            "select * from (select * from (select 1 x from dual)), (select 2 y from dual) "
            "join (select 3 z from dual) on 1 = 1 where extract(year from (select d from t)) = 1",
            "select * from (select * from (select 1 x from dual) norva_sub1) norva_sub2, "
            "(select 2 y from dual) norva_sub3 join (select 3 z from dual) norva_sub4 on 1 = 1 "
            "where extract(year from (select d from t)) = 1"),

        // Passed as written
        one("session read", "select * from norva.norva_session where name like '*BDE*%' order by n_value",
            "select * from norva.norva_session where name like '*BDE*%' order by n_value"),
        one("a unary plus in parentheses is no outer join", "select (+1), f(+ x) from t",
            "select (+1), f(+ x) from t"),
        one("PostgreSQL's own BEGIN is not a block", "BEGIN", "BEGIN"),
        one("text that does not end with END is not a block", "BEGIN foo('END;')",
            "BEGIN foo('END;')"),
    };
    // In the nested case, aliases are numbered as closing parentheses are reached. The innermost
    // subquery closes first and gets norva_sub1, its enclosing one norva_sub2, the list item
    // norva_sub3 and the joined one norva_sub4. The subquery inside extract(year from ...) stays
    // without an alias.
    for (const Case& c : cases)
        expectRewrite(c);
}

// Oracle q-quoted literals are turned into standard quoting with apostrophes doubled. Escape
// strings, dollar-quoted text and existing $n markers pass through unchanged. Nothing inside any
// of these literals is scanned for parameters or rewrites.
TEST(SqlText, otherLiteralFormsAreNeverTouched)
{
    // q'(a)b)' shows that the closing delimiter is the one followed by an apostrophe, so the
    // content is "a)b". The opening bracket pairs with its mate, as < with >. The q or E prefix
    // counts only as a word of its own, so seq'x' is left alone.
    const Case cases[] = {
        one("q-quoted text becomes a standard literal, its colon no parameter",
            "select q'[it's :x]' a, :y from dual", "select 'it''s :x' a, $1 from dual", {"y"}),
        one("q-quoted with other delimiters",
            "select Q'!a'b!', q'{:c}', q'<x>', q'(a)b)' from dual",
            "select 'a''b', ':c', 'x', 'a)b' from dual"),
        one("q-quoted text holding what the rewriter would change",
            "select q'[SYSDATE || x.NEXTVAL /* (+) */]' from dual",
            "select 'SYSDATE || x.NEXTVAL /* (+) */' from dual"),
        one("escape string with an escaped apostrophe",
            R"(select E'it\'s :x', e'a\\', :y from dual)",
            R"(select E'it\'s :x', e'a\\', $1 from dual)", {"y"}),
        one("dollar-quoted text, plain and tagged",
            "select $$ :x ' sysdate $$, $tag$ :y $$ || $tag$, :z from dual",
            "select $$ :x ' sysdate $$, $tag$ :y $$ || $tag$, $1 from dual", {"z"}),
        one("positional markers are not dollar quotes", "select $1, $2 from dual",
            "select $1, $2 from dual"),
        one("a name ending in q or e is no prefix", "select seq'x', name'y' from dual",
            "select seq'x', name'y' from dual"),
    };
    for (const Case& c : cases)
        expectRewrite(c);
}

// Every || in plain code is replaced by the || operator of the norva schema, whether it is spaced
// or glued to its operands. Bars inside literals, quoted identifiers and comments are untouched.
TEST(SqlText, concatenationIgnoresNullsAsOracleDoes)
{
    const Case cases[] = {
        one("spaced and glued operators",
            "select a || b, 'x'||:p||c from t",
            "select a OPERATOR(norva.||) b, 'x' OPERATOR(norva.||) $1 OPERATOR(norva.||) c from t",
            {"p"}),
        one("the list's document column",
            "SELECT p.ano_processo || '/' || p.numero_processo processo_compra FROM t p",
            "SELECT p.ano_processo OPERATOR(norva.||) '/' OPERATOR(norva.||) p.numero_processo "
            "processo_compra FROM t p"),
        one("bars inside literals, identifiers and comments stay",
            R"(select '||', "a||b" /* || */ from dual -- ||)",
            R"(select '||', "a||b" /* || */ from dual -- ||)"),
        one("inside a block step",
            "BEGIN update t set a = b || :c; END;", "update t set a = b OPERATOR(norva.||) $1", {"c"}),
    };
    // Cases are copied by value so that isBlock can be set per case. Only input starting with
    // "BEGIN" is expected to be a block; here that case yields one step without BEGIN, END or the
    // semicolon.
    for (Case c : cases) {
        c.isBlock = c.sql.startsWith("BEGIN");
        expectRewrite(c);
    }
}

// Oracle (+) outer-join markers must be refused, including the spaced "( + )" and one inside a
// block. The error carries SQLSTATE 0A000 and a message naming the construct and pointing to LEFT
// JOIN. The "(+1)" case in dialectRewrites shows that a unary plus is still accepted.
TEST(SqlText, outerJoinsWithPlusAreRefusedNamingTheConstruct)
{
    const QString cases[] = {
        "select e.nome from norva_ven.entidade e, norva_ven.entidade_email em "
        "where em.id_entidade(+) = e.id_entidade and e.id_entidade = :id_entidade",
        "select 1 from a, b where a.x = b.x ( + )",
        "BEGIN update t set a = 1 where t.b(+) = 2; END;",
    };
    for (const QString& sql : cases) {
        SCOPED_TRACE(sql.toStdString());
        try {
            // If rewrite returns at all the case fails, and the rendered result shows what was
            // accepted.
            const Rewritten r = rewrite(sql);
            ADD_FAILURE() << "accepted: " << show(r).toStdString();
        } catch (const DbError& e) {
            // 0A000 is the standard SQLSTATE class for a feature that is not supported.
            EXPECT_EQ(e.sqlState(), "0A000");
            EXPECT_TRUE(e.message().contains("(+)")) << e.what();
            EXPECT_TRUE(e.message().contains("LEFT JOIN")) << e.what();
        }
    }
}

// Anonymous blocks made only of calls and plain statements are split into steps run one after
// another. A call becomes SELECT of the routine with "()" added when bare. A two-part name keeps
// its case, while a three-part package name is lowercased and joined with "__". Other statements
// get the usual rewrites, and NULL; steps are dropped.
TEST(SqlText, blocksOfCallsAndStatementsBecomeSteps)
{
    // In "each step gets only the parameters it uses", numbering restarts per step. The third
    // step's :Numero becomes $1 under its own spelling, and :ano becomes $2. The literal 'x;y
    // END;' does not split the insert, the trailing "/" line is ignored, and a block holding only
    // NULL; yields no steps at all.
    const Case cases[] = {
        {"company of the session",
         "BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;",
         {{"SELECT norva.pkg_norva__set_empresa($1)", {"empresa"}}},
         true},
        {"bare procedure of two parts", "BEGIN NORVA.SET_NLS_PARAMETERS; END;",
         {{"SELECT NORVA.SET_NLS_PARAMETERS()", {}}}, true},
        {"accounting inconsistencies recorded",
         "BEGIN  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;",
         {{"SELECT norva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()", {}}}, true},
        {"accounting inconsistencies cleared",
         "BEGIN  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
         "DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
         {{"SELECT norva_fis.pkg_inconsistencia_contabil__zera_inconsistencia()", {}},
          {"DELETE FROM NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO", {}}},
         true},
        {"marker comment stays with the call",
         "BEGIN /*PRG# 8007*/ norva_mat.pkg_cotacao_compra_material.adicionar_vencedor("
         ":id_cotacao_compra, :codigo_material, :justificativa); END;",
         {{"SELECT /*PRG# 8007*/ norva_mat.pkg_cotacao_compra_material__adicionar_vencedor("
           "$1, $2, $3)",
           {"id_cotacao_compra", "codigo_material", "justificativa"}}},
         true},
        {"lines of a block, trailing blank",
         "BEGIN\n  norva_mat.pkg_cotacao_compra.apurar_vencedor( :id_cotacao_compra, :data_base, "
         ":converter ); \nEND; ",
         {{"SELECT norva_mat.pkg_cotacao_compra__apurar_vencedor( $1, $2, $3 )",
           {"id_cotacao_compra", "data_base", "converter"}}},
         true},
        {"order marked as sent",
         "BEGIN update norva_mat.ordem_compra set enviada = 1, data_envio = trunc(sysdate) where "
         "ano_ordem_compra = :ano_ordem_compra and numero_ordem_compra = :numero_ordem_compra; END;",
         {{"update norva_mat.ordem_compra set enviada = 1, data_envio = trunc(norva.sysdate()) "
           "where ano_ordem_compra = $1 and numero_ordem_compra = $2",
           {"ano_ordem_compra", "numero_ordem_compra"}}},
         true},
        {"each step gets only the parameters it uses",
         "begin\n"
         "  delete norva_mat.hist_alt_cotacao_compra where ano = :ano and numero = :numero;\n"
         "  insert into t (a, b) values (norva.sq_t.nextval, 'x;y END;');\n"
         "  norva.pkg_a.refaz(:Numero, f(:ano, 1));\n"
         "  norva.recalcula -- tudo\n"
         "  ;\n"
         "  null;\n"
         "end;\n/\n",
         {{"delete from norva_mat.hist_alt_cotacao_compra where ano = $1 and numero = $2",
           {"ano", "numero"}},
          {"insert into t (a, b) values (nextval('norva.sq_t'), 'x;y END;')", {}},
          {"SELECT norva.pkg_a__refaz($1, f($2, 1))", {"Numero", "ano"}},
          {"SELECT norva.recalcula() -- tudo", {}}},
         true},
        {"a block of nothing", "BEGIN NULL; END; -- feito", {}, true},
    };
    for (const Case& c : cases)
        expectRewrite(c);
}

// A block needing procedural execution must be refused with SQLSTATE 0A000. That covers
// declarations, assignments, conditions, loops, handlers, COMMIT or ROLLBACK, a nested block, or a
// body that is not a bare call. The message must mention a routine of the database, and the error
// must carry the input SQL.
TEST(SqlText, blocksWithControlFlowAreRefused)
{
    // The audit block is joined with newlines so its nested begin, commit and handler sit on
    // separate lines, unlike the one-line cases below.
    const QString auditLog = QStringList{"begin",
                                         " begin",
                                         "  insert into NORVA.LOG_NORVA (USUARIO, DATA, FORM, "
                                         "ACTION, OBSERVACAO)",
                                         "    values (USER, sysdate, :form, :action, :log ); ",
                                         "  commit;",
                                         " EXCEPTION WHEN others THEN",
                                         "   null;",
                                         " end;",
                                         "end;"}
                                 .join(u'\n');
    // A local anonymous struct is enough, since these cases need only a label and the input.
    const struct {
        const char* what;
        QString sql;
    } cases[] = {
        {"nested block with commit and handler", auditLog},
        {"condition", "BEGIN IF :a = 1 THEN foo; END IF; END;"},
        {"assignment", "BEGIN x := 1; foo(x); END;"},
        {"declarations", "DECLARE n number; BEGIN foo; END;"},
        {"commit", "BEGIN foo; COMMIT; END;"},
        {"rollback", "BEGIN foo; rollback; END;"},
        {"loop", "BEGIN FOR r IN (select 1 from dual) LOOP foo; END LOOP; END;"},
        {"handler", "BEGIN foo; EXCEPTION WHEN others THEN null; END;"},
        {"not a call", "BEGIN foo bar; END;"},
        {"expression after a call", "BEGIN foo(1) + 2; END;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const Rewritten r = rewrite(c.sql);
            ADD_FAILURE() << "accepted: " << show(r).toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState(), "0A000");
            EXPECT_TRUE(e.message().contains("routine of the database")) << e.what();
            // The error must carry the input exactly as given, not any partly rewritten form of
            // it.
            EXPECT_EQ(e.statement(), c.sql);
        }
    }
}

// Standard gtest entry point. InitGoogleTest removes gtest's own flags from the command line
// before RUN_ALL_TESTS runs. Its result, zero when every test passes, becomes the process exit
// code.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
