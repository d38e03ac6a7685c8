#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Text-level work on statements, before anything reaches the server: finding the named
// parameters and rewriting the suite's Oracle dialect into PostgreSQL. Pure functions; they
// work on tokens and never look inside string literals, quoted identifiers or comments.
namespace norva::db::sqltext {

// Named parameters of a statement (":name"), in order of first appearance, names as written.
// "::" is never a parameter (it is how switched-off sections hide theirs), and neither is a
// colon inside a literal, quoted identifier or comment, nor PostgreSQL's "::type" cast.
// Names may be digits (":1") or identifiers; lookups ignore case.
QStringList parameterNames(const QString& sql);

// A statement ready for libpq: ":name" replaced by "$n" (one number per distinct name,
// case-insensitive), with the names in "$n" order.
struct Prepared {
    QString text;
    QStringList params; // params[i] is bound as $(i+1)
};

// One unit of work that the connection sends. A plain statement is one step; an anonymous
// block "BEGIN ... END;" of calls and plain statements becomes several steps run in order as
// one atomic step (see Connection).
struct Rewritten {
    std::vector<Prepared> steps;
    bool isBlock = false;
};

// The Oracle-dialect rewrite (see docs/architecture.md, "The Oracle dialect"):
//   name.NEXTVAL                 -> nextval('name')
//   bare SYSDATE                 -> norva.sysdate()
//   bare USER                    -> session_user
//   DELETE table (no FROM)       -> DELETE FROM table
//   MINUS                        -> EXCEPT
//   schema.PKG_x.routine         -> schema.pkg_x__routine (with "()" added when called bare)
//   decode / greatest / least    -> oracle.decode / oracle.greatest / oracle.least
//   BEGIN call; stmt; ... END;   -> one step per call ("SELECT routine(args)") or statement
// and then the parameter substitution of Prepared. Throws DbError for a block it cannot run
// (control flow belongs in a routine of the suite database).
Rewritten rewrite(const QString& sql);

} // namespace norva::db::sqltext
