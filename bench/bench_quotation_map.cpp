// The comparison map of the quotation editor on large processes made by
// `norva-db demo --large-process P M` in the database norva_bench_editor (the demo company group,
// loaded once and kept in the private cluster), as the buyer COMPRADOR of company 1, each figure
// the median of a few repetitions against the same statements sent through plain libpq in the
// same run ("ratio" = layer / statements):
//   1. the map of 50 participants x 500 materials built and opened through the db layer;
//   2. one map row saved with the prices of all 50 participants changed (the editor's store:
//      quotation lock and stage checks, one update of the 50 offered items, one of the 50 offer
//      totals, one transaction), the offer-total routine alone for those 50 offers, and the
//      items' update alone with the triggers it fires;
//   3. the map opened again after an offer header was saved;
//   4. the map of 100 participants x 500 materials opened (two statements over the same rows).

#include "BenchScreens.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "quotation/U_CotacaoCompraMapa.h"
#include "quotation/U_MapaGravacao.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace norva;

namespace {

using bench::die;
using bench::median;

constexpr int kMaterials = 500;
constexpr int kRepetitions = 3;
const QString kDatabase = QStringLiteral("norva_bench_editor");

struct Processo {
    QString ano, numero, cotacao;
};

Processo makeProcess(int participants)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationDirPath() + "/../tools/norva-db/norva-db",
            {"demo", test::clusterConnInfo(kDatabase), "--large-process", QString::number(participants),
             QString::number(kMaterials)});
    if (!p.waitForFinished(1800000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die("norva-db demo --large-process failed");
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const QString processo = out.section(' ', 0, 0);
    return {processo.section('/', 0, 0), processo.section('/', 1, 1), out.section(' ', 1, 1)};
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// A statement as the db layer sends it (after the dialect rewrite), run through plain libpq
// with its parameters bound as text; every cell is read.
int raw(PGconn* c, const QStringList& sql, const QMap<QString, QString>& values)
{
    return bench::Raw(sql).run(c, values);
}

QMap<QString, QString> valores(PGconn* c, const Processo& p)
{
    return {{"ano_processo", p.ano},
            {"numero_processo", p.numero},
            {"converter", "N"},
            {"data_base", QString::fromStdString(bench::run(c, "select to_char(norva.sysdate(), 'YYYY-MM-DD')"))}};
}

// The map through the db layer, as the editor builds and opens it.
void abreMapa(db::Query& q, const Processo& p, const QMap<QString, QString>& v, int n)
{
    q.close();
    q.setSql(quotation::MontarSqlMaterial(n));
    q.setJoinedSql(quotation::MontarSqlMaterialContinuacao(n));
    q.paramByName(QStringLiteral("ano_processo")).setAsFloat(p.ano.toDouble());
    q.paramByName(QStringLiteral("numero_processo")).setAsFloat(p.numero.toDouble());
    q.paramByName(QStringLiteral("converter")).setAsString(v.value("converter"));
    q.paramByName(QStringLiteral("data_base")).setAsDateTime(QDateTime::fromString(v.value("data_base"), "yyyy-MM-dd"));
    q.open();
}

// The same statements through libpq; the rows.
int abreMapaRaw(PGconn* c, const QMap<QString, QString>& v, int n)
{
    const int rows = raw(c, quotation::MontarSqlMaterial(n), v);
    for (const QStringList& s : quotation::MontarSqlMaterialContinuacao(n))
        raw(c, s, v);
    return rows;
}

struct Figures {
    std::vector<double> layer, plain;
    void print(const char* what) const
    {
        const double l = median(layer), r = median(plain);
        std::printf("  %s: %.1f ms, its statements %.1f ms\n", what, l, r);
    }
    double ratio() const { return median(layer) / median(plain); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Processo p50 = makeProcess(50);
    const Processo p100 = makeProcess(100);

    PGconn* host = bench::buyerSession(kDatabase);
    PGconn* plain = bench::buyerSession(kDatabase);
    db::Connection conexao;
    conexao.setDatabaseName(QStringLiteral("Data_Base"));
    conexao.adopt(host);
    const QMap<QString, QString> v50 = valores(plain, p50), v100 = valores(plain, p100);

    // 1. and 4. Opening.
    Figures open50, open100;
    db::Query mapa;
    mapa.setConnection(&conexao);
    mapa.setCachedUpdates(true);
    int rows = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        open50.plain.push_back(timed([&] { rows = abreMapaRaw(plain, v50, 50); }));
        open50.layer.push_back(timed([&] { abreMapa(mapa, p50, v50, 50); }));
        if (rows != kMaterials || mapa.recordCount() != kMaterials)
            die("the 50 x 500 map read " + std::to_string(mapa.recordCount()) + " rows");
        open100.plain.push_back(timed([&] { rows = abreMapaRaw(plain, v100, 100); }));
        open100.layer.push_back(timed([&] { abreMapa(mapa, p100, v100, 100); }));
        if (rows != kMaterials || mapa.recordCount() != kMaterials || !mapa.findField(QStringLiteral("VALOR_TOTAL_100")))
            die("the 100 x 500 map is incomplete");
    }

    // 2. Saving one row with the 50 participants' prices changed.
    abreMapa(mapa, p50, v50, 50);
    std::vector<quotation::gravacao::Participante> todos;
    for (int k = 1; k <= 50; ++k)
        todos.push_back({k, std::stod(bench::run(plain, "select id_cotacao_compra_fornecedor from "
                                                        "norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " +
                                                        p50.cotacao.toStdString() + " and ordem = " + std::to_string(k))),
                         QString(), false, QString()});
    quotation::operacoes::Processo processo{p50.cotacao.toDouble(), p50.ano.toDouble(), p50.numero.toDouble(), 1};
    const std::string material = mapa.fieldByName(QStringLiteral("CODIGO_MATERIAL")).asString().toStdString();
    QStringList ofertas;
    for (const auto& t : todos)
        ofertas.append(QString::number(qlonglong(t.idFornecedor)));
    const QString ids = "{" + ofertas.join(',') + "}";
    // The quotation lock and the stage checks the save starts with.
    const QStringList trava = {QStringLiteral("SELECT id_cotacao_compra FROM norva_mat.cotacao_compra"
                                              " WHERE id_cotacao_compra = :id_cotacao_compra FOR NO KEY UPDATE")};
    const QStringList vencedor = {QStringLiteral("SELECT 1 existe FROM norva_mat.cotacao_compra_material cm"
                                                 " JOIN norva_mat.cotacao_compra_fornecedor cf"
                                                 " ON cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor"
                                                 " WHERE cf.id_cotacao_compra = :id_cotacao_compra AND cm.vencedor = 1"
                                                 " FETCH FIRST 1 ROWS ONLY")};
    const QStringList ordem = {QStringLiteral("SELECT 1 existe FROM norva_mat.ordem_compra WHERE ano_processo = :ano_processo"
                                              " AND numero_processo = :numero_processo FETCH FIRST 1 ROWS ONLY")};
    Figures save;
    std::vector<double> totals, items;
    for (int i = 0; i < kRepetitions; ++i) {
        const double preco = 10 + i;
        save.layer.push_back(timed([&] {
            mapa.edit();
            for (int k = 1; k <= 50; ++k) {
                mapa.fieldByName(quotation::colunaFornecedor(QStringLiteral("VALOR_UNITARIO"), k)).setAsFloat(preco);
                mapa.fieldByName(quotation::colunaFornecedor(QStringLiteral("VALOR_TOTAL"), k))
                    .setAsFloat(preco * mapa.fieldByName(quotation::colunaFornecedor(QStringLiteral("QUANTIDADE_COMPRA"), k)).asFloat());
            }
            mapa.post();
            quotation::gravacao::gravaLinha(mapa, processo, todos);
            mapa.commitUpdates();
        }));
        // The same statements through libpq, with other prices for every participant.
        mapa.edit();
        for (int k = 1; k <= 50; ++k) {
            mapa.fieldByName(quotation::colunaFornecedor(QStringLiteral("VALOR_UNITARIO"), k)).setAsFloat(preco + 0.5);
            mapa.fieldByName(quotation::colunaFornecedor(QStringLiteral("VALOR_TOTAL"), k))
                .setAsFloat((preco + 0.5) *
                            mapa.fieldByName(quotation::colunaFornecedor(QStringLiteral("QUANTIDADE_COMPRA"), k)).asFloat());
        }
        const QMap<QString, QString> linha = {
            {"itens", QString::fromUtf8(quotation::gravacao::itensJson(mapa, todos))},
            {"codigo_material", QString::fromStdString(material)},
            {"codigo_unidade_medida", mapa.fieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).asString()},
            {"ids", ids},
            {"id_cotacao_compra", p50.cotacao},
            {"ano_processo", p50.ano},
            {"numero_processo", p50.numero}};
        // Other prices again for the items' update alone.
        for (int k = 1; k <= 50; ++k)
            mapa.fieldByName(quotation::colunaFornecedor(QStringLiteral("VALOR_UNITARIO"), k)).setAsFloat(preco + 0.75);
        QMap<QString, QString> outraLinha = linha;
        outraLinha["itens"] = QString::fromUtf8(quotation::gravacao::itensJson(mapa, todos));
        mapa.cancel();
        save.plain.push_back(timed([&] {
            bench::run(plain, "begin");
            for (const QStringList* s : {&trava, &vencedor, &ordem, &quotation::gravacao::updateItens(),
                                         &quotation::gravacao::updateTotais()})
                raw(plain, *s, linha);
            bench::run(plain, "commit");
        }));
        // The offer totals alone, as the save computes them.
        totals.push_back(timed([&] { raw(plain, {QStringLiteral("SELECT * FROM norva_mat.cotacao_ofertas_totais(CAST(:ids AS integer[]))")}, linha); }));
        // The items' UPDATE alone (with the guard and change-log triggers it fires), rolled back.
        bench::run(plain, "begin");
        items.push_back(timed([&] { raw(plain, quotation::gravacao::updateItens(), outraLinha); }));
        bench::run(plain, "rollback");
    }

    // 3. The map again after an offer header was saved.
    Figures reopen;
    const std::string primeiro = std::to_string(qlonglong(todos.front().idFornecedor));
    for (int i = 0; i < kRepetitions; ++i) {
        const std::string obs = "'observacao " + std::to_string(i) + "'";
        reopen.layer.push_back(timed([&] {
            db::Query cabecalho;
            cabecalho.setConnection(&conexao);
            cabecalho.setSql({QStringLiteral("UPDATE norva_mat.cotacao_compra_fornecedor SET observacao = :obs"),
                              QStringLiteral(" WHERE id_cotacao_compra_fornecedor = :id")});
            cabecalho.paramByName(QStringLiteral("obs")).setAsString(QString::fromStdString(obs));
            cabecalho.paramByName(QStringLiteral("id")).setAsFloat(todos.front().idFornecedor);
            cabecalho.execSql();
            abreMapa(mapa, p50, v50, 50);
        }));
        reopen.plain.push_back(timed([&] {
            bench::run(plain, "update norva_mat.cotacao_compra_fornecedor set observacao = " + obs +
                                  " where id_cotacao_compra_fornecedor = " + primeiro);
            abreMapaRaw(plain, v50, 50);
        }));
    }

    std::printf("comparison map, %d materials (median of %d):\n", kMaterials, kRepetitions);
    open50.print("50 participants opened");
    save.print("one row saved, 50 participants changed");
    std::printf("  offer totals of the 50 offers (the routine alone): %.1f ms\n", median(totals));
    std::printf("  update of the 50 offered items alone (guard and change log included): %.1f ms\n", median(items));
    reopen.print("reopened after a header save");
    open100.print("100 participants opened (two statements)");
    std::printf("goals: each ratio at most 1.3 (saving 1.5), the row saved in under 100 ms\n");
    std::printf("map opened (50 x 500) ratio: %.2f\n", open50.ratio());
    std::printf("map row saved (50 participants) ratio: %.2f\n", save.ratio());
    std::printf("map reopened after a header save ratio: %.2f\n", reopen.ratio());
    std::printf("map opened (100 x 500) ratio: %.2f\n", open100.ratio());

    conexao.release();
    PQfinish(plain);
    PQfinish(host);
    return 0;
}
