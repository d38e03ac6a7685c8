// NORVA.PKG_ERRO.MENSAGEM_ERRO on the server's real error texts, as the data layer hands them
// over (primary message, then the detail on its own line), and the document helpers of NORVA.

#include "test_routines_fixture.h"

namespace {

using routines::Db;

// Checks that norva.pkg_erro__mensagem_erro turns the server's error texts into short Portuguese
// messages, passes texts it does not recognise through unchanged, and tests the document
// formatting helpers. A statement is run so that it fails, its message (primary text, then the
// detail line) is taken by Db::error, and translatedError hands that message to the routine. The
// suite's tables are created once, and each test then works through its own administrator session.
// Some cases use extra sessions, for a suite user and for a lock held by another connection.
class MensagemErro : public ::testing::Test {
protected:
    // Runs once for the whole suite. "if not exists" and "on conflict do nothing" let it run again
    // on a database that already has these tables. The seed row with ID 1 and parent 1 is what the
    // duplicate-key, foreign-key and delete cases below collide with.
    static void SetUpTestSuite()
    {
        Db db;
        db.value(R"SQL(
create table if not exists public.t_erro_pai (id integer primary key);
create table if not exists public.t_erro (
  id   integer primary key,
  nome varchar(5) not null,
  qtd  integer constraint t_erro_qtd_positiva check (qtd >= 0),
  pai  integer references public.t_erro_pai);
insert into public.t_erro_pai values (1) on conflict do nothing;
insert into public.t_erro values (1, 'um', 1, 1) on conflict do nothing;
select 1)SQL");
    }
    Db db;
};

TEST_F(MensagemErro, serverErrorsBecomeShortPortugueseTexts)
{
    struct Case {
        const char* statement;
        const char* expected;
    } cases[] = {
        {"insert into public.t_erro values (1, 'dois', 0, null)",
         "Registro já cadastrado: já existe um registro com ID = 1."},
        {"insert into public.t_erro values (2, 'dois', 0, 7)",
         "Valor não cadastrado: PAI = 7 não existe em T_ERRO_PAI."},
        {"delete from public.t_erro_pai where id = 1",
         "Registro em uso: não é possível excluir ou alterar este registro de T_ERRO_PAI porque existem registros "
         "dependentes em T_ERRO."},
        {"insert into public.t_erro values (3, null, 0, null)", "Campo obrigatório não informado: NOME (T_ERRO)."},
        {"update public.t_erro set qtd = -1 where id = 1",
         "Valor inválido: a regra T_ERRO_QTD_POSITIVA da tabela T_ERRO não foi atendida."},
        {"update public.t_erro set nome = 'grande demais' where id = 1",
         "Texto maior que o permitido: o campo aceita no máximo 5 caracteres."},
        {"select norva_mat.pkg_cotacao_compra__apurar_vencedor(1, null, 'X')",
         "Indicador de conversão de moeda inválido: X. Use \"S\" ou \"N\"."},
        {"select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor(-5)", "Cotação de compra -5 não encontrada."},
        {"select 12345.678::numeric(5, 2)", "Valor numérico maior que o permitido para o campo."},
        // Values typed into fields of another type or range (99999999999 in "Local Entrega").
        {"select * from norva_mat.local_entrega where sequencial_local_entrega = '99999999999'",
         "Valor fora do limite permitido para o campo: 99999999999."},
        {"update public.t_erro set qtd = 99999999999::numeric where id = 1", "Valor fora do limite permitido para o campo."},
        {"select 2147483647 + 1", "Valor fora do limite permitido para o campo."},
        {"select 32767::smallint + 1::smallint", "Valor fora do limite permitido para o campo."},
        {"select 'doze'::integer", "Valor numérico inválido: doze."},
        {"select '1,5'::numeric", "Valor numérico inválido: 1,5."},
        {"select '31/02/2024'::date", "Data inválida: 31/02/2024."},
        {"select 'amanhã'::timestamp", "Data inválida: amanhã."},
    };
    // Streaming the statement names the failing case when a comparison fails.
    for (const auto& c : cases)
        EXPECT_EQ(db.translatedError(c.statement), c.expected) << c.statement;

    // The error comes from the COMPRADOR session but is translated by the administrator session,
    // so only the message text is passed between the two sessions.
    Db comprador("COMPRADOR");
    EXPECT_EQ(db.value("select norva.pkg_erro__mensagem_erro($1)",
                       {comprador.error("delete from norva.permissao_usuario")}),
              "Usuário sem permissão para esta operação.");

    // outro holds an access exclusive lock inside an open transaction. The 100ms lock_timeout
    // makes db's select fail quickly instead of waiting for the lock.
    Db outro;
    outro.value("begin; lock table public.t_erro in access exclusive mode; select 1");
    db.value("set lock_timeout = '100ms'");
    EXPECT_EQ(db.translatedError("select * from public.t_erro"), "Registro em uso por outro usuário. Tente novamente em instantes.");
    // The timeout is reset before outro's rollback releases the lock, so later statements on db
    // wait normally again.
    db.value("reset lock_timeout");
    outro.value("rollback");
}

// Uses libpq's complete report from PQresultErrorMessage instead of the split fields that collect
// builds.
TEST_F(MensagemErro, routineErrorsAreRecognisedAlsoInLibpqsFullText)
{
    // A caller that passes libpq's whole report (severity label, context lines) gets the same text.
    PGresult* r = PQexec(db.raw(), "select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor(-5)");
    const std::string full = PQresultErrorMessage(r);
    PQclear(r);
    // Makes sure the text really carries context lines, so the test does not pass on the primary
    // message alone.
    ASSERT_NE(full.find("CONTEXT"), std::string::npos) << full;
    EXPECT_EQ(db.value("select norva.pkg_erro__mensagem_erro($1)", {full}), "Cotação de compra -5 não encontrada.");
}

// A server error with no known pattern, a free two-line text and a null input each come back as
// they went in. Null is shown as "<null>" by Db::value.
TEST_F(MensagemErro, unknownMessagesPassThroughUnchanged)
{
    const std::string divisao = db.error("select 1 / 0");
    EXPECT_EQ(db.value("select norva.pkg_erro__mensagem_erro($1)", {divisao}), divisao);
    const std::string texto = "Falha qualquer\ncom duas linhas";
    EXPECT_EQ(db.value("select norva.pkg_erro__mensagem_erro($1)", {texto}), texto);
    EXPECT_EQ(db.value("select norva.pkg_erro__mensagem_erro(null)"), "<null>");
}

// Has no fixture and opens its own session. so_numero keeps only digits and gives null when none
// are left. The formatters left-pad with zeros to 11 (CPF) or 14 (CNPJ) digits: "345678000190" has
// 12 digits and gains two zeros. Input that is already formatted is returned as it is, and 15
// digits are not a CNPJ, so they come back unchanged.
TEST(Documentos, digitsAndPunctuation)
{
    Db db;
    struct Case {
        const char* function;
        const char* input; // nullptr: null
        const char* expected;
    } cases[] = {
        {"norva.so_numero", "12.345.678/0001-90", "12345678000190"},
        {"norva.so_numero", "sem dígitos", "<null>"},
        {"norva.formata_cnpj", "12345678000190", "12.345.678/0001-90"},
        {"norva.formata_cnpj", "12.345.678/0001-90", "12.345.678/0001-90"},
        {"norva.formata_cnpj", "345678000190", "00.345.678/0001-90"},  // leading zeros lost in a number
        {"norva.formata_cnpj", "123456789012345", "123456789012345"},  // not a CNPJ: unchanged
        {"norva.formata_cnpj", nullptr, "<null>"},
        {"norva.formata_cpf", "12345678909", "123.456.789-09"},
        {"norva.formata_cpf", "2345678909", "023.456.789-09"},
        {"norva.formata_cpf", "123.456.789-09", "123.456.789-09"},
    };
    for (const auto& c : cases) {
        routines::Params params;
        // std::nullopt becomes a null pointer in the PQexecParams values, which the server reads
        // as SQL null.
        params.push_back(c.input ? std::optional<std::string>(c.input) : std::nullopt);
        EXPECT_EQ(db.value(std::string("select ") + c.function + "($1)", params), c.expected)
            << c.function << "(" << (c.input ? c.input : "null") << ")";
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
