/*
 * Turns one statement text into the steps the connection runs. tokenize cuts the text into
 * contiguous tokens, and Text adds navigation over them. rewriteStatement walks those tokens with
 * a stack of parenthesis frames and writes the PostgreSQL form, leaving ":name" parameters in
 * place. prepareStatement then tokenizes that result again and numbers the parameters as $n, so
 * the two must run in that order. rewrite sends a "BEGIN ... END;" text to rewriteBlock, which
 * splits it on top-level semicolons and passes each piece through the same two functions.
 */
#include "db/SqlText.h"

#include "db/DbError.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace norva::db::sqltext {

namespace {

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Tok {
    Space,
    LineComment,  // -- to the end of the line
    BlockComment, // /* ... */ (not nested, as Oracle reads them)
    String,       // '...' with '' inside; E'...' with backslash escapes; $$...$$ or $tag$...$tag$
    QString,      // Oracle's q'[...]' (any delimiter): sent as a standard literal
    QIdent,       // "..." with "" inside
    Word,         // identifier or keyword
    Number,
    Param,        // :name or :1
    DoubleColon,  // :: (a hidden colon or a PostgreSQL cast, never a parameter)
    Assign,       // := of PL/SQL
    Punct,        // any other single character
};

// A span of the source in UTF-16 units. Every branch of tokenize advances at least one character,
// so the tokens cover the text with no gaps and joining their texts gives back the input.
struct Token {
    Tok kind;
    qsizetype pos;
    qsizetype len;
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
// Names may hold '$' and '#' after the first character. A '$' met inside a word therefore never
// starts a dollar-quote.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }
// Unlike word characters, a parameter name stops at '$' or '#'.
bool isParamChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The closing delimiter of q'<open>...<close>': brackets close with their pair, any other
// character with itself.
QChar closingOf(QChar open)
{
    switch (open.unicode()) {
    case u'[': return u']';
    case u'(': return u')';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return open;
    }
}

// Length of a dollar-quote tag ($$ or $name$) starting at i, or 0 when there is none there.
// A tag never starts with a digit, so "$1" stays a positional parameter.
qsizetype dollarTag(QStringView s, qsizetype i)
{
    // Example: "$$" gives 2 and "$abc$" gives 5. For "$1", s[j] is a digit, so it is not a word
    // start and not '$', and the result is 0.
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    if (j < n && isWordStart(s[j])) {
        // The tag body excludes '$', so the first '$' after the name closes the tag.
        while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_'))
            ++j;
    }
    return j < n && s[j] == u'$' ? j + 1 - i : 0;
}

std::vector<Token> tokenize(QStringView s)
{
    std::vector<Token> out;
    // This is only a capacity guess; the vector grows as needed.
    out.reserve(s.size() / 3 + 4);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        const QChar c = s[i];
        Tok kind;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            kind = Tok::Space;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            kind = Tok::LineComment;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(u"*/", i + 2);
            // An unterminated block comment runs to the end of the text.
            i = end < 0 ? n : end + 2;
            kind = Tok::BlockComment;
        } else if ((c == u'q' || c == u'Q') && i + 2 < n && s[i + 1] == u'\'') {
            // Oracle's alternative quoting: q'[it's]' holds "it's"; nothing inside is special.
            const QChar close = closingOf(s[i + 2]);
            // This skips q, the quote and the opening delimiter. The scan stops at the closing
            // delimiter only when an apostrophe follows it, so q'[it's]' ends at "]'". An
            // unterminated literal runs to the end.
            i += 3;
            while (i < n && !(s[i] == close && i + 1 < n && s[i + 1] == u'\''))
                ++i;
            i = i < n ? i + 2 : n;
            kind = Tok::QString;
        } else if ((c == u'e' || c == u'E') && i + 1 < n && s[i + 1] == u'\'') {
            // PostgreSQL's escape string: a backslash takes the next character with it.
            i += 2;
            while (i < n) {
                if (s[i] == u'\\') {
                    // A trailing backslash can push i past n, which is why i is clamped below.
                    i += 2;
                } else if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                } else {
                    ++i;
                }
            }
            i = std::min(i, n);
            kind = Tok::String;
        } else if (c == u'$' && dollarTag(s, i) > 0) {
            const qsizetype tagLen = dollarTag(s, i);
            const QStringView tag = s.mid(i, tagLen);
            // The search starts after the opening tag. With no closing tag, the rest of the text
            // is the literal.
            const qsizetype close = s.indexOf(tag, i + tagLen);
            i = close < 0 ? n : close + tagLen;
            kind = Tok::String;
        } else if (c == u'\'' || c == u'"') {
            // Quoted text ends at the next lone quote; a doubled quote is part of the text.
            ++i;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == u'\'' ? Tok::String : Tok::QIdent;
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = Tok::Word;
        } else if (c.isDigit()) {
            // Dots are taken freely, so "1.2.3" is one token. The exponent is taken only when a
            // digit follows, optionally after a sign. Example: "1.5e-3" is one token, but in "1e"
            // the "e" becomes a separate word.
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            kind = Tok::Number;
        } else if (c == u':') {
            // "::" is checked first, so "::1" is a DoubleColon followed by a Number, never a
            // parameter.
            if (i + 1 < n && s[i + 1] == u':') {
                i += 2;
                kind = Tok::DoubleColon;
            } else if (i + 1 < n && s[i + 1] == u'=') {
                i += 2;
                kind = Tok::Assign;
            } else if (i + 1 < n && isParamChar(s[i + 1])) {
                // This skips the colon and the first name character already tested.
                i += 2;
                while (i < n && isParamChar(s[i]))
                    ++i;
                kind = Tok::Param;
            } else {
                ++i;
                kind = Tok::Punct;
            }
        } else {
            ++i;
            kind = Tok::Punct;
        }
        out.push_back({kind, start, i - start});
    }
    return out;
}

// Blanks and comments are skipped when looking for neighbours, but they still reach the output.
bool significant(const Token& t)
{
    return t.kind != Tok::Space && t.kind != Tok::LineComment && t.kind != Tok::BlockComment;
}

// Read-only view of a token list with the helpers the rules need.
struct Text {
    QStringView src;
    std::vector<Token> toks;

    explicit Text(QStringView s) : src(s), toks(tokenize(s)) {}

    QStringView text(size_t i) const { return src.mid(toks[i].pos, toks[i].len); }
    QStringView text(size_t from, size_t to) const // tokens [from, to)
    {
        if (from >= to)
            return {};
        // Because tokens are contiguous, the span from the start of the first token to the end of
        // the last one includes every blank and comment between them.
        return src.mid(toks[from].pos, toks[to - 1].pos + toks[to - 1].len - toks[from].pos);
    }
    bool isWord(size_t i, QStringView w) const
    {
        return i < toks.size() && toks[i].kind == Tok::Word
            && text(i).compare(w, Qt::CaseInsensitive) == 0;
    }
    bool isPunct(size_t i, QChar c) const
    {
        // Punct tokens are a single character, so testing the first character is enough.
        return i < toks.size() && toks[i].kind == Tok::Punct && src[toks[i].pos] == c;
    }
    bool isName(size_t i) const
    {
        return i < toks.size() && (toks[i].kind == Tok::Word || toks[i].kind == Tok::QIdent);
    }
    // Next / previous significant token, or npos.
    static constexpr size_t npos = size_t(-1);
    size_t next(size_t i, size_t end) const
    {
        for (++i; i < end; ++i)
            if (significant(toks[i]))
                return i;
        return npos;
    }
    size_t prev(size_t i, size_t begin) const
    {
        while (i > begin) {
            --i;
            if (significant(toks[i]))
                return i;
        }
        return npos;
    }
    size_t first(size_t begin, size_t end) const
    {
        for (size_t i = begin; i < end; ++i)
            if (significant(toks[i]))
                return i;
        return npos;
    }
    // Dotted name starting at i (parts separated by '.', blanks allowed around the dots):
    // the token indices of its parts.
    std::vector<size_t> dottedName(size_t i, size_t end) const
    {
        // The result always holds at least i. Only Space tokens are skipped around a dot, so a
        // comment ends the name. Example: "a . b.c" gives three parts, and "t.*" gives only t.
        std::vector<size_t> parts{i};
        size_t at = i;
        for (;;) {
            size_t dot = at + 1;
            while (dot < end && toks[dot].kind == Tok::Space)
                ++dot;
            if (dot >= end || !isPunct(dot, u'.'))
                break;
            size_t part = dot + 1;
            while (part < end && toks[part].kind == Tok::Space)
                ++part;
            if (part >= end || !isName(part))
                break;
            parts.push_back(part);
            at = part;
        }
        return parts;
    }
};

// Matches case-insensitively against each listed word.
bool upperIs(QStringView word, std::initializer_list<const char16_t*> list)
{
    for (const char16_t* w : list)
        if (word.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Keeps the case style of the word it replaces: "minus" becomes "except", "MINUS" "EXCEPT".
QString sameCase(QStringView original, const QString& upper)
{
    // The first letter decides the case. "Minus" starts with a capital, so it gives "EXCEPT".
    for (QChar c : original)
        if (c.isLetter())
            return c.isLower() ? upper.toLower() : upper;
    return upper;
}

// An unquoted name part as PostgreSQL folds it; a quoted one kept as written.
QString foldedPart(const Text& t, size_t i)
{
    // A quoted identifier keeps its double quotes, because the token text includes them.
    return t.toks[i].kind == Tok::Word ? t.text(i).toString().toLower() : t.text(i).toString();
}

// Words after which a subquery in FROM has no alias of its own.
bool endsTableReference(QStringView w)
{
    return upperIs(w, {u"WHERE", u"GROUP", u"HAVING", u"ORDER", u"UNION", u"INTERSECT",
                       u"EXCEPT", u"MINUS", u"JOIN", u"INNER", u"LEFT", u"RIGHT", u"FULL",
                       u"CROSS", u"NATURAL", u"ON", u"USING", u"CONNECT", u"START", u"FOR",
                       u"LIMIT", u"OFFSET", u"FETCH", u"WINDOW", u"RETURNING", u"PIVOT",
                       u"UNPIVOT", u"MODEL"});
}

// Words that end the FROM list of the current level.
bool leavesFromList(QStringView w)
{
    return upperIs(w, {u"SELECT", u"WHERE", u"GROUP", u"HAVING", u"ORDER", u"UNION",
                       u"INTERSECT", u"EXCEPT", u"MINUS", u"SET", u"VALUES", u"CONNECT",
                       u"START", u"INTO", u"RETURNING", u"LIMIT", u"OFFSET", u"FETCH", u"FOR",
                       u"WINDOW"});
}

// q'<open>text<close>' as the standard literal 'text' (apostrophes inside doubled).
QString standardLiteral(QStringView qLiteral)
{
    // The shortest complete form, q'[]', is 5 characters long: drop "q'" and the opener, and the
    // closer and the final apostrophe. Example: q'[it's]' becomes 'it''s'.
    QString body = qLiteral.size() >= 5 ? qLiteral.mid(3, qLiteral.size() - 5).toString()
                                        : QString();
    body.replace(u'\'', QStringLiteral("''"));
    return u'\'' + body + u'\'';
}

// PostgreSQL's || gives null when either side is null; Oracle's ignores a null side. Each ||
// of a statement goes to the suite database's operator with Oracle's rule, which has the same
// precedence and is inlined by the planner.
const QString kOracleConcat = QStringLiteral("OPERATOR(norva.||)");

// ---------------------------------------------------------------------------------------------
// The dialect rewrite of one statement (parameters are left as ":name").

QString rewriteStatement(QStringView sql)
{
    const Text t(sql);
    const size_t end = t.toks.size();
    QString out;
    out.reserve(sql.size() + 32);

    const size_t statementStart = t.first(0, end);

    // One frame per open parenthesis (and one for the statement itself).
    struct Frame {
        bool inFrom = false;        // between FROM and the end of the FROM list
        bool fromIsArgument = false; // EXTRACT(x FROM y), TRIM(... FROM y)
        bool derivedTable = false;  // this parenthesis is a subquery in a FROM list
    };
    // frames[0] is the statement level and is never popped. aliases numbers the generated names
    // norva_sub1, norva_sub2 and so on within one statement.
    std::vector<Frame> frames(1);
    int aliases = 0;

    for (size_t i = 0; i < end; ++i) {
        const Token& tok = t.toks[i];

        // Handled first, so nothing inside the literal is looked at.
        if (tok.kind == Tok::QString) {
            out += standardLiteral(t.text(i));
            continue;
        }
        // Only two directly adjacent bars form the operator, so "| |" is left alone. Spaces are
        // added where they are missing, so "a||b" becomes "a OPERATOR(norva.||) b". ++i skips the
        // second bar.
        if (t.isPunct(i, u'|') && t.isPunct(i + 1, u'|')) {
            if (!out.isEmpty() && !out.back().isSpace())
                out += u' ';
            out += kOracleConcat;
            if (i + 2 < end && t.toks[i + 2].kind != Tok::Space)
                out += u' ';
            ++i;
            continue;
        }
        if (tok.kind == Tok::Punct && t.isPunct(i, u'(')) {
            // The check skips blanks and comments, so "( + )" is refused too.
            const size_t plus = t.next(i, end);
            if (t.isPunct(plus, u'+') && t.isPunct(t.next(plus, end), u')'))
                throw DbError(QStringLiteral("Outer join written (+) is not supported: write the "
                                             "statement with LEFT JOIN ... ON."),
                              QStringLiteral("0A000"), {}, sql.toString());
            Frame f;
            const size_t p = t.prev(i, 0);
            const size_t inner = t.next(i, end);
            const bool opensQuery = t.isWord(inner, u"SELECT") || t.isWord(inner, u"WITH");
            // This reference is read before push_back below, which may reallocate the vector and
            // invalidate it.
            const Frame& outer = frames.back();
            if (p != Text::npos && opensQuery) {
                // A parenthesis opening SELECT or WITH is a derived table when it follows FROM
                // (but not inside EXTRACT-like arguments), follows JOIN, or follows a comma within
                // a FROM list.
                f.derivedTable = (t.isWord(p, u"FROM") && !outer.fromIsArgument)
                              || t.isWord(p, u"JOIN") || (t.isPunct(p, u',') && outer.inFrom);
            }
            if (p != Text::npos && t.toks[p].kind == Tok::Word)
                f.fromIsArgument = upperIs(t.text(p), {u"EXTRACT", u"TRIM", u"SUBSTRING",
                                                       u"POSITION", u"OVERLAY"});
            frames.push_back(f);
            out += u'(';
            continue;
        }
        if (tok.kind == Tok::Punct && t.isPunct(i, u')')) {
            out += u')';
            // An unmatched ')' leaves the statement frame in place.
            if (frames.size() > 1) {
                const bool derived = frames.back().derivedTable;
                frames.pop_back();
                if (derived) {
                    // PostgreSQL requires an alias on a subquery in FROM; Oracle does not.
                    const size_t n = t.next(i, end);
                    // Any following word outside endsTableReference counts as an alias, so "AS x"
                    // is kept as written.
                    const bool hasAlias = n != Text::npos
                        && (t.toks[n].kind == Tok::QIdent
                            || (t.toks[n].kind == Tok::Word && !endsTableReference(t.text(n))));
                    if (!hasAlias) {
                        out += QStringLiteral(" norva_sub%1").arg(++aliases);
                        // This adds a separator when a word follows the parenthesis directly.
                        // Example: ")WHERE" becomes ") norva_sub1 WHERE".
                        if (i + 1 < end && t.toks[i + 1].kind != Tok::Space
                            && t.toks[i + 1].kind != Tok::Punct)
                            out += u' ';
                    }
                }
            }
            continue;
        }

        // Strings, numbers, parameters, comments, blanks and other punctuation pass through
        // unchanged.
        if (tok.kind != Tok::Word && tok.kind != Tok::QIdent) {
            out += t.text(i);
            continue;
        }

        const size_t before = t.prev(i, 0);
        // Reached only for a dot that no dotted name absorbed, for example after a parenthesis or
        // after a comment that ended dottedName. A dotted name whose head is a name is consumed
        // whole below via i = last.
        if (before != Text::npos && t.isPunct(before, u'.')) {
            // A name after a dot whose head is not a name, such as (expr).field: as written.
            out += t.text(i);
            continue;
        }

        const std::vector<size_t> parts = t.dottedName(i, end);
        const size_t last = parts.back();
        const size_t after = t.next(last, end);
        // called looks past the whole dotted name, so "x.f (" counts as a call.
        const bool called = t.isPunct(after, u'(');

        // Only an unquoted NEXTVAL matches. Example: "Norva.Seq_X.NEXTVAL" gives
        // nextval('norva.seq_x'). Apostrophes are doubled because the name sits inside a literal.
        if (parts.size() >= 2 && t.isWord(last, u"NEXTVAL")) {
            QString name;
            for (size_t k = 0; k + 1 < parts.size(); ++k) {
                if (k)
                    name += u'.';
                name += foldedPart(t, parts[k]);
            }
            name.replace(u'\'', QStringLiteral("''"));
            out += QStringLiteral("nextval('") + name + QStringLiteral("')");
            i = last;
            continue;
        }

        // The output is built from the parts alone, so blanks around the dots are dropped. When
        // the name is called, the following '(' is copied on a later pass.
        if (parts.size() == 3 && t.toks[parts[0]].kind == Tok::Word
            && t.toks[parts[1]].kind == Tok::Word && t.toks[parts[2]].kind == Tok::Word
            && t.text(parts[1]).startsWith(u"PKG_", Qt::CaseInsensitive)) {
            out += foldedPart(t, parts[0]) + u'.' + foldedPart(t, parts[1]) + QStringLiteral("__")
                 + foldedPart(t, parts[2]);
            if (!called)
                out += u"()";
            i = last;
            continue;
        }

        // Other dotted names are copied whole. That is why x.user or x.sysdate is never replaced.
        if (parts.size() > 1) {
            out += t.text(i, last + 1);
            i = last;
            continue;
        }

        // A single quoted name such as "USER" is kept as written.
        if (tok.kind == Tok::QIdent) {
            out += t.text(i);
            continue;
        }

        const QStringView w = t.text(i);
        Frame& frame = frames.back();
        // Only bare words drive the FROM tracking. The FROM inside EXTRACT(x FROM y) does not open
        // a FROM list.
        if (w.compare(u"FROM", Qt::CaseInsensitive) == 0) {
            if (!frame.fromIsArgument)
                frame.inFrom = true;
        } else if (leavesFromList(w)) {
            frame.inFrom = false;
        }

        if (w.compare(u"SYSDATE", Qt::CaseInsensitive) == 0 && !called) {
            out += u"norva.sysdate()";
        } else if (w.compare(u"USER", Qt::CaseInsensitive) == 0 && !called) {
            out += u"session_user";
        } else if (w.compare(u"MINUS", Qt::CaseInsensitive) == 0) {
            out += sameCase(w, QStringLiteral("EXCEPT"));
        } else if (called && upperIs(w, {u"DECODE", u"GREATEST", u"LEAST"})) {
            // The original spelling follows the prefix, so "Decode(" becomes "oracle.Decode(".
            out += u"oracle.";
            out += w;
        } else if (i == statementStart && w.compare(u"DELETE", Qt::CaseInsensitive) == 0
                   && after != Text::npos && !t.isWord(after, u"FROM")) {
            out += w;
            out += u' ';
            out += sameCase(w, QStringLiteral("FROM"));
        } else {
            out += w;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Parameters

Prepared prepareStatement(const QString& sql)
{
    const Text t(sql);
    Prepared p;
    p.text.reserve(sql.size() + 8);
    // Keys are upper case, so :a and :A share one number, and the spelling stored is that of the
    // first occurrence. Example: ":a, :B, :A" gives "$1, $2, $1" with params [a, B].
    QHash<QString, int> numbers; // upper-case name -> $n
    for (size_t i = 0; i < t.toks.size(); ++i) {
        if (t.toks[i].kind != Tok::Param) {
            p.text += t.text(i);
            continue;
        }
        // mid(1) drops the colon.
        const QString name = t.text(i).mid(1).toString();
        const QString key = name.toUpper();
        int n = numbers.value(key, 0);
        if (n == 0) {
            p.params.append(name);
            n = int(p.params.size());
            numbers.insert(key, n);
        }
        // "x$1" would read as one identifier in PostgreSQL.
        if (!p.text.isEmpty() && isWordChar(p.text.back()))
            p.text += u' ';
        p.text += u'$';
        p.text += QString::number(n);
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Anonymous blocks

[[noreturn]] void refuse(const QString& what, const QString& sql)
{
    // Every refusal carries SQLSTATE 0A000 and the whole original text.
    throw DbError(QStringLiteral("Cannot run this anonymous block as a list of statements (%1): "
                                 "a block with control flow belongs in a routine of the "
                                 "database.")
                      .arg(what),
                  QStringLiteral("0A000"), {}, sql);
}

bool isControlWord(QStringView w)
{
    // Only the first word of a piece is checked against this list.
    return upperIs(w, {u"BEGIN", u"DECLARE", u"IF", u"ELSIF", u"ELSE", u"LOOP", u"WHILE", u"FOR",
                       u"FORALL", u"EXCEPTION", u"COMMIT", u"ROLLBACK", u"SAVEPOINT", u"RAISE",
                       u"RETURN", u"GOTO", u"EXIT", u"CONTINUE", u"OPEN", u"FETCH", u"CLOSE",
                       u"EXECUTE", u"CASE", u"END", u"PRAGMA", u"PIPE", u"WHEN"});
}

bool isStatementWord(QStringView w)
{
    return upperIs(w, {u"SELECT", u"INSERT", u"UPDATE", u"DELETE", u"MERGE", u"WITH", u"LOCK"});
}

// When the text is "BEGIN ... END;" (comments and blanks around it, "/" after it), the
// token range of the body.
std::optional<std::pair<size_t, size_t>> blockBody(const Text& t)
{
    // Example: "BEGIN p; END;\n/" steps back over '/' and ';' to END and returns the tokens
    // strictly between BEGIN and END. A text ending "END name;" is not recognized here and goes
    // through as one statement.
    const size_t end = t.toks.size();
    const size_t b = t.first(0, end);
    if (b == Text::npos || !t.isWord(b, u"BEGIN"))
        return std::nullopt;
    size_t e = t.prev(end, 0);
    if (t.isPunct(e, u'/'))
        e = t.prev(e, 0);
    if (t.isPunct(e, u';'))
        e = t.prev(e, 0);
    if (e == Text::npos || e <= b || !t.isWord(e, u"END"))
        return std::nullopt;
    return std::make_pair(b + 1, e);
}

Rewritten rewriteBlock(const Text& t, size_t from, size_t to, const QString& sql)
{
    // Any := anywhere in the body is refused before the body is split.
    for (size_t i = from; i < to; ++i)
        if (t.toks[i].kind == Tok::Assign)
            refuse(QStringLiteral("assignment :="), sql);

    Rewritten r;
    r.isBlock = true;

    // Split on top-level semicolons.
    std::vector<std::pair<size_t, size_t>> pieces;
    int depth = 0;
    size_t pieceStart = from;
    for (size_t i = from; i < to; ++i) {
        // Semicolons inside parentheses do not split. depth is clamped at zero, so a stray ')'
        // cannot hide later semicolons.
        if (t.isPunct(i, u'('))
            ++depth;
        else if (t.isPunct(i, u')'))
            depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0 && t.isPunct(i, u';')) {
            pieces.emplace_back(pieceStart, i);
            pieceStart = i + 1;
        }
    }
    // The text after the last semicolon, often just blanks, becomes the final piece.
    pieces.emplace_back(pieceStart, to);

    for (auto [pb, pe] : pieces) {
        const size_t head = t.first(pb, pe);
        // This skips, for example, the empty piece between the last ';' and END.
        if (head == Text::npos)
            continue; // blanks or comments only
        const QStringView headText = t.text(head);
        if (t.toks[head].kind == Tok::Word && isControlWord(headText))
            refuse(headText.toString().toUpper(), sql);

        // Trim blanks at both ends; comments stay in the step.
        size_t sb = pb, se = pe;
        while (sb < se && t.toks[sb].kind == Tok::Space)
            ++sb;
        while (se > sb && t.toks[se - 1].kind == Tok::Space)
            --se;

        if (t.toks[head].kind == Tok::Word && isStatementWord(headText)) {
            // Each step is prepared on its own, so its parameters are numbered from $1 and it
            // lists only its own names.
            r.steps.push_back(prepareStatement(rewriteStatement(t.text(sb, se))));
            continue;
        }
        if (t.isWord(head, u"NULL") && t.next(head, pe) == Text::npos)
            continue; // PL/SQL's empty statement

        // A call: name, name(args) with balanced parentheses, nothing after.
        bool isCall = t.isName(head);
        size_t nameEnd = head;
        bool hasArgs = false;
        if (isCall) {
            // A bare name with nothing after it leaves isCall true and hasArgs false.
            nameEnd = t.dottedName(head, pe).back();
            size_t n = t.next(nameEnd, pe);
            if (n != Text::npos) {
                if (t.isPunct(n, u'(')) {
                    hasArgs = true;
                    int d = 0;
                    size_t k = n;
                    // This walks from the opening parenthesis to its matching one. The piece is a
                    // call only if nothing significant follows that ")". Example: "p(1, f(2))"
                    // matches, while "p(1) x" does not.
                    for (; k < pe; ++k) {
                        if (t.isPunct(k, u'('))
                            ++d;
                        else if (t.isPunct(k, u')') && --d == 0)
                            break;
                    }
                    isCall = k < pe && t.next(k, pe) == Text::npos;
                } else {
                    isCall = false;
                }
            }
        }
        if (!isCall)
            throw DbError(QStringLiteral("Statement in an anonymous block not understood: \"%1\". "
                                         "A block may hold only routine calls and plain "
                                         "statements; anything else belongs in a routine of "
                                         "the database.")
                              .arg(t.text(head, se).toString()),
                          QStringLiteral("0A000"), {}, sql);

        // Example: the bare "NORVA.PKG_X.RUN" becomes "SELECT NORVA.PKG_X.RUN()". rewriteStatement
        // then sees it as called and writes "SELECT norva.pkg_x__run()" without a second "()".
        QString call = QStringLiteral("SELECT ");
        call += t.text(sb, nameEnd + 1);
        if (!hasArgs)
            call += u"()";
        // The rest of the piece after the name: the argument list, or nothing for a bare name.
        call += t.text(nameEnd + 1, se);
        r.steps.push_back(prepareStatement(rewriteStatement(call)));
    }
    return r;
}

} // namespace

QStringList parameterNames(const QString& sql)
{
    // Uses the same case-insensitive rule as prepareStatement, keeping each name's first spelling,
    // but works on the text as given, not rewritten.
    const Text t(sql);
    QStringList names;
    QSet<QString> seen;
    for (size_t i = 0; i < t.toks.size(); ++i) {
        if (t.toks[i].kind != Tok::Param)
            continue;
        const QString name = t.text(i).mid(1).toString();
        const QString key = name.toUpper();
        if (!seen.contains(key)) {
            seen.insert(key);
            names.append(name);
        }
    }
    return names;
}

Rewritten rewrite(const QString& sql)
{
    const Text t(sql);
    const size_t head = t.first(0, t.toks.size());
    // DECLARE is refused before the block test, because such a text never begins with BEGIN. When
    // the text has no significant token, head is npos and isWord is false.
    if (t.isWord(head, u"DECLARE"))
        refuse(QStringLiteral("DECLARE"), sql);
    if (auto body = blockBody(t))
        return rewriteBlock(t, body->first, body->second, sql);

    // Anything that is not a block is sent as one step, with isBlock left false.
    Rewritten r;
    r.steps.push_back(prepareStatement(rewriteStatement(sql)));
    return r;
}

} // namespace norva::db::sqltext
