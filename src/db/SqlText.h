#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Text-level work on statements, before anything reaches the server: finding the named
// parameters and rewriting the suite's Oracle dialect into PostgreSQL. Pure functions; they
// work on tokens and never look inside string literals (plain, q'...', E'...', dollar-quoted),
// quoted identifiers or comments.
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

// The Oracle-dialect rewrite (see docs/architecture.md, "The Oracle dialect"). Token by token,
// never inside literals, quoted identifiers or comments (comments and "/*PRG# ...*/" markers
// stay in the text):
//   name.NEXTVAL                 -> nextval('name')   (schema kept, unquoted parts lower case)
//   bare SYSDATE                 -> norva.sysdate()
//   bare USER                    -> session_user      (not "USER", x.user or user(...))
//   DELETE table (no FROM)       -> DELETE FROM table (only as the statement's first word)
//   MINUS                        -> EXCEPT
//   schema.PKG_x.routine         -> schema.pkg_x__routine
//       A package routine of the suite is one PostgreSQL routine in the package's schema,
//       named after the package and the routine joined by a double underscore, all lower
//       case: NORVA.PKG_NORVA.GET_EMPRESA is norva.pkg_norva__get_empresa. It applies to
//       names of exactly three unquoted parts whose middle part begins with PKG_ (any case).
//       A package function named without parentheses gets "()".
//   decode( / greatest( / least( -> oracle.decode( ... (orafce's, not PostgreSQL's built-ins)
//   FROM (SELECT ...) no alias   -> FROM (SELECT ...) norva_subN (PostgreSQL 15 requires one)
//   a || b                       -> a OPERATOR(norva.||) b   (a null side counts as empty text)
//   q'[text]' (any delimiter)    -> 'text'           (apostrophes inside doubled)
// then the parameter substitution of Prepared. Nothing inside q'...', E'...' (backslash
// escapes) or $$...$$ / $tag$...$tag$ literals is touched. An outer join written "(+)" throws
// DbError (SQLSTATE 0A000) naming it: such statements are written with LEFT JOIN.
//
// Anonymous blocks: a text that begins with BEGIN and ends with END; (blanks, comments and a
// "/" may follow) is split on its top-level ";". Each piece becomes one step, with only the
// parameters it uses: a routine call "name(args)" or bare "name" becomes
// "SELECT name(args)" (bare names get "()"), a plain statement (SELECT, INSERT, UPDATE,
// DELETE, MERGE, WITH, LOCK) runs as written, PL/SQL's NULL; is dropped (so a block may give
// no step at all). isBlock is set. Control flow (IF, LOOP, EXCEPTION, DECLARE, a nested
// BEGIN, :=, COMMIT, ROLLBACK, ...) or any other piece throws DbError (SQLSTATE 0A000): such a
// block belongs in a routine of the suite database. Everything else passes as one step.
Rewritten rewrite(const QString& sql);

} // namespace norva::db::sqltext
