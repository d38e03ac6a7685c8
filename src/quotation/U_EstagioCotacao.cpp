/*
 * Turns the stored state of a quotation process, and of each participant's offer, into what the
 * editor enables, its captions and its colours, with no screen or database access. regraEstagio
 * checks the stages in a fixed order: a purchase order first, then a winner, otherwise collecting.
 * A later flag therefore never overrides an earlier one. regraParticipante likewise settles a
 * closed offer before looking at the open-offer states.
 */
#include "quotation/U_EstagioCotacao.h"

namespace norva::quotation {

RegraEstagio regraEstagio(const SituacaoProcesso& s)
{
    RegraEstagio r;
    // Every button below is gated on this right. With podeAlterar false, only the stage, the
    // captions and the visibility of orders are still set.
    const bool altera = s.podeAlterar;
    if (s.temOrdemCompra) {
        r.estagio = Estagio::Fechada;
        r.nome = QStringLiteral("Fechada");
        r.legendaVencedor = QStringLiteral("Limpar Venced&or");
        r.legendaFechar = QStringLiteral("&Reabrir Compra");
        r.fecharCompra = altera;
        r.ordensVisiveis = true;
        return r;
    }
    // Both remaining stages share this caption, but only the winners stage enables the button.
    r.legendaFechar = QStringLiteral("&Fechar Compra");
    r.barraParticipante = altera;
    r.redespacho = altera;
    if (s.temVencedor) {
        r.estagio = Estagio::Vencedores;
        r.nome = QStringLiteral("Vencedores");
        r.legendaVencedor = QStringLiteral("Limpar Venced&or");
        r.vencedor = altera;
        r.fecharCompra = altera;
        r.vencedoresParticipante = altera;
        return r;
    }
    // Winners can be determined once every participant with a row has closed its offer; until
    // then the items may still change.
    const bool todosEncerrados = s.participantes > 0 && s.encerrados == s.participantes;
    r.estagio = Estagio::Coletando;
    r.nome = QStringLiteral("Coletando");
    r.legendaVencedor = QStringLiteral("&Obter Vencedor");
    r.vencedor = altera && todosEncerrados;
    r.solicitacoes = altera && !todosEncerrados;
    r.participantes = altera;
    r.convites = altera;
    r.encerrarParticipante = altera;
    return r;
}

RegraParticipante regraParticipante(const SituacaoParticipante& s)
{
    RegraParticipante r;
    // The parity of the position picks the closed colours, so neighbouring panels alternate.
    const bool impar = s.numero % 2 != 0;
    r.corAberto = QColor(Qt::white);
    // Light cyan for odd, light yellow for even positions.
    r.corFechado = impar ? QColor(0xD7, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0xCE);
    if (s.encerrada) {
        r.camposAbertos = false;
        r.valorFrete = false;
        // A closed offer keeps its terms editable only with a non-zero right; every other field is
        // locked.
        r.prazos = s.permiteAlterar != 0;
        r.legendaEncerrar = QStringLiteral("Desfazer Encerramento Cotação");
        r.situacao = QStringLiteral("Cotação encerrada");
        r.corSituacao = impar ? QColor(0x4A, 0x90, 0xD9) : QColor(0xE8, 0xC2, 0x1A);
        return r;
    }
    r.camposAbertos = true;
    // The freight value applies only to type "F"; any other type, or an empty one, leaves it
    // locked.
    r.valorFrete = s.tipoFrete == QLatin1String("F");
    r.prazos = true;
    r.legendaEncerrar = QStringLiteral("Encerrar Cotação");
    // encerradaWeb takes precedence over enviouProposta. With neither, situacao stays empty and no
    // status picture shows.
    if (s.encerradaWeb) {
        r.situacao = QStringLiteral("Fornecedor finalizou digitação");
        r.corSituacao = QColor(0x2E, 0x7D, 0x32);
    } else if (s.enviouProposta) {
        r.situacao = QStringLiteral("Liberado para digitação de preços");
        r.corSituacao = QColor(0xEF, 0x6C, 0x00);
    }
    return r;
}

} // namespace norva::quotation
