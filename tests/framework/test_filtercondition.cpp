// The grammar of typed filter conditions: what it accepts is written back with every literal a
// bound parameter and every name a column of the statement; everything else is refused.
#include "framework/FilterCondition.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace norva;
using fw::filtercond::compile;
using fw::filtercond::Refused;

namespace {

// The columns a condition may name, each with its type. "Razão Social" checks a name outside
// ASCII, and "Tem \"aspas\"" checks a name holding double quotes, which the typed text must write
// doubled. Any other name is refused.
const std::vector<fw::filtercond::Column> kColumns = {
    {"CODIGO", db::DataType::Integer}, {"NOME", db::DataType::Text},         {"VALOR", db::DataType::Number},
    {"DATA", db::DataType::DateTime},  {"Razão Social", db::DataType::Text}, {"Tem \"aspas\"", db::DataType::Text},
};

// The rewritten text with each parameter shown as ?, and the parameters' values in order.
struct Shape {
    // The compiled text with each parameter marker replaced by ?, so the expected strings do not
    // depend on the generated names.
    QString sql;
    // Each parameter's value as a string, in the order of params; numbers compare in their string
    // form, such as "-1.5".
    QStringList values;
};

// Compiles against kColumns and normalises the result. A Refused thrown by compile is not caught
// here, so an accepted case that is refused fails its test with the exception.
Shape shapeOf(const QString& text)
{
    const fw::filtercond::Compiled c = compile(text, kColumns);
    Shape s;
    s.sql = c.sql;
    // Matches markers of the form colon, F, digits, underscore, lower-case hex and optional
    // trailing underscores. The hex part differs with the literal's value, as the naming test
    // shows.
    s.sql.replace(QRegularExpression(QStringLiteral(":F\\d+_[0-9a-f]+_*")), QStringLiteral("?"));
    for (int i = 0; i < c.params.count(); ++i)
        s.values << c.params.at(i).value().toString();
    return s;
}

// One accepted case: the typed condition, the expected normalised text and the expected values.
// Both strings are read as UTF-8 so the accented column name survives.
struct Accepted {
    const char* typed;
    const char* sql;
    QStringList values;
};

// Templated on the array length so a case list can be passed as a plain braced array without a
// separate count.
template <size_t N>
void expectAccepted(const Accepted (&cases)[N])
{
    for (const Accepted& c : cases) {
        // Tags every failure inside the loop with the typed condition, so the failing case can be
        // told apart from its neighbours.
        SCOPED_TRACE(c.typed);
        const Shape s = shapeOf(QString::fromUtf8(c.typed));
        EXPECT_EQ(s.sql, QString::fromUtf8(c.sql));
        EXPECT_EQ(s.values, c.values);
    }
}

// Shows the rewrites that keep meaning: '' inside a literal becomes one apostrophe in the value,
// lower-case nome resolves to "NOME", or and functions are upper-cased, != becomes <>, every LIKE
// gains ESCAPE '', and blank input yields empty text and no parameters.
TEST(FilterCondition, acceptedConditionsAreRewrittenWithBoundLiterals)
{
    const Accepted cases[] = {
        {"\"NOME\" = 'O''Brien'", "\"NOME\" = ?", {"O'Brien"}},
        {"nome LIKE '%OR%' or \"VALOR\" >= 10.5", "\"NOME\" LIKE ? ESCAPE '' OR \"VALOR\" >= ?", {"%OR%", "10.5"}},
        {"NOT (\"CODIGO\" IN (1, -2, 3)) AND \"VALOR\" != 0",
         "NOT (\"CODIGO\" IN (?, ?, ?)) AND \"VALOR\" <> ?",
         {"1", "-2", "3", "0"}},
        {"\"DATA\" BETWEEN TO_DATE('01/01/2024', 'DD-MM-YYYY') AND to_date('31/01/2024','DD-MM-YYYY')",
         "\"DATA\" BETWEEN TO_DATE(?, ?) AND TO_DATE(?, ?)",
         {"01/01/2024", "DD-MM-YYYY", "31/01/2024", "DD-MM-YYYY"}},
        {"\"DATA\" IS NOT NULL AND UPPER(TRIM(\"NOME\")) NOT LIKE '%; DROP%'",
         "\"DATA\" IS NOT NULL AND UPPER(TRIM(\"NOME\")) NOT LIKE ? ESCAPE ''",
         {"%; DROP%"}},
        {"SUBSTR(\"NOME\", 1, 2) = 'ab' AND NVL(\"VALOR\", 0) > 1 AND TRUNC(\"DATA\") <= TO_DATE('05/01/2024')",
         "SUBSTR(\"NOME\", ?, ?) = ? AND NVL(\"VALOR\", ?) > ? AND TRUNC(\"DATA\") <= TO_DATE(?)",
         {"1", "2", "ab", "0", "1", "05/01/2024"}},
        {"TO_CHAR(\"DATA\", 'YYYY') = '2024' AND \"Razão Social\" IS NULL",
         "TO_CHAR(\"DATA\", ?) = ? AND \"Razão Social\" IS NULL",
         {"YYYY", "2024"}},
        {"\"Tem \"\"aspas\"\"\" = 'x'", "\"Tem \"\"aspas\"\"\" = ?", {"x"}},
        {"  ", "", {}},
    };
    expectAccepted(cases);
}

// Each arithmetic step is parenthesised and each numeric operand is cast to NUMERIC. For example,
// "VALOR" * 2 + "CODIGO" / 4 > -1.5 becomes two bracketed products inside a bracketed sum, with 2
// and 4 cast and -1.5 bound bare. SYSDATE - 30 becomes 30 days as an interval, a non-text column
// in || is cast to text, and with ESCAPE '' the backslash in 'a\b%' stays in the value.
TEST(FilterCondition, arithmeticSysdateConcatenationAndPlainFunctionsAreAccepted)
{
    const Accepted cases[] = {
        {"\"DATA\" >= SYSDATE - 30", "\"DATA\" >= (SYSDATE - CAST(? AS NUMERIC) * INTERVAL '1 day')", {"30"}},
        {"\"VALOR\" * 2 + \"CODIGO\" / 4 > -1.5",
         "((\"VALOR\" * CAST(? AS NUMERIC)) + (\"CODIGO\" / CAST(? AS NUMERIC))) > ?",
         {"2", "4", "-1.5"}},
        {"\"VALOR\" - (\"CODIGO\" - 1) <> 0", "(\"VALOR\" - ((\"CODIGO\" - CAST(? AS NUMERIC)))) <> ?", {"1", "0"}},
        {"-\"VALOR\" < 0 AND (\"VALOR\" + 1) * 2 = 4",
         "(- \"VALOR\") < ? AND (((\"VALOR\" + CAST(? AS NUMERIC))) * CAST(? AS NUMERIC)) = ?",
         {"0", "1", "2", "4"}},
        {"\"NOME\" || '-' || \"CODIGO\" = 'a-1'", "((\"NOME\" || ?) || (\"CODIGO\")::text) = ?", {"-", "a-1"}},
        {"LENGTH(\"NOME\") > 3 AND ABS(\"VALOR\") <= ROUND(\"VALOR\", 2)",
         "LENGTH(\"NOME\") > ? AND ABS(\"VALOR\") <= ROUND(\"VALOR\", ?)", {"3", "2"}},
        {"TO_NUMBER(\"NOME\") = 1 AND TO_DATE(\"NOME\", 'DD/MM/YYYY') < SYSDATE AND TRUNC(SYSDATE) > \"DATA\"",
         "TO_NUMBER(\"NOME\") = ? AND TO_DATE(\"NOME\", ?) < SYSDATE AND TRUNC(SYSDATE) > \"DATA\"",
         {"1", "DD/MM/YYYY"}},
        {"(\"CODIGO\" = 1 OR \"CODIGO\" = 2) AND NOT (\"VALOR\" > 1)",
         "(\"CODIGO\" = ? OR \"CODIGO\" = ?) AND NOT (\"VALOR\" > ?)", {"1", "2", "1"}},
        {"\"NOME\" LIKE 'a\\b%'", "\"NOME\" LIKE ? ESCAPE ''", {"a\\b%"}},
    };
    expectAccepted(cases);
}

// Long criteria (a list pasted into an IN, or many values joined by OR) are parsed in one pass;
// one with more values than a statement can bind is refused with a message.
TEST(FilterCondition, longCriteriaAreParsedAndTooManyValuesRefused)
{
    // Builds 16000 equality terms for OR and 16000 values for IN. One statement of either kind
    // stays under the binding limit.
    QStringList ors;
    QStringList in;
    for (int i = 0; i < 16000; ++i) {
        ors << QStringLiteral("\"CODIGO\" = %1").arg(i);
        in << QString::number(i);
    }
    const auto big = compile(ors.join(" OR "), kColumns);
    EXPECT_EQ(big.params.count(), 16000);
    // The last parameter must also be found by its name, not just counted.
    EXPECT_TRUE(big.params.find(big.params.at(15999).name()));

    // Grows the IN list to 70000 values, past the limit that the refusal message names.
    for (int i = 16000; i < 70000; ++i)
        in << QString::number(i);
    try {
        // The third argument names a parameter the surrounding statement already uses, as in the
        // naming test.
        compile("\"CODIGO\" IN (" + in.join(',') + ")", kColumns, {"codigo_empresa"});
        ADD_FAILURE() << "accepted";
    } catch (const Refused& r) {
        EXPECT_TRUE(r.message().contains("valores demais")) << r.message().toStdString();
        EXPECT_TRUE(r.message().contains("65534")) << r.message().toStdString();
    }
    in = in.mid(0, 65534);
    EXPECT_EQ(compile("\"CODIGO\" IN (" + in.join(',') + ")", kColumns, {"codigo_empresa"}).params.count(), 65534);
}

// Two forms of the number-to-text conversion are accepted for LIKE. Only the start of the text is
// checked.
TEST(FilterCondition, numbersAndDatesAreComparedInTheirShownFormWhereTextIsExpected)
{
    // LIKE and the text functions on a number or a date read its shown form, as Oracle
    // converted it; PostgreSQL would refuse them on the bare column.
    EXPECT_TRUE(shapeOf("\"VALOR\" LIKE '%5%'").sql.startsWith("trim_scale((\"VALOR\")::numeric)::text") ||
                shapeOf("\"VALOR\" LIKE '%5%'").sql.startsWith("replace(trim_scale"));
    EXPECT_TRUE(shapeOf("UPPER(\"DATA\") LIKE '%/01/%'").sql.startsWith("UPPER(CASE WHEN \"DATA\""));
    EXPECT_EQ(shapeOf("\"CODIGO\" LIKE '1%'").sql, "(\"CODIGO\")::text LIKE ? ESCAPE ''");
    // TO_CHAR of an integer column with no format collapses to a plain text cast.
    EXPECT_EQ(shapeOf("TO_CHAR(\"CODIGO\") = '1'").sql, "(\"CODIGO\")::text = ?");
}

TEST(FilterCondition, parameterNamesFollowTheLiteralsAndAvoidTheStatementsOwn)
{
    const auto a = compile("\"NOME\" = 'ab'", kColumns);
    const auto same = compile("\"NOME\"='ab'", kColumns);
    const auto changed = compile("\"NOME\" = 'xy'", kColumns);
    // Only the spacing differs here, and the output text is the same.
    EXPECT_EQ(a.sql, same.sql);    // nothing changed: the list need not reopen
    EXPECT_NE(a.sql, changed.sql); // another value: the text differs, the list reopens
    const QString name = a.params.at(0).name();
    const auto avoiding = compile("\"NOME\" = 'ab'", kColumns, {name});
    // Compared ignoring case, so the new name differs from the avoided one even in a
    // case-insensitive lookup.
    EXPECT_NE(avoiding.params.at(0).name().compare(name, Qt::CaseInsensitive), 0);
    // The marker in the text is a colon followed by the parameter's name.
    EXPECT_TRUE(avoiding.sql.contains(QLatin1Char(':') + avoiding.params.at(0).name()));
}

TEST(FilterCondition, hostileConditionsAreRefused)
{
    const char* hostile[] = {
        // stacked statements and comments
        "\"NOME\" = 'a'; DELETE FROM norva.teste_alvo",
        "\"NOME\" = 'a' -- e o resto",
        "\"NOME\" = 'a' /* comentario */",
        "\"NOME\" = 'a' UNION SELECT usename FROM pg_user",
        // subqueries and functions outside the list
        "\"NOME\" IN (SELECT usename FROM pg_user)",
        "EXISTS (SELECT 1 FROM norva.teste_alvo)",
        "pg_sleep(10) IS NULL",
        "\"NOME\" = chr(65)",
        "lower(\"NOME\") = lower(version())",
        "CAST(\"NOME\" AS text) = 'a'",
        "\"NOME\" = current_user",
        // other tables' columns and unknown columns
        "teste_alvo.id = 1",
        "\"X\".\"NOME\" = 'a'",
        "\"OUTRA\" = 1",
        "\"nome\" = 'a' AND \"Razao Social\" = 'b'",
        // operators and markers outside the grammar
        "\"NOME\" = :p",
        "\"NOME\"::text = 'a'",
        "\"NOME\" | 'x' = 'ax'",
        "\"VALOR\" % 2 = 1",
        "(\"VALOR\" = 1) + 1 > 2",
        "\"VALOR\" + (\"CODIGO\" = 1) > 2",
        "NOT \"VALOR\"",
        "\"VALOR\" AND \"CODIGO\" = 1",
        "SYSDATE() > \"DATA\"",
        "greatest(\"VALOR\", 1) > 2",
        "\"NOME\" LIKE 'a' ESCAPE '!'",
        "\"NOME\" = $$a$$",
        "\"NOME\" = E'\\x41'",
        "\"NOME\" = 'a' OR",
        "1 = 1) OR (1 = 1",
        // unfinished quotes
        "\"NOME\" = 'sem fim",
        "\"NOME = 'a'",
    };
    for (const char* text : hostile) {
        SCOPED_TRACE(text);
        // EXPECT_THROW checks the exception type, so throwing any type other than Refused also
        // fails.
        EXPECT_THROW(compile(QString::fromUtf8(text), kColumns), Refused);
    }
    // Deep nesting is refused, not a crash.
    const QString deep = QString(1000, QLatin1Char('(')) + "\"NOME\" = 'a'" + QString(1000, QLatin1Char(')'));
    EXPECT_THROW(compile(deep, kColumns), Refused);
}

TEST(FilterCondition, refusalsSayWhatWasWrong)
{
    // Returns an empty string when nothing is refused, so the contains checks below then fail.
    auto messageOf = [](const char* text) {
        try {
            compile(QString::fromUtf8(text), kColumns);
        } catch (const Refused& r) {
            return r.message();
        }
        return QString();
    };
    EXPECT_TRUE(messageOf("\"OUTRA\" = 1").contains("\"OUTRA\""));
    EXPECT_TRUE(messageOf("pg_sleep(1) IS NULL").contains("pg_sleep"));
    EXPECT_TRUE(messageOf("\"NOME\" = 'a'; select 1").contains("Ponto e vírgula"));
    EXPECT_TRUE(messageOf("\"NOME\" = 'a' -- x").contains("Comentários"));
}

} // namespace

int main(int argc, char** argv)
{
    // The application object exists before any test runs and lives until RUN_ALL_TESTS returns.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
