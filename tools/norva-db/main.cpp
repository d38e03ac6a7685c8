// norva-db: creates and upgrades the suite database from the numbered SQL scripts under sql/.
//
//   norva-db create   CONNINFO [--demo] [--scale N] [--all-in-period]
//                                                     create the database if missing, then upgrade
//   norva-db upgrade  CONNINFO                        apply the scripts not applied yet
//   norva-db demo     CONNINFO [--scale N] [--all-in-period]
//                                                     load the demo company group (once)
//   norva-db demo     CONNINFO --large-process P M    add one process of P participants x M
//                                                     materials (the demo is loaded first when
//                                                     missing); prints "year/number quotation-id"
//
// --scale N multiplies the demo's processes, requests, suppliers, receipts and titles by N;
// the processes spread over the months before today, unless --all-in-period puts every one
// of them in the quotation list's default period (the last 30 days).
//   norva-db template CONNINFO                        (re)build the database that tests clone
//   norva-db version  CONNINFO                        print the applied script numbers
//   norva-db suppliers CONNINFO --count N             add suppliers until there are N
//                                                     (sql/generators/fornecedores.sql)
//   norva-db requests CONNINFO --count N              add free requests of company 1 until
//                                                     there are N (sql/generators/solicitacoes.sql)
//
// Scripts are sql/migrations/NNNN_name.sql, run in the order of their numbers (two scripts with
// one number are refused), each applied in one transaction and recorded by its file name in
// public.norva_schema_version with its checksum; an existing database is never dropped (the
// test template is the one exception: it is rebuilt whenever the scripts change).
#include "db/PgHandles.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Conn = norva::pg::OwnedConn;
using Result = norva::pg::Result;

fs::path sqlDir()
{
    if (const char* d = std::getenv("NORVA_SQL_DIR"))
        return d;
    return NORVA_SQL_DIR;
}

Conn connect(const std::string& conninfo)
{
    // The connection string is never echoed: it may hold a password.
    if (!norva::pg::connInfoReadable(conninfo.c_str()))
        throw std::runtime_error("the connection string is not valid (not shown, it may hold a password)");
    Conn c(PQconnectdb(conninfo.c_str()));
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(c.get()));
    PQsetNoticeProcessor(c.get(), [](void*, const char*) {}, nullptr);
    return c;
}

Result exec(PGconn* c, const std::string& sql, const std::vector<std::string>& params = {})
{
    std::vector<const char*> values;
    for (const auto& p : params)
        values.push_back(p.c_str());
    Result r(params.empty() ? PQexec(c, sql.c_str())
                            : PQexecParams(c, sql.c_str(), int(values.size()), nullptr,
                                           values.data(), nullptr, nullptr, 0));
    auto st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(PQresultErrorMessage(r.get()));
    return r;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// FNV-1a: a stable fingerprint of a script's text.
std::string checksum(const std::string& text)
{
    unsigned long long h = 1469598103934665603ULL;
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 1099511628211ULL;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", h);
    return buf;
}

std::vector<fs::path> scripts(const fs::path& dir)
{
    std::vector<fs::path> out;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".sql")
                out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Parameter value of a conninfo string ("dbname" and the like).
std::string conninfoValue(const std::string& conninfo, const std::string& key)
{
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
    PQfreemem(err); // libpq's message quotes the string, which may hold a password
    if (!opts)
        throw std::runtime_error("the connection string is not valid (not shown, it may hold a password)");
    std::string value;
    for (auto* o = opts; o->keyword; ++o)
        if (key == o->keyword && o->val)
            value = o->val;
    PQconninfoFree(opts);
    return value;
}

std::string withDbname(const std::string& conninfo, const std::string& db)
{
    return conninfo + " dbname='" + db + "'";
}

std::string quoteIdent(PGconn* c, const std::string& name)
{
    char* q = PQescapeIdentifier(c, name.c_str(), name.size());
    std::string out = q;
    PQfreemem(q);
    return out;
}

bool databaseExists(PGconn* admin, const std::string& db)
{
    return PQntuples(exec(admin, "select 1 from pg_database where datname = $1", {db}).get()) > 0;
}

void ensureDatabase(const std::string& conninfo)
{
    const std::string db = conninfoValue(conninfo, "dbname");
    if (db.empty())
        throw std::runtime_error("the connection string names no dbname");
    Conn admin = connect(withDbname(conninfo, "postgres"));
    if (!databaseExists(admin.get(), db)) {
        std::cerr << "norva-db: creating database " << db << "\n";
        exec(admin.get(), "create database " + quoteIdent(admin.get(), db) + " template template0 encoding 'UTF8'");
    }
}

// The template is rebuilt when a script changed and once a day: the demo's dates are relative
// to the day it was loaded, and screens filter on recent periods.
std::string allScriptsFingerprint()
{
    char day[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&now));
    std::string all = day;
    for (const char* sub : {"migrations", "demo"})
        for (const auto& p : scripts(sqlDir() / sub))
            all += p.filename().string() + readFile(p);
    return checksum(all);
}

// A migration is known by its whole file name; its number orders it.
struct Migration {
    int number;
    std::string file;
    fs::path path;
};

// The migration scripts in the order of their numbers. A name that does not start with a
// number and "_" is refused, and so are two scripts with one number: which of them runs first
// would be a matter of spelling.
std::vector<Migration> migrations(const fs::path& dir)
{
    std::vector<Migration> out;
    for (const auto& path : scripts(dir)) {
        const std::string file = path.filename().string();
        size_t digits = 0;
        while (digits < file.size() && std::isdigit(static_cast<unsigned char>(file[digits])))
            ++digits;
        if (digits == 0 || digits > 9 || digits >= file.size() || file[digits] != '_')
            throw std::runtime_error("script " + file + " is not named NNNN_name.sql");
        out.push_back({std::stoi(file.substr(0, digits)), file, path});
    }
    std::sort(out.begin(), out.end(), [](const Migration& a, const Migration& b) {
        return a.number != b.number ? a.number < b.number : a.file < b.file;
    });
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i].number == out[i - 1].number)
            throw std::runtime_error("two scripts have the number " + std::to_string(out[i].number) + ": " +
                                     out[i - 1].file + " and " + out[i].file +
                                     "; give the newer one a number of its own (nothing was applied)");
    return out;
}

// The version table keyed by file name. Databases upgraded by earlier versions of this tool
// keyed it by number; their rows already carry the file name, so only the key changes.
void ensureVersionTable(PGconn* c)
{
    exec(c, "create table if not exists public.norva_schema_version ("
            " name text primary key, version integer not null, checksum text not null,"
            " applied_at timestamptz not null default now())");
    Result key = exec(c, "select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid"
                         " and a.attnum = any(i.indkey) where i.indrelid = 'public.norva_schema_version'::regclass"
                         " and i.indisprimary");
    if (PQntuples(key.get()) == 1 && std::string(PQgetvalue(key.get(), 0, 0)) == "version")
        exec(c, "alter table public.norva_schema_version drop constraint norva_schema_version_pkey,"
                " add primary key (name)");
}

void upgrade(const std::string& conninfo)
{
    // Every script is checked before anything is applied.
    const std::vector<Migration> all = migrations(sqlDir() / "migrations");
    Conn c = connect(conninfo);
    // One upgrade at a time per database.
    exec(c.get(), "select pg_advisory_lock(472301)");
    ensureVersionTable(c.get());
    std::map<std::string, std::string> applied; // file name -> checksum
    {
        Result r = exec(c.get(), "select name, checksum from public.norva_schema_version");
        for (int i = 0; i < PQntuples(r.get()); ++i)
            applied[PQgetvalue(r.get(), i, 0)] = PQgetvalue(r.get(), i, 1);
    }
    int count = 0;
    for (const Migration& m : all) {
        const std::string text = readFile(m.path);
        const std::string sum = checksum(text);
        const auto done = applied.find(m.file);
        if (done != applied.end()) {
            if (sum != done->second)
                std::cerr << "norva-db: warning: " << m.file
                          << " changed after it was applied here; it is not run again: add a new script instead\n";
            applied.erase(done);
            continue;
        }
        exec(c.get(), "begin");
        try {
            exec(c.get(), text);
            exec(c.get(), "insert into public.norva_schema_version(name, version, checksum) values ($1, $2, $3)",
                 {m.file, std::to_string(m.number), sum});
            exec(c.get(), "commit");
        } catch (const std::exception& e) {
            exec(c.get(), "rollback");
            throw std::runtime_error(m.file + ": " + e.what());
        }
        ++count;
    }
    for (const auto& [file, sum] : applied)
        std::cerr << "norva-db: warning: " << file << " was applied here but is no longer among the scripts\n";
    // Per-database settings (search path and the like) are not copied by CREATE DATABASE,
    // so they live in a routine that every new database, clones included, runs.
    Result has = exec(c.get(), "select 1 from pg_proc where proname = 'norva_apply_database_settings'");
    if (PQntuples(has.get()) > 0)
        exec(c.get(), "select public.norva_apply_database_settings()");
    exec(c.get(), "select pg_advisory_unlock(472301)");
    if (count)
        std::cerr << "norva-db: applied " << count << " script(s) to " << PQdb(c.get()) << "\n";
}

void loadDemo(const std::string& conninfo, int scale, bool allInPeriod, bool onlyIfMissing)
{
    Conn c = connect(conninfo);
    exec(c.get(), "create table if not exists public.norva_demo (scale integer not null,"
                  " loaded_at timestamptz not null default now())");
    if (PQntuples(exec(c.get(), "select 1 from public.norva_demo").get()) > 0) {
        if (onlyIfMissing)
            return;
        throw std::runtime_error("the demo data is already loaded in this database");
    }
    const auto files = scripts(sqlDir() / "demo");
    if (files.empty())
        return;
    std::cerr << "norva-db: loading the demo company group (scale " << scale << ") into " << PQdb(c.get()) << "\n";
    exec(c.get(), "begin");
    try {
        exec(c.get(), "select set_config('norva.demo_scale', $1, true)", {std::to_string(scale)});
        exec(c.get(), "select set_config('norva.demo_todos_no_periodo', $1, true)", {allInPeriod ? "1" : "0"});
        for (const auto& path : files) {
            try {
                const auto start = std::chrono::steady_clock::now();
                exec(c.get(), readFile(path));
                if (scale > 1)
                    std::cerr << "norva-db:   " << path.filename().string() << " "
                              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
            } catch (const std::exception& e) {
                throw std::runtime_error(path.filename().string() + ": " + e.what());
            }
        }
        exec(c.get(), "insert into public.norva_demo(scale) values ($1)", {std::to_string(scale)});
        exec(c.get(), "commit");
    } catch (...) {
        exec(c.get(), "rollback");
        throw;
    }
}

// Runs a generator script in one transaction of its own, with the session settings it reads;
// the result of its last statement.
Result runGenerator(const std::string& conninfo, const std::vector<std::pair<std::string, std::string>>& settings,
                    const fs::path& script)
{
    Conn c = connect(conninfo);
    exec(c.get(), "begin");
    try {
        for (const auto& [name, value] : settings)
            exec(c.get(), "select set_config($1, $2, true)", {name, value});
        Result r = exec(c.get(), readFile(script));
        exec(c.get(), "commit");
        return r;
    } catch (...) {
        exec(c.get(), "rollback");
        throw;
    }
}

// One large process (sql/generators/large_process.sql) on a database holding the demo;
// prints its year/number and quotation id on standard output.
void addLargeProcess(const std::string& conninfo, int participants, int materials)
{
    std::cerr << "norva-db: adding a process of " << participants << " participants x " << materials
              << " materials to " << conninfoValue(conninfo, "dbname") << "\n";
    Result r = runGenerator(conninfo,
                            {{"norva.grande_participantes", std::to_string(participants)},
                             {"norva.grande_materiais", std::to_string(materials)}},
                            sqlDir() / "generators" / "large_process.sql");
    if (PQntuples(r.get()) != 1)
        throw std::runtime_error("large_process.sql: no process was made");
    std::cout << PQgetvalue(r.get(), 0, 0) << "/" << PQgetvalue(r.get(), 0, 1) << " " << PQgetvalue(r.get(), 0, 2)
              << std::endl;
}

// The database every test program clones: rebuilt only when a script changed.
void buildTemplate(const std::string& conninfo)
{
    const std::string db = conninfoValue(conninfo, "dbname");
    const std::string fingerprint = allScriptsFingerprint();
    Conn admin = connect(withDbname(conninfo, "postgres"));
    if (databaseExists(admin.get(), db)) {
        Result r = exec(admin.get(),
                        "select coalesce(shobj_description(oid, 'pg_database'), '') from pg_database where datname = $1",
                        {db});
        if (fingerprint == PQgetvalue(r.get(), 0, 0))
            return;
        std::cerr << "norva-db: rebuilding the test template " << db << "\n";
        exec(admin.get(), "alter database " + quoteIdent(admin.get(), db) + " is_template false");
        exec(admin.get(), "drop database " + quoteIdent(admin.get(), db) + " with (force)");
    }
    const std::string building = db + "_building";
    if (databaseExists(admin.get(), building))
        exec(admin.get(), "drop database " + quoteIdent(admin.get(), building) + " with (force)");
    exec(admin.get(), "create database " + quoteIdent(admin.get(), building) + " template template0 encoding 'UTF8'");
    const std::string buildInfo = withDbname(conninfo, building);
    upgrade(buildInfo);
    loadDemo(buildInfo, 1, false, true);
    exec(admin.get(), "alter database " + quoteIdent(admin.get(), building) + " rename to " + quoteIdent(admin.get(), db));
    exec(admin.get(), "alter database " + quoteIdent(admin.get(), db) + " is_template true");
    exec(admin.get(), "comment on database " + quoteIdent(admin.get(), db) + " is '" + fingerprint + "'");
}

// A bulk generator of sql/generators (suppliers, free requests), with its size in the setting given.
void runGenerator(const std::string& conninfo, const std::string& setting, const std::string& file, int count)
{
    runGenerator(conninfo, {{setting, std::to_string(count)}}, sqlDir() / "generators" / file);
}

int scaleArg(const std::vector<std::string>& args)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--scale") {
            int n = std::atoi(args[i + 1].c_str());
            if (n < 1)
                throw std::runtime_error("--scale takes a whole number of at least 1");
            return n;
        }
    return 1;
}

// --large-process P M: {P, M}, or {-1, -1} when absent.
std::pair<int, int> largeProcessArgs(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--large-process") {
            auto number = [](const std::string& s) {
                return !s.empty() && s.size() < 7 && std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isdigit(ch); })
                           ? std::stoi(s)
                           : -1;
            };
            const int p = i + 1 < args.size() ? number(args[i + 1]) : -1;
            const int m = i + 2 < args.size() ? number(args[i + 2]) : -1;
            if (p < 0 || m < 1)
                throw std::runtime_error("--large-process takes the number of participants and of materials (at least 1)");
            return {p, m};
        }
    return {-1, -1};
}

bool hasFlag(const std::vector<std::string>& args, const std::string& flag)
{
    return std::find(args.begin(), args.end(), flag) != args.end();
}

int usage()
{
    std::cerr << "usage: norva-db create|upgrade|demo|template|version CONNINFO [--demo] [--scale N] [--all-in-period]\n"
                 "       norva-db demo CONNINFO --large-process PARTICIPANTS MATERIALS\n"
                 "       norva-db suppliers CONNINFO --count N\n"
                 "       norva-db requests CONNINFO --count N\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string cmd = argv[1];
    const std::string conninfo = argv[2];
    const std::vector<std::string> args(argv + 3, argv + argc);
    try {
        if (cmd == "create") {
            ensureDatabase(conninfo);
            upgrade(conninfo);
            if (hasFlag(args, "--demo"))
                loadDemo(conninfo, scaleArg(args), hasFlag(args, "--all-in-period"), true);
        } else if (cmd == "upgrade") {
            upgrade(conninfo);
        } else if (cmd == "demo") {
            const auto [participants, materials] = largeProcessArgs(args);
            ensureDatabase(conninfo);
            upgrade(conninfo);
            loadDemo(conninfo, scaleArg(args), hasFlag(args, "--all-in-period"), participants >= 0);
            if (participants >= 0)
                addLargeProcess(conninfo, participants, materials);
        } else if (cmd == "template") {
            buildTemplate(conninfo);
        } else if (cmd == "suppliers" || cmd == "requests") {
            int count = 0;
            for (size_t i = 0; i + 1 < args.size(); ++i)
                if (args[i] == "--count")
                    count = std::atoi(args[i + 1].c_str());
            if (count < 1)
                throw std::runtime_error(cmd + " takes --count N, a whole number of at least 1");
            if (cmd == "suppliers")
                runGenerator(conninfo, "norva.gera_fornecedores", "fornecedores.sql", count);
            else
                runGenerator(conninfo, "norva.gera_solicitacoes", "solicitacoes.sql", count);
        } else if (cmd == "version") {
            Conn c = connect(conninfo);
            Result r = exec(c.get(), "select version, name from public.norva_schema_version order by version, name");
            for (int i = 0; i < PQntuples(r.get()); ++i)
                std::cout << PQgetvalue(r.get(), i, 0) << " " << PQgetvalue(r.get(), i, 1) << "\n";
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::cerr << "norva-db: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
