// The comparison map of the quotation editor, driven as a buyer drives it: prices typed into the
// participants' grids, checked, recomputed and stored; the lowest offer, the conversion of other
// currencies and the hints; the refusals, also when another connection changed the quotation
// meanwhile. Each test works on a process of its own, made from free requests of company 1.
#include "db/SqlText.h"
#include "quotation/QuotationHarness.h"
#include "quotation/U_CotacaoCompraMapa.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QScrollBar>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>

#include <cstring>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;

namespace {

// GoogleTest cases that open the quotation editor's comparison map through the test harness, type
// into its per-participant price grids and check both the widgets and the rows stored in the
// database. The ComparisonMap fixture keeps the process key (ano, numero, cotacao) and its
// material codes. newProcess or largeProcess must therefore run before edit, item, setItem,
// participant or row. Reads go through sql on the host connection; setItem and the other adminSql
// calls change data through the other connection, also while the editor is open. The second half
// builds the earlier CASE pivot statement and, through libpq, checks cell by cell that
// norva::quotation::MontarSqlMaterial and its continuation return the same result.
QString col(const char* base, int k)
{
    return QString::fromLatin1(base) + "_" + QString::number(k);
}

// The row is still being edited (the model marks it).
bool editing(QWidget* editor, int k, int row)
{
    QTableView* v = priceGrid(editor, k);
    // Only column 0 of the row is read; the row counts as in edit only when that role holds 2, and
    // any other value, including an empty one, counts as not editing.
    return v->model()->index(row, 0).data(Qt::UserRole + 2).toInt() == 2;
}

// The hint shown over a cell.
QString hint(QTableView* v, int row, const QString& field)
{
    // column() turns the field name into the view's column index; the cell is addressed the same
    // way by every test that reads hints.
    const QModelIndex idx = v->model()->index(row, column(v, field));
    // Scrolling first gives the cell a visible rectangle; a cell scrolled out of view would give
    // an empty rect and a hover point outside it.
    v->scrollTo(idx);
    const QPoint at = v->visualRect(idx).center();
    // A synthetic ToolTip help event at the cell's centre, sent to the viewport as a hover would
    // be, lets the view show its hint without moving the mouse.
    QHelpEvent e(QEvent::ToolTip, at, v->viewport()->mapToGlobal(at));
    QApplication::sendEvent(v->viewport(), &e);
    // A cell that shows no hint yields an empty string, which tests compare against "" (the
    // zero-total case).
    const QString t = QToolTip::isVisible() ? QToolTip::text() : QString();
    // Hiding the hint keeps the next call from reading the text left over from this one.
    QToolTip::hideText();
    return t;
}

class ComparisonMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sets the session's norva.clock_offset to zero seconds before any query here reads
        // norva.sysdate().
        sql("set norva.clock_offset = '0 seconds'");
        list = openList();
        // The ASSERT ends the test at once when the list window could not be opened, so no test
        // body runs on a null list.
        ASSERT_TRUE(list);
        grid = view(list, "DTVMaintable");
        showEverySituation(list);
        // Through the other connection, every supplier offer whose validity date is today or later
        // gets yesterday's date.
        adminSql("update norva_mat.cotacao_compra_fornecedor set data_validade = trunc(norva.sysdate()) - 1 where "
                 "data_validade >= trunc(norva.sysdate())");
    }
    void TearDown() override { closeWindow(list); }

    // A process of company 1 with its quotation and free requests of `materials` materials whose
    // quoting unit is the request's unit (factor 1), each asking for 10.
    void newProcess(int materials)
    {
        // newProcessRow gives the process year, number and quotation id as text; the fixture
        // splices them into the SQL of every helper below.
        std::tie(ano, numero, cotacao) = newProcessRow(QStringLiteral("MAPA"));
        // Attaches to the new process one free request per material of company 1 whose purchase
        // conversion factor is 1, taking the oldest request of each material and the `materials`
        // materials whose oldest requests come first, and sets each quantity to 10.
        adminSql(QStringLiteral("update norva_mat.solicitacao_compra set ano_processo = %1, numero_processo = %2, quantidade = 10 "
                           "where numero_solicitacao in (select min(s.numero_solicitacao) from norva_mat.solicitacao_compra s "
                           "where s.ano_processo is null and s.codigo_empresa = 1 and "
                           "norva_mat.f_fator_conversao_compra(s.codigo_material, s.codigo_unidade_medida) = 1 "
                           "group by s.codigo_material order by 1 limit %3)")
                .arg(ano, numero)
                .arg(materials));
        // materials_ is sorted by material code; the index m used by item, setItem and row follows
        // this order, not the map's rows, which are ordered by name.
        materials_ = sql("select string_agg(codigo_material::text, ',' order by codigo_material) from "
                         "norva_mat.solicitacao_compra where ano_processo = " + ano + " and numero_processo = " + numero)
                         .split(',');
        // The list is searched again after the data change, so that edit can find the new process
        // in it.
        click(list, "B_Localiza");
    }

    QStringList plainSuppliers(int n)
    {
        // Takes the first n active suppliers by code that have no supplier contract, so their
        // prices are not replaced by contract prices; the list is shorter when fewer suppliers
        // qualify.
        return sql(QStringLiteral(
                       "select string_agg(codigo_fornecedor::text, ',') from (select f.codigo_fornecedor from "
                       "norva_mat.fornecedor f where f.situacao = 'A' and not exists (select 1 from "
                       "norva_mat.contrato_fornecedor k where k.codigo_fornecedor = f.codigo_fornecedor) order by 1 "
                       "limit %1) x")
                       .arg(n))
            .split(',');
    }

    // Opens the process in the editor; `work` runs while it is shown, then it is closed. `more`
    // answers the windows the work opens. Returns every window seen after the editor.
    std::vector<ModalAnswerer::Seen> edit(std::function<void(QWidget*)> work, std::function<void(ModalAnswerer&)> more = {})
    {
        // The windows after the editor (see editProcess).
        std::vector<ModalAnswerer::Seen> seen = editProcess(list, ano + "/" + numero, std::move(work), std::move(more));
        // The first window editProcess reports is the editor itself; it is dropped so index 0 is
        // the first dialog the work opened.
        if (!seen.empty())
            seen.erase(seen.begin());
        return seen;
    }

    void addSuppliers(const QStringList& suppliers)
    {
        // All suppliers are inserted in a single editor session by invoking the editor's
        // InsereFornecedor slot directly, each call passing the first material's code and the
        // supplier's code as doubles.
        edit([&](QWidget* editor) {
            for (const QString& s : suppliers)
                QMetaObject::invokeMethod(editor, "InsereFornecedor", Qt::DirectConnection,
                                          Q_ARG(double, materials_.first().toDouble()), Q_ARG(double, s.toDouble()));
        });
    }

    // A stored figure of participant `ordem`'s offered item of material m (index in materials_).
    QString item(int ordem, const QString& expression, int m = 0)
    {
        // `expression` is spliced into the select list as raw SQL, so callers may cast or
        // concatenate columns; the row is the item of material m in the offer of participant
        // `ordem` of this quotation.
        return sql(QStringLiteral("select %1 from (select cm.* from norva_mat.cotacao_compra_material cm join "
                                  "norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor) where "
                                  "cf.id_cotacao_compra = %2 and cf.ordem = %3 and cm.codigo_material = %4) x")
                       .arg(expression, cotacao)
                       .arg(ordem)
                       .arg(materials_.at(m)));
    }
    // Sets stored figures of that item through the other connection.
    void setItem(int ordem, const QString& assignments, int m = 0)
    {
        // The assignments are raw SQL; the change goes through the other connection, so the editor
        // sees it only when it reads the database again.
        adminSql(QStringLiteral("update norva_mat.cotacao_compra_material cm set %1 from norva_mat.cotacao_compra_fornecedor "
                                "cf where cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor and "
                                "cf.id_cotacao_compra = %2 and cf.ordem = %3 and cm.codigo_material = %4")
                     .arg(assignments, cotacao)
                     .arg(ordem)
                     .arg(materials_.at(m)));
    }
    QString participant(int ordem, const char* expression)
    {
        // Reads one column or expression of participant `ordem`'s offer row in this quotation.
        return sql(QStringLiteral("select %1 from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = %2 and ordem = %3")
                       .arg(QString::fromLatin1(expression), cotacao)
                       .arg(ordem));
    }
    // The row of material m in the map (ordered by name).
    int row(QWidget* editor, int m = 0)
    {
        // A linear scan of the material grid comparing the CODIGO_MATERIAL cell as text with the
        // code at index m.
        QTableView* v = view(editor, "DTVMaterial");
        for (int r = 0; r < v->model()->rowCount(); ++r)
            if (cell(v, r, "CODIGO_MATERIAL").toString() == materials_.at(m))
                return r;
        // A non-fatal failure: the test goes on with row 0 so later checks still report.
        ADD_FAILURE() << "material not in the map";
        return 0;
    }

    // The large-process generator: participants x materials, every offer open and priced.
    void largeProcess(int participants, int materials)
    {
        // value() yields an empty string when the generator returns fewer than three fields,
        // instead of failing on a missing index.
        const QStringList made = makeLargeProcess(participants, materials);
        ano = made.value(0);
        numero = made.value(1);
        cotacao = made.value(2);
        // Same material query as newProcess, so materials_ again follows the code order.
        materials_ = sql("select string_agg(codigo_material::text, ',' order by codigo_material) from "
                         "norva_mat.solicitacao_compra where ano_processo = " + ano + " and numero_processo = " + numero)
                         .split(',');
        click(list, "B_Localiza");
    }

    // The product list window opened in SetUp and closed in TearDown.
    QWidget* list = nullptr;
    QTableView* grid = nullptr;
    // Process year, number and quotation id, held as text for splicing into SQL; empty until
    // newProcess or largeProcess has run.
    QString ano, numero, cotacao;
    // Codes of the process's materials in ascending order, as text.
    QStringList materials_;
};

double num(const QVariant& v)
{
    return v.toDouble();
}

// ---- the map's statement against the pivot it replaced ----------------------------------------

// The earlier shape of the map's statement: one CASE column per participant and value over every
// offered item, aggregated per request and again per material, the winner and the lowest offer
// read by a subquery per request. Kept as the reference the map's statement must read alike.
struct ColunaPivot {
    // Base name of the column; pcol appends "_k" for participant k, as in valor_total_3.
    const char* nome;
    // SQL taken from the offered item (CM) or its participant (CF) on rows whose CF.ordem equals
    // k.
    const char* valor;
    // What the CASE yields on rows of every other participant; the later MAX per request and per
    // material then keeps participant k's value, NULL fillers being skipped by MAX and 0 standing
    // in for an absent item.
    const char* filler;
};

// The order of these 17 entries fixes the order of each participant's columns in the pivot; the
// tax type is read back as "%" for 'P' and "$" otherwise, and the converted total uses the
// :converter and :data_base parameters.
const ColunaPivot kColunasPivot[] = {
    {"unidade_compra", "CM.codigo_unidade_medida", "NULL"},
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
    {"valor_total_convertido",
     "CASE WHEN :converter = 'N' THEN CM.valor_total"
     " ELSE ROUND(CM.valor_total * NORVA_FIN.VALOR_INDICE(CF.codigo_moeda, :data_base), 2) END",
     "0"},
    {"vencedor", "CM.vencedor", "0"},
    {"encerrada", "CF.encerrada", "NULL"},
    {"prazo_entrega", "CM.prazo_entrega", "0"},
    {"marca", "CM.marca", "NULL"},
    {"codigo_moeda", "CF.codigo_moeda", "NULL"},
};

QString pcol(const char* base, int k)
{
    return QString::fromLatin1(base) + "_" + QString::number(k);
}

// Builds the pivot as a list of lines for runMap: n only decides whether the winner and
// lowest-offer subqueries are written, while de..ate picks the participants that get columns. When
// ate < de, as in pivotPorCase(0, 1, 0), no participant columns and no join of offered items are
// written.
QStringList pivotPorCase(int n, int de, int ate)
{
    QStringList s;
    // Only the numero_processo alias is filled by %1; callers write the first alias themselves, so
    // "WHERE C." + processo.arg("C.") gives C.ano_processo = :ano_processo AND C.numero_processo =
    // :numero_processo.
    const QString processo = QStringLiteral("ano_processo = :ano_processo AND %1numero_processo = :numero_processo");

    // The lowest non-zero converted total of the material and the first participant that won it.
    const QString convertido2 = n > 0
        ? QStringLiteral("CASE WHEN :converter = 'N' THEN CM2.valor_total"
                         " ELSE ROUND(CM2.valor_total * NORVA_FIN.VALOR_INDICE(CF2.codigo_moeda, :data_base), 2) END")
        : QString();

    // The window sums run over every material row: total_menor_valor adds up each material's
    // lowest offer, and itens_brc_rastreado counts the rows with a BRC material type.
    s << QStringLiteral("SELECT /*PRG#7131*/ Y.*,")
      << QStringLiteral("       SUM(Y.menor_valor) OVER () total_menor_valor,")
      << QStringLiteral("       COUNT(Y.id_tipo_material_brc) OVER () itens_brc_rastreado");
    // Percentage against the lowest offer: NULL for a zero total, 0 when equal, (v - low) * 100 /
    // low when above, for example 100 against 90 gives 11.11, and -(100 - v * 100 / low) when
    // below, for example 80 against 100 gives -20.
    for (int k = de; k <= ate; ++k) {
        const QString v = QStringLiteral("Y.") + pcol("valor_total_convertido", k);
        s << QStringLiteral("      ,CASE WHEN %1 = 0 THEN NULL WHEN %1 = Y.menor_valor THEN 0"
                            " WHEN %1 > Y.menor_valor THEN (%1 - Y.menor_valor) * 100 / Y.menor_valor"
                            " ELSE -(100 - %1 * 100 / Y.menor_valor) END %2")
                 .arg(v, pcol("percentual_menor_valor", k));
    }
    // Folds the request rows of X into one row per material: quantities are summed over its
    // requests, and the other fields and the last-receipt columns are taken with MAX.
    s << QStringLiteral("  FROM (SELECT X.codigo_material, MAX(X.nome_material) nome_material,")
      << QStringLiteral("               SUM(X.quantidade_solicitacao) quantidade_solicitacao,")
      << QStringLiteral("               SUM(X.qtde_convertida_solicitacao) qtde_convertida_solicitacao,")
      << QStringLiteral("               MAX(X.marca_solicitacao) marca_solicitacao,")
      << QStringLiteral("               MAX(X.codigo_unidade_medida) codigo_unidade_medida,")
      << QStringLiteral("               MAX(X.id_tipo_material_brc) id_tipo_material_brc,")
      << QStringLiteral("               MAX(X.desc_tipo_material_brc) desc_tipo_material_brc,")
      << QStringLiteral("               MAX(UC.razao_social) fornecedor_ultima_compra,")
      << QStringLiteral("               MAX(UC.valor_unitario) valor_ultima_compra,")
      << QStringLiteral("               MAX(UC.data_entrada) data_ultima_compra,")
      << QStringLiteral("               MAX(X.vencedor) vencedor, MAX(X.menor_valor) menor_valor");
    // Each participant column is folded again per material; the inner query has already folded it
    // per request.
    for (int k = de; k <= ate; ++k)
        for (const ColunaPivot& c : kColunasPivot)
            s << QStringLiteral("              ,MAX(X.%1) %1").arg(pcol(c.nome, k));

    // One row per request of the process.
    s << QStringLiteral("          FROM (SELECT S.ano_solicitacao, S.numero_solicitacao, S.codigo_material,")
      << QStringLiteral("                       SUBSTR(M.nome, 1, 250) nome_material,")
      << QStringLiteral("                       S.quantidade quantidade_solicitacao,")
      << QStringLiteral("                       NORVA_MAT.PKG_COTACAO_COMPRA_MATERIAL.RETORNA_UNIDADE_COTACAO(C.id_cotacao_compra,"
                        " S.codigo_material, S.codigo_unidade_medida) codigo_unidade_medida,")
      << QStringLiteral("                       M.id_tipo_material_brc, B.descricao desc_tipo_material_brc,")
      << QStringLiteral("                       CASE WHEN NORVA_MAT.F_FATOR_CONVERSAO_COMPRA(S.codigo_material, S.codigo_unidade_medida) = 1"
                        " THEN S.quantidade ELSE S.quantidade / NORVA_MAT.F_FATOR_CONVERSAO_COMPRA(S.codigo_material,"
                        " S.codigo_unidade_medida) END qtde_convertida_solicitacao,")
      << QStringLiteral("                       S.marca marca_solicitacao,");
    // With participants, vencedor is the lowest ordem flagged as winner for the material and
    // menor_valor the lowest non-zero converted total, each 0 when there is none.
    if (n > 0) {
        s << QStringLiteral("                       NVL((SELECT MIN(CF2.ordem)")
          << QStringLiteral("                              FROM norva_mat.cotacao_compra_material CM2")
          << QStringLiteral("                              JOIN norva_mat.cotacao_compra_fornecedor CF2"
                            " ON CF2.id_cotacao_compra_fornecedor = CM2.id_cotacao_compra_fornecedor")
          << QStringLiteral("                             WHERE CF2.id_cotacao_compra = C.id_cotacao_compra")
          << QStringLiteral("                               AND CM2.codigo_material = S.codigo_material AND CM2.vencedor = 1), 0) vencedor,")
          << QStringLiteral("                       NVL((SELECT MIN(%1)").arg(convertido2)
          << QStringLiteral("                              FROM norva_mat.cotacao_compra_material CM2")
          << QStringLiteral("                              JOIN norva_mat.cotacao_compra_fornecedor CF2"
                            " ON CF2.id_cotacao_compra_fornecedor = CM2.id_cotacao_compra_fornecedor")
          << QStringLiteral("                             WHERE CF2.id_cotacao_compra = C.id_cotacao_compra")
          << QStringLiteral("                               AND CM2.codigo_material = S.codigo_material")
          << QStringLiteral("                               AND %1 <> 0), 0) menor_valor").arg(convertido2);
    } else {
        // Constant zeros keep both columns present, with the same names, when there are no
        // participants.
        s << QStringLiteral("                       0 vencedor, 0 menor_valor");
    }
    // The V join brings one row per offered item of the material; MAX over them, given the
    // fillers, leaves participant k's own value in its columns.
    for (int k = de; k <= ate; ++k)
        for (const ColunaPivot& c : kColunasPivot)
            s << QStringLiteral("                      ,MAX(V.%1) %1").arg(pcol(c.nome, k));
    // The quotation is found through the process key, so each request meets the quotation of its
    // own process.
    s << QStringLiteral("                  FROM norva_mat.solicitacao_compra S")
      << QStringLiteral("                  JOIN norva_mat.material M ON M.codigo_material = S.codigo_material")
      << QStringLiteral("                  JOIN norva_mat.cotacao_compra C ON C.ano_processo = S.ano_processo"
                        " AND C.numero_processo = S.numero_processo")
      << QStringLiteral("                  LEFT JOIN norva_mat.brc_tipo_material B ON B.id_tipo_material_brc = M.id_tipo_material_brc");
    // V is joined only when at least one participant column was asked for; otherwise its columns
    // would have no consumer.
    if (ate >= de) {
        // One row per offered item of the process, its values in the columns of its participant.
        s << QStringLiteral("                  LEFT JOIN (SELECT CM.codigo_material");
        // One CASE per participant and pivot column: the item's value when its offer is
        // participant k's, else the filler.
        for (int k = de; k <= ate; ++k)
            for (const ColunaPivot& c : kColunasPivot)
                s << QStringLiteral("                                   ,CASE WHEN CF.ordem = %1 THEN %2 ELSE %3 END %4")
                         .arg(QString::number(k), QString::fromLatin1(c.valor), QString::fromLatin1(c.filler),
                              pcol(c.nome, k));
        // V is limited to the process's quotation and joined on the material alone, so every
        // request of a material meets the items of all participants for it.
        s << QStringLiteral("                               FROM norva_mat.cotacao_compra_material CM")
          << QStringLiteral("                               JOIN norva_mat.cotacao_compra_fornecedor CF"
                            " ON CF.id_cotacao_compra_fornecedor = CM.id_cotacao_compra_fornecedor")
          << QStringLiteral("                               JOIN norva_mat.cotacao_compra C ON C.id_cotacao_compra = CF.id_cotacao_compra")
          << QStringLiteral("                              WHERE C.") + processo.arg(QStringLiteral("C."))
          << QStringLiteral("                            ) V ON V.codigo_material = S.codigo_material");
    }
    // The grouping includes S.codigo_unidade_medida and C.id_cotacao_compra because the
    // quoting-unit call in the select list reads both.
    s << QStringLiteral("                 WHERE S.") + processo.arg(QStringLiteral("S."))
      << QStringLiteral("                 GROUP BY S.ano_solicitacao, S.numero_solicitacao, S.codigo_material, M.nome,")
      << QStringLiteral("                          S.quantidade, S.codigo_unidade_medida, M.id_tipo_material_brc,")
      << QStringLiteral("                          B.descricao, S.marca, C.id_cotacao_compra) X");

    // The material's last receipt, kept only when its supplier takes part in this quotation: per
    // material of the process, its newest entry-note item, read through the item's material index.
    s << QStringLiteral("          LEFT JOIN (SELECT U.codigo_material, U.razao_social, U.data_entrada, U.valor_unitario")
      << QStringLiteral("                       FROM (SELECT DISTINCT S2.codigo_material FROM norva_mat.solicitacao_compra S2")
      << QStringLiteral("                              WHERE S2.") + processo.arg(QStringLiteral("S2.")) + QStringLiteral(") M2")
      << QStringLiteral("                      CROSS JOIN LATERAL (")
      << QStringLiteral("                             SELECT I.codigo_material, F.razao_social, N.data_entrada, N.codigo_fornecedor,")
      << QStringLiteral("                                    I.valor_total / CASE WHEN I.quantidade = 0 THEN 1 ELSE I.quantidade END valor_unitario")
      << QStringLiteral("                               FROM norva_mat.item_entrada I")
      << QStringLiteral("                               JOIN norva_mat.nota_entrada N ON N.sequencial_nota_entrada = I.sequencial_nota_entrada")
      << QStringLiteral("                               JOIN norva_mat.fornecedor F ON F.codigo_fornecedor = N.codigo_fornecedor")
      << QStringLiteral("                              WHERE I.codigo_material = M2.codigo_material")
      << QStringLiteral("                              ORDER BY N.data_entrada DESC, N.nota_entrada DESC, I.sequencial_item_entrada DESC")
      << QStringLiteral("                              LIMIT 1) U")
      << QStringLiteral("                      WHERE U.codigo_fornecedor IN (SELECT CF3.codigo_fornecedor")
      << QStringLiteral("                                                      FROM norva_mat.cotacao_compra_fornecedor CF3")
      << QStringLiteral("                                                      JOIN norva_mat.cotacao_compra C3 ON C3.id_cotacao_compra = CF3.id_cotacao_compra")
      << QStringLiteral("                                                     WHERE C3.") + processo.arg(QStringLiteral("C3.")) + QStringLiteral(")")
      << QStringLiteral("                    ) UC ON UC.codigo_material = X.codigo_material")
      << QStringLiteral("         GROUP BY X.codigo_material) Y")
      << QStringLiteral(" ORDER BY Y.nome_material, Y.codigo_material");
    // The lines are returned unjoined; runMap joins them with newlines. The lateral join keeps at
    // most one receipt per material, so the MAX(UC.*) columns of the outer query read that single
    // row or NULL.
    return s;
}

// Runs a map statement on the host's connection as the db layer sends it.
PGresult* runMap(const QStringList& statement, const QMap<QString, QString>& values)
{
    // rewrite turns the :name parameters into the positional form libpq takes; only its first step
    // is sent, which holds the whole statement here.
    const auto rewritten = db::sqltext::rewrite(statement.join('\n'));
    std::vector<QByteArray> storage;
    // Values are looked up by the lower-cased parameter name; a name missing from `values` is sent
    // as empty text, not as SQL NULL.
    for (const QString& name : rewritten.steps.at(0).params)
        storage.push_back(values.value(name.toLower()).toUtf8());
    std::vector<const char*> p;
    // The pointers are taken only after `storage` is complete, so no later push_back can move the
    // bytes they point to.
    for (const QByteArray& s : storage)
        p.push_back(s.constData());
    const QByteArray text = rewritten.steps.at(0).text.toUtf8();
    // Text parameters with types left to the server and text results; the caller owns the PGresult
    // and must PQclear it.
    return PQexecParams(hostConnection(), text.constData(), int(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
}

// A cell as text; numbers without the trailing zeros of their scale (the maximum of equal
// amounts may keep either one's scale: 0 and 0.00 are the same amount).
std::string cellText(PGresult* r, int row, int column)
{
    // SQL NULL is written as the word null, so it differs from every real value, including empty
    // text.
    if (PQgetisnull(r, row, column))
        return "null";
    std::string v = PQgetvalue(r, row, column);
    // Only numeric cells that contain a decimal point are trimmed: "12.500" becomes "12.5" and
    // "0.00" goes through "0." to "0", while "100" stays as it is.
    if (PQftype(r, column) == 1700 && v.find('.') != std::string::npos) {
        v.erase(v.find_last_not_of('0') + 1);
        if (v.back() == '.')
            v.pop_back();
    }
    return v;
}

// Both statements give the same columns (name and type) and the same cells, row by row.
void expectSameResult(const QStringList& reference, const QStringList& statement, const QMap<QString, QString>& values,
                      const std::string& what)
{
    SCOPED_TRACE(what);
    // Both statements run before any check, each with the same parameter values.
    PGresult* a = runMap(reference, values);
    PGresult* b = runMap(statement, values);
    ASSERT_EQ(PQresultStatus(a), PGRES_TUPLES_OK) << PQresultErrorMessage(a);
    ASSERT_EQ(PQresultStatus(b), PGRES_TUPLES_OK) << PQresultErrorMessage(b);
    // Equal column and row counts are required before the cell loop, which indexes both results
    // with the same bounds.
    ASSERT_EQ(PQnfields(a), PQnfields(b));
    ASSERT_EQ(PQntuples(a), PQntuples(b));
    // An empty result would make the comparison hold trivially, so at least one row is required.
    EXPECT_GT(PQntuples(a), 0);
    // At most 10 differing cells are reported over the whole comparison; names and types are still
    // compared for every column.
    int differences = 0;
    for (int j = 0; j < PQnfields(a); ++j) {
        EXPECT_STREQ(PQfname(a, j), PQfname(b, j));
        EXPECT_EQ(PQftype(a, j), PQftype(b, j)) << PQfname(a, j);
        for (int i = 0; i < PQntuples(a) && differences < 10; ++i) {
            if (cellText(a, i, j) != cellText(b, i, j)) {
                ++differences;
                ADD_FAILURE() << PQfname(a, j) << " row " << i << ": " << cellText(a, i, j) << " / " << cellText(b, i, j);
            }
        }
    }
    PQclear(a);
    PQclear(b);
}

} // namespace

TEST_F(ComparisonMap, lowestOfferPercentagesHintsAndConversion)
{
    // One material, three plain suppliers, and every offer in currency 1, so the converted total
    // should equal the total.
    newProcess(1);
    addSuppliers(plainSuppliers(3));
    adminSql("update norva_mat.cotacao_compra_fornecedor set codigo_moeda = 1 where id_cotacao_compra = " + cotacao);
    // Each case gives the three participants' totals, the expected lowest offer, the expected
    // percentages (NULL where the total is 0) and the hints over participant 1's unit price and
    // participant 2's total.
    struct Case {
        const char* what;
        double totals[3];
        double lowest;
        QVariant percent[3];
        QString hint1;
        QString hint2;
    } cases[] = {
        {"110 and 100", {110, 100, 0}, 100, {10.0, 0.0, QVariant()}, "10,00% maior que o ideal", "Valor Ideal"},
        {"0 and 50", {0, 50, 0}, 50, {QVariant(), 0.0, QVariant()}, "", "Valor Ideal"},
        {"90 and 100", {90, 100, 120}, 90, {0.0, 100.0 / 9, 100.0 / 3}, "Valor Ideal", "11,11% maior que o ideal"},
    };
    // Each case stores the totals first and then opens the editor again, so the map reads them
    // from the database.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 1; k <= 3; ++k)
            setItem(k, QStringLiteral("valor_total = %1").arg(c.totals[k - 1]));
        edit([&](QWidget* editor) {
            QTableView* v = priceGrid(editor, 1);
            const int r = row(editor);
            EXPECT_DOUBLE_EQ(num(cell(v, r, "MENOR_VALOR")), c.lowest);
            for (int k = 1; k <= 3; ++k) {
                EXPECT_DOUBLE_EQ(num(cell(v, r, col("VALOR_TOTAL_CONVERTIDO", k))), c.totals[k - 1]) << k;
                const QVariant p = cell(v, r, col("PERCENTUAL_MENOR_VALOR", k));
                // NULL-ness is compared first; the value is compared with a tolerance because
                // percentages such as 100 / 9 are not exact in binary.
                EXPECT_EQ(p.isNull(), c.percent[k - 1].isNull()) << k;
                if (!p.isNull()) {
                    EXPECT_NEAR(num(p), num(c.percent[k - 1]), 1e-9) << k;
                }
            }
            EXPECT_EQ(hint(v, r, "VALOR_UNITARIO_1"), c.hint1);
            EXPECT_EQ(hint(priceGrid(editor, 2), r, "VALOR_TOTAL_2"), c.hint2);
        });
    }

    // A third participant quoting in another currency: every converted total at the opening
    // date's index, 2 places.
    const QString dollar = sql("select min(codigo_indice) from norva_fin.indice where codigo_indice <> 1 and "
                               "norva_fin.valor_indice(codigo_indice, trunc(norva.sysdate())) not in (0, 1)");
    // Without such an index there is nothing to convert, and the test stops here.
    ASSERT_FALSE(dollar.isEmpty());
    adminSql("update norva_mat.cotacao_compra_fornecedor set codigo_moeda = " + dollar + " where ordem = 3 and "
             "id_cotacao_compra = " + cotacao);
    const double index = sql("select norva_fin.valor_indice(" + dollar + ", trunc(norva.sysdate()))").toDouble();
    // Currency 1's own index is read too, since the expected amounts are computed with it rather
    // than assumed to equal the totals.
    const double real = sql("select norva_fin.valor_indice(1, trunc(norva.sysdate()))").toDouble();
    edit([&](QWidget* editor) {
        QTableView* v = priceGrid(editor, 1);
        const int r = row(editor);
        // The totals are still those of the last case, 90 and 120; each expectation rounds to 2
        // places as ROUND(..., 2) does.
        EXPECT_DOUBLE_EQ(num(cell(v, r, "VALOR_TOTAL_CONVERTIDO_1")), std::round(90 * real * 100) / 100);
        EXPECT_DOUBLE_EQ(num(cell(v, r, "VALOR_TOTAL_CONVERTIDO_3")), std::round(120 * index * 100) / 100);
    });
}

TEST_F(ComparisonMap, withoutParticipantsNothingIsLowest)
{
    // Two materials and no supplier: the map takes the no-participant branch and reads 0 for both
    // the lowest offer and the winner.
    newProcess(2);
    edit([&](QWidget* editor) {
        QTableView* v = view(editor, "DTVValorIdeal");
        ASSERT_EQ(v->model()->rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            EXPECT_DOUBLE_EQ(num(cell(v, r, "MENOR_VALOR")), 0);
            EXPECT_DOUBLE_EQ(num(cell(v, r, "VENCEDOR")), 0);
        }
    });
}

TEST_F(ComparisonMap, typedPricesAreRecomputedAndStoredWithTheOfferTotal)
{
    newProcess(2);
    addSuppliers(plainSuppliers(2));
    // Participant 2's item and offer total are both set to 100, so participant 1's typed row has
    // something to be compared with.
    setItem(2, "valor_unitario = 10, quantidade_compra = 10, valor_total = 100");
    adminSql("update norva_mat.cotacao_compra_fornecedor set valor_total = 100 where ordem = 2 and id_cotacao_compra = " + cotacao);
    edit([&](QWidget* editor) {
        const int r = row(editor);
        QTableView* v = priceGrid(editor, 1);
        typeCell(editor, 1, r, "VALOR_UNITARIO", "5");
        typeCell(editor, 1, r, "PERCENTUAL_ICMS", "18");
        typeCell(editor, 1, r, "VALOR_IMPOSTO", "10");
        typeCell(editor, 1, r, "VALOR_ICMS_ST", "2");
        typeCell(editor, 1, r, "TIPO_IMPOSTO", "%");
        typeCell(editor, 1, r, "VALOR_ACRESCIMO", "3");
        typeCell(editor, 1, r, "VALOR_DESCONTO", "1");
        // The typed values sit only in the grid until the row is left, so the item keeps the 0.00
        // it was created with.
        EXPECT_EQ(item(1, "valor_unitario::numeric(9,2)"), "0.00"); // nothing stored while typing
        // Leaving the grid ends the row's edit, and the row is then recomputed and stored.
        leaveGrid(editor);
        EXPECT_FALSE(editing(editor, 1, r));
        // 10 x 5 = 50; 28 % of it = 14; + 2 - 1 + 3 = 68, the lowest offer now, 100 is 47.06 % above.
        EXPECT_DOUBLE_EQ(num(cell(v, r, "VALOR_TOTAL_1")), 68);
        EXPECT_DOUBLE_EQ(num(cell(v, r, "MENOR_VALOR")), 68);
        EXPECT_EQ(hint(priceGrid(editor, 2), r, "VALOR_TOTAL_2"), "47,06% maior que o ideal");
        // The offer total label uses a decimal comma and two places.
        EXPECT_EQ(findWidget<QLabel>("txtValorTotal_1", editor)->text(), "68,00");
    });
    // The typed "%" is stored as 'P'.
    EXPECT_EQ(item(1, "quantidade_compra::numeric(9,2) || ' ' || valor_unitario::numeric(9,2) || tipo_imposto || ' ' || "
                      "valor_total::numeric(9,2)"),
              "10.00 5.00P 68.00");
    // The offer total takes the new 68; the second material's item adds nothing to it.
    EXPECT_EQ(participant(1, "valor_total"), "68.00");
    // Participant 2's item is not rewritten by the save of participant 1's row.
    EXPECT_EQ(item(2, "valor_total::numeric(9,2)"), "100.00");
}

TEST_F(ComparisonMap, taxTypePickedFromItsListRecomputesAndStoresTheTotal)
{
    newProcess(1);
    addSuppliers(plainSuppliers(1));
    // Type 'P' with 18 and 10 makes 50 plus 28 % of it, 64, the stored total before the change.
    setItem(1, "valor_unitario = 5, quantidade_compra = 10, percentual_icms = 18, valor_imposto = 10, "
               "tipo_imposto = 'P', valor_total = 64");
    edit([&](QWidget* editor) {
        const int r = row(editor);
        QTableView* v = priceGrid(editor, 1);
        // Retyping the same value changes nothing; the check below shows Enter moved the cursor
        // exactly one column, to VALOR_ICMS_ST.
        typeCell(editor, 1, r, "VALOR_IMPOSTO", "10"); // unchanged: Enter only moves on, one cell
        EXPECT_EQ(v->currentIndex().column(), column(v, col("VALOR_ICMS_ST", 1)));
        v->setFocus();
        v->setCurrentIndex(v->model()->index(r, column(v, col("TIPO_IMPOSTO", 1))));
        QApplication::processEvents();
        // F4 opens the tax-type cell's pick list as a popup, whose focus widget then takes the
        // keys.
        QTest::keyClick(v, Qt::Key_F4);
        QWidget* list = QApplication::activePopupWidget();
        ASSERT_TRUE(list && list->focusWidget());
        QTest::keyClick(list->focusWidget(), Qt::Key_Down); // "%" -> "$"
        QTest::keyClick(list->focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        // Confirming the choice closes the popup.
        EXPECT_FALSE(QApplication::activePopupWidget());
        EXPECT_EQ(v->currentIndex().column(), column(v, col("VALOR_ACRESCIMO", 1))); // Enter moved on
        leaveGrid(editor);
        EXPECT_FALSE(editing(editor, 1, r));
        // "$": the tax is the IPI amount plus the ICMS percentage: 50 + 10 + 9.
        EXPECT_DOUBLE_EQ(num(cell(v, r, col("VALOR_TOTAL", 1))), 69);
    });
    // "$" is stored as 'V', and the offer total follows the item's 69.
    EXPECT_EQ(item(1, "tipo_imposto || ' ' || valor_total::numeric(9,2)"), "V 69.00");
    EXPECT_EQ(participant(1, "valor_total"), "69.00");
}

TEST_F(ComparisonMap, refusedRowsStoreNothing)
{
    newProcess(2);
    addSuppliers(plainSuppliers(1));
    // The smallest unit that differs from the request's unit and has no conversion registered for
    // the first material.
    const QString otherUnit = sql("select min(codigo_unidade_medida) from norva_mat.unidade_medida u where not exists "
                                  "(select 1 from norva_mat.v_conversao_unidade v where v.codigo_material = " +
                                  materials_.first() + " and v.unidade_medida_conversao = u.codigo_unidade_medida) and "
                                  "u.codigo_unidade_medida <> (select codigo_unidade_medida from norva_mat.solicitacao_compra "
                                  "where codigo_material = " + materials_.first() + " and numero_processo = " + numero + ")");
    // Each case prepares the stored data, types one cell, expects one message and undoes its
    // preparation afterwards.
    struct Case {
        const char* what;
        std::function<void()> before;
        const char* base;
        const char* typed;
        QString message;
        std::function<void()> after;
    } cases[] = {
        {"tax type X", [] {}, "TIPO_IMPOSTO", "X", "Tipo imposto inválido. Os valores permitidos são \"%\" e \"$\" !", [] {}},
        {"unit without conversion", [&] { setItem(1, "codigo_unidade_medida = '" + otherUnit + "'"); }, "VALOR_UNITARIO", "7",
         "A unidade de medida informada não está cadastrada para o material " + materials_.first() +
             "!\nPor favor informe uma unidade válida ou cadastre-a no Cadastro de Materiais, aba Compras , grupo "
             "Conversão de Unidades!",
         [&] { setItem(1, "codigo_unidade_medida = null"); }},
        {"winners stored by another buyer", [&] { setItem(1, "vencedor = 1"); }, "VALOR_UNITARIO", "7",
         "Não é possível alterar os dados, a cotação está encerrada!", [&] { setItem(1, "vencedor = 0"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // A snapshot of the stored item, compared after the refusal to show that nothing was
        // written.
        const QString stored = item(1, "valor_unitario || tipo_imposto || valor_total");
        const auto seen = edit([&](QWidget* editor) {
            const int r = row(editor);
            typeCell(editor, 1, r, c.base, c.typed);
            // Moving to the other material saves the row (leaving the grid would not, once
            // winners exist).
            QTableView* v = priceGrid(editor, 1);
            // The process has two materials, so the other material's row is below row 0 and above
            // row 1.
            QTest::keyClick(v, r == 0 ? Qt::Key_Down : Qt::Key_Up);
            QApplication::processEvents();
            EXPECT_TRUE(editing(editor, 1, r)); // the buyer's values stay
            // Escape drops the refused edit before the editor is closed.
            QTest::keyClick(priceGrid(editor, 1), Qt::Key_Escape);
            QApplication::processEvents();
        }, [](ModalAnswerer& a) { a.click("OK"); });
        // The refusal message must be the only window after the editor.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.message);
        EXPECT_EQ(item(1, "valor_unitario || tipo_imposto || valor_total"), stored);
        c.after();
    }
}

TEST_F(ComparisonMap, contractPriceAndQuantityComeBackUnlessJustified)
{
    newProcess(1);
    addSuppliers(plainSuppliers(1));
    const QString supplier = participant(1, "codigo_fornecedor");
    // Gives participant 1's supplier a contract, valid for 30 days, with a unit price of 4 for the
    // first material; adminSql returns the new contract item's id.
    const QString contractItem = adminSql(
        "with c as (insert into norva_mat.contrato_fornecedor (codigo_fornecedor, codigo_empresa, data_validade) values (" +
        supplier + ", 1, trunc(norva.sysdate()) + 30) returning id_contrato_fornecedor) insert into "
        "norva_mat.contrato_fornecedor_item (id_contrato_fornecedor, codigo_material, valor_unitario) select "
        "id_contrato_fornecedor, " + materials_.first() + ", 4 from c returning id_contrato_fornecedor_item");
    // The item is linked to that contract item and carries an earlier quantity justification.
    setItem(1, "id_contrato_fornecedor_item = " + contractItem + ", valor_unitario = 4, quantidade_compra = 10, "
               "justificativa_quantidade = 'justificativa antiga de quantidade'");
    const auto seen = edit([&](QWidget* editor) {
        const int r = row(editor);
        // A contract item's price cannot change, so the 6 is refused and 4 comes back.
        typeCell(editor, 1, r, "VALOR_UNITARIO", "6");
        typeCell(editor, 1, r, "QUANTIDADE_COMPRA", "8"); // 10 were asked: justification cancelled, 10 again
        typeCell(editor, 1, r, "VALOR_ACRESCIMO", "1");
        leaveGrid(editor);
        EXPECT_FALSE(editing(editor, 1, r));
    }, [](ModalAnswerer& a) { a.click("B_Cancela").click("OK"); });
    // The justification dialog comes first, then the message refusing the price.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].objectName, "F_CotacaoCompraDetalheJustificativa");
    EXPECT_EQ(seen[1].text, "Não é possível alterar o valor do item, pois o mesmo é de origem de um contrato!");
    // The surcharge is stored with the contract's price and the requested quantity.
    EXPECT_EQ(item(1, "valor_unitario::numeric(9,2) || ' ' || quantidade_compra::numeric(9,2) || ' ' || "
                      "valor_total::numeric(9,2) || ' ' || justificativa_quantidade"),
              "4.00 10.00 41.00 justificativa antiga de quantidade");

    // A quantity typed that agrees with the requests clears the earlier justification.
    setItem(1, "quantidade_compra = 3");
    // 10 equals the requested quantity, so no justification is asked for, and the save clears both
    // the stored justification and its user.
    edit([&](QWidget* editor) {
        typeCell(editor, 1, row(editor), "QUANTIDADE_COMPRA", "10");
        leaveGrid(editor);
    });
    EXPECT_EQ(item(1, "quantidade_compra::numeric(9,2) || ' ' || coalesce(justificativa_quantidade, '-') || "
                      "coalesce(usuario_justificativa_qtd, '-')"),
              "10.00 --");
}

TEST_F(ComparisonMap, savingWritesOnlyTheChangedParticipantsAndAllOrNothing)
{
    newProcess(1);
    addSuppliers(plainSuppliers(2));
    // Another participant's price arrives meanwhile (the portal): it is kept.
    edit([&](QWidget* editor) {
        const int r = row(editor);
        setItem(2, "valor_unitario = 9, valor_total = 90");
        typeCell(editor, 1, r, "VALOR_UNITARIO", "3");
        leaveGrid(editor);
    });
    // Participant 1 stores its typed 3, while participant 2 keeps the 9 written meanwhile, since
    // the save writes only the changed participant.
    EXPECT_EQ(item(1, "valor_unitario::numeric(9,2)") + " " + item(2, "valor_unitario::numeric(9,2)"), "3.00 9.00");

    // An update the database refuses: nothing of the row is stored (neither the item nor the
    // offer total), the row stays in edit with the buyer's values, the error is shown.
    const auto seen = edit([&](QWidget* editor) {
        const int r = row(editor);
        typeCell(editor, 1, r, "VALOR_ACRESCIMO", "4");
        // The database refuses a unit price of -1; the surcharge of 4 typed just before belongs to
        // the same row and must not be stored either.
        typeCell(editor, 1, r, "VALOR_UNITARIO", "-1");
        leaveGrid(editor);
        EXPECT_TRUE(editing(editor, 1, r));
        EXPECT_DOUBLE_EQ(num(cell(priceGrid(editor, 1), r, "VALOR_UNITARIO_1")), -1);
        QTest::keyClick(priceGrid(editor, 1), Qt::Key_Escape);
    }, [](ModalAnswerer& a) { a.click("SpeedButton1"); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].objectName, "F_Erro");
    // Neither the 4 nor the -1 reached the item: it still holds 3.00 and a surcharge of 0.00.
    EXPECT_EQ(item(1, "valor_unitario::numeric(9,2) || ' ' || valor_acrescimo::numeric(9,2)"), "3.00 0.00");
    // The offer total still equals what cotacao_oferta_total computes from the stored items.
    EXPECT_EQ(participant(1, "valor_total"), sql("select norva_mat.cotacao_oferta_total(" +
                                                 participant(1, "id_cotacao_compra_fornecedor") + ")::numeric(15,2)"));
}

TEST_F(ComparisonMap, aClosedOfferRefusesTypingHereAndInTheDatabase)
{
    newProcess(1);
    addSuppliers(plainSuppliers(2));
    // Participant 1's offer is closed through the other connection before the editor opens.
    adminSql("update norva_mat.cotacao_compra_fornecedor set encerrada = 1 where ordem = 1 and id_cotacao_compra = " + cotacao);
    edit([&](QWidget* editor) {
        const int r = row(editor);
        // Only the open offer's unit price cell carries the editable flag.
        for (int k : {1, 2}) {
            QTableView* v = priceGrid(editor, k);
            const bool editable = v->model()->flags(v->model()->index(r, column(v, col("VALOR_UNITARIO", k)))) &
                                  Qt::ItemIsEditable;
            EXPECT_EQ(editable, k == 2) << k;
        }
    });
    // A buyer's own login cannot change it either.
    PGresult* res = PQexec(hostConnection(),
                           qPrintable("update norva_mat.cotacao_compra_material set valor_unitario = 1 where "
                                      "id_cotacao_compra_fornecedor = " + participant(1, "id_cotacao_compra_fornecedor")));
    // The update on the host connection, with no editor involved, is refused by the database as
    // well.
    EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
    PQclear(res);
}

TEST_F(ComparisonMap, aHundredParticipantsOpenAndThePriceOfTheLastIsStored)
{
    // The generator makes 100 participants with every offer open and priced over 3 materials.
    largeProcess(100, 3);
    ASSERT_EQ(materials_.size(), 3);

    // Participant 1's stored total, to show later that saving participant 100 leaves it alone.
    const QString before1 = item(1, "valor_total::numeric(15,2)");
    edit([&](QWidget* editor) {
        const int r = row(editor);
        // The grid of the hundredth participant exists and shows its stored total.
        QTableView* v = priceGrid(editor, 100);
        ASSERT_TRUE(v);
        EXPECT_EQ(num(cell(v, r, "VALOR_TOTAL_100")), item(100, "valor_total").toDouble());
        EXPECT_EQ(num(cell(priceGrid(editor, 1), r, "VALOR_TOTAL_1")), before1.toDouble());
        // The input uses a decimal comma: "0,01" is stored as 0.01.
        typeCell(editor, 100, r, "VALOR_UNITARIO", "0,01");
        leaveGrid(editor);
        EXPECT_FALSE(editing(editor, 100, r));
    });
    EXPECT_EQ(item(100, "valor_unitario::numeric(15,2)"), "0.01");
    EXPECT_EQ(item(1, "valor_total::numeric(15,2)"), before1);
    // The hundredth participant's offer total is recomputed from its items.
    EXPECT_EQ(participant(100, "valor_total"), sql("select norva_mat.cotacao_oferta_total(" +
                                                   participant(100, "id_cotacao_compra_fornecedor") + ")::numeric(15,2)"));
}

// The winner's cells are marked: by the winner flag of each offer where the company allows
// several winners (and "Adicionar Vencedor" is there), else by the material's one winner.
TEST_F(ComparisonMap, winnerCellsAndTheAddWinnerButtonFollowTheCompanyRule)
{
    newProcess(2);
    addSuppliers(plainSuppliers(2));
    // The company's setting is read first and written back at the end.
    const QString before = adminSql("select permite_varios_vencedores from norva_mat.parametro_materiais where codigo_empresa = 1");
    // Both participants are flagged as winners of the first material; the second material has no
    // winner.
    setItem(1, "vencedor = 1", 0);
    setItem(2, "vencedor = 1", 0);
    for (int several : {0, 1}) {
        SCOPED_TRACE(several);
        adminSql(QStringLiteral("update norva_mat.parametro_materiais set permite_varios_vencedores = %1 where codigo_empresa = 1")
                     .arg(several));
        edit([&](QWidget* editor) {
            const int won = row(editor, 0), other = row(editor, 1);
            // The add-winner button of participant 2's panel is visible only while several winners
            // are allowed.
            EXPECT_EQ(findWidget<QWidget>("btnAlteraVencedor_2", editor)->isVisible(), several == 1);
            auto colour = [&](int k, int r) {
                QColor c;
                // CorCelula is invoked with the row and then the participant number; its colour is
                // compared by name.
                QMetaObject::invokeMethod(editor->findChild<QObject*>("Mapa"), "CorCelula", Qt::DirectConnection,
                                          Q_RETURN_ARG(QColor, c), Q_ARG(int, r), Q_ARG(int, k));
                return c.name();
            };
            // One winner per material: the lowest participant number holding the flag.
            EXPECT_EQ(colour(1, won), "#7fb2e8");
            // Participant 2's won cell is told apart from its other cells only when several
            // winners are allowed; otherwise only participant 1, the lowest flagged number, is
            // marked.
            EXPECT_EQ(colour(2, won), several == 1 ? "#ffd84d" : "#ffffce");
            // On the material nobody won, the two participants' cells have different colours of
            // their own.
            EXPECT_EQ(colour(1, other), "#d7ffff");
            EXPECT_EQ(colour(2, other), "#ffffce");
        });
    }
    // Restores the company's setting for the tests that follow.
    adminSql("update norva_mat.parametro_materiais set permite_varios_vencedores = " + before + " where codigo_empresa = 1");
}

// The editor grabbed with the hint shown over it (the hint is a window of its own).
QImage grabWithHint(QWidget* editor, const QString& name)
{
    // The hint is a top-level window of its own, so it is missing from the editor's grab and is
    // painted over it at its on-screen position, mapped to editor coordinates.
    QImage picture = editor->grab().toImage();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTipLabel")) {
            QPainter p(&picture);
            p.drawPixmap(editor->mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->grab());
        }
    const QString path = artifactsDir() + "/quotation/" + name;
    // mkpath creates the artifact folder first, so save does not fail on a missing folder.
    QDir().mkpath(QFileInfo(path).path());
    picture.save(path);
    // The composed image is returned as well, so callers can read pixel colours from it.
    return picture;
}

QColor colourAt(QWidget* editor, const QImage& picture, QTableView* v, int row, const QString& field)
{
    // The pixel read lies 3 pixels inside the cell's top-left corner, off its border, mapped from
    // the viewport to editor coordinates.
    const QRect r = v->visualRect(v->model()->index(row, column(v, field)));
    return picture.pixelColor(v->viewport()->mapTo(editor, r.topLeft() + QPoint(3, 3)));
}

TEST_F(ComparisonMap, pictures)
{
    // Three materials and five suppliers, participants 2 and 4 quoting in another currency.
    newProcess(3);
    addSuppliers(plainSuppliers(5));
    const QString dollar = sql("select min(codigo_indice) from norva_fin.indice where codigo_indice <> 1 and "
                               "norva_fin.valor_indice(codigo_indice, trunc(norva.sysdate())) not in (0, 1)");
    adminSql("update norva_mat.cotacao_compra_fornecedor set codigo_moeda = " + dollar + " where ordem in (2, 4) and "
             "id_cotacao_compra = " + cotacao);
    // Unit price 10 + k + m with 18 % ICMS over 10 units: participant 1 on material 0 is 11 × 10 ×
    // 1.18 = 129.8, and each further participant is higher, so participant 1 is the lowest on
    // every material.
    for (int k = 1; k <= 5; ++k)
        for (int m = 0; m < 3; ++m)
            setItem(k, QStringLiteral("quantidade_compra = 10, valor_unitario = %1, tipo_imposto = 'P', percentual_icms = 18, "
                                      "valor_total = %2, marca = 'MARCA %3'")
                           .arg(10 + k + m)
                           .arg((10 + k + m) * 10 * 1.18)
                           .arg(k),
                    m);
    // Offer totals are recomputed from the items just written.
    adminSql("update norva_mat.cotacao_compra_fornecedor set valor_total = norva_mat.cotacao_oferta_total("
             "id_cotacao_compra_fornecedor) where id_cotacao_compra = " + cotacao);
    // Participant 3's offer is shown closed, with a delivery time of 5.
    adminSql("update norva_mat.cotacao_compra_fornecedor set encerrada = 1, prazo_entrega = 5 where ordem = 3 and "
             "id_cotacao_compra = " + cotacao);
    edit([&](QWidget* editor) {
        // A fixed size makes the pictures comparable between runs.
        editor->resize(1600, 800);
        QApplication::processEvents();
        const int r = row(editor);
        QTableView* p1 = priceGrid(editor, 1);
        // Participant 1 is the lowest of every material: the others are above it.
        QTableView* p2 = priceGrid(editor, 2);
        // The hint is raised directly rather than through hint(), which hides it, so the grab
        // below captures it.
        const QPoint at = p2->visualRect(p2->model()->index(r, column(p2, "VALOR_UNITARIO_2"))).center();
        QHelpEvent e(QEvent::ToolTip, at, p2->viewport()->mapToGlobal(at));
        QApplication::sendEvent(p2->viewport(), &e);
        ASSERT_TRUE(QToolTip::text().endsWith(" maior que o ideal")) << qPrintable(QToolTip::text());
        const QImage prices = grabWithHint(editor, "F_CotacaoCompraDetalhe_mapa_preco.png");
        // A row other than the current one, wrapping over the three materials, so the colours
        // checked are not those of the current row.
        const int other = (currentRow(p1) + 1) % 3;
        EXPECT_EQ(colourAt(editor, prices, p1, other, "PERCENTUAL_ICMS_1").name(), "#d7ffff");
        EXPECT_EQ(colourAt(editor, prices, p2, other, "PERCENTUAL_ICMS_2").name(), "#ffffce");
        QToolTip::hideText();

        // The material grid's hint over the name shows the code, the description and the
        // requester.
        QTableView* items = view(editor, "DTVMaterial");
        const QPoint on = items->visualRect(items->model()->index(r, column(items, "NOME_MATERIAL"))).center();
        QHelpEvent m(QEvent::ToolTip, on, items->viewport()->mapToGlobal(on));
        QApplication::sendEvent(items->viewport(), &m);
        EXPECT_TRUE(QToolTip::text().startsWith("Código: " + materials_.first() + "\nDescrição: ")) << qPrintable(QToolTip::text());
        EXPECT_TRUE(QToolTip::text().contains("\n\nSolicitante: ")) << qPrintable(QToolTip::text());
        grabWithHint(editor, "F_CotacaoCompraDetalhe_mapa_material.png");
        QToolTip::hideText();
    });
}

TEST_F(ComparisonMap, pictureOfAHundredParticipants)
{
    largeProcess(100, 3);
    ASSERT_EQ(materials_.size(), 3);
    edit([&](QWidget* editor) {
        editor->resize(1600, 800);
        QApplication::processEvents();
        auto* area = findWidget<QAbstractScrollArea>("ScrollBox_Fornecedores", editor);
        // Scrolling the participants' area fully right brings the last panel into view.
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        const QImage picture = grabWithHint(editor, "F_CotacaoCompraDetalhe_mapa_100.png");
        // The grab is in device pixels, so its size is the editor's size times the pixel ratio.
        EXPECT_EQ(picture.size(), editor->size() * editor->devicePixelRatio());
        // The last panel is in view, its grid over the map's hundredth participant's columns.
        QWidget* last = findWidget<QWidget>("pnlFornecedor_100", editor);
        // A point at the middle top of the last panel must lie inside the scroll area's viewport.
        EXPECT_TRUE(area->viewport()->rect().contains(last->mapTo(area->viewport(), QPoint(last->width() / 2, 10))));
        EXPECT_EQ(text(priceGrid(editor, 100), 0, "VALOR_UNITARIO_100").isEmpty(), false);
    });
}

// A quantity justification given while saving a row is stored with that row: when the database
// refuses the row, no justification is left behind (the offer closed meanwhile by another
// connection; an update refused by a constraint).
TEST_F(ComparisonMap, aRefusedRowLeavesNoQuantityJustification)
{
    newProcess(1);
    addSuppliers(plainSuppliers(1));
    // Stored quantity 10, the requested amount, and price 0: the values the refusal must leave
    // unchanged.
    setItem(1, "quantidade_compra = 10, valor_unitario = 0");
    // %1 is filled with 1 to close participant 1's offer and with 0 to reopen it after each case.
    const QString closed = "update norva_mat.cotacao_compra_fornecedor set encerrada = %1 where ordem = 1 and id_cotacao_compra = " +
                           cotacao;
    struct Case {
        const char* what;
        bool closeMeanwhile;
        const char* price;
        const char* answer; // the button that closes the refusal
    } cases[] = {
        {"offer closed by another connection", true, "3", "OK"},
        {"update refused by a constraint", false, "-1", "SpeedButton1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto seen = edit([&](QWidget* editor) {
            const int r = row(editor);
            // The offer is closed only after the editor has opened, so the editor still treats it
            // as open when the row is saved.
            if (c.closeMeanwhile)
                adminSql(closed.arg(1));
            typeCell(editor, 1, r, "VALOR_UNITARIO", c.price);
            typeCell(editor, 1, r, "QUANTIDADE_COMPRA", "8"); // 10 were asked
            leaveGrid(editor);
            EXPECT_TRUE(editing(editor, 1, r));
            QTest::keyClick(priceGrid(editor, 1), Qt::Key_Escape);
            QApplication::processEvents();
        }, [&](ModalAnswerer& a) {
            // The justification dialog gets a text and is confirmed with B_OK; then "Yes" answers
            // the following question and c.answer closes the refusal.
            a.then([](QWidget* dialog) {
                auto* memo = findWidget<QPlainTextEdit>(QStringLiteral("Memo_Justificativa"), dialog);
                ASSERT_TRUE(memo);
                memo->setPlainText(QStringLiteral("entrega em lotes de oito"));
                click(dialog, "B_OK");
            });
            a.click("Yes").click(c.answer);
        });
        // Three windows: the justification, the question answered with Yes, and the refusal.
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].objectName, "F_CotacaoCompraDetalheJustificativa");
        if (c.closeMeanwhile)
            EXPECT_TRUE(seen[2].text.startsWith("A cotação do fornecedor ")) << qPrintable(seen[2].text);
        else
            EXPECT_EQ(seen[2].objectName, "F_Erro");
        // Quantity 10, price 0 and no justification or user: nothing of the refused row was
        // written.
        EXPECT_EQ(item(1, "quantidade_compra::numeric(9,2) || ' ' || valor_unitario::numeric(9,2) || ' ' || "
                          "coalesce(justificativa_quantidade, '-') || coalesce(usuario_justificativa_qtd, '-')"),
                  "10.00 0.00 --");
        // Reopens the offer, so the next case starts from an open offer.
        adminSql(closed.arg(0));
    }
}

int main(int argc, char** argv)
{
    // The QApplication must exist before any test builds widgets; startModule runs before the
    // tests and stopModule after them, and the tests' result is main's exit code.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    startModule();
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}

// The map's statement reads, column by column and row by row, what the pivot it replaced read:
// participants beyond the first statement's columns, another currency (converted or not),
// winners, a participant without an item, a material nobody offers, a closed offer, a zero
// total, two requests of one material, a request without a unit; and a process without
// participants.
TEST_F(ComparisonMap, theStatementReadsWhatThePivotRead)
{
    // Five participants more than the first statement covers, so a single continuation statement
    // is needed for the rest.
    const int n = norva::quotation::kParticipantesPorConsulta + 5;
    largeProcess(n, 5);
    ASSERT_EQ(materials_.size(), 5);
    const QString dollar = sql("select min(codigo_indice) from norva_fin.indice where codigo_indice <> 1 and "
                               "norva_fin.valor_indice(codigo_indice, trunc(norva.sysdate())) not in (0, 1)");
    ASSERT_FALSE(dollar.isEmpty());
    // Participant 2, inside the first statement, and participant n, inside the continuation, quote
    // in the other currency.
    adminSql("update norva_mat.cotacao_compra_fornecedor set codigo_moeda = " + dollar + " where ordem in (2, " +
             QString::number(n) + ") and id_cotacao_compra = " + cotacao);
    adminSql("update norva_mat.cotacao_compra_fornecedor set encerrada = 1 where ordem = 6 and id_cotacao_compra = " + cotacao);
    // Winners: participants 3 and 5 on the first material, so MIN keeps 3, and participant n - 1
    // on the second.
    setItem(3, "vencedor = 1");
    setItem(5, "vencedor = 1");
    setItem(n - 1, "vencedor = 1", 1);
    // Participant 7 gets a brand and tax type 'V', which both statements must read back as "$".
    setItem(7, "marca = 'ACME', tipo_imposto = 'V', valor_imposto = 2.5");
    // A zero total on the fourth material, which both the lowest offer and the percentage leave
    // out.
    setItem(1, "valor_total = 0", 3);
    // Removes participants 4 and 82's items of the second material, and every item of the third
    // material.
    adminSql("delete from norva_mat.cotacao_compra_material cm using norva_mat.cotacao_compra_fornecedor cf where "
             "cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor and cf.id_cotacao_compra = " + cotacao +
             " and ((cf.ordem in (4, 82) and cm.codigo_material = " + materials_.at(1) + ") or cm.codigo_material = " +
             materials_.at(2) + ")");
    // A second request of the first material, a copy of its request asking for 7.
    adminSql("do $$ declare c text; begin select string_agg(column_name, ', ') into c from information_schema.columns where "
             "table_schema = 'norva_mat' and table_name = 'solicitacao_compra' and is_generated = 'NEVER' and column_default is null and column_name "
             "not in ('numero_solicitacao', 'quantidade'); execute format('insert into norva_mat.solicitacao_compra "
             "(numero_solicitacao, quantidade, %1$s) select (select max(numero_solicitacao) + 1 from "
             "norva_mat.solicitacao_compra), 7, %1$s from norva_mat.solicitacao_compra where ano_processo = " + ano +
             " and numero_processo = " + numero + " and codigo_material = " + materials_.at(0) + "', c); end $$");

    // Last receipts: material 3's newest from participant 1's supplier (shown), material 4's newest
    // from a supplier outside the quotation, after one from participant 1's (nothing shown).
    const QStringList items = adminSql("select string_agg(i::text, ',') from (select min(sequencial_item_entrada) i from "
                                       "norva_mat.item_entrada group by sequencial_nota_entrada order by 1 limit 3) t")
                                  .split(',');
    // The first item of each of the three lowest entry notes, reused as the receipts below.
    ASSERT_EQ(items.size(), 3);
    const QString inside = participant(1, "codigo_fornecedor");
    const QString outside = sql("select min(codigo_fornecedor) from norva_mat.fornecedor where codigo_fornecedor not in "
                                "(select codigo_fornecedor from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " +
                                cotacao + ")");
    const struct {
        int material;
        QString supplier;
        // Days added to today for the note's entry date: on the fifth material the outside
        // supplier's receipt is newer, so its last receipt is dropped.
        int days;
    } receipts[] = {{3, inside, 1}, {4, inside, 1}, {4, outside, 2}};
    // Each chosen item is moved to its material, and its note gets the supplier and the date.
    for (int i = 0; i < 3; ++i) {
        adminSql("update norva_mat.item_entrada set codigo_material = " + materials_.at(receipts[i].material) +
                 " where sequencial_item_entrada = " + items[i]);
        adminSql("update norva_mat.nota_entrada set codigo_fornecedor = " + receipts[i].supplier + ", data_entrada = "
                 "trunc(norva.sysdate()) + " + QString::number(receipts[i].days) + " where sequencial_nota_entrada = (select "
                 "sequencial_nota_entrada from norva_mat.item_entrada where sequencial_item_entrada = " + items[i] + ")");
    }

    // A material requested without a unit: its quoting unit comes from the material.
    adminSql("update norva_mat.solicitacao_compra set codigo_unidade_medida = null where ano_processo = " + ano +
             " and numero_processo = " + numero + " and codigo_material = " + materials_.at(4));

    // The process's opening date as YYYY-MM-DD for :data_base.
    const QString base = sql("select to_char(data_abertura, 'YYYY-MM-DD') from norva_mat.processo_compra where "
                             "ano_processo = " + ano + " and numero_processo = " + numero);
    // Both statements are compared with conversion off and on.
    for (const char* converter : {"N", "S"}) {
        const QMap<QString, QString> values{
            {"ano_processo", ano}, {"numero_processo", numero}, {"converter", converter}, {"data_base", base}};
        // With five participants past the first statement's columns, exactly one continuation
        // statement is expected.
        const std::vector<QStringList> continuation = norva::quotation::MontarSqlMaterialContinuacao(n);
        ASSERT_EQ(continuation.size(), 1u);
        // The pivot gets the full n, so its winner and lowest offer span every participant while
        // its columns cover only the first statement's range.
        expectSameResult(pivotPorCase(n, 1, norva::quotation::kParticipantesPorConsulta), norva::quotation::MontarSqlMaterial(n), values,
                         std::string("first statement, converter ") + converter);
        // The continuation is compared with the pivot's columns for participants
        // kParticipantesPorConsulta + 1 to n.
        expectSameResult(pivotPorCase(n, norva::quotation::kParticipantesPorConsulta + 1, n), continuation.front(), values,
                         std::string("continuation, converter ") + converter);
    }

    // A process without participants; its values carry no :converter or :data_base, since neither
    // statement has participant columns.
    newProcess(2);
    expectSameResult(pivotPorCase(0, 1, 0), norva::quotation::MontarSqlMaterial(0), {{"ano_processo", ano}, {"numero_processo", numero}},
                     "no participant");
}
