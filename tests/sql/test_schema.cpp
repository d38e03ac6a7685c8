// The suite database itself, through raw libpq: what deleting a participant or a process takes
// with it, the privacy of each session's scratch rows, the session context of NORVA.PKG_NORVA
// (current company, companies and rights per user and per screen), the suite users as USER
// and all_users show them, and what the application role may and may not do.

#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using norva::test::openRawConnection;

// Result of one statement: its SQLSTATE when it failed, its first column otherwise.
struct Outcome {
    std::string sqlstate; // empty on success
    std::string message;
    // Column 0 of each row in order; std::nullopt stands for SQL null. It stays empty for a failed
    // statement or a command with no rows.
    std::vector<std::optional<std::string>> column;

    bool ok() const { return sqlstate.empty(); }
    // The first row's value. An empty column (no rows or failure) gives std::nullopt, which must
    // turns into "<null>".
    std::optional<std::string> value() const { return column.empty() ? std::nullopt : column.front(); }
};

// One database session of a suite user (or of the administrator).
class Session {
public:
    // An empty user name opens the administrator's session, as the rights and company tests use
    // it.
    explicit Session(const QString& user = {}) : conn_(openRawConnection(user)) {}
    // Destruction closes the connection; close() clears the pointer, so an earlier explicit close
    // is not repeated here.
    ~Session() { close(); }
    // Copying is deleted so two objects never own and finish the same PGconn.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Enables the application role the way the module's own connection does.
    Session& asApplication()
    {
        // set role changes the current role; session_user stays the login user, as the user-name
        // test checks.
        must("set role norva_user");
        return *this;
    }

    // Runs one statement and turns the result into an Outcome. A failure becomes a SQLSTATE and a
    // message; it does not abort the test.
    Outcome run(const std::string& sql, const std::vector<std::optional<std::string>>& params = {})
    {
        // The pointers point into params' strings, which live until the call returns. A nullptr
        // passes SQL null to PQexecParams.
        std::vector<const char*> values;
        for (const auto& p : params)
            values.push_back(p ? p->c_str() : nullptr);
        // Without parameters the text may hold several statements (fixtures, a whole removal).
        PGresult* r = params.empty() ? PQexec(conn_, sql.c_str())
                                     : PQexecParams(conn_, sql.c_str(), int(values.size()), nullptr, values.data(),
                                                    nullptr, nullptr, 0);
        Outcome out;
        const auto st = PQresultStatus(r);
        // Only these two statuses count as success. A fatal or nonfatal error status stores its
        // SQLSTATE and message.
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            out.sqlstate = code ? code : "?????";
            out.message = PQresultErrorMessage(r);
        } else {
            // Collects column 0 of every row; other columns are ignored.
            for (int i = 0; i < PQntuples(r); ++i)
                out.column.push_back(PQgetisnull(r, i, 0) ? std::nullopt
                                                          : std::optional<std::string>(PQgetvalue(r, i, 0)));
        }
        // Frees the result whether the statement succeeded or failed.
        PQclear(r);
        return out;
    }

    // Runs a statement that must succeed and returns its first value ("<null>" for null).
    std::string must(const std::string& sql, const std::vector<std::optional<std::string>>& params = {})
    {
        const Outcome o = run(sql, params);
        EXPECT_TRUE(o.ok()) << sql << ": " << o.message;
        // A statement that returns no row (an insert without returning, a delete) also yields
        // "<null>".
        return o.value().value_or("<null>");
    }

    // The backend's process id, which the ended-session test uses to find the session's rows after
    // it closes.
    int pid() const { return PQbackendPID(conn_); }

    void close()
    {
        // Only a live connection is finished; the pointer is then cleared so close() can run again
        // from the destructor.
        if (conn_)
            PQfinish(conn_);
        conn_ = nullptr;
    }

private:
    // Owned by this session; it stays valid until close() or destruction.
    PGconn* conn_;
};

// Fixture data with codes far from the demo company group's, so the tests run on any template.
class SuiteSchema : public ::testing::Test {
protected:
    // Runs once before the suite's tests, as the administrator, as a single text through run's
    // PQexec path. The deletes before the inserts let user companies and rights be rewritten on a
    // database that already has them. COMPRADOR gets '*' rights with no_delete 1 and
    // F_CotacaoCompra rights with no_insert, no_update and no_print 1. COMPRADOR2 gets none.
    static void SetUpTestSuite()
    {
        Session admin;
        admin.must(R"sql(
            insert into norva_fis.empresa (codigo_empresa, razao_social) values
              (901, 'Empresa de Teste Um'), (902, 'Empresa de Teste Dois'), (903, 'Empresa de Teste Três');
            insert into norva_fin.indice (codigo_indice, descricao, cifra) values (1, 'Real', 'R$')
              on conflict do nothing;
            insert into norva_mat.local_entrega (sequencial_local_entrega, descricao_local) values (901, 'Doca de teste');
            insert into norva_mat.unidade_medida values ('ZZUN', 'Unidade de teste');
            insert into norva_mat.familia values (901, 'Família de teste');
            insert into norva_mat.grupo (codigo_familia, codigo_grupo, nome) values (901, 1, 'Grupo de teste');
            insert into norva_mat.material (codigo_material, nome, codigo_familia, codigo_grupo, codigo_unidade_medida)
              values (90101, 'Parafuso de teste', 901, 1, 'ZZUN'), (90102, 'Porca de teste', 901, 1, 'ZZUN');
            insert into norva_ven.entidade (id_entidade, codigo_entidade, nome) values
              (90101, 90101, 'Fornecedor Teste A'), (90102, 90102, 'Fornecedor Teste B');
            insert into norva_mat.fornecedor (codigo_fornecedor, id_entidade, razao_social) values
              (90101, 90101, 'Fornecedor Teste A'), (90102, 90102, 'Fornecedor Teste B');
            insert into norva_mat.forma_pagamento (codigo_forma_pagamento, descricao, dias, tipo)
              values (90130, '30 dias (teste)', 30, 'PZ');
            insert into norva_mat.condicao_pagamento_compra (id_condicao_pagamento_compra, descricao)
              values (90101, '30 dias (teste)');

            delete from norva.usuario_empresa where username in ('COMPRADOR', 'COMPRADOR2');
            insert into norva.usuario_empresa values ('COMPRADOR', 901), ('COMPRADOR', 902), ('COMPRADOR2', 902);
            delete from norva.permissao_usuario where username in ('COMPRADOR', 'COMPRADOR2');
            insert into norva.permissao_usuario (username, tela, no_insert, no_update, no_delete, no_print) values
              ('COMPRADOR', '*', 0, 0, 1, 0),
              ('COMPRADOR', 'F_CotacaoCompra', 1, 1, 0, 1);
        )sql");
    }

    // A purchase process of company 901 with its quotation; returns the quotation's id.
    static std::string createProcess(Session& s, int numero)
    {
        // The process number is concatenated into the text. The process is created in year 2099
        // for company 901 at delivery place 901.
        const std::string n = std::to_string(numero);
        s.must("insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, codigo_empresa,"
               " sequencial_local_entrega) values (2099, " + n + ", date_trunc('day', now()), 901, 901)");
        // The returned id is what addParticipant and the removal test's checks take as the
        // quotation key.
        return s.must("insert into norva_mat.cotacao_compra (ano_processo, numero_processo) values (2099, " + n +
                      ") returning id_cotacao_compra");
    }

    // A participant with an offered item of each material and one payment term; returns its id.
    static std::string addParticipant(Session& s, const std::string& cotacao, int fornecedor, int ordem)
    {
        // ordem is written into the participant row's own ordem column.
        const std::string id = s.must(
            "insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem)"
            " values ($1, $2, $3) returning id_cotacao_compra_fornecedor",
            {cotacao, std::to_string(fornecedor), std::to_string(ordem)});
        // The select inserts one item of 10 units for each of the two fixture materials, so each
        // participant has exactly two offered items.
        s.must("insert into norva_mat.cotacao_compra_material (id_cotacao_compra_fornecedor, codigo_material, quantidade)"
               " select $1, codigo_material, 10 from norva_mat.material where codigo_material in (90101, 90102)",
               {id});
        // One payment term, condition 90101, per participant.
        s.must("insert into norva_mat.cotacao_compra_forma_pagar (id_cotacao_compra_fornecedor, id_condicao_pagamento_compra)"
               " values ($1, 90101)",
               {id});
        // A price typed afterwards leaves rows in the item change log.
        s.must("update norva_mat.cotacao_compra_material set valor_unitario = 2.5 where id_cotacao_compra_fornecedor = $1",
               {id});
        // Returns the participant's id, the key countOf filters on.
        return id;
    }

    static std::string countOf(Session& s, const std::string& table, const std::string& participante)
    {
        // The table name is concatenated into the text; only the participant id is a parameter.
        return s.must("select count(*) from " + table + " where id_cotacao_compra_fornecedor = $1", {participante});
    }
};

TEST_F(SuiteSchema, deletingAParticipantTakesItsOfferedItemsAndPaymentTermsWithIt)
{
    Session admin;
    const std::string cotacao = createProcess(admin, 990001);
    const std::string gone = addParticipant(admin, cotacao, 90101, 1);
    const std::string kept = addParticipant(admin, cotacao, 90102, 2);
    // Two log rows for the removed participant: one per offered item changed by the price update
    // in addParticipant.
    ASSERT_EQ("2", admin.must("select count(*) from norva_mat.cotacao_compra_material_log l"
                              " join norva_mat.cotacao_compra_material m using (id_cotacao_compra_material)"
                              " where m.id_cotacao_compra_fornecedor = $1", {gone}));

    // The buyer's screen deletes only the participant's header row (the quotation screen's
    // rights allow deleting).
    Session buyer("COMPRADOR");
    // Names the quotation screen, whose rights row has no_delete 0. Under the '*' row COMPRADOR
    // has no_delete 1.
    buyer.asApplication().must("select norva.pkg_norva__set_tela('F_CotacaoCompra')");
    // Only the header row is deleted; the checks below show that the items, terms and log rows
    // went with it.
    buyer.must("delete from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra_fornecedor = $1",
                               {gone});

    EXPECT_EQ("0", countOf(admin, "norva_mat.cotacao_compra_material", gone));
    EXPECT_EQ("0", countOf(admin, "norva_mat.cotacao_compra_forma_pagar", gone));
    // No log row is left without its offered item.
    EXPECT_EQ("0", admin.must("select count(*) from norva_mat.cotacao_compra_material_log l where not exists"
                              " (select 1 from norva_mat.cotacao_compra_material m"
                              "   where m.id_cotacao_compra_material = l.id_cotacao_compra_material)"));
    // The other participant keeps its two items and its single term.
    EXPECT_EQ("2", countOf(admin, "norva_mat.cotacao_compra_material", kept));
    EXPECT_EQ("1", countOf(admin, "norva_mat.cotacao_compra_forma_pagar", kept));
}

// Removing a process (participants, quotation with its history, header, as the list screen does) hands
// its requests back as approved requests; a process whose orders exist cannot be removed.
TEST_F(SuiteSchema, removingAProcessFreesItsRequestsButNotWhileItHasOrders)
{
    Session admin;
    const std::string cotacao = createProcess(admin, 990002);
    addParticipant(admin, cotacao, 90101, 1);
    // An approved request already tied to the process, so removal must unlink it rather than
    // delete it.
    admin.must("insert into norva_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_empresa,"
               " codigo_material, quantidade, aprovado, data_aprovacao, ano_processo, numero_processo)"
               " values (2099, 990002, 901, 90101, 10, 'S', norva.sysdate(), 2099, 990002)");
    // One text with begin and commit, run through PQexec without parameters, so all three deletes
    // succeed or fail together.
    const std::string removal =
        "begin;"
        " delete from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra in (select id_cotacao_compra"
        "   from norva_mat.cotacao_compra where ano_processo = 2099 and numero_processo = 990002);"
        " delete from norva_mat.cotacao_compra where ano_processo = 2099 and numero_processo = 990002;"
        " delete from norva_mat.processo_compra where ano_processo = 2099 and numero_processo = 990002;"
        " commit;";

    // An order referencing the process: while it exists, the process row cannot go.
    admin.must("insert into norva_mat.ordem_compra (ano_ordem_compra, numero_ordem_compra, ano_processo, numero_processo,"
               " codigo_fornecedor, codigo_empresa, data_emissao) values (2099, 990002, 2099, 990002, 90101, 901, norva.sysdate())");
    Session buyer("COMPRADOR");
    buyer.asApplication().must("select norva.pkg_norva__set_tela('F_CotacaoCompra')");
    // 23503 is foreign_key_violation, raised by the process delete because the order still refers
    // to it.
    EXPECT_EQ("23503", buyer.run(removal).sqlstate);
    // The failed statement left the explicit transaction aborted, so the session must roll back
    // before it can run anything else.
    buyer.run("rollback");
    // The rollback undid the participant delete that ran before the failure.
    EXPECT_EQ("1", admin.must("select count(*) from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = $1", {cotacao}));

    // With the order gone, the same removal text now succeeds.
    admin.must("delete from norva_mat.ordem_compra where ano_ordem_compra = 2099 and numero_ordem_compra = 990002");
    buyer.must(removal);
    EXPECT_EQ("0", admin.must("select count(*) from norva_mat.processo_compra where numero_processo = 990002"));
    // coalesce of both key columns is null only when the request has neither year nor number, i.e.
    // it no longer points at any process.
    EXPECT_EQ("<null>", admin.must("select coalesce(ano_processo, numero_processo) from norva_mat.solicitacao_compra"
                                   " where numero_solicitacao = 990002"));
}

// The three scratch tables, as the screens and the host use them.
struct ScratchTable {
    // Name shown in the failure trace.
    const char* name;
    // Inserts exactly two rows visible to the session that runs it.
    const char* insertTwo;
    // Counts the rows the running session can see; the accounting table's count has no filter at
    // all.
    const char* count;
    // Deletes the rows the running session can see.
    const char* clear;
};

// One entry per scratch table, for the privacy and ended-session tests.
const ScratchTable kScratchTables[] = {
    {"norva.clausula_in",
     "insert into norva.clausula_in (chave, numero) values (99, 1), (99, 2)",
     "select count(*) from norva.clausula_in where chave = 99",
     "delete from norva.clausula_in where chave = 99"},
    {"norva.norva_session",
     "insert into norva.norva_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1), ('*BDE*USER NAME', 'X', 2)",
     "select count(*) from norva.norva_session where name like '*BDE*%'",
     "delete from norva.norva_session where name like '*BDE*%'"},
    {"norva_fis.inconsistencia_contabilizacao",
     "insert into norva_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)"
     " values (901, norva.sysdate(), '1', 'NF', '123', 'CTB_ONLINE: conta inexistente'),"
     "        (901, norva.sysdate(), '2', 'NF', '124', 'CTB_ONLINE: período fechado')",
     "select count(*) from norva_fis.inconsistencia_contabilizacao",
     "delete from norva_fis.inconsistencia_contabilizacao"},
};

TEST_F(SuiteSchema, eachSessionSeesAndClearsOnlyItsOwnScratchRows)
{
    for (const auto& t : kScratchTables) {
        // Names the table in every failure of this iteration.
        SCOPED_TRACE(t.name);
        // The same suite user twice: privacy is per session, not per user.
        Session a("COMPRADOR"), b("COMPRADOR");
        // a inserts two rows; b inserts four, so the counts below tell the two sessions apart.
        a.asApplication().must(t.insertTwo);
        b.asApplication().must(t.insertTwo);
        b.must(t.insertTwo);

        EXPECT_EQ("2", a.must(t.count));
        EXPECT_EQ("4", b.must(t.count));

        // a's clear must leave b's four rows in place.
        a.must(t.clear);
        EXPECT_EQ("0", a.must(t.count));
        EXPECT_EQ("4", b.must(t.count));
        // b clears its own rows, so the next table starts from empty.
        b.must(t.clear);
    }
}

TEST_F(SuiteSchema, rowsOfAnEndedSessionNeverReachALaterOneAndAreRemoved)
{
    Session admin;
    Session gone("COMPRADOR");
    // The role is set before the inserts, so the rows are written as the module's connection
    // writes them.
    gone.asApplication();
    for (const auto& t : kScratchTables)
        gone.must(t.insertTwo);
    // The pid is read before close(), because once the connection is finished PQbackendPID has no
    // live connection to report on.
    const int pid = gone.pid();
    gone.close();
    // The backend leaves the process table shortly after the client hangs up.
    for (int i = 0; i < 100 && admin.must("select count(*) from pg_stat_activity where pid = $1",
                                          {std::to_string(pid)}) != "0"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // A new session of the same user must not see the ended session's rows.
    Session later("COMPRADOR");
    later.asApplication();
    for (const auto& t : kScratchTables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ("0", later.must(t.count));
    }

    // A host starting a session writes its session rows, which clears what ended sessions left.
    later.must("insert into norva.norva_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)");
    // The norva_sessao base tables are read as the administrator, because the application role may
    // not select from them (see the last test).
    for (const char* base : {"norva_sessao.clausula_in", "norva_sessao.norva_session",
                             "norva_sessao.inconsistencia_contabilizacao"}) {
        SCOPED_TRACE(base);
        // No row remains under the ended session's pid.
        EXPECT_EQ("0", admin.must(std::string("select count(*) from ") + base + " where pid = $1", {std::to_string(pid)}));
    }
}

TEST_F(SuiteSchema, currentCompanyBelongsToEachSession)
{
    // Two different users, so both the session's company and each user's permitted companies are
    // exercised.
    Session a("COMPRADOR"), b("COMPRADOR2");
    a.asApplication();
    b.asApplication();
    // A session that has chosen no company reads null.
    EXPECT_EQ("<null>", a.must("select norva.pkg_norva__get_empresa()"));

    // Each session sets a company its user may use: 901 for COMPRADOR, 902 for COMPRADOR2.
    a.must("select norva.pkg_norva__set_empresa($1)", {"901"});
    b.must("select norva.pkg_norva__set_empresa($1)", {"902"});
    EXPECT_EQ("901", a.must("select norva.pkg_norva__get_empresa()"));
    EXPECT_EQ("902", b.must("select norva.pkg_norva__get_empresa()"));

    // Refusals leave the session's company as it was.
    const struct {
        const char* value;
        const char* sqlstate;
    } refused[] = {
        {"901", "42501"},    // not a company of COMPRADOR2
        {"999999", "P0002"}, // no such company
        {"902.5", "22023"},  // not a company code
        {nullptr, "22023"},
    };
    // Every refusal is checked by its SQLSTATE, then the company is read back to show it is still
    // 902.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.value ? r.value : "null");
        // A null value passes SQL null, which is refused like a non-integer code.
        EXPECT_EQ(r.sqlstate, b.run("select norva.pkg_norva__set_empresa($1)",
                                    {r.value ? std::optional<std::string>(r.value) : std::nullopt}).sqlstate);
        EXPECT_EQ("902", b.must("select norva.pkg_norva__get_empresa()"));
    }

    // 0 stands for every company; an administrator may choose any company.
    b.must("select norva.pkg_norva__set_empresa(0)");
    // 0 is stored and read back as is.
    EXPECT_EQ("0", b.must("select norva.pkg_norva__get_empresa()"));
    Session admin;
    // 903 is in no suite user's company list, yet the administrator may choose it.
    admin.must("select norva.pkg_norva__set_empresa(903)");
    EXPECT_EQ("903", admin.must("select norva.pkg_norva__get_empresa()"));
}

TEST_F(SuiteSchema, companiesArePermittedPerUser)
{
    // The expected results follow the usuario_empresa rows written in SetUpTestSuite: COMPRADOR
    // has 901 and 902, COMPRADOR2 has only 902. The administrator ("") is permitted 903 as well.
    const struct {
        const char* user;
        const char* empresa;
        const char* permitted;
    } cases[] = {
        {"COMPRADOR", "901", "1"}, {"COMPRADOR", "902", "1"}, {"COMPRADOR", "903", "0"},
        {"COMPRADOR2", "901", "0"}, {"COMPRADOR2", "902", "1"}, {"", "903", "1"}, // "" = administrator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.empresa);
        // No application role here: the function and the view give the same answer to the login
        // user.
        Session s(c.user);
        EXPECT_EQ(c.permitted, s.must("select norva.permissao_empresa($1)", {c.empresa}));
        // The view must agree with the function: one row when permitted, none otherwise.
        EXPECT_EQ(c.permitted, s.must("select count(*) from norva.empresas_permitidas where codigo_empresa = $1",
                                      {c.empresa}));
    }
}

TEST_F(SuiteSchema, rightsComeFromTheUsersRowForTheScreenElseForEveryScreen)
{
    // Expected rights come from the fixture rows. With no screen, or a screen with no row of its
    // own, the '*' row gives 0/0/1 with printing allowed. F_CotacaoCompra gives 1/1/0 with
    // printing refused. A user with no rows reads null and may print.
    const struct {
        const char* user;
        const char* tela; // null: the session names no screen
        const char* noInsert;
        const char* noUpdate;
        const char* noDelete;
        const char* print; // HasPermission("print")
    } cases[] = {
        {"COMPRADOR", nullptr, "0", "0", "1", "1"},
        {"COMPRADOR", "f_cotacaocompra", "1", "1", "0", "0"}, // screen names compare without case
        {"COMPRADOR", "F_CondicaoPagamentoCompra", "0", "0", "1", "1"},
        {"COMPRADOR2", "F_CotacaoCompra", "<null>", "<null>", "<null>", "1"}, // no rights recorded: allowed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + (c.tela ? c.tela : "-"));
        Session s(c.user);
        s.asApplication();
        // Without a screen name the session keeps none, so the '*' row applies.
        if (c.tela)
            s.must("select norva.pkg_norva__set_tela($1)", {c.tela});
        EXPECT_EQ(c.noInsert, s.must("select norva.pkg_norva__get_no_insert()"));
        EXPECT_EQ(c.noUpdate, s.must("select norva.pkg_norva__get_no_update()"));
        EXPECT_EQ(c.noDelete, s.must("select norva.pkg_norva__get_no_delete()"));
        // A null form argument asks about the session's own screen.
        EXPECT_EQ(c.print, s.must("select norva.pkg_norva__permissao('print', $1)", {std::nullopt}));
        // The print base asks for its own form by name, whatever screen the session named.
        EXPECT_EQ(c.print, s.must("select norva.pkg_norva__permissao('print', $1)",
                                  {c.tela ? c.tela : "F_Qualquer"}));
        // An unknown right name is refused with 22023 rather than answered with 0 or 1.
        EXPECT_EQ("22023", s.run("select norva.pkg_norva__permissao('voar')").sqlstate);
    }
}

TEST_F(SuiteSchema, suiteUsersReadInUpperCaseAsUserAndInAllUsers)
{
    Session s("COMPRADOR");
    // A suite user's login name comes back in upper case.
    EXPECT_EQ("COMPRADOR", s.must("select session_user"));
    // The module's own connection enables the application role; the suite user stays the same.
    s.asApplication();
    // set role does not change session_user, so the user keeps showing as COMPRADOR.
    EXPECT_EQ("COMPRADOR", s.must("select session_user"));
    EXPECT_EQ("1", s.must("select count(*) from all_users where username = session_user"));
    // No name in all_users has lower-case letters.
    EXPECT_EQ("0", s.must("select count(*) from all_users where username <> upper(username)"));
    EXPECT_EQ("0", s.must("select count(*) from all_users where username = 'NORVA_USER'")); // not a login
}

TEST_F(SuiteSchema, aBuyerDoesWhatTheModuleDoesAndNoMore)
{
    // Each statement is marked with whether the application role may run it. The update statements
    // use "where false", so they change no row and the outcome depends only on the privilege
    // check.
    const struct {
        const char* sql;
        bool allowed;
    } cases[] = {
        {"select count(*) from norva_mat.material", true},
        {"select count(*) from norva.empresas_permitidas", true},
        {"select nextval('norva_mat.sq_numero_processo_compra')", true},
        {"insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, codigo_empresa,"
         " sequencial_local_entrega) values (2099, 990009, date_trunc('day', now()), 901, 901)", true},
        {"update norva_mat.solicitacao_compra set ano_processo = null, numero_processo = null where false", true},
        {"update norva_mat.fornecedor set nome_vendedor = 'X', forma_envio_cotacao = 'F' where false", true},
        {"update norva_mat.cotacao_compra_material_log set observacao = 'x' where false", true},
        {"update norva_fin.credito_pagar set data_identificacao = null, usuario_identificacao = null where false", true},
        {"insert into norva.log_norva (usuario, data, form, action, observacao)"
         " values (session_user, norva.sysdate(), 'F_Teste', 'UPDATE', 'teste')", true},
        {"insert into norva.clausula_in (chave, numero) values (1, 1)", true},

        {"update norva_mat.solicitacao_compra set quantidade = 1 where false", false},
        {"update norva_mat.fornecedor set situacao = 'A' where false", false},
        {"update norva_fis.empresa set razao_social = 'X' where false", false},
        {"delete from norva_mat.material where false", false},
        {"insert into norva.permissao_usuario (username, no_insert) values ('COMPRADOR', 0)", false},
        {"update norva.permissao_usuario set no_delete = 0 where false", false},
        {"delete from norva.usuario_empresa where false", false},
        {"select count(*) from norva.permissao_usuario", false},
        {"select count(*) from norva_sessao.clausula_in", false},
        {"select count(*) from norva.log_norva", false},
        {"truncate norva_mat.processo_compra", false},
        {"alter table norva_mat.processo_compra add column x integer", false},
        {"drop table norva_mat.cotacao_compra_material", false},
        {"create table norva_mat.intruso (a integer)", false},
    };
    // One user session runs every case, inside one transaction that is rolled back at the end.
    Session s("COMPRADOR");
    // The explicit transaction keeps the allowed writes, such as process 990009, from outliving
    // the test.
    s.asApplication().must("begin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // A savepoint per case: a refused statement aborts only back to it, so the following cases
        // still run.
        s.must("savepoint caso");
        const Outcome o = s.run(c.sql);
        if (c.allowed)
            EXPECT_TRUE(o.ok()) << o.message;
        else
            EXPECT_EQ("42501", o.sqlstate) << o.message;
        // Undoes the case, whether it succeeded or was refused, before the next one.
        s.must("rollback to savepoint caso");
    }
    // Ends the transaction, discarding whatever the allowed cases wrote.
    s.must("rollback");
}

} // namespace

// The gtest entry point: parses gtest flags from the command line, then runs every test of this
// binary.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
