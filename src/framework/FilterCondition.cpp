/*
 * Compiles a filter criterion typed in an Oracle-like syntax into a PostgreSQL condition with
 * bound parameters. tokenize cuts the text into tokens that end with an End token, and Parser then
 * descends expression, disjunct, negation, predicate, sum, product, unary and primary, building
 * each part's SQL and type as a Value. Every text, number and literal TO_DATE becomes a named
 * parameter, names must match the given columns, and only the listed functions pass. Each refusal
 * throws Refused with a Portuguese text for the user, and compile builds a fresh Parser for each
 * call.
 */
#include "framework/FilterCondition.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QLocale>

#include <optional>

namespace norva::fw::filtercond {

using db::DataType;

// Doubles each embedded double quote and wraps the name, so a"b becomes "a""b" and the server
// reads the name exactly, case included.
QString quoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Puts a backslash before each backslash, % and _, so 50%_off becomes 50\%\_off; the extra
// capacity of four is only a reservation hint.
QString likeText(const QString& typed)
{
    QString out;
    out.reserve(typed.size() + 4);
    for (const QChar c : typed) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Every type not listed in the switch counts as text.
bool isTextType(DataType type)
{
    switch (type) {
    case DataType::Integer:
    case DataType::Number:
    case DataType::Date:
    case DataType::DateTime:
    case DataType::Boolean:
    case DataType::Binary:
        return false;
    default:
        return true;
    }
}

// Returns SQL that renders expression e as the grids show it; LIKE, ||, the text functions and
// one-argument TO_CHAR read values through it.
QString displayTextSql(const QString& e, DataType type)
{
    switch (type) {
    case DataType::Integer:
    case DataType::Boolean:
        return QStringLiteral("(%1)::text").arg(e);
    // trim_scale drops trailing zeros, so 12.500 becomes 12.5, and where the decimal point is a
    // comma the result is 12,5; the choice follows the process's default QLocale at compile time.
    case DataType::Number: {
        // The grids write the shortest decimal with the locale's sign and no thousands groups.
        const QString text = QStringLiteral("trim_scale((%1)::numeric)::text").arg(e);
        if (QLocale().decimalPoint() == QLatin1String(","))
            return QStringLiteral("replace(%1, '.', ',')").arg(text);
        return text;
    }
    case DataType::Date:
        return QStringLiteral("to_char(%1, 'DD/MM/YYYY')").arg(e);
    // A value at exactly midnight is shown as its date alone, and any other moment adds
    // HH24:MI:SS; e is repeated verbatim in the SQL.
    case DataType::DateTime:
        return QStringLiteral("CASE WHEN %1 = date_trunc('day', %1) THEN to_char(%1, 'DD/MM/YYYY') "
                              "ELSE to_char(%1, 'DD/MM/YYYY HH24:MI:SS') END")
            .arg(e);
    default:
        return e;
    }
}

namespace {

// Compare covers every comparison operator, each normalised to =, <>, <, >, <= or >=.
enum class Tok { End, Word, Quoted, String, Number, Compare, LParen, RParen, Comma, Minus, Plus, Times, Divide, Concat };

struct Token {
    Tok kind = Tok::End;
    QString text; // words as typed, quoted names and strings without their quotes
    // Index of the token's first character in the criterion, used to quote the text near an error.
    int pos = 0;
};

// Bounds the nesting depth, so deeply nested parentheses or long NOT and minus chains are refused
// instead of exhausting the stack.
constexpr int kMaxDepth = 64;

// Up to 24 characters from pos with whitespace collapsed, plus ... when the criterion goes on
// beyond them.
QString near(const QString& text, int pos)
{
    QString s = text.mid(pos, 24).simplified();
    if (pos + 24 < text.size())
        s += QStringLiteral("...");
    return s;
}

[[noreturn]] void refuse(const QString& why)
{
    throw Refused(why);
}

// A position at or past the end means the criterion stopped in the middle, so a different text is
// shown.
[[noreturn]] void refuseNear(const QString& text, int pos)
{
    if (pos >= text.size())
        refuse(QStringLiteral("Critério incompleto: falta o fim da condição."));
    refuse(QStringLiteral("Critério inválido perto de: %1").arg(near(text, pos)));
}

bool identStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool identPart(QChar c)
{
    // $ and # may appear inside a name but cannot begin one.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Returns the tokens followed by exactly one End token whose pos is the text length, so the parser
// can always peek one token ahead.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // Comments and semicolons are refused wherever they occur outside quotes; inside quotes
        // the quoted branch consumes them before this check can see them.
        if ((c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) ||
            (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')))
            refuse(QStringLiteral("Comentários não são aceitos no critério."));
        if (c == QLatin1Char(';'))
            refuse(QStringLiteral("Ponto e vírgula não é aceito no critério."));
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Text in apostrophes, or a column name in double quotes; the delimiter doubled
            // stands for itself.
            QString value;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                // A doubled delimiter stays in the value, so 'O''Brien' yields the String O'Brien;
                // an unclosed quote is refused, quoting the text from the opening quote on.
                if (s.at(j) == c) {
                    if (j + 1 < n && s.at(j + 1) == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += s.at(j++);
            }
            if (!closed)
                refuse(c == QLatin1Char('\'') ? QStringLiteral("Texto sem o apóstrofo de fechamento: %1").arg(near(s, i))
                                              : QStringLiteral("Nome de campo sem as aspas de fechamento: %1").arg(near(s, i)));
            t.kind = c == QLatin1Char('\'') ? Tok::String : Tok::Quoted;
            t.text = value;
            // j points at the closing delimiter, so the scan resumes just after it.
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            int j = i;
            while (j < n && s.at(j).isDigit())
                ++j;
            if (j < n && s.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && s.at(j).isDigit())
                    ++j;
            }
            // The exponent is taken only when digits follow, so for 1e the scan stops at e and the
            // check below refuses it.
            if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && s.at(k).isDigit()) {
                    while (k < n && s.at(k).isDigit())
                        ++k;
                    j = k;
                }
            }
            // A number glued to a name character or another point, as in 12abc or 1.2.3, is
            // refused rather than split into two tokens.
            if (j < n && (identPart(s.at(j)) || s.at(j) == QLatin1Char('.')))
                refuseNear(s, i);
            t.kind = Tok::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (identStart(c)) {
            int j = i + 1;
            while (j < n && identPart(s.at(j)))
                ++j;
            t.kind = Tok::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')) {
            t.kind = c == QLatin1Char('(') ? Tok::LParen : c == QLatin1Char(')') ? Tok::RParen : Tok::Comma;
            t.text = c;
            ++i;
        } else if (c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('*') || c == QLatin1Char('/')) {
            t.kind = c == QLatin1Char('-') ? Tok::Minus
                   : c == QLatin1Char('+') ? Tok::Plus
                   : c == QLatin1Char('*') ? Tok::Times
                                           : Tok::Divide;
            t.text = c;
            ++i;
        } else if (c == QLatin1Char('|') && i + 1 < n && s.at(i + 1) == QLatin1Char('|')) {
            t.kind = Tok::Concat;
            t.text = QStringLiteral("||");
            i += 2;
        } else {
            // Two-character operators come first, so that <= is not read as < followed by =.
            static const QStringList ops = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("^="),
                                            QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("="),
                                            QStringLiteral("<"), QStringLiteral(">")};
            QString op;
            for (const QString& o : ops) {
                if (s.mid(i, o.size()) == o) {
                    op = o;
                    break;
                }
            }
            if (op.isEmpty())
                refuse(QStringLiteral("Caractere não aceito no critério: %1").arg(c));
            t.kind = Tok::Compare;
            // != and ^= are sent as <>.
            t.text = (op == QLatin1String("!=") || op == QLatin1String("^=")) ? QStringLiteral("<>") : op;
            i += int(op.size());
        }
        out.push_back(t);
    }
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

// The SQL of one part of the criterion and its type; the type decides the display conversion and
// the date arithmetic.
struct Value {
    QString sql;
    DataType type = DataType::Text;
    bool condition = false;     // true / false / unknown, as AND, OR, NOT and the predicates give
    bool numberLiteral = false; // a number typed by the user (bound as text)
};

// The server accepts at most this many parameters in one statement (the protocol counts them in
// 16 bits); a criterion whose values would pass it is refused before anything is sent.
constexpr int kMaxParameters = 65535;

bool isDateType(DataType t)
{
    return t == DataType::Date || t == DataType::DateTime;
}

class Parser {
public:
    // Indexes the columns by exact name, by case-folded name with a count, and by the first column
    // of each folded name; reserved names are kept case-folded for the collision check in bind.
    // The columns vector is held by reference and its element addresses are stored, so it must
    // outlive the parser unchanged.
    Parser(const QString& text, const std::vector<Column>& columns, const QStringList& reserved)
        : text_(text)
        , tokens_(tokenize(text))
        , columns_(columns)
        , reserved_(reserved)
    {
        for (const QString& r : reserved_)
            reservedKeys_.insert(r.toCaseFolded());
        for (const Column& c : columns_) {
            exact_.insert(c.name, &c);
            const QString key = c.name.toCaseFolded();
            folded_[key] += 1;
            if (!foldedFirst_.contains(key))
                foldedFirst_.insert(key, &c);
        }
    }

    // Whitespace-only text gives an empty Compiled with no SQL and no parameters; otherwise the
    // whole text must form one condition, and leftover tokens such as the b in a = 1 b are
    // refused.
    Compiled run()
    {
        Compiled out;
        if (peek().kind == Tok::End)
            return out;
        out.sql = condition(expression(0)).sql;
        if (peek().kind != Tok::End)
            refuseNear(text_, peek().pos);
        out.params = std::move(params_);
        return out;
    }

private:
    const Token& peek(int ahead = 0) const
    {
        // Clamps to the End token, so looking past the end keeps returning End.
        const size_t i = std::min(pos_ + size_t(ahead), tokens_.size() - 1);
        return tokens_[i];
    }
    // pos_ may grow past the last index; the read still clamps to End.
    Token take() { return tokens_[std::min(pos_++, tokens_.size() - 1)]; }
    bool isWord(const Token& t, const char* word) const
    {
        return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool acceptWord(const char* word)
    {
        if (!isWord(peek(), word))
            return false;
        ++pos_;
        return true;
    }
    bool accept(Tok kind)
    {
        if (peek().kind != kind)
            return false;
        ++pos_;
        return true;
    }
    void expect(Tok kind)
    {
        if (!accept(kind))
            refuseNear(text_, peek().pos);
    }
    // Called at each level where the depth grows; refuses once depth passes kMaxDepth.
    void enter(int depth) const
    {
        if (depth > kMaxDepth)
            refuse(QStringLiteral("Critério com parênteses demais."));
    }

    // A part that must be a condition (an operand of AND, OR, NOT, or the whole criterion).
    const Value& condition(const Value& v) const
    {
        // NOME alone reaches here at the End token and reads as incomplete, while NOME AND X = 1
        // asks for a comparison operator.
        if (!v.condition) {
            if (peek().kind == Tok::End)
                refuseNear(text_, peek().pos);
            refuse(QStringLiteral("Esperado um operador de comparação perto de: %1").arg(near(text_, peek().pos)));
        }
        return v;
    }
    // A part that must be a value (an operand of a comparison, of arithmetic or of a function).
    const Value& operand(const Value& v, int at) const
    {
        // Refuses a condition where a value is needed, as in (A = 1) + 2.
        if (v.condition)
            refuse(QStringLiteral("Condição usada como valor perto de: %1").arg(near(text_, at)));
        return v;
    }

    // expression := disjunct { OR disjunct }
    Value expression(int depth)
    {
        enter(depth);
        Value out = disjunct(depth);
        // OR binds looser than AND, since each OR operand is a whole disjunct: A OR B AND C groups
        // as A OR (B AND C).
        while (acceptWord("OR")) {
            // The left side is checked only once an OR follows, so a value in parentheses such as
            // (A + 1) passes through expression unchanged.
            condition(out);
            out.sql += QStringLiteral(" OR ") + condition(disjunct(depth)).sql;
        }
        return out;
    }

    // disjunct := negation { AND negation }
    Value disjunct(int depth)
    {
        Value out = negation(depth);
        while (acceptWord("AND")) {
            condition(out);
            out.sql += QStringLiteral(" AND ") + condition(negation(depth)).sql;
        }
        return out;
    }

    // negation := NOT negation | predicate
    Value negation(int depth)
    {
        enter(depth);
        if (acceptWord("NOT"))
            return {QStringLiteral("NOT ") + condition(negation(depth + 1)).sql, DataType::Boolean, true};
        return predicate(depth);
    }

    // predicate := sum [ compare sum | [NOT] LIKE sum | [NOT] BETWEEN sum AND sum
    //                  | [NOT] IN '(' literal { ',' literal } ')' | IS [NOT] NULL ]
    // Without an operator the sum is returned as it is: a condition in parentheses, or a value
    // in parentheses that its caller refuses where a condition is needed.
    Value predicate(int depth)
    {
        const int at = peek().pos;
        Value left = sum(depth + 1);
        auto result = [](const QString& sql) { return Value{sql, DataType::Boolean, true}; };
        // t stays valid while pos_ moves, because tokens_ never changes after construction.
        const Token& t = peek();
        if (t.kind == Tok::Compare) {
            ++pos_;
            const int rightAt = peek().pos;
            const Value right = operand(sum(depth + 1), rightAt);
            return result(operand(left, at).sql + QLatin1Char(' ') + t.text + QLatin1Char(' ') + right.sql);
        }
        if (acceptWord("IS")) {
            const bool negated = acceptWord("NOT");
            if (!acceptWord("NULL"))
                refuseNear(text_, peek().pos);
            return result(operand(left, at).sql + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL")));
        }
        // If no LIKE, BETWEEN or IN follows a NOT, the position is restored, so the NOT is left
        // over and the caller refuses it as a stray token.
        const size_t before = pos_;
        const bool negated = acceptWord("NOT");
        const QString no = negated ? QStringLiteral(" NOT") : QString();
        // Both sides are read as display text, so in a comma locale VALOR LIKE '12,5%' matches the
        // number as shown.
        if (acceptWord("LIKE")) {
            const int patternAt = peek().pos;
            const Value pattern = operand(sum(depth + 1), patternAt);
            // The typed pattern's % and _ are its wildcards; a backslash is a plain character,
            // as in Oracle (PostgreSQL's default escape is switched off).
            return result(asText(operand(left, at)) + no + QStringLiteral(" LIKE ") + asText(pattern) +
                          QStringLiteral(" ESCAPE ''"));
        }
        if (acceptWord("BETWEEN")) {
            const Value low = operand(sum(depth + 1), peek().pos);
            // This AND belongs to BETWEEN; since low and high are sums, in A BETWEEN 1 AND 2 AND B
            // = 3 the second AND is the logical one.
            if (!acceptWord("AND"))
                refuseNear(text_, peek().pos);
            const Value high = operand(sum(depth + 1), peek().pos);
            return result(operand(left, at).sql + no + QStringLiteral(" BETWEEN ") + low.sql + QStringLiteral(" AND ") +
                          high.sql);
        }
        if (acceptWord("IN")) {
            expect(Tok::LParen);
            QString items;
            // At least one item is required and each must be a literal, so every item is a bound
            // parameter; a column or an expression in the list is refused.
            do {
                const std::optional<Value> lit = literal();
                if (!lit)
                    refuse(QStringLiteral("A lista de IN aceita apenas valores: %1").arg(near(text_, peek().pos)));
                if (!items.isEmpty())
                    items += QStringLiteral(", ");
                items += lit->sql;
            } while (accept(Tok::Comma));
            expect(Tok::RParen);
            return result(operand(left, at).sql + no + QStringLiteral(" IN (") + items + QLatin1Char(')'));
        }
        pos_ = before;
        return left; // a condition in parentheses, or a value in parentheses (its caller decides)
    }

    static QString asText(const Value& v) { return displayTextSql(v.sql, v.type); }

    // A number typed by the user travels as text; where arithmetic needs a number it is read as
    // one by the server.
    static QString numeric(const Value& v)
    {
        return v.numberLiteral ? QStringLiteral("CAST(%1 AS NUMERIC)").arg(v.sql) : v.sql;
    }

    // sum := product { ('+' | '-' | '||') product }
    // Each operation is written in parentheses, so that the grouping typed (Oracle's: + - and ||
    // of one rank, left to right) is the grouping sent whatever the server's ranks are.
    Value sum(int depth)
    {
        enter(depth);
        const int at = peek().pos;
        Value out = product(depth + 1);
        for (;;) {
            const Tok op = peek().kind;
            if (op != Tok::Plus && op != Tok::Minus && op != Tok::Concat)
                return out;
            ++pos_;
            const int rightAt = peek().pos;
            const Value& left = operand(out, at);
            const Value right = operand(product(depth + 1), rightAt);
            if (op == Tok::Concat) {
                // For ||, a typed number keeps its typed text while any other value uses its
                // displayed form, so PRECO || 'x' joins the price as the grid writes it.
                const auto piece = [](const Value& v) { return v.numberLiteral ? v.sql : asText(v); };
                out = Value{QLatin1Char('(') + piece(left) + QStringLiteral(" || ") + piece(right) + QLatin1Char(')'),
                            DataType::Text};
                continue;
            }
            const QString sign = op == Tok::Plus ? QStringLiteral(" + ") : QStringLiteral(" - ");
            // A date plus or minus a number moves it by that many days, the number cast to NUMERIC
            // and multiplied by one day, and the result is typed DateTime.
            if (isDateType(left.type) && !isDateType(right.type)) {
                // A date and a number of days, as Oracle counts them.
                out = Value{QLatin1Char('(') + left.sql + sign + numeric(right) + QStringLiteral(" * INTERVAL '1 day')"),
                            DataType::DateTime};
            } else if (isDateType(left.type) && isDateType(right.type) && op == Tok::Minus) {
                out = Value{QLatin1Char('(') + left.sql + sign + right.sql + QLatin1Char(')'), DataType::Number};
            } else {
                out = Value{QLatin1Char('(') + numeric(left) + sign + numeric(right) + QLatin1Char(')'), DataType::Number};
            }
        }
    }

    // product := unary { ('*' | '/') unary }
    Value product(int depth)
    {
        const int at = peek().pos;
        Value out = unary(depth);
        for (;;) {
            const Tok op = peek().kind;
            if (op != Tok::Times && op != Tok::Divide)
                return out;
            ++pos_;
            const int rightAt = peek().pos;
            const Value& left = operand(out, at);
            // product calls unary at the same depth; the checks in unary and sum still bound the
            // recursion.
            const Value right = operand(unary(depth), rightAt);
            out = Value{QLatin1Char('(') + numeric(left) + (op == Tok::Times ? QStringLiteral(" * ") : QStringLiteral(" / ")) +
                            numeric(right) + QLatin1Char(')'),
                        DataType::Number};
        }
    }

    // unary := '-' unary | primary     (a minus before a number is part of the literal)
    Value unary(int depth)
    {
        enter(depth);
        // A minus directly before a number token is left to literal, which binds -5 as one value;
        // any other minus negates its operand, and a negated date keeps its date type.
        if (peek().kind == Tok::Minus && peek(1).kind != Tok::Number) {
            ++pos_;
            const int at = peek().pos;
            const Value v = operand(unary(depth + 1), at);
            return Value{QStringLiteral("(- ") + numeric(v) + QLatin1Char(')'), isDateType(v.type) ? v.type : DataType::Number};
        }
        return primary(depth);
    }

    // Refuses once bound values plus reserved names would reach kMaxParameters, so with 5 reserved
    // names at most 65530 values pass. The name is F, the value's position from 1, an underscore
    // and the first ten hex digits of its SHA-1; underscores are added while it matches a reserved
    // name regardless of case, and the placeholder returned starts with a colon.
    QString bind(const QString& value)
    {
        // Position plus a digest of the value: a changed literal changes the text (see header).
        if (params_.count() + int(reservedKeys_.size()) >= kMaxParameters)
            refuse(QStringLiteral("O critério tem valores demais: são aceitos no máximo %1 valores.")
                       .arg(kMaxParameters - int(reservedKeys_.size())));
        const QByteArray digest =
            QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
        QString name = QStringLiteral("F%1_%2").arg(params_.count() + 1).arg(QString::fromLatin1(digest));
        while (reservedKeys_.contains(name.toCaseFolded()))
            name += QLatin1Char('_');
        // Every value is stored as text, numbers included; numeric casts where a number is needed.
        params_[name].setAsString(value);
        return QLatin1Char(':') + name;
    }

    // TO_DATE('text' [, 'text']) at the current position.
    bool atDateLiteral() const
    {
        // Only the shapes TO_DATE('x') and TO_DATE('x', 'y') count as literals; any other TO_DATE
        // call goes through function.
        if (!isWord(peek(), "TO_DATE") || peek(1).kind != Tok::LParen || peek(2).kind != Tok::String)
            return false;
        return peek(3).kind == Tok::RParen ||
               (peek(3).kind == Tok::Comma && peek(4).kind == Tok::String && peek(5).kind == Tok::RParen);
    }

    // A literal: text, number, negative number or TO_DATE of text literals.
    std::optional<Value> literal()
    {
        const Token t = peek();
        if (t.kind == Tok::String) {
            ++pos_;
            return Value{bind(t.text), DataType::Text};
        }
        if (t.kind == Tok::Number) {
            ++pos_;
            return Value{bind(t.text), DataType::Number, false, true};
        }
        if (t.kind == Tok::Minus && peek(1).kind == Tok::Number) {
            const QString digits = peek(1).text;
            pos_ += 2;
            return Value{bind(QLatin1Char('-') + digits), DataType::Number, false, true};
        }
        if (atDateLiteral()) {
            // Skips TO_DATE and the opening parenthesis, which atDateLiteral has already checked.
            pos_ += 2;
            QString args = bind(take().text);
            if (accept(Tok::Comma))
                args += QStringLiteral(", ") + bind(take().text);
            expect(Tok::RParen);
            return Value{QStringLiteral("TO_DATE(") + args + QLatin1Char(')'), DataType::DateTime};
        }
        return std::nullopt;
    }

    // Columns by exact name, else by name without regard to case when only one column has it
    // (a quoted name must then be exact); constant time per name.
    const Column* column(const QString& name, bool quoted) const
    {
        // The exact name wins; otherwise a quoted name shared by several columns regardless of
        // case is refused, while an unquoted one falls to the first such column in the list.
        if (const Column* c = exact_.value(name, nullptr))
            return c;
        const QString key = name.toCaseFolded();
        if (quoted && folded_.value(key) > 1)
            return nullptr;
        return foldedFirst_.value(key, nullptr);
    }

    // primary := literal | column | SYSDATE | function '(' args ')' | '(' expression ')'
    Value primary(int depth)
    {
        enter(depth);
        // Literals are tried first, so the plain TO_DATE form becomes a literal before the
        // function path sees it.
        if (std::optional<Value> lit = literal())
            return *lit;
        if (accept(Tok::LParen)) {
            Value inner = expression(depth + 1);
            expect(Tok::RParen);
            // The parentheses are kept in the SQL, so the typed grouping survives.
            inner.sql = QLatin1Char('(') + inner.sql + QLatin1Char(')');
            inner.numberLiteral = false;
            return inner;
        }
        const Token t = take();
        // SYSDATE without a following parenthesis is sent as the word SYSDATE, typed DateTime,
        // before any column lookup.
        if (t.kind == Tok::Word && peek().kind != Tok::LParen && t.text.compare(QLatin1String("SYSDATE"), Qt::CaseInsensitive) == 0)
            return Value{QStringLiteral("SYSDATE"), DataType::DateTime};
        if (t.kind == Tok::Quoted || (t.kind == Tok::Word && peek().kind != Tok::LParen)) {
            const Column* c = column(t.text, t.kind == Tok::Quoted);
            if (!c)
                refuse(QStringLiteral("O campo %1 não pertence à consulta.").arg(
                    t.kind == Tok::Quoted ? quoteIdentifier(t.text) : t.text));
            // The column is written with its own name quoted, so nome typed for column NOME is
            // sent as "NOME".
            return Value{quoteIdentifier(c->name), c->type};
        }
        if (t.kind == Tok::Word)
            return function(t, depth);
        // Any other token here, such as ) or an operator, is refused; refuseNear never returns.
        refuseNear(text_, t.pos);
    }

    Value function(const Token& name, int depth)
    {
        // Names are matched and written in upper case, so upper(x) is sent as UPPER(...).
        const QString fn = name.text.toUpper();
        struct Arity {
            const char* name;
            int min, max;
        };
        static const Arity known[] = {{"UPPER", 1, 1},  {"LOWER", 1, 1},   {"TRIM", 1, 1},    {"SUBSTR", 2, 3},
                                      {"NVL", 2, 2},    {"TRUNC", 1, 2},   {"TO_CHAR", 1, 2}, {"LENGTH", 1, 1},
                                      {"ABS", 1, 1},    {"ROUND", 1, 2},   {"TO_DATE", 1, 2}, {"TO_NUMBER", 1, 2}};
        const Arity* a = nullptr;
        for (const Arity& k : known)
            if (fn == QLatin1String(k.name))
                a = &k;
        if (!a)
            refuse(QStringLiteral("Função não permitida no critério: %1").arg(name.text));
        expect(Tok::LParen);
        std::vector<Value> args;
        // Reading stops at the maximum arity, so a surplus argument as in UPPER(A, B) leaves a
        // comma that expect refuses.
        do {
            const int at = peek().pos;
            args.push_back(operand(sum(depth + 1), at));
        } while (int(args.size()) < a->max && accept(Tok::Comma));
        if (int(args.size()) < a->min)
            refuse(QStringLiteral("Faltam argumentos em %1.").arg(fn));
        expect(Tok::RParen);

        auto is = [&fn](const char* f) { return fn == QLatin1String(f); };
        // TO_CHAR with one argument is not sent as a call but as the display text of that
        // argument.
        if (is("TO_CHAR") && args.size() == 1)
            return Value{asText(args[0]), DataType::Text};
        // The text functions read numbers and dates in their shown form, as Oracle did; the
        // number functions read a typed number as a number.
        const bool textArg = is("UPPER") || is("LOWER") || is("TRIM") || is("SUBSTR") || is("LENGTH") ||
                             is("TO_NUMBER") || is("TO_DATE");
        const bool numberArg = is("ABS") || is("ROUND") || is("TRUNC");
        QStringList sqlArgs;
        // Only the first argument is converted, so SUBSTR(PRECO, 1, 3) cuts the displayed price
        // while the position arguments go as they are.
        for (size_t i = 0; i < args.size(); ++i)
            sqlArgs << (i == 0 && textArg ? asText(args[i]) : i == 0 && numberArg ? numeric(args[i]) : args[i].sql);
        DataType type = DataType::Text;
        // NVL, TRUNC and ROUND take their first argument's type, a typed number counting as
        // Number; UPPER, LOWER, TRIM, SUBSTR and two-argument TO_CHAR stay Text.
        if (is("NVL") || is("TRUNC") || is("ROUND"))
            type = args[0].numberLiteral ? DataType::Number : args[0].type;
        else if (is("LENGTH") || is("ABS") || is("TO_NUMBER"))
            type = DataType::Number;
        else if (is("TO_DATE"))
            type = DataType::DateTime;
        return Value{fn + QLatin1Char('(') + sqlArgs.join(QStringLiteral(", ")) + QLatin1Char(')'), type};
    }

    // Kept for the text quoted near errors.
    QString text_;
    std::vector<Token> tokens_;
    // Index of the next token in tokens_.
    size_t pos_ = 0;
    const std::vector<Column>& columns_;
    QStringList reserved_;
    QSet<QString> reservedKeys_;
    QHash<QString, const Column*> exact_;
    QHash<QString, int> folded_;
    QHash<QString, const Column*> foldedFirst_;
    // Named values bound so far, moved into the result by run.
    db::Params params_;
};

} // namespace

// Either returns the whole result or throws Refused, and columns must stay alive for the duration
// of the call.
Compiled compile(const QString& text, const std::vector<Column>& columns, const QStringList& reserved)
{
    return Parser(text, columns, reserved).run();
}

} // namespace norva::fw::filtercond
