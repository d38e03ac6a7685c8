#pragma once

#include "quotation/U_CotacaoCompraDetalheJustificativa.h"

class QGroupBox;
class QPlainTextEdit;

namespace norva::quotation {

// "Justificativa" of the winners dialog: why winners were added or removed (when the winners may
// change) and, when the winners' quantities exceed the requested one, why more is bought; then
// applies the winners and the justifications in one transaction. With the quantity justification
// due the window cannot be cancelled.
class TF_CotacaoCompraDetalheVencedoresJustificativa : public TJanelaJustificativa {
    Q_OBJECT
public:
    explicit TF_CotacaoCompraDetalheVencedoresJustificativa(QWidget* owner);

    QGroupBox* GroupBox_Vencedor = nullptr;
    QPlainTextEdit* Memo_Vencedor = nullptr;
    QGroupBox* GroupBox_Quantidade = nullptr;
    QPlainTextEdit* Memo_Quantidade = nullptr;

protected:
    void FormShow() override;
    void B_OKClick() override;
};

} // namespace norva::quotation
