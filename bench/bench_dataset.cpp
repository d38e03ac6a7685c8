// Cost of the db layer against plain libpq, measured in the same run on the same connection:
//   1. reading 200,000 rows of 10 mixed columns (open a Query and read every cell, against
//      PQexec and PQgetvalue/PQgetisnull with each cell converted to a typed value);
//   2. 1,000 small parameterised lookups (a Query with a :param opened, read and closed, against
//      PQexecParams).
// Each side runs several times, alternating, and the medians are compared. Both sides fold
// every value into a checksum; the checksums must agree, so the layer is also checked to read
// what the server sent.

#include "BenchSupport.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

using norva::db::Connection;
using norva::db::Query;

namespace {

using norva::bench::die;
using norva::bench::run;

constexpr int kRows = 200000;
constexpr int kLookups = 1000;
constexpr int kReadRepetitions = 5;
constexpr int kLookupRepetitions = 7;

// The server's type numbers of the columns the benchmark reads (pg_type.oid).
constexpr Oid kInt4 = 23, kInt8 = 20, kNumeric = 1700, kVarchar = 1043, kText = 25,
              kBpchar = 1042, kTimestamp = 1114, kDate = 1082;

// 10 columns: integers, exact numerics, texts, a one-letter code, dates with time; about a
// quarter of the optional columns null.
void createTable(PGconn* c)
{
    run(c, "drop table if exists bench_rows");
    run(c, "create table bench_rows ("
           " id integer primary key,"
           " cod_item bigint not null,"
           " qtde numeric(15,4) not null,"
           " valor numeric(15,2),"
           " descricao varchar(80) not null,"
           " observacao varchar(200),"
           " situacao char(1) not null,"
           " dt_inclusao timestamp(0) not null,"
           " dt_entrega timestamp(0),"
           " seq integer)");
    run(c, "insert into bench_rows"
           " select g, 1000000000 + g * 7, (g % 997) * 1.2345, case when g % 4 = 0 then null else (g % 10007) * 3.17 end,"
           "  'Material de consumo numero ' || g,"
           "  case when g % 3 = 0 then null else 'Observacao do item ' || (g % 501) || ' entregar no almoxarifado central' end,"
           "  substr('ABCDE', g % 5 + 1, 1),"
           "  timestamp '2023-01-01 08:00:00' + (g || ' minutes')::interval,"
           "  case when g % 5 = 0 then null else timestamp '2023-06-01 00:00:00' + (g % 700 || ' hours')::interval end,"
           "  case when g % 2 = 0 then null else g % 1000 end"
           " from generate_series(1, 200000) g");
    run(c, "analyze bench_rows");
}

// Folds values into a sum that both sides must reach.
struct Checksum {
    qlonglong integers = 0;
    double numbers = 0;
    qlonglong textLength = 0;
    qlonglong days = 0;
    qlonglong msecs = 0;
    qlonglong nulls = 0;

    void add(const QVariant& v)
    {
        if (v.isNull()) {
            ++nulls;
            return;
        }
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong: integers += v.toLongLong(); break;
        case QMetaType::Double: numbers += v.toDouble(); break;
        case QMetaType::QString: textLength += v.toString().size(); break;
        case QMetaType::QDate: days += v.toDate().toJulianDay(); break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            days += dt.date().toJulianDay();
            msecs += dt.time().msecsSinceStartOfDay();
            break;
        }
        default: textLength += v.toString().size(); break;
        }
    }
    bool operator==(const Checksum&) const = default;
    void print(const char* who) const
    {
        std::printf("  %s checksum: ints %lld numbers %.4f text %lld days %lld msecs %lld nulls %lld\n", who,
                    integers, numbers, textLength, days, msecs, nulls);
    }
};

int digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// What a careful hand-written libpq program does with a text-format cell: typed by the column's
// type, numbers parsed with the C library, "YYYY-MM-DD[ HH:MI:SS]" parsed by position.
QVariant convert(const PGresult* r, int row, int col, Oid type)
{
    if (PQgetisnull(r, row, col))
        return {};
    const char* s = PQgetvalue(r, row, col);
    switch (type) {
    case kInt4:
    case kInt8: return QVariant(qlonglong(std::strtoll(s, nullptr, 10)));
    case kNumeric: return QVariant(std::strtod(s, nullptr));
    case kDate: return QVariant(QDate(digits(s, 4), digits(s + 5, 2), digits(s + 8, 2)));
    case kTimestamp: {
        const QDate d(digits(s, 4), digits(s + 5, 2), digits(s + 8, 2));
        const QTime t(digits(s + 11, 2), digits(s + 14, 2), digits(s + 17, 2));
        return QVariant(QDateTime(d, t));
    }
    case kVarchar:
    case kText:
    case kBpchar:
    default: return QVariant(QString::fromUtf8(s, PQgetlength(r, row, col)));
    }
}

const char* kReadSql = "select id, cod_item, qtde, valor, descricao, observacao, situacao, dt_inclusao,"
                       " dt_entrega, seq from bench_rows order by id";
const char* kLookupSqlLayer = "select id, descricao, valor, dt_inclusao from bench_rows where id = :id";
const char* kLookupSqlRaw = "select id, descricao, valor, dt_inclusao from bench_rows where id = $1";

int lookupKey(int i)
{
    return 1 + int((qlonglong(i) * 7919) % kRows);
}

// Time of the statement itself (sent, received, stored) against the reading of its cells, so a
// slow ratio shows which half to look at.
struct Phases {
    std::vector<double> fetch, cells;
};
Phases g_layerPhases, g_rawPhases;

Checksum readLayer(Connection& db)
{
    Checksum sum;
    Query q;
    q.setConnection(&db);
    q.setSqlText(kReadSql);
    QElapsedTimer t;
    t.start();
    q.open();
    g_layerPhases.fetch.push_back(double(t.nsecsElapsed()) / 1e6);
    t.start();
    const int rows = q.recordCount();
    const int cols = q.fieldCount();
    if (rows != kRows)
        die("the dataset did not read every row");
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            sum.add(q.valueAt(r, c));
    g_layerPhases.cells.push_back(double(t.nsecsElapsed()) / 1e6);
    q.close();
    return sum;
}

Checksum readRaw(PGconn* c)
{
    Checksum sum;
    QElapsedTimer t;
    t.start();
    PGresult* r = PQexec(c, kReadSql);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        die("read", c);
    g_rawPhases.fetch.push_back(double(t.nsecsElapsed()) / 1e6);
    t.start();
    const int rows = PQntuples(r);
    const int cols = PQnfields(r);
    std::vector<Oid> types(static_cast<size_t>(cols));
    for (int j = 0; j < cols; ++j)
        types[size_t(j)] = PQftype(r, j);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            sum.add(convert(r, i, j, types[size_t(j)]));
    g_rawPhases.cells.push_back(double(t.nsecsElapsed()) / 1e6);
    PQclear(r);
    return sum;
}

Checksum lookupLayer(Connection& db)
{
    Checksum sum;
    Query q;
    q.setConnection(&db);
    q.setSqlText(kLookupSqlLayer);
    for (int i = 0; i < kLookups; ++i) {
        q.paramByName("id").setAsInteger(lookupKey(i));
        q.open();
        for (int c = 0; c < q.fieldCount(); ++c)
            sum.add(q.field(c).value());
        q.close();
    }
    return sum;
}

Checksum lookupRaw(PGconn* c)
{
    Checksum sum;
    for (int i = 0; i < kLookups; ++i) {
        const QByteArray key = QByteArray::number(lookupKey(i));
        const char* values[1] = {key.constData()};
        PGresult* r = PQexecParams(c, kLookupSqlRaw, 1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            die("lookup", c);
        for (int j = 0; j < PQnfields(r); ++j)
            sum.add(convert(r, 0, j, PQftype(r, j)));
        PQclear(r);
    }
    return sum;
}

// Time this process spent computing (the client's share; the server's is the same for both).
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs both sides alternately after one warm-up each; returns layer median / libpq median.
double compare(const char* title, int repetitions, const std::function<Checksum()>& layer,
               const std::function<Checksum()>& raw)
{
    const Checksum a = layer();
    const Checksum b = raw();
    if (!(a == b)) {
        std::printf("%s: the layer and libpq read different values\n", title);
        a.print("layer");
        b.print("libpq");
        std::exit(1);
    }
    std::vector<double> tl, tr, cl, cr;
    QElapsedTimer t;
    for (int i = 0; i < repetitions; ++i) {
        double c0 = cpuMs();
        t.start();
        layer();
        tl.push_back(double(t.nsecsElapsed()) / 1e6);
        cl.push_back(cpuMs() - c0);
        c0 = cpuMs();
        t.start();
        raw();
        tr.push_back(double(t.nsecsElapsed()) / 1e6);
        cr.push_back(cpuMs() - c0);
    }
    const double ml = median(tl), mr = median(tr);
    std::printf("%s: layer %.1f ms, libpq %.1f ms (median of %d; client CPU %.1f ms against %.1f ms)\n",
                title, ml, mr, repetitions, median(cl), median(cr));
    return ml / mr;
}

} // namespace

int main(int argc, char** argv)
{
    // Without TZ, glibc re-reads the zone file on every local-time conversion, which would
    // dominate both sides' date-time cells and hide the layer's own cost. Same zone, read once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    PGconn* handle = norva::test::openRawConnection();
    createTable(handle);

    Connection db;
    db.adopt(handle); // both sides share this one connection

    const double read = compare("dataset read (200,000 rows x 10 columns)", kReadRepetitions,
                                [&] { return readLayer(db); }, [&] { return readRaw(handle); });
    std::printf("  statement: layer open %.1f ms, PQexec %.1f ms; cells: layer valueAt %.1f ms, libpq"
                " conversion %.1f ms (medians)\n",
                median(g_layerPhases.fetch), median(g_rawPhases.fetch), median(g_layerPhases.cells),
                median(g_rawPhases.cells));
    const double lookup = compare("parameterised lookup (1,000 statements)", kLookupRepetitions,
                                  [&] { return lookupLayer(db); }, [&] { return lookupRaw(handle); });

    std::printf("goals: dataset read at most 1.3, parameterised lookup at most 1.2\n");
    std::printf("dataset read ratio: %.2f\n", read);
    std::printf("parameterised lookup ratio: %.2f\n", lookup);

    db.release();
    PQfinish(handle);
    return 0;
}
