#pragma once

#include "framework/C_Filter.h"

class QLabel;
class QPlainTextEdit;

namespace norva::db {
class Query;
}

namespace norva::quotation {

// Keeps a memo's text to at most `maximo` characters, as typed or pasted.
void limitaTexto(QPlainTextEdit* memo, int maximo);

// A justification window: no close box, and the window manager's close (Alt+F4) is not one of
// its ways out; it ends by its buttons.
class TJanelaJustificativa : public fw::TFilter {
    Q_OBJECT
public:
    explicit TJanelaJustificativa(QWidget* owner);

protected:
    void closeEvent(QCloseEvent* e) override;
};

// "Justificativa": the buyer's written reason for making another offer the winner of the editor's
// current material (vencedor), or for a purchase quantity different from the requested one (the
// map's quantity check, or the change of a stored justification: alteracaoJustificativa). The
// caller sets QueryFornecedor (the offer concerned) and the two flags, shows it modally and
// releases it. A refused justification keeps the window open with the text as typed. The map's
// quantity check only receives the accepted text (the editor's v_justificativaQuantidade): the
// map stores it with the row, in the row's transaction.
class TF_CotacaoCompraDetalheJustificativa : public TJanelaJustificativa {
    Q_OBJECT
public:
    explicit TF_CotacaoCompraDetalheJustificativa(QWidget* owner);

    bool vencedor = true;
    bool alteracaoJustificativa = false;
    // The offer header concerned: ID_COTACAO_COMPRA, ID_COTACAO_COMPRA_FORNECEDOR, CODIGO_FORNECEDOR.
    db::Query* QueryFornecedor = nullptr;

    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo_Justificativa = nullptr;

protected:
    void FormShow() override;
    void B_OKClick() override;

private:
    // False when the justification was refused (the window stays open). Stores it only when a
    // stored justification is changed; for the map's check the editor keeps it for the row.
    bool gravaJustificativaQuantidade();
    bool justificativaAceita(const QString& textoMinimo);
    void mudaVencedor();
};

} // namespace norva::quotation
