#pragma once

#include "db/Query.h"
#include "quotation/U_CotacaoCompraOperacoes.h"
#include "quotation/U_EstagioCotacao.h"

#include <QFrame>

#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QToolButton;
class QPushButton;

namespace norva::fw {
class TDataSource;
class TDBEdit;
class TDBText;
class TcxGrid;
class TcxGridDBTableView;
}

namespace norva::quotation {

// What a participant's panel needs to know of the editor around it.
struct ContextoPainel {
    operacoes::Processo processo;
    int permiteAlterar = 0;     // the user may extend a closed offer's terms
    QString textoPrazoEntrega;  // the company's lead-time text
    bool utilizaWeb = false;    // the company sends proposals through the web portal
    std::function<void()> antesDeAcao; // before any action of a panel: the map's pending row is saved
    bool variosVencedores = false; // the company allows several winners per material
};

// The module's column search over a statement (the module-wide dialog when there is one): the
// value of column campoResultado of the chosen row, null when cancelled.
QVariant pesquisaColuna(QWidget* dono, const QString& sql, int campoResultado, int campoPadrao);

// Runs the work; a refusal of the stored state is shown as information and ends the action.
void comRecusa(QWidget* dono, const std::function<void()>& trabalho);

// The panel of participant k of the quotation editor: its offer header (Q_Fornecedor_k), its
// payment conditions (Q_PrazoPagamento_k), its price grid over the comparison map and its
// buttons. Every control and dataset is named as the form's others find it: the name followed
// by "_" and k.
class TPainelFornecedor : public QFrame {
    Q_OBJECT
public:
    TPainelFornecedor(QWidget* parent, int k, const ContextoPainel* contexto, fw::TDataSource* dsMaterial);
    ~TPainelFornecedor() override;

    int numero() const { return k_; }

    // Rows of the offer header, so the editor's captions can face them.
    static constexpr int AlturaLinha = 26;
    static constexpr int EspacoLinhas = 2;
    static constexpr int MargemInferior = 4; // below the offer header, inside the frame
    // Above the price grid: the margin, the band of name, seller and attachment, the spacing.
    static constexpr int MargemSuperior = 4;
    static constexpr int AlturaTopo = 60;
    static constexpr int EspacoTopo = 3;
    // From a panel's top edge to its price grid: the editor's items grid starts as low, so that
    // each item's row reads across every panel.
    static int TopoGrade();
    // The width of a panel's frame, as the style draws it.
    static int Moldura();
    // The button bar below the price grid; the items grid has a bar as high below it, so both
    // grids show as many rows.
    static constexpr int AlturaBotoes = 46;

    db::Query* Q_Fornecedor = nullptr;
    fw::TDataSource* DS_Fornecedor = nullptr;
    db::Query* Q_PrazoPagamento = nullptr;
    db::UpdateSql Upd_Fornecedor;

    QLabel* txtRazaoFornecedor = nullptr;
    fw::TDBText* txtVendedorFornecedor = nullptr;
    QLabel* imgFornecedor = nullptr;
    QToolButton* btnExcluiFornecedor = nullptr;
    fw::TcxGrid* cxGridFor = nullptr;
    fw::TcxGridDBTableView* DTVFor = nullptr;
    QWidget* PanelFornecedorBotoes = nullptr;
    QWidget* pnlOferta = nullptr;
    fw::TDBText* txtValorTotal = nullptr;
    fw::TDBText* txtCifraMoeda = nullptr;
    fw::TDBEdit* edtLocalEntrega = nullptr;
    QToolButton* btnLocalEntrega = nullptr;
    fw::TDBText* txtLocalEntrega = nullptr;
    fw::TDBEdit* edtPrazoEntrega = nullptr;
    QLabel* txtPrazoEntrega = nullptr;
    fw::TDBEdit* edtValidade = nullptr;
    QComboBox* cmbPrazoPagamento = nullptr;
    QToolButton* btnCadastroPrazoPagamento = nullptr;
    fw::TDBEdit* edtMoeda = nullptr;
    QToolButton* btnMoeda = nullptr;
    fw::TDBText* txtMoeda = nullptr;
    QWidget* rdgFretePorConta = nullptr;
    QButtonGroup* grupoFrete = nullptr;
    fw::TDBEdit* edtValorFrete = nullptr;
    fw::TDBEdit* edtObservacao = nullptr;
    QToolButton* btnObservacao = nullptr;
    fw::TDBEdit* edtDesconto = nullptr;
    QComboBox* edtTipoDesconto = nullptr;
    fw::TDBEdit* edtAcrescimo = nullptr;
    QComboBox* edtTipoAcrescimo = nullptr;
    QToolButton* btnAdicDocumento = nullptr;
    QToolButton* btnExcDocumento = nullptr;
    QLabel* txtAnexo = nullptr;
    QToolButton* btnEnviarProposta = nullptr;
    QComboBox* ComboProposta = nullptr;
    QComboBox* cmbFormatoAnexo = nullptr;
    QPushButton* btnEncerrarCotacao = nullptr;
    QPushButton* btnVencedor = nullptr;
    QPushButton* btnAlteraVencedor = nullptr;
    QLabel* lblCreditoFornecedor = nullptr;
    QToolButton* btnVolta = nullptr;
    QToolButton* btnAvanca = nullptr;

    // Opens the header of the participant at position k; false when there is none.
    bool abre();
    void fecha();
    bool temLinha() const;
    double idFornecedor() const;
    double codigoFornecedor() const;
    bool encerrada() const;
    // Applies the stage of the process and the participant's own state to the controls.
    void aplica(const RegraEstagio& estagio, bool podeAlterar);
    // Binds the price grid to the map's columns of this participant (or unbinds it).
    void ligaGrade(bool ligar);

    // Recomputes the offer total by the database's routine for the header being typed.
    void ValorTotalFornecedor();
    // Shows the offer total stored with the items' prices; a header being typed recomputes it
    // with what is typed.
    void mostraTotalGravado(double total);
    // Saves the header when it is being edited or has unsaved changes.
    void salvaPendente();
    // Closes or reopens the participant's offer.
    void EncerrarCotacao();

    // The header was stored (the editor refreshes the map and its stage).
    std::function<void(TPainelFornecedor*)> OnGravado;
    std::function<void(TPainelFornecedor*)> OnExcluir;
    std::function<void(TPainelFornecedor*)> OnEncerrado;
    std::function<void(TPainelFornecedor*, int direcao)> OnMover;
    // The map's conversion switch ("S" when the participants quote in more than one currency)
    // is set to the given one; returns the one it replaces.
    std::function<QString(const QString& converter)> OnConversao;
    // "Alterar Vencedor" and "Adicionar Vencedor".
    std::function<void(TPainelFornecedor*)> OnAlterarVencedor;
    std::function<void(TPainelFornecedor*)> OnAdicionarVencedor;
    // A click on the participant's name: its contact data.
    std::function<void(TPainelFornecedor*)> OnAlterar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void criaControles(fw::TDataSource* dsMaterial);
    void aposAbrir();
    void preencheCondicoes();
    void mostraCampos();
    void Q_FornecedorBeforePost();
    void gravaAplicando();
    void editaSeNecessario();
    void escolheFrete(const QString& tipo);
    void escolheCondicao(int indice);
    void pesquisaMoeda();
    void pesquisaLocal();
    void moedaExit();
    void localExit();
    void adicionaAnexo();
    void excluiAnexo();
    void abreAnexo();
    void focoMudou(QWidget* antes, QWidget* agora);
    void colore(QWidget* w, const QColor& cor, bool habilitado);

    int k_;
    const ContextoPainel* ctx_;
    RegraEstagio estagio_;
    bool podeAlterar_ = true;
    QVariant condicaoAnterior_;
    bool gravando_ = false;
    // The map's conversion switch before this save set it; given back when the save is refused.
    std::optional<QString> conversaoAnterior_;
};

} // namespace norva::quotation
