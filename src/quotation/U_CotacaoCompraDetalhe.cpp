/*
 * Edits one purchase process. The header controls bind straight to the list's current row through
 * the list's data source. A wide material map (Q_Material, driven by TMapaCotacao) holds one row
 * per item, and one TPainelFornecedor per participant shows that participant's offer header and
 * price grid beside the items. Most actions refresh in the same order: save what is pending,
 * rebuild the map (MontarAbrirQueryMaterial), reopen the panels (OpenQueryFornecedor), then
 * recompute the stage (AplicaEstagio), which enables buttons and panels from the stored state.
 * Actions that reopen the list relocate it on the process afterwards, and the global
 * F_CotacaoCompraDetalhe points at the live editor.
 */
#include "quotation/U_CotacaoCompraDetalhe.h"

#include "db/Connection.h"
#include "db/ScopeExit.h"
#include "db/TransactionScope.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/FieldMessages.h"
#include "framework/Guard.h"
#include "framework/U_Loading.h"
#include "framework/U_NORVA.h"
#include "quotation/U_CotacaoCompra.h"
#include "quotation/U_CotacaoCompraDetalheDados.h"
#include "quotation/U_CotacaoCompraDetalheFechamento.h"
#include "quotation/U_CotacaoCompraDetalheJustificativa.h"
#include "quotation/U_CotacaoCompraDetalheVencedores.h"
#include "quotation/U_CotacaoCompraDetalheFornecedor.h"
#include "quotation/U_CotacaoCompraDetalheParticipante.h"
#include "quotation/U_CotacaoCompraMapa.h"
#include "quotation/U_CotacaoCompraOperacoes.h"
#include "quotation/U_CotacaoCompraDetalheSolicitacao.h"
#include "quotation/U_HomologacaoBRC.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace norva::quotation {

// Set by the constructor. The destructor clears it only while it still points at the editor being
// destroyed, so a newer editor's pointer outlives an older one.
TF_CotacaoCompraDetalhe* F_CotacaoCompraDetalhe = nullptr;

// Hands the live editor to code outside it. When none is open it throws fw::Error rather than
// returning a reference through a null pointer.
TF_CotacaoCompraDetalhe& EditorAberto()
{
    if (!F_CotacaoCompraDetalhe)
        throw fw::Error(QStringLiteral("A tela de detalhes da cotação não está aberta."));
    return *F_CotacaoCompraDetalhe;
}

namespace {

// Connection name for the ad hoc queries this file builds itself: the user's permission, and the
// quotation lookup and insert.
const QString kDataBase = QStringLiteral("Data_Base");
// Scratch key lists that hand the process and material to the request search.
constexpr int kListaAno = 71311;
constexpr int kListaNumero = 71312;
constexpr int kListaMaterial = 71313;

using State = db::Query::State;

// Builds the small flat icon buttons of the header and the items bar. With Qt::NoFocus a click
// leaves keyboard focus in whatever field the buyer was typing.
QToolButton* botaoIcone(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Message of the loading overlay shown while FormShow and B_LocalizaClick rebuild the map and the
// panels.
const QString kCarregando = QStringLiteral("Carregando dados. Por favor aguarde...");

} // namespace

// The order of steps matters here: dsLista_ must exist before the header binds to it, and the
// datasets and Mapa must exist before criaItens wires the grids to DS_Material and the map.
TF_CotacaoCompraDetalhe::TF_CotacaoCompraDetalhe(TF_CotacaoCompra* lista)
    : TF_DetailGrid2(lista)
    , lista_(lista)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Compra de Suprimentos"));
    resize(1280, 760);
    // Published at once, so code reached through EditorAberto during construction and showing
    // finds this editor.
    F_CotacaoCompraDetalhe = this;

    // Every header control built by criaCabecalho binds to this data source, the list's own
    // DS_Maintable. Typing in the header therefore edits the list's current row, and MainTable is
    // that same row set.
    dsLista_ = lista->DS_Maintable;
    criaDatasets();
    criaBarra();

    auto* area = ClientArea();
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    criaCabecalho(area);
    criaItens(area);

    FLoading = new fw::TF_Loading(this);
    FLoading->setObjectName(QStringLiteral("FLoading"));
    FLoading->hide();
    // The closing dialog is built once here and reused by each b_FecharCotacaoClick, which fills
    // it with the orders before showing it.
    F_Fechamento = new TF_CotacaoCompraDetalheFechamento(this);

    // A new process's header and its quotation row are saved in one transaction.
    OnCommit = [this](int operacao) {
        // Only operation code 0 creates the quotation row; any other code passed to OnCommit does
        // nothing here.
        if (operacao == 0)
            criaCotacaoSeNecessario();
    };
}

// The map is detached before the widgets and queries it uses go away with this object.
TF_CotacaoCompraDetalhe::~TF_CotacaoCompraDetalhe()
{
    if (Mapa)
        Mapa->Desliga();
    if (F_CotacaoCompraDetalhe == this)
        F_CotacaoCompraDetalhe = nullptr;
}

// ---- construction -------------------------------------------------------------------------

void TF_CotacaoCompraDetalhe::criaDatasets()
{
    // Starts with no statement: MontarAbrirQueryMaterial gives it a new one on each rebuild, sized
    // to the current number of participants. Cached updates keep typed prices in the dataset until
    // the map stores them.
    Q_Material = fw::NewQuery(this, QStringLiteral("Q_Material"), {});
    Q_Material->setCachedUpdates(true);
    DS_Material = new fw::TDataSource(this, Q_Material);
    DS_Material->setObjectName(QStringLiteral("DS_Material"));
    Mapa = new TMapaCotacao(this, Q_Material);
    // The map asks the editor for a quantity justification for participant k; an empty optional
    // means none was given (see JustificaQuantidade).
    Mapa->JustificaQuantidade = [this](int k) { return JustificaQuantidade(k); };
    Q_Parametros = fw::NewQuery(this, QStringLiteral("Q_Parametros"), dados::Parametros());
    Q_VerificaConversao = fw::NewQuery(this, QStringLiteral("Q_VerificaConversao"), dados::VerificaConversao());
    Q_ExisteVencedor = fw::NewQuery(this, QStringLiteral("Q_ExisteVencedor"), dados::ExisteVencedor());
    Q_ExisteOrdemCompra = fw::NewQuery(this, QStringLiteral("Q_ExisteOrdemCompra"), dados::ExisteOrdemCompra());
    Q_TotalFornecedores = fw::NewQuery(this, QStringLiteral("Q_TotalFornecedores"), dados::TotalFornecedores());
    Q_VerificaSolicitacao = fw::NewQuery(this, QStringLiteral("Q_VerificaSolicitacao"), dados::VerificaSolicitacao());
    Q_Dados_Empresa = fw::NewQuery(this, QStringLiteral("Q_Dados_Empresa"), dados::DadosEmpresa());
}

void TF_CotacaoCompraDetalhe::criaBarra()
{
    B_Localiza = addButton("B_Localiza", QStringLiteral("Localiza"), QStringLiteral("Atualiza Tela"), Glyph::Refresh, B_Sair);
    b_EnviarConvite = addButton("b_EnviarConvite", QStringLiteral("Enviar Convites"), QString(), Glyph::Details, B_Sair);
    b_vencedor = addButton("b_vencedor", QStringLiteral("&Obter Vencedor"), QString(), Glyph::Chart, B_Sair);
    b_FecharCotacao = addButton("b_FecharCotacao", QStringLiteral("&Fechar Compra"), QString(), Glyph::Save, B_Sair);
    onClick(B_Localiza, [this] { B_LocalizaClick(); });
    onClick(b_vencedor, [this] { b_vencedorClick(); });
    onClick(b_FecharCotacao, [this] { b_FecharCotacaoClick(); });
    // The three stage buttons start disabled. AplicaEstagio enables them from the stored state
    // once a process is shown.
    for (QToolButton* b : {b_EnviarConvite, b_vencedor, b_FecharCotacao})
        b->setEnabled(false);
}

void TF_CotacaoCompraDetalhe::criaCabecalho(QWidget* area)
{
    auto* painel = new QFrame(area);
    painel->setObjectName(QStringLiteral("pnlCabecalho"));
    painel->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(painel);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);

    // Helpers that make a data-aware edit or text on the header panel, bound to a field of the
    // list's row through dsLista_.
    auto edit = [this, painel](const char* name, const char* field) {
        auto* e = new fw::TDBEdit(painel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(dsLista_);
        e->setDataField(QString::fromLatin1(field));
        return e;
    };
    auto text = [this, painel](const char* name, const char* field) {
        auto* t = new fw::TDBText(painel);
        t->setObjectName(QString::fromLatin1(name));
        t->setDataSource(dsLista_);
        t->setDataField(QString::fromLatin1(field));
        return t;
    };
    DBEdit_ProcessoCompra = edit("DBEdit_ProcessoCompra", "PROCESSO_COMPRA");
    // The process key is shown but never typed: read-only and out of the tab order.
    DBEdit_ProcessoCompra->setReadOnly(true);
    DBEdit_ProcessoCompra->setFocusPolicy(Qt::NoFocus);
    DBEdit_ProcessoCompra->setMaximumWidth(110);
    // Year and number stay whole when the window is narrow: the description gives way instead.
    DBEdit_ProcessoCompra->setMinimumWidth(
        DBEdit_ProcessoCompra->fontMetrics().horizontalAdvance(QStringLiteral("0000/00000")) + 16);
    DBEdit_Descricao = edit("DBEdit_Descricao", "DESCRICAO");
    DBEdit_Descricao->setMaxLength(200);
    // Room for a description as buyers write them, whatever room the rest of the header takes.
    DBEdit_Descricao->setMinimumWidth(DBEdit_Descricao->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('M'))) / 2);
    // The delivery place code is typed here or chosen with b_Local. Leaving the field fills its
    // description (DBEdit_LocalEntregaExit), and F3 reaches b_Local through eventFilter.
    DBEdit_LocalEntrega = edit("DBEdit_LocalEntrega", "SEQUENCIAL_LOCAL_ENTREGA");
    DBEdit_LocalEntrega->setMaximumWidth(70);
    DBEdit_LocalEntrega->OnExit = [this](QObject*) { DBEdit_LocalEntregaExit(); };
    DBEdit_LocalEntrega->installEventFilter(this); // F3 searches
    b_Local = botaoIcone(painel, "b_Local", QStringLiteral("Pesquisa"), QStyle::SP_FileDialogContentsView);
    onClick(b_Local, [this] { b_LocalClick(); });
    DBText_DescricaoLocal = text("DBText_DescricaoLocal", "DESCRICAO_LOCAL");
    // A long place name is cut rather than pushing the header wider than the window.
    DBText_DescricaoLocal->setMinimumWidth(40);
    DBText_DataAbertura = text("DBText_DataAbertura", "DATA_ABERTURA");
    lbOrdemCompra = new QLabel(QStringLiteral("Ordem Compra"), painel);
    lbOrdemCompra->setObjectName(QStringLiteral("lbOrdemCompra"));
    DBTxtOrdemCompra = text("DBTxtOrdemCompra", "ORDEM_COMPRA");
    DBCheckBox_Redespacho = new fw::TDBCheckBox(painel);
    DBCheckBox_Redespacho->setObjectName(QStringLiteral("DBCheckBox_Redespacho"));
    DBCheckBox_Redespacho->setText(QStringLiteral("Redespacho"));
    DBCheckBox_Redespacho->setDataSource(dsLista_);
    DBCheckBox_Redespacho->setDataField(QStringLiteral("REDESPACHO"));
    // Only the destination labels follow the box at once; the stored value changes through the
    // data binding.
    connect(DBCheckBox_Redespacho, &QCheckBox::toggled, this, [this] { atualizaDestino(); });
    DBCheckBox_Contrato = new fw::TDBCheckBox(painel);
    DBCheckBox_Contrato->setObjectName(QStringLiteral("DBCheckBox_Contrato"));
    DBCheckBox_Contrato->setText(QStringLiteral("Contrato"));
    DBCheckBox_Contrato->setDataSource(dsLista_);
    DBCheckBox_Contrato->setDataField(QStringLiteral("CONTRATO"));
    // Contract is shown from the row but never edited in this screen.
    DBCheckBox_Contrato->setEnabled(false);
    lbl_Destino = new QLabel(QStringLiteral("Destino"), painel);
    lbl_Destino->setObjectName(QStringLiteral("lbl_Destino"));
    lbl_EmpresaDestino = new QLabel(painel);
    lbl_EmpresaDestino->setObjectName(QStringLiteral("lbl_EmpresaDestino"));
    QFont negrito = lbl_EmpresaDestino->font();
    negrito.setBold(true);
    lbl_EmpresaDestino->setFont(negrito);
    b_InicioFornecedores = botaoIcone(painel, "b_InicioFornecedores", QStringLiteral("Inicio dos Fornecedores"),
                                      QStyle::SP_MediaSkipBackward);
    b_FinalFornecedores = botaoIcone(painel, "b_FinalFornecedores", QStringLiteral("Final dos Fornecedores"),
                                     QStyle::SP_MediaSkipForward);
    // The start arrow scrolls the participants area back to its first panel.
    onClick(b_InicioFornecedores, [this] { ScrollBox_Fornecedores->horizontalScrollBar()->setValue(0); });
    onClick(b_FinalFornecedores, [this] { ScrollBox_Fornecedores->horizontalScrollBar()->setValue(817); });

    // Row 0 holds process, description, opening date and the two flags; row 1 holds the place, the
    // order and the destination. The arrows span both rows in column 11, and only column 3 (the
    // description) stretches.
    g->addWidget(new QLabel(QStringLiteral("Processo Compra"), painel), 0, 0);
    g->addWidget(DBEdit_ProcessoCompra, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Descrição"), painel), 0, 2);
    g->addWidget(DBEdit_Descricao, 0, 3, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Data Abertura"), painel), 0, 7);
    g->addWidget(DBText_DataAbertura, 0, 8);
    g->addWidget(DBCheckBox_Redespacho, 0, 9);
    g->addWidget(DBCheckBox_Contrato, 0, 10);
    g->addWidget(new QLabel(QStringLiteral("Local Entrega"), painel), 1, 0);
    auto* local = new QHBoxLayout;
    local->addWidget(DBEdit_LocalEntrega);
    local->addWidget(b_Local);
    local->addWidget(DBText_DescricaoLocal, 1);
    g->addLayout(local, 1, 1, 1, 4);
    g->addWidget(lbOrdemCompra, 1, 5);
    g->addWidget(DBTxtOrdemCompra, 1, 6);
    g->addWidget(lbl_Destino, 1, 7);
    g->addWidget(lbl_EmpresaDestino, 1, 8, 1, 3);
    auto* setas = new QHBoxLayout;
    setas->addWidget(b_InicioFornecedores);
    setas->addWidget(b_FinalFornecedores);
    g->addLayout(setas, 0, 11, 2, 1);
    g->setColumnStretch(3, 1);
    area->layout()->addWidget(painel);
    // Tabbing starts at the description, the first header field the buyer can type in.
    FirstTabField = DBEdit_Descricao;
}

void TF_CotacaoCompraDetalhe::criaItens(QWidget* area)
{
    auto* corpo = new QWidget(area);
    corpo->setObjectName(QStringLiteral("pnlCorpo"));
    auto* h = new QHBoxLayout(corpo);
    h->setContentsMargins(0, 0, 0, 0);

    // Items column.
    auto* esquerda = new QWidget(corpo);
    esquerda->setObjectName(QStringLiteral("pnlItens"));
    // The items column has a fixed width, so the participants area takes all the width gained when
    // the window grows.
    esquerda->setFixedWidth(380);
    auto* v = new QVBoxLayout(esquerda);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(TPainelFornecedor::EspacoTopo);
    // The items' rows face the panels' price rows (and the lowest offers' on the right): the
    // grids start at one height and end at one height (a button bar as high as the panels' below
    // each, a horizontal scroll bar in each), so they show the same rows as they scroll together.
    v->addSpacing(TPainelFornecedor::TopoGrade());
    cxGridMaterial = new fw::TcxGrid(esquerda);
    cxGridMaterial->setObjectName(QStringLiteral("cxGridMaterial"));
    DTVMaterial = new fw::TcxGridDBTableView(cxGridMaterial);
    DTVMaterial->setObjectName(QStringLiteral("DTVMaterial"));
    DTVMaterial->setDataSource(DS_Material);
    // The items grid is read-only; prices are typed in the panels' grids, which the map serves.
    DTVMaterial->setEditing(false);
    DTVMaterial->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DTVMaterial->addColumn(QStringLiteral("Material"), QStringLiteral("NOME_MATERIAL"), 230);
    DTVMaterial->addColumn(QStringLiteral("Qtde"), QStringLiteral("QUANTIDADE_SOLICITACAO"), 70);
    DTVMaterial->addColumn(QStringLiteral("Und"), QStringLiteral("CODIGO_UNIDADE_MEDIDA"), 40);
    fw::TcxGridDBColumn* codigo = DTVMaterial->addColumn(QStringLiteral("Código"), QStringLiteral("CODIGO_MATERIAL"));
    codigo->Visible = false;
    DTVMaterial->columnsChanged();
    // The map learns the items grid so it can keep the current row in step with the panels' price
    // grids.
    Mapa->LigaGradeMaterial(DTVMaterial);
    v->addWidget(cxGridMaterial, 1);

    auto* barraItens = new QWidget(esquerda);
    barraItens->setObjectName(QStringLiteral("pnlBotoesItens"));
    // The items bar is as high as the panels' button bars, so the grids above them end at one
    // height.
    barraItens->setFixedHeight(TPainelFornecedor::AlturaBotoes);
    auto* botoes = new QHBoxLayout(barraItens);
    botoes->setContentsMargins(0, 0, 0, 0);
    b_AdicionaSolicitacao = botaoIcone(esquerda, "b_AdicionaSolicitacao", QStringLiteral("Incluir Solicitação"),
                                       QStyle::SP_FileDialogNewFolder);
    b_ExcluiSolicitacao = botaoIcone(esquerda, "b_ExcluiSolicitacao", QStringLiteral("Excluir Solicitação"),
                                     QStyle::SP_TrashIcon);
    b_AdicionaParticipante = botaoIcone(esquerda, "b_AdicionaParticipante", QStringLiteral("Incluir Participante"),
                                        QStyle::SP_DialogYesButton);
    onClick(b_ExcluiSolicitacao, [this] { comRecusa(this, [this] { b_ExcluiSolicitacaoClick(); }); });
    onClick(b_AdicionaParticipante, [this] { comRecusa(this, [this] { IncluiParticipante(); }); });
    onClick(b_AdicionaSolicitacao, [this] { comRecusa(this, [this] { b_AdicionaSolicitacaoClick(); }); });
    // Adding requests and participants waits for AplicaEstagio; removing a request is the only
    // items button left enabled until then.
    b_AdicionaSolicitacao->setEnabled(false);
    b_AdicionaParticipante->setEnabled(false);
    Image_BRC = new QLabel(QStringLiteral("BRC"), esquerda);
    Image_BRC->setObjectName(QStringLiteral("Image_BRC"));
    Image_BRC->setStyleSheet(QStringLiteral("QLabel { color: white; background: #2e7d32; font-weight: bold; padding: 2px 6px; }"));
    Image_BRC->hide();
    botoes->addWidget(b_AdicionaSolicitacao);
    botoes->addWidget(b_ExcluiSolicitacao);
    botoes->addWidget(b_AdicionaParticipante);
    botoes->addStretch();
    botoes->addWidget(Image_BRC);
    v->addWidget(barraItens);

    // Captions of the participants' header fields, beside their panels.
    auto* legendas = new QFrame(esquerda);
    legendas->setObjectName(QStringLiteral("pnlLegendas"));
    auto* lv = new QVBoxLayout(legendas);
    // Each caption faces its field in the panels: same row height and spacing, and the same
    // distance from the bottom (the panels' margin and frame, the area's frame and scroll bar).
    const int baixo = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + TPainelFornecedor::MargemInferior +
                      TPainelFornecedor::Moldura();
    // Worked example: a 16-pixel scroll bar, a panel margin of 4 and a frame of 2 give a bottom
    // margin of 22, so the last caption sits level with the panels' last field.
    lv->setContentsMargins(4, 0, 6, baixo);
    lv->setSpacing(TPainelFornecedor::EspacoLinhas);
    // Each caption faces a panel field only by position, so these twelve keep the order of the
    // panel's header fields.
    for (const char* t : {"Local Entrega", "Prazo Entrega", "Validade", "Prazo Pagamento", "Moeda", "Frete por Conta",
                          "Valor Frete", "Observações", "Total", "Desconto", "Acréscimo", "Formato Envio"}) {
        auto* l = new QLabel(QString::fromUtf8(t), legendas);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFixedHeight(TPainelFornecedor::AlturaLinha);
        lv->addWidget(l);
    }
    v->addWidget(legendas);
    h->addWidget(esquerda);

    // Participants area: one panel per participant, side by side.
    ScrollBox_Fornecedores = new QScrollArea(corpo);
    ScrollBox_Fornecedores->setObjectName(QStringLiteral("ScrollBox_Fornecedores"));
    ScrollBox_Fornecedores->setWidgetResizable(true);
    ScrollBox_Fornecedores->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox_Fornecedores->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox_Fornecedores->setFrameShape(QFrame::NoFrame);
    pnlFornecedores = new QWidget;
    pnlFornecedores->setObjectName(QStringLiteral("pnlFornecedores"));
    auto* hp = new QHBoxLayout(pnlFornecedores);
    hp->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last: criaPainel inserts each new panel just before it, so panels pack to
    // the left in creation order.
    hp->addStretch();
    ScrollBox_Fornecedores->setWidget(pnlFornecedores);
    h->addWidget(ScrollBox_Fornecedores, 1);

    // Lowest offer per item.
    cxGridValorIdeal = new fw::TcxGrid(corpo);
    cxGridValorIdeal->setObjectName(QStringLiteral("cxGridValorIdeal"));
    cxGridValorIdeal->setFixedWidth(110);
    DTVValorIdeal = new fw::TcxGridDBTableView(cxGridValorIdeal);
    DTVValorIdeal->setObjectName(QStringLiteral("DTVValorIdeal"));
    DTVValorIdeal->setOwnFieldsOnly(true); // one column of the wide map
    DTVValorIdeal->setDataSource(DS_Material);
    DTVValorIdeal->setEditing(false);
    // Shows the map's MENOR_VALOR column on the same rows as the items grid, since both read
    // DS_Material.
    DTVValorIdeal->addColumn(QStringLiteral("Valor Ideal"), QStringLiteral("MENOR_VALOR"), 100);
    auto* direita = new QVBoxLayout;
    direita->setSpacing(0);
    direita->addSpacing(TPainelFornecedor::TopoGrade());
    direita->addWidget(cxGridValorIdeal, 1);
    // Ends where the items grid ends: below it, the items' button bar and the captions.
    direita->addSpacing(TPainelFornecedor::AlturaBotoes + 2 * TPainelFornecedor::EspacoTopo +
                        esquerda->findChild<QWidget*>(QStringLiteral("pnlLegendas"))->sizeHint().height());
    DTVValorIdeal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    h->addLayout(direita);
    // It scrolls with the items grid too.
    DTVValorIdeal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A two-way link does not loop: QScrollBar::setValue emits valueChanged only when the value
    // actually changes, so the echo stops at the second bar.
    connect(DTVMaterial->verticalScrollBar(), &QScrollBar::valueChanged, DTVValorIdeal->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(DTVValorIdeal->verticalScrollBar(), &QScrollBar::valueChanged, DTVMaterial->verticalScrollBar(),
            &QScrollBar::setValue);

    area->layout()->addWidget(corpo);
    // The body takes all height left under the header.
    static_cast<QVBoxLayout*>(area->layout())->setStretchFactor(corpo, 1);
}

// ---- helpers ------------------------------------------------------------------------------

QVariant TF_CotacaoCompraDetalhe::campoLista(const char* nome) const
{
    db::Query* q = MainTable;
    if (!q || !q->active() || q->isEmpty())
        return {};
    const db::Field* f = q->findField(QString::fromLatin1(nome));
    return f ? f->value() : QVariant();
}

QDateTime TF_CotacaoCompraDetalhe::dataAbertura() const
{
    return campoLista("DATA_ABERTURA").toDateTime();
}

double TF_CotacaoCompraDetalhe::idCotacao() const
{
    // 0 when the process has no quotation yet (null field).
    return campoLista("ID_COTACAO_COMPRA").toDouble();
}

// Stores the rule's answer in the "permitido" property and enables the control only when allowed
// and not named in semTela. So b_EnviarConvite is never enabled, whatever the stage gives.
void TF_CotacaoCompraDetalhe::habilita(QWidget* controle, bool permitido)
{
    static const char* const semTela[] = {"b_EnviarConvite"};
    bool existe = true;
    for (const char* n : semTela)
        existe = existe && controle->objectName() != QLatin1String(n);
    controle->setProperty("permitido", permitido);
    controle->setEnabled(permitido && existe);
}

// Cached count of participants; -1 means not read yet. FormShow resets it to -1, and callers that
// change participants pass true to read it again.
int TF_CotacaoCompraDetalhe::TotalFornecedores(bool AForcaAtualizacao)
{
    if (AForcaAtualizacao || totalFornecedores_ < 0) {
        Q_TotalFornecedores->close();
        Q_TotalFornecedores->paramByName(QStringLiteral("ano_processo")).setAsFloat(campoLista("ANO_PROCESSO").toDouble());
        Q_TotalFornecedores->paramByName(QStringLiteral("numero_processo"))
            .setAsFloat(campoLista("NUMERO_PROCESSO").toDouble());
        Q_TotalFornecedores->open();
        // An empty result counts as no participants.
        totalFornecedores_ = Q_TotalFornecedores->isEmpty()
            ? 0
            : int(Q_TotalFornecedores->fieldByName(QStringLiteral("total_fornecedor")).asInteger());
    }
    return totalFornecedores_;
}

// True when the quotation's winner query returns any row; it asks the database each time, so
// another buyer's work shows at once.
bool TF_CotacaoCompraDetalhe::temVencedor()
{
    Q_ExisteVencedor->close();
    Q_ExisteVencedor->paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
    Q_ExisteVencedor->open();
    return !Q_ExisteVencedor->isEmpty();
}

// Asks the database whether the process already has purchase orders, by year and number rather
// than by quotation.
bool TF_CotacaoCompraDetalhe::temOrdemCompra()
{
    Q_ExisteOrdemCompra->close();
    Q_ExisteOrdemCompra->paramByName(QStringLiteral("ano_processo")).setAsFloat(campoLista("ANO_PROCESSO").toDouble());
    Q_ExisteOrdemCompra->paramByName(QStringLiteral("numero_processo"))
        .setAsFloat(campoLista("NUMERO_PROCESSO").toDouble());
    Q_ExisteOrdemCompra->open();
    return !Q_ExisteOrdemCompra->isEmpty();
}

// Rebuilds the wide map for the current participants. The statement and its continuation are built
// for n participants, so the column set changes when participants come or go. A row being typed is
// stored or dropped first.
void TF_CotacaoCompraDetalhe::MontarAbrirQueryMaterial()
{
    // A price row being typed is never dropped by a rebuild: it is saved first (a refusal stops
    // the action), unless winners exist, when no price change is taken.
    if (Q_Material->active() && Q_Material->state() == State::Edit) {
        if (temVencedor())
            Q_Material->cancel();
        else
            Mapa->GravaPendente();
    }
    FConsultandoMaterial = true;
    // Marks the rebuild while it runs; the flag is cleared on any way out, exceptions included.
    ScopeExit fim([this] { FConsultandoMaterial = false; });
    // The grids follow once, when the map is open again, not also when it closes: each of them
    // works out its hundreds of columns at every reset.
    Q_Material->disableControls();
    ScopeExit libera([this] { Q_Material->enableControls(); });

    const int n = TotalFornecedores(true);
    Q_Material->close();
    Q_Material->setSql(MontarSqlMaterial(n));
    Q_Material->setJoinedSql(MontarSqlMaterialContinuacao(n));
    Q_Material->paramByName(QStringLiteral("ano_processo")).setAsFloat(campoLista("ANO_PROCESSO").toDouble());
    Q_Material->paramByName(QStringLiteral("numero_processo")).setAsFloat(campoLista("NUMERO_PROCESSO").toDouble());
    // The conversion and base-date parameters are set only when there are participants, the only
    // case in which the statement is given them (OnConversao checks for the parameter for the same
    // reason).
    if (n > 0) {
        Q_VerificaConversao->close();
        Q_VerificaConversao->paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
        Q_VerificaConversao->open();
        Q_Material->paramByName(QStringLiteral("converter"))
            .setAsString(Q_VerificaConversao->fieldByName(QStringLiteral("converter")).asString());
        Q_Material->paramByName(QStringLiteral("data_base")).setAsDateTime(campoLista("DATA_ABERTURA").toDateTime());
    }
    Q_Material->open();
    // The map readies its grids only after the open, when the new columns exist.
    Mapa->AposAbrir();
}

// Kept as its own entry point for the panels' OnEncerrado; it just recomputes the stage.
void TF_CotacaoCompraDetalhe::HabilitaDesabilitaBotaoVencedor()
{
    AplicaEstagio();
}

// Gathers the stored state (orders, winners, whether the row may be changed, participants and how
// many have closed), lets regraEstagio turn it into a rule, and applies that rule to captions,
// buttons, header flags and every panel.
void TF_CotacaoCompraDetalhe::AplicaEstagio()
{
    SituacaoProcesso s;
    s.temOrdemCompra = temOrdemCompra();
    // With orders present, winners are not queried and count as false; the rule then decides from
    // the orders alone.
    s.temVencedor = !s.temOrdemCompra && temVencedor();
    s.podeAlterar = !NO_Update;
    // A parentless query, owned by the unique_ptr so it is freed on return or on a throw from
    // open.
    auto q = fw::NewQuery(nullptr, QStringLiteral("Q_SituacaoParticipantes"), dados::SituacaoParticipantes());
    std::unique_ptr<db::Query> dono(q);
    q->paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
    q->open();
    s.participantes = int(q->fieldByName(QStringLiteral("participantes")).asInteger());
    s.encerrados = int(q->fieldByName(QStringLiteral("encerrados")).asInteger());
    regra_ = regraEstagio(s);

    estagio_ = regra_.nome;
    b_vencedor->setText(regra_.legendaVencedor);
    b_FecharCotacao->setText(regra_.legendaFechar);
    habilita(b_vencedor, regra_.vencedor);
    habilita(b_FecharCotacao, regra_.fecharCompra);
    habilita(b_EnviarConvite, regra_.convites);
    habilita(b_AdicionaParticipante, regra_.participantes);
    habilita(b_AdicionaSolicitacao, regra_.solicitacoes);
    habilita(b_ExcluiSolicitacao, regra_.solicitacoes);
    // The place search follows only the update right, not the stage.
    habilita(b_Local, !NO_Update);
    DBCheckBox_Redespacho->setEnabled(regra_.redespacho);
    lbOrdemCompra->setVisible(regra_.ordensVisiveis);
    DBTxtOrdemCompra->setVisible(regra_.ordensVisiveis);
    for (TPainelFornecedor* p : paineis_)
        p->aplica(regra_, !NO_Update);
}

void TF_CotacaoCompraDetalhe::atualizaDestino()
{
    // The destination company is shown only for a redespacho process.
    const bool redespacho = DBCheckBox_Redespacho->isChecked();
    lbl_Destino->setVisible(redespacho);
    lbl_EmpresaDestino->setVisible(redespacho);
}

// ---- show, refresh, close -----------------------------------------------------------------

void TF_CotacaoCompraDetalhe::FormShow()
{
    // Showing a process resets per-process state, reads the user's permission and the company
    // parameters into contexto_ (shared by every panel), then builds the map, the panels and the
    // stage in that order, since panels read map columns and the stage reads both.
    setWindowState(windowState() | Qt::WindowMaximized);
    TF_DetailGrid2::FormShow();
    FLoading->ExecutaLoading(this, kCarregando, Qt::black, 170);
    ScopeExit esconde([this] { FLoading->hide(); });

    // These are state of the previous process: the insertion flag, the tracked items and the
    // participant cache (forcing a fresh count).
    FInserindoFornecedor = false;
    FItensRastreados = -1;
    totalFornecedores_ = -1;

    std::unique_ptr<db::Query> func = std::make_unique<db::Query>();
    func->setDatabaseName(kDataBase);
    func->setSql({QStringLiteral("select /*PRG#7131*/ PERMITE_PRORROGAR_ENTR_VENC  from norva_rh.funcionario"),
                  QStringLiteral(" where USERNAME    = :USERNAME")});
    func->paramByName(QStringLiteral("USERNAME")).setAsString(fw::CurrentUser());
    func->open();
    // A user with no employee row gets 0, the same as no permission.
    v_permiteAlterar = func->isEmpty() ? 0 : int(func->fieldByName(QStringLiteral("PERMITE_PRORROGAR_ENTR_VENC")).asInteger());

    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(campoLista("CODIGO_EMPRESA").toDouble());
    Q_Parametros->open();

    contexto_.processo = processo();
    contexto_.permiteAlterar = v_permiteAlterar;
    // Before a panel action, any price still being typed in the map is stored.
    contexto_.antesDeAcao = [this] { Mapa->GravaPendente(); };
    contexto_.textoPrazoEntrega =
        Q_Parametros->isEmpty() ? QString() : Q_Parametros->fieldByName(QStringLiteral("descricao_prazo_entrega")).asString();
    contexto_.utilizaWeb =
        !Q_Parametros->isEmpty() && Q_Parametros->fieldByName(QStringLiteral("UTILIZA_PROCESSO_WEB")).asInteger() != 0;
    contexto_.variosVencedores =
        !Q_Parametros->isEmpty() && Q_Parametros->fieldByName(QStringLiteral("PERMITE_VARIOS_VENCEDORES")).asInteger() != 0;

    // The destination shown is the company chosen in the list's filter.
    lbl_EmpresaDestino->setText(lista_->nomeEmpresaSelecionada());
    atualizaDestino();
    MontarAbrirQueryMaterial();
    OpenQueryFornecedor();
    AplicaEstagio();

    Q_Dados_Empresa->close();
    Q_Dados_Empresa->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(campoLista("CODIGO_EMPRESA").toDouble());
    Q_Dados_Empresa->paramByName(QStringLiteral("USERNAME")).setAsString(fw::CurrentUser());
    Q_Dados_Empresa->open();
    // Each newly shown process starts at its first participant.
    ScrollBox_Fornecedores->horizontalScrollBar()->setValue(0);
}

// Stores the pending price and offer headers before the rebuild, which closes the map and reopens
// the panels and would otherwise drop them. Then it comes back on the same material.
void TF_CotacaoCompraDetalhe::B_LocalizaClick()
{
    FLoading->ExecutaLoading(this, kCarregando, Qt::black, 170);
    ScopeExit esconde([this] { FLoading->hide(); });
    Mapa->GravaPendente();
    salvaParticipantes();
    // BookMarkMat: the map comes back on the material it stood on.
    const QVariant BookMarkMat = Q_Material->active() && !Q_Material->isEmpty()
        ? Q_Material->fieldByName(QStringLiteral("CODIGO_MATERIAL")).value()
        : QVariant();
    MontarAbrirQueryMaterial();
    if (!BookMarkMat.isNull())
        Q_Material->locate(QStringLiteral("CODIGO_MATERIAL"), BookMarkMat);
    OpenQueryFornecedor();
    AplicaEstagio();
}

// Lets the window close only when the base class agrees and any price row being typed was stored
// or, once winners exist, dropped.
bool TF_CotacaoCompraDetalhe::FormCloseQuery()
{
    if (!TF_DetailGrid2::FormCloseQuery())
        return false;
    // The price row being typed is saved; a refused or failed save keeps the editor open on it
    // (Escape drops it). Once winners exist nothing is saved and the row is dropped.
    if (Q_Material->active() && Q_Material->state() == State::Edit) {
        bool gravou = false;
        fw::runGuarded(this, [this, &gravou] {
            if (temVencedor())
                Q_Material->cancel();
            else
                Mapa->GravaPendente();
            gravou = true;
        });
        // gravou is set only at the lambda's end, so any throw before it leaves false and the
        // window stays open.
        return gravou;
    }
    return true;
}

// Runs after closing was accepted. Header edits are dropped, offer headers are saved, the panels
// and the map are closed, and the list is refreshed so it shows what this editor stored.
void TF_CotacaoCompraDetalhe::FormClose()
{
    // The question on unsaved changes has been answered: whatever is still being typed goes.
    if (MainTable && (MainTable->state() == State::Edit || MainTable->state() == State::Insert))
        MainTable->cancel();
    // Offer headers typed and not yet saved are saved, unless winners were stored meanwhile.
    fw::runGuarded(this, [this] {
        if (!temVencedor())
            salvaParticipantes();
    });
    if (Q_Material->state() == State::Edit)
        Q_Material->cancel();
    for (TPainelFornecedor* p : paineis_)
        p->fecha();
    Q_Material->close();
    // The list rewrites its situation filter and reopens, returning to the row that was current.
    lista_->B_LocalizaClick();
}

// ---- saving -------------------------------------------------------------------------------

void TF_CotacaoCompraDetalhe::criaCotacaoSeNecessario()
{
    idCotacaoNova_ = QVariant();
    if (!campoLista("ID_COTACAO_COMPRA").isNull())
        return;
    const double ano = campoLista("ANO_PROCESSO").toDouble();
    const double numero = campoLista("NUMERO_PROCESSO").toDouble();
    // Looks the quotation up by year and number; null when there is none.
    auto ler = [&] {
        db::Query q;
        q.setDatabaseName(kDataBase);
        q.setSql({QStringLiteral("SELECT id_cotacao_compra FROM norva_mat.cotacao_compra"),
                  QStringLiteral(" WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo")});
        q.paramByName(QStringLiteral("ano_processo")).setAsFloat(ano);
        q.paramByName(QStringLiteral("numero_processo")).setAsFloat(numero);
        q.open();
        return q.isEmpty() ? QVariant() : q.fieldByName(QStringLiteral("id_cotacao_compra")).value();
    };
    idCotacaoNova_ = ler();
    if (!idCotacaoNova_.isNull())
        return;
    db::Query ins;
    ins.setDatabaseName(kDataBase);
    // The id comes from the sequence inside the statement, so it is read back afterwards with the
    // same lookup.
    ins.setSql({QStringLiteral("INSERT INTO norva_mat.cotacao_compra (id_cotacao_compra, ano_processo, numero_processo)"),
                QStringLiteral("VALUES (norva_mat.sq_cotacao_compra.NEXTVAL, :ano_processo, :numero_processo)")});
    ins.paramByName(QStringLiteral("ano_processo")).setAsFloat(ano);
    ins.paramByName(QStringLiteral("numero_processo")).setAsFloat(numero);
    ins.execSql();
    idCotacaoNova_ = ler();
}

// Clears idCotacaoNova_ before the base save, so only a quotation made during this save is written
// back to the list row.
void TF_CotacaoCompraDetalhe::Grava()
{
    idCotacaoNova_ = QVariant();
    TF_DetailGrid2::Grava();
    // The saved row learns its quotation, as the list would read it.
    if (!idCotacaoNova_.isNull() && MainTable && MainTable->active() && !MainTable->isEmpty()) {
        MainTable->edit();
        MainTable->fieldByName(QStringLiteral("ID_COTACAO_COMPRA")).setValue(idCotacaoNova_);
        // Posting and committing the cached update makes the row carry the id, and later idCotacao
        // calls see it.
        MainTable->post();
        MainTable->commitUpdates();
    }
}

// ---- delivery place -----------------------------------------------------------------------

bool TF_CotacaoCompraDetalhe::eventFilter(QObject* watched, QEvent* event)
{
    // F3 in the place code opens the place search. The key is consumed even when the search button
    // is disabled, so it never reaches the edit.
    if (watched == DBEdit_LocalEntrega && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        if (b_Local->isEnabled())
            b_Local->click();
        return true;
    }
    return TF_DetailGrid2::eventFilter(watched, event);
}

// Enter in a price grid moves between cells through the map; elsewhere the base class handles it.
bool TF_CotacaoCompraDetalhe::FormKeyEnter(QWidget* focus)
{
    // In the price grids Enter goes from cell to cell; a cell editor keeps it to commit its text.
    if (Mapa->NaGradePreco(focus))
        return Mapa->TrataEnter(focus);
    return TF_DetailGrid2::FormKeyEnter(focus);
}

// Shared search dialog of this editor; it returns the chosen row's value in column campoResultado,
// or null when nothing is chosen.
QVariant TF_CotacaoCompraDetalhe::pesquisa(const QString& sql, int campoResultado, int campoPadrao)
{
    return pesquisaColuna(this, sql, campoResultado, campoPadrao);
}

void TF_CotacaoCompraDetalhe::b_LocalClick()
{
    // Column 1 is the place code; a null result means the buyer picked nothing, and the row is
    // left as it was.
    const QVariant codigo =
        pesquisa(QStringLiteral("SELECT SEQUENCIAL_LOCAL_ENTREGA \"Código\", DESCRICAO_LOCAL \"Descrição\"\n"
                                "  FROM NORVA_MAT.LOCAL_ENTREGA"),
                 1, 2);
    if (codigo.isNull())
        return;
    db::Query* q = MainTable;
    // The list row is put in edit only when it is browsing, so an edit already in progress is
    // kept.
    if (q->state() == State::Browse)
        q->edit();
    q->fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).setValue(codigo);
    // Fills the description at once, as leaving the field would.
    DBEdit_LocalEntregaExit();
}

void TF_CotacaoCompraDetalhe::DBEdit_LocalEntregaExit()
{
    // Fills DESCRICAO_LOCAL from the typed code. A null code gives a null description; a known
    // code gives its description. An equal description leaves the row untouched, so merely leaving
    // the field does not start an edit.
    db::Query* q = MainTable;
    if (!q || !q->active() || q->isEmpty())
        return;
    const db::Field& codigo = q->fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"));
    const QVariant descricao =
        codigo.isNull() ? QVariant()
                        : fw::LookupValue(QStringLiteral("NORVA_MAT.LOCAL_ENTREGA"), QStringLiteral("DESCRICAO_LOCAL"),
                                          QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"), codigo.value());
    // A code that does not exist is refused here, where the buyer typed it, not at saving.
    if (!codigo.isNull() && descricao.isNull())
        throw fw::Error(fw::unknownCodeMessage(codigo, codigo.asString()));
    if (descricao == q->fieldByName(QStringLiteral("DESCRICAO_LOCAL")).value())
        return;
    if (q->state() == State::Browse)
        q->edit();
    q->fieldByName(QStringLiteral("DESCRICAO_LOCAL")).setValue(descricao);
}

// ---- removing requests --------------------------------------------------------------------

void TF_CotacaoCompraDetalhe::b_ExcluiSolicitacaoClick()
{
    if (!Q_Material->active() || Q_Material->isEmpty())
        return;
    if (!fw::dialogs::confirm(QStringLiteral("Deseja excluir a solicitação?"), this))
        return;
    // Relocating the process reopens the list: unsaved header changes are saved first.
    if (MainTable->state() != State::Browse || MainTable->updatesPending()) {
        // Saving leaves the row browsing; edit puts it back, so the header stays editable after
        // the list is relocated.
        Grava();
        MainTable->edit();
    }

    const QVariant material = Q_Material->fieldByName(QStringLiteral("CODIGO_MATERIAL")).value();
    const double ano = campoLista("ANO_PROCESSO").toDouble();
    const double numero = campoLista("NUMERO_PROCESSO").toDouble();

    Q_VerificaSolicitacao->close();
    Q_VerificaSolicitacao->paramByName(QStringLiteral("ano_processo")).setAsFloat(ano);
    Q_VerificaSolicitacao->paramByName(QStringLiteral("numero_processo")).setAsFloat(numero);
    Q_VerificaSolicitacao->paramByName(QStringLiteral("codigo_material")).setAsFloat(material.toDouble());
    Q_VerificaSolicitacao->open();
    const bool variasSolicitacoes = !Q_VerificaSolicitacao->isEmpty();

    if (variasSolicitacoes) {
        // The keys reach the search's statement through scratch lists, never as text.
        fw::ClearInList(kListaAno);
        fw::ClearInList(kListaNumero);
        fw::ClearInList(kListaMaterial);
        fw::AddToInList(kListaAno, ano);
        fw::AddToInList(kListaNumero, numero);
        fw::AddToInList(kListaMaterial, material.toDouble());
        const QVariant escolhida = pesquisa(
            QStringLiteral(
                "SELECT SUBSTR(to_char(s.ano_solicitacao,'0000') || '/' || s.numero_solicitacao,1,20) \"Número\",\n"
                "       s.data \"Data\", s.quantidade \"Quantidade\"\n"
                "  FROM norva_mat.solicitacao_compra s\n"
                " WHERE s.codigo_material IN (SELECT numero FROM norva.clausula_in WHERE chave = %1)\n"
                "   AND s.ano_processo IN (SELECT numero FROM norva.clausula_in WHERE chave = %2)\n"
                "   AND s.numero_processo IN (SELECT numero FROM norva.clausula_in WHERE chave = %3)")
                .arg(kListaMaterial)
                .arg(kListaAno)
                .arg(kListaNumero),
            1, 1);
        if (escolhida.isNull())
            return;
        const QString texto = escolhida.toString();
        bool okAno = false, okNumero = false;
        // to_char with format '0000' puts a sign blank before the four year digits, so the text
        // reads like ' 1234/57': characters 0–4 hold the year, 5 the slash, and 6 onward the
        // number, which the SUBSTR limit of 20 caps at 14 characters.
        const double anoSolicitacao = texto.mid(0, 5).trimmed().toDouble(&okAno);
        const double numeroSolicitacao = texto.mid(6, 14).trimmed().toDouble(&okNumero);
        if (!okAno || !okNumero)
            throw fw::Error(QStringLiteral("Solicitação inválida: %1").arg(texto));
        operacoes::excluiSolicitacao(processo(), material.toDouble(), anoSolicitacao, numeroSolicitacao);
    } else {
        operacoes::excluiSolicitacoesMaterial(processo(), material.toDouble());
    }

    // After removing the last material the map is empty and the tracked items are reset to -1;
    // otherwise the map returns to the same material when it still exists.
    MontarAbrirQueryMaterial();
    if (Q_Material->isEmpty())
        FItensRastreados = -1;
    else
        Q_Material->locate(QStringLiteral("CODIGO_MATERIAL"), material);
    OpenQueryFornecedor();
    RelocalizaProcesso();
    AplicaEstagio();
}

// Reopens the list and puts it back on this process in edit. It first adds the process's own
// situation code to the list's situation filter, so the process is found whatever its stage. It
// throws when the process still cannot be found.
void TF_CotacaoCompraDetalhe::RelocalizaProcesso()
{
    db::Query* lista = MainTable;
    const QVariant ano = campoLista("ANO_PROCESSO");
    const QVariant numero = campoLista("NUMERO_PROCESSO");
    // Pending header changes are dropped: the list is about to be closed and reopened.
    if (lista->state() != State::Browse)
        lista->cancel();

    // The filter takes in the process's own situation, so the list shows this very process
    // again whatever its stage.
    std::unique_ptr<db::Query> situacao(fw::NewQuery(
        nullptr, {}, {QStringLiteral("SELECT NORVA_MAT.CODIGO_SITUACAO_COMPRA(:ano_processo, :numero_processo) codigo FROM dual")}));
    situacao->paramByName(QStringLiteral("ano_processo")).setAsFloat(ano.toDouble());
    situacao->paramByName(QStringLiteral("numero_processo")).setAsFloat(numero.toDouble());
    situacao->open();
    const QVariant codigo = situacao->fieldByName(QStringLiteral("codigo")).value();
    // A null code adds nothing; the locate below then relies on the filter as it was.
    if (!codigo.isNull())
        fw::AddToInList(kListaSituacao, codigo.toDouble());

    lista->disableControls();
    ScopeExit libera([lista] { lista->enableControls(); });
    lista->close();
    lista->open();
    // Matched on number then year, in that field order; the value list follows the same order.
    if (!lista->locate(QStringLiteral("NUMERO_PROCESSO;ANO_PROCESSO"), {numero, ano}))
        throw fw::Error(QStringLiteral("O processo %1/%2 não foi encontrado na lista. Feche a tela e localize-o novamente.")
                            .arg(ano.toString(), numero.toString()));
    // Leaves the list in edit so the header stays editable.
    lista->edit();
}

// ---- participants -------------------------------------------------------------------------

operacoes::Processo TF_CotacaoCompraDetalhe::processo() const
{
    operacoes::Processo p;
    p.idCotacao = idCotacao();
    p.ano = campoLista("ANO_PROCESSO").toDouble();
    p.numero = campoLista("NUMERO_PROCESSO").toDouble();
    p.empresa = campoLista("CODIGO_EMPRESA").toDouble();
    return p;
}

// Panels are numbered from 1; 0, negatives or numbers past the last panel made give nullptr.
TPainelFornecedor* TF_CotacaoCompraDetalhe::painel(int k) const
{
    return k >= 1 && k <= int(paineis_.size()) ? paineis_[size_t(k - 1)] : nullptr;
}

// Searches all descendants by object name; nullptr when none matches.
QObject* TF_CotacaoCompraDetalhe::BuscaComponenteFornecedor(const QString& nome) const
{
    return findChild<QObject*>(nome);
}

// The text from the last underscore on, underscore included: "Edit_Preco_3" gives "_3", and a name
// without an underscore gives an empty string.
QString TF_CotacaoCompraDetalhe::SufixoNomeComponente(const QString& nome)
{
    const int i = int(nome.lastIndexOf(QLatin1Char('_')));
    return i < 0 ? QString() : nome.mid(i);
}

// Makes the missing panels up to position k and returns panel k. Example: with 2 made and k = 4,
// panels 3 and 4 are made and wired; with k <= 2 nothing is made. A panel is never removed, only
// hidden.
TPainelFornecedor* TF_CotacaoCompraDetalhe::criaPainel(int k)
{
    // Panels are made once per position and reused when participants come and go.
    while (FUltimoIndiceFornecedorCriado < k) {
        const int n = FUltimoIndiceFornecedorCriado + 1;
        auto* p = new TPainelFornecedor(pnlFornecedores, n, &contexto_, DS_Material);
        auto* h = static_cast<QHBoxLayout*>(pnlFornecedores->layout());
        // Inserted before the layout's final stretch, so panels stay packed to the left in
        // position order.
        h->insertWidget(h->count() - 1, p);
        p->hide();
        p->OnGravado = [this](TPainelFornecedor*) { aposGravarParticipante(); };
        // Swaps the map's conversion parameter for the panel and returns the value it held, so the
        // caller can put it back.
        p->OnConversao = [this](const QString& converter) {
            // Without participants the map has no conversion.
            if (!Q_Material->params().find(QStringLiteral("converter")))
                return converter;
            db::Param& atual = Q_Material->paramByName(QStringLiteral("converter"));
            const QString anterior = atual.asString();
            atual.setAsString(converter);
            return anterior;
        };
        p->OnEncerrado = [this](TPainelFornecedor*) { HabilitaDesabilitaBotaoVencedor(); };
        p->OnExcluir = [this](TPainelFornecedor* painel) { ExcluiParticipante(painel->numero()); };
        p->OnMover = [this](TPainelFornecedor* painel, int direcao) { moverPainel(painel, direcao); };
        Mapa->LigaGrade(p);
        // The price grid scrolls with the items grid, so its rows stay beside their items.
        QScrollBar* itens = DTVMaterial->verticalScrollBar();
        QScrollBar* precos = p->DTVFor->verticalScrollBar();
        // Two-way and loop-free for the same reason as the items and lowest-offer grids.
        connect(itens, &QScrollBar::valueChanged, precos, &QScrollBar::setValue);
        connect(precos, &QScrollBar::valueChanged, itens, &QScrollBar::setValue);
        p->OnAlterarVencedor = [this](TPainelFornecedor* painel) { AlterarVencedor(painel->numero()); };
        p->OnAdicionarVencedor = [this](TPainelFornecedor* painel) { AdicionarRemoverVencedor(painel->numero()); };
        p->OnAlterar = [this](TPainelFornecedor* painel) {
            comRecusa(this, [this, painel] { AlteraParticipante(painel->numero()); });
        };
        paineis_.push_back(p);
        FUltimoIndiceFornecedorCriado = n;
    }
    return painel(k);
}

// Shows panels 1 to n for the current participants and closes any higher ones made for an earlier
// count. Example: with n = 2 and 4 panels made, panels 1 and 2 open and 3 and 4 close. A panel
// whose abre returns false is closed too.
void TF_CotacaoCompraDetalhe::OpenQueryFornecedor()
{
    contexto_.processo = processo();
    const int n = TotalFornecedores(true);
    // The panels are shown with the container's painting and layout held, then it is laid out
    // and painted once: each panel shown would otherwise lay out again every panel shown before
    // it and mark the window for repainting.
    QLayout* fila = pnlFornecedores->layout();
    // The container's previous update setting is restored rather than forced on, so a caller that
    // had held painting keeps it held.
    const bool pintava = pnlFornecedores->updatesEnabled();
    pnlFornecedores->setUpdatesEnabled(false);
    fila->setEnabled(false);
    ScopeExit pinta([this, fila, pintava] {
        fila->setEnabled(true);
        fila->activate();
        pnlFornecedores->setUpdatesEnabled(pintava);
    });
    for (int k = 1; k <= std::max(n, FUltimoIndiceFornecedorCriado); ++k) {
        // For k beyond n, painel(k) is never null, since k cannot exceed the last panel made.
        TPainelFornecedor* p = k <= n ? criaPainel(k) : painel(k);
        if (k <= n && p->abre()) {
            p->ligaGrade(true);
            p->aplica(regra_, !NO_Update);
            p->show();
        } else {
            p->fecha();
        }
    }
}

// Scrolls one panel width: back by width + 5, forward by width + 10. Example: a 300-pixel panel
// moves the view 305 back or 310 forward.
void TF_CotacaoCompraDetalhe::moverPainel(TPainelFornecedor* p, int direcao)
{
    QScrollBar* barra = ScrollBox_Fornecedores->horizontalScrollBar();
    barra->setValue(barra->value() + (direcao < 0 ? -(p->width() + 5) : p->width() + 10));
}

// Saves each panel's pending offer header. While adiaMapa_ is raised, each save's map refresh is
// only noted, and a single refresh runs after all panels saved. Example: three panels saving give
// one map rebuild, not three. A nested call leaves the refresh to the outermost one.
void TF_CotacaoCompraDetalhe::salvaParticipantes()
{
    ++adiaMapa_;
    {
        ScopeExit fim([this] { --adiaMapa_; });
        for (TPainelFornecedor* p : paineis_)
            if (p->isVisible() || p->temLinha())
                p->salvaPendente();
    }
    if (adiaMapa_ == 0 && mapaAdiado_)
        aposGravarParticipante();
}

// Called after a panel stored its header. During salvaParticipantes the map refresh is deferred;
// otherwise it runs at once.
void TF_CotacaoCompraDetalhe::aposGravarParticipante()
{
    if (adiaMapa_ > 0) {
        mapaAdiado_ = true;
        return;
    }
    mapaAdiado_ = false;
    // The map shows the participants' currencies and closing flags.
    AtualizaDadosMateriais();
}

// Finds the panel by its query, so only the panel owning that query recomputes its total.
void TF_CotacaoCompraDetalhe::ValorTotalFornecedor(db::Query* qFornecedor)
{
    for (TPainelFornecedor* p : paineis_)
        if (p->Q_Fornecedor == qFornecedor)
            p->ValorTotalFornecedor();
}

// A position without a panel does nothing.
void TF_CotacaoCompraDetalhe::EncerrarCotacao(int k)
{
    if (TPainelFornecedor* p = painel(k))
        comRecusa(this, [p] { p->EncerrarCotacao(); });
}

void TF_CotacaoCompraDetalhe::InsereFornecedor(double codigoMaterial, double codigoFornecedor)
{
    fw::runGuarded(this, [&] { comRecusa(this, [&] { insereFornecedor(codigoMaterial, codigoFornecedor); }); });
}

// Stores header changes first, since the insertion works on the stored process. A returned id of 0
// leaves the screen as it was; any other id rebuilds map, panels and stage.
void TF_CotacaoCompraDetalhe::insereFornecedor(double codigoMaterial, double codigoFornecedor)
{
    if (MainTable->state() != State::Browse || MainTable->updatesPending()) {
        Grava();
        MainTable->edit();
    }
    const double id = operacoes::insereFornecedor(processo(), codigoMaterial, codigoFornecedor);
    if (id == 0)
        return;
    MontarAbrirQueryMaterial();
    OpenQueryFornecedor();
    AplicaEstagio();
}

// Asks by the participant's name before deleting. After the deletion the panel is closed and the
// map, panels and stage are rebuilt for the new count.
void TF_CotacaoCompraDetalhe::ExcluiParticipante(int k)
{
    TPainelFornecedor* p = painel(k);
    if (!p || !p->temLinha())
        return;
    const QString nome = p->Q_Fornecedor->fieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).asString();
    if (!fw::dialogs::confirm(QStringLiteral("Deseja excluir o participante ") + nome + QStringLiteral(" ?"), this))
        return;
    FLoading->ExecutaLoading(this, QStringLiteral("Excluindo participante. Por favor aguarde..."), Qt::black, 170);
    ScopeExit esconde([this] { FLoading->hide(); });
    comRecusa(this, [&] { operacoes::excluiParticipante(processo(), p->idFornecedor()); });
    p->fecha();
    MontarAbrirQueryMaterial();
    OpenQueryFornecedor();
    AplicaEstagio();
}

// Header changes and offer headers being typed are stored before the dialog. depois always runs:
// after the dialog normally, or inside runGuarded when the dialog throws, and then the original
// exception is rethrown.
void TF_CotacaoCompraDetalhe::IncluiParticipante()
{
    if (MainTable->state() != State::Browse || MainTable->updatesPending()) {
        Grava();
        MainTable->edit();
    }
    // Offer headers being typed are saved: the panels are read again afterwards.
    salvaParticipantes();
    // Stays true only while the participant dialog is open; depois clears it.
    FInserindoFornecedor = true;
    auto depois = [this] {
        FInserindoFornecedor = false;
        MontarAbrirQueryMaterial();
        OpenQueryFornecedor();
        AplicaEstagio();
    };
    try {
        TF_CotacaoCompraDetalheParticipante dialogo(this, processo(), this);
        dialogo.exec();
    } catch (...) {
        fw::runGuarded(this, depois);
        throw;
    }
    depois();
}

// Stores header, prices and offer headers before the request dialog; the dialog works on stored
// data. Like IncluiParticipante, it runs depois on both paths and rethrows on error.
void TF_CotacaoCompraDetalhe::b_AdicionaSolicitacaoClick()
{
    if (MainTable->state() != State::Browse || MainTable->updatesPending()) {
        Grava();
        MainTable->edit();
    }
    Mapa->GravaPendente();
    salvaParticipantes();
    // Afterwards, also on error: the items, the panels, the map and the stage buttons are read
    // again and the list stands on the process.
    auto depois = [this] {
        MontarAbrirQueryMaterial();
        OpenQueryFornecedor();
        RelocalizaProcesso();
        AplicaEstagio();
    };
    try {
        // The loading overlay is hidden so it does not cover the dialog.
        FLoading->hide();
        TF_CotacaoCompraDetalheSolicitacao dialogo(this, processo(), this);
        dialogo.exec();
    } catch (...) {
        fw::runGuarded(this, depois);
        throw;
    }
    depois();
}

// Edits the participant's supplier record and then reopens the panel, so the header reads the
// changed data.
void TF_CotacaoCompraDetalhe::AlteraParticipante(int k)
{
    TPainelFornecedor* p = painel(k);
    if (!p || !p->temLinha())
        return;
    // What is being typed in the panel is kept: its header is read again afterwards.
    p->salvaPendente();
    {
        // The dialog lives only in this block and is gone before the panel reopens.
        TF_CotacaoCompraDetalheFornecedor dialogo(this);
        dialogo.Q_Fornecedor->paramByName(QStringLiteral("codigo_fornecedor")).setAsFloat(p->codigoFornecedor());
        dialogo.Q_Fornecedor->open();
        dialogo.AlteraRegistro(dialogo.Q_Fornecedor);
    }
    if (p->abre()) {
        p->ligaGrade(true);
        p->aplica(regra_, !NO_Update);
    }
}

int TF_CotacaoCompraDetalhe::VerificaHologBRCFornecedor(double codigoFornecedor)
{
    return brc::VerificaHologBRCFornecedor(codigoFornecedor);
}

// ---- winners ------------------------------------------------------------------------------

namespace {
// Compared with b_vencedor's text as it stands, so it must match the caption regraEstagio gives
// character for character, the & mark included.
const QString kLegendaLimpar = QStringLiteral("Limpar Venced&or");
const QString kOutroUsuarioCancelou =
    QStringLiteral("O processo de cancelamento da Apuração do Vencedor já foi feito por outro usuário! Por favor, saia e "
                   "entre novamente neste Processo de Compra para Atualizar sua tela! ");
const QString kOutroUsuarioApurou = QStringLiteral(
    "O Vencedor já foi apurado por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para "
    "Atualizar sua tela! ");
} // namespace

// Rebuilds the map and returns to the material it stood on, when one was current and is still
// there.
void TF_CotacaoCompraDetalhe::AtualizaDadosMateriais()
{
    const QVariant material = Q_Material->active() && !Q_Material->isEmpty()
        ? Q_Material->fieldByName(QStringLiteral("CODIGO_MATERIAL")).value()
        : QVariant();
    MontarAbrirQueryMaterial();
    if (!material.isNull())
        Q_Material->locate(QStringLiteral("CODIGO_MATERIAL"), {material});
}

// The caption tells what this screen last saw. Winners stored with a "Limpar" caption, or none
// stored with any other caption, mean another buyer acted meanwhile, and the action is refused.
// Otherwise winners are cleared when stored and obtained when not.
void TF_CotacaoCompraDetalhe::b_vencedorClick()
{
    comRecusa(this, [this] {
        // The caption is the state this screen last saw; another buyer may have moved on since.
        const bool existe = temVencedor();
        const bool legendaLimpar = b_vencedor->text() == kLegendaLimpar;
        if (!existe && legendaLimpar)
            throw operacoes::Recusa(kOutroUsuarioCancelou);
        if (existe && !legendaLimpar)
            throw operacoes::Recusa(kOutroUsuarioApurou);
        if (existe)
            limpaVencedores();
        else
            obtemVencedores();
    });
}

// Obtains winners after the checks: every participant closed, each material priced somewhere, and
// enough participants for the parameters' rule. The stored procedure, the reading of winners and
// the BRC check run in one transaction, and the map shows the winners only after it commits.
void TF_CotacaoCompraDetalhe::obtemVencedores()
{
    auto recusaAbertos = [this] {
        const QString abertos = operacoes::participantesAbertos(idCotacao());
        if (!abertos.isEmpty())
            throw operacoes::Recusa(QStringLiteral("Os participantes (") + abertos +
                                    QStringLiteral(") ainda não encerraram a cotação !"));
    };
    recusaAbertos();
    if (!fw::dialogs::confirm(QStringLiteral("Deseja apurar o vencedor deste processo de compra ?"), this))
        return;
    salvaParticipantes();
    // Checked again after the offer headers were saved and the buyer confirmed, so the check sees
    // what is stored now.
    recusaAbertos();

    const QString semPreco = operacoes::materialSemPreco(processo());
    if (!semPreco.isEmpty())
        throw operacoes::Recusa(QStringLiteral("ATENÇÃO: Não foi digitado valor em nenhuma cotação para o material ") +
                                semPreco + QStringLiteral("."));
    if (Q_Parametros->active() && !Q_Parametros->isEmpty()) {
        const int exigidos = operacoes::participantesFaltando(
            Q_Parametros->fieldByName(QStringLiteral("ID_PARAMETRO_MATERIAIS")).asFloat(), idCotacao());
        if (exigidos > 0) {
            fw::dialogs::error(QStringLiteral("ATENÇÃO. De acordo com o valor das cotações deste processo será necessário "
                                              "haver %1 fornecedores participantes. Por favor, adicione mais "
                                              "participantes ao processo para prosseguir")
                                   .arg(exigidos),
                               this);
            // After the message the action stops; nothing has been changed yet.
            fw::Abort();
        }
    }

    const bool brc = Q_Parametros->active() && !Q_Parametros->isEmpty() &&
                     Q_Parametros->fieldByName(QStringLiteral("UTILIZA_NORMATIVA_BRC")).asInteger() == 1;
    // A price being typed takes part: it is stored first.
    if (Q_Material->active() && Q_Material->state() == State::Edit)
        Mapa->GravaPendente();
    // The map changes only after the commit, and only in its winner columns.
    TMapaCotacao::Vencedores vencedores;
    operacoes::mudancaDeEstagio([&] {
        db::TransactionScope t(operacoes::conexao());
        Q_VerificaConversao->close();
        Q_VerificaConversao->paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
        Q_VerificaConversao->open();
        operacoes::executa(
            {QStringLiteral("BEGIN"),
             QStringLiteral("  norva_mat.pkg_cotacao_compra.apurar_vencedor( :id_cotacao_compra, :data_base, :converter ); "),
             QStringLiteral("END;")},
            {{"id_cotacao_compra", idCotacao()},
             {"data_base", campoLista("DATA_ABERTURA").toDateTime()},
             {"converter", Q_VerificaConversao->fieldByName(QStringLiteral("converter")).asString()}});
        vencedores = TMapaCotacao::LeVencedores(idCotacao());
        // With BRC in use and tracked items, a material left without a winner throws before
        // t.commit(), so the commit is never reached.
        if (brc && FItensRastreados > 0)
            if (const int linha = Mapa->LinhaSemVencedor(vencedores); linha >= 0)
                throw fw::Error(QStringLiteral("ATENÇÃO. Não foi possível obter o Vendedor para o Material (") +
                                operacoes::textoCodigo(Q_Material->valueAt(
                                    linha, Q_Material->fieldByName(QStringLiteral("CODIGO_MATERIAL")).index())) +
                                QStringLiteral("-") +
                                Q_Material->valueAt(linha, Q_Material->fieldByName(QStringLiteral("NOME_MATERIAL")).index())
                                    .toString() +
                                QStringLiteral(", não há fornecedor(es) informado(s) com homologação BRC Vigente."));
        t.commit();
    });
    // Only the winner columns change; the panels are not reopened.
    Mapa->AplicaVencedores(vencedores);
    // The panels' headers are as they were; their grids show the map's winners.
    Q_Material->first();
    AplicaEstagio();
}

// Cancels the winner calculation after confirmation. A price being typed is dropped, never stored,
// and the winners read afterwards (by then none are expected) replace the map's winner columns.
void TF_CotacaoCompraDetalhe::limpaVencedores()
{
    if (!fw::dialogs::confirm(QStringLiteral("Deseja cancelar o processo de apuração do vencedor deste processo de compra ?"),
                              this))
        return;
    // Once winners exist no price change is taken.
    if (Q_Material->active() && Q_Material->state() == State::Edit)
        Q_Material->cancel();
    TMapaCotacao::Vencedores vencedores;
    operacoes::cancelaApuracao(idCotacao(), [&] { vencedores = TMapaCotacao::LeVencedores(idCotacao()); });
    Mapa->AplicaVencedores(vencedores);
    Q_Material->first();
    AplicaEstagio();
}

// Opens the winner justification for participant k, but only when that participant has a positive
// total on the current material. The map is stored and re-read first, so the total checked is
// current.
void TF_CotacaoCompraDetalhe::AlterarVencedor(int k)
{
    TPainelFornecedor* p = painel(k);
    if (!p || !p->temLinha())
        return;
    Mapa->GravaPendente();
    AtualizaDadosMateriais();
    if (Q_Material->isEmpty())
        return;
    // A total of zero or below means no prices were typed for this participant, and it is refused
    // with a message.
    if (Q_Material->fieldByName(colunaFornecedor(QStringLiteral("VALOR_TOTAL"), k)).asFloat() <= 0) {
        fw::dialogs::error(
            QStringLiteral("Este fornecedor não poderá ser o vencedor, pois não foram digitados os valores para o mesmo !"),
            this);
        return;
    }
    auto dialogo = std::make_unique<TF_CotacaoCompraDetalheJustificativa>(this);
    dialogo->QueryFornecedor = p->Q_Fornecedor;
    dialogo->vencedor = true;
    dialogo->exec();
}

// Asks for a quantity justification for participant k. The text is cleared before the dialog, so
// only what the dialog leaves is returned; nullopt when there is no such participant or
// v_informouJustificativa is false.
std::optional<QString> TF_CotacaoCompraDetalhe::JustificaQuantidade(int k)
{
    TPainelFornecedor* p = painel(k);
    if (!p || !p->temLinha())
        return std::nullopt;
    auto dialogo = std::make_unique<TF_CotacaoCompraDetalheJustificativa>(this);
    dialogo->QueryFornecedor = p->Q_Fornecedor;
    dialogo->vencedor = false;
    v_justificativaQuantidade.clear();
    dialogo->exec();
    if (!v_informouJustificativa)
        return std::nullopt;
    return v_justificativaQuantidade;
}

// Opens the winners dialog only when the parameters allow several winners and the map has rows; in
// any other case it returns after refreshing the map.
void TF_CotacaoCompraDetalhe::AdicionarRemoverVencedor(int k)
{
    if (!painel(k))
        return;
    Mapa->GravaPendente();
    AtualizaDadosMateriais();
    const bool variosVencedores = Q_Parametros->active() && !Q_Parametros->isEmpty() &&
                                  Q_Parametros->fieldByName(QStringLiteral("PERMITE_VARIOS_VENCEDORES")).asInteger() == 1;
    if (!variosVencedores || Q_Material->isEmpty())
        return;
    auto dialogo = std::make_unique<TF_CotacaoCompraDetalheVencedores>(this);
    dialogo->vencedor = true;
    dialogo->exec();
}

// ---- closing the purchase -----------------------------------------------------------------

namespace {
// Compared with b_FecharCotacao's text, so it must match the stage caption exactly, & mark
// included.
const QString kLegendaFechar = QStringLiteral("&Fechar Compra");
const QString kSaiaEntre = QStringLiteral(" Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela! ");
} // namespace

// Closes the purchase (generating orders) or reopens it, depending on the stored state. Captions
// that disagree with that state are refused, and the orders dialog is shown with a re-read of the
// map, panels, list and stage after it.
void TF_CotacaoCompraDetalhe::b_FecharCotacaoClick()
{
    // Whatever happens, "Redespacho" follows the caption the stored state gives.
    ScopeExit redespacho([this] { DBCheckBox_Redespacho->setEnabled(b_FecharCotacao->text() == kLegendaFechar && !NO_Update); });
    comRecusa(this, [this] {
        // The header is stored before the closing, which reopens the list.
        if (MainTable && (MainTable->state() == State::Edit || MainTable->state() == State::Insert)) {
            Grava();
            MainTable->edit();
        }
        // The caption is the state this screen last saw; another buyer may have moved on since.
        const bool ordens = temOrdemCompra();
        const bool vencedor = ordens || temVencedor();
        const bool legendaFechar = b_FecharCotacao->text() == kLegendaFechar;
        // The cases, traced: no orders, no winner, "Fechar" caption means close refused; no orders
        // with another caption means reopened elsewhere; orders with "Fechar" means closed
        // elsewhere. That leaves no orders, a winner and "Fechar" to close, and orders with
        // another caption to reopen.
        if (!ordens && !vencedor && legendaFechar)
            throw operacoes::Recusa(QStringLiteral("Não é possível Fechar a Compra sem antes Apurar o Vencedor!") + kSaiaEntre);
        if (!ordens && !legendaFechar)
            throw operacoes::Recusa(QStringLiteral("Esta Compra já foi reaberta por outro usuário!") + kSaiaEntre);
        if (ordens && legendaFechar)
            throw operacoes::Recusa(QStringLiteral("Esta Compra já foi fechada por outro usuário!") + kSaiaEntre);
        if (!fw::dialogs::confirm(ordens ? QStringLiteral("Deseja reabrir a compra?") : QStringLiteral("Deseja fechar a compra?"),
                                  this))
            return;
        const QString abertos = operacoes::participantesAbertos(idCotacao());
        if (!abertos.isEmpty())
            throw operacoes::Recusa(QStringLiteral("Os participantes (") + abertos +
                                    QStringLiteral(") ainda não encerraram a cotação !"));
        // Items are required only for closing, not for reopening.
        if (legendaFechar && (!Q_Material->active() || Q_Material->isEmpty()))
            throw operacoes::Recusa(QStringLiteral("! Atenção! Não é possível fechar a compra sem os itens informados! "));

        // The generation is committed before the dialog shows: the quotation's lock is never held
        // while the buyer reviews the orders, and each action of the dialog is a transaction of its own.
        if (!ordens)
            fechamento::geraOrdensCompra(campoLista("ANO_PROCESSO").toDouble(), campoLista("NUMERO_PROCESSO").toDouble());
        // The map, the list (possibly in another situation now) and the stage reflect the
        // generated orders before the dialog opens.
        AtualizaDadosMateriais();
        mostraSituacaoLista();
        AplicaEstagio();
        const QStringList geradas =
            fechamento::ordensCompra(campoLista("ANO_PROCESSO").toDouble(), campoLista("NUMERO_PROCESSO").toDouble());
        // No orders means no dialog; the refreshes above already ran.
        if (geradas.isEmpty())
            return;
        F_Fechamento->preencheOrdens(geradas);
        // What the dialog changed (released, undone) is read back, also after a refusal in it.
        ScopeExit releitura([this] {
            fw::runGuarded(this, [this] {
                AtualizaDadosMateriais();
                OpenQueryFornecedor();
                mostraSituacaoLista();
                AplicaEstagio();
            });
        });
        F_Fechamento->exec();
    });
}

// Makes the list show the "Liberado Aprovação" situation, then relocates it on the process.
void TF_CotacaoCompraDetalhe::mostraSituacaoLista()
{
    // A closed process may read "Liberado Aprovação": the list shows that situation too.
    if (!lista_->ckbLiberadoAprovacao->isChecked()) {
        // The box is ticked without emitting signals, so nothing connected to it runs in the
        // middle of this.
        const QSignalBlocker bloqueio(lista_->ckbLiberadoAprovacao);
        lista_->ckbLiberadoAprovacao->setChecked(true);
    }
    // Code 2 is SituacaoCompra::LiberadoAprovacao, added to the scratch list the list filters on.
    fw::AddToInList(kListaSituacao, 2);
    RelocalizaProcesso();
}

} // namespace norva::quotation
