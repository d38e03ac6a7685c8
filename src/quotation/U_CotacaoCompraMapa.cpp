#include "quotation/U_CotacaoCompraMapa.h"

#include "db/ScopeExit.h"
#include "framework/CxGrid.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "quotation/U_CotacaoCompraDetalhe.h"
#include "quotation/U_MapaGravacao.h"
#include "quotation/U_MapaPrecos.h"
#include "quotation/U_MapaValidacao.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QItemEditorFactory>
#include <QStyledItemDelegate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolTip>

namespace norva::quotation {

namespace {

// A participant's value of an offered item as the map shows it in the participant's columns: its
// expression over the offered item (CM) and its participant (P), and the filler shown where the
// participant offers nothing for a material that others offer.
struct ColunaV {
    const char* nome;
    const char* valor;
    const char* filler;
};

const ColunaV kColunas[] = {
    {"unidade_compra", "CM.codigo_unidade_medida::text", "NULL"},
    {"quantidade", "CM.quantidade", "0"},
    {"quantidade_compra", "CM.quantidade_compra", "0"},
    {"valor_unitario", "CM.valor_unitario", "0"},
    {"tipo_imposto", "CASE WHEN CM.tipo_imposto = 'P' THEN '%' ELSE '$' END", "NULL"},
    {"valor_imposto", "CM.valor_imposto", "0"},
    {"percentual_icms", "CM.percentual_icms", "0"},
    {"valor_acrescimo", "CM.valor_acrescimo", "0"},
    {"valor_desconto", "CM.valor_desconto", "0"},
    {"valor_icms_st", "CM.valor_icms_st", "0"},
    {"valor_total", "CM.valor_total", "0"},
    {"valor_total_convertido", nullptr, "0"}, // the converted total, below
    {"vencedor", "CM.vencedor", "0"},
    {"encerrada", "P.encerrada", "NULL"},
    {"prazo_entrega", "CM.prazo_entrega", "0"},
    {"marca", "CM.marca::text", "NULL"},
    {"codigo_moeda", "P.codigo_moeda", "NULL"},
};

// An offered item's total in the map's one currency.
const char* const kConvertido = "CASE WHEN :converter = 'N' THEN CM.valor_total ELSE ROUND(CM.valor_total * P.indice, 2) END";

QString col(const char* base, int k)
{
    return colunaFornecedor(QString::fromLatin1(base), k);
}

} // namespace

// The statement's shape (see docs/architecture.md): the quotation's participants with their
// currency's index read once each (P); one pass over the offered items per material (V) giving
// the first winner, the lowest non-zero converted total and, for participants de..ate, one array
// per value plus the array of their positions (the arrays of one aggregation are filled in the
// same order, so the participant at position k is at index array_position(ordens, k) of every
// array); the requests per material (X) with the quoting unit and the converted quantity worked
// out by joins instead of routines per request. Each participant column is then one subscript.
QStringList MontarSqlMaterial(int n, int de, int ate)
{
    if (ate < 0)
        ate = n;
    QStringList s;
    const QString processo = QStringLiteral("ano_processo = :ano_processo AND %1numero_processo = :numero_processo");
    const bool participantes = n > 0;

    if (participantes)
        s << QStringLiteral("WITH P AS MATERIALIZED (")
          << QStringLiteral("       SELECT CF.id_cotacao_compra_fornecedor, CF.ordem, CF.encerrada, CF.codigo_moeda,")
          << QStringLiteral("              CASE WHEN :converter = 'N' THEN NULL"
                            " ELSE NORVA_FIN.VALOR_INDICE(CF.codigo_moeda, :data_base) END indice")
          << QStringLiteral("         FROM norva_mat.cotacao_compra_fornecedor CF")
          << QStringLiteral("         JOIN norva_mat.cotacao_compra C ON C.id_cotacao_compra = CF.id_cotacao_compra")
          << QStringLiteral("        WHERE C.") + processo.arg(QStringLiteral("C.")) + QStringLiteral(")");
    s << QStringLiteral("SELECT /*PRG#7131*/ Y.*,")
      << QStringLiteral("       SUM(Y.menor_valor) OVER () total_menor_valor,")
      << QStringLiteral("       COUNT(Y.id_tipo_material_brc) OVER () itens_brc_rastreado");
    for (int k = de; k <= ate; ++k) {
        const QString v = QStringLiteral("Y.") + col("valor_total_convertido", k);
        s << QStringLiteral("      ,CASE WHEN %1 = 0 THEN NULL WHEN %1 = Y.menor_valor THEN 0"
                            " WHEN %1 > Y.menor_valor THEN (%1 - Y.menor_valor) * 100 / Y.menor_valor"
                            " ELSE -(100 - %1 * 100 / Y.menor_valor) END %2")
                 .arg(v, col("percentual_menor_valor", k));
    }
    s << QStringLiteral("  FROM (SELECT Z.codigo_material, Z.nome_material, Z.quantidade_solicitacao, Z.qtde_convertida_solicitacao,")
      << QStringLiteral("               Z.marca_solicitacao, Z.codigo_unidade_medida, Z.id_tipo_material_brc, Z.desc_tipo_material_brc,")
      << QStringLiteral("               Z.fornecedor_ultima_compra, Z.valor_ultima_compra, Z.data_ultima_compra, Z.vencedor, Z.menor_valor");
    // Participant k's value: from the arrays when it offers the material, the filler when others
    // do, null when nobody does.
    for (int k = de; k <= ate; ++k) {
        const QString p = QStringLiteral("Z.p") + QString::number(k);
        for (const ColunaV& c : kColunas) {
            const QString nome = QString::fromLatin1(c.nome);
            if (QLatin1String(c.filler) == QLatin1String("NULL"))
                s << QStringLiteral("              ,Z.a_%1[%2] %3").arg(nome, p, col(c.nome, k));
            else
                s << QStringLiteral("              ,CASE WHEN %2 IS NOT NULL THEN Z.a_%1[%2] WHEN Z.ofertado THEN %3 END %4")
                         .arg(nome, p, QString::fromLatin1(c.filler), col(c.nome, k));
        }
    }
    s << QStringLiteral("          FROM (SELECT X.codigo_material, X.nome_material, X.quantidade_solicitacao, X.qtde_convertida_solicitacao,")
      << QStringLiteral("                       X.marca_solicitacao,")
      // The quoting unit, as the routine RETORNA_UNIDADE_COTACAO gives it for every request of the
      // material: the first request's unit, else the material's default conversion, else its unit.
      << QStringLiteral("                       COALESCE(X.unidade_solicitacao,")
      << QStringLiteral("                                (SELECT CD.unidade_medida_conversao::text FROM norva_mat.conversao_unidade CD")
      << QStringLiteral("                                  WHERE CD.codigo_material = X.codigo_material AND CD.unidade_default = 1),")
      << QStringLiteral("                                X.unidade_material) codigo_unidade_medida,")
      << QStringLiteral("                       X.id_tipo_material_brc, X.desc_tipo_material_brc,")
      << QStringLiteral("                       UC.razao_social::text fornecedor_ultima_compra, UC.valor_unitario valor_ultima_compra,")
      << QStringLiteral("                       UC.data_entrada data_ultima_compra,");
    if (participantes) {
        s << QStringLiteral("                       NVL(V.vencedor, 0) vencedor, NVL(V.menor_valor, 0) menor_valor,")
          << QStringLiteral("                       V.codigo_material IS NOT NULL ofertado");
        for (const ColunaV& c : kColunas)
            s << QStringLiteral("                      ,V.a_%1").arg(QString::fromLatin1(c.nome));
        for (int k = de; k <= ate; ++k)
            s << QStringLiteral("                      ,array_position(V.ordens, %1) p%1").arg(k);
    } else {
        s << QStringLiteral("                       0 vencedor, 0 menor_valor");
    }

    // The process's requests, one row per material.
    s << QStringLiteral("                  FROM (SELECT S.codigo_material, MAX(SUBSTR(M.nome, 1, 250)) nome_material,")
      << QStringLiteral("                               SUM(S.quantidade) quantidade_solicitacao,")
      << QStringLiteral("                               SUM(CASE WHEN COALESCE(CV.fator_conversao, 1::numeric) = 1 THEN S.quantidade"
                        " ELSE S.quantidade / COALESCE(CV.fator_conversao, 1::numeric) END) qtde_convertida_solicitacao,")
      << QStringLiteral("                               MAX(S.marca) marca_solicitacao,")
      << QStringLiteral("                               (array_agg(S.codigo_unidade_medida::text ORDER BY S.ano_solicitacao, S.numero_solicitacao)")
      << QStringLiteral("                                  FILTER (WHERE S.codigo_unidade_medida IS NOT NULL))[1] unidade_solicitacao,")
      << QStringLiteral("                               MAX(M.codigo_unidade_medida::text) unidade_material,")
      << QStringLiteral("                               MAX(M.id_tipo_material_brc) id_tipo_material_brc,")
      << QStringLiteral("                               MAX(B.descricao) desc_tipo_material_brc")
      << QStringLiteral("                          FROM norva_mat.solicitacao_compra S")
      << QStringLiteral("                          JOIN norva_mat.material M ON M.codigo_material = S.codigo_material")
      << QStringLiteral("                          JOIN norva_mat.cotacao_compra C ON C.ano_processo = S.ano_processo"
                        " AND C.numero_processo = S.numero_processo")
      << QStringLiteral("                          LEFT JOIN norva_mat.brc_tipo_material B ON B.id_tipo_material_brc = M.id_tipo_material_brc")
      // The request unit's factor, as F_FATOR_CONVERSAO_COMPRA reads it (1 when not registered).
      << QStringLiteral("                          LEFT JOIN norva_mat.conversao_unidade CV ON CV.codigo_material = S.codigo_material"
                        " AND CV.unidade_medida_conversao = S.codigo_unidade_medida")
      << QStringLiteral("                         WHERE S.") + processo.arg(QStringLiteral("S."))
      << QStringLiteral("                         GROUP BY S.codigo_material) X");
    if (participantes) {
        // Per material offered by anyone: the first participant that won it, its lowest non-zero
        // converted total, and the values of participants de..ate.
        const QString faixa = QStringLiteral(" FILTER (WHERE P.ordem BETWEEN %1 AND %2)").arg(de).arg(ate);
        s << QStringLiteral("                  LEFT JOIN (SELECT CM.codigo_material,")
          << QStringLiteral("                                    MIN(P.ordem) FILTER (WHERE CM.vencedor = 1) vencedor,")
          << QStringLiteral("                                    MIN(%1) FILTER (WHERE %1 <> 0) menor_valor,").arg(QString::fromLatin1(kConvertido))
          << QStringLiteral("                                    array_agg(P.ordem)%1 ordens").arg(faixa);
        for (const ColunaV& c : kColunas)
            s << QStringLiteral("                                   ,array_agg(%1)%2 a_%3")
                     .arg(QString::fromLatin1(c.valor ? c.valor : kConvertido), faixa, QString::fromLatin1(c.nome));
        s << QStringLiteral("                               FROM P")
          << QStringLiteral("                               JOIN norva_mat.cotacao_compra_material CM"
                            " ON CM.id_cotacao_compra_fornecedor = P.id_cotacao_compra_fornecedor")
          << QStringLiteral("                              GROUP BY CM.codigo_material) V ON V.codigo_material = X.codigo_material");
    }

    // The material's last receipt, kept only when its supplier takes part in this quotation: its
    // newest entry-note item, read through the item's material index once per material (a
    // lateral join on the grouped requests, so that no estimate can make it run per pair of rows).
    s << QStringLiteral("                  LEFT JOIN LATERAL (")
      << QStringLiteral("                         SELECT F.razao_social, N.data_entrada, N.codigo_fornecedor,")
      << QStringLiteral("                                IE.valor_total / CASE WHEN IE.quantidade = 0 THEN 1 ELSE IE.quantidade END valor_unitario")
      << QStringLiteral("                           FROM norva_mat.item_entrada IE")
      << QStringLiteral("                           JOIN norva_mat.nota_entrada N ON N.sequencial_nota_entrada = IE.sequencial_nota_entrada")
      << QStringLiteral("                           JOIN norva_mat.fornecedor F ON F.codigo_fornecedor = N.codigo_fornecedor")
      << QStringLiteral("                          WHERE IE.codigo_material = X.codigo_material")
      << QStringLiteral("                          ORDER BY N.data_entrada DESC, N.nota_entrada DESC, IE.sequencial_item_entrada DESC")
      << QStringLiteral("                          LIMIT 1) UC")
      << QStringLiteral("                    ON UC.codigo_fornecedor IN (SELECT CF3.codigo_fornecedor")
      << QStringLiteral("                                                  FROM norva_mat.cotacao_compra_fornecedor CF3")
      << QStringLiteral("                                                  JOIN norva_mat.cotacao_compra C3 ON C3.id_cotacao_compra = CF3.id_cotacao_compra")
      << QStringLiteral("                                                 WHERE C3.") + processo.arg(QStringLiteral("C3.")) + QStringLiteral(")")
      // A fence: the positions are worked out once per row, not once per column that reads them.
      << QStringLiteral("                OFFSET 0) Z) Y")
      << QStringLiteral(" ORDER BY Y.nome_material, Y.codigo_material");
    return s;
}

QStringList MontarSqlMaterial(int n)
{
    return MontarSqlMaterial(n, 1, std::min(n, kParticipantesPorConsulta));
}

std::vector<QStringList> MontarSqlMaterialContinuacao(int n)
{
    std::vector<QStringList> out;
    for (int de = kParticipantesPorConsulta + 1; de <= n; de += kParticipantesPorConsulta)
        out.push_back(MontarSqlMaterial(n, de, std::min(n, de + kParticipantesPorConsulta - 1)));
    return out;
}

} // namespace norva::quotation

// ---- the map on the editor ----------------------------------------------------------------

namespace norva::quotation {

namespace {

using State = db::Query::State;

// Sets a field the screen computes, whether or not the buyer may type in it.
void atribui(db::Field& f, const QVariant& v)
{
    const bool somenteLeitura = f.readOnly();
    f.setReadOnly(false);
    ScopeExit volta([&f, somenteLeitura] { f.setReadOnly(somenteLeitura); });
    f.setValue(v);
}

double numero(db::Query& q, const char* base, int k)
{
    return q.fieldByName(colunaFornecedor(QString::fromLatin1(base), k)).asFloat();
}

// Cell colours of the price grids: odd participants blue, even yellow; strong for the winner.
const QColor kVencedorImpar(0x7f, 0xb2, 0xe8);
const QColor kClaroImpar(0xd7, 0xff, 0xff);
const QColor kVencedorPar(0xff, 0xd8, 0x4d);
const QColor kClaroPar(0xff, 0xff, 0xce);

// Cell editors of the price grids: amounts with the decimals of unit prices, typed without arrows.
class EditoresPreco : public QItemEditorFactory {
public:
    QWidget* createEditor(int tipo, QWidget* parent) const override
    {
        if (tipo != QMetaType::Double)
            return QItemEditorFactory::defaultFactory()->createEditor(tipo, parent);
        auto* e = new QDoubleSpinBox(parent);
        e->setFrame(false);
        e->setDecimals(6);
        e->setRange(-1e12, 1e12);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return e;
    }
    QByteArray valuePropertyName(int tipo) const override
    {
        return QItemEditorFactory::defaultFactory()->valuePropertyName(tipo);
    }
};

const EditoresPreco* editoresPreco()
{
    static const EditoresPreco f;
    return &f;
}

} // namespace

TMapaCotacao::TMapaCotacao(TF_CotacaoCompraDetalhe* editor, db::Query* mapa)
    : QObject(editor)
    , editor_(editor)
    , mapa_(mapa)
{
    setObjectName(QStringLiteral("Mapa"));
    mapa_->beforePost = [this](db::Query&) { Q_MaterialBeforePost(); };
    mapa_->afterPost = [this](db::Query&) { Q_MaterialAfterPost(); };
    // Rows are the requests' materials: none is added in the map.
    mapa_->beforeInsert = [](db::Query&) { fw::Abort(); };
    mapa_->beforeClose = [this](db::Query&) {
        fatores_.clear();
        solicitantes_.clear();
        solicitantesLidos_ = false;
    };
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        if (desligado_)
            return;
        // A price grid's cell editor passes Enter and typing on to the map.
        if (agora && participanteDaGrade(agora) > 0)
            agora->installEventFilter(this);
        fw::runGuarded(editor_, [&] { focoMudou(antes, agora); });
    });
}

bool TMapaCotacao::permiteVariosVencedores() const
{
    db::Query* p = editor_->Q_Parametros;
    return p->active() && !p->isEmpty() && p->fieldByName(QStringLiteral("PERMITE_VARIOS_VENCEDORES")).asInteger() != 0;
}

void TMapaCotacao::AposAbrir()
{
    n_ = editor_->TotalFornecedores(false);
    limpaJustificativa_.assign(size_t(n_) + 1, false);
    justificativas_.assign(size_t(n_) + 1, QString());
    db::Query& q = *mapa_;
    // Nothing but a participant's own price columns is typed in, and only while its offer is
    // open; this holds even while a participant is being added.
    for (int i = 0; i < q.fieldCount(); ++i)
        q.field(i).setReadOnly(true);
    for (int k = 1; k <= n_; ++k)
        AplicaEdicao(k);
    // "Adicionar Vencedor" exists only where the company allows several winners.
    for (int k = 1; k <= n_; ++k)
        if (TPainelFornecedor* p = editor_->painel(k))
            p->btnAlteraVencedor->setVisible(permiteVariosVencedores());
    if (editor_->FInserindoFornecedor)
        return; // the editor rebuilds the map once the participants are in

    const QString dinheiro = QStringLiteral(",0.00");
    for (const char* c : {"MENOR_VALOR", "TOTAL_MENOR_VALOR", "VALOR_ULTIMA_COMPRA", "QUANTIDADE_SOLICITACAO",
                          "QTDE_CONVERTIDA_SOLICITACAO"})
        q.fieldByName(QString::fromLatin1(c)).setDisplayFormat(dinheiro);
    for (int k = 1; k <= n_; ++k) {
        for (const char* c : {"VALOR_IMPOSTO", "PERCENTUAL_ICMS", "VALOR_TOTAL", "VALOR_ACRESCIMO", "VALOR_DESCONTO",
                              "VALOR_ICMS_ST", "VALOR_TOTAL_CONVERTIDO", "QUANTIDADE", "QUANTIDADE_COMPRA"})
            q.fieldByName(colunaFornecedor(QString::fromLatin1(c), k)).setDisplayFormat(dinheiro);
        q.fieldByName(colunaFornecedor(QStringLiteral("VALOR_UNITARIO"), k)).setDisplayFormat(QStringLiteral(",0.00000"));
    }

    // The food-safety mark: shown when the company enforces the rule and some item is tracked.
    db::Query* p = editor_->Q_Parametros;
    const bool brc = p->active() && !p->isEmpty() && p->fieldByName(QStringLiteral("UTILIZA_NORMATIVA_BRC")).asInteger() == 1;
    if (brc && !q.isEmpty()) {
        editor_->FItensRastreados = int(q.fieldByName(QStringLiteral("ITENS_BRC_RASTREADO")).asInteger());
        editor_->Image_BRC->setVisible(editor_->FItensRastreados > 0);
    } else {
        editor_->FItensRastreados = -1;
        editor_->Image_BRC->setVisible(false);
    }
}

void TMapaCotacao::AplicaEdicao(int k)
{
    db::Query& q = *mapa_;
    if (!q.active() || k < 1 || k > n_)
        return;
    const db::Field* encerrada = q.findField(colunaFornecedor(QStringLiteral("ENCERRADA"), k));
    const bool aberta = encerrada && !q.isEmpty() && !encerrada->isNull() && encerrada->asFloat() <= 0;
    const bool editavel = aberta && !editor_->NO_Update;
    for (const QString& c : gravacao::colunasEditaveis())
        if (db::Field* f = q.findField(colunaFornecedor(c, k)))
            f->setReadOnly(!editavel);
}

double TMapaCotacao::fator(int k)
{
    if (mapa_->params().find(QStringLiteral("converter")) == nullptr ||
        mapa_->paramByName(QStringLiteral("converter")).asString() != QLatin1String("S"))
        return 1;
    const qlonglong moeda = qlonglong(numero(*mapa_, "CODIGO_MOEDA", k));
    auto it = fatores_.constFind(moeda);
    if (it != fatores_.constEnd())
        return *it;
    // Q_ValorIndice: the currency's index on the opening date, once per currency and opening.
    auto q = operacoes::consulta({QStringLiteral("SELECT /*PRG#7131*/ CASE WHEN :converter = 'N' THEN 1"),
                                  QStringLiteral("       ELSE norva_fin.valor_indice(:codigo_moeda, :data_base) END valor_indice"),
                                  QStringLiteral("  FROM dual")},
                                 {{"converter", QStringLiteral("S")}, {"codigo_moeda", double(moeda)},
                                  {"data_base", editor_->dataAbertura()}});
    q->setObjectName(QStringLiteral("Q_ValorIndice"));
    q->open();
    const double f = q->fieldByName(QStringLiteral("valor_indice")).asFloat();
    fatores_.insert(moeda, f);
    return f;
}

void TMapaCotacao::RecalculaTotalItem()
{
    db::Query& q = *mapa_;
    if (q.state() != State::Edit)
        return;
    std::vector<double> convertidos;
    convertidos.reserve(size_t(n_));
    for (int k = 1; k <= n_; ++k) {
        precos::Item item;
        item.quantidade = numero(q, "QUANTIDADE_COMPRA", k);
        item.valorUnitario = numero(q, "VALOR_UNITARIO", k);
        item.tipoImposto = q.fieldByName(colunaFornecedor(QStringLiteral("TIPO_IMPOSTO"), k)).asString();
        item.valorImposto = numero(q, "VALOR_IMPOSTO", k);
        item.percentualIcms = numero(q, "PERCENTUAL_ICMS", k);
        item.valorIcmsSt = numero(q, "VALOR_ICMS_ST", k);
        item.valorDesconto = numero(q, "VALOR_DESCONTO", k);
        item.valorAcrescimo = numero(q, "VALOR_ACRESCIMO", k);
        const bool temItem = !q.fieldByName(colunaFornecedor(QStringLiteral("ENCERRADA"), k)).isNull();
        const double total = temItem ? precos::totalItem(item) : 0;
        const double convertido = temItem ? precos::arredonda(fator(k) * total) : 0;
        db::Field& fTotal = q.fieldByName(colunaFornecedor(QStringLiteral("VALOR_TOTAL"), k));
        if (fTotal.asFloat() != total || fTotal.isNull() != false)
            atribui(fTotal, total);
        db::Field& fConv = q.fieldByName(colunaFornecedor(QStringLiteral("VALOR_TOTAL_CONVERTIDO"), k));
        if (fConv.asFloat() != convertido)
            atribui(fConv, convertido);
        convertidos.push_back(convertido);
    }
    // The lowest offer; with every offer at 0 there is none (0), as the map shows it.
    db::Field& menor = q.fieldByName(QStringLiteral("MENOR_VALOR"));
    const double antigo = menor.asFloat();
    const double novo = precos::menorValor(convertidos);
    if (novo != antigo) {
        atribui(menor, novo);
        db::Field& soma = q.fieldByName(QStringLiteral("TOTAL_MENOR_VALOR"));
        atribui(soma, soma.asFloat() - antigo + novo);
    }
    for (int k = 1; k <= n_; ++k) {
        db::Field& p = q.fieldByName(colunaFornecedor(QStringLiteral("PERCENTUAL_MENOR_VALOR"), k));
        const QVariant v = precos::percentualMenorValor(convertidos[size_t(k - 1)], novo);
        if (v.isNull() != p.isNull() || (!v.isNull() && v.toDouble() != p.asFloat()))
            atribui(p, v);
    }
}

void TMapaCotacao::ValidaQuantidadeItem()
{
    db::Query& q = *mapa_;
    const QVariant material = q.fieldByName(QStringLiteral("CODIGO_MATERIAL")).value();
    const double solicitada = q.fieldByName(QStringLiteral("QUANTIDADE_SOLICITACAO")).asFloat();
    for (int k = 1; k <= n_; ++k) {
        limpaJustificativa_[size_t(k)] = false;
        justificativas_[size_t(k)].clear();
        if (q.fieldByName(colunaFornecedor(QStringLiteral("ENCERRADA"), k)).isNull())
            continue;
        db::Field& f = q.fieldByName(colunaFornecedor(QStringLiteral("QUANTIDADE_COMPRA"), k));
        if (f.value() == f.oldValue())
            continue;
        const QVariant unidade = q.fieldByName(colunaFornecedor(QStringLiteral("UNIDADE_COMPRA"), k)).value();
        const double convertida = validacao::quantidadeConvertida(material, unidade, f.asFloat());
        if (precos::arredonda(solicitada) == convertida) {
            limpaJustificativa_[size_t(k)] = true;
            continue;
        }
        const std::optional<QString> justificativa = JustificaQuantidade ? JustificaQuantidade(k) : std::nullopt;
        if (justificativa)
            justificativas_[size_t(k)] = *justificativa;
        else
            atribui(f, f.oldValue());
    }
}

void TMapaCotacao::ValidaValorItem()
{
    db::Query& q = *mapa_;
    const QVariant material = q.fieldByName(QStringLiteral("CODIGO_MATERIAL")).value();
    for (int k = 1; k <= n_; ++k) {
        db::Field& f = q.fieldByName(colunaFornecedor(QStringLiteral("VALOR_UNITARIO"), k));
        if (f.value() == f.oldValue())
            continue;
        TPainelFornecedor* p = editor_->painel(k);
        if (!p || !p->temLinha())
            continue;
        if (validacao::itemDeContrato(p->idFornecedor(), material, editor_->processo().empresa)) {
            fw::dialogs::warning(validacao::mensagemContrato(), editor_);
            atribui(f, f.oldValue());
        }
    }
}

void TMapaCotacao::Q_MaterialBeforePost()
{
    db::Query& q = *mapa_;
    // The stored winners come first: a quotation whose winners were determined, here or by
    // another buyer since this screen opened, takes no price change and no justification.
    const operacoes::Processo processo = editor_->processo();
    if (operacoes::existeVencedor(processo.idCotacao) || operacoes::existeOrdemCompra(processo.ano, processo.numero)) {
        fw::dialogs::information(operacoes::cotacaoEncerrada(), editor_);
        fw::Abort();
    }
    const QString tipo = validacao::tipoImpostoInvalido(q, n_);
    if (!tipo.isEmpty()) {
        fw::dialogs::warning(tipo, editor_);
        fw::Abort();
    }
    if (const int k = validacao::unidadeSemConversao(q, n_)) {
        fw::dialogs::warning(validacao::mensagemUnidade(q.fieldByName(QStringLiteral("CODIGO_MATERIAL")).asString()), editor_);
        if (TPainelFornecedor* p = editor_->painel(k))
            p->DTVFor->setFocus();
        fw::Abort();
    }
    db::Query* parametros = editor_->Q_Parametros;
    if (parametros->active() && !parametros->isEmpty() &&
        parametros->fieldByName(QStringLiteral("UTILIZA_NORMATIVA_BRC")).asInteger() == 1) {
        const QString brc = validacao::regraBRC(q, editor_->FItensRastreados);
        if (!brc.isEmpty()) {
            fw::dialogs::warning(brc, editor_);
            fw::Abort();
        }
    }
    ValidaQuantidadeItem();
    ValidaValorItem();
    RecalculaTotalItem();
}

void TMapaCotacao::Q_MaterialAfterPost()
{
    db::Query& q = *mapa_;
    std::vector<gravacao::Participante> participantes;
    for (int k : gravacao::participantesAlterados(q, n_)) {
        TPainelFornecedor* p = editor_->painel(k);
        if (!p || !p->temLinha())
            throw fw::Error(QStringLiteral("O participante %1 não está aberto na tela.").arg(k));
        participantes.push_back({k, p->idFornecedor(), p->txtRazaoFornecedor->text(), limpaJustificativa_[size_t(k)],
                                 justificativas_[size_t(k)]});
    }
    if (participantes.empty())
        return;
    std::vector<gravacao::TotalOferta> totais;
    try {
        comRecusa(editor_, [&] { totais = gravacao::gravaLinha(q, editor_->processo(), participantes); });
    } catch (...) {
        // Nothing was stored: the row goes back to edit with the buyer's values.
        q.edit();
        throw;
    }
    q.commitUpdates();
    // Each offer header shows its new total; a header being typed recomputes it with what is typed.
    for (const gravacao::TotalOferta& t : totais)
        if (TPainelFornecedor* p = editor_->painel(t.k))
            p->mostraTotalGravado(t.valorTotal);
}

void TMapaCotacao::GravaPendente()
{
    if (mapa_->active() && mapa_->state() == State::Edit)
        mapa_->post();
}

// ---- grids --------------------------------------------------------------------------------

int TMapaCotacao::participanteDaGrade(const QObject* o) const
{
    for (size_t i = 0; i < grades_.size(); ++i) {
        const fw::TcxGridDBTableView* v = grades_[i];
        if (v && (o == v || o == v->viewport() || (o && v->isAncestorOf(qobject_cast<const QWidget*>(o)))))
            return int(i) + 1;
    }
    return 0;
}

void TMapaCotacao::LigaGrade(TPainelFornecedor* painel)
{
    const int k = painel->numero();
    fw::TcxGridDBTableView* v = painel->DTVFor;
    if (grades_.size() < size_t(k))
        grades_.resize(size_t(k));
    if (grades_[size_t(k - 1)] == v)
        return;
    grades_[size_t(k - 1)] = v;
    painel->btnAlteraVencedor->setVisible(permiteVariosVencedores());
    v->setEditing(true);
    if (auto* d = qobject_cast<QStyledItemDelegate*>(v->itemDelegate()))
        d->setItemEditorFactory(const_cast<EditoresPreco*>(editoresPreco()));
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
    v->OnCustomDrawCell = [this, k](int row, fw::TcxGridDBColumn*, QStyleOptionViewItem& option) {
        if (option.state & QStyle::State_Selected)
            return;
        option.backgroundBrush = CorCelula(row, k);
    };
    // Entering a column re-reads whether the participant's offer may be typed in.
    connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, k] {
        if (!desligado_ && !editor_->FConsultandoMaterial)
            AplicaEdicao(k);
    });
}

void TMapaCotacao::LigaGradeMaterial(fw::TcxGridDBTableView* view)
{
    view->viewport()->installEventFilter(this);
}

QColor TMapaCotacao::CorCelula(int row, int k) const
{
    const bool impar = k % 2 == 1;
    bool vencedor = false;
    if (mapa_->active() && row >= 0 && row < mapa_->recordCount()) {
        if (permiteVariosVencedores()) {
            const db::Field* f = mapa_->findField(colunaFornecedor(QStringLiteral("VENCEDOR"), k));
            vencedor = f && mapa_->valueAt(row, f->index()).toInt() == 1;
        } else {
            const db::Field* f = mapa_->findField(QStringLiteral("VENCEDOR"));
            vencedor = f && mapa_->valueAt(row, f->index()).toInt() == k;
        }
    }
    if (impar)
        return vencedor ? kVencedorImpar : kClaroImpar;
    return vencedor ? kVencedorPar : kClaroPar;
}

QString TMapaCotacao::solicitante(const QVariant& material)
{
    if (!solicitantesLidos_) {
        // The requester of each material's first request in the process, for every material at once.
        const operacoes::Processo p = editor_->processo();
        auto q = operacoes::consulta(
            {QStringLiteral("SELECT /*PRG#7131*/ DISTINCT ON (s.codigo_material) s.codigo_material,"),
             QStringLiteral("       CASE WHEN f.codigo_funcionario IS NOT NULL THEN f.codigo_funcionario || ' - ' || f.nome END solicitante"),
             QStringLiteral("  FROM norva_mat.solicitacao_compra s"),
             QStringLiteral("  LEFT JOIN norva_rh.funcionario f ON f.codigo_funcionario = s.codigo_funcionario"),
             QStringLiteral(" WHERE s.ano_processo = :ano_processo AND s.numero_processo = :numero_processo"),
             QStringLiteral(" ORDER BY s.codigo_material, s.ano_solicitacao, s.numero_solicitacao")},
            {{"ano_processo", p.ano}, {"numero_processo", p.numero}});
        q->open();
        for (int r = 0; r < q->recordCount(); ++r) {
            q->setRecNo(r);
            solicitantes_.insert(q->fieldByName(QStringLiteral("codigo_material")).asInteger(),
                                 q->fieldByName(QStringLiteral("solicitante")).asString());
        }
        solicitantesLidos_ = true;
    }
    return solicitantes_.value(material.toLongLong());
}

QString TMapaCotacao::Dica(int row, const QString& campo)
{
    db::Query& q = *mapa_;
    if (!q.active() || row < 0 || row >= q.recordCount())
        return {};
    auto valor = [&](const QString& nome) {
        const db::Field* f = q.findField(nome);
        return f ? q.valueAt(row, f->index()) : QVariant();
    };
    if (campo.compare(QLatin1String("NOME_MATERIAL"), Qt::CaseInsensitive) == 0) {
        const QVariant material = valor(QStringLiteral("CODIGO_MATERIAL"));
        return precos::dicaMaterial(material.toString(), valor(QStringLiteral("NOME_MATERIAL")).toString(),
                                    solicitante(material), valor(QStringLiteral("MARCA_SOLICITACAO")).toString());
    }
    const QString nome = campo.toUpper();
    for (const char* base : {"VALOR_UNITARIO_", "VALOR_TOTAL_"}) {
        const QString prefixo = QString::fromLatin1(base);
        if (!nome.startsWith(prefixo))
            continue;
        bool ok = false;
        const int k = nome.mid(prefixo.size()).toInt(&ok);
        if (ok)
            return precos::dicaPreco(valor(colunaFornecedor(QStringLiteral("PERCENTUAL_MENOR_VALOR"), k)));
    }
    return {};
}

void TMapaCotacao::Desliga()
{
    desligado_ = true;
}

bool TMapaCotacao::eventFilter(QObject* watched, QEvent* event)
{
    if (desligado_ || editor_->FConsultandoMaterial)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        auto* viewport = qobject_cast<QWidget*>(watched);
        auto* view = viewport ? qobject_cast<fw::TcxGridDBTableView*>(viewport->parentWidget()) : nullptr;
        if (view) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex idx = view->indexAt(help->pos());
            fw::TcxGridDBColumn* col = idx.isValid() ? view->columnAtSection(idx.column()) : nullptr;
            QString dica;
            fw::runGuarded(editor_, [&] { dica = col ? Dica(idx.row(), col->FieldName) : QString(); });
            if (!dica.isEmpty()) {
                // Shown for the hint controller's hide pause.
                QToolTip::showText(help->globalPos(), dica, viewport, view->visualRect(idx), 10000);
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const int k = participanteDaGrade(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (k > 0) {
            AplicaEdicao(k); // typing re-reads the rule too
            auto* view = grades_[size_t(k - 1)].data();
            // Escape outside a cell editor drops the row being typed.
            // (Keys reach the view itself only while no cell editor has the focus.)
            if (key->key() == Qt::Key_Escape && view && watched == view && mapa_->state() == State::Edit) {
                mapa_->cancel();
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && view) {
                if (watched == view) {
                    // An Enter the cell editor left alone travels up to the grid: the editor's
                    // own move (below) follows, so the grid does not move a second time.
                    if (!view->indexWidget(view->currentIndex()))
                        proximaCelula(view);
                    return true;
                }
                if (watched != view && watched != view->viewport()) {
                    // The cell editor: its text is committed first, then the next cell is current.
                    QPointer<fw::TcxGridDBTableView> alvo(view);
                    QTimer::singleShot(0, this, [this, alvo] {
                        if (alvo)
                            proximaCelula(alvo);
                    });
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TMapaCotacao::TrataEnter(QWidget* focus)
{
    const int k = participanteDaGrade(focus);
    if (k == 0)
        return false;
    // A cell editor commits its text first (its own key handling), then the next cell follows.
    if (focus == grades_[size_t(k - 1)])
        proximaCelula(grades_[size_t(k - 1)]);
    return focus == grades_[size_t(k - 1)];
}

void TMapaCotacao::proximaCelula(fw::TcxGridDBTableView* view)
{
    const QModelIndex atual = view->currentIndex();
    if (!atual.isValid())
        return;
    const QHeaderView* h = view->horizontalHeader();
    for (int visual = h->visualIndex(atual.column()) + 1; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!view->isColumnHidden(logical)) {
            view->setCurrentIndex(view->model()->index(atual.row(), logical));
            return;
        }
    }
    // Past the last column: the first column of the next row (which saves this one).
    if (atual.row() + 1 < view->model()->rowCount())
        for (int visual = 0; visual < h->count(); ++visual) {
            const int logical = h->logicalIndex(visual);
            if (!view->isColumnHidden(logical)) {
                view->setCurrentIndex(view->model()->index(atual.row() + 1, logical));
                return;
            }
        }
}

void TMapaCotacao::focoMudou(QWidget* antes, QWidget* agora)
{
    // A price grid that loses focus to another control of the editor saves the row being typed,
    // unless winners exist (the row then waits to be cancelled or the editor closed).
    if (!antes || mapa_->state() != State::Edit || editor_->FConsultandoMaterial)
        return;
    const int k = participanteDaGrade(antes);
    if (k == 0 || (agora && participanteDaGrade(agora) == k))
        return;
    if (agora && agora->window() != editor_->window())
        return; // a dialog of the save itself
    // Cell editors take the focus from their grid while a cell is typed.
    if (agora && agora->parentWidget() && participanteDaGrade(agora->parentWidget()) == k)
        return;
    const operacoes::Processo p = editor_->processo();
    if (operacoes::existeVencedor(p.idCotacao))
        return;
    GravaPendente();
}

} // namespace norva::quotation
