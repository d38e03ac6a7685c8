/*
 * Lists every offer in the process that has a quantity for the open editor's current material,
 * lets the buyer change quantities and winner marks, and hands the final choice to the
 * justification window. Each edited row is posted as soon as its value changes. beforePost writes
 * the quantity through operacoes::gravaQuantidadeVencedor, and afterPost commits the cached
 * update. FormShow must run before any post, because it captures the material and quotation ids
 * that the save and the justification use. On OK, listaVencedores records the old and new winners
 * as text, fills the session's key lists and flags an excess quantity; then the justification runs
 * modally and the window closes.
 */
#include "quotation/U_CotacaoCompraDetalheVencedores.h"

#include "db/QueryModel.h"
#include "db/ScopeExit.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "framework/U_NORVA.h"
#include "quotation/U_CotacaoCompraDetalhe.h"
#include "quotation/U_CotacaoCompraDetalheVencedoresJustificativa.h"
#include "quotation/U_CotacaoCompraMapa.h"
#include "quotation/U_CotacaoCompraOperacoes.h"

#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace norva::quotation {

// The justification window reaches this dialog through this pointer. It is set in the constructor
// and cleared in the destructor only while it still points here.
TF_CotacaoCompraDetalheVencedores* F_CotacaoCompraDetalheVencedores = nullptr;

namespace {

// Quantities compared as the database stores them (4 places).
qlonglong quantidadeArmazenada(double q)
{
    // Example: 1.23456 and 1.23459 both give 12346, so quantities that differ only past the fourth
    // decimal compare equal; halves round away from zero.
    return std::llround(q * 10000.0);
}

} // namespace

TF_CotacaoCompraDetalheVencedores::TF_CotacaoCompraDetalheVencedores(QWidget* owner)
    : TFilter(owner)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalheVencedores"));
    setWindowTitle(QStringLiteral("Vencedores"));
    F_CotacaoCompraDetalheVencedores = this;

    Q_Vencedores = fw::NewQuery(
        this, QStringLiteral("Q_Vencedores"),
        {QStringLiteral("SELECT /*PRG# 8006*/ CM.codigo_material, CM.codigo_unidade_medida unidade_compra, CF.ordem,"),
         QStringLiteral("       CF.codigo_fornecedor, NVL(F.nome_fantasia, F.razao_social) nome_fantasia,"),
         QStringLiteral("       CM.quantidade, CM.quantidade_compra, CM.vencedor, CM.id_cotacao_compra_fornecedor"),
         QStringLiteral("  FROM norva_mat.cotacao_compra_material CM"),
         QStringLiteral("  JOIN norva_mat.cotacao_compra_fornecedor CF"),
         QStringLiteral("    ON CF.id_cotacao_compra_fornecedor = CM.id_cotacao_compra_fornecedor"),
         QStringLiteral("  JOIN norva_mat.cotacao_compra C ON C.id_cotacao_compra = CF.id_cotacao_compra"),
         QStringLiteral("  JOIN norva_mat.fornecedor F ON F.codigo_fornecedor = CF.codigo_fornecedor"),
         QStringLiteral(" WHERE C.ano_processo = :ano_processo AND C.numero_processo = :numero_processo"),
         QStringLiteral("   AND CM.codigo_material = :codigo_material AND CM.quantidade > 0"),
         QStringLiteral(" ORDER BY CF.ordem")});
    // Posting a row writes nothing by itself: the quantity goes to the database before the post.
    Q_Vencedores->setCachedUpdates(true);
    Q_Vencedores->setUpdateObject(&Upd_Vencedores);
    Q_Vencedores->beforePost = [this](db::Query&) { gravaQuantidade(); };
    Q_Vencedores->afterPost = [](db::Query& q) { q.commitUpdates(); };
    DS_Vencedores = new fw::TDataSource(this, Q_Vencedores);
    DS_Vencedores->setObjectName(QStringLiteral("DS_Vencedores"));

    auto* v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(6, 6, 6, 6);
    cxGridVencedores = new fw::TcxGrid(ClientArea());
    cxGridVencedores->setObjectName(QStringLiteral("cxGridVencedores"));
    DTVVencedores = new fw::TcxGridDBTableView(cxGridVencedores);
    DTVVencedores->setObjectName(QStringLiteral("DTVVencedores"));
    DTVVencedores->setDataSource(DS_Vencedores);
    DTVVencedores->setEditing(true);
    DTVVencedores->addColumn(QStringLiteral("Código"), QStringLiteral("CODIGO_FORNECEDOR"), 60)->Editing = false;
    DTVVencedores->addColumn(QStringLiteral("Fornecedor"), QStringLiteral("NOME_FANTASIA"), 260)->Editing = false;
    DTVVencedores->addColumn(QStringLiteral("Quantidade"), QStringLiteral("QUANTIDADE"), 90);
    fw::TcxGridDBColumn* marca = DTVVencedores->addColumn(QStringLiteral("Vencedor"), QStringLiteral("VENCEDOR"), 60);
    marca->kind = fw::TcxGridDBColumn::Kind::CheckBox;
    DTVVencedores->columnsChanged();
    // Winning offers in light blue.
    DTVVencedores->OnCustomDrawCell = [this](int row, fw::TcxGridDBColumn*, QStyleOptionViewItem& option) {
        // The field is looked up on every paint; a closed query or a missing column leaves the
        // default background.
        const db::Field* f = Q_Vencedores->active() ? Q_Vencedores->findField(QStringLiteral("VENCEDOR")) : nullptr;
        if (!f)
            return;
        // The raw stored value is read instead of the displayed check box, so the test does not
        // depend on how the cell is rendered.
        const QVariant marcado =
            DTVVencedores->queryModel()->index(row, f->index()).data(db::QueryModel::RawValueRole);
        if (marcado.isValid() && marcado.toInt() == 1)
            option.backgroundBrush = QColor(215, 255, 255);
    };
    // A typed quantity or a ticked box is posted, hence written, at once.
    connect(DTVVencedores->queryModel(), &QAbstractItemModel::dataChanged, this, [this] {
        // Entering the edit state repaints the row too: only a changed value is posted.
        if (postando_ || Q_Vencedores->state() != db::Query::State::Edit ||
            !(Q_Vencedores->fieldByName(QStringLiteral("QUANTIDADE")).modified() ||
              Q_Vencedores->fieldByName(QStringLiteral("VENCEDOR")).modified()))
            return;
        // post() changes the model and emits dataChanged again; the flag stops that from
        // re-entering, and ScopeExit clears it even when the post throws.
        postando_ = true;
        ScopeExit fim([this] { postando_ = false; });
        fw::runGuarded(this, [this] {
            try {
                comRecusa(this, [this] { Q_Vencedores->post(); });
            } catch (...) {
                // A refused or failed post cancels the edit, so the row shows its stored values
                // again; the error is rethrown to runGuarded.
                Q_Vencedores->cancel();
                throw;
            }
        });
    });
    v->addWidget(cxGridVencedores);
    resize(540, 260);
}

TF_CotacaoCompraDetalheVencedores::~TF_CotacaoCompraDetalheVencedores()
{
    if (F_CotacaoCompraDetalheVencedores == this)
        F_CotacaoCompraDetalheVencedores = nullptr;
}

void TF_CotacaoCompraDetalheVencedores::FormShow()
{
    TF_CotacaoCompraDetalhe& e = EditorAberto();
    // The ids are captured once per showing; later moves in the editor do not reach this dialog
    // until it is shown again.
    material_ = e.Q_Material->fieldByName(QStringLiteral("CODIGO_MATERIAL")).asFloat();
    idCotacao_ = e.campoLista("ID_COTACAO_COMPRA").toDouble();
    // Closing first makes the open run with the new parameter values.
    Q_Vencedores->close();
    Q_Vencedores->paramByName(QStringLiteral("ano_processo")).setAsFloat(e.campoLista("ANO_PROCESSO").toDouble());
    Q_Vencedores->paramByName(QStringLiteral("numero_processo")).setAsFloat(e.campoLista("NUMERO_PROCESSO").toDouble());
    Q_Vencedores->paramByName(QStringLiteral("codigo_material")).setAsFloat(material_);
    Q_Vencedores->open();
    // The format is applied again after each open.
    Q_Vencedores->fieldByName(QStringLiteral("QUANTIDADE")).setDisplayFormat(QStringLiteral(",0.00"));
    DTVVencedores->setFocus();
}

bool TF_CotacaoCompraDetalheVencedores::FormKeyEnter(QWidget* focus)
{
    // Enter outside the grid keeps the base behaviour.
    if (!focus || (focus != DTVVencedores && !DTVVencedores->isAncestorOf(focus)))
        return TFilter::FormKeyEnter(focus);
    const QAbstractItemModel* m = DTVVencedores->model();
    const QModelIndex atual = DTVVencedores->currentIndex();
    int linha = std::max(0, atual.row());
    // With no current cell the search starts at row 0, column 0. Example with 4 columns: at row 0,
    // column 3, coluna becomes 4 and wraps to row 1, column 0 when row 1 exists.
    int coluna = atual.isValid() ? atual.column() + 1 : 0;
    // At most two rows' worth of columns are tried, so a row whose columns are all hidden ends the
    // search.
    for (int passos = 0; passos < 2 * m->columnCount(); ++passos, ++coluna) {
        if (coluna >= m->columnCount()) {
            // On the last row past the last column nothing moves, but Enter is still reported as
            // handled.
            if (linha + 1 >= m->rowCount())
                break;
            ++linha;
            coluna = 0;
        }
        if (!DTVVencedores->isColumnHidden(coluna)) {
            // Moving on commits the cell being typed, which posts the row.
            DTVVencedores->setCurrentIndex(m->index(linha, coluna));
            DTVVencedores->setFocus();
            break;
        }
    }
    return true;
}

void TF_CotacaoCompraDetalheVencedores::gravaQuantidade()
{
    db::Query& q = *Q_Vencedores;
    // Uses the values of the row being posted and the quotation id captured in FormShow.
    operacoes::gravaQuantidadeVencedor(idCotacao_, q.fieldByName(QStringLiteral("ID_COTACAO_COMPRA_FORNECEDOR")).asFloat(),
                                       q.fieldByName(QStringLiteral("CODIGO_MATERIAL")).asFloat(),
                                       q.fieldByName(QStringLiteral("QUANTIDADE")).asFloat());
}

void TF_CotacaoCompraDetalheVencedores::listaVencedores()
{
    TF_CotacaoCompraDetalhe& e = EditorAberto();
    // The item's winners before the change, one place per supplier slot.
    vencedores_anteriores.clear();
    vencedores_atuais.clear();
    const int n = e.TotalFornecedores(false);
    // Each slot adds a separator except the last, so a non-winning slot leaves an empty place.
    // Example: with 3 slots where only slot 2 wins, with code 45, the text is ", 45, ".
    for (int i = 1; i <= n; ++i) {
        const db::Field* marca = e.Q_Material->findField(colunaFornecedor(QStringLiteral("VENCEDOR"), i));
        TPainelFornecedor* p = e.painel(i);
        if (marca && marca->asInteger() == 1 && p && p->temLinha())
            vencedores_anteriores += operacoes::textoCodigo(p->Q_Fornecedor->fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).value());
        if (i < n)
            vencedores_anteriores += QStringLiteral(", ");
    }

    // The routine reads the chosen winners from the session's key lists.
    fw::ClearInList(operacoes::kListaVencedores);
    fw::ClearInList(operacoes::kListaMaterialVencedor);
    fw::ClearInList(operacoes::kListaNaoVencedores);
    double total = 0;
    db::Query& q = *Q_Vencedores;
    // The grid does not repaint while the cursor walks the rows; ScopeExit re-enables it even if a
    // read throws. The loop leaves the cursor at eof.
    q.disableControls();
    ScopeExit libera([&q] { q.enableControls(); });
    for (q.first(); !q.eof(); q.next()) {
        const double oferta = q.fieldByName(QStringLiteral("ID_COTACAO_COMPRA_FORNECEDOR")).asFloat();
        const double mat = q.fieldByName(QStringLiteral("CODIGO_MATERIAL")).asFloat();
        if (q.fieldByName(QStringLiteral("VENCEDOR")).asInteger() == 1) {
            fw::AddToInList(operacoes::kListaVencedores, oferta);
            // The material is added for every row, winner or not, so it appears once per offer.
            fw::AddToInList(operacoes::kListaMaterialVencedor, mat);
            // Each current winner is followed by ", ", so this text ends with a separator.
            vencedores_atuais += operacoes::textoCodigo(q.fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).value()) + QStringLiteral(", ");
            // Only winners count, each converted from its own purchase unit before summing.
            total += operacoes::quantidadeConvertida(mat, q.fieldByName(QStringLiteral("UNIDADE_COMPRA")).asString(),
                                                     q.fieldByName(QStringLiteral("QUANTIDADE")).asFloat());
        } else {
            fw::AddToInList(operacoes::kListaNaoVencedores, oferta);
            fw::AddToInList(operacoes::kListaMaterialVencedor, mat);
        }
    }
    const double solicitada = e.Q_Material->fieldByName(QStringLiteral("QUANTIDADE_SOLICITACAO")).asFloat();
    // Example: requested 10 and total 10.00004 give 100000 on both sides, so nothing is flagged; a
    // total of 10.0001 gives 100001 and is flagged. Only a true value is set here; the
    // justification clears it after saving.
    if (quantidadeArmazenada(solicitada) < quantidadeArmazenada(total))
        quantidade = true;
}

void TF_CotacaoCompraDetalheVencedores::B_OKClick()
{
    // The window closes whatever the justification brings.
    ScopeExit fecha([this] { close(); });
    // A pending edit is posted first so the lists read the stored values; the window still closes
    // if that post throws.
    if (Q_Vencedores->state() == db::Query::State::Edit)
        Q_Vencedores->post();
    listaVencedores();
    // The justification reads this dialog through the global pointer. It is deleted when exec
    // returns.
    auto justificativa = std::make_unique<TF_CotacaoCompraDetalheVencedoresJustificativa>(this);
    justificativa->exec();
}

} // namespace norva::quotation
