#include "framework/FilterCondition.h"

#include <QCryptographicHash>
#include <QLocale>

#include <optional>

namespace norva::fw::filtercond {

using db::DataType;

QString quoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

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

QString displayTextSql(const QString& e, DataType type)
{
    switch (type) {
    case DataType::Integer:
    case DataType::Boolean:
        return QStringLiteral("(%1)::text").arg(e);
    case DataType::Number: {
        // The grids write the shortest decimal with the locale's sign and no thousands groups.
        const QString text = QStringLiteral("trim_scale((%1)::numeric)::text").arg(e);
        if (QLocale().decimalPoint() == QLatin1String(","))
            return QStringLiteral("replace(%1, '.', ',')").arg(text);
        return text;
    }
    case DataType::Date:
        return QStringLiteral("to_char(%1, 'DD/MM/YYYY')").arg(e);
    case DataType::DateTime:
        return QStringLiteral("CASE WHEN %1 = date_trunc('day', %1) THEN to_char(%1, 'DD/MM/YYYY') "
                              "ELSE to_char(%1, 'DD/MM/YYYY HH24:MI:SS') END")
            .arg(e);
    default:
        return e;
    }
}

namespace {

enum class Tok { End, Word, Quoted, String, Number, Compare, LParen, RParen, Comma, Minus };

struct Token {
    Tok kind = Tok::End;
    QString text; // words as typed, quoted names and strings without their quotes
    int pos = 0;
};

constexpr int kMaxDepth = 64;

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
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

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
        } else if (c == QLatin1Char('-')) {
            t.kind = Tok::Minus;
            t.text = c;
            ++i;
        } else {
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

struct Value {
    QString sql;
    DataType type = DataType::Text;
};

class Parser {
public:
    Parser(const QString& text, const std::vector<Column>& columns, const QStringList& reserved)
        : text_(text)
        , tokens_(tokenize(text))
        , columns_(columns)
        , reserved_(reserved)
    {
    }

    Compiled run()
    {
        Compiled out;
        if (peek().kind == Tok::End)
            return out;
        out.sql = condition(0);
        if (peek().kind != Tok::End)
            refuseNear(text_, peek().pos);
        out.params = std::move(params_);
        return out;
    }

private:
    const Token& peek(int ahead = 0) const
    {
        const size_t i = std::min(pos_ + size_t(ahead), tokens_.size() - 1);
        return tokens_[i];
    }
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
    bool acceptComma()
    {
        if (peek().kind != Tok::Comma)
            return false;
        ++pos_;
        return true;
    }
    void expect(Tok kind)
    {
        if (peek().kind != kind)
            refuseNear(text_, peek().pos);
        ++pos_;
    }
    void enter(int depth) const
    {
        if (depth > kMaxDepth)
            refuse(QStringLiteral("Critério com parênteses demais."));
    }

    QString condition(int depth)
    {
        enter(depth);
        QString out = disjunct(depth);
        while (acceptWord("OR"))
            out += QStringLiteral(" OR ") + disjunct(depth);
        return out;
    }

    QString disjunct(int depth)
    {
        QString out = negation(depth);
        while (acceptWord("AND"))
            out += QStringLiteral(" AND ") + negation(depth);
        return out;
    }

    QString negation(int depth)
    {
        enter(depth);
        if (acceptWord("NOT"))
            return QStringLiteral("NOT ") + negation(depth + 1);
        if (peek().kind == Tok::LParen) {
            ++pos_;
            const QString inner = condition(depth + 1);
            expect(Tok::RParen);
            return QLatin1Char('(') + inner + QLatin1Char(')');
        }
        return predicate(depth);
    }

    QString predicate(int depth)
    {
        const Value left = value(depth + 1);
        const Token& t = peek();
        if (t.kind == Tok::Compare) {
            ++pos_;
            const Value right = value(depth + 1);
            return left.sql + QLatin1Char(' ') + t.text + QLatin1Char(' ') + right.sql;
        }
        if (acceptWord("IS")) {
            const bool negated = acceptWord("NOT");
            if (!acceptWord("NULL"))
                refuseNear(text_, peek().pos);
            return left.sql + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        }
        const bool negated = acceptWord("NOT");
        const QString no = negated ? QStringLiteral(" NOT") : QString();
        if (acceptWord("LIKE")) {
            const Value pattern = value(depth + 1);
            return asText(left) + no + QStringLiteral(" LIKE ") + asText(pattern);
        }
        if (acceptWord("BETWEEN")) {
            const Value low = value(depth + 1);
            if (!acceptWord("AND"))
                refuseNear(text_, peek().pos);
            const Value high = value(depth + 1);
            return left.sql + no + QStringLiteral(" BETWEEN ") + low.sql + QStringLiteral(" AND ") + high.sql;
        }
        if (acceptWord("IN")) {
            expect(Tok::LParen);
            QStringList items;
            do {
                const std::optional<Value> lit = literal();
                if (!lit)
                    refuse(QStringLiteral("A lista de IN aceita apenas valores: %1").arg(near(text_, peek().pos)));
                items << lit->sql;
            } while (acceptComma());
            expect(Tok::RParen);
            return left.sql + no + QStringLiteral(" IN (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (peek().kind == Tok::End)
            refuseNear(text_, peek().pos);
        refuse(QStringLiteral("Esperado um operador de comparação perto de: %1").arg(near(text_, peek().pos)));
    }

    static QString asText(const Value& v) { return displayTextSql(v.sql, v.type); }

    QString bind(const QString& value)
    {
        // Position plus a digest of the value: a changed literal changes the text (see header).
        const QByteArray digest =
            QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
        QString name = QStringLiteral("F%1_%2").arg(params_.count() + 1).arg(QString::fromLatin1(digest));
        while (reserved_.contains(name, Qt::CaseInsensitive))
            name += QLatin1Char('_');
        params_[name].setAsString(value);
        return QLatin1Char(':') + name;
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
            return Value{bind(t.text), DataType::Number};
        }
        if (t.kind == Tok::Minus && peek(1).kind == Tok::Number) {
            const QString digits = peek(1).text;
            pos_ += 2;
            return Value{bind(QLatin1Char('-') + digits), DataType::Number};
        }
        if (isWord(t, "TO_DATE") && peek(1).kind == Tok::LParen) {
            pos_ += 2;
            QStringList args;
            do {
                const Token a = take();
                if (a.kind != Tok::String)
                    refuse(QStringLiteral("TO_DATE aceita apenas textos entre apóstrofos: %1").arg(near(text_, a.pos)));
                args << bind(a.text);
            } while (args.size() < 2 && acceptComma());
            expect(Tok::RParen);
            return Value{QStringLiteral("TO_DATE(") + args.join(QStringLiteral(", ")) + QLatin1Char(')'),
                         DataType::DateTime};
        }
        return std::nullopt;
    }

    const Column* column(const QString& name, bool quoted) const
    {
        for (const Column& c : columns_)
            if (c.name == name)
                return &c;
        const Column* found = nullptr;
        for (const Column& c : columns_) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                if (found && quoted)
                    return nullptr; // two columns differ only by case: the quoted name must be exact
                found = found ? found : &c;
            }
        }
        return found;
    }

    Value value(int depth)
    {
        enter(depth);
        if (std::optional<Value> lit = literal())
            return *lit;
        const Token t = take();
        if (t.kind == Tok::Quoted || (t.kind == Tok::Word && peek().kind != Tok::LParen)) {
            const Column* c = column(t.text, t.kind == Tok::Quoted);
            if (!c)
                refuse(QStringLiteral("O campo %1 não pertence à consulta.").arg(
                    t.kind == Tok::Quoted ? quoteIdentifier(t.text) : t.text));
            return Value{quoteIdentifier(c->name), c->type};
        }
        if (t.kind == Tok::Word)
            return function(t, depth);
        refuseNear(text_, t.pos);
    }

    Value function(const Token& name, int depth)
    {
        const QString fn = name.text.toUpper();
        struct Arity {
            const char* name;
            int min, max;
        };
        static const Arity known[] = {{"UPPER", 1, 1}, {"LOWER", 1, 1}, {"TRIM", 1, 1},   {"SUBSTR", 2, 3},
                                      {"NVL", 2, 2},   {"TRUNC", 1, 2}, {"TO_CHAR", 1, 2}};
        const Arity* a = nullptr;
        for (const Arity& k : known)
            if (fn == QLatin1String(k.name))
                a = &k;
        if (!a)
            refuse(QStringLiteral("Função não permitida no critério: %1").arg(name.text));
        expect(Tok::LParen);
        std::vector<Value> args;
        do {
            args.push_back(value(depth + 1));
        } while (int(args.size()) < a->max && acceptComma());
        if (int(args.size()) < a->min)
            refuse(QStringLiteral("Faltam argumentos em %1.").arg(fn));
        expect(Tok::RParen);

        if (fn == QLatin1String("TO_CHAR") && args.size() == 1)
            return Value{asText(args[0]), DataType::Text};
        QStringList sqlArgs;
        for (size_t i = 0; i < args.size(); ++i) {
            // The text functions read numbers and dates in their shown form, as Oracle did.
            const bool textArg = i == 0 && (fn == QLatin1String("UPPER") || fn == QLatin1String("LOWER") ||
                                            fn == QLatin1String("TRIM") || fn == QLatin1String("SUBSTR"));
            sqlArgs << (textArg ? asText(args[i]) : args[i].sql);
        }
        DataType type = DataType::Text;
        if (fn == QLatin1String("NVL") || fn == QLatin1String("TRUNC"))
            type = args[0].type;
        return Value{fn + QLatin1Char('(') + sqlArgs.join(QStringLiteral(", ")) + QLatin1Char(')'), type};
    }

    QString text_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    const std::vector<Column>& columns_;
    QStringList reserved_;
    db::Params params_;
};

} // namespace

Compiled compile(const QString& text, const std::vector<Column>& columns, const QStringList& reserved)
{
    return Parser(text, columns, reserved).run();
}

} // namespace norva::fw::filtercond
