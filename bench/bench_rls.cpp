// Cost of the company policies (row-level security) on the quotation screens' statements,
// measured in the same run with the policies enabled and disabled on the same data:
//   1. the quotation list of a company with 20,000 processes (three participants with four
//      offered items each, an order on every fourth), read through the db layer as the buyer;
//   2. the editor's statements on 300 of those processes: the participants' headers, the
//      comparison map of three participants and the offered items of each participant.
// Each side runs several times, alternating, and the medians are compared; both sides must
// read the same rows.

#include "BenchSupport.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "quotation/U_CotacaoCompra.h"
#include "quotation/U_CotacaoCompraMapa.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using norva::db::Connection;
using norva::db::Query;

namespace {

using norva::bench::die;
using norva::bench::run;

// Every generated year-9001 process number runs from 1 to this count, and the quotation list must
// read at least this many rows.
constexpr int kProcesses = 20000;
// The editor side visits process numbers 1 + (i * 67) % kProcesses: i = 1 gives 68, i = 299 gives
// 1 + 20033 % 20000 = 34.
constexpr int kEditorProcesses = 300;
constexpr int kRepetitions = 5;
constexpr int kYear = 9001; // far from the demo's processes

// Company 1 gets kProcesses processes opened over the last year, as the administrator.
void generate(PGconn* admin)
{
    // All generated rows are inserted in one transaction, so a failing insert leaves none of them
    // behind.
    run(admin, "begin");
    // One array of the first 50 material codes; the item insert picks a[1 + (numero * 3 + i) %
    // 50], e.g. process 2, item 1 gives a[8].
    run(admin, "create temporary table bench_mat as select array_agg(codigo_material order by codigo_material) a"
               " from (select codigo_material from norva_mat.material order by 1 limit 50) x");
    // The participant insert picks supplier a[1 + (numero * 7 + k * 11) % length], e.g. process 1,
    // participant 1 with 10 suppliers gives a[9].
    run(admin, "create temporary table bench_for as select array_agg(codigo_fornecedor order by codigo_fornecedor) a"
               " from norva_mat.fornecedor");
    // Opening dates step back g % 360 days, so process 365 opens 5 days before today, inside the
    // list's 400-day window.
    run(admin, "insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, descricao, situacao,"
               " codigo_usuario, codigo_empresa, sequencial_local_entrega)"
               " select " + std::to_string(kYear) + ", g, trunc(norva.sysdate()) - (g % 360), 'Processo ' || g, 'D',"
               " 'COMPRADOR', 1, (select min(sequencial_local_entrega) from norva_mat.local_entrega)"
               " from generate_series(1, " + std::to_string(kProcesses) + ") g");
    // One quotation per generated process.
    run(admin, "insert into norva_mat.cotacao_compra (ano_processo, numero_processo)"
               " select ano_processo, numero_processo from norva_mat.processo_compra where ano_processo = " +
                   std::to_string(kYear));
    // Three participants per quotation, ordered 1 to 3, with encerrada alternating by (numero + k)
    // % 2 and a total of 100 * k.
    run(admin, "insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem, encerrada,"
               " valor_total)"
               " select c.id_cotacao_compra, f.a[1 + (c.numero_processo * 7 + k * 11) % array_length(f.a, 1)], k,"
               " (c.numero_processo + k) % 2, 100 * k"
               " from norva_mat.cotacao_compra c cross join bench_for f cross join generate_series(1, 3) k"
               " where c.ano_processo = " + std::to_string(kYear));
    // Four items per participant; process 5, participant 2, item 3 gets unit price 1 + (5 + 6) %
    // 17 = 12 and total 120.
    run(admin, "insert into norva_mat.cotacao_compra_material (id_cotacao_compra_fornecedor, codigo_material, quantidade,"
               " quantidade_compra, valor_unitario, valor_total)"
               " select cf.id_cotacao_compra_fornecedor, m.a[1 + (c.numero_processo * 3 + i) % 50], 10, 10,"
               " 1 + (c.numero_processo + cf.ordem * i) % 17, 10 * (1 + (c.numero_processo + cf.ordem * i) % 17)"
               " from norva_mat.cotacao_compra c join norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra)"
               " cross join bench_mat m cross join generate_series(1, 4) i where c.ano_processo = " + std::to_string(kYear));
    // An order for every fourth process, from participant 1's supplier, with the order year and
    // number equal to the process's.
    run(admin, "insert into norva_mat.ordem_compra (ano_ordem_compra, numero_ordem_compra, ano_processo, numero_processo,"
               " codigo_fornecedor, codigo_empresa, data_emissao, valor_total)"
               " select ano_processo, numero_processo, ano_processo, numero_processo, cf.codigo_fornecedor, 1,"
               " p.data_abertura + 1, 100"
               " from norva_mat.processo_compra p join norva_mat.cotacao_compra c using (ano_processo, numero_processo)"
               " join norva_mat.cotacao_compra_fornecedor cf on cf.id_cotacao_compra = c.id_cotacao_compra and cf.ordem = 1"
               " where p.ano_processo = " + std::to_string(kYear) + " and p.numero_processo % 4 = 0");
    // Each generated order gets the first three materials as its items.
    run(admin, "insert into norva_mat.item_compra (ano_ordem_compra, numero_ordem_compra, codigo_material,"
               " codigo_unidade_medida, quantidade, valor_unitario, valor_total)"
               " select o.ano_ordem_compra, o.numero_ordem_compra, m.codigo_material, m.codigo_unidade_medida, 10, 5, 50"
               " from norva_mat.ordem_compra o cross join lateral (select codigo_material, codigo_unidade_medida"
               " from norva_mat.material order by codigo_material limit 3) m where o.ano_ordem_compra = " +
                   std::to_string(kYear));
    run(admin, "commit");
    // Runs after the commit, since VACUUM cannot run inside a transaction block, and refreshes the
    // statistics for the new rows.
    run(admin, "vacuum analyze");
}

// Turns the policies of every table that has them on or off (the tables with policies are
// found once, while they are on).
void setPolicies(PGconn* admin, const std::vector<std::string>& tables, bool on)
{
    // Toggles only the flag; the policies stay defined, so turning them back on restores them.
    for (const auto& t : tables)
        run(admin, "alter table " + t + (on ? " enable" : " disable") + " row level security");
}

// Takes the vector by value and sorts the copy: five samples give v[2], four give the mean of v[1]
// and v[2].
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Reads every cell of an open query into a checksum.
double readAll(Query& q)
{
    // Starting from the row count makes a difference in rows show in the checksum even when the
    // cell lengths add up alike.
    double sum = q.recordCount();
    for (q.first(); !q.eof(); q.next())
        for (int j = 0; j < q.fieldCount(); ++j)
            sum += q.field(j).asString().size();
    return sum;
}

// Times the work with the policies on and off, alternating; returns on / off.
double compare(const char* title, PGconn* admin, const std::vector<std::string>& tables,
               const std::function<double()>& work)
{
    // A first run on each side, untimed, warms the caches and proves that both sides read the same
    // rows before any figure counts.
    setPolicies(admin, tables, false);
    const double off = work();
    setPolicies(admin, tables, true);
    const double on = work();
    if (off != on) {
        std::printf("%s: the policies changed what the buyer reads (%.0f against %.0f)\n", title, on, off);
        std::exit(1);
    }
    // Off and on runs alternate within each repetition, so drift over the run falls on both sides;
    // the policy switches stay outside the timer.
    std::vector<double> tOn, tOff;
    QElapsedTimer t;
    for (int i = 0; i < kRepetitions; ++i) {
        setPolicies(admin, tables, false);
        t.start();
        work();
        tOff.push_back(double(t.nsecsElapsed()) / 1e6);
        setPolicies(admin, tables, true);
        t.start();
        work();
        tOn.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double mOn = median(tOn), mOff = median(tOff);
    std::printf("%s: with policies %.1f ms, without %.1f ms (median of %d)\n", title, mOn, mOff, kRepetitions);
    // On 110 ms against off 100 ms gives 1.10, the goal printed below.
    return mOn / mOff;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PGconn* admin = norva::test::openRawConnection();
    std::printf("generating %d processes of company 1...\n", kProcesses);
    // The data is generated before the tables with policies are collected, while every policy is
    // still enabled.
    generate(admin);
    std::vector<std::string> tables;
    {
        // Only tables that have policies and row security enabled; regclass text keeps the schema
        // where needed so ALTER TABLE can name them.
        PGresult* r = PQexec(admin, "select distinct c.oid::regclass::text from pg_policy p join pg_class c on c.oid = p.polrelid"
                                    " where c.relrowsecurity order by 1");
        for (int i = 0; i < PQntuples(r); ++i)
            tables.emplace_back(PQgetvalue(r, i, 0));
        PQclear(r);
    }
    // Without such tables both sides would run the same way and every ratio would mean nothing.
    if (tables.empty())
        die("no table has policies");

    // The buyer, as the screens run: the application role, company 1, every situation listed.
    PGconn* buyer = norva::test::openRawConnection(QStringLiteral("COMPRADOR"));
    // The buyer session is set up as the screens set up theirs: the application role, the session
    // parameters, company 1 and the clausula_in rows under key 99.
    run(buyer, "set role norva_user");
    run(buyer, "select norva.set_nls_parameters()");
    run(buyer, "select norva.pkg_norva__set_empresa(1)");
    run(buyer, "insert into norva.clausula_in (chave, numero) select 99, g from generate_series(1, 9) g");
    Connection db;
    // The db layer runs its statements on this adopted buyer connection, while the policies are
    // switched through the separate admin connection.
    db.adopt(buyer);

    Query lista;
    lista.setConnection(&db);
    lista.setSql(norva::quotation::SqlListaProcessos());
    lista.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(1);
    // 400 days back covers every generated opening date, which goes back at most 359 days.
    lista.paramByName(QStringLiteral("data_inicial")).setAsDate(QDate::currentDate().addDays(-400));
    lista.paramByName(QStringLiteral("data_final")).setAsDate(QDate::currentDate());
    const double list = compare("quotation list (20,000 processes of one company)", admin, tables, [&] {
        lista.close();
        lista.open();
        const double s = readAll(lista);
        // At least, not exactly: company 1's demo processes in the window are listed as well.
        if (lista.recordCount() < kProcesses)
            die("the list read fewer processes than were generated");
        return s;
    });

    Query fornecedores, mapa, itens;
    for (Query* q : {&fornecedores, &mapa, &itens})
        q->setConnection(&db);
    fornecedores.setSql({QStringLiteral("SELECT cf.*, f.razao_social FROM norva_mat.cotacao_compra_fornecedor cf"),
                         QStringLiteral("  JOIN norva_mat.fornecedor f ON f.codigo_fornecedor = cf.codigo_fornecedor"),
                         QStringLiteral(" WHERE cf.id_cotacao_compra = :id_cotacao_compra ORDER BY cf.ordem")});
    // The map is built for three participants, the count each generated quotation has.
    mapa.setSql(norva::quotation::MontarSqlMaterial(3));
    itens.setSql({QStringLiteral("SELECT cm.* FROM norva_mat.cotacao_compra_material cm"),
                  QStringLiteral(" WHERE cm.id_cotacao_compra_fornecedor = :id_cotacao_compra_fornecedor"),
                  QStringLiteral(" ORDER BY cm.codigo_material")});
    // The lowest quotation id of the generated year is the base for deriving the other ids.
    const QString cotacoes = QString::fromStdString(
        run(admin, "select min(id_cotacao_compra) from norva_mat.cotacao_compra where ano_processo = " + std::to_string(kYear)));
    const double editor = compare("quotation editor statements (300 processes)", admin, tables, [&] {
        double s = 0;
        for (int i = 0; i < kEditorProcesses; ++i) {
            const int numero = 1 + (i * 67) % kProcesses;
            fornecedores.close();
            // The quotation id is taken as the lowest id plus numero minus one, which matches only
            // while the quotations were numbered in process order without gaps.
            fornecedores.paramByName(QStringLiteral("id_cotacao_compra")).setAsFloat(cotacoes.toDouble() + numero - 1);
            fornecedores.open();
            s += readAll(fornecedores);
            mapa.close();
            mapa.paramByName(QStringLiteral("ano_processo")).setAsFloat(kYear);
            mapa.paramByName(QStringLiteral("numero_processo")).setAsFloat(numero);
            mapa.paramByName(QStringLiteral("data_base")).setAsDate(QDate::currentDate());
            mapa.paramByName(QStringLiteral("converter")).setAsString(QStringLiteral("N"));
            mapa.open();
            s += readAll(mapa);
            // Reuses the participant rows already read, opening the offered items of each, as the
            // editor does.
            for (fornecedores.first(); !fornecedores.eof(); fornecedores.next()) {
                itens.close();
                itens.paramByName(QStringLiteral("id_cotacao_compra_fornecedor"))
                    .setAsFloat(fornecedores.fieldByName(QStringLiteral("id_cotacao_compra_fornecedor")).asFloat());
                itens.open();
                s += readAll(itens);
            }
        }
        return s;
    });

    std::printf("goal: at most 1.10 with the policies\n");
    std::printf("quotation list with company policies ratio: %.2f\n", list);
    std::printf("quotation editor with company policies ratio: %.2f\n", editor);

    // The queries are closed before the connection is released and the libpq connections are
    // finished.
    for (Query* q : {&lista, &fornecedores, &mapa, &itens})
        q->close();
    db.release();
    PQfinish(buyer);
    PQfinish(admin);
    return 0;
}
