// Determining and clearing the winners of one large process: 50 participants x 500 materials,
// made afresh in each run by `norva-db demo --large-process 50 500` in the database
// norva_bench_editor (the demo company group, loaded once and kept), every offer then closed.
// As the buyer COMPRADOR of company 1 with the module loaded as the host loads it (Qt offscreen),
// the editor open on the process, repeated:
//   1. "&Obter Vencedor" answered "Yes", until the map has painted again;
//   2. "Limpar Venced&or" answered "Yes", until the map has painted again;
// each against the statements the screen sends, through plain libpq in the same run (medians;
// "ratio" = screen / statements): the check against a stale screen, for the determination the
// open-offer, unpriced-material and participant-count checks, the stage routine and the stored
// winners read again in one transaction, then the stage reads. The routine alone is printed
// too. The screen's time starts when the question is answered; the raw time leaves out the
// checks run before the question.

#include "BenchScreens.h"
#include "db/QueryModel.h"
#include "quotation/U_CotacaoCompraDetalheDados.h"
#include "support/ModuleLoader.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTableView>

#include <libpq-fe.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace norva;

namespace {

using bench::die;
using bench::median;
using bench::paintedAfter;
using bench::Raw;

constexpr int kParticipants = 50;
constexpr int kMaterials = 500;
constexpr int kRepetitions = 3;
const QString kDatabase = QStringLiteral("norva_bench_editor");

double timed(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// The editor's work on the winners through plain libpq.
class RawWinners {
public:
    RawWinners(PGconn* c, QMap<QString, QString> values) : c_(c), v_(std::move(values)) {}

    // The routine alone, in its own transaction.
    double routine(const Raw& stage)
    {
        return timed([&] {
            bench::run(c_, "begin");
            stage.run(c_, v_);
            bench::run(c_, "commit");
        });
    }

    // What the screen sends once the question is answered: for a determination the checks
    // again, then the routine and the stored winners in one transaction, then the stage reads.
    double afterQuestion(const Raw& stage, bool determining)
    {
        static const Raw abertos(quotation::dados::ParticipantesAbertos()),
            semPreco(quotation::dados::MaterialSemPreco()), faltando(quotation::dados::ParticipantesFaltando()),
            conversao(quotation::dados::VerificaConversao()), vencedores(quotation::dados::Vencedores()),
            ordens(quotation::dados::ExisteOrdemCompra()), vencedor(quotation::dados::ExisteVencedor()),
            situacao(quotation::dados::SituacaoParticipantes());
        return timed([&] {
            if (determining) {
                abertos.run(c_, v_);
                semPreco.run(c_, v_);
                faltando.run(c_, v_);
            }
            bench::run(c_, "begin");
            if (determining)
                conversao.run(c_, v_);
            stage.run(c_, v_);
            if (vencedores.run(c_, v_) != (determining ? kMaterials : 0))
                die("the raw winners are not one per material");
            bench::run(c_, "commit");
            ordens.run(c_, v_);
            vencedor.run(c_, v_);
            situacao.run(c_, v_);
        });
    }

    // The checks before the question: against a stale screen, and the open offers.
    void beforeQuestion(bool determining)
    {
        static const Raw vencedor(quotation::dados::ExisteVencedor()), abertos(quotation::dados::ParticipantesAbertos());
        vencedor.run(c_, v_);
        if (determining)
            abertos.run(c_, v_);
    }

private:
    PGconn* c_;
    QMap<QString, QString> v_;
};

// The first winning position of the map's first row as the grid shows it.
int firstWinner(QTableView* map)
{
    QAbstractItemModel* m = map->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, db::QueryModel::FieldNameRole).toString().compare("VENCEDOR", Qt::CaseInsensitive) == 0)
            return m->index(0, c).data(db::QueryModel::RawValueRole).toInt();
    die("the map has no column VENCEDOR");
}

} // namespace

int main(int argc, char** argv)
{
    bench::screenEnvironment();
    QApplication app(argc, argv);

    const QString made = bench::largeProcess(kDatabase, kParticipants, kMaterials);
    const QString processo = made.section(' ', 0, 0), cotacao = made.section(' ', 1, 1);
    PGconn* host = bench::buyerSession(kDatabase);
    // Every offer closed, as a process stands when its winners are asked for.
    bench::run(host, "update norva_mat.cotacao_compra_fornecedor set encerrada = 1 where id_cotacao_compra = " +
                         cotacao.toStdString());
    const QMap<QString, QString> values{
        {"ano_processo", processo.section('/', 0, 0)},
        {"numero_processo", processo.section('/', 1, 1)},
        {"id_cotacao_compra", cotacao},
        {"data_base", QString::fromStdString(bench::run(host, "select to_char(data_abertura, 'YYYY-MM-DD') from"
                                                              " norva_mat.processo_compra where ano_processo = " +
                                                              processo.section('/', 0, 0).toStdString() +
                                                              " and numero_processo = " +
                                                              processo.section('/', 1, 1).toStdString()))},
        {"converter", "N"},
        {"id_parametro_materiais",
         QString::fromStdString(bench::run(host, "select id_parametro_materiais from norva_mat.parametro_materiais"
                                                 " where codigo_empresa = 1"))},
    };
    const std::string winners = "select count(*) from norva_mat.cotacao_compra_material cm join"
                                " norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor)"
                                " where cf.id_cotacao_compra = " + cotacao.toStdString() + " and cm.vencedor = 1";

    PGconn* rawConn = bench::buyerSession(kDatabase);
    RawWinners raw(rawConn, values);
    const Raw apurar({QStringLiteral("BEGIN"),
                      QStringLiteral("  norva_mat.pkg_cotacao_compra.apurar_vencedor( :id_cotacao_compra, :data_base, :converter ); "),
                      QStringLiteral("END;")});
    const Raw cancelar({QStringLiteral("BEGIN"),
                        QStringLiteral("  norva_mat.pkg_cotacao_compra.cancelar_apuracao_vencedor( :id_cotacao_compra ); "),
                        QStringLiteral("END;")});
    std::vector<double> routineRaw, determineRaw, clearRaw, determine, clear;
    for (int i = 0; i < kRepetitions; ++i) {
        routineRaw.push_back(raw.routine(apurar));
        raw.routine(cancelar);
        raw.beforeQuestion(true);
        determineRaw.push_back(raw.afterQuestion(apurar, true));
        if (bench::run(host, winners) != std::to_string(kMaterials))
            die("the routine did not choose one winner per material");
        raw.beforeQuestion(false);
        clearRaw.push_back(raw.afterQuestion(cancelar, false));
    }

    test::ModuleLoader module;
    QTableView* grid = bench::openList(module, host);
    QWidget* list = grid->window();
    bench::standOn(grid, processo);

    QElapsedTimer t;
    bool ok = true;
    test::ModalAnswerer answer(600000);
    answer.then([&](QWidget* editor) {
        auto* map = test::findWidget<QTableView>(QStringLiteral("DTVMaterial"), editor);
        auto* button = test::findWidget<QAbstractButton>(QStringLiteral("b_vencedor"), editor);
        paintedAfter(map->viewport(), t);
        for (int i = 0; i < kRepetitions && ok; ++i) {
            button->click();
            determine.push_back(paintedAfter(map->viewport(), t));
            ok = ok && bench::run(host, winners) == std::to_string(kMaterials) && button->text() == "Limpar Venced&or" &&
                 firstWinner(map) > 0;
            button->click();
            clear.push_back(paintedAfter(map->viewport(), t));
            ok = ok && bench::run(host, winners) == "0" && button->text() == "&Obter Vencedor" && firstWinner(map) == 0;
        }
        test::findWidget<QAbstractButton>(QStringLiteral("B_Sair"), editor)->click();
    });
    // The time runs from the answer to the question.
    for (int i = 0; i < 2 * kRepetitions; ++i)
        answer.then([&](QWidget* box) {
            t.start();
            box->findChild<QAbstractButton*>(QStringLiteral("Yes"))->click();
        });
    test::findWidget<QAbstractButton>(QStringLiteral("B_Altera"), list)->click();
    QApplication::processEvents();
    if (!answer.done() || !ok || determine.size() != size_t(kRepetitions) || clear.size() != size_t(kRepetitions))
        die("the editor did not determine and clear the winners as expected");

    const double d = median(determine), dRaw = median(determineRaw), c = median(clear), cRaw = median(clearRaw);
    std::printf("winners on %d participants x %d materials (median of %d):\n", kParticipants, kMaterials, kRepetitions);
    std::printf("  determined to painted %.1f ms, its statements %.1f ms (the routine alone %.1f ms)\n", d, dRaw,
                median(routineRaw));
    std::printf("  cleared to painted %.1f ms, its statements %.1f ms\n", c, cRaw);
    std::printf("goals: determined under 1000 ms; each ratio at most 1.3\n");
    std::printf("winners determined (50 x 500) ratio: %.2f\n", d / dRaw);
    std::printf("winners cleared (50 x 500) ratio: %.2f\n", c / cRaw);

    test::findWidget<QAbstractButton>(QStringLiteral("B_Sair"), list)->click();
    QApplication::processEvents();
    module.unload();
    PQfinish(rawConn);
    PQfinish(host);
    return 0;
}
