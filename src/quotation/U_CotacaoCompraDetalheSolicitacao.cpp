/*
 * Lets the buyer attach pending purchase requests to the quotation's process. Q_Familia_Grupo
 * lists the family/group pairs that have pending requests, and its afterScroll reopens
 * Q_Solicitacao_Pendente for the current pair. Both lists use the company combo and the type and
 * contract boxes. Adiciona copies the selected rows into Linha values, and adicionaLinha checks
 * each one: BRC tracking and, when enabled, approval-rule consistency. It then uses one
 * transaction per request to attach it only if still unheld, generate the quotation item and
 * invite contract suppliers. The dialog stays open after a run, and the lists and the editor's
 * queries are reopened even when the run stops.
 */
#include "quotation/U_CotacaoCompraDetalheSolicitacao.h"

#include "db/Query.h"
#include "db/ScopeExit.h"
#include "db/TransactionScope.h"
#include "framework/FormHooks.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "framework/TitleClick.h"
#include "framework/U_Loading.h"
#include "framework/U_NORVA.h"
#include "framework/WaitCursor.h"
#include "quotation/U_CotacaoCompraDetalhe.h"
#include "quotation/U_HomologacaoBRC.h"
#include "requests/U_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requests/U_Solicitacao_Compra2_Novo.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace norva::quotation {

namespace {

// The same blue marks the contract box's label and the rows of requests with a contract.
const QColor kCorContrato = Qt::blue;

// Condition set P: approved, open requests of form 1 that no process holds, of the chosen
// company (0: every permitted one).
const QStringList kPendente = {
    QStringLiteral("           S.ANO_PROCESSO IS NULL AND S.NUMERO_PROCESSO IS NULL"),
    QStringLiteral("       AND S.FORMA = 1 AND S.APROVADO = 'S'"),
    QStringLiteral("       AND S.DATA_BAIXA IS NULL AND S.USUARIO_BAIXA IS NULL"),
    QStringLiteral("       AND (S.CODIGO_EMPRESA = :EMPRESA OR :EMPRESA = 0)"),
    QStringLiteral("       AND S.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS)"),
};

// Type 1 is stock and type 2 is direct application, so with both boxes unchecked no request
// matches.
const QString kTipos = QStringLiteral("       AND ((S.TIPO = 1 AND :ESTOQUE = 1) OR (S.TIPO = 2 AND :APLICACAO_DIRETA = 1))");

QStringList familias(bool porTipo)
{
    // EXISTS keeps only pairs with at least one pending request. The company parameter is echoed
    // as a column.
    QStringList s = {
        QStringLiteral("SELECT /*PRG# 7129*/ F.CODIGO_FAMILIA, F.NOME NOME_FAMILIA, G.CODIGO_GRUPO, G.NOME NOME_GRUPO,"),
        QStringLiteral("       CAST(:EMPRESA AS INTEGER) EMPRESA"),
        QStringLiteral("  FROM NORVA_MAT.FAMILIA F JOIN NORVA_MAT.GRUPO G ON G.CODIGO_FAMILIA = F.CODIGO_FAMILIA"),
        QStringLiteral(" WHERE EXISTS (SELECT 1 FROM NORVA_MAT.SOLICITACAO_COMPRA S"),
        QStringLiteral("                JOIN NORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = S.CODIGO_MATERIAL"),
        QStringLiteral("               WHERE M.CODIGO_FAMILIA = G.CODIGO_FAMILIA AND M.CODIGO_GRUPO = G.CODIGO_GRUPO AND"),
    };
    // kPendente's first line has no leading AND because the line before it ends with one.
    s << kPendente;
    if (porTipo)
        s << kTipos;
    s << QStringLiteral("       )") << QStringLiteral(" ORDER BY F.CODIGO_FAMILIA, G.CODIGO_GRUPO");
    return s;
}

QString codigo(const QVariant& v)
{
    return operacoes::textoCodigo(v);
}

} // namespace

// A copy of a selected row taken before any attach, so reopening the lists during the run does not
// change what is added.
struct TF_CotacaoCompraDetalheSolicitacao::Linha {
    QVariant ano, numero, empresa, material, tipo, idTipoBrc, descTipoBrc, familia, grupo, nomeFamilia, nomeGrupo,
        custo, descCusto;
    // A null or zero BRC type id counts as untracked.
    bool rastreado() const { return idTipoBrc.toDouble() > 0; }
    // Matches kTipos: type 2 is direct application and anything else goes through the stock rules.
    bool aplicacaoDireta() const { return tipo.toInt() == 2; }
};

QStringList TF_CotacaoCompraDetalheSolicitacao::SqlFamiliaGrupo()
{
    return familias(true);
}

// The family text without the type switches. Filtro puts it back when a filter's criterion is
// cleared.
QStringList TF_CotacaoCompraDetalheSolicitacao::SqlFamiliaGrupoBkp()
{
    return familias(false);
}

QStringList TF_CotacaoCompraDetalheSolicitacao::SqlSolicitacaoPendente()
{
    QStringList s = {
        QStringLiteral("SELECT /*PRG# 7129*/ * FROM ("),
        QStringLiteral("SELECT X.*, CASE WHEN X.TEM_CONTRATO = 0 THEN 0 ELSE 1 END CONTRATO FROM ("),
        QStringLiteral("SELECT S.ANO_PROCESSO, S.NUMERO_PROCESSO, S.DATA, S.CODIGO_MATERIAL, M.NOME NOME_MATERIAL,"),
        QStringLiteral("       S.CODIGO_UNIDADE_MEDIDA, S.QUANTIDADE, S.MARCA, S.ANO_SOLICITACAO, S.NUMERO_SOLICITACAO,"),
        QStringLiteral("       S.ANO_SOLICITACAO || '/' || S.NUMERO_SOLICITACAO SOLICITACAO, S.APROVADO, S.CODIGO_FUNCIONARIO,"),
        QStringLiteral("       S.PRIORIDADE, FU.NOME NOME_FUNCIONARIO, M.MINIMO_PARTICIPANTE, S.CODIGO_EMPRESA,"),
        QStringLiteral("       DECODE(S.TIPO, 1, 'Não', 2, 'Sim') APLICAO_DIRETA, S.TIPO, F.NOME NOME_FAMILIA, G.NOME NOME_GRUPO,"),
        QStringLiteral("       S.OBSERVACAO, S.PREVISAO_ENTREGA, SUBSTR(S.USO_INTERNO, 1, 150) USO_INTERNO, S.FORMA,"),
        QStringLiteral("       S.CODIGO_OBJETO_CUSTO_ORCAMENTO, S.CODIGO_EMPENHO, M.CODIGO_FAMILIA, M.CODIGO_GRUPO,"),
        QStringLiteral("       M.ID_TIPO_MATERIAL_BRC, B.DESCRICAO DESC_TIPO_MATERIAL_BRC, OC.DESCRICAO DESCRICAO_OBJETO_CUSTO,"),
        QStringLiteral("       (SELECT COUNT(*) FROM NORVA_MAT.CONTRATO_FORNECEDOR_ITEM CI"),
        QStringLiteral("          JOIN NORVA_MAT.CONTRATO_FORNECEDOR CF ON CF.ID_CONTRATO_FORNECEDOR = CI.ID_CONTRATO_FORNECEDOR"),
        QStringLiteral("         WHERE CI.CODIGO_MATERIAL = S.CODIGO_MATERIAL AND CF.CODIGO_EMPRESA = S.CODIGO_EMPRESA"),
        QStringLiteral("           AND TRUNC(CF.DATA_VALIDADE) >= TRUNC(SYSDATE) AND CF.SITUACAO = 'A'"),
        QStringLiteral("           AND CF.DATA_BAIXA IS NULL) TEM_CONTRATO"),
        QStringLiteral("  FROM NORVA_MAT.SOLICITACAO_COMPRA S"),
        QStringLiteral("  JOIN NORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = S.CODIGO_MATERIAL"),
        QStringLiteral("  JOIN NORVA_MAT.FAMILIA F ON F.CODIGO_FAMILIA = M.CODIGO_FAMILIA"),
        QStringLiteral("  JOIN NORVA_MAT.GRUPO G ON G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO"),
        QStringLiteral("  LEFT JOIN NORVA_RH.FUNCIONARIO FU ON FU.CODIGO_FUNCIONARIO = S.CODIGO_FUNCIONARIO"),
        QStringLiteral("  LEFT JOIN NORVA_MAT.BRC_TIPO_MATERIAL B ON B.ID_TIPO_MATERIAL_BRC = M.ID_TIPO_MATERIAL_BRC"),
        QStringLiteral("  LEFT JOIN NORVA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = S.CODIGO_OBJETO_CUSTO_ORCAMENTO"),
        QStringLiteral(" WHERE"),
    };
    // A family or group of 0 means every one. abreSolicitacoes passes -1 when there is no pair,
    // which matches none.
    s << kPendente << kTipos
      << QStringLiteral("       AND (M.CODIGO_FAMILIA = :CODIGO_FAMILIA OR :CODIGO_FAMILIA = 0)")
      << QStringLiteral("       AND (M.CODIGO_GRUPO = :CODIGO_GRUPO OR :CODIGO_GRUPO = 0)") << QStringLiteral(") X) Y")
      << QStringLiteral(" WHERE ((:COM_CONTRATO = 1 AND TEM_CONTRATO > 0) OR (:SEM_CONTRATO = 1 AND TEM_CONTRATO = 0))")
      << fw::titleclick::kWhereMarker << fw::titleclick::kOrderByMarker
      << QStringLiteral("ORDER BY ANO_PROCESSO, NUMERO_PROCESSO, ANO_SOLICITACAO, NUMERO_SOLICITACAO");
    return s;
}

TF_CotacaoCompraDetalheSolicitacao::TF_CotacaoCompraDetalheSolicitacao(QWidget* parent,
                                                                       const operacoes::Processo& processo,
                                                                       TF_CotacaoCompraDetalhe* editor)
    : TFilter(parent)
    , editor_(editor)
    , processo_(processo)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalheSolicitacao"));
    setWindowTitle(QStringLiteral("Adiciona Solicitação na Cotação de Compra"));
    B_OK->setText(QStringLiteral("&Adicionar"));
    B_OK->setToolTip(QStringLiteral("Adiciona as solicitações selecionadas"));
    B_OK->setFixedWidth(90);
    B_Cancela->setText(QStringLiteral("&Sair"));
    B_Cancela->setToolTip(QStringLiteral("Sair"));

    // The extra row with code 0, "(0) <Todas>", is the value kPendente's ":EMPRESA = 0" reads as
    // every permitted company.
    Q_Empresa = fw::NewQuery(
        this, QStringLiteral("Q_Empresa"),
        {QStringLiteral("select * from( select /*PRG# 7129*/ codigo_empresa, '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social"),
         QStringLiteral("  from norva_fis.empresa where empresa.codigo_empresa in (SELECT codigo_empresa FROM norva.empresas_permitidas)"),
         QStringLiteral("union all select 0 codigo_empresa, '(0) <Todas>' razao_social from dual )order by razao_social")});
    Q_Familia_Grupo = fw::NewQuery(this, QStringLiteral("Q_Familia_Grupo"), SqlFamiliaGrupo());
    Q_Solicitacao_Pendente = fw::NewQuery(this, QStringLiteral("Q_Solicitacao_Pendente"), SqlSolicitacaoPendente());
    DS_Familia_Grupo = new fw::TDataSource(this, Q_Familia_Grupo);
    DS_Familia_Grupo->setObjectName(QStringLiteral("DS_Familia_Grupo"));
    DS_Solicitacao_Pendente = new fw::TDataSource(this, Q_Solicitacao_Pendente);
    DS_Solicitacao_Pendente->setObjectName(QStringLiteral("DS_Solicitacao_Pendente"));
    // The request list follows the current family and group.
    Q_Familia_Grupo->afterScroll = [this](db::Query&) {
        // While abreFamilias or contratoMudou moves the family cursor, this flag holds back the
        // reopen so the caller opens the requests once.
        if (!abrindoFamilias_)
            fw::runGuarded(this, [this] { abreSolicitacoes(); });
    };
    criaTela();
}

TF_CotacaoCompraDetalheSolicitacao::~TF_CotacaoCompraDetalheSolicitacao()
{
    // The callback is cleared before members go away, so a scroll during teardown does not reach
    // them.
    Q_Familia_Grupo->afterScroll = nullptr;
}

void TF_CotacaoCompraDetalheSolicitacao::criaTela()
{
    B_Detalhe = addButton("B_Detalhe", QStringLiteral("&Detalhe Solicitação"), QStringLiteral("Detalhe da solicitação"),
                          Glyph::Details, B_Cancela);
    B_UltimasCompras = addButton("B_UltimasCompras", QStringLiteral("Últimas &Compras"),
                                 QStringLiteral("Últimas compras do material"), Glyph::Print, B_Cancela);
    B_Filtro = addButton("B_Filtro", QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"), Glyph::Filter, B_Cancela);
    for (QToolButton* b : {B_Detalhe, B_UltimasCompras})
        b->setFixedWidth(130);
    // The purchase history report is not part of this module yet.
    B_UltimasCompras->setEnabled(false);
    onClick(B_Detalhe, [this] { DetalheSolicitacao(); });
    onClick(B_Filtro, [this] { Filtro(); });

    auto* area = ClientArea();
    auto* v = new QVBoxLayout(area);
    v->setContentsMargins(6, 6, 6, 6);

    auto* topo = new QHBoxLayout;
    auto* rotulo = new QLabel(QStringLiteral("E&mpresa"), area);
    cmbEmpresa = new QComboBox(area);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setMinimumWidth(320);
    rotulo->setBuddy(cmbEmpresa);
    // activated fires only on the user's choice, not on FormShow's setCurrentIndex. That choice
    // reopens both lists from the first pair.
    connect(cmbEmpresa, &QComboBox::activated, this, fw::guarded(this, [this] { AbreListas(); }));
    topo->addWidget(rotulo);
    topo->addWidget(cmbEmpresa);
    auto caixa = [&](QCheckBox*& c, const char* nome, const QString& texto, bool contrato) {
        c = new QCheckBox(texto, area);
        c->setObjectName(QString::fromLatin1(nome));
        c->setChecked(true);
        if (contrato) {
            // The contract boxes go through contratoMudou, which returns to the current
            // family/group pair. The type boxes reopen from the first pair.
            connect(c, &QCheckBox::clicked, this, fw::guarded(this, [this] { contratoMudou(); }));
        } else {
            connect(c, &QCheckBox::clicked, this, fw::guarded(this, [this] { AbreListas(); }));
        }
        topo->addWidget(c);
    };
    caixa(ckbEstoque, "ckbEstoque", QStringLiteral(" Estoque"), false);
    caixa(ckbAplicacaoDireta, "ckbAplicacaoDireta", QStringLiteral(" Aplicação Direta"), false);
    caixa(ckbSemContrato, "ckbSemContrato", QStringLiteral(" Itens Sem Contrato"), true);
    caixa(ckbComContrato, "ckbComContrato", QStringLiteral(" Itens Com Contrato"), true);
    QPalette azul = ckbComContrato->palette();
    azul.setColor(QPalette::WindowText, kCorContrato);
    ckbComContrato->setPalette(azul);
    topo->addStretch();
    v->addLayout(topo);

    auto grade = [&](fw::TcxGrid*& g, fw::TcxGridDBTableView*& tv, const char* nome, const char* nomeView,
                     fw::TDataSource* ds, const QString& titulo) {
        auto* grupo = new QGroupBox(titulo, area);
        auto* gv = new QVBoxLayout(grupo);
        g = new fw::TcxGrid(grupo);
        g->setObjectName(QString::fromLatin1(nome));
        tv = new fw::TcxGridDBTableView(g);
        tv->setObjectName(QString::fromLatin1(nomeView));
        tv->setDataSource(ds);
        tv->setEditing(false);
        gv->addWidget(g);
        return grupo;
    };
    auto* gFam = grade(cxGridFamilia, DTVFamilia, "cxGridFamilia", "DTVFamilia", DS_Familia_Grupo,
                       QStringLiteral(" Família / Grupo "));
    DTVFamilia->addColumn(QStringLiteral("Família"), QStringLiteral("CODIGO_FAMILIA"), 60);
    DTVFamilia->addColumn(QStringLiteral("Nome"), QStringLiteral("NOME_FAMILIA"), 250);
    DTVFamilia->addColumn(QStringLiteral("Grupo"), QStringLiteral("CODIGO_GRUPO"), 60);
    DTVFamilia->addColumn(QStringLiteral("Nome"), QStringLiteral("NOME_GRUPO"), 250);
    DTVFamilia->columnsChanged();
    DTVFamilia->OnTitleClick = [this](fw::TcxGridDBColumn* c) { ordena(Q_Familia_Grupo, DTVFamilia, c->FieldName); };
    v->addWidget(gFam, 1);

    auto* gSol = grade(cxGridSolicitacao, DTVSolicitacao, "cxGridSolicitacao", "DTVSolicitacao", DS_Solicitacao_Pendente,
                       QStringLiteral(" Solicitações de Compra Pendentes "));
    DTVSolicitacao->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const std::pair<const char*, const char*> colunas[] = {
        {"Empresa", "CODIGO_EMPRESA"},       {"Solicitação", "SOLICITACAO"},   {"Data", "DATA"},
        {"Material", "CODIGO_MATERIAL"},     {"Nome Material", "NOME_MATERIAL"}, {"Und", "CODIGO_UNIDADE_MEDIDA"},
        {"Quantidade", "QUANTIDADE"},        {"Aplicação Direta", "APLICAO_DIRETA"}, {"Prioridade", "PRIORIDADE"},
        {"Marca", "MARCA"},                  {"Funcionário", "CODIGO_FUNCIONARIO"}, {"Nome Funcionário", "NOME_FUNCIONARIO"},
        {"Uso Interno", "USO_INTERNO"},      {"TEM_CONTRATO", "TEM_CONTRATO"}, {"CONTRATO", "CONTRATO"},
    };
    // Widths are matched to colunas by position. The two contract columns get 0 and are hidden
    // below.
    const int larguras[] = {55, 90, 80, 65, 260, 40, 80, 95, 65, 90, 80, 200, 200, 0, 0};
    int i = 0;
    for (const auto& [titulo, campo] : colunas) {
        fw::TcxGridDBColumn* c =
            DTVSolicitacao->addColumn(QString::fromUtf8(titulo), QString::fromLatin1(campo), larguras[i++]);
        // The contract columns stay in the view hidden, and the cell painter reads their values
        // from the query.
        if (QLatin1String(campo).contains(QLatin1String("CONTRATO")))
            c->Visible = false;
    }
    DTVSolicitacao->columnsChanged();
    DTVSolicitacao->OnTitleClick = [this](fw::TcxGridDBColumn* c) {
        ordena(Q_Solicitacao_Pendente, DTVSolicitacao, c->FieldName);
    };
    // Priority in red, requests with a contract in the contract box's blue, the selected cells
    // of the focused grid in white.
    DTVSolicitacao->OnCustomDrawCell = [this](int row, fw::TcxGridDBColumn*, QStyleOptionViewItem& option) {
        // In the focused grid, selected cells get white text and skip the priority and contract
        // colours.
        if ((option.state & QStyle::State_Selected) && DTVSolicitacao->hasFocus()) {
            option.palette.setColor(QPalette::HighlightedText, Qt::white);
            return;
        }
        db::Query* q = Q_Solicitacao_Pendente;
        const db::Field* prioridade = q->findField(QStringLiteral("PRIORIDADE"));
        const db::Field* contrato = q->findField(QStringLiteral("CONTRATO"));
        // When the query has no such fields, for example while closed, nothing is coloured.
        if (!prioridade || !contrato)
            return;
        QColor cor;
        // Priority 1 wins over a contract: a row with both is red.
        if (q->valueAt(row, prioridade->index()).toInt() == 1)
            cor = Qt::red;
        else if (q->valueAt(row, contrato->index()).toInt() == 1)
            cor = kCorContrato;
        if (cor.isValid()) {
            option.palette.setColor(QPalette::Text, cor);
            // Setting HighlightedText too keeps the colour on selected cells when the grid does
            // not have the focus.
            option.palette.setColor(QPalette::HighlightedText, cor);
        }
    };
    v->addWidget(gSol, 2);
    resize(1100, 680);
}

double TF_CotacaoCompraDetalheSolicitacao::empresa() const
{
    // An empty combo gives an invalid QVariant, which converts to 0, the "every company" value.
    return cmbEmpresa->currentData().toDouble();
}

void TF_CotacaoCompraDetalheSolicitacao::FormShow()
{
    if (!MainTableFiltro)
        MainTableFiltro = Q_Solicitacao_Pendente;
    // The filter dialog starts from the target's text as it is each time the window is shown.
    SQL_INICIAL_Filtro = MainTableFiltro->sqlText();

    Q_Empresa->close();
    Q_Empresa->open();
    cmbEmpresa->clear();
    for (Q_Empresa->first(); !Q_Empresa->eof(); Q_Empresa->next())
        cmbEmpresa->addItem(Q_Empresa->fieldByName(QStringLiteral("razao_social")).asString(),
                            Q_Empresa->fieldByName(QStringLiteral("codigo_empresa")).asFloat());
    // The process's company is preselected. If it is not in the list, findData gives -1 and the
    // first entry is used.
    cmbEmpresa->setCurrentIndex(std::max(0, cmbEmpresa->findData(processo_.empresa)));
    AbreListas();
}

void TF_CotacaoCompraDetalheSolicitacao::AbreListas()
{
    // Families open with the scroll reopen held back, and then the requests open once for the
    // current pair.
    abreFamilias();
    abreSolicitacoes();
}

void TF_CotacaoCompraDetalheSolicitacao::abreFamilias()
{
    fw::WaitCursor espera;
    db::Query* q = Q_Familia_Grupo;
    // The request list is opened by the caller, once.
    abrindoFamilias_ = true;
    ScopeExit fim([this] { abrindoFamilias_ = false; });
    q->close();
    // The text may be the default, the backup or a filter-built one, and each names different
    // parameters. Each bind below is tried only when its name is in the text.
    const QString texto = q->sqlText();
    // A list rebuilt around a filtered request text takes that text's parameters too.
    const db::Params& filtrados = Q_Solicitacao_Pendente->params();
    for (int i = 0; i < filtrados.count(); ++i) {
        const db::Param& p = filtrados.at(i);
        // EMPRESA is skipped because it is bound from the combo below. Only parameters that the
        // family text itself names are copied.
        if (p.name().compare(QStringLiteral("EMPRESA"), Qt::CaseInsensitive) == 0 ||
            !texto.contains(QLatin1Char(':') + p.name(), Qt::CaseInsensitive))
            continue;
        db::Param& d = q->paramByName(p.name());
        d.setDataType(p.dataType());
        d.setValue(p.value());
    }
    q->paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa());
    // The backup text (after a filter is cleared) has no type switches.
    if (texto.contains(QStringLiteral(":ESTOQUE")))
        q->paramByName(QStringLiteral("ESTOQUE")).setAsFloat(ckbEstoque->isChecked() ? 1 : 0);
    if (texto.contains(QStringLiteral(":APLICACAO_DIRETA")))
        q->paramByName(QStringLiteral("APLICACAO_DIRETA")).setAsFloat(ckbAplicacaoDireta->isChecked() ? 1 : 0);
    if (texto.contains(QStringLiteral(":COM_CONTRATO")))
        q->paramByName(QStringLiteral("COM_CONTRATO")).setAsFloat(ckbComContrato->isChecked() ? 1 : 0);
    if (texto.contains(QStringLiteral(":SEM_CONTRATO")))
        q->paramByName(QStringLiteral("SEM_CONTRATO")).setAsFloat(ckbSemContrato->isChecked() ? 1 : 0);
    if (texto.contains(QStringLiteral(":CODIGO_FAMILIA")))
        q->paramByName(QStringLiteral("CODIGO_FAMILIA")).setAsFloat(0);
    if (texto.contains(QStringLiteral(":CODIGO_GRUPO")))
        q->paramByName(QStringLiteral("CODIGO_GRUPO")).setAsFloat(0);
    q->open();
}

void TF_CotacaoCompraDetalheSolicitacao::abreSolicitacoes()
{
    fw::WaitCursor espera;
    db::Query* q = Q_Solicitacao_Pendente;
    db::Query* f = Q_Familia_Grupo;
    q->close();
    const bool semFamilia = !f->active() || f->isEmpty();
    q->paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa());
    // Without a family/group row nothing is listed: no family 0 stands for "every family" here.
    q->paramByName(QStringLiteral("CODIGO_FAMILIA"))
        .setAsFloat(semFamilia ? -1 : f->fieldByName(QStringLiteral("CODIGO_FAMILIA")).asFloat());
    q->paramByName(QStringLiteral("CODIGO_GRUPO"))
        .setAsFloat(semFamilia ? -1 : f->fieldByName(QStringLiteral("CODIGO_GRUPO")).asFloat());
    // The four switches are read from the boxes on every open, so a box change shows on the next
    // reopen.
    q->paramByName(QStringLiteral("ESTOQUE")).setAsFloat(ckbEstoque->isChecked() ? 1 : 0);
    q->paramByName(QStringLiteral("APLICACAO_DIRETA")).setAsFloat(ckbAplicacaoDireta->isChecked() ? 1 : 0);
    q->paramByName(QStringLiteral("COM_CONTRATO")).setAsFloat(ckbComContrato->isChecked() ? 1 : 0);
    q->paramByName(QStringLiteral("SEM_CONTRATO")).setAsFloat(ckbSemContrato->isChecked() ? 1 : 0);
    q->open();
}

void TF_CotacaoCompraDetalheSolicitacao::contratoMudou()
{
    const bool temLinha = Q_Familia_Grupo->active() && !Q_Familia_Grupo->isEmpty();
    // The current pair is saved before abreFamilias, because reopening moves the cursor back to
    // the first row.
    const QVariant familia = temLinha ? Q_Familia_Grupo->fieldByName(QStringLiteral("CODIGO_FAMILIA")).value() : QVariant();
    const QVariant grupo = temLinha ? Q_Familia_Grupo->fieldByName(QStringLiteral("CODIGO_GRUPO")).value() : QVariant();
    abreFamilias();
    if (temLinha) {
        // The flag stops the locate's scroll from reopening the requests; they reopen once below.
        abrindoFamilias_ = true;
        ScopeExit fim([this] { abrindoFamilias_ = false; });
        Q_Familia_Grupo->locate(QStringLiteral("CODIGO_FAMILIA;CODIGO_GRUPO"), {familia, grupo});
    }
    abreSolicitacoes();
}

void TF_CotacaoCompraDetalheSolicitacao::ordena(db::Query* q, fw::TcxGridDBTableView* v, const QString& campo)
{
    QStringList linhas = q->sql();
    // The loop keeps the last marker, so the index points at the latest ORDER BY marker.
    int ordem = -1;
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].contains(fw::titleclick::kOrderByMarker))
            ordem = i;
    if (ordem < 0) {
        // The family/group text ends in its own ORDER BY: it goes inside a select of its own.
        linhas.prepend(QStringLiteral("SELECT * FROM ("));
        linhas << QStringLiteral(") ORDENADO") << fw::titleclick::kOrderByMarker;
        ordem = int(linhas.size()) - 1;
    }
    // Everything up to and including the marker is kept, and the earlier ORDER BY after it is
    // dropped.
    linhas = linhas.mid(0, ordem + 1);
    linhas << QStringLiteral("ORDER BY ") + fw::titleclick::quotedName(*q, campo);
    q->close();
    q->setSql(linhas);
    // A reordered family list goes through AbreListas so the requests follow the new first pair.
    if (q == Q_Familia_Grupo)
        AbreListas();
    else
        abreSolicitacoes();
    if (fw::TcxGridDBColumn* c = v->columnOfField(campo))
        v->setSortOrder(c, fw::TcxSortOrder::soAscending);
}

// ---- adding -------------------------------------------------------------------------------

void TF_CotacaoCompraDetalheSolicitacao::B_OKClick()
{
    Adiciona();
}

// verificaBRC refuses as errors and verificaAlcadas as warnings. Either way the loading notice is
// hidden first and the run ends with fw::Abort.
void TF_CotacaoCompraDetalheSolicitacao::recusa(const QString& texto, bool erro)
{
    editor_->FLoading->hide();
    if (erro)
        fw::dialogs::error(texto, this);
    else
        fw::dialogs::warning(texto, this);
    fw::Abort();
}

void TF_CotacaoCompraDetalheSolicitacao::Adiciona()
{
    db::Query* q = Q_Solicitacao_Pendente;
    std::vector<int> linhas;
    for (const QModelIndex& i : DTVSolicitacao->selectionModel()->selectedRows())
        linhas.push_back(i.row());
    // A closed or empty list, or no selection, ends the run after the message.
    if (linhas.empty() || !q->active() || q->isEmpty()) {
        fw::dialogs::error(QStringLiteral("Selecione pelo menos uma Solicitação"), this);
        fw::Abort();
    }
    if (!editor_)
        throw fw::Error(QStringLiteral("Não há cotação aberta para receber as solicitações."));
    // Sorting puts the attaches in list order, whatever order the rows were clicked in.
    std::sort(linhas.begin(), linhas.end());

    // The selected rows in list order, read with the display frozen.
    std::vector<Linha> selecionadas;
    q->disableControls();
    {
        ScopeExit libera([q] { q->enableControls(); });
        auto v = [q](const char* n) { return q->fieldByName(QString::fromLatin1(n)).value(); };
        for (int r : linhas) {
            q->setRecNo(r);
            // The braces fill Linha's fields by position: ano, numero, empresa, material, tipo,
            // idTipoBrc, descTipoBrc, familia, grupo, nomeFamilia, nomeGrupo, custo, descCusto.
            // Reordering Linha's fields changes what each receives.
            selecionadas.push_back({v("ANO_SOLICITACAO"), v("NUMERO_SOLICITACAO"), v("CODIGO_EMPRESA"), v("CODIGO_MATERIAL"),
                                    v("TIPO"), v("ID_TIPO_MATERIAL_BRC"), v("DESC_TIPO_MATERIAL_BRC"), v("CODIGO_FAMILIA"),
                                    v("CODIGO_GRUPO"), v("NOME_FAMILIA"), v("NOME_GRUPO"),
                                    v("CODIGO_OBJETO_CUSTO_ORCAMENTO"), v("DESCRICAO_OBJETO_CUSTO")});
        }
    }

    fw::TF_Loading* aviso = editor_->FLoading;
    aviso->ExecutaLoading(this, QStringLiteral("Adicionando material(is). Por favor aguarde..."), Qt::black, 170);
    ScopeExit esconde([aviso] { aviso->hide(); });

    auto ativa = operacoes::consulta({QStringLiteral("select /*PRG# 7129*/ nvl(ativar_alcadas_compras,0) ativar_alcadas_compra"),
                                      QStringLiteral("  from norva_mat.parametro_materiais where codigo_empresa = :codigo_empresa")},
                                     {{"codigo_empresa", processo_.empresa}});
    ativa->open();
    // The approval-rule setting is read once per run for the process's company. A missing
    // parameter row means off.
    const bool alcadas = !ativa->isEmpty() && ativa->fieldByName(QStringLiteral("ativar_alcadas_compra")).asInteger() == 1;

    // The tracked state of the quotation, kept up to date with the rows this run attaches.
    int rastreados = editor_->FItensRastreados;
    // Runs after success and after a stop. It reopens the lists, clears the selection and reloads
    // the editor's items and suppliers, so requests attached before a stop are shown.
    auto depois = [this] {
        AbreListas();
        DTVSolicitacao->selectionModel()->clearSelection();
        editor_->MontarAbrirQueryMaterial();
        editor_->OpenQueryFornecedor();
    };
    try {
        for (const Linha& l : selecionadas)
            adicionaLinha(l, alcadas, rastreados);
    } catch (const operacoes::Recusa& r) {
        // A refusal of the stored state (a request another buyer took) is information, as in
        // the editor, never the error dialog.
        aviso->hide();
        fw::runGuarded(this, depois);
        fw::dialogs::information(r.message(), this);
        fw::Abort();
    } catch (...) {
        aviso->hide();
        fw::runGuarded(this, depois);
        throw;
    }
    // After a full run the dialog stays open, so the buyer can add more requests.
    depois();
}

void TF_CotacaoCompraDetalheSolicitacao::verificaBRC(const Linha& l, int rastreados)
{
    // rastreados above 0 means a tracked quotation and 0 an untracked one. A negative value means
    // no state yet, and neither mixing check fires. For example, with 2 tracked items an untracked
    // request is refused.
    if (rastreados > 0 && !l.rastreado())
        recusa(QStringLiteral("ATENÇÃO! Já existe(m) item(s) rastreado(s) e não é permitido inserir um item não rastreado. "
                              "Por favor verifique."),
               true);
    if (rastreados == 0 && l.rastreado())
        recusa(QStringLiteral("ATENÇÃO! Já existe(m) item(s) não rastreado(s) e não é permitido inserir um item rastreado. "
                              "Por favor verifique."),
               true);
    // Untracked requests need no supplier checks.
    if (!l.rastreado())
        return;
    // Supplier panels are numbered from 1, and each panel's Tag holds its homologation id. A
    // missing panel or a Tag of 0 refuses the tracked request.
    const int total = editor_->TotalFornecedores(true);
    std::vector<int> homologacoes;
    for (int n = 1; n <= total; ++n) {
        QObject* painel = editor_->BuscaComponenteFornecedor(QStringLiteral("pnlFornecedor_%1").arg(n));
        const int id = painel ? painel->property("Tag").toInt() : 0;
        if (id == 0)
            recusa(QStringLiteral("ATENÇÃO! Não é permitido inserir um item rastreado pois existe(m) fornecedor(es) com "
                                  "homologação BRC não vigente . Por favor verifique."),
                   true);
        homologacoes.push_back(id);
    }
    for (int id : homologacoes) {
        // Negative ids pass the zero check above but are skipped here.
        if (id < 1)
            continue;
        const brc::TipoMaterialHomolog t = brc::Q_TipoMaterialHomologBRC(l.idTipoBrc, id);
        // A type the homologation knows but does not cover is refused, with the supplier's code
        // and name in the message.
        if (t.existe && !t.cobre())
            recusa(brc::tipoNaoHomologado(codigo(l.idTipoBrc), l.descTipoBrc.toString(), codigo(t.codigoFornecedor),
                                          t.razaoSocial),
                   true);
    }
}

void TF_CotacaoCompraDetalheSolicitacao::verificaAlcadas(const Linha& l)
{
    // The process's first request by year and number is the reference that every new request must
    // agree with.
    auto primeiro = operacoes::consulta(
        {QStringLiteral("select /*PRG# 7129*/ nvl(s.codigo_objeto_custo_orcamento,0) codigo_objeto_custo_orcamento,"),
         QStringLiteral("       nvl(m.codigo_familia,0) codigo_familia, nvl(m.codigo_grupo,0) codigo_grupo, s.tipo"),
         QStringLiteral("  from norva_mat.solicitacao_compra s, norva_mat.material m"),
         QStringLiteral(" where m.codigo_material = s.codigo_material and s.ano_processo = :ano_processo"),
         QStringLiteral("   and s.numero_processo = :numero_processo"),
         QStringLiteral(" order by s.ano_solicitacao, s.numero_solicitacao")},
        {{"ano_processo", processo_.ano}, {"numero_processo", processo_.numero}});
    primeiro->open();
    const bool temPrimeiro = !primeiro->isEmpty();
    auto pf = [&](const char* n) { return primeiro->fieldByName(QString::fromLatin1(n)).asFloat(); };
    // An empty process has no reference, so any type is accepted.
    if (temPrimeiro && int(pf("tipo")) != l.tipo.toInt())
        recusa(QStringLiteral("Não é permitido misturar solicitações de compras de \"Aplicação Direta\" e \"Estoque\"  no "
                              "memso processo de compras"),
               false);

    const double empresa = processo_.empresa;
    // True when the statement returns a row.
    auto existe = [](const QStringList& sql, operacoes::Parametros p) {
        auto q = operacoes::consulta(sql, p);
        q->open();
        return !q->isEmpty();
    };
    // Stock requests are checked by family and group rules, and direct-application requests by
    // cost object.
    if (!l.aplicacaoDireta()) {
        const double fam = l.familia.toDouble(), grp = l.grupo.toDouble();
        const QString nomes = codigo(l.familia) + QStringLiteral(" - ") + l.nomeFamilia.toString() +
                              QStringLiteral(" e ") + QStringLiteral("Grupo ") + codigo(l.grupo) + QStringLiteral(" - ") +
                              l.nomeGrupo.toString();
        // A rule must exist for the company, family and group, even for the process's first
        // request.
        if (!existe({QStringLiteral("select /*PRG# 7129*/ 1 from norva_ger.alcada_wf_grupo g"),
                     QStringLiteral("  join norva_ger.alcada_wf w on w.id_alcada_wf = g.id_alcada_wf"),
                     QStringLiteral(" where w.codigo_empresa = :empresa and g.codigo_familia = :familia and g.codigo_grupo = :grupo")},
                    {{"empresa", empresa}, {"familia", fam}, {"grupo", grp}}))
            recusa(QStringLiteral("Essa solicitação não pode ser incluída no processo de compras porque não possui Regras "
                                  "de Alçada de compras tipo \"Estoque\" para a Família: ") +
                       codigo(l.familia) + QStringLiteral(" - ") + l.nomeFamilia.toString() + QStringLiteral(" e o ") +
                       QStringLiteral("Grupo: ") + codigo(l.grupo) + QStringLiteral(" - ") + l.nomeGrupo.toString(),
                   false);
        if (!temPrimeiro)
            return;
        // %1 and %2 are filled with parameter names, so one text selects the levels of either the
        // new pair or the reference pair.
        const QString niveis = QStringLiteral(
            "select g.nivel_1, g.nivel_2, g.nivel_3, g.nivel_4 from norva_ger.alcada_wf_grupo g"
            " join norva_ger.alcada_wf w on w.id_alcada_wf = g.id_alcada_wf"
            " where w.codigo_empresa = :empresa and g.codigo_familia = :%1 and g.codigo_grupo = :%2 and g.alcada_valor = 0");
        // The new pair's flat-rule levels EXCEPT the reference pair's. Any row left means the new
        // pair has a level combination the reference lacks.
        if (existe({QStringLiteral("/*PRG# 7129*/ ") + niveis.arg(QStringLiteral("familia"), QStringLiteral("grupo")),
                    QStringLiteral(" except ") + niveis.arg(QStringLiteral("familia1"), QStringLiteral("grupo1"))},
                   {{"empresa", empresa}, {"familia", fam}, {"grupo", grp},
                    {"familia1", pf("codigo_familia")}, {"grupo1", pf("codigo_grupo")}}))
            recusa(QStringLiteral("Essa solicitação não pode ser incluída no processo de compras porque a Regra de Alçada "
                                  "para a Família ") + nomes + QStringLiteral(" diverge da regra dos ítens já incluídos!"),
                   false);
        const QString faixas = QStringLiteral(
            "select v.alcada_valor, v.nivel_1, v.nivel_2, v.nivel_3, v.nivel_4 from norva_ger.alcada_wf_grupo_valor v"
            " join norva_ger.alcada_wf_grupo g on g.id_alcada_wf_grupo = v.id_alcada_wf_grupo"
            " join norva_ger.alcada_wf w on w.id_alcada_wf = g.id_alcada_wf"
            " where w.codigo_empresa = :empresa and g.codigo_familia = :%1 and g.codigo_grupo = :%2 and g.alcada_valor = 1");
        // The same comparison for the value bands, the rules with alcada_valor 1.
        if (existe({QStringLiteral("/*PRG# 7129*/ ") + faixas.arg(QStringLiteral("familia"), QStringLiteral("grupo")),
                    QStringLiteral(" except ") + faixas.arg(QStringLiteral("familia1"), QStringLiteral("grupo1"))},
                   {{"empresa", empresa}, {"familia", fam}, {"grupo", grp},
                    {"familia1", pf("codigo_familia")}, {"grupo1", pf("codigo_grupo")}}))
            recusa(QStringLiteral("Essa solicitação não pode ser incluída no processo de compras porque a Regra de Alçada "
                                  "(POR VALOR) para a Família ") + nomes +
                       QStringLiteral(" diverge da regra dos ítens já incluídos!"),
                   false);
        return;
    }

    const double custo = l.custo.toDouble();
    // The cost object's code and description, as shown in the refusal messages.
    const QString objeto = codigo(l.custo) + QStringLiteral(" - ") + l.descCusto.toString();
    if (!existe({QStringLiteral("select /*PRG# 7129*/ 1 from norva_ger.alcada_wf_custo c"),
                 QStringLiteral("  join norva_ger.alcada_wf w on w.id_alcada_wf = c.id_alcada_wf"),
                 QStringLiteral(" where w.codigo_empresa = :empresa and c.codigo_objeto_custo = :custo")},
                {{"empresa", empresa}, {"custo", custo}}))
        recusa(QStringLiteral("Essa solicitação não pode ser incluída no processo de compras porque não possui Regras de "
                              "Alçada de compras tipo \"Aplicação Direta\" para o ") +
                   QLatin1Char('\r') + QStringLiteral("Objeto de Custo: ") + objeto,
               false);
    if (!temPrimeiro)
        return;
    const QString niveis = QStringLiteral(
        "select c.nivel_1, c.nivel_2, c.nivel_3, c.nivel_4 from norva_ger.alcada_wf_custo c"
        " join norva_ger.alcada_wf w on w.id_alcada_wf = c.id_alcada_wf"
        " where w.codigo_empresa = :empresa and c.codigo_objeto_custo = :%1 and c.alcada_valor = 0");
    // The same EXCEPT comparison as for stock, keyed by the new cost object and the first
    // request's.
    if (existe({QStringLiteral("/*PRG# 7129*/ ") + niveis.arg(QStringLiteral("custo")),
                QStringLiteral(" except ") + niveis.arg(QStringLiteral("custo1"))},
               {{"empresa", empresa}, {"custo", custo}, {"custo1", pf("codigo_objeto_custo_orcamento")}}))
        recusa(QStringLiteral("Essa solicitação não pode ser incluída no processo de compras porque a Regra de Alçada para "
                              "o Objeto de Custo ") + objeto + QStringLiteral(" diverge da regra dos ítens já incluídos!"),
               false);
    const QString faixas = QStringLiteral(
        "select v.alcada_valor, v.nivel_1, v.nivel_2, v.nivel_3, v.nivel_4 from norva_ger.alcada_wf_custo_valor v"
        " join norva_ger.alcada_wf_custo c on c.id_alcada_wf_custo = v.id_alcada_wf_custo"
        " join norva_ger.alcada_wf w on w.id_alcada_wf = c.id_alcada_wf"
        " where w.codigo_empresa = :empresa and c.codigo_objeto_custo = :%1 and c.alcada_valor = 1");
    if (existe({QStringLiteral("/*PRG# 7129*/ ") + faixas.arg(QStringLiteral("custo")),
                QStringLiteral(" except ") + faixas.arg(QStringLiteral("custo1"))},
               {{"empresa", empresa}, {"custo", custo}, {"custo1", pf("codigo_objeto_custo_orcamento")}}))
        recusa(QStringLiteral("Essa solicitação não pode ser incluída no processo de compras porque a Regra de Alçada "
                              "(POR VALOR) para o Objeto de Custo ") + objeto +
                   QStringLiteral(" diverge da regra dos ítens já incluídos!"),
               false);
}

void TF_CotacaoCompraDetalheSolicitacao::adicionaLinha(const Linha& l, bool alcadas, int& rastreados)
{
    db::Query* parametros = editor_->Q_Parametros;
    const bool regraBRC = parametros->active() && !parametros->isEmpty() &&
                          parametros->fieldByName(QStringLiteral("UTILIZA_NORMATIVA_BRC")).asInteger() == 1;
    // Both checks run before the transaction, so a refusal writes nothing for this request.
    if (regraBRC)
        verificaBRC(l, rastreados);
    if (alcadas)
        verificaAlcadas(l);

    const double material = l.material.toDouble();
    // The contract outcome is kept so the buyer is told after the commit.
    enum class Contrato { Nenhum, Excede, Inclui } contrato = Contrato::Nenhum;
    {
        // The attach, the generated item and the contract suppliers succeed or fail together.
        db::TransactionScope t(operacoes::conexao());
        operacoes::travaEmColeta(processo_);
        // Only a request still without a process is taken: another buyer may have taken it.
        auto anexa = operacoes::consulta(
            {QStringLiteral("update /*PRG# 7129*/ NORVA_MAT.SOLICITACAO_COMPRA set ANO_PROCESSO = :ANO_PROCESSO, "
                            "NUMERO_PROCESSO = :NUMERO_PROCESSO"),
             QStringLiteral(" where ANO_SOLICITACAO = :ANO_SOLICITACAO and NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO"),
             QStringLiteral("   and ANO_PROCESSO is null and NUMERO_PROCESSO is null")},
            {{"ANO_PROCESSO", processo_.ano},
             {"NUMERO_PROCESSO", processo_.numero},
             {"ANO_SOLICITACAO", l.ano},
             {"NUMERO_SOLICITACAO", l.numero}});
        anexa->execSql();
        // No updated row means the request already has a process. The Recusa is caught in Adiciona
        // and shown as information.
        if (anexa->rowsAffected() == 0)
            throw operacoes::Recusa(QStringLiteral("A solicitação %1/%2 já foi incluída em outro processo de compras. "
                                                   "Atualize a lista de solicitações e tente novamente.")
                                        .arg(codigo(l.ano), codigo(l.numero)));
        // Generates the quotation item for the material, with type "M" and the material code as
        // the key.
        operacoes::executa(
            {QStringLiteral("BEGIN norva_mat.pkg_cotacao_compra_material.gera_cotacao_material(:id_cotacao_compra, :tipo, :chave); END;")},
            {{"id_cotacao_compra", processo_.idCotacao}, {"tipo", QStringLiteral("M")}, {"chave", material}});

        // Q_ContratoDisponivel: each supplier with a contract in force for the material, once.
        auto disponiveis = operacoes::consulta(
            {QStringLiteral("SELECT /*PRG# 7129*/ DISTINCT F.CODIGO_FORNECEDOR"),
             QStringLiteral("  FROM NORVA_MAT.CONTRATO_FORNECEDOR F, NORVA_MAT.CONTRATO_FORNECEDOR_ITEM I"),
             QStringLiteral(" WHERE F.ID_CONTRATO_FORNECEDOR = I.ID_CONTRATO_FORNECEDOR"),
             QStringLiteral("   AND F.DATA_VALIDADE >= trunc(sysdate) AND F.SITUACAO = 'A' AND F.DATA_BAIXA IS NULL"),
             QStringLiteral("   AND F.CODIGO_EMPRESA = :CODIGO_EMPRESA AND I.CODIGO_MATERIAL = :CODIGO_MATERIAL"),
             QStringLiteral("   AND F.CODIGO_FORNECEDOR NOT IN (SELECT CCF.CODIGO_FORNECEDOR FROM NORVA_MAT.COTACAO_COMPRA_FORNECEDOR CCF"),
             QStringLiteral("                                    WHERE CCF.ID_COTACAO_COMPRA = :ID_COTACAO_COMPRA)"),
             QStringLiteral(" ORDER BY F.CODIGO_FORNECEDOR")},
            {{"CODIGO_EMPRESA", l.empresa}, {"CODIGO_MATERIAL", material}, {"ID_COTACAO_COMPRA", processo_.idCotacao}});
        disponiveis->open();
        if (!disponiveis->isEmpty()) {
            auto ocupados = operacoes::consulta(
                {QStringLiteral("SELECT /*PRG# 7129*/ NVL(MAX(CCF.ORDEM), 0) ORDEM FROM NORVA_MAT.COTACAO_COMPRA_FORNECEDOR CCF"),
                 QStringLiteral("  JOIN NORVA_MAT.COTACAO_COMPRA_MATERIAL CCM ON CCM.ID_COTACAO_COMPRA_FORNECEDOR = CCF.ID_COTACAO_COMPRA_FORNECEDOR"),
                 QStringLiteral("  JOIN NORVA_MAT.CONTRATO_FORNECEDOR_ITEM I ON I.ID_CONTRATO_FORNECEDOR_ITEM = CCM.ID_CONTRATO_FORNECEDOR_ITEM"),
                 QStringLiteral("  JOIN NORVA_MAT.CONTRATO_FORNECEDOR F ON F.ID_CONTRATO_FORNECEDOR = I.ID_CONTRATO_FORNECEDOR"),
                 QStringLiteral(" WHERE CCF.ID_COTACAO_COMPRA = :ID_COTACAO_COMPRA AND CCM.CODIGO_MATERIAL = :CODIGO_MATERIAL"),
                 QStringLiteral("   AND F.CODIGO_EMPRESA = :CODIGO_EMPRESA AND F.DATA_VALIDADE >= trunc(sysdate)"),
                 QStringLiteral("   AND F.SITUACAO = 'A' AND F.DATA_BAIXA IS NULL")},
                {{"ID_COTACAO_COMPRA", processo_.idCotacao}, {"CODIGO_MATERIAL", material}, {"CODIGO_EMPRESA", empresa()}});
            ocupados->open();
            // The free slots are 5 minus the highest ORDEM among this material's contract-linked
            // offers. For example, a highest ORDEM of 3 leaves 2: two contract suppliers are
            // added, and three give Excede with none added. With no such offer, NVL gives 0 and 5
            // are free.
            const int livres = 5 - int(ocupados->fieldByName(QStringLiteral("ORDEM")).asInteger());
            if (disponiveis->recordCount() > livres) {
                contrato = Contrato::Excede;
            } else {
                contrato = Contrato::Inclui;
                for (disponiveis->first(); !disponiveis->eof(); disponiveis->next())
                    operacoes::insereFornecedor(processo_, material,
                                                disponiveis->fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).asFloat());
            }
        }
        // The offer totals are updated inside the same transaction as the attach.
        operacoes::atualizaTotaisOfertas(processo_.idCotacao);
        t.commit();
    }
    // The first attach in a BRC quotation with no state yet sets it from this row. For example, -1
    // becomes 1 for a tracked row, and the next untracked row is refused.
    if (rastreados < 0 && editor_->Q_Parametros->active() && regraBRC)
        rastreados = l.rastreado() ? 1 : 0;

    // Told once the row is stored, so that no lock waits on the buyer's reading.
    if (contrato == Contrato::Excede)
        fw::dialogs::warning(QStringLiteral("Não é possivel adicionar todos os fornecedores com contrato automaticamente, "
                                            "pois ultrapassa o limite máximo de 5 fornecedores na cotação. Por favor, "
                                            "adicione manualmente!"),
                             this);
    else if (contrato == Contrato::Inclui)
        fw::dialogs::information(QStringLiteral("Existe fornecedor com contrato para esse material. Será incluso "
                                                "automaticamente."),
                                 this);
    if (contrato == Contrato::Inclui) {
        // After contract suppliers are inserted the editor is reloaded at once, so its supplier
        // list includes them before the next row is checked.
        editor_->MontarAbrirQueryMaterial();
        editor_->OpenQueryFornecedor();
    }
}

// ---- detail and filter --------------------------------------------------------------------

void TF_CotacaoCompraDetalheSolicitacao::DetalheSolicitacao()
{
    db::Query* q = Q_Solicitacao_Pendente;
    // With no current request there is nothing to show.
    if (!q->active() || q->isEmpty())
        return;
    requests::TF_Solicitacao_Compra2_Novo lista(this);
    // The requests module's list is narrowed to this request's company, year and number, and its
    // detail form shows it from there.
    lista.Estreita(q->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(),
                   q->fieldByName(QStringLiteral("ANO_SOLICITACAO")).asFloat(),
                   q->fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asFloat());
    requests::TF_Detalhe_Solicitacao_Compra2_Novo detalhe(this, &lista);
    detalhe.Visualiza();
}

void TF_CotacaoCompraDetalheSolicitacao::Filtro()
{
    // The filter edits MainTableFiltro, which FormShow sets to the request query when no other
    // target was given.
    db::Query* alvo = MainTableFiltro ? MainTableFiltro : Q_Solicitacao_Pendente;
    if (!fw::fieldFilterFactory())
        throw fw::Error(QStringLiteral("O filtro não está disponível."));
    const QString atual = alvo->sqlText();
    QString novo, criterio, ordem;
    db::Params params;
    {
        // The dialog lives only in this block, so its results are copied out before it is
        // destroyed.
        std::unique_ptr<fw::IFieldFilterDialog> dlg = fw::fieldFilterFactory()(this);
        dlg->setSqlInicial(SQL_INICIAL_Filtro);
        dlg->setCriterio(ULTIMO_CRITERIO_Filtro);
        dlg->setCondicaoExtra(ULTIMA_CONDICAO_EXTRA);
        dlg->setOrderBy(ULTIMO_ORDER_BY_Filtro);
        novo = dlg->Filtro(*alvo, false);
        params = dlg->parameters();
        criterio = dlg->criterio();
        ordem = dlg->orderBy();
    }
    // Text equal to the current one, ignoring case, changes nothing, and the criterion and order
    // are not saved.
    if (novo.compare(atual, Qt::CaseInsensitive) == 0)
        return;
    fw::WaitCursor espera;
    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordem;
    alvo->close();
    alvo->setSqlText(novo);
    for (int i = 0; i < params.count(); ++i) {
        const db::Param& p = params.at(i);
        // The dialog's parameters are copied to the target by name, keeping each one's type.
        db::Param& d = alvo->paramByName(p.name());
        d.setDataType(p.dataType());
        d.setValue(p.value());
    }
    Q_Familia_Grupo->close();
    if (criterio.trimmed().isEmpty()) {
        // A cleared criterion brings back the family text without the type switches.
        Q_Familia_Grupo->setSql(SqlFamiliaGrupoBkp());
    } else {
        // The family/group pairs of the requests the filtered list shows, every family and group.
        QStringList s = {QStringLiteral("SELECT /*PRG# 7129*/ DISTINCT R.CODIGO_FAMILIA, R.NOME_FAMILIA, R.CODIGO_GRUPO,"),
                         QStringLiteral("       R.NOME_GRUPO, CAST(:EMPRESA AS INTEGER) EMPRESA FROM (")};
        // The family list is built over the filtered request text, so it shows only pairs that
        // have filtered rows. abreFamilias copies that text's parameters across.
        s << novo.split(QLatin1Char('\n'));
        s << QStringLiteral(") R ORDER BY R.CODIGO_FAMILIA, R.CODIGO_GRUPO");
        Q_Familia_Grupo->setSql(s);
    }
    abreFamilias();
    // The request list shows every family and group of the filtered text.
    alvo->paramByName(QStringLiteral("CODIGO_FAMILIA")).setAsFloat(0);
    alvo->paramByName(QStringLiteral("CODIGO_GRUPO")).setAsFloat(0);
    // The target opens here directly rather than through abreSolicitacoes, so the filter's
    // parameters and the family/group 0 set above are kept.
    alvo->open();
}

} // namespace norva::quotation
