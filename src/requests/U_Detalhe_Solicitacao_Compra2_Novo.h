#pragma once

#include "framework/BaseForm.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace norva::db {
class Query;
}

namespace norva::fw {
class TDataSource;
class TDBCheckBox;
class TDBEdit;
class TDBMemo;
class TcxGrid;
class TcxGridDBTableView;
}

namespace norva::requests {

class TF_Solicitacao_Compra2_Novo;

// "Detalhe Solicitação de Compra": one purchase request in full, shown read-only over the request
// dataset of its holder: the header, the names behind its codes, the material's stock,
// consumption and pending-purchase figures ("Geral"), and the request's attachments ("Anexos"),
// any of which can be opened. Writes nothing.
class TF_Detalhe_Solicitacao_Compra2_Novo : public fw::BaseForm {
    Q_OBJECT
public:
    TF_Detalhe_Solicitacao_Compra2_Novo(QWidget* parent, TF_Solicitacao_Compra2_Novo* lista);
    ~TF_Detalhe_Solicitacao_Compra2_Novo() override;

    static constexpr int kAltura = 660;

    db::Query* Q_Anexos = nullptr;
    fw::TDataSource* DS_Anexos = nullptr;
    int plano_contas_unificado = 0;
    int current_material = 0;

    // Switches every editing control off, keeps "&Sair" and "Visualizar Anexo", and shows the
    // holder's current request modally.
    void Visualiza();
    // Writes the current attachment to the private folder and opens it.
    void VisualizarAnexo();

    // The nine figures of the panel, in their order.
    static const char* const kFiguras[9];

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void criaTela();
    void calculaFiguras();
    void preencheNomes();
    QVariant campo(const char* nome) const;

    TF_Solicitacao_Compra2_Novo* lista_;
    db::Query* q_;
    QToolButton* B_Novo_ = nullptr;
    QToolButton* B_Grava_ = nullptr;
    QToolButton* B_Sair_ = nullptr;
    QTabWidget* paginas_ = nullptr;
    fw::TDBEdit* data_ = nullptr;
    QRadioButton* estoque_ = nullptr;
    QRadioButton* aplicacao_ = nullptr;
    QWidget* tipo_ = nullptr;
    QLabel* nomeEmpresa_ = nullptr;
    fw::TDBEdit* empresa_ = nullptr;
    QToolButton* pesqEmpresa_ = nullptr;
    QLabel* nomeAlmoxarifado_ = nullptr;
    QLabel* nomeFuncionario_ = nullptr;
    QLabel* nomeOrdemServico_ = nullptr;
    QLabel* nomeEmpenho_ = nullptr;
    QLabel* nomeObjetoCusto_ = nullptr;
    QLabel* rotuloEmpenho_ = nullptr;
    QGroupBox* classificacao_ = nullptr;
    fw::TDBCheckBox* prioridade_ = nullptr;
    QLabel* figuras_[9] = {};
    QToolButton* pendentes_ = nullptr;
    QToolButton* adicionaAnexo_ = nullptr;
    QToolButton* excluiAnexo_ = nullptr;
    QToolButton* visualizaAnexo_ = nullptr;
    fw::TcxGrid* gridAnexos_ = nullptr;
    fw::TcxGridDBTableView* dtvAnexos_ = nullptr;
};

} // namespace norva::requests
