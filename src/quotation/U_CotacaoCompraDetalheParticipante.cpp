#include "quotation/U_CotacaoCompraDetalheParticipante.h"

#include "db/Query.h"
#include "db/ScopeExit.h"
#include "framework/CharCase.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/FilterCondition.h"
#include "framework/Guard.h"
#include "framework/TitleClick.h"
#include "framework/U_Loading.h"
#include "framework/U_NORVA.h"
#include "framework/WaitCursor.h"
#include "quotation/U_CotacaoCompraDetalhe.h"
#include "quotation/U_HomologacaoBRC.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace norva::quotation {

namespace {

// The search line's bind name. abre binds it only when the query text contains it.
const QString kParametro = QStringLiteral("pParametro");

// The suppliers of the requested materials and of their families and groups.
const QStringList kFornecedoresDosMateriais = {
    QStringLiteral("                   (SELECT MF.CODIGO_FORNECEDOR"),
    QStringLiteral("                      FROM NORVA_MAT.MATERIAL_FORNECEDOR MF"),
    QStringLiteral("                     WHERE MF.CODIGO_MATERIAL IN (SELECT S.CODIGO_MATERIAL"),
    QStringLiteral("                                                  FROM NORVA_MAT.SOLICITACAO_COMPRA S"),
    QStringLiteral("                                                 WHERE S.ANO_PROCESSO = :ano_processo"),
    QStringLiteral("                                                   AND S.NUMERO_PROCESSO = :numero_processo)"),
    QStringLiteral("                    UNION"),
    QStringLiteral("                    SELECT GF.CODIGO_FORNECEDOR"),
    QStringLiteral("                      FROM NORVA_MAT.GRUPO_FORNECEDOR GF"),
    QStringLiteral("                      JOIN NORVA_MAT.MATERIAL M"),
    QStringLiteral("                        ON M.CODIGO_FAMILIA = GF.CODIGO_FAMILIA AND M.CODIGO_GRUPO = GF.CODIGO_GRUPO"),
    QStringLiteral("                     WHERE M.CODIGO_MATERIAL IN (SELECT S.CODIGO_MATERIAL"),
    QStringLiteral("                                                  FROM NORVA_MAT.SOLICITACAO_COMPRA S"),
    QStringLiteral("                                                 WHERE S.ANO_PROCESSO = :ano_processo"),
    QStringLiteral("                                                   AND S.NUMERO_PROCESSO = :numero_processo))"),
};

// The inner select both lists share, up to the condition that tells them apart. The blocked
// situation is read from the supplier's row (what NORVA_MAT.SITUACAO_FORNECEDOR returns), so the
// list is one scan of the suppliers instead of a lookup per supplier.
QStringList selecaoFornecedores()
{
    // The text opens "(SELECT" for the inner select and leaves it unclosed. Each caller appends
    // its IN or NOT IN condition and the closing parenthesis where its search line needs it.
    return {QStringLiteral("SELECT /*PRG #7128*/ *"),
            QStringLiteral("  FROM (SELECT F.CODIGO_FORNECEDOR \"Fornecedor\","),
            QStringLiteral("               NVL(F.RAZAO_SOCIAL, ' ') \"Razão Social\","),
            QStringLiteral("               NVL(F.NOME_FANTASIA, ' ') \"Nome Fantasia\","),
            QStringLiteral("               NORVA.SO_NUMERO(F.CGC) \"CNPJ\","),
            QStringLiteral("               SUBSTR(CASE WHEN F.TIPO_PESSOA = 'J' THEN NORVA.FORMATA_CNPJ(F.CGC)"),
            QStringLiteral("                           ELSE NORVA.FORMATA_CPF(F.CGC) END, 1, 20) CNPJ_FORMATADO"),
            QStringLiteral("          FROM NORVA_MAT.FORNECEDOR F"),
            QStringLiteral("          JOIN NORVA_VEN.V_ENTIDADE e ON e.ID_ENTIDADE = F.ID_ENTIDADE"),
            QStringLiteral("         WHERE F.SITUACAO <> 'B'"),
            QStringLiteral("           AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.COTACAO_COMPRA_FORNECEDOR CF"),
            QStringLiteral("                            WHERE CF.ID_COTACAO_COMPRA = :id_cotacao_compra"),
            QStringLiteral("                              AND CF.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR)")};
}

// Until a title is clicked the lists go by code, as the module's searches do.
const QString kOrdemInicial = QStringLiteral("ORDER BY \"Fornecedor\"");

// The combo index is the campo that MontaCondicao receives: 0 is the code and 3 is the digits-only
// CNPJ, the same order as its column table.
const QStringList kCampos = {QStringLiteral("Fornecedor"), QStringLiteral("Razão Social"),
                             QStringLiteral("Nome Fantasia"), QStringLiteral("CNPJ")};
// The first three entries are turned into LIKE patterns. The rest are written into the SQL as they
// stand, after MontaCondicao checks them against this list.
const QStringList kOperadores = {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                                 QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
                                 QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};

// Returns the first line at or after desde that contains the marker as a substring, or -1 if none
// does.
int linhaCom(const QStringList& linhas, const QString& marcador, int desde = 0)
{
    for (int i = desde; i < linhas.size(); ++i)
        if (linhas[i].contains(marcador))
            return i;
    return -1;
}

} // namespace

// Here the inner select is closed before the WHERE marker. A search line is then "WHERE ..." on
// the outer select and uses the quoted column aliases.
QStringList TF_CotacaoCompraDetalheParticipante::SqlSugerido()
{
    QStringList s = selecaoFornecedores();
    s << QStringLiteral("           AND F.CODIGO_FORNECEDOR IN") << kFornecedoresDosMateriais
      << QStringLiteral("       )") << fw::titleclick::kWhereMarker << fw::titleclick::kOrderByMarker
      << kOrdemInicial;
    return s;
}

// Here the WHERE marker comes before the closing parenthesis. A search replaces that line with
// "AND ... )", which filters the inner select on F's columns and closes it.
QStringList TF_CotacaoCompraDetalheParticipante::SqlTodos()
{
    QStringList s = selecaoFornecedores();
    s << QStringLiteral("           AND F.CODIGO_FORNECEDOR NOT IN") << kFornecedoresDosMateriais
      << fw::titleclick::kWhereMarker << QStringLiteral("       )") << fw::titleclick::kOrderByMarker
      << kOrdemInicial;
    return s;
}

TF_CotacaoCompraDetalheParticipante::Condicao
TF_CotacaoCompraDetalheParticipante::MontaCondicao(bool sugerido, int campo, const QString& operador,
                                                  const QString& digitado)
{
    // The typed text is trimmed and uppercased. For CNPJ only the digits are kept:
    // "12.345/0001-90" becomes "12345000190", matching NORVA.SO_NUMERO(F.CGC).
    QString valor = digitado.trimmed().toUpper();
    if (campo == 3)
        valor.remove(QRegularExpression(QStringLiteral("[^0-9]")));

    const bool like = operador == QLatin1String("Contendo") || operador == QLatin1String("Iniciado") ||
                      operador == QLatin1String("Finalizado");
    // The operator is written into the SQL text, so anything outside kOperadores is refused before
    // it gets there.
    if (!like && !kOperadores.contains(operador))
        throw fw::Error(QStringLiteral("Operador de pesquisa desconhecido: %1").arg(operador));

    // The code is a number: a LIKE compares the text the grid shows, a comparison compares
    // numbers, and a value that is no number finds nothing (a null parameter).
    const bool codigo = campo == 0;
    QString coluna;
    if (sugerido) {
        // In Sugerido the code stays numeric for comparisons and is cast to text only for LIKE.
        // Text fields are compared uppercased, like the value.
        coluna = codigo ? (like ? QStringLiteral("UPPER(CAST(\"Fornecedor\" AS VARCHAR))") : QStringLiteral("\"Fornecedor\""))
                        : QStringLiteral("UPPER(") + fw::filtercond::quoteIdentifier(kCampos.value(campo)) +
                              QLatin1Char(')');
    } else {
        static const QStringList colunas = {QStringLiteral("F.CODIGO_FORNECEDOR"), QStringLiteral("F.RAZAO_SOCIAL"),
                                            QStringLiteral("F.NOME_FANTASIA"),
                                            // stored with or without punctuation: compared by its digits
                                            QStringLiteral("NORVA.SO_NUMERO(F.CGC)")};
        // colunas.value returns an empty string for an index outside 0 to 3, which the next check
        // turns into an error.
        coluna = codigo && like ? QStringLiteral("CAST(F.CODIGO_FORNECEDOR AS VARCHAR)") : colunas.value(campo);
    }
    if (coluna.isEmpty())
        throw fw::Error(QStringLiteral("Campo de pesquisa desconhecido: %1").arg(campo));

    Condicao c;
    const QString param = QLatin1Char(':') + kParametro;
    if (like) {
        // What was typed is matched literally: its %, _ and backslash included.
        const QString texto = fw::filtercond::likeText(valor);
        // For example, "ABC" becomes "%ABC%" with Contendo, "ABC%" with Iniciado and "%ABC" with
        // Finalizado.
        c.valor = operador == QLatin1String("Contendo")  ? QLatin1Char('%') + texto + QLatin1Char('%')
                  : operador == QLatin1String("Iniciado") ? texto + QLatin1Char('%')
                                                           : QLatin1Char('%') + texto;
        c.linha = coluna + QStringLiteral(" LIKE ") + param;
    } else {
        if (codigo) {
            bool ok = false;
            // A comma is read as the decimal point, so "12,5" gives 12.5. Text such as "ABC"
            // fails, and the value becomes a null QVariant.
            const double numero = QLocale::c().toDouble(QString(valor).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
            c.numero = true;
            c.valor = ok ? QVariant(numero) : QVariant();
        } else {
            c.valor = valor;
        }
        c.linha = coluna + QLatin1Char(' ') + operador + QLatin1Char(' ') + param;
    }
    c.linha = sugerido ? QStringLiteral("WHERE ") + c.linha : QStringLiteral("AND ") + c.linha + QLatin1Char(')');
    return c;
}

TF_CotacaoCompraDetalheParticipante::TF_CotacaoCompraDetalheParticipante(QWidget* parent,
                                                                         const operacoes::Processo& processo,
                                                                         TF_CotacaoCompraDetalhe* editor)
    : TFilter(parent)
    , processo_(processo)
    , editor_(editor)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalheParticipante"));
    setWindowTitle(QStringLiteral("Adiciona Participante na Cotação de Compra"));
    // Enter in a list adds its selection instead of moving on.
    EnterKeys.gridPack = fw::EnterKeyTable::GridPack::Keep;

    auto* area = ClientArea();
    auto* v = new QVBoxLayout(area);
    v->setContentsMargins(6, 6, 6, 6);
    criaLista(Sugerido, true, "Sugerido", QStringLiteral("Sugeridos"), QStringLiteral("&Pesquisar"));
    criaLista(Todos, false, "Todos", QStringLiteral("Todos"), QStringLiteral("P&esquisar"));
    v->addWidget(Sugerido.grupo, 1);
    v->addWidget(Todos.grupo, 1);
    resize(860, 680);
}

TF_CotacaoCompraDetalheParticipante::~TF_CotacaoCompraDetalheParticipante() = default;

void TF_CotacaoCompraDetalheParticipante::criaLista(Lista& l, bool sugerido, const char* sufixo, const QString& titulo,
                                                   const QString& botao)
{
    const QString s = QString::fromLatin1(sufixo);
    l.sugerido = sugerido;
    // Each list's query starts from its unsearched statement with the initial code order.
    l.query = fw::NewQuery(this, QStringLiteral("Q_") + s, sugerido ? SqlSugerido() : SqlTodos());
    l.ds = new fw::TDataSource(this, l.query);
    l.ds->setObjectName(QStringLiteral("DS_") + s);

    l.grupo = new QGroupBox(titulo, ClientArea());
    l.grupo->setObjectName(QStringLiteral("grp") + s);
    auto* v = new QVBoxLayout(l.grupo);

    auto* linha = new QHBoxLayout;
    l.campo = new QComboBox(l.grupo);
    l.campo->setObjectName(QStringLiteral("cmbCampo") + s);
    l.campo->addItems(kCampos);
    l.operador = new QComboBox(l.grupo);
    l.operador->setObjectName(QStringLiteral("cmbOperador") + s);
    l.operador->addItems(kOperadores);
    l.valor = new QLineEdit(l.grupo);
    l.valor->setObjectName(QStringLiteral("edtPesquisa") + s);
    fw::setCharCase(l.valor, fw::CharCase::Upper);
    l.pesquisar = new QPushButton(botao, l.grupo);
    l.pesquisar->setObjectName(QStringLiteral("B_Pesquisa") + s);
    l.pesquisar->setAutoDefault(false);
    connect(l.pesquisar, &QPushButton::clicked, this, fw::guarded(this, [this, &l] { Pesquisa(l); }));
    linha->addWidget(new QLabel(QStringLiteral("Campo"), l.grupo));
    linha->addWidget(l.campo);
    linha->addWidget(l.operador);
    linha->addWidget(l.valor, 1);
    linha->addWidget(l.pesquisar);
    v->addLayout(linha);

    l.grid = new fw::TcxGrid(l.grupo);
    l.grid->setObjectName(QStringLiteral("cxGrid") + s);
    l.view = new fw::TcxGridDBTableView(l.grid);
    l.view->setObjectName(QStringLiteral("DTV") + s);
    l.view->setDataSource(l.ds);
    l.view->setEditing(false);
    // Extended selection lets Adiciona take several suppliers at once.
    l.view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l.view->addColumn(QStringLiteral("Fornecedor"), QStringLiteral("Fornecedor"), 80);
    l.view->addColumn(QStringLiteral("Razão Social"), QStringLiteral("Razão Social"), 320);
    l.view->addColumn(QStringLiteral("Nome Fantasia"), QStringLiteral("Nome Fantasia"), 220);
    // The grid shows the formatted document, while searches on CNPJ use the digits-only column.
    l.view->addColumn(QStringLiteral("CPF/CNPJ"), QStringLiteral("CNPJ_FORMATADO"), 150);
    l.view->columnsChanged();
    l.view->OnTitleClick = [this, &l](fw::TcxGridDBColumn* c) { ordena(l, c->FieldName); };
    // A double click in either grid goes through listaComFoco, which follows the focused grid.
    l.view->OnDblClick = [this] { Adiciona(); };
    v->addWidget(l.grid, 1);
}

void TF_CotacaoCompraDetalheParticipante::FormShow()
{
    for (Lista* l : {&Sugerido, &Todos}) {
        // Each show resets the search choices to Razão Social and the first operator. Any earlier
        // search stays in the query's SQL and l.parametro.
        l->campo->setCurrentIndex(int(kCampos.indexOf(QStringLiteral("Razão Social"))));
        l->operador->setCurrentIndex(0);
        abre(*l);
    }
}

void TF_CotacaoCompraDetalheParticipante::abre(Lista& l)
{
    fw::WaitCursor espera;
    db::Query* q = l.query;
    q->close();
    // The process parameters are bound again on every open, because the SQL may have been
    // rewritten since the last one.
    q->paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(processo_.idCotacao);
    q->paramByName(QStringLiteral("ano_processo")).setAsFloat(processo_.ano);
    q->paramByName(QStringLiteral("numero_processo")).setAsFloat(processo_.numero);
    if (q->sql().join(QLatin1Char('\n')).contains(QLatin1Char(':') + kParametro)) {
        db::Param& p = q->paramByName(kParametro);
        if (l.parametroNumero) {
            // A code search whose text was no number gets a null Number parameter, so the
            // comparison matches no row.
            if (!l.parametro.isValid()) {
                p.clear();
                p.setDataType(db::DataType::Number);
            } else {
                p.setAsFloat(l.parametro.toDouble());
            }
        } else {
            // Text searches bind the stored pattern, for example "%ABC%".
            p.setAsString(l.parametro.toString());
        }
    }
    q->open();
}

void TF_CotacaoCompraDetalheParticipante::Pesquisa(Lista& l)
{
    const Condicao c = MontaCondicao(l.sugerido, l.campo->currentIndex(), l.operador->currentText(), l.valor->text());
    // The previous search goes: the lines from the WHERE marker up to the ORDER BY marker.
    QStringList linhas = l.query->sql();
    const int onde = linhaCom(linhas, fw::titleclick::kWhereMarker);
    // The ORDER BY marker is looked for only after the WHERE marker.
    const int ordem = linhaCom(linhas, fw::titleclick::kOrderByMarker, onde + 1);
    if (onde < 0 || ordem < 0)
        throw fw::Error(QStringLiteral("A lista de fornecedores perdeu suas linhas de pesquisa."));
    linhas.erase(linhas.begin() + onde, linhas.begin() + ordem);
    // The marker goes back in so the next search can find and replace this one.
    linhas.insert(onde, fw::titleclick::kWhereMarker);
    linhas.insert(onde + 1, c.linha);
    l.query->close();
    l.query->setSql(linhas);
    // The value is kept on the list so later reopens rebind the same search, such as a title click
    // or the next show.
    l.parametro = c.valor;
    l.parametroNumero = c.numero;
    abre(l);
}

void TF_CotacaoCompraDetalheParticipante::ordena(Lista& l, const QString& campo)
{
    QStringList linhas = l.query->sql();
    const int ordem = linhaCom(linhas, fw::titleclick::kOrderByMarker);
    if (ordem >= 0)
        linhas = linhas.mid(0, ordem);
    linhas << fw::titleclick::kOrderByMarker
           << QStringLiteral("ORDER BY ") + fw::titleclick::quotedName(*l.query, campo);
    l.query->close();
    l.query->setSql(linhas);
    abre(l);
    // The grid's sort arrow is set to match the new ORDER BY.
    if (fw::TcxGridDBColumn* c = l.view->columnOfField(campo))
        l.view->setSortOrder(c, fw::TcxSortOrder::soAscending);
}

bool TF_CotacaoCompraDetalheParticipante::temFoco(const Lista& l) const
{
    // The form's active control, also while a message box has the application's focus.
    QWidget* foco = focusWidget();
    // The focus counts only when it is on the list's view or one of its children.
    return foco && (foco == l.view || l.view->isAncestorOf(foco));
}

TF_CotacaoCompraDetalheParticipante::Lista& TF_CotacaoCompraDetalheParticipante::listaComFoco()
{
    return temFoco(Sugerido) ? Sugerido : Todos;
}

bool TF_CotacaoCompraDetalheParticipante::FormKeyEnter(QWidget* focus)
{
    for (Lista* l : {&Sugerido, &Todos}) {
        // Enter in a list's search box runs that list's search; Enter in a grid adds its
        // selection.
        if (focus == l->valor) {
            Pesquisa(*l);
            return true;
        }
        if (temFoco(*l)) {
            Adiciona();
            return true;
        }
    }
    return TFilter::FormKeyEnter(focus);
}

void TF_CotacaoCompraDetalheParticipante::B_OKClick()
{
    Adiciona();
}

void TF_CotacaoCompraDetalheParticipante::Adiciona()
{
    Lista& l = listaComFoco();
    db::Query* q = l.query;
    std::vector<int> linhas;
    for (const QModelIndex& i : l.view->selectionModel()->selectedRows())
        linhas.push_back(i.row());
    // With no selection, or with the list not open, nothing is added and the run ends after the
    // message.
    if (linhas.empty() || !q->active()) {
        fw::dialogs::error(QStringLiteral("Selecione pelo menos um Fornecedor"), this);
        fw::Abort();
    }
    if (!editor_)
        throw fw::Error(QStringLiteral("Não há cotação aberta para receber os fornecedores."));
    // The rows are sorted so the suppliers are read and added in list order, whatever order they
    // were clicked in.
    std::sort(linhas.begin(), linhas.end());

    // The codes in list order, read with the list's display frozen.
    std::vector<double> codigos;
    // The grid is frozen while the cursor walks the rows. ScopeExit re-enables it even if a read
    // throws.
    q->disableControls();
    {
        ScopeExit libera([q] { q->enableControls(); });
        q->first();
        for (int r : linhas) {
            q->setRecNo(r);
            codigos.push_back(q->fieldByName(QStringLiteral("Fornecedor")).asFloat());
        }
    }

    fw::TF_Loading* aviso = editor_->FLoading;
    aviso->ExecutaLoading(this, QStringLiteral("Adicionando fornecedor(es). Por favor aguarde..."), Qt::black, 170);
    // The loading notice is hidden on every way out of Adiciona.
    ScopeExit esconde([aviso] { aviso->hide(); });
    int adicionados = 0;
    try {
        for (double codigo : codigos) {
            adicionaFornecedor(codigo);
            ++adicionados;
        }
    } catch (...) {
        aviso->hide();
        // The suppliers added before the stop are in the quotation now and leave the lists.
        if (adicionados > 0)
            fw::runGuarded(this, [this] {
                abre(Sugerido);
                abre(Todos);
            });
        throw;
    }
    // The dialog closes only when every selected supplier was added.
    close();
}

void TF_CotacaoCompraDetalheParticipante::adicionaFornecedor(double codigo)
{
    // The notice is hidden first so it does not cover the message. The run then ends with
    // fw::Abort.
    auto recusa = [this](const QString& texto) {
        editor_->FLoading->hide();
        fw::dialogs::error(texto, this);
        fw::Abort();
    };
    const QVariant entidade = fw::LookupValue(QStringLiteral("NORVA_MAT.FORNECEDOR"), QStringLiteral("ID_ENTIDADE"),
                                              QStringLiteral("CODIGO_FORNECEDOR"), codigo);
    // A result of 0 for the supplier's entity is refused as inactive.
    if (fw::EntityActive(entidade.toDouble()) == 0)
        recusa(QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de "
                              "Entidades! "));

    db::Query* itens = editor_->Q_Material;
    // The editor's item query is opened if needed, because both the BRC check and the material
    // code below read it.
    if (!itens->active())
        editor_->MontarAbrirQueryMaterial();

    db::Query* parametros = editor_->Q_Parametros;
    const bool regraBRC = parametros->active() && !parametros->isEmpty() &&
                          parametros->fieldByName(QStringLiteral("UTILIZA_NORMATIVA_BRC")).asInteger() == 1;
    // The BRC check applies only when the editor's parameters enable it and the quotation already
    // has tracked items.
    if (regraBRC && editor_->FItensRastreados > 0) {
        const int homologacao = brc::VerificaHologBRCFornecedor(codigo);
        // A homologation result below 1 is refused with the shared "no valid homologation" text.
        if (homologacao < 1)
            recusa(brc::semHomologacaoVigente());
        // Every item's BRC material type is checked against the homologation, and the first one
        // refused stops the run. This leaves the editor's item cursor moved.
        for (itens->first(); !itens->eof(); itens->next()) {
            const QString texto = brc::recusaTipoMaterial(
                itens->fieldByName(QStringLiteral("ID_TIPO_MATERIAL_BRC")).value(),
                itens->fieldByName(QStringLiteral("DESC_TIPO_MATERIAL_BRC")).asString(), homologacao);
            if (!texto.isEmpty())
                recusa(texto);
        }
    }
    // With no items, 0 is passed as the material. Otherwise the code comes from the item query's
    // current row.
    const double material =
        itens->isEmpty() ? 0 : itens->fieldByName(QStringLiteral("CODIGO_MATERIAL")).asFloat();
    editor_->insereFornecedor(material, codigo);
}

} // namespace norva::quotation
