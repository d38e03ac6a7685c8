// The four module-wide search dialogs as a buyer uses them, on a real suite database as the
// suite user COMPRADOR: typed searches, case modes, operators, title-click ordering, the
// single-row choice, ROWID hiding, marks and the active/inactive switches.
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/CxGrid.h"
#include "framework/DBGrid.h"
#include "framework/Guard.h"
#include "framework/dialog_script.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace norva;
using test::DialogScript;

namespace {

// g_admin is a raw libpq connection that admin() uses to create, fill and clean the table. g_user
// is the COMPRADOR connection under role norva_user. g_db adopts it as "Data_Base", so the
// dialogs' queries run with that role's grants.
PGconn* g_admin = nullptr;
PGconn* g_user = nullptr;
db::Connection* g_db = nullptr;

// The aliases are quoted so their case survives. The dialogs' column combo shows "Nome", and
// codes() looks up "Codigo" by exactly these names.
const QString kSql = QStringLiteral("select codigo \"Codigo\", nome \"Nome\", valor \"Valor\", data \"Data\" "
                                    "from norva.teste_pesquisa order by codigo");

// Returns the first column of the first row as text. It returns an empty string for commands, for
// no rows and for null. A status other than command or tuples OK adds a non-fatal failure with the
// SQL and the server's message. The value is copied before PQclear frees the result.
QString admin(const QString& sql)
{
    PGresult* r = PQexec(g_admin, sql.toUtf8().constData());
    const auto st = PQresultStatus(r);
    QString value;
    if (st == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        value = QString::fromUtf8(PQgetvalue(r, 0, 0));
    const QString err = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        ADD_FAILURE() << qPrintable(sql) << ": " << qPrintable(err);
    return value;
}

// Reads every row by index through valueAt, without moving the current record. A closed query
// gives an empty list.
QList<int> codes(db::Query& q, const char* field = "Codigo")
{
    QList<int> out;
    if (!q.active())
        return out;
    const int col = q.fieldByName(field).index();
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, col).toInt();
    return out;
}

// Unlike codes(), there is no check that the query is active.
QStringList names(db::Query& q)
{
    QStringList out;
    const int col = q.fieldByName("Nome").index();
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, col).toString();
    return out;
}

// Looks a child up by object name. When it is missing, this records a non-fatal failure and
// returns nullptr.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void retype(QLineEdit* edit, const QString& text)
{
    // Clearing first makes keyClicks replace the text instead of appending to it. Typing key by
    // key fires the edit's change signals as a user would, and the B_Localiza test shows that
    // enabling the button depends on them.
    edit->clear();
    QTest::keyClicks(edit, text);
}

// As a mouse does it: a click, then the second press that makes it a double click.
void doubleClick(QWidget* viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

void clickTitle(QTableView* grid, int logical)
{
    QHeaderView* h = grid->horizontalHeader();
    // The click lands 4 pixels inside the section's left and top edges. sectionViewportPosition
    // gives that left edge in the header viewport's coordinates.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(logical) + 4, 4));
}

// Counts statement lines that begin with "WHERE " in capitals. A test uses it to show that
// repeated searches leave a single such line.
int whereLines(db::Query& q)
{
    int n = 0;
    for (const QString& line : q.sql())
        n += line.startsWith("WHERE ") ? 1 : 0;
    return n;
}

// One search of a column dialog: column, operator and text chosen, "&Pesquisar" clicked.
QList<int> columnSearch(fw::TF_PesquisaGlobal2& dlg, const char* column, const char* op, const QString& text)
{
    // Items are chosen by their text, which must match an entry of each combo.
    dlg.ComboBox1->setCurrentText(column);
    dlg.ComboBox2->setCurrentText(op);
    retype(dlg.Word_Search, text);
    dlg.B_Pesquisa->click();
    return codes(*dlg.Query);
}

// ---- TF_PesquisaGlobal --------------------------------------------------------------------

void prepareWordSearch(fw::TF_PesquisaGlobal& dlg)
{
    // The query is closed before its SQL is replaced. ResultField 2 makes Open return the Nome
    // column, while GetResults(1) still gives Codigo. With WordSearch the typed text reaches the
    // :WordSearch parameter, which a later test reads back as "%O%".
    dlg.Query->close();
    dlg.Query->setSql({"select codigo \"Codigo\", nome \"Nome\" from norva.teste_pesquisa ",
                       " where upper(nome) like :WordSearch", " order by codigo"});
    dlg.ResultField = 2;
    dlg.WordSearch = true;
}

// In capitals "ab" matches xABy and ab, codes 1 and 2. setRecNo(1) picks the second row, so Open
// returns its Nome, "ab", and GetResults(1) returns 2. The query is closed once Open returns.
TEST(PesquisaGlobal, wordSearchFindsTheWordsAndReturnsTheChosenRow)
{
    fw::TF_PesquisaGlobal dlg;
    prepareWordSearch(dlg);
    DialogScript script;
    script.on("F_PesquisaGlobal", [&](QWidget*) {
        EXPECT_TRUE(dlg.Word_Search->text().isEmpty());
        EXPECT_EQ(codes(*dlg.Query).size(), 5); // the empty edit matches every name
        retype(dlg.Word_Search, "ab");
        dlg.B_Pesquisa->click();
        EXPECT_EQ(codes(*dlg.Query), QList<int>({1, 2}));
        dlg.Query->setRecNo(1);
        dlg.B_OK->click();
    });
    EXPECT_EQ(dlg.Open(), QVariant("ab"));
    EXPECT_EQ(dlg.GetResults(1).toInt(), 2);
    EXPECT_FALSE(dlg.Query->active());

    // Keyboard only: words that begin the name, Enter in the edit searches, Enter in the grid
    // chooses; an apostrophe is a letter like any other.
    DialogScript keys;
    keys.on("F_PesquisaGlobal", [&](QWidget*) {
        // RadioButton2 switches to words that begin the name. "o'b" then matches only O'Brien,
        // code 3. Return in the edit searches and moves focus to the grid, and Return in the grid
        // chooses the row.
        dlg.RadioButton2->setChecked(true);
        dlg.Word_Search->setFocus();
        QTest::keyClicks(dlg.Word_Search, "o'b");
        QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
        EXPECT_EQ(codes(*dlg.Query), QList<int>{3});
        EXPECT_TRUE(dlg.DBGrid1->hasFocus());
        QTest::keyClick(dlg.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.Open(), QVariant("O'Brien"));
}

// "o" matches O'Brien, Tom OR Jerry and Outro. The first title click appends an ASC order by the
// quoted column name, and the second flips it to DESC. The parameter keeps "%O%", with the typed
// word in capitals between wildcards. Escape leaves Open returning null.
TEST(PesquisaGlobal, titleClicksOrderUpThenDownAndKeepTheWords)
{
    fw::TF_PesquisaGlobal dlg;
    prepareWordSearch(dlg);
    QStringList up, down;
    QString sqlUp, sqlDown, words;
    DialogScript script;
    script.on("F_PesquisaGlobal", [&](QWidget*) {
        retype(dlg.Word_Search, "o");
        dlg.B_Pesquisa->click();
        clickTitle(dlg.DBGrid1, 1);
        sqlUp = dlg.Query->sqlText();
        up = names(*dlg.Query);
        clickTitle(dlg.DBGrid1, 1);
        sqlDown = dlg.Query->sqlText();
        down = names(*dlg.Query);
        words = dlg.Query->paramByName("WordSearch").asString();
        QTest::keyClick(dlg.DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg.Open().isNull());
    EXPECT_EQ(up, QStringList({"O'Brien", "Outro", "Tom OR Jerry"}));
    EXPECT_EQ(down, QStringList({"Tom OR Jerry", "Outro", "O'Brien"}));
    EXPECT_TRUE(sqlUp.endsWith(" where upper(nome) like :WordSearch order by \"Nome\" ASC /* ORDER ASC */"))
        << qPrintable(sqlUp);
    EXPECT_TRUE(sqlDown.endsWith(" where upper(nome) like :WordSearch order by \"Nome\" DESC /* ORDER DESC */"))
        << qPrintable(sqlDown);
    EXPECT_EQ(words, "%O%");
}

// Two columns named x make an order by x ambiguous, so the server refuses it. The dialog must show
// "Erro no filtro!", which .ok() answers, and reopen the query with the statement it had before.
// Without WordSearch the search panel is hidden and Pesquisar1 is disabled.
TEST(PesquisaGlobal, aTitleClickTheServerRefusesPutsTheStatementBack)
{
    fw::TF_PesquisaGlobal dlg;
    dlg.Query->close();
    // Two columns of the same name: ordering by it is ambiguous.
    dlg.Query->setSql({"select codigo x, nome x from norva.teste_pesquisa order by 1"});
    dlg.WordSearch = false;
    const QStringList sql = dlg.Query->sql();
    bool reopened = false;
    DialogScript script;
    script
        .on("F_PesquisaGlobal",
            [&](QWidget*) {
                EXPECT_FALSE(dlg.Panel1->isVisible());
                EXPECT_FALSE(dlg.Pesquisar1->isEnabled());
                clickTitle(dlg.DBGrid1, 0);
                reopened = dlg.Query->active() && dlg.Query->sql() == sql;
                dlg.B_Cancela->click();
            })
        .ok();
    EXPECT_TRUE(dlg.Open().isNull());
    EXPECT_EQ(script.messages(), QStringList{"Erro no filtro!"});
    EXPECT_TRUE(reopened);
}

// A statement the server refuses makes Open throw db::DbError, in both dialog kinds, before any
// window appears. The script therefore sees nothing.
TEST(PesquisaGlobal, aStatementTheServerRefusesRaisesFromOpenWithNothingShown)
{
    fw::TF_PesquisaGlobal dlg;
    dlg.Query->setSql({"select nada from norva.nao_existe"});
    fw::TF_PesquisaGlobal2 dlg2;
    DialogScript script;
    EXPECT_THROW(dlg.Open(), db::DbError);
    EXPECT_THROW(dlg2.Open("select nada from norva.nao_existe", 1, 1, 1, fw::pgWordSearch), db::DbError);
    EXPECT_TRUE(script.seen().empty());
}

// The first case appends an order clause to a statement that has none. In the second, only the
// top-level WHERE and ORDER BY are rewritten: the WHERE comes back in lower case and ORDER BY 1 is
// replaced. Subquery text, the 'where' literal and the comment stay as they were. The third case
// flips an existing ASC title order to DESC.
TEST(PesquisaGlobal, orderedByTitleWorksOnTheTopLevelOnly)
{
    const QString q = "\"Nome\"";
    EXPECT_EQ(fw::OrderedByTitle("select a from t", q), "select a from t order by \"Nome\" ASC /* ORDER ASC */");
    // A subquery's WHERE and ORDER BY, a literal and a comment are not the statement's.
    EXPECT_EQ(fw::OrderedByTitle("select (select b from u where c = 'where' order by b) x from t /* where */ "
                                 "WHERE x > 1 ORDER BY 1",
                                 q),
              "select (select b from u where c = 'where' order by b) x from t /* where */  where x > 1 order by "
              "\"Nome\" ASC /* ORDER ASC */");
    EXPECT_TRUE(fw::OrderedByTitle("select a from t order by \"Nome\" ASC /* ORDER ASC */", q)
                    .endsWith("order by \"Nome\" DESC /* ORDER DESC */"));
}

// ---- TF_PesquisaGlobal2 -------------------------------------------------------------------

TEST(PesquisaGlobal2, containsInCapitalsFindsBothCasesAndTypedTextIsLiteral)
{
    fw::TF_PesquisaGlobal2 dlg;
    DialogScript script;
    script.on("F_PesquisaGlobal2", [&](QWidget*) {
        EXPECT_EQ(dlg.ComboBox2->currentText(), "Contendo");
        EXPECT_EQ(dlg.ComboBox1->currentText(), "Nome");
        EXPECT_TRUE(dlg.RadioMaiuscula->isChecked());
        EXPECT_TRUE(dlg.Word_Search->hasFocus());
        retype(dlg.Word_Search, "ab");
        dlg.B_Pesquisa->click();
        EXPECT_EQ(codes(*dlg.Query), QList<int>({1, 2}));
        retype(dlg.Word_Search, "o'brien");
        dlg.B_Pesquisa->click();
        EXPECT_EQ(codes(*dlg.Query), QList<int>{3});
        retype(dlg.Word_Search, "m OR J");
        dlg.B_Pesquisa->click();
        EXPECT_EQ(codes(*dlg.Query), QList<int>{4});
        EXPECT_EQ(whereLines(*dlg.Query), 1); // each search replaces the last one
        EXPECT_FALSE(dlg.Query->sqlText().contains("OR J"));
        dlg.B_OK->click();
    });
    EXPECT_EQ(dlg.Open(kSql, 2, 2, 1, fw::pgWordSearch), QVariant("Tom OR Jerry"));
    EXPECT_FALSE(dlg.Query->active());
}

// Numbers and dates are matched in their shown text. "/01/2024" finds the two January dates, codes
// 1 and 2. With RadioIdentico the operators compare numbers: nothing is below 9, because the
// smallest value is 10.50, and above 25 are 30 and 40. In that mode "O" begins O'Brien and Outro,
// while "o" begins nothing. With RadioMinuscula, "O" again finds 3 and 5.
TEST(PesquisaGlobal2, numbersAndDatesAreSearchedInTheirShownForm)
{
    fw::TF_PesquisaGlobal2 dlg;
    DialogScript script;
    script.on("F_PesquisaGlobal2", [&](QWidget*) {
        auto search = [&](const char* column, const char* op, const QString& text) {
            return columnSearch(dlg, column, op, text);
        };
        EXPECT_EQ(search("Data", "Contendo", "/01/2024"), QList<int>({1, 2}));
        EXPECT_EQ(search("Valor", "Finalizado", QString("0") + QLocale().decimalPoint() + "5"), QList<int>{1});
        dlg.RadioIdentico->setChecked(true);
        // As typed, a comparison reads the value as a number: 9 is less than 10.5.
        EXPECT_EQ(search("Valor", "<", "9"), QList<int>{});
        EXPECT_EQ(search("Valor", ">", "25"), QList<int>({3, 4}));
        EXPECT_EQ(search("Codigo", "=", "2"), QList<int>{2});
        EXPECT_EQ(search("Nome", "Iniciado", "O"), QList<int>({3, 5}));
        EXPECT_EQ(search("Nome", "Iniciado", "o"), QList<int>{});
        dlg.RadioMinuscula->setChecked(true);
        EXPECT_EQ(search("Nome", "Iniciado", "O"), QList<int>({3, 5}));
        dlg.B_Cancela->click();
    });
    EXPECT_TRUE(dlg.Open(kSql, 1, 2, 1, fw::pgWordSearch).isNull());
}

// Typed text is matched literally: a backslash, % and _ are characters like any other. A
// comparison on a number column reads the number as the user types it, and refuses text that
// is no number with the dialog's message, leaving the list as it was.
TEST(PesquisaGlobal2, typedTextIsLiteralAndNumbersAreReadAsTyped)
{
    // Adds rows 61 to 64 for this test. The delete at the end removes them (codigo > 60), so the
    // other tests still see five rows.
    admin("insert into norva.teste_pesquisa values (61, 'a\\b', 2.5, null, 1), (62, '50% off', 7, null, 1), "
          "(63, 'x_y', 2.25, null, 1), (64, 'xzy', 3, null, 1)");
    fw::TF_PesquisaGlobal2 dlg;
    DialogScript script;
    script
        .on("F_PesquisaGlobal2",
            [&](QWidget*) {
                auto search = [&](const char* column, const char* op, const QString& text) {
                    return columnSearch(dlg, column, op, text);
                };
                // "A\B" in capitals finds 'a\b'. "%" finds only "50% off", not every name. "X_"
                // begins x_y but not xzy. All three show that these characters are not LIKE
                // patterns.
                EXPECT_EQ(search("Nome", "Contendo", "A\\B"), QList<int>{61});
                EXPECT_EQ(search("Nome", "Contendo", "%"), QList<int>{62});
                EXPECT_EQ(search("Nome", "Iniciado", "X_"), QList<int>{63});
                dlg.RadioIdentico->setChecked(true);
                // The comma is read as the decimal point: "2,5" equals 2.5. With " 2,5 " the
                // spaces are ignored, and <= finds 2.5 and 2.25.
                EXPECT_EQ(search("Valor", "=", "2,5"), QList<int>{61});
                EXPECT_EQ(search("Valor", "<=", " 2,5 "), QList<int>({61, 63}));
                EXPECT_EQ(search("Codigo", "=", "61"), QList<int>{61});
                const QString before = dlg.Query->sqlText();
                // "dois" is not a number. The dialog shows "Número Inválido!" and keeps both the
                // previous result, code 61, and the previous statement.
                EXPECT_EQ(search("Valor", ">", "dois"), QList<int>{61}) << "the list stays as it was";
                EXPECT_EQ(dlg.Query->sqlText(), before);
                dlg.RadioMaiuscula->setChecked(true);
                // A numeric comparison matches 10.5, 20, 30, 40 and 7. A text comparison would put
                // "10.5" below "7".
                EXPECT_EQ(search("Valor", ">=", "7"), QList<int>({1, 2, 3, 4, 62})) << "numbers, not texts";
                dlg.B_Cancela->click();
            })
        .ok();
    EXPECT_TRUE(dlg.Open(kSql, 1, 2, 1, fw::pgWordSearch).isNull());
    EXPECT_EQ(script.messages(), QStringList{"Número Inválido!"});
    EXPECT_FALSE(script.unexpected());

    fw::TF_PesquisaGlobal words;
    prepareWordSearch(words);
    DialogScript wordScript;
    wordScript.on("F_PesquisaGlobal", [&](QWidget*) {
        // The word search of TF_PesquisaGlobal keeps the same rule: "a\b" finds only 61, and "_"
        // finds only x_y, not every name.
        retype(words.Word_Search, "a\\b");
        words.B_Pesquisa->click();
        EXPECT_EQ(codes(*words.Query), QList<int>{61});
        retype(words.Word_Search, "_");
        words.B_Pesquisa->click();
        EXPECT_EQ(codes(*words.Query), QList<int>{63});
        words.B_Cancela->click();
    });
    words.Open();
    admin("delete from norva.teste_pesquisa where codigo > 60");
}

// Two steps are queued, one for each Open. With pgSingle the search panel is hidden.
// Double-clicking the row at index 3 returns its code, 4. Cancel makes the second Open return
// null.
TEST(PesquisaGlobal2, theListAloneReturnsTheChosenValueAndCancelReturnsNull)
{
    fw::TF_PesquisaGlobal2 dlg;
    DialogScript script;
    script
        .on("F_PesquisaGlobal2",
            [&](QWidget*) {
                EXPECT_FALSE(dlg.Panel1->isVisible());
                EXPECT_FALSE(dlg.Pesquisar1->isEnabled());
                dlg.Query->setRecNo(3);
                doubleClick(dlg.DBGrid1->viewport(),
                            dlg.DBGrid1->visualRect(dlg.DBGrid1->model()->index(3, 0)).center());
            })
        .on("F_PesquisaGlobal2", [&](QWidget*) { dlg.B_Cancela->click(); });
    EXPECT_EQ(dlg.Open(kSql, 1, 1, 1, fw::pgSingle).toInt(), 4);
    EXPECT_TRUE(dlg.Open(kSql, 1, 1, 1, fw::pgSingle).isNull());
}

// ---- TF_PesquisaGlobal5 -------------------------------------------------------------------

TEST(PesquisaGlobal5, iniciadoFirstRowIdHiddenAndTheOnlyRowIsChosenAtOnce)
{
    fw::TF_PesquisaGlobal5 dlg;
    const QString sql = "select codigo rowid, codigo \"Codigo\", nome \"Nome\" from norva.teste_pesquisa";
    bool stayedOpen = false;
    DialogScript script;
    script.on("F_PesquisaGlobal5", [&](QWidget* w) {
        EXPECT_EQ(dlg.ComboBox2->currentText(), "Iniciado");
        EXPECT_EQ(dlg.ComboBox1->currentText(), "Nome");
        EXPECT_EQ(dlg.ComboBox1->findText("rowid", Qt::MatchFixedString), -1);
        EXPECT_TRUE(dlg.DBGrid1->isColumnHidden(0));
        EXPECT_FALSE(dlg.B_Localiza->isEnabled());
        retype(dlg.Word_Search, "o");
        EXPECT_TRUE(dlg.B_Localiza->isEnabled());
        dlg.B_Localiza->click();
        EXPECT_EQ(codes(*dlg.Query), QList<int>({3, 5}));
        EXPECT_TRUE(dlg.DBGrid1->isColumnHidden(0));
        stayedOpen = w->isVisible() && dlg.Query->recNo() == 0;
        retype(dlg.Word_Search, "ou");
        dlg.B_Localiza->click();
    });
    EXPECT_EQ(dlg.Open(sql, 2, 3, 1, fw::pgWordSearch, " Nome ").toInt(), 5);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(script.done());
}

// With the order field "Nome", the rows are compared with the same table ordered by nome on the
// server.
TEST(PesquisaGlobal5, orderFieldOrdersTheCallersRows)
{
    fw::TF_PesquisaGlobal5 dlg;
    QStringList order;
    DialogScript script;
    script.on("F_PesquisaGlobal5", [&](QWidget*) {
        EXPECT_FALSE(dlg.Panel1->isVisible());
        order = names(*dlg.Query);
        dlg.B_Cancela->click();
    });
    EXPECT_TRUE(dlg.Open(kSql, 1, 1, 1, fw::pgSingle, "Nome").isNull());
    // In the server's collation, whatever the machine's.
    db::Query byName;
    byName.setDatabaseName("Data_Base");
    byName.setSqlText("select nome \"Nome\" from norva.teste_pesquisa order by nome");
    byName.open();
    EXPECT_EQ(order, names(byName));
}

// ---- TF_PesquisaGlobal5Report -------------------------------------------------------------

const QString kAtivoSql = QStringLiteral(
    "select codigo \"Codigo\", nome \"Nome\", ativo \"ATIVO\" from norva.teste_pesquisa order by codigo");
// The '0' SEL column holds the marks. The ATIVO column makes the dialog show its active/inactive
// checks.
const QString kMarkSql = QStringLiteral(
    "select '0' SEL, codigo \"Codigo\", nome \"Nome\", ativo \"ATIVO\" from norva.teste_pesquisa order by codigo");

// Without marks, Open returns every column of the current row as text. For code 2 that is "2",
// "ab", "20" and "31/01/2024". Afterwards Sql is empty again and DefaultField is back to 2, ready
// for the next use.
TEST(PesquisaGlobal5Report, withoutMarksTheCurrentRowComesBackAsTextsAndTheSettingsAreReset)
{
    fw::TF_PesquisaGlobal5Report dlg;
    dlg.parametrosPesquisa.Sql = kSql;
    DialogScript script;
    script.on("F_PesquisaGlobal5Report", [&](QWidget*) {
        EXPECT_FALSE(dlg.pnlAtivo->isVisible());
        EXPECT_FALSE(dlg.pnlMultiplasSelecao->isVisible());
        EXPECT_EQ(dlg.ComboBox1->currentText(), "Nome");
        EXPECT_EQ(dlg.ComboBox2->currentText(), "Contendo");
        EXPECT_EQ(codes(*dlg.Query), QList<int>({1, 2, 3, 4, 5})); // the search on show
        dlg.Query->setRecNo(1);
        dlg.B_OK->click();
    });
    const std::optional<QStringList> result = dlg.Open();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, QStringList({"2", "ab", "20", "31/01/2024"}));
    EXPECT_TRUE(dlg.parametrosPesquisa.Sql.isEmpty());
    EXPECT_EQ(dlg.parametrosPesquisa.DefaultField.toInt(), 2);
}

// At first only active rows are listed, codes 1, 2 and 4. Selecting all keeps the current record.
// Inverting twice restores every mark, so OK returns all three codes.
TEST(PesquisaGlobal5Report, marksChooseTheResultColumnOfEveryMarkedRow)
{
    fw::TF_PesquisaGlobal5Report dlg;
    auto prepare = [&] {
        dlg.parametrosPesquisa.Sql = kMarkSql;
        dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
        dlg.parametrosPesquisa.ResultField = 1;
    };
    prepare();
    DialogScript all;
    all.on("F_PesquisaGlobal5Report", [&](QWidget*) {
        EXPECT_TRUE(dlg.pnlMultiplasSelecao->isVisible());
        EXPECT_TRUE(dlg.pnlAtivo->isVisible()); // the statement has ATIVO
        EXPECT_EQ(dlg.ComboBox1->findText("sel", Qt::MatchFixedString), -1);
        EXPECT_EQ(dlg.ComboBox1->findText("ATIVO"), -1);
        EXPECT_EQ(codes(*dlg.Query), QList<int>({1, 2, 4})); // "Ativos" only
        dlg.Query->setRecNo(1);
        dlg.btnSelecionarTodos->click();
        EXPECT_EQ(dlg.Query->recNo(), 1);
        dlg.btnInverterSelecao->click();
        dlg.btnInverterSelecao->click();
        dlg.B_OK->click();
    });
    EXPECT_EQ(dlg.Open().value_or(QStringList{"nothing"}), QStringList({"1", "2", "4"}));

    prepare();
    DialogScript one;
    one.on("F_PesquisaGlobal5Report", [&](QWidget*) {
        // After every mark is cleared, a double-click on the third listed row, code 4, returns
        // that code alone.
        dlg.btnSelecionarTodos->click();
        dlg.btnDesmarcarTodos->click();
        auto* view = dlg.DBGrid1DBTableView1;
        doubleClick(view->viewport(), view->visualRect(view->model()->index(2, 2)).center());
    });
    EXPECT_EQ(dlg.Open().value_or(QStringList{"nothing"}), QStringList{"4"});
}

// Active rows only gives codes 1, 2 and 4. Adding inactive rows gives all five, and inactive rows
// only gives 3 and 5. Clearing both checks is refused with the message and the list stays as it
// was. The colours come from OnCustomDrawCell: row 0 is focused, row 1 (code 2) is active and row
// 2 (code 3) is inactive.
TEST(PesquisaGlobal5Report, situationChecksFilterColourAndCannotBothBeCleared)
{
    fw::TF_PesquisaGlobal5Report dlg;
    dlg.parametrosPesquisa.Sql = kAtivoSql;
    QList<int> active, all, inactive;
    QColor focusedText, activeText, inactiveText;
    DialogScript script;
    script
        .on("F_PesquisaGlobal5Report",
            [&](QWidget* w) {
                EXPECT_TRUE(dlg.chkAtivos->isChecked());
                EXPECT_FALSE(dlg.chkInativos->isChecked());
                active = codes(*dlg.Query);
                QTest::mouseClick(dlg.chkInativos, Qt::LeftButton);
                all = codes(*dlg.Query);
                // Rows that are not active are drawn in red; the focused row white on navy.
                auto* view = dlg.DBGrid1DBTableView1;
                auto textOf = [&](int row) {
                    QStyleOptionViewItem o;
                    view->OnCustomDrawCell(row, view->Columns().at(1), o);
                    return o.palette.color(QPalette::Text);
                };
                dlg.Query->setRecNo(0);
                focusedText = textOf(0);
                activeText = textOf(1);
                inactiveText = textOf(2);
                EXPECT_FALSE(test::grabToPng(w, "pesquisa_global5_report.png").isEmpty());
                QTest::mouseClick(dlg.chkAtivos, Qt::LeftButton);
                inactive = codes(*dlg.Query);
                QTest::mouseClick(dlg.chkInativos, Qt::LeftButton);
                EXPECT_EQ(codes(*dlg.Query), inactive); // refused: the list stays
                dlg.B_Cancela->click();
            })
        .ok();
    EXPECT_FALSE(dlg.Open().has_value());
    EXPECT_EQ(active, QList<int>({1, 2, 4}));
    EXPECT_EQ(all, QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(inactive, QList<int>({3, 5}));
    EXPECT_EQ(script.messages(), QStringList{"Informe uma das situações, \"Ativo\" ou \"Inativo\" !"});
    EXPECT_EQ(focusedText, QColor(Qt::white));
    EXPECT_EQ(activeText, QColor(Qt::black));
    EXPECT_EQ(inactiveText, QColor(Qt::red));
}

// The checks are hidden, so inactive rows are searched too. Lowercase "jerry" finds only Tom OR
// Jerry. A single row with marks returns every column of that row, SEL and ATIVO included.
TEST(PesquisaGlobal5Report, aSearchWithOneRowChoosesItAtOnce)
{
    fw::TF_PesquisaGlobal5Report dlg;
    dlg.parametrosPesquisa.Sql = kMarkSql;
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    dlg.parametrosPesquisa.EscondeCheckAtivoInativo = true;
    DialogScript script;
    script.on("F_PesquisaGlobal5Report", [&](QWidget*) {
        EXPECT_FALSE(dlg.chkAtivos->isVisible());
        retype(dlg.Word_Search, "jerry");
        dlg.B_Localiza->click();
    });
    // One row with marks: every column of it.
    EXPECT_EQ(dlg.Open().value_or(QStringList{"nothing"}), QStringList({"0", "4", "Tom OR Jerry", "1"}));
}

// Each dialog is shown once, grabbed to a PNG and cancelled.
TEST(Pesquisa, pictures)
{
    fw::TF_PesquisaGlobal g;
    prepareWordSearch(g);
    DialogScript s1;
    s1.on("F_PesquisaGlobal", [&](QWidget* w) {
        EXPECT_FALSE(test::grabToPng(w, "pesquisa_global.png").isEmpty());
        g.B_Cancela->click();
    });
    g.Open();
    fw::TF_PesquisaGlobal2 g2;
    DialogScript s2;
    s2.on("F_PesquisaGlobal2", [&](QWidget* w) {
        EXPECT_FALSE(test::grabToPng(w, "pesquisa_global2.png").isEmpty());
        g2.B_Cancela->click();
    });
    g2.Open(kSql, 1, 2, 1, fw::pgWordSearch);
    fw::TF_PesquisaGlobal5 g5;
    DialogScript s5;
    s5.on("F_PesquisaGlobal5", [&](QWidget* w) {
        EXPECT_FALSE(test::grabToPng(w, "pesquisa_global5.png").isEmpty());
        g5.B_Cancela->click();
    });
    g5.Open(kSql, 1, 2, 1, fw::pgWordSearch, {});
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The table is created, filled and granted to norva_user on the admin connection before the
    // user connection opens. It is queried only through the COMPRADOR connection, under that
    // role's grants.
    g_admin = test::openRawConnection();
    admin("create table norva.teste_pesquisa (codigo integer primary key, nome varchar(60), valor numeric(12,2), "
          "data oracle.date, ativo integer)");
    admin("insert into norva.teste_pesquisa values "
          "(1, 'xABy', 10.50, '2024-01-05', 1), (2, 'ab', 20, '2024-01-31', 1), (3, 'O''Brien', 30, '2024-02-01', 0), "
          "(4, 'Tom OR Jerry', 40, '2024-02-15', 1), (5, 'Outro', null, null, 0)");
    admin("grant select on norva.teste_pesquisa to norva_user");

    g_user = test::openRawConnection("COMPRADOR");
    // Every later statement on this connection runs as norva_user.
    PQclear(PQexec(g_user, "set role norva_user"));
    g_db = new db::Connection;
    g_db->setDatabaseName("Data_Base");
    g_db->adopt(g_user);
    // An error a handler leaves unhandled fails the test instead of waiting in a message box.
    fw::setExceptionHandler([](QObject*, const std::exception& e) { ADD_FAILURE() << "unhandled: " << e.what(); });

    const int rc = RUN_ALL_TESTS();
    // g_db is deleted before the connection it adopted is finished.
    delete g_db;
    PQfinish(g_user);
    PQfinish(g_admin);
    return rc;
}
