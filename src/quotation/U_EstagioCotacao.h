#pragma once

#include <QColor>
#include <QString>

// What the quotation editor allows, decided from the stored state alone: the stage of the
// process (collecting offers, winners chosen, closed) and, inside it, the state of each
// participant's panel. Pure functions, so every combination can be checked without a screen.
namespace norva::quotation {

// The stored facts the stage depends on.
struct SituacaoProcesso {
    bool temOrdemCompra = false;
    bool temVencedor = false;
    int participantes = 0; // participants with a row
    int encerrados = 0;    // of them, closed
    bool podeAlterar = true; // the user may change the process
};

enum class Estagio { Coletando, Vencedores, Fechada };

struct RegraEstagio {
    Estagio estagio = Estagio::Coletando;
    QString nome;            // "Coletando", "Vencedores", "Fechada"
    QString legendaVencedor; // "&Obter Vencedor" or "Limpar Venced&or"
    QString legendaFechar;   // "&Fechar Compra" or "&Reabrir Compra"
    bool solicitacoes = false;         // "Incluir Solicitação", "Excluir Solicitação"
    bool participantes = false;        // "Incluir Participante", removing a participant
    bool convites = false;             // "Enviar Convites"
    bool vencedor = false;             // "&Obter Vencedor" / "Limpar Venced&or"
    bool fecharCompra = false;         // "&Fechar Compra" / "&Reabrir Compra"
    bool encerrarParticipante = false; // each panel's close / reopen button
    bool vencedoresParticipante = false; // each panel's winner buttons
    bool barraParticipante = false;    // each panel's button bar
    bool redespacho = false;
    bool ordensVisiveis = false;
};

RegraEstagio regraEstagio(const SituacaoProcesso& s);

// The stored facts of one participant's offer header.
struct SituacaoParticipante {
    int numero = 1; // position (ORDEM)
    bool encerrada = false;
    bool encerradaWeb = false;
    bool enviouProposta = false;
    QString tipoFrete; // "C", "F" or "R"
    int permiteAlterar = 0; // the user's right to extend a closed offer's terms
};

struct RegraParticipante {
    bool camposAbertos = false; // place, currency, notes, validity, freight choice, sending, attachments
    bool valorFrete = false;    // the freight value
    bool prazos = false;        // lead time and payment condition
    QColor corAberto;           // background of editable fields
    QColor corFechado;          // background of fields a closed offer keeps read-only
    QString legendaEncerrar;    // "Encerrar Cotação" or "Desfazer Encerramento Cotação"
    QString situacao;           // the status picture's text; empty for none
    QColor corSituacao;         // the status picture's colour
};

RegraParticipante regraParticipante(const SituacaoParticipante& s);

} // namespace norva::quotation
