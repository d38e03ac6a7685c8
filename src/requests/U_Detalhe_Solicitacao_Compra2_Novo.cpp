/*
 * Shows and edits one purchase request taken from the list form: every data-bound control reads
 * and writes the list's current row through its data source, and the form's own query holds only
 * that request's attachments. The constructor creates the attachments query and its data source,
 * then criaTela builds the buttons, a header, a "Geral" tab with stock and consumption figures and
 * a classification box, and an "Anexos" tab with a read-only grid. FormShow fills what the
 * bindings do not: date editability from configuration, looked-up names, the request type, the
 * figures, the priority, the company's editability, the classification's visibility and the form's
 * height. It then reopens the attachments for the request's year and number. Visualiza locks the
 * controls for viewing and runs the form modally, and FormClose posts a pending attachment edit
 * and re-enables the controls for the next showing.
 */
#include "requests/U_Detalhe_Solicitacao_Compra2_Novo.h"

#include "db/Query.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/DecimalFormat.h"
#include "framework/DesktopFiles.h"
#include "framework/PageKeys.h"
#include "framework/U_NORVA.h"
#include "requests/U_Solicitacao_Compra2_Novo.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace norva::requests {

// Column names of the figures query, in the order of figuras_ and of the captions in criaTela:
// entry i names both the label "lbl_" plus the name and the column calculaFiguras reads into it;
// entry 6, qtde_solicitacao_pendente, also decides whether the pending-requests button shows.
const char* const TF_Detalhe_Solicitacao_Compra2_Novo::kFiguras[9] = {
    "estoque_atual",           "estoque_minimo",   "estoque_maximo", "consumo_mes_atual", "consumo_mes_anterior",
    "consumo_medio_trimestral", "qtde_solicitacao_pendente", "oc_pendente", "preco_ultima_compra"};

namespace {

// Height of the classification box; FormShow takes it off the form's height whenever the box is
// hidden.
const int kAlturaClassificacao = 72;

// A bold navy label, at least 220 wide, for a name looked up from a code; preencheNomes sets its
// text and FormClose clears it.
QLabel* nomeLabel(QWidget* parent, const char* nome)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(nome));
    l->setStyleSheet(QStringLiteral("QLabel { color: navy; font-weight: bold; }"));
    l->setMinimumWidth(220);
    return l;
}

// A "..." search button; no click handler is connected to it here.
QToolButton* botaoPesquisa(QWidget* parent, const char* nome)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(QStringLiteral("..."));
    return b;
}

} // namespace

// The detail has no query of its own for the request: q_ is the list's query, so the form always
// shows the row the list has current. lista must not be null, since its members are read before
// the body runs.
TF_Detalhe_Solicitacao_Compra2_Novo::TF_Detalhe_Solicitacao_Compra2_Novo(QWidget* parent, TF_Solicitacao_Compra2_Novo* lista)
    : BaseForm(parent)
    , lista_(lista)
    , q_(lista->Q_Solicitacao_Compra)
{
    setObjectName(QStringLiteral("F_Detalhe_Solicitacao_Compra2_Novo"));
    setWindowTitle(QStringLiteral("Detalhe Solicitação de Compra"));
    // The parameters are only set in FormShow; until then the attachments query stays closed and
    // the grid shows nothing.
    Q_Anexos = fw::NewQuery(
        this, QStringLiteral("Q_Anexos"),
        {QStringLiteral("SELECT /*PRG #1597*/ ID_SOLICITACAO_COMPRA_ANEXOS, ANO_SOLICITACAO, NUMERO_SOLICITACAO, NOME_ARQUIVO,"),
         QStringLiteral("       OBSERVACAO, ANEXO, ENVIAR_FORNECEDOR, USUARIO, DATA"),
         QStringLiteral("  FROM norva_mat.solicitacao_compra_anexos"),
         QStringLiteral(" WHERE ano_solicitacao = :ano_solicitacao AND numero_solicitacao = :numero_solicitacao"),
         QStringLiteral(" ORDER BY ID_SOLICITACAO_COMPRA_ANEXOS")});
    DS_Anexos = new fw::TDataSource(this, Q_Anexos);
    DS_Anexos->setObjectName(QStringLiteral("DS_Anexos"));
    // Must run after DS_Anexos exists, because the attachments grid is bound to it while the tabs
    // are built.
    criaTela();
}

TF_Detalhe_Solicitacao_Compra2_Novo::~TF_Detalhe_Solicitacao_Compra2_Novo() = default;

void TF_Detalhe_Solicitacao_Compra2_Novo::criaTela()
{
    // Only Sair gets a click handler in this file; Novo and Grava have none here.
    B_Novo_ = addButton("B_Novo", QStringLiteral("&Novo"), QStringLiteral("Nova solicitação"), Glyph::New);
    B_Grava_ = addButton("B_Grava", QStringLiteral("&Grava"), QStringLiteral("Grava"), Glyph::Save);
    B_Sair_ = addButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Sair"), Glyph::Exit);
    onClick(B_Sair_, [this] { close(); });
    EscapeButton = B_Sair_;
    fw::TDataSource* ds = lista_->DSQ_Solicitacao_Compra;

    auto* area = ClientArea();
    auto* v = new QVBoxLayout(area);
    v->setContentsMargins(6, 6, 6, 6);
    // Creates an edit bound to field campo of the list's data source; a width of zero leaves the
    // size to the layout, as the name fields use.
    auto edit = [&](QWidget* pai, const char* nome, const char* campo, int largura) {
        auto* e = new fw::TDBEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(ds);
        e->setDataField(QString::fromLatin1(campo));
        if (largura)
            e->setFixedWidth(largura);
        return e;
    };

    // Header.
    auto* cab = new QWidget(area);
    cab->setObjectName(QStringLiteral("pnlCabecalho"));
    auto* hc = new QGridLayout(cab);
    hc->addWidget(new QLabel(QStringLiteral("Data"), cab), 0, 0);
    // Kept in a member because FormShow changes its read-only state and colour on every showing.
    data_ = edit(cab, "edtData", "DATA", 100);
    hc->addWidget(data_, 1, 0);
    hc->addWidget(new QLabel(QStringLiteral("Solicitação"), cab), 0, 1);
    auto* sol = new QHBoxLayout;
    auto* numero = edit(cab, "edtNumeroSolicitacao", "NUMERO_SOLICITACAO", 80);
    auto* ano = edit(cab, "edtAnoSolicitacao", "ANO_SOLICITACAO", 50);
    // Number and year identify the request and are the keys of the attachments query, so they are
    // shown but cannot be typed.
    numero->setReadOnly(true);
    ano->setReadOnly(true);
    sol->addWidget(numero);
    sol->addWidget(ano);
    hc->addLayout(sol, 1, 1);
    hc->addWidget(new QLabel(QStringLiteral("Empresa"), cab), 0, 2);
    auto* emp = new QHBoxLayout;
    empresa_ = edit(cab, "edtEmpresa", "CODIGO_EMPRESA", 50);
    pesqEmpresa_ = botaoPesquisa(cab, "btnEmpresa");
    nomeEmpresa_ = nomeLabel(cab, "lblNomeEmpresa");
    emp->addWidget(empresa_);
    emp->addWidget(pesqEmpresa_);
    emp->addWidget(nomeEmpresa_, 1);
    hc->addLayout(emp, 1, 2);
    auto* tipo = new QGroupBox(QStringLiteral("Tipo Solicitação"), cab);
    tipo->setObjectName(QStringLiteral("rgTipo"));
    // The type box and its two radios have no data binding: FormShow checks them from the row's
    // TIPO, 1 for Estoque and 2 for Aplicação Direta.
    tipo_ = tipo;
    auto* ht = new QHBoxLayout(tipo);
    estoque_ = new QRadioButton(QStringLiteral("Estoque"), tipo);
    estoque_->setObjectName(QStringLiteral("rbEstoque"));
    aplicacao_ = new QRadioButton(QStringLiteral("Aplicação Direta"), tipo);
    aplicacao_->setObjectName(QStringLiteral("rbAplicacaoDireta"));
    ht->addWidget(estoque_);
    ht->addWidget(aplicacao_);
    hc->addWidget(tipo, 0, 3, 2, 1);
    v->addWidget(cab);

    paginas_ = new QTabWidget(area);
    paginas_->setObjectName(QStringLiteral("pgcDetalhe"));
    v->addWidget(paginas_, 1);

    // "Geral".
    auto* geral = new QWidget;
    geral->setObjectName(QStringLiteral("tsGeral"));
    auto* vg = new QVBoxLayout(geral);
    auto* g = new QGridLayout;
    int linha = 0;
    // Puts a right-aligned caption in column 0 of the current row without advancing linha; the
    // row's contents advance it.
    auto rotulo = [&](const QString& texto) {
        auto* l = new QLabel(texto, geral);
        g->addWidget(l, linha, 0, Qt::AlignRight);
        return l;
    };
    // Lays out one code row: caption, code edit 80 wide, an optional search button, and either a
    // name label taking the spare width or a stretch. It advances linha and returns the edit so
    // the caller can adjust it.
    auto linhaCodigo = [&](const QString& texto, const char* nomeEdit, const char* campo, const char* nomeBotao,
                           QLabel* nome) {
        rotulo(texto);
        auto* h = new QHBoxLayout;
        auto* e = edit(geral, nomeEdit, campo, 80);
        h->addWidget(e);
        if (nomeBotao)
            h->addWidget(botaoPesquisa(geral, nomeBotao));
        if (nome)
            h->addWidget(nome, 1);
        else
            h->addStretch();
        g->addLayout(h, linha++, 1);
        return e;
    };
    nomeAlmoxarifado_ = nomeLabel(geral, "lblNomeAlmoxarifado");
    linhaCodigo(QStringLiteral("Almoxarifado"), "edtAlmoxarifado", "CODIGO_ALMOXARIFADO", "btnAlmoxarifado", nomeAlmoxarifado_);
    {
        rotulo(QStringLiteral("Material"));
        auto* h = new QHBoxLayout;
        h->addWidget(edit(geral, "edtMaterial", "CODIGO_MATERIAL", 80));
        h->addWidget(botaoPesquisa(geral, "btnMaterial"));
        // The material's name is the row's own MATERIAL field, not a lookup, so it only changes
        // when the list's row does.
        auto* nome = edit(geral, "edtNomeMaterial", "MATERIAL", 0);
        nome->setReadOnly(true);
        h->addWidget(nome, 1);
        g->addLayout(h, linha++, 1);
    }
    {
        rotulo(QStringLiteral("Familia"));
        auto* h = new QHBoxLayout;
        auto* fam = edit(geral, "edtFamilia", "FAMILIA", 0);
        fam->setReadOnly(true);
        h->addWidget(fam, 1);
        h->addWidget(new QLabel(QStringLiteral("Grupo"), geral));
        auto* grp = edit(geral, "edtGrupo", "GRUPO", 0);
        grp->setReadOnly(true);
        h->addWidget(grp, 1);
        g->addLayout(h, linha++, 1);
    }
    {
        rotulo(QStringLiteral("Observação"));
        auto* m = new fw::TDBMemo(geral);
        m->setObjectName(QStringLiteral("memObservacao"));
        m->setDataSource(ds);
        m->setDataField(QStringLiteral("OBSERVACAO"));
        m->setFixedHeight(48);
        g->addWidget(m, linha++, 1);
    }
    {
        rotulo(QStringLiteral("Marca"));
        auto* h = new QHBoxLayout;
        h->addWidget(edit(geral, "edtMarca", "MARCA", 200));
        h->addWidget(new QLabel(QStringLiteral("Qtde"), geral));
        h->addWidget(edit(geral, "edtQuantidade", "QUANTIDADE", 90));
        auto* und = edit(geral, "edtUnidade", "UNIDADE_MEDIDA", 120);
        und->setReadOnly(true);
        h->addWidget(und);
        h->addWidget(new QLabel(QStringLiteral("Prev. Entrega"), geral));
        h->addWidget(edit(geral, "edtPrevisaoEntrega", "PREVISAO_ENTREGA", 100));
        h->addStretch();
        g->addLayout(h, linha++, 1);
    }
    nomeFuncionario_ = nomeLabel(geral, "lblNomeFuncionario");
    {
        auto* e = linhaCodigo(QStringLiteral("Solicitante"), "edtFuncionario", "CODIGO_FUNCIONARIO", "btnFuncionario",
                              nomeFuncionario_);
        // The requester cannot be typed; the edit takes the Button colour so it reads as fixed
        // text rather than a field.
        e->setReadOnly(true);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Button));
        e->setPalette(p);
    }
    nomeOrdemServico_ = nomeLabel(geral, "lblOrdemServico");
    linhaCodigo(QStringLiteral("Ordem Serviço"), "edtOrdemServico", "SEQUENCIAL_ORDEM_SERVICO", "btnOrdemServico",
                nomeOrdemServico_);
    {
        rotulo(QStringLiteral("Uso Interno"));
        auto* m = new fw::TDBMemo(geral);
        m->setObjectName(QStringLiteral("memUsoInterno"));
        m->setDataSource(ds);
        m->setDataField(QStringLiteral("USO_INTERNO"));
        m->setFixedHeight(40);
        g->addWidget(m, linha++, 1);
    }
    // No data source is set on this check box; FormShow checks it when the row's PRIORIDADE is 1.
    prioridade_ = new fw::TDBCheckBox(geral);
    prioridade_->setObjectName(QStringLiteral("ckbPrioridade"));
    prioridade_->setText(QStringLiteral("Prioridade Compra?"));
    g->addWidget(prioridade_, linha++, 1);
    vg->addLayout(g);

    // Figures: stock, consumption, purchases.
    auto* caixas = new QHBoxLayout;
    // Captions in the order of kFiguras. The loop below builds three boxes of three with i = c * 3
    // + r: box 0 holds stock (0 to 2), box 1 consumption (3 to 5), box 2 pending quantities and
    // last price (6 to 8). For example c = 2, r = 0 gives i = 6, pending requests.
    const char* const legendas[9] = {"Atual", "Mínimo", "Máximo", "Mês atual", "Mês anterior", "Consumo Médio",
                                     "Solicitações Pendentes", "Ordens Pendentes", "Preço da última compra"};
    for (int c = 0; c < 3; ++c) {
        auto* box = new QGroupBox(geral);
        auto* bl = new QGridLayout(box);
        for (int r = 0; r < 3; ++r) {
            const int i = c * 3 + r;
            bl->addWidget(new QLabel(QString::fromUtf8(legendas[i]), box), r, 0);
            figuras_[i] = new QLabel(box);
            figuras_[i]->setObjectName(QStringLiteral("lbl_") + QString::fromLatin1(kFiguras[i]));
            figuras_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            figuras_[i]->setMinimumWidth(90);
            bl->addWidget(figuras_[i], r, 1);
        }
        // The pending-requests button goes only into the third box, row 0, beside figure 6;
        // calculaFiguras hides it when that figure is zero.
        if (c == 2) {
            pendentes_ = new QToolButton(box);
            pendentes_->setObjectName(QStringLiteral("btnSolicitacoesPendentes"));
            pendentes_->setText(QStringLiteral("..."));
            bl->addWidget(pendentes_, 0, 2);
        }
        caixas->addWidget(box);
    }
    vg->addLayout(caixas);

    classificacao_ = new QGroupBox(QStringLiteral("Classificação Consumo"), geral);
    classificacao_->setObjectName(QStringLiteral("grpClassificacaoConsumo"));
    classificacao_->setFixedHeight(kAlturaClassificacao);
    auto* cl = new QGridLayout(classificacao_);
    cl->setContentsMargins(6, 2, 6, 2);
    rotuloEmpenho_ = new QLabel(QStringLiteral("Empenho"), classificacao_);
    rotuloEmpenho_->setObjectName(QStringLiteral("lblEmpenho"));
    nomeEmpenho_ = nomeLabel(classificacao_, "lblNomeEmpenho");
    nomeObjetoCusto_ = nomeLabel(classificacao_, "lblNomeObjetoCusto");
    // Fills row r of the classification box: legend, code edit 90 wide, search button, name label,
    // in columns 0 to 3; column 3 is given the stretch below.
    auto classe = [&](int r, QLabel* legenda, const char* nomeEdit, const char* campo, const char* botao, QLabel* nome) {
        cl->addWidget(legenda, r, 0);
        cl->addWidget(edit(classificacao_, nomeEdit, campo, 90), r, 1);
        cl->addWidget(botaoPesquisa(classificacao_, botao), r, 2);
        cl->addWidget(nome, r, 3);
    };
    // The row 0 legend is kept in rotuloEmpenho_ because FormShow relabels it "Conta Contábil"
    // under a unified chart of accounts.
    classe(0, rotuloEmpenho_, "edtEmpenho", "CODIGO_EMPENHO", "btnEmpenho", nomeEmpenho_);
    classe(1, new QLabel(QStringLiteral("Objeto Custo"), classificacao_), "edtObjetoCusto",
           "CODIGO_OBJETO_CUSTO_ORCAMENTO", "btnObjetoCusto", nomeObjetoCusto_);
    cl->setColumnStretch(3, 1);
    vg->addWidget(classificacao_);
    vg->addStretch();
    paginas_->addTab(geral, QStringLiteral("Geral"));

    // "Anexos".
    auto* anexos = new QWidget;
    anexos->setObjectName(QStringLiteral("tsAnexos"));
    auto* va = new QVBoxLayout(anexos);
    auto* barra = new QHBoxLayout;
    auto botao = [&](const char* nome, const QString& dica, Glyph gl) {
        auto* b = new QToolButton(anexos);
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolTip(dica);
        b->setIcon(glyph(gl));
        barra->addWidget(b);
        return b;
    };
    adicionaAnexo_ = botao("btnAdicionaAnexo", QStringLiteral("Adiciona Anexo"), Glyph::New);
    excluiAnexo_ = botao("btnExcluiAnexo", QStringLiteral("Exclui Anexo"), Glyph::Delete);
    visualizaAnexo_ = botao("btnVisualizarAnexo", QStringLiteral("Visualizar Anexo"), Glyph::View);
    // Only the view button gets a handler here; the add and delete buttons are left without one.
    onClick(visualizaAnexo_, [this] { VisualizarAnexo(); });
    barra->addStretch();
    va->addLayout(barra);
    gridAnexos_ = new fw::TcxGrid(anexos);
    gridAnexos_->setObjectName(QStringLiteral("cxGridAnexos"));
    dtvAnexos_ = new fw::TcxGridDBTableView(gridAnexos_);
    dtvAnexos_->setObjectName(QStringLiteral("DTVAnexos"));
    dtvAnexos_->setDataSource(DS_Anexos);
    // Rows are not edited in the grid; the ENVIAR_FORNECEDOR column is drawn as a check box.
    dtvAnexos_->setEditing(false);
    dtvAnexos_->addColumn(QStringLiteral("Descrição"), QStringLiteral("OBSERVACAO"), 260);
    dtvAnexos_->addColumn(QStringLiteral("Nome Arquivo"), QStringLiteral("NOME_ARQUIVO"), 200);
    fw::TcxGridDBColumn* envia =
        dtvAnexos_->addColumn(QStringLiteral("Envia p/ Fornecedor"), QStringLiteral("ENVIAR_FORNECEDOR"), 120);
    envia->kind = fw::TcxGridDBColumn::Kind::CheckBox;
    dtvAnexos_->addColumn(QStringLiteral("Usuário"), QStringLiteral("USUARIO"), 110);
    dtvAnexos_->addColumn(QStringLiteral("Data"), QStringLiteral("DATA"), 90);
    dtvAnexos_->columnsChanged();
    dtvAnexos_->OnDblClick = [this] { VisualizarAnexo(); };
    // Enter on an attachment opens it, as a double click does; the menu key and a right click
    // offer the same.
    auto* menuAnexos = new QMenu(this);
    menuAnexos->setObjectName(QStringLiteral("PopupMenuAnexos"));
    auto* visualizar = menuAnexos->addAction(QStringLiteral("Visualiza Anexo"));
    visualizar->setObjectName(QStringLiteral("VisualizarAnexo1"));
    visualizar->setShortcut(QKeySequence(Qt::Key_Return));
    // The action clicks the view button instead of calling VisualizarAnexo, so it respects that
    // button's state: QAbstractButton::click does nothing while the button is disabled.
    connect(visualizar, &QAction::triggered, this, [this] { visualizaAnexo_->click(); });
    attachPopupMenu(dtvAnexos_, menuAnexos);
    va->addWidget(gridAnexos_, 1);
    paginas_->addTab(anexos, QStringLiteral("Anexos"));
    fw::bindPageKeys(this, paginas_->tabBar());

    // Fixed at 900 by kAltura; FormShow may lower the height when the classification box is
    // hidden.
    setFixedSize(900, kAltura);
}

QVariant TF_Detalhe_Solicitacao_Compra2_Novo::campo(const char* nome) const
{
    if (!q_->active() || q_->isEmpty())
        return {};
    return q_->fieldByName(QString::fromLatin1(nome)).value();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::Visualiza()
{
    // Makes every control non-editable first and then re-enables only what viewing needs; Novo and
    // Grava are hidden and exec shows the form modally. FormClose undoes the locking.
    fw::SetControlsEditable(ClientArea(), false);
    B_Novo_->hide();
    B_Grava_->hide();
    B_Sair_->setEnabled(true);
    visualizaAnexo_->setEnabled(true);
    // Any attachment may be chosen and opened: the grid scrolls and selects, edits nothing.
    gridAnexos_->setEnabled(true);
    // Attachments can be opened but neither added nor deleted while viewing.
    adicionaAnexo_->setEnabled(false);
    excluiAnexo_->setEnabled(false);
    prioridade_->setEnabled(false);
    // Memos stay enabled but read-only, so long texts can still be scrolled and selected.
    for (auto* memo : findChildren<fw::TDBMemo*>()) {
        memo->setEnabled(true);
        memo->setReadOnly(true);
    }
    tipo_->setEnabled(true);
    estoque_->setEnabled(true);
    aplicacao_->setEnabled(true);
    // The radios stay enabled so they draw with full contrast, but they ignore the mouse and take
    // no focus, so the shown type cannot be changed.
    for (QRadioButton* r : {estoque_, aplicacao_})
    {
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->setFocusPolicy(Qt::NoFocus);
    }
    exec();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::FormShow()
{
    paginas_->setCurrentIndex(0);

    // With DATA_SOLICITACAO_COMPRA at 0 the date is fixed: read-only and light grey. Otherwise the
    // date keeps any read-only state it already has, because the new state is ORed with the
    // current one.
    const bool dataFixa = fw::ConfigValue(QStringLiteral("DATA_SOLICITACAO_COMPRA")).toInt() == 0;
    data_->setReadOnly(dataFixa || data_->isReadOnly());
    QPalette pd = data_->palette();
    pd.setColor(QPalette::Base, dataFixa ? QColor(Qt::lightGray) : palette().color(QPalette::Base));
    data_->setPalette(pd);
    // The colour is also recorded by name in the "cor" property, matching the palette just set.
    data_->setProperty("cor", dataFixa ? QStringLiteral("clSilver") : QStringLiteral("clWindow"));

    preencheNomes();

    // TIPO 1 checks Estoque, 2 checks Aplicação Direta; any other value, including the 0 of a
    // missing row, leaves both unchecked.
    const int tipo = campo("TIPO").toInt();
    estoque_->setChecked(tipo == 1);
    aplicacao_->setChecked(tipo == 2);
    // The type can only be changed while the list's situacao is "N"; otherwise both radios are
    // disabled.
    if (lista_->situacao != QLatin1String("N")) {
        estoque_->setEnabled(false);
        aplicacao_->setEnabled(false);
    }

    calculaFiguras();
    prioridade_->setChecked(campo("PRIORIDADE").toInt() == 1);

    // The company and its search button are enabled only when utiliza_replicacao_dados is 1; the
    // "cor" property follows the same choice.
    const bool replicacao = fw::ConfigValue(QStringLiteral("utiliza_replicacao_dados")).toInt() == 1;
    empresa_->setEnabled(replicacao);
    pesqEmpresa_->setEnabled(replicacao);
    empresa_->setProperty("cor", replicacao ? QStringLiteral("clWindow") : QStringLiteral("clMenu"));

    // Under a unified chart of accounts the classification box applies only to direct application
    // (tipo 2). For any other type it is hidden and the form is made kAlturaClassificacao, 72,
    // shorter, so kAltura becomes kAltura - 72.
    plano_contas_unificado = fw::ConfigValue(QStringLiteral("plano_contas_unificado")).toInt();
    int altura = kAltura;
    if (plano_contas_unificado == 1) {
        rotuloEmpenho_->setText(QStringLiteral("Conta Contábil"));
        const bool direta = tipo == 2;
        classificacao_->setVisible(direta);
        if (!direta)
            altura -= kAlturaClassificacao;
    } else {
        rotuloEmpenho_->setText(QStringLiteral("Empenho"));
        classificacao_->setVisible(true);
    }
    // The height is recomputed from kAltura on every showing, so a reduction from an earlier
    // showing is undone when the box is visible again.
    setFixedHeight(altura);

    // Closed before the parameters change and reopened, so moving to another request reloads its
    // attachments; with no current row both keys are 0.
    Q_Anexos->close();
    Q_Anexos->paramByName(QStringLiteral("ano_solicitacao")).setAsFloat(campo("ANO_SOLICITACAO").toDouble());
    Q_Anexos->paramByName(QStringLiteral("numero_solicitacao")).setAsFloat(campo("NUMERO_SOLICITACAO").toDouble());
    Q_Anexos->open();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::preencheNomes()
{
    // Leaves the label empty when the code is null or zero; otherwise it shows the value of coluna
    // in tabela where chave equals the code.
    auto nome = [this](QLabel* l, const char* codigoCampo, const char* tabela, const char* coluna, const char* chave) {
        const QVariant codigo = campo(codigoCampo);
        l->setText(codigo.isNull() || codigo.toDouble() == 0
                       ? QString()
                       : fw::LookupValue(QString::fromLatin1(tabela), QString::fromLatin1(coluna),
                                         QString::fromLatin1(chave), codigo)
                             .toString());
    };
    nome(nomeEmpresa_, "CODIGO_EMPRESA", "NORVA_FIS.EMPRESA", "Razao_social", "Codigo_Empresa");
    nome(nomeObjetoCusto_, "CODIGO_OBJETO_CUSTO_ORCAMENTO", "NORVA_GER.OBJETO_CUSTO", "descricao", "codigo_objeto_custo");
    nome(nomeEmpenho_, "CODIGO_EMPENHO", "NORVA_GER.EMPENHO", "descricao", "codigo_empenho");
    nome(nomeFuncionario_, "CODIGO_FUNCIONARIO", "NORVA_RH.FUNCIONARIO", "nome", "codigo_funcionario");
    const QVariant os = campo("SEQUENCIAL_ORDEM_SERVICO");
    // The service order's name comes from the row's DESCRICAO_ORDEM_SERVICO field rather than a
    // lookup, and is blank for a null or zero sequence.
    nomeOrdemServico_->setText(os.isNull() || os.toDouble() == 0 ? QString() : campo("DESCRICAO_ORDEM_SERVICO").toString());
    const QVariant alm = campo("CODIGO_ALMOXARIFADO");
    // Unlike the other names, the warehouse is blank only for a null code: a code of 0 is still
    // looked up in V_ALMOXARIFADO.
    nomeAlmoxarifado_->setText(alm.isNull() ? QString()
                                            : fw::LookupValue(QStringLiteral("NORVA_MAT.V_ALMOXARIFADO"),
                                                              QStringLiteral("NOME"),
                                                              QStringLiteral("CODIGO_ALMOXARIFADO"), alm)
                                                  .toString());
}

void TF_Detalhe_Solicitacao_Compra2_Novo::calculaFiguras()
{
    // All nine figures start at zero and stay so when the row has no material or the query returns
    // no row.
    double valores[9] = {};
    const QVariant material = campo("CODIGO_MATERIAL");
    // Recorded even when the material is null, which stores 0.
    current_material = material.toInt();
    if (!material.isNull()) {
        // The query has no parent; the unique_ptr deletes it when this block ends.
        std::unique_ptr<db::Query> q(fw::NewQuery(
            nullptr, QStringLiteral("Q_Figuras"),
            {QStringLiteral("SELECT /*PRG #1597*/"),
             QStringLiteral("  norva_mat.estoque_atual_almoxarifado(m.codigo_material,"),
             QStringLiteral("     decode(:codigo_almoxarifado, 0, nvl(e.codigo_almoxarifado, m.codigo_almoxarifado), :codigo_almoxarifado), sysdate) estoque_atual,"),
             QStringLiteral("  nvl(e.estoque_minimo, m.estoque_minimo) estoque_minimo,"),
             QStringLiteral("  nvl(e.estoque_maximo, m.estoque_maximo) estoque_maximo,"),
             QStringLiteral("  norva_mat.saidas(m.codigo_material, trunc(sysdate, 'MM'), sysdate, a.codigo_empresa) consumo_mes_atual,"),
             QStringLiteral("  norva_mat.saidas(m.codigo_material, add_months(trunc(sysdate, 'MM'), -1), trunc(sysdate, 'MM') - 1,"),
             QStringLiteral("     a.codigo_empresa) consumo_mes_anterior,"),
             QStringLiteral("  nvl(norva_mat.pkg_solicitacao_compra.consumo_medio_trimestre(m.codigo_material, :data_solicitacao,"),
             QStringLiteral("     a.codigo_empresa), 0) consumo_medio_trimestral,"),
             QStringLiteral("  nvl(norva_mat.pkg_solicitacao_compra.quantidade_solicitacao(m.codigo_material,"),
             QStringLiteral("     decode(:codigo_almoxarifado, 0, nvl(e.codigo_almoxarifado, m.codigo_almoxarifado), :codigo_almoxarifado),"),
             QStringLiteral("     :codigo_empresa, :data_solicitacao, :ano_solicitacao, :numero_solicitacao), 0) qtde_solicitacao_pendente,"),
             QStringLiteral("  nvl(norva_mat.pkg_ordem_compra.quantidade_pendente(m.codigo_material, :codigo_empresa), 0) oc_pendente,"),
             QStringLiteral("  nvl(norva_mat.pkg_solicitacao_compra.valor_ultima_compra(m.codigo_material, :data_solicitacao,"),
             QStringLiteral("     :codigo_empresa), 0) preco_ultima_compra"),
             QStringLiteral("  FROM norva_mat.material m"),
             QStringLiteral("  LEFT JOIN norva_mat.estoque e ON e.codigo_material = m.codigo_material"),
             QStringLiteral("  JOIN norva_mat.almoxarifado a ON a.codigo_almoxarifado = m.codigo_almoxarifado"),
             QStringLiteral(" WHERE m.codigo_material = :codigo_material"),
             QStringLiteral("   AND nvl(e.codigo_almoxarifado, m.codigo_almoxarifado) ="),
             QStringLiteral("       decode(:codigo_almoxarifado, 0, m.codigo_almoxarifado, :codigo_almoxarifado)"),
             QStringLiteral("   AND e.ativo = 1")}));
        // A warehouse of 0, or the 0 of a null field, makes the statement's decode use the stock
        // row's warehouse or the material's own. The WHERE clause then keeps only stock in the
        // material's own warehouse.
        q->paramByName(QStringLiteral("codigo_almoxarifado")).setAsFloat(campo("CODIGO_ALMOXARIFADO").toDouble());
        q->paramByName(QStringLiteral("codigo_material")).setAsFloat(material.toDouble());
        q->paramByName(QStringLiteral("data_solicitacao")).setAsDateTime(QDateTime(campo("DATA").toDate(), QTime()));
        q->paramByName(QStringLiteral("codigo_empresa")).setAsFloat(campo("CODIGO_EMPRESA").toDouble());
        q->paramByName(QStringLiteral("ano_solicitacao")).setAsFloat(campo("ANO_SOLICITACAO").toDouble());
        q->paramByName(QStringLiteral("numero_solicitacao")).setAsFloat(campo("NUMERO_SOLICITACAO").toDouble());
        q->open();
        // No active stock row: no row, and the figures stay at zero.
        if (!q->isEmpty())
            for (int i = 0; i < 9; ++i)
                valores[i] = q->fieldByName(QString::fromLatin1(kFiguras[i])).asFloat();
    }
    // Each figure is shown with the "###,##0.00" mask, two decimals with grouping, so 1234.5 shows
    // as 1,234.50 or 1.234,50 depending on the separators used.
    for (int i = 0; i < 9; ++i)
        figuras_[i]->setText(fw::formatDecimal(fw::Decimal::fromDouble(valores[i]), QStringLiteral("###,##0.00")));
    // The button is hidden when figure 6 is shown as zero under either decimal separator, "0,00"
    // or "0.00"; the formatted text is compared, so any value that formats as zero hides it.
    const QString pendente = figuras_[6]->text();
    pendentes_->setVisible(pendente != QLatin1String("0,00") && pendente != QLatin1String("0.00"));
}

void TF_Detalhe_Solicitacao_Compra2_Novo::VisualizarAnexo()
{
    // Does nothing unless a current attachment row exists.
    if (!Q_Anexos->active() || Q_Anexos->isEmpty() || Q_Anexos->recNo() < 0)
        return;
    // Hands the stored file name and the attachment's bytes to openCopy.
    fw::desktop::openCopy(Q_Anexos->fieldByName(QStringLiteral("NOME_ARQUIVO")).asString(),
                          Q_Anexos->fieldByName(QStringLiteral("ANEXO")).asBytes());
}

void TF_Detalhe_Solicitacao_Compra2_Novo::FormClose()
{
    // An attachment row still being edited is posted before the form closes.
    if (Q_Anexos->active() && Q_Anexos->state() == db::Query::State::Edit)
        Q_Anexos->post();
    // Only these four names are cleared; the warehouse and service order labels are rewritten by
    // the next FormShow's preencheNomes.
    for (QLabel* l : {nomeEmpresa_, nomeObjetoCusto_, nomeEmpenho_, nomeFuncionario_})
        l->clear();
    // Ready for its next showing: every control enabled again.
    fw::SetControlsEditable(ClientArea(), true);
    // Gives the type radios back the mouse and focus taken away by Visualiza.
    for (QRadioButton* r : {estoque_, aplicacao_}) {
        r->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        r->setFocusPolicy(Qt::StrongFocus);
    }
    B_Sair_->setEnabled(true);
    B_Novo_->setEnabled(true);
}

} // namespace norva::requests
