#pragma once

// Small screens built on the base forms the way the module's screens are, used only by the
// tests: a list and a detail of each generation over real tables of the suite database, and a
// plain window of each simple base.
//
// Both edit the purchase payment conditions (norva_mat.condicao_pagamento_compra), which a
// buyer may write; the older generation's detail also shows the condition's parcels in a data
// grid.

#include "db/Query.h"
#include "framework/C_Consult_Form5.h"
#include "framework/C_DetailGrid2.h"
#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid2.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_Form.h"
#include "framework/C_Form5.h"
#include "framework/C_Print_Form.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace norva::sample {

using namespace norva::fw;

class TF_CondicaoDetalhe2;
class TF_CondicaoDetalhe;

// ---- older generation ---------------------------------------------------------------------

class TF_CondicaoLista2 : public TF_EntryGrid2 {
    Q_OBJECT
public:
    explicit TF_CondicaoLista2(QWidget* parent = nullptr);

    db::Query* Q_Maintable = nullptr;
    db::UpdateSql Upd_Maintable;
    TDataSource* DS_Maintable = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TF_CondicaoDetalhe2* F_CondicaoDetalhe2 = nullptr;

    using TF_EntryGrid2::OnCliqueTituloSemDirecao;

protected:
    void B_NovoClick() override;
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
};

class TF_CondicaoDetalhe2 : public TF_DetailGrid2 {
    Q_OBJECT
public:
    TF_CondicaoDetalhe2(TDataSource* listSource, QWidget* parent);

    TDBMemo* DBMemo_Descricao = nullptr;
    TDBEdit* DBEdit_Desconto = nullptr;
    TDBEdit* DBEdit_Fornecedor = nullptr;
    TDBGrid* DBGrid_Parcelas = nullptr;
    db::Query* Q_Parcelas = nullptr;
    TDataSource* DS_Parcelas = nullptr;

    int showCalls = 0;  // runs of the show handler
    int leaveCalls = 0; // runs of the discount's leave handler

protected:
    void FormShow() override;

private:
    TDataSource* listSource_;
};

// ---- newer generation ---------------------------------------------------------------------

class TF_CondicaoLista : public TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TF_CondicaoLista(QWidget* parent = nullptr);

    TDBGrid* DBGrid1 = nullptr;
    TF_CondicaoDetalhe* F_CondicaoDetalhe = nullptr;

protected:
    void FormShow() override;
    void MainTableAfterOpen() override;
    void B_NovoClick() override;
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
};

class TF_CondicaoDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    TF_CondicaoDetalhe(TDataSource* listSource, QWidget* parent);

    TDBEdit* DBEdit_Descricao = nullptr;
    TDBEdit* DBEdit_Desconto = nullptr;
    QPlainTextEdit* Memo_Observacao = nullptr;
    int leaveCalls = 0;
};

// ---- print base -------------------------------------------------------------------------

// A report-parameter window whose report handlers are counted; `during` runs inside the
// preview handler while the report is "being produced".
class TF_RelatorioSample : public TF_Print_Form {
    Q_OBJECT
public:
    explicit TF_RelatorioSample(QWidget* parent = nullptr);

    int previews = 0;
    int prints = 0;
    std::function<void()> during;

protected:
    void B_VisualizaClick() override;
    void B_ImprimeClick() override;
};

} // namespace norva::sample
