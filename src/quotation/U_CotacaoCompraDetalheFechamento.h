#pragma once

#include "db/Query.h"
#include "framework/C_Form5.h"

#include <QString>
#include <QStringList>

class QLabel;
class QTabBar;

namespace norva::fw {
class TDataSource;
class TDBText;
class TcxGrid;
class TcxGridDBTableView;
}

namespace norva::quotation {

class TF_CotacaoCompraDetalheFechamentoCondicao;

// What closing a purchase does to the database. Each call is a transaction of its own: nothing
// of the closing waits on a screen while it holds the quotation's lock.
namespace fechamento {

// The process's orders as "year/number", by order number.
QStringList ordensCompra(double ano, double numero);
// Generates the orders of the winners (none stored yet), committed.
void geraOrdensCompra(double ano, double numero);
// Why the process's orders can no longer be deleted ("A ordem de compra 2026/7 já foi aprovada e
// não pode ser excluída."); empty while they can.
QString impedimentoExclusao(double ano, double numero);
// Deletes the process's orders and writes the audit entry naming them, in one transaction.
// Returns the orders deleted, joined by "; ".
QString excluiOrdensCompra(double ano, double numero, const QString& processoCompra);
// Releases the process's orders for approval, committed.
void liberaOrdensCompra(double ano, double numero);

} // namespace fechamento

// "Fechamento Cotação de Compra": the orders a closing generated, one tab each, with header,
// instalments, items and totals; from it the buyer changes an instalment, releases every order of
// the process for approval or undoes the closing. Created once with the editor; the editor fills
// the tabs before each display.
class TF_CotacaoCompraDetalheFechamento : public fw::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_CotacaoCompraDetalheFechamento(QWidget* owner);
    ~TF_CotacaoCompraDetalheFechamento() override;

    // One tab per order, labelled "year/number".
    void preencheOrdens(const QStringList& ordens);

    db::Query* Q_OrdemCompra = nullptr;
    db::Query* Q_Materiais = nullptr;
    db::Query* Q_CondicaoPagamento = nullptr;
    db::Query* Q_ValidaTotalOC = nullptr;
    fw::TDataSource* DS_OrdemCompra = nullptr;
    fw::TDataSource* DS_Materiais = nullptr;
    fw::TDataSource* DS_CondicaoPagamento = nullptr;

    QTabBar* tcOrdemCompra = nullptr;
    QToolButton* b_DesfazerFechamento = nullptr;
    QToolButton* b_EnviarAprovacao = nullptr;
    QToolButton* b_AlterarVencimentos = nullptr;
    fw::TcxGrid* cxGridCondicao = nullptr;
    fw::TcxGridDBTableView* DTVCondicao = nullptr;
    fw::TcxGrid* cxGridMateriais = nullptr;
    fw::TcxGridDBTableView* DTVMateriais = nullptr;
    QLabel* lblTotalParcelas = nullptr;

    TF_CotacaoCompraDetalheFechamentoCondicao* F_Condicao = nullptr;

    // Reopens the three datasets for the order of tab `indice`.
    void CarregaOrdem(int indice);

    void b_EnviarAprovacaoClick();
    void b_DesfazerFechamentoClick();
    void b_AlterarVencimentosClick();

protected:
    void FormShow() override;

private:
    void criaCabecalho(QWidget* area);
    void criaGrades(QWidget* area);
    fw::TDBText* texto(QWidget* pai, const char* nome, const char* campo);
    void formata(db::Query& q);
    double ano() const;
    double numero() const;

    QString impedimento_;
    db::UpdateSql Upd_CondicaoPagamento;
};

extern TF_CotacaoCompraDetalheFechamento* F_CotacaoCompraDetalheFechamento;

} // namespace norva::quotation
