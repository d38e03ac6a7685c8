#include "quotation/U_CotacaoCompraDetalhe.h"

#include "db/Connection.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/U_Loading.h"
#include "framework/U_NORVA.h"
#include "quotation/U_CotacaoCompra.h"
#include "quotation/U_CotacaoCompraMapa.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace norva::quotation {

TF_CotacaoCompraDetalhe* F_CotacaoCompraDetalhe = nullptr;

namespace {

const QString kDataBase = QStringLiteral("Data_Base");
// Scratch key lists that hand the process and material to the request search.
constexpr int kListaAno = 71311;
constexpr int kListaNumero = 71312;
constexpr int kListaMaterial = 71313;

using State = db::Query::State;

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

// A transaction of its own unless the caller's is open; rolled back unless committed.
class Transacao {
public:
    explicit Transacao(db::Connection& c) : c_(c), propria_(!c.inTransaction())
    {
        if (propria_)
            c_.startTransaction();
    }
    ~Transacao()
    {
        if (propria_ && !feita_ && c_.inTransaction()) {
            try {
                c_.rollback();
            } catch (const std::exception& e) {
                qWarning("norva: rollback failed: %s", e.what());
            }
        }
    }
    void commit()
    {
        if (propria_)
            c_.commit();
        feita_ = true;
    }

private:
    db::Connection& c_;
    bool propria_;
    bool feita_ = false;
};

} // namespace

TF_CotacaoCompraDetalhe::TF_CotacaoCompraDetalhe(TF_CotacaoCompra* lista)
    : TF_DetailGrid2(lista)
    , lista_(lista)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Compra de Suprimentos"));
    resize(1280, 760);
    F_CotacaoCompraDetalhe = this;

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

    // A new process's header and its quotation row are saved in one transaction.
    OnCommit = [this](int operacao) {
        if (operacao == 0)
            criaCotacaoSeNecessario();
    };
}

TF_CotacaoCompraDetalhe::~TF_CotacaoCompraDetalhe()
{
    if (F_CotacaoCompraDetalhe == this)
        F_CotacaoCompraDetalhe = nullptr;
}

// ---- construction -------------------------------------------------------------------------

void TF_CotacaoCompraDetalhe::criaDatasets()
{
    Q_Material = fw::NewQuery(this, QStringLiteral("Q_Material"), {});
    Q_Material->setCachedUpdates(true);
    DS_Material = new fw::TDataSource(this, Q_Material);
    DS_Material->setObjectName(QStringLiteral("DS_Material"));

    Q_Parametros = fw::NewQuery(this, QStringLiteral("Q_Parametros"), {
        QStringLiteral("SELECT /*PRG# 7131*/ PERMITE_VARIOS_VENCEDORES, ID_PARAMETRO_MATERIAIS, UTILIZA_PROCESSO_WEB,"),
        QStringLiteral("       URL_PROCESSO_WEB, TIPO_TOLERANCIA_PRAZO_PAGTO, VALOR_TOLERANCIA_PRAZO_PAGTO,"),
        QStringLiteral("       DECODE(NVL(METODO_CALC_PRAZO_ENTREGA_OC, 'E'), 'E', 'dias a contar da Data Emissão da O.C.',"),
        QStringLiteral("              'A', 'dias a contar da Data Aprovação da O.C.', 'V', 'dias a contar da Data Envio da O.C.',"),
        QStringLiteral("              'dias') descricao_prazo_entrega,"),
        QStringLiteral("       UTILIZA_NORMATIVA_BRC, NVL(ATIVA_VALIDACAO_PAGAMENTO_OC, 0) ATIVA_VALIDACAO_PAGAMENTO_OC"),
        QStringLiteral("  FROM NORVA_MAT.PARAMETRO_MATERIAIS"),
        QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    });
    Q_VerificaConversao = fw::NewQuery(this, QStringLiteral("Q_VerificaConversao"), {
        QStringLiteral("SELECT /*PRG# 7131*/ CASE WHEN COUNT(DISTINCT codigo_moeda) > 1 THEN 'S' ELSE 'N' END converter"),
        QStringLiteral("  FROM norva_mat.cotacao_compra_fornecedor"),
        QStringLiteral(" WHERE id_cotacao_compra = :id_cotacao_compra"),
    });
    Q_ExisteVencedor = fw::NewQuery(this, QStringLiteral("Q_ExisteVencedor"), {
        QStringLiteral("SELECT /*PRG# 7131*/ 1 existe FROM dual"),
        QStringLiteral(" WHERE EXISTS (SELECT 1 FROM norva_mat.cotacao_compra_material cm"),
        QStringLiteral("                 JOIN norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("                   ON cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor"),
        QStringLiteral("                WHERE cf.id_cotacao_compra = :id_cotacao_compra AND cm.vencedor = 1)"),
    });
    Q_ExisteOrdemCompra = fw::NewQuery(this, QStringLiteral("Q_ExisteOrdemCompra"), {
        QStringLiteral("SELECT /*PRG# 7131*/ ano_ordem_compra || '/' || numero_ordem_compra ordem_compra"),
        QStringLiteral("  FROM norva_mat.ordem_compra"),
        QStringLiteral(" WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo"),
        QStringLiteral(" ORDER BY numero_ordem_compra"),
    });
    Q_TotalFornecedores = fw::NewQuery(this, QStringLiteral("Q_TotalFornecedores"), {
        QStringLiteral("SELECT /*PRG# 7131*/ COUNT(*) total_fornecedor"),
        QStringLiteral("  FROM norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("  JOIN norva_mat.cotacao_compra c ON c.id_cotacao_compra = cf.id_cotacao_compra"),
        QStringLiteral(" WHERE c.ano_processo = :ano_processo AND c.numero_processo = :numero_processo"),
    });
    Q_VerificaSolicitacao = fw::NewQuery(this, QStringLiteral("Q_VerificaSolicitacao"), {
        QStringLiteral("SELECT /*PRG# 7131*/ 1 existe FROM dual"),
        QStringLiteral(" WHERE (SELECT COUNT(*) FROM norva_mat.solicitacao_compra"),
        QStringLiteral("         WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo"),
        QStringLiteral("           AND codigo_material = :codigo_material) > 1"),
    });
}

void TF_CotacaoCompraDetalhe::criaBarra()
{
    B_Localiza = addButton("B_Localiza", QStringLiteral("Localiza"), QStringLiteral("Atualiza Tela"), Glyph::Refresh, B_Sair);
    b_EnviarConvite = addButton("b_EnviarConvite", QStringLiteral("Enviar Convites"), QString(), Glyph::Details, B_Sair);
    b_vencedor = addButton("b_vencedor", QStringLiteral("&Obter Vencedor"), QString(), Glyph::Chart, B_Sair);
    b_FecharCotacao = addButton("b_FecharCotacao", QStringLiteral("&Fechar Compra"), QString(), Glyph::Save, B_Sair);
    onClick(B_Localiza, [this] { B_LocalizaClick(); });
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
    DBEdit_ProcessoCompra->setReadOnly(true);
    DBEdit_ProcessoCompra->setFocusPolicy(Qt::NoFocus);
    DBEdit_ProcessoCompra->setMaximumWidth(110);
    DBEdit_Descricao = edit("DBEdit_Descricao", "DESCRICAO");
    DBEdit_Descricao->setMaxLength(200);
    DBEdit_LocalEntrega = edit("DBEdit_LocalEntrega", "SEQUENCIAL_LOCAL_ENTREGA");
    DBEdit_LocalEntrega->setMaximumWidth(70);
    DBEdit_LocalEntrega->OnExit = [this](QObject*) { DBEdit_LocalEntregaExit(); };
    DBEdit_LocalEntrega->installEventFilter(this); // F3 searches
    b_Local = botaoIcone(painel, "b_Local", QStringLiteral("Pesquisa"), QStyle::SP_FileDialogContentsView);
    onClick(b_Local, [this] { b_LocalClick(); });
    DBText_DescricaoLocal = text("DBText_DescricaoLocal", "DESCRICAO_LOCAL");
    DBText_DataAbertura = text("DBText_DataAbertura", "DATA_ABERTURA");
    lbl_OrdemCompra = new QLabel(QStringLiteral("Ordem Compra"), painel);
    lbl_OrdemCompra->setObjectName(QStringLiteral("lbl_OrdemCompra"));
    DBText_OrdemCompra = text("DBText_OrdemCompra", "ORDEM_COMPRA");
    DBCheckBox_Redespacho = new fw::TDBCheckBox(painel);
    DBCheckBox_Redespacho->setObjectName(QStringLiteral("DBCheckBox_Redespacho"));
    DBCheckBox_Redespacho->setText(QStringLiteral("Redespacho"));
    DBCheckBox_Redespacho->setDataSource(dsLista_);
    DBCheckBox_Redespacho->setDataField(QStringLiteral("REDESPACHO"));
    connect(DBCheckBox_Redespacho, &QCheckBox::toggled, this, [this] { atualizaDestino(); });
    DBCheckBox_Contrato = new fw::TDBCheckBox(painel);
    DBCheckBox_Contrato->setObjectName(QStringLiteral("DBCheckBox_Contrato"));
    DBCheckBox_Contrato->setText(QStringLiteral("Contrato"));
    DBCheckBox_Contrato->setDataSource(dsLista_);
    DBCheckBox_Contrato->setDataField(QStringLiteral("CONTRATO"));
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
    onClick(b_InicioFornecedores, [this] { ScrollBox_Fornecedores->horizontalScrollBar()->setValue(0); });
    onClick(b_FinalFornecedores, [this] { ScrollBox_Fornecedores->horizontalScrollBar()->setValue(817); });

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
    g->addWidget(lbl_OrdemCompra, 1, 5);
    g->addWidget(DBText_OrdemCompra, 1, 6);
    g->addWidget(lbl_Destino, 1, 7);
    g->addWidget(lbl_EmpresaDestino, 1, 8, 1, 3);
    auto* setas = new QHBoxLayout;
    setas->addWidget(b_InicioFornecedores);
    setas->addWidget(b_FinalFornecedores);
    g->addLayout(setas, 0, 11, 2, 1);
    g->setColumnStretch(3, 1);
    area->layout()->addWidget(painel);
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
    esquerda->setFixedWidth(380);
    auto* v = new QVBoxLayout(esquerda);
    v->setContentsMargins(0, 0, 0, 0);
    cxGridMaterial = new fw::TcxGrid(esquerda);
    cxGridMaterial->setObjectName(QStringLiteral("cxGridMaterial"));
    DTVMaterial = new fw::TcxGridDBTableView(cxGridMaterial);
    DTVMaterial->setObjectName(QStringLiteral("DTVMaterial"));
    DTVMaterial->setDataSource(DS_Material);
    DTVMaterial->setEditing(false);
    DTVMaterial->addColumn(QStringLiteral("Material"), QStringLiteral("NOME_MATERIAL"), 230);
    DTVMaterial->addColumn(QStringLiteral("Qtde"), QStringLiteral("QUANTIDADE_SOLICITACAO"), 70);
    DTVMaterial->addColumn(QStringLiteral("Und"), QStringLiteral("CODIGO_UNIDADE_MEDIDA"), 40);
    fw::TcxGridDBColumn* codigo = DTVMaterial->addColumn(QStringLiteral("Código"), QStringLiteral("CODIGO_MATERIAL"));
    codigo->Visible = false;
    DTVMaterial->columnsChanged();
    v->addWidget(cxGridMaterial, 1);

    auto* botoes = new QHBoxLayout;
    b_AdicionaSolicitacao = botaoIcone(esquerda, "b_AdicionaSolicitacao", QStringLiteral("Incluir Solicitação"),
                                       QStyle::SP_FileDialogNewFolder);
    b_ExcluiSolicitacao = botaoIcone(esquerda, "b_ExcluiSolicitacao", QStringLiteral("Excluir Solicitação"),
                                     QStyle::SP_TrashIcon);
    b_AdicionaParticipante = botaoIcone(esquerda, "b_AdicionaParticipante", QStringLiteral("Incluir Participante"),
                                        QStyle::SP_DialogYesButton);
    onClick(b_ExcluiSolicitacao, [this] { b_ExcluiSolicitacaoClick(); });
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
    v->addLayout(botoes);

    // Captions of the participants' header fields, beside their panels.
    auto* legendas = new QFrame(esquerda);
    legendas->setObjectName(QStringLiteral("pnlLegendas"));
    auto* lv = new QVBoxLayout(legendas);
    lv->setContentsMargins(4, 2, 4, 2);
    lv->setSpacing(2);
    for (const char* t : {"Local Entrega", "Prazo Entrega", "Validade", "Prazo Pagamento", "Moeda", "Frete por Conta",
                          "Valor Frete", "Observações", "Total", "Desconto", "Acréscimo", "Formato Envio"}) {
        auto* l = new QLabel(QString::fromUtf8(t), legendas);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lv->addWidget(l);
    }
    v->addWidget(legendas);
    h->addWidget(esquerda);

    // Participants area: one panel per participant, side by side.
    ScrollBox_Fornecedores = new QScrollArea(corpo);
    ScrollBox_Fornecedores->setObjectName(QStringLiteral("ScrollBox_Fornecedores"));
    ScrollBox_Fornecedores->setWidgetResizable(true);
    ScrollBox_Fornecedores->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnlFornecedores = new QWidget;
    pnlFornecedores->setObjectName(QStringLiteral("pnlFornecedores"));
    auto* hp = new QHBoxLayout(pnlFornecedores);
    hp->setContentsMargins(0, 0, 0, 0);
    hp->addStretch();
    ScrollBox_Fornecedores->setWidget(pnlFornecedores);
    h->addWidget(ScrollBox_Fornecedores, 1);

    // Lowest offer per item.
    cxGridValorIdeal = new fw::TcxGrid(corpo);
    cxGridValorIdeal->setObjectName(QStringLiteral("cxGridValorIdeal"));
    cxGridValorIdeal->setFixedWidth(110);
    DTVValorIdeal = new fw::TcxGridDBTableView(cxGridValorIdeal);
    DTVValorIdeal->setObjectName(QStringLiteral("DTVValorIdeal"));
    DTVValorIdeal->setDataSource(DS_Material);
    DTVValorIdeal->setEditing(false);
    DTVValorIdeal->addColumn(QStringLiteral("Valor Ideal"), QStringLiteral("MENOR_VALOR"), 100);
    h->addWidget(cxGridValorIdeal);

    area->layout()->addWidget(corpo);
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

double TF_CotacaoCompraDetalhe::idCotacao() const
{
    return campoLista("ID_COTACAO_COMPRA").toDouble();
}

void TF_CotacaoCompraDetalhe::habilita(QWidget* controle, bool permitido)
{
    static const char* const semTela[] = {"b_AdicionaSolicitacao", "b_AdicionaParticipante", "b_EnviarConvite",
                                          "b_vencedor", "b_FecharCotacao"};
    bool existe = true;
    for (const char* n : semTela)
        existe = existe && controle->objectName() != QLatin1String(n);
    controle->setProperty("permitido", permitido);
    controle->setEnabled(permitido && existe);
}

int TF_CotacaoCompraDetalhe::TotalFornecedores(bool AForcaAtualizacao)
{
    if (AForcaAtualizacao || totalFornecedores_ < 0) {
        Q_TotalFornecedores->close();
        Q_TotalFornecedores->paramByName(QStringLiteral("ano_processo")).setAsFloat(campoLista("ANO_PROCESSO").toDouble());
        Q_TotalFornecedores->paramByName(QStringLiteral("numero_processo"))
            .setAsFloat(campoLista("NUMERO_PROCESSO").toDouble());
        Q_TotalFornecedores->open();
        totalFornecedores_ = Q_TotalFornecedores->isEmpty()
            ? 0
            : int(Q_TotalFornecedores->fieldByName(QStringLiteral("total_fornecedor")).asInteger());
    }
    return totalFornecedores_;
}

bool TF_CotacaoCompraDetalhe::temVencedor()
{
    Q_ExisteVencedor->close();
    Q_ExisteVencedor->paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
    Q_ExisteVencedor->open();
    return !Q_ExisteVencedor->isEmpty();
}

bool TF_CotacaoCompraDetalhe::temOrdemCompra()
{
    Q_ExisteOrdemCompra->close();
    Q_ExisteOrdemCompra->paramByName(QStringLiteral("ano_processo")).setAsFloat(campoLista("ANO_PROCESSO").toDouble());
    Q_ExisteOrdemCompra->paramByName(QStringLiteral("numero_processo"))
        .setAsFloat(campoLista("NUMERO_PROCESSO").toDouble());
    Q_ExisteOrdemCompra->open();
    return !Q_ExisteOrdemCompra->isEmpty();
}

void TF_CotacaoCompraDetalhe::MontarAbrirQueryMaterial()
{
    FConsultandoMaterial = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{FConsultandoMaterial};

    const int n = TotalFornecedores(true);
    Q_Material->close();
    Q_Material->setSql(MontarSqlMaterial(n));
    Q_Material->paramByName(QStringLiteral("ano_processo")).setAsFloat(campoLista("ANO_PROCESSO").toDouble());
    Q_Material->paramByName(QStringLiteral("numero_processo")).setAsFloat(campoLista("NUMERO_PROCESSO").toDouble());
    if (n > 0) {
        Q_VerificaConversao->close();
        Q_VerificaConversao->paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
        Q_VerificaConversao->open();
        Q_Material->paramByName(QStringLiteral("converter"))
            .setAsString(Q_VerificaConversao->fieldByName(QStringLiteral("converter")).asString());
        Q_Material->paramByName(QStringLiteral("data_base")).setAsDateTime(campoLista("DATA_ABERTURA").toDateTime());
    }
    Q_Material->open();

    const QString dinheiro = QStringLiteral(",0.00");
    for (const char* c : {"MENOR_VALOR", "TOTAL_MENOR_VALOR", "VALOR_ULTIMA_COMPRA"})
        Q_Material->fieldByName(QString::fromLatin1(c)).setDisplayFormat(dinheiro);
    for (int k = 1; k <= n; ++k) {
        for (const char* c : {"VALOR_IMPOSTO", "PERCENTUAL_ICMS", "VALOR_TOTAL", "VALOR_ACRESCIMO", "VALOR_DESCONTO",
                              "VALOR_ICMS_ST", "VALOR_TOTAL_CONVERTIDO"})
            Q_Material->fieldByName(colunaFornecedor(QString::fromLatin1(c), k)).setDisplayFormat(dinheiro);
        Q_Material->fieldByName(colunaFornecedor(QStringLiteral("VALOR_UNITARIO"), k))
            .setDisplayFormat(QStringLiteral(",0.00000"));
    }

    // The food-safety mark: shown when the company enforces the rule and some item is tracked.
    const bool brc = Q_Parametros->active() && !Q_Parametros->isEmpty() &&
                     Q_Parametros->fieldByName(QStringLiteral("UTILIZA_NORMATIVA_BRC")).asInteger() == 1;
    if (brc && !Q_Material->isEmpty()) {
        FItensRastreados = int(Q_Material->fieldByName(QStringLiteral("ITENS_BRC_RASTREADO")).asInteger());
        Image_BRC->setVisible(FItensRastreados > 0);
    } else {
        FItensRastreados = -1;
        Image_BRC->setVisible(false);
    }
}

void TF_CotacaoCompraDetalhe::HabilitaDesabilitaBotaoVencedor()
{
    std::unique_ptr<db::Query> q = std::make_unique<db::Query>();
    q->setDatabaseName(kDataBase);
    q->setSql({QStringLiteral("SELECT /*PRG# 7131*/ COUNT(*) participantes, NVL(SUM(encerrada), 0) encerrados"),
               QStringLiteral("  FROM norva_mat.cotacao_compra_fornecedor WHERE id_cotacao_compra = :id_cotacao_compra")});
    q->paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
    q->open();
    const qlonglong i = q->fieldByName(QStringLiteral("participantes")).asInteger();
    const qlonglong c = q->fieldByName(QStringLiteral("encerrados")).asInteger();
    const bool todosEncerrados = i > 0 && c == i;
    habilita(b_vencedor, todosEncerrados);
    habilita(b_AdicionaSolicitacao, !todosEncerrados);
    habilita(b_ExcluiSolicitacao, !todosEncerrados);
}

void TF_CotacaoCompraDetalhe::AplicaEstagio()
{
    if (temOrdemCompra()) {
        estagio_ = QStringLiteral("Fechada");
        for (QWidget* w : std::initializer_list<QWidget*>{b_EnviarConvite, b_AdicionaParticipante, b_vencedor,
                                                          b_AdicionaSolicitacao, b_ExcluiSolicitacao})
            habilita(w, false);
        b_vencedor->setText(QStringLiteral("Limpar Venced&or"));
        b_FecharCotacao->setText(QStringLiteral("&Reabrir Compra"));
        habilita(b_FecharCotacao, true);
        habilita(b_Local, !NO_Update);
        lbl_OrdemCompra->setVisible(true);
        DBText_OrdemCompra->setVisible(true);
        DBCheckBox_Redespacho->setEnabled(false);
        return;
    }
    b_FecharCotacao->setText(QStringLiteral("&Fechar Compra"));
    DBCheckBox_Redespacho->setEnabled(!NO_Update);
    lbl_OrdemCompra->setVisible(false);
    DBText_OrdemCompra->setVisible(false);
    habilita(b_Local, !NO_Update);
    HabilitaDesabilitaBotaoVencedor();
    if (temVencedor()) {
        estagio_ = QStringLiteral("Vencedores");
        b_vencedor->setText(QStringLiteral("Limpar Venced&or"));
        habilita(b_vencedor, true);
        habilita(b_FecharCotacao, true);
        habilita(b_EnviarConvite, false);
        habilita(b_AdicionaParticipante, false);
    } else {
        estagio_ = QStringLiteral("Coletando");
        b_vencedor->setText(QStringLiteral("&Obter Vencedor"));
        habilita(b_FecharCotacao, false);
        habilita(b_EnviarConvite, true);
        habilita(b_AdicionaParticipante, true);
    }
}

void TF_CotacaoCompraDetalhe::atualizaDestino()
{
    const bool redespacho = DBCheckBox_Redespacho->isChecked();
    lbl_Destino->setVisible(redespacho);
    lbl_EmpresaDestino->setVisible(redespacho);
}

// ---- show, refresh, close -----------------------------------------------------------------

void TF_CotacaoCompraDetalhe::FormShow()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    TF_DetailGrid2::FormShow();
    FLoading->ExecutaLoading(this, QStringLiteral("Carregando dados. Por favor aguarde..."), Qt::white, 220);
    struct Esconde {
        fw::TF_Loading* l;
        ~Esconde() { l->hide(); }
    } esconde{FLoading};

    FInserindoFornecedor = false;
    FItensRastreados = -1;
    totalFornecedores_ = -1;

    std::unique_ptr<db::Query> func = std::make_unique<db::Query>();
    func->setDatabaseName(kDataBase);
    func->setSql({QStringLiteral("select /*PRG#7131*/ PERMITE_PRORROGAR_ENTR_VENC  from norva_rh.funcionario"),
                  QStringLiteral(" where USERNAME    = :USERNAME")});
    func->paramByName(QStringLiteral("USERNAME")).setAsString(fw::CurrentUser());
    func->open();
    v_permiteAlterar = func->isEmpty() ? 0 : int(func->fieldByName(QStringLiteral("PERMITE_PRORROGAR_ENTR_VENC")).asInteger());

    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(campoLista("CODIGO_EMPRESA").toDouble());
    Q_Parametros->open();

    lbl_EmpresaDestino->setText(lista_->nomeEmpresaSelecionada());
    atualizaDestino();
    MontarAbrirQueryMaterial();
    AplicaEstagio();
    ScrollBox_Fornecedores->horizontalScrollBar()->setValue(0);
}

void TF_CotacaoCompraDetalhe::B_LocalizaClick()
{
    FLoading->ExecutaLoading(this, QStringLiteral("Carregando dados. Por favor aguarde..."), Qt::white, 220);
    struct Esconde {
        fw::TF_Loading* l;
        ~Esconde() { l->hide(); }
    } esconde{FLoading};
    MontarAbrirQueryMaterial();
    AplicaEstagio();
}

bool TF_CotacaoCompraDetalhe::FormCloseQuery()
{
    return TF_DetailGrid2::FormCloseQuery();
}

void TF_CotacaoCompraDetalhe::FormClose()
{
    // The question on unsaved changes has been answered: whatever is still being typed goes.
    if (MainTable && (MainTable->state() == State::Edit || MainTable->state() == State::Insert))
        MainTable->cancel();
    Q_Material->close();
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
    ins.setSql({QStringLiteral("INSERT INTO norva_mat.cotacao_compra (id_cotacao_compra, ano_processo, numero_processo)"),
                QStringLiteral("VALUES (norva_mat.sq_cotacao_compra.NEXTVAL, :ano_processo, :numero_processo)")});
    ins.paramByName(QStringLiteral("ano_processo")).setAsFloat(ano);
    ins.paramByName(QStringLiteral("numero_processo")).setAsFloat(numero);
    ins.execSql();
    idCotacaoNova_ = ler();
}

void TF_CotacaoCompraDetalhe::Grava()
{
    idCotacaoNova_ = QVariant();
    TF_DetailGrid2::Grava();
    // The saved row learns its quotation, as the list would read it.
    if (!idCotacaoNova_.isNull() && MainTable && MainTable->active() && !MainTable->isEmpty()) {
        MainTable->edit();
        MainTable->fieldByName(QStringLiteral("ID_COTACAO_COMPRA")).setValue(idCotacaoNova_);
        MainTable->post();
        MainTable->commitUpdates();
    }
}

// ---- delivery place -----------------------------------------------------------------------

bool TF_CotacaoCompraDetalhe::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBEdit_LocalEntrega && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        if (b_Local->isEnabled())
            b_Local->click();
        return true;
    }
    return TF_DetailGrid2::eventFilter(watched, event);
}

QVariant TF_CotacaoCompraDetalhe::pesquisa(const QString& sql, int campoResultado, int campoPadrao)
{
    // The module-wide dialog when the module created it, else one of the editor's own.
    std::unique_ptr<fw::TF_PesquisaGlobal2> propria;
    fw::TF_PesquisaGlobal2* dialogo = fw::F_PesquisaGlobal2;
    if (!dialogo) {
        propria = std::make_unique<fw::TF_PesquisaGlobal2>(this);
        dialogo = propria.get();
    }
    return dialogo->Open(sql, campoResultado, campoPadrao, 1, fw::pgWordSearch);
}

void TF_CotacaoCompraDetalhe::b_LocalClick()
{
    const QVariant codigo =
        pesquisa(QStringLiteral("SELECT SEQUENCIAL_LOCAL_ENTREGA \"Código\", DESCRICAO_LOCAL \"Descrição\"\n"
                                "  FROM NORVA_MAT.LOCAL_ENTREGA"),
                 1, 2);
    if (codigo.isNull())
        return;
    db::Query* q = MainTable;
    if (q->state() == State::Browse)
        q->edit();
    q->fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).setValue(codigo);
    DBEdit_LocalEntregaExit();
}

void TF_CotacaoCompraDetalhe::DBEdit_LocalEntregaExit()
{
    db::Query* q = MainTable;
    if (!q || !q->active() || q->isEmpty())
        return;
    const db::Field& codigo = q->fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"));
    const QVariant descricao =
        codigo.isNull() ? QVariant()
                        : fw::LookupValue(QStringLiteral("NORVA_MAT.LOCAL_ENTREGA"), QStringLiteral("DESCRICAO_LOCAL"),
                                          QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"), codigo.value());
    if (descricao == q->fieldByName(QStringLiteral("DESCRICAO_LOCAL")).value())
        return;
    if (q->state() == State::Browse)
        q->edit();
    q->fieldByName(QStringLiteral("DESCRICAO_LOCAL")).setValue(descricao);
}

// ---- removing requests --------------------------------------------------------------------

void TF_CotacaoCompraDetalhe::recalculaTotaisFornecedores()
{
    const QString itens = QStringLiteral(
        "(SELECT NVL(SUM(cm.valor_total), 0) FROM norva_mat.cotacao_compra_material cm"
        " WHERE cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor)");
    db::Query q;
    q.setDatabaseName(kDataBase);
    q.setSql({QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.cotacao_compra_fornecedor cf"),
              QStringLiteral("   SET valor_total = ROUND(NVL(cf.valor_frete, 0) + %1").arg(itens),
              QStringLiteral("        + CASE WHEN cf.tipo_acrescimo = 'P' THEN NVL(cf.acrescimo, 0) / 100 * %1"
                             " ELSE NVL(cf.acrescimo, 0) END").arg(itens),
              QStringLiteral("        - CASE WHEN cf.tipo_desconto = 'P' THEN NVL(cf.desconto, 0) / 100 * %1"
                             " ELSE NVL(cf.desconto, 0) END, 2)").arg(itens),
              QStringLiteral(" WHERE cf.id_cotacao_compra = :id_cotacao_compra")});
    q.paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
    q.execSql();
}

void TF_CotacaoCompraDetalhe::b_ExcluiSolicitacaoClick()
{
    if (!Q_Material->active() || Q_Material->isEmpty())
        return;
    if (!fw::dialogs::confirm(QStringLiteral("Deseja excluir a solicitação?"), this))
        return;
    // Relocating the process reopens the list: unsaved header changes are saved first.
    if (MainTable->state() != State::Browse || MainTable->updatesPending()) {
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

    db::Connection& conexao = MainTable->connection();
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
        const double anoSolicitacao = texto.mid(0, 5).trimmed().toDouble(&okAno);
        const double numeroSolicitacao = texto.mid(6, 14).trimmed().toDouble(&okNumero);
        if (!okAno || !okNumero)
            throw fw::Error(QStringLiteral("Solicitação inválida: %1").arg(texto));

        Transacao t(conexao);
        db::Query q;
        q.setDatabaseName(kDataBase);
        q.setSql({QStringLiteral("UPDATE  /*PRG#7131*/ norva_mat.solicitacao_compra set ano_processo = null, numero_processo = null "),
                  QStringLiteral(" where ano_solicitacao = :ano_solicitacao and numero_solicitacao = :numero_solicitacao ")});
        q.paramByName(QStringLiteral("ano_solicitacao")).setAsFloat(anoSolicitacao);
        q.paramByName(QStringLiteral("numero_solicitacao")).setAsFloat(numeroSolicitacao);
        q.execSql();

        // The remaining requests decide the quantity each participant is asked for, in the unit
        // it quotes in; the prices stay and the totals follow the new quantity.
        const QString qtde = QStringLiteral(
            "ROUND((SELECT NVL(SUM(s.quantidade * NORVA_MAT.F_FATOR_CONVERSAO_COMPRA(s.codigo_material,"
            " s.codigo_unidade_medida)), 0) FROM norva_mat.solicitacao_compra s"
            " WHERE s.ano_processo = :ano_processo AND s.numero_processo = :numero_processo"
            " AND s.codigo_material = cm.codigo_material)"
            " / NORVA_MAT.F_FATOR_CONVERSAO_COMPRA(cm.codigo_material, cm.codigo_unidade_medida), 4)");
        db::Query u;
        u.setDatabaseName(kDataBase);
        u.setSql({
            QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.cotacao_compra_material cm"),
            QStringLiteral("   SET quantidade = %1, quantidade_compra = %1,").arg(qtde),
            QStringLiteral("       justificativa_quantidade = NULL, data_justificativa_qtd = NULL,"),
            QStringLiteral("       usuario_justificativa_qtd = NULL,"),
            QStringLiteral("       valor_total = ROUND(CASE WHEN cm.tipo_imposto = 'P'"),
            QStringLiteral("                                THEN %1 * NVL(cm.valor_unitario, 0) *").arg(qtde),
            QStringLiteral("                                     (NVL(cm.percentual_icms, 0) + NVL(cm.valor_imposto, 0)) / 100"),
            QStringLiteral("                                ELSE NVL(cm.percentual_icms, 0) + NVL(cm.valor_imposto, 0) END"),
            QStringLiteral("                           + %1 * NVL(cm.valor_unitario, 0) + NVL(cm.valor_icms_st, 0)").arg(qtde),
            QStringLiteral("                           - NVL(cm.valor_desconto, 0) + NVL(cm.valor_acrescimo, 0), 2)"),
            QStringLiteral(" WHERE cm.codigo_material = :codigo_material"),
            QStringLiteral("   AND cm.id_cotacao_compra_fornecedor IN (SELECT id_cotacao_compra_fornecedor"),
            QStringLiteral("         FROM norva_mat.cotacao_compra_fornecedor WHERE id_cotacao_compra = :id_cotacao_compra)"),
        });
        u.paramByName(QStringLiteral("ano_processo")).setAsFloat(ano);
        u.paramByName(QStringLiteral("numero_processo")).setAsFloat(numero);
        u.paramByName(QStringLiteral("codigo_material")).setAsFloat(material.toDouble());
        u.paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
        u.execSql();
        recalculaTotaisFornecedores();
        t.commit();
    } else {
        Transacao t(conexao);
        db::Query q;
        q.setDatabaseName(kDataBase);
        q.setSql({QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.solicitacao_compra set ano_processo = null, numero_processo = null "),
                  QStringLiteral(" where ano_processo = :ano_processo and numero_processo = :numero_processo and codigo_material = :codigo_material ")});
        q.paramByName(QStringLiteral("ano_processo")).setAsFloat(ano);
        q.paramByName(QStringLiteral("numero_processo")).setAsFloat(numero);
        q.paramByName(QStringLiteral("codigo_material")).setAsFloat(material.toDouble());
        q.execSql();
        db::Query d;
        d.setDatabaseName(kDataBase);
        d.setSql({QStringLiteral("DELETE /*PRG#7131*/ from norva_mat.cotacao_compra_material "),
                  QStringLiteral(" where codigo_material = :codigo_material"),
                  QStringLiteral("   and id_cotacao_compra_fornecedor in (select id_cotacao_compra_fornecedor"),
                  QStringLiteral("         from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = :id_cotacao_compra)")});
        d.paramByName(QStringLiteral("codigo_material")).setAsFloat(material.toDouble());
        d.paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(idCotacao());
        d.execSql();
        recalculaTotaisFornecedores();
        t.commit();
    }

    MontarAbrirQueryMaterial();
    if (Q_Material->isEmpty())
        FItensRastreados = -1;
    else
        Q_Material->locate(QStringLiteral("CODIGO_MATERIAL"), material);
    RelocalizaProcesso();
    AplicaEstagio();
}

void TF_CotacaoCompraDetalhe::RelocalizaProcesso()
{
    db::Query* lista = MainTable;
    const QVariant ano = campoLista("ANO_PROCESSO");
    const QVariant numero = campoLista("NUMERO_PROCESSO");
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
    if (!codigo.isNull())
        fw::AddToInList(kListaSituacao, codigo.toDouble());

    lista->disableControls();
    struct Libera {
        db::Query* q;
        ~Libera() { q->enableControls(); }
    } libera{lista};
    lista->close();
    lista->open();
    if (!lista->locate(QStringLiteral("NUMERO_PROCESSO;ANO_PROCESSO"), {numero, ano}))
        throw fw::Error(QStringLiteral("O processo %1/%2 não foi encontrado na lista. Feche a tela e localize-o novamente.")
                            .arg(ano.toString(), numero.toString()));
    lista->edit();
}

} // namespace norva::quotation
