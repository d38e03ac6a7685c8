/*
 * Collects the buyer's written justification for either making another offer the winner of the
 * editor's current material or buying a quantity different from the requested one. Each new window
 * starts with an empty memo and the editor's v_informouJustificativa reset to false. FormShow
 * picks the prompt from the vencedor flag. B_OKClick then takes one of three paths set by vencedor
 * and alteracaoJustificativa: a winner change through operacoes with an audit text, a stored
 * justification rewritten at once, or text kept in the editor for the map's row. A refused text
 * returns before close(), so the window stays open with what was typed.
 */
#include "quotation/U_CotacaoCompraDetalheJustificativa.h"

#include "db/Query.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "quotation/U_CotacaoCompraDetalhe.h"
#include "quotation/U_CotacaoCompraOperacoes.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace norva::quotation {

// Cuts the text after each change instead of blocking keys, so a paste is cut too. For example,
// with maximo 500, pasting 620 characters leaves the first 500.
void limitaTexto(QPlainTextEdit* memo, int maximo)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maximo] {
        const QString texto = memo->toPlainText();
        if (texto.length() <= maximo)
            return;
        // Without the blocker, setPlainText would emit textChanged again and run this lambda a
        // second time.
        const QSignalBlocker b(memo);
        memo->setPlainText(texto.left(maximo));
        // setPlainText puts the cursor at the start, so it is moved to the end and typing carries
        // on after the kept text.
        memo->moveCursor(QTextCursor::End);
    });
}

TJanelaJustificativa::TJanelaJustificativa(QWidget* owner)
    : TFilter(owner)
{
    setWindowTitle(QStringLiteral("Justificativa"));
    // The custom hint set leaves out the close-button hint, so the title bar has no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TJanelaJustificativa::closeEvent(QCloseEvent* e)
{
    // Window-system closes such as Alt+F4 arrive as spontaneous events and are dropped. The
    // buttons' close() calls are not spontaneous and reach TFilter.
    if (e->spontaneous()) {
        e->ignore();
        return;
    }
    TFilter::closeEvent(e);
}

TF_CotacaoCompraDetalheJustificativa::TF_CotacaoCompraDetalheJustificativa(QWidget* owner)
    : TJanelaJustificativa(owner)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalheJustificativa"));
    B_OK->setToolTip(QStringLiteral("Grava e fecha a tela"));
    B_Cancela->setToolTip(QStringLiteral("Fechar a tela sem gravar"));

    auto* v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(8, 8, 8, 8);
    Label1 = new QLabel(ClientArea());
    Label1->setObjectName(QStringLiteral("Label1"));
    Memo_Justificativa = new QPlainTextEdit(ClientArea());
    Memo_Justificativa->setObjectName(QStringLiteral("Memo_Justificativa"));
    // The memo accepts at most 500 characters, whichever path later stores the text.
    limitaTexto(Memo_Justificativa, 500);
    v->addWidget(Label1);
    v->addWidget(Memo_Justificativa, 1);
    resize(480, 220);

    Memo_Justificativa->clear();
    // Only a successful OK path sets this back to true, so the editor can tell whether a
    // justification was given.
    EditorAberto().v_informouJustificativa = false;
}

void TF_CotacaoCompraDetalheJustificativa::FormShow()
{
    Memo_Justificativa->setEnabled(true);
    // vencedor defaults to true, so a caller that sets neither flag gets the winner-change prompt.
    if (vencedor) {
        Label1->setText(QStringLiteral("Digite a justificativa para mudar o vencedor da proposta de compra"));
        // The window colour of the system's edits (white), whatever the memo showed before.
        QPalette p = Memo_Justificativa->palette();
        p.setColor(QPalette::Base, QColor(Qt::white));
        Memo_Justificativa->setPalette(p);
    } else {
        Label1->setText(QStringLiteral("Digite a justificativa para informar quantidade diferente da solicitada"));
    }
    B_Cancela->show();
    Memo_Justificativa->setFocus();
}

bool TF_CotacaoCompraDetalheJustificativa::justificativaAceita(const QString& textoMinimo)
{
    // Only the check uses the trimmed text; the callers store the memo's raw text. For example, "
    // curto   " trims to 5 characters and is refused by the minimum-length rule.
    const QString texto = Memo_Justificativa->toPlainText().trimmed();
    QString recusa;
    if (texto.isEmpty())
        recusa = QStringLiteral("É necessário informar a justificativa!");
    else if (texto.length() < 15)
        recusa = textoMinimo;
    if (recusa.isEmpty())
        return true;
    // On refusal the memo gets the focus back so the buyer can keep typing.
    fw::dialogs::error(recusa, this);
    Memo_Justificativa->setFocus();
    return false;
}

bool TF_CotacaoCompraDetalheJustificativa::gravaJustificativaQuantidade()
{
    if (!justificativaAceita(QStringLiteral("A justificativa deve ter no mínimo 15 caracteres")))
        return false;
    TF_CotacaoCompraDetalhe& e = EditorAberto();
    // A change to a stored justification is written now for the offer and the editor's current
    // material. Otherwise the text waits in the editor for the map to store with its row.
    if (alteracaoJustificativa)
        operacoes::gravaJustificativaQuantidade(
            QueryFornecedor->fieldByName(QStringLiteral("ID_COTACAO_COMPRA_FORNECEDOR")).asFloat(),
            e.Q_Material->fieldByName(QStringLiteral("CODIGO_MATERIAL")).asFloat(), Memo_Justificativa->toPlainText());
    else
        e.v_justificativaQuantidade = Memo_Justificativa->toPlainText();
    // This is set on both paths, only after the text was accepted.
    e.v_informouJustificativa = true;
    return true;
}

void TF_CotacaoCompraDetalheJustificativa::mudaVencedor()
{
    TF_CotacaoCompraDetalhe& e = EditorAberto();
    db::Query& item = *e.Q_Material;
    // An item without a winner (slot 0) has no previous winner to name.
    const int slot = int(item.fieldByName(QStringLiteral("VENCEDOR")).asInteger());
    QString anterior;
    // With no panel for the slot, or a panel without a row, the audit shows an empty previous
    // winner.
    if (TPainelFornecedor* p = e.painel(slot); p && p->temLinha())
        anterior = operacoes::textoCodigo(p->Q_Fornecedor->fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).value());
    const QVariant material = item.fieldByName(QStringLiteral("CODIGO_MATERIAL")).value();
    // The audit names the process, the material, the previous winner and the new one, which is the
    // supplier of QueryFornecedor.
    const QString auditoria =
        QStringLiteral("(Alteração) Alterado o Vencedor do Processo de Compra: ") +
        e.campoLista("PROCESSO_COMPRA").toString() + QStringLiteral(" (Material: ") + operacoes::textoCodigo(material) +
        QStringLiteral(" - Vencedor Anterior: ") + anterior + QStringLiteral(" - Vencedor Atual: ") +
        operacoes::textoCodigo(QueryFornecedor->fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).value()) + QStringLiteral(")");
    // The change is keyed by the quotation, the chosen offer and the material, with the
    // justification and the audit text.
    operacoes::mudaVencedor(QueryFornecedor->fieldByName(QStringLiteral("ID_COTACAO_COMPRA")).asFloat(),
                            QueryFornecedor->fieldByName(QStringLiteral("ID_COTACAO_COMPRA_FORNECEDOR")).asFloat(),
                            material.toDouble(), Memo_Justificativa->toPlainText(), auditoria);
}

void TF_CotacaoCompraDetalheJustificativa::B_OKClick()
{
    // The caller must set QueryFornecedor before the window is used. Without it OK throws and the
    // window stays open.
    if (!QueryFornecedor)
        throw fw::Error(QStringLiteral("A proposta do fornecedor não foi informada."));
    TF_CotacaoCompraDetalhe& e = EditorAberto();
    const QString nome = e.Q_Material->fieldByName(QStringLiteral("NOME_MATERIAL")).asString();
    if (vencedor) {
        // If the buyer declines this confirmation, the window still refreshes the editor's
        // materials, sets v_informouJustificativa and closes below.
        if (fw::dialogs::confirm(QStringLiteral("Deseja mudar o vencedor do material ") + nome + QStringLiteral(" ?"), this)) {
            // A refused text returns before the refresh and close, so nothing is marked.
            if (!justificativaAceita(QStringLiteral("A justificativa deve ter no minimo 15 caracteres")))
                return;
            // mudaVencedor is passed to comRecusa as a lambda together with this window.
            comRecusa(this, [this] { mudaVencedor(); });
        }
        e.AtualizaDadosMateriais();
        e.v_informouJustificativa = true;
    } else if (alteracaoJustificativa) {
        if (!gravaJustificativaQuantidade())
            return;
    } else if (fw::dialogs::confirm(
                   QStringLiteral("Deseja realmente informar uma quantidade diferente da solicitada do material ") + nome +
                       QStringLiteral(" ?"),
                   this)) {
        if (!gravaJustificativaQuantidade())
            return;
    }
    // Reached only on paths that were not refused. This close is not spontaneous, so closeEvent
    // lets it through.
    close();
}

} // namespace norva::quotation
