#pragma once

#include "db/Query.h"
#include "framework/C_DetailGrid2.h"

namespace norva::fw {
class TDataSource;
class TDBEdit;
}

namespace norva::quotation {

// "Detalhes Participante": the contact data of a supplier in the quotation (seller, telephone,
// fax, e-mail). Saving writes them, with the names, to the supplier's registry entity and to
// every role record of that entity (customer, representative, supplier, carrier, employee) in
// one transaction; a failure leaves the dialog open with the values typed.
class TF_CotacaoCompraDetalheFornecedor : public fw::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_CotacaoCompraDetalheFornecedor(QWidget* parent = nullptr);
    ~TF_CotacaoCompraDetalheFornecedor() override;

    // The supplier by :codigo_fornecedor; posting writes nothing by itself (Q_AtualizaDados does).
    db::Query* Q_Fornecedor = nullptr;
    fw::TDataSource* DS_Fornecedor = nullptr;
    db::UpdateSql Upd_Fornecedor;

    fw::TDBEdit* DBEdit_Codigo = nullptr;
    fw::TDBEdit* DBEdit_CGC = nullptr;
    fw::TDBEdit* DBEdit_RazaoSocial = nullptr;
    fw::TDBEdit* DBEdit_NomeFantasia = nullptr;
    fw::TDBEdit* DBEdit_Vendedor = nullptr;
    fw::TDBEdit* DBEdit_Telefone = nullptr;
    fw::TDBEdit* DBEdit_Fax = nullptr;
    fw::TDBEdit* DBEdit_Email = nullptr;

protected:
    void FormShow() override;

private:
    // Q_AtualizaDados: the posted values to the entity and its role records.
    void atualizaDados();
};

} // namespace norva::quotation
