#pragma once

#include "db/Query.h"
#include "framework/C_DetailGrid2.h"
#include "quotation/U_CotacaoCompraMapa.h"
#include "quotation/U_EstagioCotacao.h"
#include "quotation/U_PainelFornecedor.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace norva::fw {
class TDataSource;
class TDBCheckBox;
class TDBEdit;
class TDBText;
class TF_Loading;
class TcxGrid;
class TcxGridDBTableView;
}

namespace norva::quotation {

class TF_CotacaoCompra;
class TF_CotacaoCompraDetalheFechamento;

// The editor of one purchase process ("Detalhes Compra de Suprimentos"): the header of the list's
// current row, the items of the comparison map, the lowest offer per item and the stage buttons.
// The list creates it once and reuses it for every process.
//
// Each participant has a panel of its own (TPainelFornecedor), made once per position and reused.
// Buttons whose dialogs belong to screens not built yet (participants, invitations,
// notes, credits) follow the stage rules in their "permitido" property and stay
// disabled. The winner button and each panel's winner buttons work (determining, clearing,
// changing and adding winners with their justifications), and so does closing the purchase with
// its closing dialog.
class TF_CotacaoCompraDetalhe : public fw::TF_DetailGrid2 {
    Q_OBJECT
    Q_PROPERTY(QString estagio READ estagio)
    Q_PROPERTY(int FItensRastreados MEMBER FItensRastreados)
public:
    explicit TF_CotacaoCompraDetalhe(TF_CotacaoCompra* lista);
    ~TF_CotacaoCompraDetalhe() override;

    // Datasets.
    db::Query* Q_Material = nullptr;
    fw::TDataSource* DS_Material = nullptr;
    db::Query* Q_Parametros = nullptr;
    db::Query* Q_VerificaConversao = nullptr;
    db::Query* Q_ExisteVencedor = nullptr;
    db::Query* Q_ExisteOrdemCompra = nullptr;
    db::Query* Q_TotalFornecedores = nullptr;
    db::Query* Q_VerificaSolicitacao = nullptr;
    db::Query* Q_Dados_Empresa = nullptr;
    // What the editor does with the map: checks, saving, colours and hints of the price grids.
    TMapaCotacao* Mapa = nullptr;

    // Tool bar.
    QToolButton* B_Localiza = nullptr;
    QToolButton* b_EnviarConvite = nullptr;
    QToolButton* b_vencedor = nullptr;
    QToolButton* b_FecharCotacao = nullptr;

    // Header.
    fw::TDBEdit* DBEdit_ProcessoCompra = nullptr;
    fw::TDBEdit* DBEdit_Descricao = nullptr;
    fw::TDBEdit* DBEdit_LocalEntrega = nullptr;
    QToolButton* b_Local = nullptr;
    fw::TDBText* DBText_DescricaoLocal = nullptr;
    fw::TDBText* DBText_DataAbertura = nullptr;
    QLabel* lbOrdemCompra = nullptr;
    fw::TDBText* DBTxtOrdemCompra = nullptr;
    fw::TDBCheckBox* DBCheckBox_Redespacho = nullptr;
    fw::TDBCheckBox* DBCheckBox_Contrato = nullptr;
    QLabel* lbl_Destino = nullptr;
    QLabel* lbl_EmpresaDestino = nullptr;
    QToolButton* b_InicioFornecedores = nullptr;
    QToolButton* b_FinalFornecedores = nullptr;

    // Items, participants, lowest offers.
    fw::TcxGrid* cxGridMaterial = nullptr;
    fw::TcxGridDBTableView* DTVMaterial = nullptr;
    QToolButton* b_AdicionaSolicitacao = nullptr;
    QToolButton* b_ExcluiSolicitacao = nullptr;
    QToolButton* b_AdicionaParticipante = nullptr;
    QLabel* Image_BRC = nullptr;
    QScrollArea* ScrollBox_Fornecedores = nullptr;
    QWidget* pnlFornecedores = nullptr;
    fw::TcxGrid* cxGridValorIdeal = nullptr;
    fw::TcxGridDBTableView* DTVValorIdeal = nullptr;

    // State.
    int v_permiteAlterar = 0;
    // Set by the justification dialog when the buyer gave a justification.
    bool v_informouJustificativa = false;
    // The quantity justification the dialog accepted, for the map to store with its row.
    QString v_justificativaQuantidade;
    int FItensRastreados = -1;
    bool FInserindoFornecedor = false;
    bool FConsultandoMaterial = false;
    int FUltimoIndiceFornecedorCriado = 0;

    // Number of participants, read again when asked to or never read.
    int TotalFornecedores(bool AForcaAtualizacao);
    // Builds the comparison map's statement for the current participants and opens it.
    void MontarAbrirQueryMaterial();
    // Applies the stage picture: collecting, winners chosen or closed.
    void AplicaEstagio();
    void HabilitaDesabilitaBotaoVencedor();

    // Participants.
    // Opens every participant's header and lays out their panels in position order.
    void OpenQueryFornecedor();
    // Adds the supplier as the next participant with its offered items (the material is the
    // one the contract prices are looked up for) and shows its panel. Called by the dialogs for
    // each supplier chosen: a failure reaches the error dialog and the next supplier still goes in.
    Q_INVOKABLE void InsereFornecedor(double codigoMaterial, double codigoFornecedor);
    // As InsereFornecedor, raising what stops it: the participant dialog ends its run at the
    // first failure.
    void insereFornecedor(double codigoMaterial, double codigoFornecedor);
    // "Incluir Participante": the dialog of suppliers to invite; afterwards, also on error, the
    // participants, the map and the stage buttons are read again.
    void IncluiParticipante();
    // "Incluir Solicitação": the header saved first, the dialog of free requests, then the
    // items, participants, map, stage buttons and the list's row read again.
    void b_AdicionaSolicitacaoClick();
    // A click on participant k's name: its contact data, then its labels read again.
    void AlteraParticipante(int k);
    // Removes participant k after the user's confirmation.
    void ExcluiParticipante(int k);
    // Closes or reopens participant k's offer.
    void EncerrarCotacao(int k);
    // Recomputes the offer total of the participant whose header dataset this is.
    void ValorTotalFornecedor(db::Query* qFornecedor);
    // A per-participant object by its full name ("Q_Fornecedor_3"), null when none.
    QObject* BuscaComponenteFornecedor(const QString& nome) const;
    // The part of a name from its last "_" on ("_3" of "Q_Fornecedor_3").
    static QString SufixoNomeComponente(const QString& nome);
    // The supplier's food-safety homologation in force: its key, 0 without one, -1 for no supplier.
    int VerificaHologBRCFornecedor(double codigoFornecedor);
    TPainelFornecedor* painel(int k) const;
    // The process being edited and its opening date.
    operacoes::Processo processo() const;
    QDateTime dataAbertura() const;

    // Winners.
    // Determines the winners, or clears them, after the checks against a stale screen.
    void b_vencedorClick();
    // Closes the purchase (generating the orders) or shows the closing dialog of a closed one.
    void b_FecharCotacaoClick();
    // The closing dialog, made with the editor.
    TF_CotacaoCompraDetalheFechamento* F_Fechamento = nullptr;
    // Makes participant k the winner of the current material, with a justification.
    void AlterarVencedor(int k);
    // Adds or removes winners of the current material, where the company allows several.
    void AdicionarRemoverVencedor(int k);
    // Asks participant k's justification of a purchase quantity different from the requested
    // one (the map's check of a saved row): the text given, which the map stores with the row;
    // nothing when the buyer gave none.
    std::optional<QString> JustificaQuantidade(int k);
    // Rebuilds the map and stands on the same material again.
    void AtualizaDadosMateriais();
    // A column of the list's current row (the process).
    QVariant campoLista(const char* nome) const;
    // The progress window the editor and its dialogs show over their work.
    fw::TF_Loading* FLoading = nullptr;

    QString estagio() const { return estagio_; }

public slots:
    void B_LocalizaClick();
    void b_ExcluiSolicitacaoClick();
    void b_LocalClick();

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void Grava() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool FormKeyEnter(QWidget* focus) override;

private:
    void criaBarra();
    void criaCabecalho(QWidget* area);
    void criaItens(QWidget* area);
    void criaDatasets();
    void atualizaDestino();
    void DBEdit_LocalEntregaExit();
    // Enables a control as the stage allows, as long as its work exists in this build.
    void habilita(QWidget* controle, bool permitido);
    bool temVencedor();
    bool temOrdemCompra();
    double idCotacao() const;
    void obtemVencedores();
    void limpaVencedores();
    // Frees the requests of the process for another, keeping the process row current.
    void RelocalizaProcesso();
    // Ticks "Liberado Aprovação" in the list and relocates the process there.
    void mostraSituacaoLista();
    void criaCotacaoSeNecessario();
    TPainelFornecedor* criaPainel(int k);
    void moverPainel(TPainelFornecedor* p, int direcao);
    void aposGravarParticipante();
    void salvaParticipantes();
    RegraEstagio regra_;
    // The module's column search over the statement: the value of column campoResultado of the
    // chosen row, null when cancelled.
    QVariant pesquisa(const QString& sql, int campoResultado, int campoPadrao);

    ContextoPainel contexto_;
    std::vector<TPainelFornecedor*> paineis_;

    TF_CotacaoCompra* lista_;
    fw::TDataSource* dsLista_ = nullptr;
    int totalFornecedores_ = -1;
    // Header saves of several panels in one action rebuild the map once, at the end.
    int adiaMapa_ = 0;
    bool mapaAdiado_ = false;
    QString estagio_;
    QVariant idCotacaoNova_;
};

extern TF_CotacaoCompraDetalhe* F_CotacaoCompraDetalhe;

// The editor the dialogs work on; an error when it is not open.
TF_CotacaoCompraDetalhe& EditorAberto();

} // namespace norva::quotation
