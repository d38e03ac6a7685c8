// Cost of a long typed filter criterion, values joined by OR (what a buyer pastes into the filter
// memo), from the typed text to the rows read: the framework's grammar, the db layer's rewrite,
// binding and reading, against the same statement sent with PQexecParams on the same connection.
// Runs 1,000, 4,000 and 16,000 values; the layer's own cost per value (its time less the raw
// time) must not grow with the size: the growth ratio stays near 1 when the work is linear.

#include "db/Connection.h"
#include "db/Query.h"
#include "framework/FilterCondition.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace norva;

namespace {

const QString kList = QStringLiteral("select g \"CODIGO\", 'item ' || g \"NOME\" from generate_series(1, 20000) g");

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString criterion(int values)
{
    QString text;
    for (int i = 0; i < values; ++i) {
        if (i)
            text += QStringLiteral(" OR ");
        text += QStringLiteral("\"CODIGO\" = %1").arg(i * 3 + 1);
    }
    return text;
}

int layer(const QString& typed)
{
    const std::vector<fw::filtercond::Column> columns = {{"CODIGO", db::DataType::Integer},
                                                         {"NOME", db::DataType::Text}};
    const fw::filtercond::Compiled c = fw::filtercond::compile(typed, columns);
    db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSqlText(QStringLiteral("select * from (") + kList + QStringLiteral(") X where ") + c.sql);
    for (int i = 0; i < c.params.count(); ++i)
        q.paramByName(c.params.at(i).name()).setValue(c.params.at(i).value());
    q.open();
    return q.recordCount();
}

int raw(PGconn* conn, int values)
{
    std::string sql = "select * from (" + kList.toStdString() + ") X where ";
    std::vector<std::string> storage;
    storage.reserve(size_t(values));
    for (int i = 0; i < values; ++i) {
        if (i)
            sql += " OR ";
        sql += "\"CODIGO\" = $" + std::to_string(i + 1);
        storage.push_back(std::to_string(i * 3 + 1));
    }
    std::vector<const char*> params;
    for (const std::string& s : storage)
        params.push_back(s.c_str());
    PGresult* r = PQexecParams(conn, sql.c_str(), values, nullptr, params.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "bench_filter: %s", PQerrorMessage(conn));
        std::exit(1);
    }
    const int rows = PQntuples(r);
    PQclear(r);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PGconn* handle = test::openRawConnection();
    db::Connection db;
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.adopt(handle);

    double perValueFirst = 0, perValueLast = 0;
    for (const int values : {1000, 4000, 16000}) {
        const QString typed = criterion(values);
        std::vector<double> layerMs, rawMs;
        for (int rep = 0; rep < 5; ++rep) {
            QElapsedTimer t;
            t.start();
            const int a = layer(typed);
            layerMs.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            const int b = raw(handle, values);
            rawMs.push_back(double(t.nsecsElapsed()) / 1e6);
            if (a != b) {
                std::fprintf(stderr, "bench_filter: layer read %d rows, libpq %d\n", a, b);
                return 1;
            }
        }
        const double l = median(layerMs), r = median(rawMs);
        std::printf("  %d values: layer %.1f ms, PQexecParams %.1f ms (medians)\n", values, l, r);
        std::printf("filter criterion of %d values ratio: %.2f\n", values, l / r);
        // The layer's own share (the server's planning of many ORs is the same on both sides).
        const double own = std::max(l - r, 0.001) / values;
        if (values == 1000)
            perValueFirst = own;
        perValueLast = own;
    }
    std::printf("goal: growth per value at most 1.5 (linear)\n");
    std::printf("filter growth per value 16k/1k ratio: %.2f\n", perValueLast / perValueFirst);
    db.release();
    PQfinish(handle);
    return 0;
}
