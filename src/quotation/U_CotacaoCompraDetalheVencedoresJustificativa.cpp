/*
 * Asks for the reasons the winners dialog requires and then saves the winner change. It reads that
 * dialog's vencedor and quantidade flags through its global pointer, so it works only while that
 * dialog exists. FormShow shows one group per flag and hides Cancel when a quantity reason is due.
 * B_OKClick refuses missing or short reasons and builds an audit text from the process, the
 * material and both winner strings. It then calls operacoes::adicionaVencedor, clears the flags,
 * refreshes the editor's materials and closes.
 */
#include "quotation/U_CotacaoCompraDetalheVencedoresJustificativa.h"

#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "quotation/U_CotacaoCompraDetalhe.h"
#include "quotation/U_CotacaoCompraDetalheJustificativa.h"
#include "quotation/U_CotacaoCompraDetalheVencedores.h"
#include "quotation/U_CotacaoCompraOperacoes.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace norva::quotation {

namespace {

TF_CotacaoCompraDetalheVencedores& vencedores()
{
    // Reports an error instead of returning null when the winners dialog is gone.
    if (!F_CotacaoCompraDetalheVencedores)
        throw fw::Error(QStringLiteral("A tela de vencedores não está aberta."));
    return *F_CotacaoCompraDetalheVencedores;
}

QPlainTextEdit* memo(QGroupBox* grupo, const char* nome)
{
    auto* m = new QPlainTextEdit(grupo);
    m->setObjectName(QString::fromLatin1(nome));
    limitaTexto(m, 200);
    auto* l = new QVBoxLayout(grupo);
    l->setContentsMargins(6, 4, 6, 6);
    l->addWidget(m);
    return m;
}

} // namespace

TF_CotacaoCompraDetalheVencedoresJustificativa::TF_CotacaoCompraDetalheVencedoresJustificativa(QWidget* owner)
    : TJanelaJustificativa(owner)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalheVencedoresJustificativa"));

    auto* v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(6, 4, 6, 6);
    GroupBox_Vencedor = new QGroupBox(
        QStringLiteral("Digite a justificativa por adicionar/remover vencedores na proposta de compra"), ClientArea());
    GroupBox_Vencedor->setObjectName(QStringLiteral("GroupBox_Vencedor"));
    Memo_Vencedor = memo(GroupBox_Vencedor, "Memo_Vencedor");
    GroupBox_Quantidade = new QGroupBox(
        QStringLiteral("Digite a justificativa por informar quantidade maior que a solicitada"), ClientArea());
    GroupBox_Quantidade->setObjectName(QStringLiteral("GroupBox_Quantidade"));
    Memo_Quantidade = memo(GroupBox_Quantidade, "Memo_Quantidade");
    v->addWidget(GroupBox_Vencedor);
    v->addWidget(GroupBox_Quantidade);
    resize(520, 150);
}

void TF_CotacaoCompraDetalheVencedoresJustificativa::FormShow()
{
    const TF_CotacaoCompraDetalheVencedores& w = vencedores();
    GroupBox_Vencedor->setVisible(w.vencedor);
    GroupBox_Quantidade->setVisible(w.quantidade);
    // With the quantity justification due there is no way out but giving it.
    B_Cancela->setVisible(!w.quantidade);
    // The window is taller whenever the quantity group is shown, whether or not the winner group
    // is shown too.
    setFixedSize(width(), w.quantidade ? 228 : 150);
    (w.vencedor ? Memo_Vencedor : Memo_Quantidade)->setFocus();
}

void TF_CotacaoCompraDetalheVencedoresJustificativa::B_OKClick()
{
    TF_CotacaoCompraDetalheVencedores& w = vencedores();
    // A refusal shows the message and puts the focus back in the memo at fault; the window stays
    // open.
    auto recusa = [this](const QString& texto, QPlainTextEdit* m) {
        fw::dialogs::error(texto, this);
        m->setFocus();
    };
    // A memo that holds only whitespace counts as empty.
    if (w.vencedor && Memo_Vencedor->toPlainText().trimmed().isEmpty())
        return recusa(QStringLiteral("É necessário informar a justificativa por adicionar/remover vencedores no Processo "
                                     "de Compra!"),
                      Memo_Vencedor);
    if (w.quantidade) {
        // The trimmed text is used for both checks, so leading and trailing spaces do not count
        // toward the 15 characters.
        const QString texto = Memo_Quantidade->toPlainText().trimmed();
        if (texto.isEmpty())
            return recusa(QStringLiteral("É necessário informar a justificativa por informar quantidade maior que a "
                                         "solicitada!"),
                          Memo_Quantidade);
        // The database keeps only justifications of 15 characters or more.
        if (texto.length() < 15)
            return recusa(QStringLiteral("A justificativa deve ter no mínimo 15 caracteres"), Memo_Quantidade);
    }

    TF_CotacaoCompraDetalhe& e = EditorAberto();
    const QString auditoria = QStringLiteral("(Alteração) Adicionado/Removido Vencedor no Processo de Compra: ") +
                              e.campoLista("PROCESSO_COMPRA").toString() + QStringLiteral(" (Material: ") +
                              QString::number(qlonglong(w.material())) +
                              QStringLiteral(" - Vencedor(es) Anterior(es): ") + w.vencedores_anteriores +
                              QStringLiteral(" - Vencedores Atuais: ") + w.vencedores_atuais + QStringLiteral(")");
    // Winners, audit entry and quantity justification succeed or fail together.
    comRecusa(this, [&] {
        // The memo text is passed as typed, without trimming. A reason that is not due is passed
        // as an empty string.
        operacoes::adicionaVencedor(w.idCotacao(), w.material(), w.vencedor ? Memo_Vencedor->toPlainText() : QString(),
                                    auditoria, w.quantidade ? Memo_Quantidade->toPlainText() : QString());
    });
    // The flags are cleared only after the save succeeds; if comRecusa throws, these steps are
    // skipped and the window stays open.
    w.vencedor = false;
    w.quantidade = false;
    // The editor reloads its materials, so the map shows the new winners and quantities.
    e.AtualizaDadosMateriais();
    close();
}

} // namespace norva::quotation
