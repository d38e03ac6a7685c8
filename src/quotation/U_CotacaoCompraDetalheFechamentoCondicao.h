#pragma once

#include "framework/C_DetailGrid5.h"

#include <QDateTime>

class QLabel;
class QToolButton;

namespace norva::db {
class Query;
}

namespace norva::fw {
class TDataSource;
class TDBEdit;
class TDBText;
class TDateEdit;
}

namespace norva::quotation {

// "Condição de Pagamento": one instalment of the closing dialog's order, its due date, value and,
// where the company validates them, the supplier's payment data. A changed due date must stay
// within the company's tolerance around the date the order's terms give, and becomes the next
// business day; the change is written when saved.
class TF_CotacaoCompraDetalheFechamentoCondicao : public fw::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_CotacaoCompraDetalheFechamentoCondicao(QWidget* owner);

    // The instalment's due date when the dialog opened.
    QDateTime vDataOld;

    fw::TDataSource* DS_Condicao = nullptr;
    fw::TDBText* DBTxtDescricao = nullptr;
    fw::TDateEdit* edVencimento = nullptr;
    fw::TDBEdit* DBEdtValorParcela = nullptr;
    QLabel* lbDadosPagamento = nullptr;
    fw::TDBEdit* DBEdtFormaPagamento = nullptr;
    QToolButton* b_PesquisaDadosPagamento = nullptr;
    QLabel* lbFormaPagamento = nullptr;
    fw::TDBText* DBTxtDadosPagamento = nullptr;

    // The payment-data search over the supplier's registered data.
    void b_PesquisaDadosPagamentoClick();
    // Checks a changed due date and replaces it by the business day; raises a refusal.
    void ValidaVencimento(db::Query& q);

protected:
    void FormShow() override;

private:
    db::Query* condicao() const;
};

} // namespace norva::quotation
