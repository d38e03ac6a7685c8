// What the editor allows in each stage and for each participant, from the stored state alone.
#include "quotation/U_EstagioCotacao.h"

#include <gtest/gtest.h>

using namespace norva::quotation;

// Each row pairs one stored process state with the whole RegraEstagio expected for it. Adding a
// field to the rule therefore means adding a column here. Comparing rows shows what each input
// changes: going from "one of three closed" {3, 1} to "all closed" {2, 2}, requests turn off and
// the winner button turns on.
TEST(StageRule, eachStoredStateGivesItsStage)
{
    struct Case {
        const char* what;
        SituacaoProcesso s;
        const char* stage;
        const char* winnerCaption;
        const char* closeCaption;
        // Nine expected flags, in the same order as the EXPECT_EQ checks in the loop below, so a
        // row's booleans read left to right against those checks.
        bool requests, participants, invitations, winner, closePurchase, closeOffer, offerWinners, bar, orders;
    } cases[] = {
        {"no participant", {false, false, 0, 0, true}, "Coletando", "&Obter Vencedor", "&Fechar Compra",
         true, true, true, false, false, true, false, true, false},
        {"one of three closed", {false, false, 3, 1, true}, "Coletando", "&Obter Vencedor", "&Fechar Compra",
         true, true, true, false, false, true, false, true, false},
        {"all closed", {false, false, 2, 2, true}, "Coletando", "&Obter Vencedor", "&Fechar Compra",
         false, true, true, true, false, true, false, true, false},
        {"winners", {false, true, 2, 2, true}, "Vencedores", "Limpar Venced&or", "&Fechar Compra",
         false, false, false, true, true, false, true, true, false},
        {"orders", {true, true, 2, 2, true}, "Fechada", "Limpar Venced&or", "&Reabrir Compra",
         false, false, false, false, true, false, false, false, true},
        {"collecting, read-only user", {false, false, 2, 2, false}, "Coletando", "&Obter Vencedor", "&Fechar Compra",
         false, false, false, false, false, false, false, false, false},
        {"orders, read-only user", {true, true, 2, 2, false}, "Fechada", "Limpar Venced&or", "&Reabrir Compra",
         false, false, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        // Every row runs through the same assertions, so the trace is what tells a failure's row
        // apart.
        SCOPED_TRACE(c.what);
        // The rule comes from the stored state alone, with no editor or database behind it, so one
        // state always gives one rule.
        const RegraEstagio r = regraEstagio(c.s);
        EXPECT_EQ(r.nome, c.stage);
        // Captions are compared with their '&' mnemonic marker, so moving the underlined letter
        // changes the expected text.
        EXPECT_EQ(r.legendaVencedor, c.winnerCaption);
        EXPECT_EQ(r.legendaFechar, c.closeCaption);
        EXPECT_EQ(r.solicitacoes, c.requests);
        EXPECT_EQ(r.participantes, c.participants);
        EXPECT_EQ(r.convites, c.invitations);
        EXPECT_EQ(r.vencedor, c.winner);
        EXPECT_EQ(r.fecharCompra, c.closePurchase);
        EXPECT_EQ(r.encerrarParticipante, c.closeOffer);
        EXPECT_EQ(r.vencedoresParticipante, c.offerWinners);
        EXPECT_EQ(r.barraParticipante, c.bar);
        EXPECT_EQ(r.ordensVisiveis, c.orders);
    }
}

// Each row is a participant state. The expected closed colour alternates with the first field: 1
// and 3 expect cyan, 2 and 4 expect yellow. The freight value is open only in the row with "F"
// that is not closed. The closed "F" row expects it shut.
TEST(StageRule, eachParticipantStateGivesItsFieldsColoursAndPicture)
{
    // The same cyan RGB is the winner highlight checked in the several-winners dialog of the
    // winners tests.
    const QColor cyan(0xD7, 0xFF, 0xFF), yellow(0xFF, 0xFF, 0xCE), white(Qt::white);
    struct Case {
        const char* what;
        SituacaoParticipante s;
        bool fields, freightValue, terms;
        QColor closedColour;
        const char* closeCaption;
        const char* picture;
    } cases[] = {
        {"open, not invited, freight by the sender", {1, false, false, false, "C", 0}, true, false, true, cyan,
         "Encerrar Cotação", ""},
        {"open, freight by the receiver", {2, false, false, false, "F", 0}, true, true, true, yellow,
         "Encerrar Cotação", ""},
        {"invited", {3, false, false, true, "C", 0}, true, false, true, cyan, "Encerrar Cotação",
         "Liberado para digitação de preços"},
        {"finished on the portal", {4, false, true, true, "C", 0}, true, false, true, yellow, "Encerrar Cotação",
         "Fornecedor finalizou digitação"},
        {"closed, odd, user may extend", {1, true, true, true, "F", 1}, false, false, true, cyan,
         "Desfazer Encerramento Cotação", "Cotação encerrada"},
        {"closed, even, user may not extend", {2, true, false, false, "F", 0}, false, false, false, yellow,
         "Desfazer Encerramento Cotação", "Cotação encerrada"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RegraParticipante r = regraParticipante(c.s);
        EXPECT_EQ(r.camposAbertos, c.fields);
        EXPECT_EQ(r.valorFrete, c.freightValue);
        EXPECT_EQ(r.prazos, c.terms);
        // The open colour is expected white in every row, whatever the state.
        EXPECT_EQ(r.corAberto, white);
        EXPECT_EQ(r.corFechado, c.closedColour);
        EXPECT_EQ(r.legendaEncerrar, c.closeCaption);
        EXPECT_EQ(r.situacao, c.picture);
    }
    // The closed picture is blue for odd and yellow for even positions.
    SituacaoParticipante odd, even;
    // Both participants are closed and differ only in numero, with every other field left at its
    // default. Any difference in corSituacao can therefore come only from numero.
    odd.encerrada = even.encerrada = true;
    even.numero = 2;
    EXPECT_NE(regraParticipante(odd).corSituacao, regraParticipante(even).corSituacao);
}

// No QApplication is created, since these cases only build and compare values.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
