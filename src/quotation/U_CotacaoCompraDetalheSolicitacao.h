#pragma once

#include "framework/C_Filter.h"
#include "quotation/U_CotacaoCompraOperacoes.h"

#include <QString>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QToolButton;

namespace norva::db {
class Query;
}

namespace norva::fw {
class TDataSource;
class TcxGrid;
class TcxGridDBTableView;
}

namespace norva::quotation {

class TF_CotacaoCompraDetalhe;

// "Adiciona Solicitação na Cotação de Compra": the approved requests no process has taken yet,
// by family and group, and the attaching of the selected ones to the quotation open in the
// editor. Each request is checked against the food-safety (BRC) rules and the approval-level
// rules, then attached with its generated item and its contract suppliers in one transaction;
// the first refusal or failure stops the run, the requests attached before it stay attached.
class TF_CotacaoCompraDetalheSolicitacao : public fw::TFilter {
    Q_OBJECT
public:
    // The editor attaches the requests; without one the dialog only lists them.
    TF_CotacaoCompraDetalheSolicitacao(QWidget* parent, const operacoes::Processo& processo,
                                       TF_CotacaoCompraDetalhe* editor = nullptr);
    ~TF_CotacaoCompraDetalheSolicitacao() override;

    db::Query* Q_Empresa = nullptr;
    db::Query* Q_Familia_Grupo = nullptr;
    db::Query* Q_Solicitacao_Pendente = nullptr;
    fw::TDataSource* DS_Familia_Grupo = nullptr;
    fw::TDataSource* DS_Solicitacao_Pendente = nullptr;

    QComboBox* cmbEmpresa = nullptr;
    QCheckBox* ckbEstoque = nullptr;
    QCheckBox* ckbAplicacaoDireta = nullptr;
    QCheckBox* ckbSemContrato = nullptr;
    QCheckBox* ckbComContrato = nullptr;
    fw::TcxGrid* cxGridFamilia = nullptr;
    fw::TcxGridDBTableView* DTVFamilia = nullptr;
    fw::TcxGrid* cxGridSolicitacao = nullptr;
    fw::TcxGridDBTableView* DTVSolicitacao = nullptr;
    QToolButton* B_Detalhe = nullptr;
    QToolButton* B_UltimasCompras = nullptr;
    QToolButton* B_Filtro = nullptr;

    // Filter state, as the list forms keep it.
    db::Query* MainTableFiltro = nullptr;
    QString SQL_INICIAL_Filtro;
    QString ULTIMO_CRITERIO_Filtro;
    QString ULTIMO_ORDER_BY_Filtro;
    QString ULTIMA_CONDICAO_EXTRA;

    // The statements of the lists as they start.
    static QStringList SqlFamiliaGrupo();
    static QStringList SqlFamiliaGrupoBkp();
    static QStringList SqlSolicitacaoPendente();

    // Reopens the family/group list and then the request list.
    void AbreListas();
    // Attaches the selected requests ("&Adicionar").
    void Adiciona();
    // Shows the current request read-only ("&Detalhe Solicitação").
    void DetalheSolicitacao();
    // The filter dialog on the request list ("&Filtro").
    void Filtro();

protected:
    void FormShow() override;
    void B_OKClick() override;

private:
    struct Linha;
    void criaTela();
    double empresa() const;
    void abreFamilias();
    void abreSolicitacoes();
    void contratoMudou();
    void ordena(db::Query* q, fw::TcxGridDBTableView* v, const QString& campo);
    // Checks one request, attaches it and brings its contract suppliers; raises on refusal.
    void adicionaLinha(const Linha& l, bool alcadas, int& rastreados);
    void verificaBRC(const Linha& l, int rastreados);
    void verificaAlcadas(const Linha& l);
    [[noreturn]] void recusa(const QString& texto, bool erro);

    TF_CotacaoCompraDetalhe* editor_;
    operacoes::Processo processo_;
    bool abrindoFamilias_ = false;
};

} // namespace norva::quotation
