// The quotation editor on one large process: 50 participants × 500 materials, made afresh in
// each run by `norva-db demo --large-process 50 500` in the database norva_bench_editor (the
// demo company group, loaded once and kept in the private cluster). As the buyer COMPRADOR of
// company 1 with the module loaded as the host loads it (Qt offscreen), repeated:
//   1. the editor opened from the list (B_Altera) until its map and panels have painted;
//   2. a 51st participant added (InsereFornecedor, as the participants' dialog adds one);
//   3. the first participant removed (its panel's remove button, "Yes"): 50 again;
// each against the same statements sent through plain libpq in the same run (medians of the
// repetitions; "ratio" = screen / statements): the editor's reads (process, parameters, map,
// and per participant its header, payment conditions and homologation), and for 2 and 3 the
// same writes (routines inside a transaction that is rolled back) followed by those reads.
// With NORVA_TEST_ARTIFACTS set, the editor as it first opened is saved there as editor-50x500.png.
// NORVA_BENCH_REPETITIONS sets the number of repetitions (3 by default).

#include "BenchScreens.h"
#include "db/SqlText.h"
#include "quotation/U_CotacaoCompraDetalheDados.h"
#include "quotation/U_CotacaoCompraMapa.h"
#include "support/ModuleLoader.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTableView>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace norva;

namespace {

using bench::die;
using bench::Raw;
using bench::median;
using bench::paintedAfter;

constexpr int kParticipants = 50;
constexpr int kMaterials = 500;
// Repetitions unless NORVA_BENCH_REPETITIONS says otherwise (more give steadier medians on a
// busy machine).
constexpr int kRepetitions = 3;
const QString kDatabase = QStringLiteral("norva_bench_editor");

// The editor's reads of a process with n participants, through plain libpq; the map's rows.
class RawEditor {
public:
    RawEditor(PGconn* c, QMap<QString, QString> process) : c_(c), v_(std::move(process)) {}

    // The participants' supplier codes in order, read untimed: the editor takes each from its
    // participant's header, so the timed reads do not look them up either.
    std::vector<std::string> codes()
    {
        const std::string all = bench::run(c_, "select string_agg(codigo_fornecedor::text, ',' order by ordem)"
                                               " from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " +
                                                   v_.value("id_cotacao_compra").toStdString());
        std::vector<std::string> out;
        for (const QString& c : QString::fromStdString(all).split(',', Qt::SkipEmptyParts))
            out.push_back(c.toStdString());
        return out;
    }

    // The reads with these participants (their supplier codes in order).
    int read(const std::vector<std::string>& participants)
    {
        const int n = int(participants.size());
        static const Raw funcionario({QStringLiteral("select PERMITE_PRORROGAR_ENTR_VENC from norva_rh.funcionario"),
                                      QStringLiteral(" where USERNAME = :USERNAME")});
        static const Raw parametros(quotation::dados::Parametros()), total(quotation::dados::TotalFornecedores()),
            conversao(quotation::dados::VerificaConversao()), fornecedor(quotation::dados::Fornecedor()),
            prazo(quotation::dados::PrazoPagamento()), ordens(quotation::dados::ExisteOrdemCompra()),
            vencedor(quotation::dados::ExisteVencedor()), situacao(quotation::dados::SituacaoParticipantes()),
            empresa(quotation::dados::DadosEmpresa());
        static const Raw homologacao({QStringLiteral("SELECT ID_HOMOLOG_FORNECEDOR, UPPER(DESCRICAO_SITUACAO) SITUACAO"),
                                      QStringLiteral("  FROM NORVA_MAT.V_BRC_HOMOLOG_FORNCEDOR WHERE CODIGO_FORNECEDOR = :codigo_fornecedor"),
                                      QStringLiteral(" ORDER BY DATA_FINAL DESC")});
        const Raw mapa(quotation::MontarSqlMaterial(n));
        funcionario.run(c_, v_);
        parametros.run(c_, v_);
        total.run(c_, v_);
        conversao.run(c_, v_);
        QElapsedTimer t;
        t.start();
        const int rows = mapa.run(c_, v_);
        mapMs = t.nsecsElapsed() / 1e6;
        for (int k = 1; k <= n; ++k) {
            QMap<QString, QString> p = v_;
            p.insert(QStringLiteral("ordem"), QString::number(k));
            fornecedor.run(c_, p);
            p.insert(QStringLiteral("codigo_fornecedor"), QString::fromStdString(participants[size_t(k - 1)]));
            prazo.run(c_, p);
            homologacao.run(c_, p);
        }
        ordens.run(c_, v_);
        vencedor.run(c_, v_);
        situacao.run(c_, v_);
        empresa.run(c_, v_);
        return rows;
    }

    double timed(const std::function<void()>& work)
    {
        QElapsedTimer t;
        t.start();
        work();
        return t.nsecsElapsed() / 1e6;
    }

    // The writes of adding a supplier, then the reads; undone.
    double add(const QString& supplier, int n)
    {
        std::vector<std::string> after = codes();
        after.push_back(supplier.toStdString());
        bench::run(c_, "begin");
        const double ms = timed([&] {
            insert(supplier, n + 1);
            read(after);
        });
        bench::run(c_, "rollback");
        return ms;
    }

    // With that supplier added (untimed), the writes of removing the first participant, then
    // the reads; undone.
    double removeAfterAdding(const QString& supplier, int n)
    {
        // The participants move up one place: the second is first.
        std::vector<std::string> after = codes();
        after.erase(after.begin());
        after.push_back(supplier.toStdString());
        bench::run(c_, "begin");
        insert(supplier, n + 1);
        const double ms = timed([&] {
            bench::run(c_, "delete from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " +
                               v_.value("id_cotacao_compra").toStdString() + " and ordem = 1");
            bench::run(c_, "select norva_mat.pkg_cotacao_compra_fornecedor__reorganiza_ordem(" +
                               v_.value("id_cotacao_compra").toStdString() + ")");
            read(after);
        });
        bench::run(c_, "rollback");
        return ms;
    }

    // The participant's row, its offered items and its offer total, as InsereFornecedor writes them.
    void insert(const QString& supplier, int ordem)
    {
        const std::string cot = v_.value("id_cotacao_compra").toStdString();
        const std::string id = bench::run(c_, "select nextval('norva_mat.sq_cotacao_compra_fornecedor')");
        bench::run(c_, "select norva_mat.pkg_cotacao_compra_fornecedor__insere_fornecedor(" + supplier.toStdString() +
                           ", 1, 0, " + id + ", " + cot + ", " + std::to_string(ordem) + ")");
        bench::run(c_, "select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material(" + cot + ", 'F', " + id + ")");
        bench::run(c_, "update norva_mat.cotacao_compra_fornecedor set valor_total = norva_mat.cotacao_oferta_total("
                       "id_cotacao_compra_fornecedor) where id_cotacao_compra_fornecedor = " + id);
    }

    double mapMs = 0; // the comparison map's part of the last read

private:
    PGconn* c_;
    QMap<QString, QString> v_;
};

int visiblePanels(QWidget* editor)
{
    int n = 0;
    for (int k = 1; k <= kParticipants + 1; ++k)
        if (auto* p = test::findWidget<QWidget>(QStringLiteral("pnlFornecedor_%1").arg(k), editor); p && p->isVisible())
            ++n;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    bench::screenEnvironment();
    QApplication app(argc, argv);

    const QString made = bench::largeProcess(kDatabase, kParticipants, kMaterials);
    const QString processo = made.section(' ', 0, 0), cotacao = made.section(' ', 1, 1);
    PGconn* host = bench::buyerSession(kDatabase);
    const QMap<QString, QString> values{
        {"ano_processo", processo.section('/', 0, 0)},
        {"numero_processo", processo.section('/', 1, 1)},
        {"id_cotacao_compra", cotacao},
        {"codigo_empresa", "1"},
        {"username", "COMPRADOR"},
        {"data_base", QString::fromStdString(bench::run(host, "select to_char(norva.sysdate(), 'YYYY-MM-DD')"))},
        {"converter", "N"},
    };
    PGconn* rawConn = bench::buyerSession(kDatabase);
    RawEditor raw(rawConn, values);

    test::ModuleLoader module;
    QTableView* grid = bench::openList(module, host);
    QWidget* list = grid->window();

    const int repetitions = std::max(1, qEnvironmentVariableIntValue("NORVA_BENCH_REPETITIONS"));
    const int runs = qEnvironmentVariableIsSet("NORVA_BENCH_REPETITIONS") ? repetitions : kRepetitions;
    std::vector<double> mapRaw, open, openRaw, add, addRaw, remove, removeRaw;
    int mapRows = 0;
    for (int i = 0; i < runs; ++i) {
        // The list stands on the large process.
        bench::standOn(grid, processo);
        // The supplier that joins: the first active one not taking part (the one removed in
        // the repetition before, after the first).
        const QString spare = QString::fromStdString(bench::run(
            host, "select min(f.codigo_fornecedor) from norva_mat.fornecedor f join norva_ven.entidade e using (id_entidade)"
                  " where f.situacao = 'A' and e.ativa = 1 and not exists (select 1 from norva_mat.cotacao_compra_fornecedor cf"
                  " where cf.id_cotacao_compra = " + cotacao.toStdString() + " and cf.codigo_fornecedor = f.codigo_fornecedor)"));

        const std::vector<std::string> participants = raw.codes();
        if (participants.size() != size_t(kParticipants))
            die("the process has " + std::to_string(participants.size()) + " participants");
        openRaw.push_back(raw.timed([&] { mapRows = raw.read(participants); }));
        mapRaw.push_back(raw.mapMs);
        addRaw.push_back(raw.add(spare, kParticipants));
        removeRaw.push_back(raw.removeAfterAdding(spare, kParticipants));

        QElapsedTimer t;
        bool ok = true;
        test::ModalAnswerer answer(600000);
        answer.then([&](QWidget* editor) {
            auto* map = test::findWidget<QTableView>(QStringLiteral("DTVMaterial"), editor);
            open.push_back(paintedAfter(map->viewport(), t));
            ok = ok && visiblePanels(editor) == kParticipants && map->model()->rowCount() == kMaterials;
            // A picture of the editor as it opened, when asked for (NORVA_TEST_ARTIFACTS).
            if (const QString dir = qEnvironmentVariable("NORVA_TEST_ARTIFACTS"); i == 0 && !dir.isEmpty())
                editor->grab().save(dir + "/editor-50x500.png");

            t.start();
            QMetaObject::invokeMethod(editor, "InsereFornecedor", Qt::DirectConnection,
                                      Q_ARG(double, 0), Q_ARG(double, spare.toDouble()));
            add.push_back(paintedAfter(map->viewport(), t));
            ok = ok && visiblePanels(editor) == kParticipants + 1;

            t.start();
            test::findWidget<QAbstractButton>(QStringLiteral("btnExcluiFornecedor_1"), editor)->click();
            remove.push_back(paintedAfter(map->viewport(), t));
            ok = ok && visiblePanels(editor) == kParticipants;
            test::findWidget<QAbstractButton>(QStringLiteral("B_Sair"), editor)->click();
        });
        answer.click(QStringLiteral("Yes"));
        t.start();
        test::findWidget<QAbstractButton>(QStringLiteral("B_Altera"), list)->click();
        QApplication::processEvents();
        if (!answer.done() || !ok || open.size() != size_t(i + 1) || remove.size() != size_t(i + 1))
            die("the editor did not show, add and remove as expected (repetition " + std::to_string(i + 1) + ")");
    }
    if (mapRows != kMaterials)
        die("the raw map read " + std::to_string(mapRows) + " rows");

    const double o = median(open), oRaw = median(openRaw), a = median(add), aRaw = median(addRaw), r = median(remove),
                 rRaw = median(removeRaw);
    std::printf("editor on %d participants x %d materials (median of %d):\n", kParticipants, kMaterials, runs);
    std::printf("  opened to painted %.1f ms, its statements %.1f ms (the comparison map %.1f ms of them)\n", o, oRaw,
                median(mapRaw));
    std::printf("  participant %d added %.1f ms, its statements %.1f ms\n", kParticipants + 1, a, aRaw);
    std::printf("  first participant removed %.1f ms, its statements %.1f ms\n", r, rRaw);
    std::printf("goals: opened under 1500 ms; each ratio at most 1.3\n");
    std::printf("editor opened (50 x 500) ratio: %.2f\n", o / oRaw);
    std::printf("participant added (51 x 500) ratio: %.2f\n", a / aRaw);
    std::printf("participant removed (50 x 500) ratio: %.2f\n", r / rRaw);

    test::findWidget<QAbstractButton>(QStringLiteral("B_Sair"), list)->click();
    QApplication::processEvents();
    module.unload();
    PQfinish(rawConn);
    PQfinish(host);
    return 0;
}
