/*
 * A QFrame panel for participant k of a purchase quotation. It holds a header query, Q_Fornecedor,
 * with cached updates, bound controls for the offer terms, and a price grid over this
 * participant's columns of the window's material dataset. abre() reads the header for the process
 * and position k, and its afterOpen hook (aposAbrir) loads the supplier's payment conditions and
 * fills the unbound controls. aplica() then enables and colours the controls by the stage rule.
 * Edits stay in the header's cache until focus leaves the offer area or an action calls
 * salvaPendente, which posts and stores them under a lock in one transaction. Buttons call the
 * owner's On… callbacks, and a Recusa thrown by any action becomes a message and an abort.
 */
#include "quotation/U_PainelFornecedor.h"

#include "db/ScopeExit.h"
#include "db/TransactionScope.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/DesktopFiles.h"
#include "framework/Dialogs.h"
#include "framework/Guard.h"
#include "framework/U_NORVA.h"
#include "quotation/U_CotacaoCompraDetalheDados.h"
#include "quotation/U_CotacaoCompraMapa.h"
#include "quotation/U_HomologacaoBRC.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPair>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace norva::quotation {

using State = db::Query::State;

namespace {

// Wide enough for every price column up to the item total (three panels side by side on a
// 1920-pixel screen); only the brand is reached by scrolling.
constexpr int kLarguraPainel = 470;

// Builds "name_k"; for example sufixo("DTVFor", 3) gives "DTVFor_3". This keeps object names
// distinct between panels.
QString sufixo(const char* nome, int k)
{
    return QString::fromLatin1(nome) + QLatin1Char('_') + QString::number(k);
}

// The button takes no focus, so clicking it leaves the keyboard focus, and any edit in progress,
// where it was.
QToolButton* botao(QWidget* pai, const QString& nome, const QString& dica, QStyle::StandardPixmap icone)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    // Every panel has these buttons: each icon is made once (reading the style's pictures was
    // most of the cost of a new panel).
    // Never freed: icons must not outlive the application object at exit.
    static auto* feitos = new QHash<QPair<const QStyle*, int>, QIcon>;
    // The cache key is the style together with the pixmap, so a widget under a different style
    // gets its own icon.
    const QPair<const QStyle*, int> chave(pai->style(), int(icone));
    auto it = feitos->constFind(chave);
    if (it == feitos->cend())
        it = feitos->insert(chave, pai->style()->standardIcon(icone));
    b->setIcon(*it);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// "%" for the rate type "P", "$" for an amount.
QString tipoGravado(const QString& mostrado)
{
    // Any text not starting with '%', including an empty one, is stored as "V".
    return mostrado.startsWith(QLatin1Char('%')) ? QStringLiteral("P") : QStringLiteral("V");
}

} // namespace

// Uses the shared global search dialog when it exists. Otherwise a temporary dialog owned by this
// function is created and freed on return. Callers treat a null result as a cancelled search.
QVariant pesquisaColuna(QWidget* dono, const QString& sql, int campoResultado, int campoPadrao)
{
    std::unique_ptr<fw::TF_PesquisaGlobal2> propria;
    fw::TF_PesquisaGlobal2* dialogo = fw::F_PesquisaGlobal2;
    if (!dialogo) {
        propria = std::make_unique<fw::TF_PesquisaGlobal2>(dono);
        dialogo = propria.get();
    }
    return dialogo->Open(sql, campoResultado, campoPadrao, 1, fw::pgWordSearch);
}

namespace {
// Another buyer closed or reopened the offer since this screen read it.
QString jaEncerrada()
{
    return QStringLiteral("Cotação já encerrada por Outro Usuário! Por favor, saia e entre novamente neste Processo de "
                          "Compra para Atualizar a sua tela! ");
}
QString jaDesfeita()
{
    return QStringLiteral("Cotação já Desfeita por Outro Usuário! Por favor, saia e entre novamente neste Processo de "
                          "Compra para Atualizar a sua tela! ");
}
} // namespace

// Only operacoes::Recusa is caught: its message is shown, then fw::Abort() is called. Every other
// exception passes through unchanged.
void comRecusa(QWidget* dono, const std::function<void()>& trabalho)
{
    try {
        trabalho();
    } catch (const operacoes::Recusa& r) {
        fw::dialogs::information(r.message(), dono);
        fw::Abort();
    }
}

// Each panel listens to every application focus change and filters them in focoMudou. The
// connection has this panel as context, so it ends when the panel is destroyed.
TPainelFornecedor::TPainelFornecedor(QWidget* parent, int k, const ContextoPainel* contexto, fw::TDataSource* dsMaterial)
    : QFrame(parent)
    , k_(k)
    , ctx_(contexto)
{
    setObjectName(sufixo("pnlFornecedor", k));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(kLarguraPainel);
    // Stays 0 until aposAbrir stores the supplier's homologation here.
    setProperty("Tag", 0);

    Q_Fornecedor = fw::NewQuery(this, sufixo("Q_Fornecedor", k), dados::Fornecedor());
    // Edits stay in the query's cache until gravaAplicando applies them, using the update
    // statements that dados::atualizacaoFornecedor puts in Upd_Fornecedor.
    Q_Fornecedor->setCachedUpdates(true);
    dados::atualizacaoFornecedor(Upd_Fornecedor);
    Q_Fornecedor->setUpdateObject(&Upd_Fornecedor);
    Q_Fornecedor->beforePost = [this](db::Query&) { Q_FornecedorBeforePost(); };
    Q_Fornecedor->afterOpen = [this](db::Query&) { aposAbrir(); };
    DS_Fornecedor = new fw::TDataSource(this, Q_Fornecedor);
    DS_Fornecedor->setObjectName(sufixo("DS_Fornecedor", k));
    Q_PrazoPagamento = fw::NewQuery(this, sufixo("Q_PrazoPagamento", k), dados::PrazoPagamento());

    criaControles(dsMaterial);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* a, QWidget* b) {
        fw::runGuarded(this, [&] { focoMudou(a, b); });
    });
}

TPainelFornecedor::~TPainelFornecedor() = default;

// The frame width a StyledPanel frame has under the current style, measured on a throwaway frame
// of the same shape as this panel.
int TPainelFornecedor::Moldura()
{
    QFrame moldura;
    moldura.setFrameShape(QFrame::StyledPanel);
    return moldura.frameWidth();
}

// The vertical offset where the price grid starts: frame, then top margin, the fixed top band and
// the layout spacing. It must stay in step with the margins, spacing and band height that
// criaControles sets.
int TPainelFornecedor::TopoGrade()
{
    return Moldura() + MargemSuperior + AlturaTopo + EspacoTopo;
}

void TPainelFornecedor::criaControles(fw::TDataSource* dsMaterial)
{
    auto* v = new QVBoxLayout(this);
    // The top margin and spacing set here are the values TopoGrade adds up; if they change, the
    // editor's items grid no longer lines up with the price grid.
    v->setContentsMargins(4, MargemSuperior, 4, MargemInferior);
    v->setSpacing(EspacoTopo);

    // Name, seller and attachment in a band of fixed height, so that the price grid starts at
    // the same height in every panel and the editor's items grid can start there too.
    auto* pnlTopo = new QWidget(this);
    pnlTopo->setObjectName(sufixo("pnlTopo", k_));
    pnlTopo->setFixedHeight(AlturaTopo);
    auto* vt = new QVBoxLayout(pnlTopo);
    vt->setContentsMargins(0, 0, 0, 0);
    vt->setSpacing(2);
    v->addWidget(pnlTopo);

    // Name, seller, status and removal.
    auto* topo = new QHBoxLayout;
    txtRazaoFornecedor = new QLabel(this);
    txtRazaoFornecedor->setObjectName(sufixo("txtRazaoFornecedor", k_));
    QFont negrito = txtRazaoFornecedor->font();
    negrito.setBold(true);
    txtRazaoFornecedor->setFont(negrito);
    txtRazaoFornecedor->setCursor(Qt::PointingHandCursor);
    txtRazaoFornecedor->setMinimumWidth(100);
    txtRazaoFornecedor->installEventFilter(this); // a click opens the participant's details
    imgFornecedor = new QLabel(this);
    imgFornecedor->setObjectName(sufixo("imgFornecedor", k_));
    imgFornecedor->setAlignment(Qt::AlignCenter);
    QFont pequena = imgFornecedor->font();
    pequena.setPointSizeF(pequena.pointSizeF() * 0.85);
    imgFornecedor->setFont(pequena);
    btnExcluiFornecedor = botao(this, sufixo("btnExcluiFornecedor", k_), QStringLiteral("Excluir Participante"),
                                QStyle::SP_DialogCloseButton);
    topo->addWidget(txtRazaoFornecedor, 1);
    topo->addWidget(imgFornecedor);
    topo->addWidget(btnExcluiFornecedor);
    vt->addLayout(topo);
    auto* linha2 = new QHBoxLayout;
    txtVendedorFornecedor = new fw::TDBText(this);
    txtVendedorFornecedor->setObjectName(sufixo("txtVendedorFornecedor", k_));
    txtVendedorFornecedor->setDataSource(DS_Fornecedor);
    txtVendedorFornecedor->setDataField(QStringLiteral("VENDEDOR"));
    lblCreditoFornecedor = new QLabel(QStringLiteral("Existem Créditos..."), this);
    lblCreditoFornecedor->setObjectName(sufixo("lblCreditoFornecedor", k_));
    lblCreditoFornecedor->setStyleSheet(QStringLiteral("QLabel { color: #b00020; font-weight: bold; }"));
    lblCreditoFornecedor->hide();
    linha2->addWidget(txtVendedorFornecedor, 1);
    linha2->addWidget(lblCreditoFornecedor);
    vt->addLayout(linha2);

    // Attachment.
    auto* anexo = new QHBoxLayout;
    anexo->addWidget(new QLabel(QStringLiteral("Anexo"), this));
    txtAnexo = new QLabel(QStringLiteral("Nenhum"), this);
    txtAnexo->setObjectName(sufixo("txtAnexo", k_));
    txtAnexo->setCursor(Qt::PointingHandCursor);
    txtAnexo->setStyleSheet(QStringLiteral("QLabel { color: #0b4ea2; text-decoration: underline; }"));
    btnAdicDocumento = new QToolButton(this);
    btnAdicDocumento->setObjectName(sufixo("btnAdicDocumento", k_));
    btnAdicDocumento->setText(QStringLiteral("+"));
    btnAdicDocumento->setToolTip(QStringLiteral("Anexar documento"));
    btnExcDocumento = new QToolButton(this);
    btnExcDocumento->setObjectName(sufixo("btnExcDocumento", k_));
    btnExcDocumento->setText(QStringLiteral("-"));
    btnExcDocumento->setToolTip(QStringLiteral("Excluir documento"));
    anexo->addWidget(txtAnexo, 1);
    anexo->addWidget(btnAdicDocumento);
    anexo->addWidget(btnExcDocumento);
    vt->addLayout(anexo);

    // Price grid over the participant's columns of the comparison map.
    cxGridFor = new fw::TcxGrid(this);
    cxGridFor->setObjectName(sufixo("cxGridFor", k_));
    DTVFor = new fw::TcxGridDBTableView(cxGridFor);
    DTVFor->setObjectName(sufixo("DTVFor", k_));
    // The price grid is read-only in the panel.
    DTVFor->setEditing(false);
    // The grid scrolls with the editor's items grid, row for row: no scroll bar of its own.
    DTVFor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there (the brand is reached by it), so that the grid shows as many rows as the
    // items grid, which has one too.
    DTVFor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Short captions get narrow columns (the header widens any narrower than its caption).
    struct Coluna {
        const char* titulo;
        const char* campo;
        int largura;
    };
    // Widths are in pixels. Each field name is turned into this participant's column by
    // colunaFornecedor(campo, k_).
    const Coluna colunas[] = {{"Disp.", "QUANTIDADE_COMPRA", 48}, {"Unitário", "VALOR_UNITARIO", 72},
                              {"%ICMS", "PERCENTUAL_ICMS", 30},   {"IPI", "VALOR_IMPOSTO", 40},
                              {"ST", "VALOR_ICMS_ST", 40},        {"Tipo", "TIPO_IMPOSTO", 30},
                              {"Acresc", "VALOR_ACRESCIMO", 30},  {"Desc", "VALOR_DESCONTO", 44},
                              {"Total", "VALOR_TOTAL", 68},       {"Marca", "MARCA", 70}};
    for (const Coluna& c : colunas)
        DTVFor->addColumn(QString::fromUtf8(c.titulo), colunaFornecedor(QString::fromLatin1(c.campo), k_), c.largura);
    // The tax type is picked from its two values; another value typed is refused when the row is saved.
    if (fw::TcxGridDBColumn* tipo = DTVFor->columnOfField(colunaFornecedor(QStringLiteral("TIPO_IMPOSTO"), k_))) {
        tipo->PickItems = QStringList{QStringLiteral("%"), QStringLiteral("$")};
        tipo->PickFreeText = true;
    }
    // Two hidden columns: the row's own VENCEDOR field and this participant's VENCEDOR column.
    DTVFor->addColumn(QStringLiteral("Vencedor"), QStringLiteral("VENCEDOR"))->Visible = false;
    DTVFor->addColumn(QStringLiteral("Vencedor"), colunaFornecedor(QStringLiteral("VENCEDOR"), k_))->Visible = false;
    // Only this participant's columns of the map (some thousand fields with 50 participants);
    // set once every column is there.
    DTVFor->setOwnFieldsOnly(true);
    DTVFor->columnsChanged();
    Q_UNUSED(dsMaterial);
    v->addWidget(cxGridFor, 1);

    // Button bar.
    PanelFornecedorBotoes = new QWidget(this);
    PanelFornecedorBotoes->setObjectName(sufixo("PanelFornecedorBotoes", k_));
    PanelFornecedorBotoes->setFixedHeight(AlturaBotoes);
    // Two rows, so that every caption fits the panel's width: moving and closing, then the
    // winner buttons.
    auto* barra = new QGridLayout(PanelFornecedorBotoes);
    barra->setContentsMargins(0, 0, 0, 0);
    barra->setVerticalSpacing(2);
    btnVolta = new QToolButton(PanelFornecedorBotoes);
    btnVolta->setObjectName(sufixo("btnVolta", k_));
    btnVolta->setText(QStringLiteral("<<"));
    btnAvanca = new QToolButton(PanelFornecedorBotoes);
    btnAvanca->setObjectName(sufixo("btnAvanca", k_));
    btnAvanca->setText(QStringLiteral(">>"));
    btnEncerrarCotacao = new QPushButton(QStringLiteral("Encerrar Cotação"), PanelFornecedorBotoes);
    btnEncerrarCotacao->setObjectName(sufixo("btnEncerrarCotacao", k_));
    btnVencedor = new QPushButton(QStringLiteral("Alterar Vencedor"), PanelFornecedorBotoes);
    btnVencedor->setObjectName(sufixo("btnVencedor", k_));
    btnAlteraVencedor = new QPushButton(QStringLiteral("Adicionar Vencedor"), PanelFornecedorBotoes);
    btnAlteraVencedor->setObjectName(sufixo("btnAlteraVencedor", k_));
    btnVencedor->setToolTip(QStringLiteral("Alterar o vencedor"));
    btnAlteraVencedor->setToolTip(QStringLiteral("Adicionar/Remover Vencedor"));
    // These buttons take no focus, so pressing them does not count as leaving the offer area in
    // focoMudou.
    for (QPushButton* b : {btnEncerrarCotacao, btnVencedor, btnAlteraVencedor})
        b->setFocusPolicy(Qt::NoFocus);
    barra->addWidget(btnVolta, 0, 0);
    barra->addWidget(btnEncerrarCotacao, 0, 1, 1, 2);
    barra->addWidget(btnAvanca, 0, 3);
    barra->addWidget(btnVencedor, 1, 1);
    barra->addWidget(btnAlteraVencedor, 1, 2);
    v->addWidget(PanelFornecedorBotoes);

    // Offer header, one row per caption of the editor's items column.
    pnlOferta = new QWidget(this);
    pnlOferta->setObjectName(sufixo("pnlOferta", k_));
    auto* g = new QVBoxLayout(pnlOferta);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(EspacoLinhas);
    // Every header row has the fixed height AlturaLinha and the layout spacing EspacoLinhas, so
    // the rows line up with the editor's captions. A stretch of 1 lets that widget take the rest
    // of the width.
    auto linha = [this, g](std::initializer_list<std::pair<QWidget*, int>> ws) {
        auto* w = new QWidget(pnlOferta);
        w->setFixedHeight(TPainelFornecedor::AlturaLinha);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(3);
        for (const auto& [c, estica] : ws)
            h->addWidget(c, estica);
        g->addWidget(w);
    };
    // A width of 0 leaves the edit's width free, as for the notes, which stretch.
    auto edit = [this](const char* nome, const char* campo, int largura) {
        auto* e = new fw::TDBEdit(pnlOferta);
        e->setObjectName(sufixo(nome, k_));
        e->setDataSource(DS_Fornecedor);
        e->setDataField(QString::fromLatin1(campo));
        if (largura > 0)
            e->setFixedWidth(largura);
        return e;
    };
    auto texto = [this](const char* nome, const char* campo) {
        auto* t = new fw::TDBText(pnlOferta);
        t->setObjectName(sufixo(nome, k_));
        t->setDataSource(DS_Fornecedor);
        t->setDataField(QString::fromLatin1(campo));
        return t;
    };
    edtLocalEntrega = edit("edtLocalEntrega", "SEQUENCIAL_LOCAL_ENTREGA", 50);
    btnLocalEntrega = botao(pnlOferta, sufixo("btnLocalEntrega", k_), QStringLiteral("Pesquisa"),
                            QStyle::SP_FileDialogContentsView);
    txtLocalEntrega = texto("txtLocalEntrega", "DESCRICAO_LOCAL");
    linha({{edtLocalEntrega, 0}, {btnLocalEntrega, 0}, {txtLocalEntrega, 1}});

    edtPrazoEntrega = edit("edtPrazoEntrega", "PRAZO_ENTREGA", 50);
    txtPrazoEntrega = new QLabel(pnlOferta);
    txtPrazoEntrega->setObjectName(sufixo("txtPrazoEntrega", k_));
    linha({{edtPrazoEntrega, 0}, {txtPrazoEntrega, 1}});

    edtValidade = edit("edtValidade", "DATA_VALIDADE", 90);
    // An empty stretching widget keeps the fixed-width edit to the left.
    linha({{edtValidade, 0}, {new QWidget(pnlOferta), 1}});

    cmbPrazoPagamento = new QComboBox(pnlOferta);
    cmbPrazoPagamento->setObjectName(sufixo("cmbPrazoPagamento", k_));
    btnCadastroPrazoPagamento = botao(pnlOferta, sufixo("btnCadastroPrazoPagamento", k_),
                                      QStringLiteral("Cadastrar Condições de Pagamento"), QStyle::SP_FileDialogDetailedView);
    linha({{cmbPrazoPagamento, 1}, {btnCadastroPrazoPagamento, 0}});

    edtMoeda = edit("edtMoeda", "CODIGO_MOEDA", 50);
    btnMoeda = botao(pnlOferta, sufixo("btnMoeda", k_), QStringLiteral("Pesquisa"), QStyle::SP_FileDialogContentsView);
    txtMoeda = texto("txtMoeda", "DESCRICAO_MOEDA");
    linha({{edtMoeda, 0}, {btnMoeda, 0}, {txtMoeda, 1}});

    rdgFretePorConta = new QWidget(pnlOferta);
    rdgFretePorConta->setObjectName(sufixo("rdgFretePorConta", k_));
    auto* hf = new QHBoxLayout(rdgFretePorConta);
    hf->setContentsMargins(0, 0, 0, 0);
    grupoFrete = new QButtonGroup(rdgFretePorConta);
    // The one-letter code is kept on each button as "codigo". escolheFrete writes it to
    // TIPO_FRETE, and mostraCampos checks the button whose code matches the field.
    const std::pair<const char*, const char*> fretes[] = {{"Emitente", "C"}, {"Destinatário", "F"}, {"A Retirar", "R"}};
    for (const auto& [titulo, codigo] : fretes) {
        auto* r = new QRadioButton(QString::fromUtf8(titulo), rdgFretePorConta);
        r->setObjectName(sufixo("rdgFretePorConta", k_) + QLatin1Char('_') + QString::fromLatin1(codigo));
        r->setProperty("codigo", QString::fromLatin1(codigo));
        grupoFrete->addButton(r);
        hf->addWidget(r);
    }
    linha({{rdgFretePorConta, 1}});

    edtValorFrete = edit("edtValorFrete", "VALOR_FRETE", 90);
    linha({{edtValorFrete, 0}, {new QWidget(pnlOferta), 1}});

    edtObservacao = edit("edtObservacao", "OBSERVACAO_FORNECEDOR", 0);
    btnObservacao = botao(pnlOferta, sufixo("btnObservacao", k_), QStringLiteral("Alterar Observações"),
                          QStyle::SP_FileDialogInfoView);
    linha({{edtObservacao, 1}, {btnObservacao, 0}});

    txtCifraMoeda = texto("txtCifraMoeda", "CIFRA_MOEDA");
    txtValorTotal = texto("txtValorTotal", "VALOR_TOTAL");
    QFont total = txtValorTotal->font();
    total.setBold(true);
    txtValorTotal->setFont(total);
    linha({{txtCifraMoeda, 0}, {txtValorTotal, 1}});

    auto tipo = [this](const char* nome) {
        auto* c = new QComboBox(pnlOferta);
        c->setObjectName(sufixo(nome, k_));
        // Shown as "%" and "$"; tipoGravado turns them into "P" and "V" when the header is saved.
        c->addItems({QStringLiteral("%"), QStringLiteral("$")});
        c->setFixedWidth(50);
        return c;
    };
    edtDesconto = edit("edtDesconto", "DESCONTO", 90);
    edtTipoDesconto = tipo("edtTipoDesconto");
    linha({{edtDesconto, 0}, {edtTipoDesconto, 0}, {new QWidget(pnlOferta), 1}});
    edtAcrescimo = edit("edtAcrescimo", "ACRESCIMO", 90);
    edtTipoAcrescimo = tipo("edtTipoAcrescimo");
    linha({{edtAcrescimo, 0}, {edtTipoAcrescimo, 0}, {new QWidget(pnlOferta), 1}});

    ComboProposta = new QComboBox(pnlOferta);
    ComboProposta->setObjectName(sufixo("ComboProposta", k_));
    cmbFormatoAnexo = new QComboBox(pnlOferta);
    cmbFormatoAnexo->setObjectName(sufixo("cmbFormatoAnexo", k_));
    cmbFormatoAnexo->addItems({QStringLiteral("PDF")});
    btnEnviarProposta = botao(pnlOferta, sufixo("btnEnviarProposta", k_), QStringLiteral("Enviar Proposta"),
                              QStyle::SP_ArrowForward);
    linha({{ComboProposta, 1}, {cmbFormatoAnexo, 0}, {btnEnviarProposta, 0}});
    v->addWidget(pnlOferta);

    // Handlers.
    auto clique = [this](QAbstractButton* b, std::function<void()> f) {
        connect(b, &QAbstractButton::clicked, this, fw::guarded(this, [this, f] {
                    if (ctx_->antesDeAcao)
                        ctx_->antesDeAcao();
                    comRecusa(this, f);
                }));
    };
    clique(btnExcluiFornecedor, [this] {
        if (OnExcluir)
            OnExcluir(this);
    });
    clique(btnEncerrarCotacao, [this] { EncerrarCotacao(); });
    clique(btnVencedor, [this] {
        if (OnAlterarVencedor)
            OnAlterarVencedor(this);
    });
    clique(btnAlteraVencedor, [this] {
        if (OnAdicionarVencedor)
            OnAdicionarVencedor(this);
    });
    // The direction is passed to OnMover: -1 for back, +1 for forward.
    clique(btnVolta, [this] {
        if (OnMover)
            OnMover(this, -1);
    });
    clique(btnAvanca, [this] {
        if (OnMover)
            OnMover(this, 1);
    });
    clique(btnMoeda, [this] { pesquisaMoeda(); });
    clique(btnLocalEntrega, [this] { pesquisaLocal(); });
    clique(btnAdicDocumento, [this] { adicionaAnexo(); });
    clique(btnExcDocumento, [this] { excluiAnexo(); });
    connect(grupoFrete, &QButtonGroup::buttonClicked, this, fw::guarded(this, [this](QAbstractButton* b) {
                comRecusa(this, [&] { escolheFrete(b->property("codigo").toString()); });
            }));
    // activated comes only from a user's choice; the programmatic index changes in
    // preencheCondicoes and mostraCampos do not reach escolheCondicao.
    connect(cmbPrazoPagamento, &QComboBox::activated, this,
            fw::guarded(this, [this](int i) { comRecusa(this, [&] { escolheCondicao(i); }); }));
    // The chosen sign is written to the matching description field and the total is computed
    // again. editaSeNecessario comes first, so the header is in edit before it is written.
    for (QComboBox* c : {edtTipoDesconto, edtTipoAcrescimo})
        connect(c, &QComboBox::activated, this, fw::guarded(this, [this, c](int) {
                    editaSeNecessario();
                    Q_Fornecedor->fieldByName(c == edtTipoDesconto ? QStringLiteral("DESCRICAO_TIPO_DESCONTO")
                                                                   : QStringLiteral("DESCRICAO_TIPO_ACRESCIMO"))
                        .setAsString(c->currentText());
                    ValorTotalFornecedor();
                }));
    // The total is recomputed only while the header is already in edit, so tabbing through
    // untouched fields does not start an edit.
    for (fw::TDBEdit* e : {edtValorFrete, edtDesconto, edtAcrescimo})
        e->OnExit = [this](QObject*) {
            if (Q_Fornecedor->state() == State::Edit)
                ValorTotalFornecedor();
        };
    edtMoeda->OnExit = [this](QObject*) { moedaExit(); };
    edtLocalEntrega->OnExit = [this](QObject*) { localExit(); };
    // These controls get F3, clicks and focus-in handling in eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(edtMoeda), static_cast<QWidget*>(edtLocalEntrega),
                       static_cast<QWidget*>(txtAnexo), static_cast<QWidget*>(cmbPrazoPagamento)})
        w->installEventFilter(this);
    // The controls that are not bound follow every reread of the header and every change of its
    // row.
    connect(Q_Fornecedor, &db::Query::dataReset, this, [this] { mostraCampos(); });
    connect(Q_Fornecedor, &db::Query::rowChanged, this, [this] { mostraCampos(); });
}

// F3 in the currency or delivery-location edit presses the matching search button when it is
// enabled; the key is consumed even when the button is disabled. A click on the name opens the
// details only when there is a header row.
bool TPainelFornecedor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        QToolButton* b = watched == edtMoeda ? btnMoeda : watched == edtLocalEntrega ? btnLocalEntrega : nullptr;
        if (b) {
            if (b->isEnabled())
                b->click();
            return true;
        }
    }
    if (watched == txtRazaoFornecedor && event->type() == QEvent::MouseButtonRelease && OnAlterar && temLinha()) {
        fw::runGuarded(this, [this] { OnAlterar(this); });
        return true;
    }
    if (watched == txtAnexo && event->type() == QEvent::MouseButtonRelease) {
        fw::runGuarded(this, [this] { abreAnexo(); });
        return true;
    }
    // The condition at focus-in is remembered so escolheCondicao can tell a real change. If the
    // combo gains focus on condition 5 and 5 is picked again, the condition's discount is not
    // applied again.
    if (watched == cmbPrazoPagamento && event->type() == QEvent::FocusIn && temLinha())
        condicaoAnterior_ = Q_Fornecedor->fieldByName(QStringLiteral("ID_CONDICAO_PAGAMENTO_COMPRA")).value();
    return QFrame::eventFilter(watched, event);
}

// ---- opening ------------------------------------------------------------------------------

bool TPainelFornecedor::abre()
{
    // The header's controls follow once, on the header read again, not also on its closing
    // (each panel has some twenty of them, and every panel is read again after each change).
    Q_Fornecedor->disableControls();
    // Controls are enabled again on every way out, including when open() throws.
    ScopeExit libera([this] { Q_Fornecedor->enableControls(); });
    Q_Fornecedor->close();
    Q_Fornecedor->paramByName(QStringLiteral("ano_processo")).setAsFloat(ctx_->processo.ano);
    Q_Fornecedor->paramByName(QStringLiteral("numero_processo")).setAsFloat(ctx_->processo.numero);
    // The position k_ selects this panel's participant.
    Q_Fornecedor->paramByName(QStringLiteral("ordem")).setAsFloat(k_);
    Q_Fornecedor->open();
    // False when no participant sits at this position.
    return temLinha();
}

// The grid is also unbound from the material dataset before the panel hides.
void TPainelFornecedor::fecha()
{
    Q_Fornecedor->close();
    Q_PrazoPagamento->close();
    ligaGrade(false);
    hide();
}

bool TPainelFornecedor::temLinha() const
{
    return Q_Fornecedor->active() && !Q_Fornecedor->isEmpty();
}

double TPainelFornecedor::idFornecedor() const
{
    // 0 when there is no header row, as in codigoFornecedor below.
    return temLinha() ? Q_Fornecedor->fieldByName(QStringLiteral("ID_COTACAO_COMPRA_FORNECEDOR")).asFloat() : 0;
}

double TPainelFornecedor::codigoFornecedor() const
{
    return temLinha() ? Q_Fornecedor->fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).asFloat() : 0;
}

bool TPainelFornecedor::encerrada() const
{
    return temLinha() && Q_Fornecedor->fieldByName(QStringLiteral("ENCERRADA")).asInteger() == 1;
}

void TPainelFornecedor::ligaGrade(bool ligar)
{
    // Finds the window's material data source by its object name. When it is not found the cast
    // gives null and the grid is left unbound. The grid is reset only on a real change.
    auto* ds = ligar ? qobject_cast<fw::TDataSource*>(window()->findChild<QObject*>(QStringLiteral("DS_Material"))) : nullptr;
    if (DTVFor->DataSource() != ds)
        DTVFor->setDataSource(ds);
}

void TPainelFornecedor::aposAbrir()
{
    if (!temLinha())
        return;
    // Grouped thousands and two decimals.
    for (const char* c : {"DESCONTO", "ACRESCIMO", "VALOR_FRETE", "VALOR_TOTAL"})
        Q_Fornecedor->fieldByName(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral(",0.00"));
    Q_PrazoPagamento->close();
    // Payment conditions are read for this participant's supplier and rebuilt into the combo after
    // each reread.
    Q_PrazoPagamento->paramByName(QStringLiteral("codigo_fornecedor")).setAsFloat(codigoFornecedor());
    Q_PrazoPagamento->open();
    preencheCondicoes();

    // The supplier's food-safety homologation in force, kept in the panel's tag.
    const int homologacao = brc::VerificaHologBRCFornecedor(codigoFornecedor());
    setProperty("Tag", homologacao);

    ComboProposta->clear();
    ComboProposta->addItems({QStringLiteral("Impresso"), QStringLiteral("E-Mail")});
    if (ctx_->utilizaWeb)
        ComboProposta->addItem(QStringLiteral("Web"));
    const QString envio = Q_Fornecedor->fieldByName(QStringLiteral("TIPO_ENVIO_PROPOSTA")).asString();
    // "I" selects Impresso and "E" selects E-Mail. Any other value selects Web when web use is on,
    // otherwise Impresso; for example "W" without web shows Impresso.
    ComboProposta->setCurrentIndex(envio == QLatin1String("I") ? 0 : envio == QLatin1String("E") ? 1
                                   : ctx_->utilizaWeb                                ? 2
                                                                                     : 0);
    txtPrazoEntrega->setText(ctx_->textoPrazoEntrega);
    mostraCampos();
}

// The first item is blank with null data and stands for "no condition". Signals are blocked while
// the list is rebuilt.
void TPainelFornecedor::preencheCondicoes()
{
    const QSignalBlocker bloqueio(cmbPrazoPagamento);
    cmbPrazoPagamento->clear();
    cmbPrazoPagamento->addItem(QString(), QVariant());
    if (!Q_PrazoPagamento->active())
        return;
    for (int r = 0; r < Q_PrazoPagamento->recordCount(); ++r) {
        // Moves the query's cursor; after the loop it sits on the last record.
        Q_PrazoPagamento->setRecNo(r);
        cmbPrazoPagamento->addItem(Q_PrazoPagamento->fieldByName(QStringLiteral("DESCRICAO")).asString(),
                                   Q_PrazoPagamento->fieldByName(QStringLiteral("ID_CONDICAO_PAGAMENTO_COMPRA")).value());
    }
}

// The controls that are not bound to the header follow its values.
void TPainelFornecedor::mostraCampos()
{
    if (!temLinha())
        return;
    txtRazaoFornecedor->setText(Q_Fornecedor->fieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).asString());
    const QString anexo = Q_Fornecedor->fieldByName(QStringLiteral("NOME_ANEXO")).asString();
    txtAnexo->setText(anexo.isEmpty() ? QStringLiteral("Nenhum") : anexo);
    const QString frete = Q_Fornecedor->fieldByName(QStringLiteral("TIPO_FRETE")).asString();
    for (QAbstractButton* b : grupoFrete->buttons())
        if (b->property("codigo").toString() == frete)
            b->setChecked(true);
    {
        // Signals are blocked so that showing stored values never runs handlers that would start
        // an edit.
        const QSignalBlocker a(edtTipoDesconto), b(edtTipoAcrescimo), c(cmbPrazoPagamento);
        edtTipoDesconto->setCurrentText(Q_Fornecedor->fieldByName(QStringLiteral("DESCRICAO_TIPO_DESCONTO")).asString());
        edtTipoAcrescimo->setCurrentText(Q_Fornecedor->fieldByName(QStringLiteral("DESCRICAO_TIPO_ACRESCIMO")).asString());
        const QVariant condicao = Q_Fornecedor->fieldByName(QStringLiteral("ID_CONDICAO_PAGAMENTO_COMPRA")).value();
        // The stored id is first looked up as a 64-bit integer, then as read. If neither matches,
        // the blank entry is shown.
        int i = condicao.isNull() ? 0 : cmbPrazoPagamento->findData(condicao.toLongLong());
        if (i < 0)
            i = cmbPrazoPagamento->findData(condicao);
        cmbPrazoPagamento->setCurrentIndex(std::max(0, i));
    }
    // The credit warning shows when TEM_CREDITO is above 0.
    lblCreditoFornecedor->setVisible(Q_Fornecedor->fieldByName(QStringLiteral("TEM_CREDITO")).asInteger() > 0);
    // The freight value follows the freight choice while the offer is open.
    if (!encerrada() && estagio_.estagio == Estagio::Coletando && podeAlterar_) {
        // Only "F" enables the freight value.
        const bool f = frete == QLatin1String("F");
        colore(edtValorFrete, Qt::white, f);
    }
}

// The enabled state is always set, even when the colour is unchanged. Disabled widgets keep the
// colour as their background and get dark grey text, so read-only values stay legible.
void TPainelFornecedor::colore(QWidget* w, const QColor& cor, bool habilitado)
{
    w->setEnabled(habilitado);
    // Panels are coloured again at every refresh of the editor: an unchanged colour is left as is.
    if (w->property("cor").toString() == cor.name())
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, cor);
    p.setColor(QPalette::Disabled, QPalette::Base, cor);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x30, 0x30, 0x30));
    w->setPalette(p);
    w->setProperty("cor", cor.name());
}

void TPainelFornecedor::aplica(const RegraEstagio& estagio, bool podeAlterar)
{
    // The stage and permission are kept even without a header row, because mostraCampos reads them
    // later.
    estagio_ = estagio;
    podeAlterar_ = podeAlterar;
    if (!temLinha())
        return;
    SituacaoParticipante s;
    s.numero = k_;
    s.encerrada = encerrada();
    s.encerradaWeb = Q_Fornecedor->fieldByName(QStringLiteral("ENCERRADA_WEB")).asInteger() == 1;
    s.enviouProposta = Q_Fornecedor->fieldByName(QStringLiteral("ENVIOU_PROPOSTA")).asInteger() == 1;
    s.tipoFrete = Q_Fornecedor->fieldByName(QStringLiteral("TIPO_FRETE")).asString();
    s.permiteAlterar = ctx_->permiteAlterar;
    // regraParticipante turns the participant's situation into the colours, labels and what may be
    // edited.
    const RegraParticipante r = regraParticipante(s);

    // Outside the collecting stage no header field changes, except a closed offer's terms for a
    // user allowed to extend them.
    const bool coletando = estagio.estagio == Estagio::Coletando && podeAlterar;
    const bool campos = coletando && r.camposAbertos;
    // When the rule keeps the fields open but the stage is not collecting, they are disabled yet
    // keep the open colour.
    const QColor corFechado = r.camposAbertos ? r.corAberto : r.corFechado;
    for (QWidget* w : std::initializer_list<QWidget*>{edtLocalEntrega, btnLocalEntrega, edtMoeda, btnMoeda, edtObservacao,
                                                      btnObservacao, edtValidade, rdgFretePorConta, edtDesconto,
                                                      edtTipoDesconto, edtAcrescimo, edtTipoAcrescimo, ComboProposta,
                                                      cmbFormatoAnexo})
        colore(w, campos ? r.corAberto : corFechado, campos);
    colore(edtValorFrete, campos && r.valorFrete ? r.corAberto : corFechado, campos && r.valorFrete);
    // With fields open, the lead time and payment condition follow the collecting stage. When the
    // rule closes the fields, they follow r.prazos alone, which is the extension of a closed
    // offer.
    const bool prazos = podeAlterar && r.prazos && (r.camposAbertos ? coletando : true);
    for (QWidget* w : std::initializer_list<QWidget*>{edtPrazoEntrega, cmbPrazoPagamento})
        colore(w, prazos ? r.corAberto : corFechado, prazos);
    btnExcluiFornecedor->setEnabled(campos && estagio.participantes);
    btnAdicDocumento->setEnabled(campos);
    btnExcDocumento->setEnabled(campos);
    // Screens of later steps: the notes, payment-condition register and sending stay disabled
    // until they exist; the stage rule still says when they would be allowed.
    btnObservacao->setProperty("permitido", campos);
    btnObservacao->setEnabled(false);
    btnCadastroPrazoPagamento->setProperty("permitido", coletando);
    btnCadastroPrazoPagamento->setEnabled(false);
    btnEnviarProposta->setProperty("permitido", campos && estagio.convites);
    btnEnviarProposta->setEnabled(false);
    btnVencedor->setEnabled(estagio.vencedoresParticipante);
    btnAlteraVencedor->setEnabled(estagio.vencedoresParticipante);
    // Several winners per material only where the company allows them.
    btnAlteraVencedor->setVisible(ctx_->variosVencedores);
    btnEncerrarCotacao->setText(r.legendaEncerrar);
    btnEncerrarCotacao->setEnabled(estagio.encerrarParticipante);
    // The bar is enabled when the stage allows the participant's buttons, or when the quotation is
    // closed.
    PanelFornecedorBotoes->setEnabled(estagio.barraParticipante || estagio.estagio == Estagio::Fechada);
    // The name keeps most of the line; the full status is in the hint.
    imgFornecedor->setText(imgFornecedor->fontMetrics().elidedText(r.situacao, Qt::ElideRight, 160));
    imgFornecedor->setToolTip(r.situacao);
    imgFornecedor->setVisible(!r.situacao.isEmpty());
    const QString marca = QStringLiteral("QLabel { background: %1; color: black; border-radius: 3px; padding: 1px 4px; }")
                              .arg(r.corSituacao.name());
    // The style sheet is set only when it differs, since setting one makes the label restyle.
    if (imgFornecedor->styleSheet() != marca)
        imgFornecedor->setStyleSheet(marca);
    setProperty("situacao", r.situacao);
}

// ---- offer total and saving ---------------------------------------------------------------

void TPainelFornecedor::editaSeNecessario()
{
    // Only Browse starts an edit; Insert and Edit are left as they are.
    if (Q_Fornecedor->state() == State::Browse)
        Q_Fornecedor->edit();
}

// Puts the header in edit and writes the total that operacoes::totalOferta computes. The inputs
// are the participant id, freight, discount and surcharge, with their signs turned into "P" or
// "V".
void TPainelFornecedor::ValorTotalFornecedor()
{
    if (!temLinha())
        return;
    editaSeNecessario();
    db::Query& q = *Q_Fornecedor;
    const double total = operacoes::totalOferta(
        idFornecedor(), q.fieldByName(QStringLiteral("VALOR_FRETE")).asFloat(),
        q.fieldByName(QStringLiteral("DESCONTO")).asFloat(),
        tipoGravado(q.fieldByName(QStringLiteral("DESCRICAO_TIPO_DESCONTO")).asString()),
        q.fieldByName(QStringLiteral("ACRESCIMO")).asFloat(),
        tipoGravado(q.fieldByName(QStringLiteral("DESCRICAO_TIPO_ACRESCIMO")).asString()));
    q.fieldByName(QStringLiteral("VALOR_TOTAL")).setAsFloat(total);
}

// When the header is being edited or has unsaved cached changes, the total is recomputed from
// those values instead, so they are not lost.
void TPainelFornecedor::mostraTotalGravado(double total)
{
    if (!temLinha())
        return;
    if (Q_Fornecedor->state() != State::Browse || Q_Fornecedor->updatesPending()) {
        ValorTotalFornecedor();
        return;
    }
    // The stored value, taken into the cache as stored: nothing to save, no check to run.
    auto antes = std::move(Q_Fornecedor->beforePost);
    Q_Fornecedor->beforePost = nullptr;
    ScopeExit volta([this, &antes] { Q_Fornecedor->beforePost = std::move(antes); });
    Q_Fornecedor->edit();
    Q_Fornecedor->fieldByName(QStringLiteral("VALOR_TOTAL")).setAsFloat(total);
    Q_Fornecedor->post();
    // Marks the cache clean, so salvaPendente finds nothing to store.
    Q_Fornecedor->commitUpdates();
}

// Runs on every post of the header. It settles the currency conversion, derives the stored codes
// from the displayed choices, and refuses a closing whose validity date has passed.
void TPainelFornecedor::Q_FornecedorBeforePost()
{
    db::Query& q = *Q_Fornecedor;
    // The map converts the totals when the other participants' currencies and this header's,
    // as it is about to be stored, are more than one.
    if (OnConversao) {
        // Counts the distinct currencies of the other participants together with this header's.
        // For example, others on currency 1 and this header on 2 give 'S'. A null currency is not
        // counted.
        auto c = operacoes::consulta(
            {QStringLiteral("SELECT /*PRG# 7131*/ CASE WHEN COUNT(DISTINCT m) > 1 THEN 'S' ELSE 'N' END converter"),
             QStringLiteral("  FROM (SELECT codigo_moeda m FROM norva_mat.cotacao_compra_fornecedor"),
             QStringLiteral("         WHERE id_cotacao_compra = :id_cotacao_compra"),
             QStringLiteral("           AND id_cotacao_compra_fornecedor <> :id_cotacao_compra_fornecedor"),
             QStringLiteral("        UNION ALL SELECT CAST(:codigo_moeda AS numeric) FROM dual) x")},
            {{"id_cotacao_compra", ctx_->processo.idCotacao},
             {"id_cotacao_compra_fornecedor", idFornecedor()},
             {"codigo_moeda", q.fieldByName(QStringLiteral("CODIGO_MOEDA")).value()}});
        c->open();
        const QString anterior = OnConversao(c->fieldByName(QStringLiteral("converter")).asString());
        // OnConversao returns the setting it replaced. Only the first one of a save is kept, so
        // salvaPendente can put it back when storing fails.
        if (!conversaoAnterior_)
            conversaoAnterior_ = anterior;
    }
    const int envio = ComboProposta->currentIndex();
    // Index 0 stores "I", index 1 stores "E", and any other index stores "W".
    q.fieldByName(QStringLiteral("FORMATO_ENVIO"))
        .setAsString(envio == 0 ? QStringLiteral("I") : envio == 1 ? QStringLiteral("E") : QStringLiteral("W"));
    q.fieldByName(QStringLiteral("TIPO_DESCONTO"))
        .setAsString(tipoGravado(q.fieldByName(QStringLiteral("DESCRICAO_TIPO_DESCONTO")).asString()));
    q.fieldByName(QStringLiteral("TIPO_ACRESCIMO"))
        .setAsString(tipoGravado(q.fieldByName(QStringLiteral("DESCRICAO_TIPO_ACRESCIMO")).asString()));
    const db::Field& validade = q.fieldByName(QStringLiteral("DATA_VALIDADE"));
    if (q.fieldByName(QStringLiteral("ENCERRADA")).asInteger() == 1 && !validade.isNull()) {
        auto hoje = operacoes::consulta({QStringLiteral("SELECT TRUNC(SYSDATE) hoje FROM dual")});
        hoje->open();
        // Dates are compared against the database's date, not the workstation's.
        if (validade.value().toDateTime().date() < hoje->fieldByName(QStringLiteral("hoje")).value().toDateTime().date()) {
            fw::dialogs::information(QStringLiteral("A Data de Validade deve ser maior ou igual a data atual! "), this);
            // The closing flag is reset before the abort, so the header stays open with the user's
            // other values.
            q.fieldByName(QStringLiteral("ENCERRADA")).setAsInteger(0);
            fw::Abort();
        }
    }
}

// Stores the cached header in one transaction. The lock taken depends on whether the change is
// only an extension of a closed offer's terms.
void TPainelFornecedor::gravaAplicando()
{
    db::Query& q = *Q_Fornecedor;
    auto mudou = [&q](const char* campo) {
        const db::Field& f = q.fieldByName(QString::fromLatin1(campo));
        return f.value() != f.oldValue();
    };
    // Only the lead time and the payment condition of a closed offer may change once winners or
    // orders exist, and only for a user allowed to extend them.
    bool soPrazos = true;
    for (const QString& nome : q.fieldNames()) {
        const QString n = nome.toUpper();
        if (n == QLatin1String("PRAZO_ENTREGA") || n == QLatin1String("ID_CONDICAO_PAGAMENTO_COMPRA") ||
            n == QLatin1String("DESCRICAO_CONDICAO_PAGAMENTO") || n == QLatin1String("FORMATO_ENVIO"))
            continue;
        // mudou takes the field name as Latin-1.
        if (mudou(nome.toLatin1().constData()))
            soPrazos = false;
    }
    const bool prazos = mudou("PRAZO_ENTREGA") || mudou("ID_CONDICAO_PAGAMENTO_COMPRA");
    // For example, a closed offer whose only change is PRAZO_ENTREGA going from 10 to 15, by a
    // user with permiteAlterar set, takes the extension path.
    const bool extensao = soPrazos && encerrada() && ctx_->permiteAlterar != 0;

    // Nothing is committed unless t.commit() is reached.
    db::TransactionScope t(operacoes::conexao());
    bool descarta = false;
    try {
        if (extensao) {
            // Locks the quotation's row for the extension instead of the lock travaEmColeta takes.
            auto trava = operacoes::consulta({QStringLiteral("SELECT id_cotacao_compra FROM norva_mat.cotacao_compra"),
                                              QStringLiteral(" WHERE id_cotacao_compra = :id FOR NO KEY UPDATE")},
                                             {{"id", ctx_->processo.idCotacao}});
            trava->open();
        } else {
            operacoes::travaEmColeta(ctx_->processo);
        }
        // Closing or reopening: the flag read before the lock may have been changed by another
        // buyer meanwhile; under the lock the stored one is final.
        if (mudou("ENCERRADA") &&
            operacoes::encerradaArmazenada(idFornecedor()) != q.fieldByName(QStringLiteral("ENCERRADA")).oldValue().toInt()) {
            descarta = true;
            throw operacoes::Recusa(encerrada() ? jaEncerrada() : jaDesfeita());
        }
        q.applyUpdates();
        // A changed lead time or payment condition is passed on to existing purchase orders within
        // the same transaction.
        if (prazos && operacoes::existeOrdemCompra(ctx_->processo.ano, ctx_->processo.numero))
            operacoes::executa({QStringLiteral("BEGIN norva_mat.pkg_cotacao_compra.alterar_ordem_compra(:ano_processo, "
                                               ":numero_processo); END;")},
                               {{"ano_processo", ctx_->processo.ano}, {"numero_processo", ctx_->processo.numero}});
        t.commit();
    } catch (...) {
        // A stale closing is dropped (saved again it would undo the other buyer's); otherwise the
        // user's values stay on the screen, in edit, for another try.
        if (descarta) {
            q.cancelUpdates();
            throw;
        }
        if (q.state() == State::Browse)
            q.edit();
        throw;
    }
    // The cache is cleared only after the commit, so a failed save keeps the changes pending for
    // another try.
    q.commitUpdates();
}

void TPainelFornecedor::salvaPendente()
{
    // A call made while a save is running returns at once.
    if (!temLinha() || gravando_)
        return;
    // A header in Browse with no pending updates has nothing to store.
    if (Q_Fornecedor->state() == State::Browse && !Q_Fornecedor->updatesPending())
        return;
    gravando_ = true;
    // Cleared so that the value kept comes from this save's beforePost.
    conversaoAnterior_.reset();
    ScopeExit fim([this] {
        gravando_ = false;
        conversaoAnterior_.reset();
    });
    try {
        if (Q_Fornecedor->state() != State::Browse)
            Q_Fornecedor->post();
        comRecusa(this, [this] { gravaAplicando(); });
    } catch (...) {
        // Nothing was stored: the map converts as the stored currencies say.
        if (conversaoAnterior_ && OnConversao)
            OnConversao(*conversaoAnterior_);
        throw;
    }
    // Called only after the header was stored.
    if (OnGravado)
        OnGravado(this);
}

// Saves only when focus moves from inside the offer area to outside it within the same window.
void TPainelFornecedor::focoMudou(QWidget* antes, QWidget* agora)
{
    // Leaving the offer panel saves the header being edited.
    if (!antes || !pnlOferta->isAncestorOf(antes) || (agora && pnlOferta->isAncestorOf(agora)))
        return;
    if (agora && agora->window() != window())
        return; // a dialog of the panel's own work
    if (temLinha() && Q_Fornecedor->state() == State::Edit)
        salvaPendente();
}

// ---- closing and reopening ----------------------------------------------------------------

void TPainelFornecedor::EncerrarCotacao()
{
    if (!temLinha())
        return;
    db::Query& q = *Q_Fornecedor;
    // A payment condition is required and the lead time must be above 0.
    if (q.fieldByName(QStringLiteral("ID_CONDICAO_PAGAMENTO_COMPRA")).isNull() ||
        q.fieldByName(QStringLiteral("PRAZO_ENTREGA")).asInteger() <= 0) {
        // A lead time of 0 is stored for "not given".
        fw::dialogs::information(QStringLiteral("É necessário informar os Prazos! "), this);
        return;
    }
    // The stored flag is compared with what the screen shows, so a closing or reopening already
    // done by another buyer is reported instead of repeated.
    const int armazenada = operacoes::encerradaArmazenada(idFornecedor());
    if (encerrada()) {
        if (armazenada != 1) {
            fw::dialogs::information(jaDesfeita(), this);
            if (q.state() != State::Browse)
                q.cancel();
            return;
        }
        editaSeNecessario();
        q.fieldByName(QStringLiteral("ENCERRADA")).setAsInteger(0);
    } else {
        // Closing needs at least one material with a total above 0.
        auto itens = operacoes::consulta({QStringLiteral("SELECT 1 existe FROM norva_mat.cotacao_compra_material"),
                                          QStringLiteral(" WHERE id_cotacao_compra_fornecedor = :id AND valor_total > 0"),
                                          QStringLiteral(" FETCH FIRST 1 ROWS ONLY")},
                                         {{"id", idFornecedor()}});
        itens->open();
        if (itens->isEmpty()) {
            fw::dialogs::information(QStringLiteral("É necessário digitar os valores dos materiais !"), this);
            return;
        }
        if (armazenada == 1) {
            fw::dialogs::information(jaEncerrada(), this);
            if (q.state() != State::Browse)
                q.cancel();
            return;
        }
        // The total is computed again before the offer is marked closed, so the stored total
        // matches the closed terms.
        ValorTotalFornecedor();
        q.fieldByName(QStringLiteral("ENCERRADA")).setAsInteger(1);
    }
    // If storing throws, the header is not read again and OnEncerrado is not called.
    salvaPendente();
    abre();
    if (OnEncerrado)
        OnEncerrado(this);
}

// ---- header fields ------------------------------------------------------------------------

void TPainelFornecedor::escolheFrete(const QString& tipo)
{
    if (!temLinha())
        return;
    editaSeNecessario();
    Q_Fornecedor->fieldByName(QStringLiteral("TIPO_FRETE")).setAsString(tipo);
    const bool destinatario = tipo == QLatin1String("F");
    if (!destinatario)
        Q_Fornecedor->fieldByName(QStringLiteral("VALOR_FRETE")).setAsFloat(0);
    colore(edtValorFrete, Qt::white, destinatario && !encerrada());
    ValorTotalFornecedor();
}

// Writes the chosen condition and its description. A condition with a discount also sets that
// discount as a percentage when it differs from the one held at focus-in.
void TPainelFornecedor::escolheCondicao(int indice)
{
    if (!temLinha())
        return;
    editaSeNecessario();
    db::Query& q = *Q_Fornecedor;
    const QVariant escolhida = cmbPrazoPagamento->itemData(indice);
    q.fieldByName(QStringLiteral("ID_CONDICAO_PAGAMENTO_COMPRA")).setValue(escolhida);
    // The blank entry clears the condition and its description, and the total is left as it was.
    if (escolhida.isNull()) {
        q.fieldByName(QStringLiteral("DESCRICAO_CONDICAO_PAGAMENTO")).clear();
        return;
    }
    // Only conditions with no supplier or with this participant's supplier are accepted.
    auto c = operacoes::consulta({QStringLiteral("SELECT /*PRG#7131*/ DESCRICAO, DESCONTO FROM NORVA_MAT.CONDICAO_PAGAMENTO_COMPRA"),
                                  QStringLiteral(" WHERE ID_CONDICAO_PAGAMENTO_COMPRA = :id"),
                                  QStringLiteral("   AND (CODIGO_FORNECEDOR IS NULL OR CODIGO_FORNECEDOR = :codigo_fornecedor)")},
                                 {{"id", escolhida}, {"codigo_fornecedor", codigoFornecedor()}});
    c->open();
    if (c->isEmpty()) {
        fw::dialogs::information(QStringLiteral("Prazo Pagamento não localizado para o Fornecedor!"), this);
        cmbPrazoPagamento->setFocus();
        fw::Abort();
    }
    q.fieldByName(QStringLiteral("DESCRICAO_CONDICAO_PAGAMENTO")).setValue(c->fieldByName(QStringLiteral("DESCRICAO")).value());
    const double desconto = c->fieldByName(QStringLiteral("DESCONTO")).asFloat();
    // For example, picking a new condition with DESCONTO 3 sets DESCONTO to 3 with the "%" sign.
    if (escolhida != condicaoAnterior_ && desconto > 0) {
        q.fieldByName(QStringLiteral("DESCONTO")).setAsFloat(desconto);
        q.fieldByName(QStringLiteral("DESCRICAO_TIPO_DESCONTO")).setAsString(QStringLiteral("%"));
    }
    // Kept so that picking the same condition again does not apply its discount again.
    condicaoAnterior_ = escolhida;
    ValorTotalFornecedor();
}

// Writes the chosen currency code and fills its description and symbol; a null result means the
// search was cancelled.
void TPainelFornecedor::pesquisaMoeda()
{
    const QVariant codigo = pesquisaColuna(
        window(), QStringLiteral("SELECT codigo_indice \"Código\", descricao \"Descrição\" FROM NORVA_FIN.INDICE"), 1, 2);
    if (codigo.isNull())
        return;
    editaSeNecessario();
    Q_Fornecedor->fieldByName(QStringLiteral("CODIGO_MOEDA")).setValue(codigo);
    moedaExit();
}

// Runs only while the header is in edit. An unknown code clears both the description and the
// symbol.
void TPainelFornecedor::moedaExit()
{
    if (!temLinha() || Q_Fornecedor->state() != State::Edit)
        return;
    const QVariant codigo = Q_Fornecedor->fieldByName(QStringLiteral("CODIGO_MOEDA")).value();
    auto i = operacoes::consulta({QStringLiteral("SELECT descricao, cifra FROM NORVA_FIN.INDICE WHERE codigo_indice = :codigo")},
                                 {{"codigo", codigo}});
    i->open();
    Q_Fornecedor->fieldByName(QStringLiteral("DESCRICAO_MOEDA")).setValue(i->isEmpty() ? QVariant() : i->fieldByName(QStringLiteral("descricao")).value());
    Q_Fornecedor->fieldByName(QStringLiteral("CIFRA_MOEDA")).setValue(i->isEmpty() ? QVariant() : i->fieldByName(QStringLiteral("cifra")).value());
}

// Writes the chosen delivery location and fills its description; a cancelled search changes
// nothing.
void TPainelFornecedor::pesquisaLocal()
{
    const QVariant codigo = pesquisaColuna(
        window(), QStringLiteral("SELECT SEQUENCIAL_LOCAL_ENTREGA \"Código\", DESCRICAO_LOCAL \"Descrição\"\n"
                                 "  FROM NORVA_MAT.LOCAL_ENTREGA"),
        1, 2);
    if (codigo.isNull())
        return;
    editaSeNecessario();
    Q_Fornecedor->fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).setValue(codigo);
    localExit();
}

// A null location clears the description; otherwise it is looked up in the location table.
void TPainelFornecedor::localExit()
{
    if (!temLinha() || Q_Fornecedor->state() != State::Edit)
        return;
    const db::Field& codigo = Q_Fornecedor->fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"));
    Q_Fornecedor->fieldByName(QStringLiteral("DESCRICAO_LOCAL"))
        .setValue(codigo.isNull() ? QVariant()
                                  : fw::LookupValue(QStringLiteral("NORVA_MAT.LOCAL_ENTREGA"), QStringLiteral("DESCRICAO_LOCAL"),
                                                    QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"), codigo.value()));
}

// ---- attachment ---------------------------------------------------------------------------

void TPainelFornecedor::adicionaAnexo()
{
    const QString arquivo = fw::dialogs::openFileName(QStringLiteral("Anexar documento"), QStringLiteral("All Files (*)"),
                                                      QString(), window());
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    if (!f.exists()) {
        fw::dialogs::information(QStringLiteral("O arquivo não foi encontrado!"), this);
        return;
    }
    // Pending header edits are stored before the file is, since the header is read again
    // afterwards.
    salvaPendente();
    const QString nome = QFileInfo(arquivo).fileName();
    try {
        // A file that cannot be opened raises an error with Qt's reason.
        if (!f.open(QIODevice::ReadOnly))
            throw fw::Error(f.errorString());
        operacoes::gravaAnexo(idFornecedor(), nome, f.readAll());
    } catch (const std::exception& e) {
        fw::dialogs::error(QStringLiteral("Erro ao Anexar o Arquivo. Por favor verifique.\n") + fw::exceptionMessage(e), this);
        // When storing fails, the label shows that no attachment is set.
        txtAnexo->setText(QStringLiteral("Nenhum"));
        return;
    }
    // The stored name, without marking the header as changed.
    abre();
}

// Stores pending edits, clears the stored attachment, then reads the header again so the label
// shows "Nenhum".
void TPainelFornecedor::excluiAnexo()
{
    salvaPendente();
    operacoes::limpaAnexo(idFornecedor());
    abre();
}

// Reads the stored name and content and opens a copy on the desktop. An empty name means there is
// no attachment.
void TPainelFornecedor::abreAnexo()
{
    if (!temLinha())
        return;
    salvaPendente();
    const auto [nome, conteudo] = operacoes::leAnexo(idFornecedor());
    if (nome.isEmpty())
        return;
    fw::desktop::openCopy(nome, conteudo);
}

} // namespace norva::quotation
