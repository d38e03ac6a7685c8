#pragma once

#include "db/Query.h"
#include "framework/C_EntryGrid2.h"

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace norva::fw {
class TDataSource;
class TDateEdit;
class TcxGrid;
class TcxGridDBTableView;
}

namespace norva::quotation {

class TF_CotacaoCompraDetalhe;

// The scratch key list (NORVA.CLAUSULA_IN) holding the situation codes the list shows.
constexpr int kListaSituacao = 99;

// The derived situation of a process (NORVA_MAT.CODIGO_SITUACAO_COMPRA).
enum class SituacaoCompra {
    Pendente = 1,
    LiberadoAprovacao = 2,
    Aprovado = 3,
    Reprovado = 4,
    AguardandoRecebimento = 5,
    RecebimentoEmAtraso = 6,
    RecebimentoParcial = 7,
    RecebimentoIntegral = 8,
    Baixada = 9,
};

// The purchase processes of one company ("Compra de Suprimentos"): filtered by company, opening
// period and derived situation, with their progress colour, contract flag and orders. The list
// owns the process header row; its detail editor edits the current row.
class TF_CotacaoCompra : public fw::TF_EntryGrid2 {
    Q_OBJECT
    Q_PROPERTY(QString URLcriptografado READ urlCriptografado)
public:
    explicit TF_CotacaoCompra(QWidget* parent = nullptr);
    ~TF_CotacaoCompra() override;

    db::Query* Q_Empresa = nullptr;
    fw::TDataSource* DSEmpresa = nullptr;
    db::Query* Q_Maintable = nullptr;
    fw::TDataSource* DS_Maintable = nullptr;
    db::UpdateSql Upd_Maintable;
    db::Query* Q_Parametros = nullptr;

    QComboBox* DBLookupComboBox1 = nullptr;
    fw::TDateEdit* cxDateEdit1 = nullptr;
    fw::TDateEdit* cxDateEdit2 = nullptr;
    QCheckBox* ckbPendente = nullptr;
    QCheckBox* ckbLiberadoAprovacao = nullptr;
    QCheckBox* ckbAprovado = nullptr;
    QCheckBox* ckbReprovado = nullptr;
    QCheckBox* ckbAguardandoRecebimento = nullptr;
    QCheckBox* ckbRecebidas = nullptr;
    QCheckBox* ckbBaixadas = nullptr;
    QToolButton* B_Localiza = nullptr;
    QToolButton* b_EnviarOrdemCompra = nullptr;
    QToolButton* b_HistoricoProrrogacao = nullptr;
    QAction* Localiza1 = nullptr;
    QAction* EnviarOC1 = nullptr;
    QAction* HistoricoProrrogacao1 = nullptr;
    fw::TcxGrid* cxGrid1 = nullptr;
    fw::TcxGridDBTableView* DTVMaintable = nullptr;
    // One line under the grid telling what the list did on its own (a period widened).
    QLabel* lblStatus = nullptr;

    // The editor, made on its first use (not with the list: its making costs more than the
    // list's own statement).
    TF_CotacaoCompraDetalhe* F_CotacaoCompraDetalhe = nullptr;

    // The last web-portal link built by LinkCotacaoWebFornecedor.
    QString URLcriptografado;
    QString urlCriptografado() const { return URLcriptografado; }

    // The code of the company chosen in the company box; 0 when none.
    int empresaSelecionada() const;
    QString nomeEmpresaSelecionada() const;

public slots:
    // Refresh: rewrites the situation filter from the check boxes, reopens the list and goes back
    // to the row that was current.
    void B_LocalizaClick();
    // The web-portal link of a participant's quotation, left in URLcriptografado.
    void LinkCotacaoWebFornecedor(const QString& IdCotacaoCompra);

protected:
    void FormShow() override;
    void B_NovoClick() override;
    void B_AlteraClick() override;
    void B_ExcluiClick() override;

private:
    void criaDatasets();
    void criaFiltros();
    void criaGrade();
    void abreEmpresas();
    void reabreLista();
    void preencheFiltroSituacao();
    TF_CotacaoCompraDetalhe& editor();
    // The process that the last refresh could not go back to (the filter leaves it out).
    QVariantList chavePerdida_;
    // The situation boxes and the derived codes each one selects.
    std::vector<std::pair<QCheckBox*, std::vector<int>>> caixasSituacao() const;
    // After the editor closed: refreshes the list and shows the process it left current, widening
    // the period and the situations to it when the filter leaves it out.
    void mostraProcessoEditado();

    void Q_MaintableBeforeOpen(db::Query& q);
    void Q_MaintableAfterScroll(db::Query& q);
    void Q_MaintableAfterInsert(db::Query& q);
    void Q_MaintableBeforeDelete(db::Query& q);
    // Why the process cannot be deleted (it has purchase orders); empty when it can.
    static QString motivoRecusaExclusao(const QVariant& ano, const QVariant& numero);
};

// The list most recently opened by the host.
extern TF_CotacaoCompra* F_CotacaoCompra;

// The text colour of the progress column for SITUACAO_COR_GRID: red ("vermelho"), green
// ("verde") or amber (anything else), each at least 3:1 against the grid's row and selection
// backgrounds.
QColor corProgresso(const QString& cor);

// The list's statement (parameters codigo_empresa, data_inicial, data_final; the situations
// shown come from scratch list kListaSituacao), for the benchmarks.
const QStringList& SqlListaProcessos();

} // namespace norva::quotation
