#pragma once

#include "db/Query.h"
#include "framework/C_Filter.h"

#include <QString>

namespace norva::fw {
class TDataSource;
class TcxGrid;
class TcxGridDBTableView;
}

namespace norva::quotation {

// "Vencedores": for the editor's current material, every offer with a quantity, the quantity to
// buy from each and a winner box, so the buyer adds or removes winners and splits the quantity
// among them. Quantities are written as soon as a row is posted; the winners change only through
// the justification asked by "&OK" (TF_CotacaoCompraDetalheVencedoresJustificativa).
class TF_CotacaoCompraDetalheVencedores : public fw::TFilter {
    Q_OBJECT
public:
    explicit TF_CotacaoCompraDetalheVencedores(QWidget* owner);
    ~TF_CotacaoCompraDetalheVencedores() override;

    bool vencedor = false;   // winners may change, with a justification
    bool quantidade = false; // the winners' quantities exceed the requested one
    QString vencedores_anteriores;
    QString vencedores_atuais;

    db::Query* Q_Vencedores = nullptr;
    fw::TDataSource* DS_Vencedores = nullptr;
    fw::TcxGrid* cxGridVencedores = nullptr;
    fw::TcxGridDBTableView* DTVVencedores = nullptr;

    // Enter in the grid moves to the next cell (past the last one, to the next row).
    bool FormKeyEnter(QWidget* focus) override;

    // The editor's material and the quotation, as the dialog read them when shown.
    double material() const { return material_; }
    double idCotacao() const { return idCotacao_; }

protected:
    void FormShow() override;
    void B_OKClick() override;

private:
    void gravaQuantidade();
    void listaVencedores();

    db::UpdateSql Upd_Vencedores;
    double material_ = 0;
    double idCotacao_ = 0;
    bool postando_ = false;
};

extern TF_CotacaoCompraDetalheVencedores* F_CotacaoCompraDetalheVencedores;

} // namespace norva::quotation
