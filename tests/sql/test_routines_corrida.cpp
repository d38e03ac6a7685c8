// Two buyers racing the same stage change of a quotation, each on a connection of its own as
// a suite user: the routine locks the quotation's row and re-checks its state, so one wins and
// the other gets the clear refusal; a lock held longer is refused as "in use".

#include "test_routines_fixture.h"

#include <chrono>
#include <thread>

namespace {

using namespace routines;

// Sends a statement without waiting for it.
void enviar(Db& db, const std::string& sql, const Params& params)
{
    std::vector<const char*> values;
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    ASSERT_EQ(PQsendQueryParams(db.raw(), sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0), 1)
        << PQerrorMessage(db.raw());
}

bool ocupado(Db& db)
{
    PQconsumeInput(db.raw());
    return PQisBusy(db.raw()) != 0;
}

// Waits until the server shows the session waiting on a lock (pg_stat_activity); false when it
// has finished instead, or never comes to wait.
bool esperaTrava(Db& observador, Db& sessao)
{
    const std::string pid = std::to_string(PQbackendPID(sessao.raw()));
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limite && ocupado(sessao)) {
        if (observador.value("select count(*) from pg_stat_activity where pid = $1 and wait_event_type = 'Lock'", {pid}) == "1")
            return true;
        std::this_thread::yield();
    }
    return false;
}

Result aguardar(Db& db)
{
    Result out;
    bool first = true;
    while (PGresult* r = PQgetResult(db.raw())) {
        Result one = collect(r);
        if (first)
            out = one;
        first = false;
    }
    return out;
}

class Corrida : public ::testing::Test {
protected:
    void SetUp() override
    {
        p = novoProcesso(admin);
        solicitar(admin, p, 9101, "10");
        const std::string a = participante(admin, p, 9101, 1);
        const std::string b = participante(admin, p, 9102, 2);
        gerarItens(admin, p, 9101);
        precificar(admin, a, 9101, "3");
        precificar(admin, b, 9101, "2");
        encerrarTodos(admin, p);
    }

    // Buyer 1 runs the stage routine inside an open transaction; buyer 2 runs it meanwhile and
    // waits on the lock until buyer 1 commits. Returns buyer 2's translated refusal.
    std::string corrida(const std::string& sql, const Params& params)
    {
        Db comprador1("COMPRADOR");
        Db comprador2("COMPRADOR2");
        comprador1.value("begin");
        comprador1.value(sql, params);
        enviar(comprador2, sql, params);
        EXPECT_TRUE(esperaTrava(admin, comprador2)) << "the second buyer should wait for the first one's lock";
        comprador1.value("commit");
        const Result r = aguardar(comprador2);
        EXPECT_FALSE(r.ok()) << "both buyers succeeded";
        return admin.value("select norva.pkg_erro__mensagem_erro($1)", {r.message});
    }

    Db admin;
    Processo p;
};

TEST_F(Corrida, determiningTheWinnerTwice)
{
    EXPECT_EQ(corrida("select norva_mat.pkg_cotacao_compra__apurar_vencedor($1, trunc(norva.sysdate()), 'N')", {p.cotacao}),
              "O Vencedor já foi apurado por outro usuário! Por favor, saia e entre novamente neste Processo de Compra "
              "para Atualizar sua tela!");
    EXPECT_EQ(vencedores(admin, p, 9101), "2");
}

TEST_F(Corrida, closingThePurchaseTwice)
{
    apurar(admin, p);
    EXPECT_EQ(corrida("select norva_mat.pkg_cotacao_compra__gerar_ordem_compra($1, $2)", {p.ano, p.numero}),
              "Esta Compra já foi fechada por outro usuário! Por favor, saia e entre novamente neste Processo de Compra "
              "para Atualizar sua tela!");
    EXPECT_EQ(admin.value("select count(*) from norva_mat.ordem_compra where ano_processo = $1 and numero_processo = $2",
                          {p.ano, p.numero}),
              "1");
}

TEST_F(Corrida, aLockHeldLongerIsRefusedAsInUse)
{
    apurar(admin, p);
    Db comprador1("COMPRADOR");
    Db comprador2("COMPRADOR2");
    comprador1.value("begin");
    comprador1.value("select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor($1)", {p.cotacao});
    // Rows that only reference the quotation are written meanwhile without waiting.
    comprador2.value("set statement_timeout = '1s'");
    comprador2.value("insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem)"
                     " values ($1, 9104, 9) returning 1", {p.cotacao});
    comprador2.value("reset statement_timeout");
    // The second buyer waits on the lock (seen by the server) before being refused, not at once.
    enviar(comprador2, "select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor($1)", {p.cotacao});
    EXPECT_TRUE(esperaTrava(admin, comprador2));
    const Result recusa = aguardar(comprador2);
    ASSERT_FALSE(recusa.ok());
    const std::string erro = recusa.message;
    EXPECT_EQ(admin.value("select norva.pkg_erro__mensagem_erro($1)", {erro}),
              "Este processo de compra está sendo alterado por outro usuário! Por favor, saia e entre novamente neste "
              "Processo de Compra para Atualizar sua tela!");
    comprador1.value("rollback");
    EXPECT_EQ(vencedores(admin, p, 9101), "2");
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
