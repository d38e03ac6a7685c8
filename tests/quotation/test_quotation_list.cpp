// The purchase-process list driven as a buyer does, from the module the host loaded: filters,
// progress colours, new and deleted processes, the web-portal link.
#include "framework/GridStyle.h"
#include "quotation/QuotationHarness.h"
#include "quotation/U_CotacaoCompra.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolTip>

#include <cmath>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;

namespace {

// The processes "year/number" of company 1 that the list should show for these codes, newest
// quotation first, opened between today - 30 days and today.
QStringList expected(const QString& codes)
{
    // The codes go into the IN list as they are written, so a code such as -1 that no situation
    // has gives no rows. string_agg over no rows is null, which comes back as empty text. The
    // order by quotation id descending matches the list's newest-first order, so the comparison
    // with the grid also checks the order.
    const QString v = sql(QStringLiteral(
        "select string_agg(p.ano_processo || '/' || p.numero_processo, ',' order by c.id_cotacao_compra desc)"
        "  from norva_mat.processo_compra p join norva_mat.cotacao_compra c using (ano_processo, numero_processo)"
        " where p.codigo_empresa = 1"
        "   and p.data_abertura between trunc(norva.sysdate()) - 30 and trunc(norva.sysdate())"
        "   and norva_mat.codigo_situacao_compra(p.ano_processo, p.numero_processo) in (%1)").arg(codes));
    // Splitting an empty QString by ',' gives a list holding one empty string, not an empty list.
    // That would never equal an empty grid column, so empty text is mapped to an empty list.
    return v.isEmpty() ? QStringList() : v.split(',');
}

// A process of company 1 opened `days` ago, with its quotation; returns "year/number".
QString newProcess(int daysAgo, const QString& description = QStringLiteral("PROCESSO DE TESTE"))
{
    // Numbered in the year it opened, as the screens number a new process.
    const QString year = sql(QStringLiteral("select extract(year from trunc(norva.sysdate()) - %1)").arg(daysAgo));
    // Each call takes a fresh value from the sequence, so repeated calls in one run never produce
    // the same year/number pair.
    const QString n = sql("select nextval('norva_mat.sq_numero_processo_compra')");
    // The chained arg calls fill the lowest free placeholder first. n fills %1, daysAgo fills %2,
    // and the two-argument arg fills %3 with the description and %4 with the year. With daysAgo
    // 30, data_abertura becomes the server's midnight minus 30 days. The description is quoted
    // without escaping, so callers pass text without apostrophes.
    sql(QStringLiteral("insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, descricao,"
                       " codigo_empresa, sequencial_local_entrega) values (%4, %1, trunc(norva.sysdate()) - %2, '%3', 1, 1)")
            .arg(n).arg(daysAgo).arg(description, year));
    // The quotation row is what joins the process into the list and into expected(), so a process
    // without one would not appear in either.
    sql(QStringLiteral("insert into norva_mat.cotacao_compra (ano_processo, numero_processo) values (%1, %2)").arg(year, n));
    return year + '/' + n;
}

// Expects the "year/number" form that newProcess returns. p[0] is the year and p[1] the number,
// and the quotation id comes back as text.
QString quotationOf(const QString& process)
{
    const QStringList p = process.split('/');
    return sql(QStringLiteral("select id_cotacao_compra from norva_mat.cotacao_compra where ano_processo = %1 and "
                              "numero_processo = %2").arg(p[0], p[1]));
}

// Every listed situation box is brought to the wanted state, and any box not named in checked ends
// unchecked. Only boxes in the wrong state are clicked. For example, going from the default (only
// Pendente) to {"ckbRecebidas"} clicks Pendente off and then Recebidas on.
void setChecks(QWidget* list, const QStringList& checked)
{
    for (const char* name : {"ckbPendente", "ckbLiberadoAprovacao", "ckbAprovado", "ckbReprovado",
                             "ckbAguardandoRecebimento", "ckbRecebidas", "ckbBaixadas"}) {
        // findWidget is assumed to find each of the seven boxes; the pointer is used without a
        // null check.
        auto* box = findWidget<QCheckBox>(QString::fromLatin1(name), list);
        if (box->isChecked() != checked.contains(QString::fromLatin1(name)))
            box->click(); // each click refreshes, as the buyer would see
    }
}

// Makes the window the active one, as a click on it would, so that its keys reach it.
bool activate(QWidget* w)
{
    // qWaitForWindowActive gives up after its default timeout and returns false, which callers
    // turn into an assertion failure.
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// Setting the current index on the DESCRICAO column makes the row the grid's current one. Returns
// false when the process is not listed, for example because it lies outside the period or the
// situation filter.
bool selectProcess(QTableView* grid, const QString& process)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (cell(grid, r, "PROCESSO_COMPRA").toString() == process) {
            grid->setCurrentIndex(grid->model()->index(r, column(grid, "DESCRICAO")));
            return true;
        }
    return false;
}

// The server's date, `days` from today.
QDate serverDay(int days = 0)
{
    // The date is read from the server's norva.sysdate(), which the norva.clock_offset setting
    // shifts. Periods and expected texts therefore follow the server's clock rather than the
    // machine running the test.
    return QDate::fromString(sql(QStringLiteral("select to_char(trunc(norva.sysdate()) + %1, 'YYYY-MM-DD')").arg(days)),
                             Qt::ISODate);
}

// Leaves a date field with Tab, answering the message box that a refusal opens; the texts of
// the boxes seen.
QStringList leaveWithTab(QLineEdit* field, bool refused)
{
    // An OK click is queued only when a refusal is expected. When nothing is queued, any box that
    // opens is recorded as unexpected and fails the check after the wait.
    ModalAnswerer answer;
    if (refused)
        answer.click("OK");
    QTest::keyClick(field, Qt::Key_Tab);
    (void)QTest::qWaitFor([&] { return answer.done() && !QApplication::activeModalWidget(); });
    // Lets events posted while focus moved out of the field be handled before the caller reads the
    // field and the grid.
    QApplication::processEvents();
    EXPECT_FALSE(answer.unexpected());
    QStringList texts;
    for (const auto& seen : answer.seen())
        texts << seen.text;
    return texts;
}

// Every test gets a freshly opened list and closes it at the end, so filter, period and selection
// changes never carry over to the next test.
class QuotationList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offset is reset before opening because a test that shifts the server clock and then
        // fails an assertion never reaches its own reset.
        sql("set norva.clock_offset = '0 seconds'");
        list = openList();
        ASSERT_TRUE(list);
        // All grid checks go through this view; SetUp stops the test if it is not found.
        grid = view(list, "DTVMaintable");
        ASSERT_TRUE(grid);
    }
    void TearDown() override { closeWindow(list); }

    QWidget* list = nullptr;
    QTableView* grid = nullptr;
};

TEST_F(QuotationList, opensOnPendingProcessesOfTheSessionCompanyInTheLast30Days)
{
    // The defaults checked here are company 01 and only the Pendente box ticked. Comparing with
    // expected("1") ties that box to situation code 1 and confirms the 30-day period.
    EXPECT_EQ(list->windowTitle(), "Compra de Suprimentos");
    EXPECT_TRUE(findWidget<QComboBox>("DBLookupComboBox1", list)->currentText().startsWith("(01) "));
    EXPECT_TRUE(findWidget<QCheckBox>("ckbPendente", list)->isChecked());
    const QStringList shown = columnValues(grid, "PROCESSO_COMPRA");
    EXPECT_EQ(shown, expected("1"));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(cell(grid, 0, "SITUACAO_COMPRA").toString(), "Pendente");
    grabToPng(list, "quotation/F_CotacaoCompra_pendentes.png");

    // ANO_ABERTURA is shown to the buyer. SITUACAO_COR_GRID holds the progress colour name, which
    // the colour test reads through the model even though the column is hidden.
    EXPECT_FALSE(grid->isColumnHidden(column(grid, "ANO_ABERTURA")));
    EXPECT_TRUE(grid->isColumnHidden(column(grid, "SITUACAO_COR_GRID")));
}

// The query may find no such process in the data. In that case the membership check for Recebidas
// is skipped, and only the code comparison runs.
TEST_F(QuotationList, situationBoxesSelectTheDerivedCodes)
{
    // A late delivery not received yet counts among "Recebidas".
    const QString late = sql("select p.ano_processo || '/' || p.numero_processo from norva_mat.processo_compra p"
                             " where p.codigo_empresa = 1 and norva_mat.codigo_situacao_compra(p.ano_processo, "
                             "p.numero_processo) = 6 and p.data_abertura >= trunc(norva.sysdate()) - 30 limit 1");
    // Each case pairs a set of ticked boxes with the situation codes the list must then show. For
    // example, Recebidas alone stands for codes 6, 7 and 8, and all seven boxes stand for 1
    // through 9. The empty set maps to -1, so expected() returns nothing for it.
    struct Case {
        QStringList boxes;
        QString codes;
    } cases[] = {
        {{}, "-1"},
        {{"ckbRecebidas"}, "6,7,8"},
        {{"ckbLiberadoAprovacao", "ckbBaixadas"}, "2,9"},
        {{"ckbAprovado", "ckbReprovado", "ckbAguardandoRecebimento"}, "3,4,5"},
        {{"ckbPendente", "ckbLiberadoAprovacao", "ckbAprovado", "ckbReprovado", "ckbAguardandoRecebimento",
          "ckbRecebidas", "ckbBaixadas"}, "1,2,3,4,5,6,7,8,9"},
    };
    // The cases run in order on the same window, so setChecks moves from the previous case's boxes
    // to the next case's boxes.
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.boxes.join(' ')));
        setChecks(list, c.boxes);
        EXPECT_EQ(columnValues(grid, "PROCESSO_COMPRA"), expected(c.codes));
        // Besides matching the empty expectation, with no box ticked the model itself must hold no
        // rows.
        if (c.boxes.isEmpty()) {
            EXPECT_EQ(grid->model()->rowCount(), 0);
        }
        if (c.codes == "6,7,8" && !late.isEmpty()) {
            EXPECT_TRUE(columnValues(grid, "PROCESSO_COMPRA").contains(late));
        }
    }
    grabToPng(list, "quotation/F_CotacaoCompra_todas.png");
}

// Processes opened yesterday, 30 days ago and 31 days ago mark both sides of the period's start.
// Day 30 must be listed and day 31 must not. B_Localiza is clicked because the rows were inserted
// after the list opened.
TEST_F(QuotationList, periodStartsThirtyDaysBeforeTheServerDate)
{
    const QString yesterday = newProcess(1);
    const QString day30 = newProcess(30);
    const QString day31 = newProcess(31);
    click(list, "B_Localiza");
    const QStringList shown = columnValues(grid, "PROCESSO_COMPRA");
    EXPECT_TRUE(shown.contains(yesterday));
    EXPECT_TRUE(shown.contains(day30));
    EXPECT_FALSE(shown.contains(day31));
}

// The steps build on each other. QTDE_GRID reads closed participants over all participants, so the
// sequence goes 0/0 red, 1/1 green, 1/2 amber with one still open, and 0/2 red again once every
// participant is reopened. In other words, red means none closed, green means all closed and amber
// means some closed.
TEST_F(QuotationList, progressColourAndContractFollowTheParticipants)
{
    const QString process = newProcess(0);
    const QString quotation = quotationOf(process);
    const QStringList suppliers =
        sql("select string_agg(codigo_fornecedor::text, ',' order by codigo_fornecedor) from "
            "(select codigo_fornecedor from norva_mat.fornecedor order by 1 limit 2) f").split(',');
    // Two distinct suppliers are needed, because the second participant must be a different
    // supplier from the first.
    ASSERT_EQ(suppliers.size(), 2);

    struct Case {
        const char* change; // statement run before the refresh
        const char* grid;
        const char* colour;
    } cases[] = {
        {"select %1", "0/0", "vermelho"},
        {"insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem, encerrada) "
         "values (%1, %2, 1, 1)", "1/1", "verde"},
        {"insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem, encerrada) "
         "values (%1, %3, 2, 0)", "1/2", "amarelo"},
        {"update norva_mat.cotacao_compra_fornecedor set encerrada = 0 where id_cotacao_compra = %1", "0/2", "vermelho"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        // replace is used instead of arg because each statement uses only some of %1, %2 and %3.
        // Chaining arg over a string without all three placeholders would not substitute them as
        // intended. The first case, "select %1", changes nothing and gives the empty starting
        // state.
        sql(QString::fromLatin1(c.change)
                .replace("%1", quotation)
                .replace("%2", suppliers[0])
                .replace("%3", suppliers[1]));
        // The first refresh loads the change so the process can be selected; the second refresh is
        // the one whose kept selection is checked.
        click(list, "B_Localiza");
        ASSERT_TRUE(selectProcess(grid, process));
        click(list, "B_Localiza");
        // The refresh keeps the process selected.
        const int row = currentRow(grid);
        ASSERT_GE(row, 0);
        EXPECT_EQ(cell(grid, row, "PROCESSO_COMPRA").toString(), process);
        EXPECT_EQ(cell(grid, row, "QTDE_GRID").toString(), c.grid);
        EXPECT_EQ(cell(grid, row, "SITUACAO_COR_GRID").toString(), c.colour);
        // No offered items: nothing lacks a contract.
        EXPECT_EQ(cell(grid, row, "CONTRATO").toInt(), 1);
    }
}

// The progress colours keep three distinct meanings and read at 3:1 or better on the odd,
// even and selected rows of the grid.
TEST(ProgressColour, readsOnEveryRowBackground)
{
    // Computes the sRGB relative luminance used by the WCAG contrast ratio: each channel is
    // linearised and then weighted. White gives 1.0 and black gives 0.0.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The ratio runs from 1 for equal colours up to 21 for black on white: (1 + 0.05) / (0 + 0.05)
    // = 21. The test requires at least 3.
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const auto& styles = fw::StyleRepository::main();
    // Styles 2, 3 and 11 of the main style repository supply the three row backgrounds the test is
    // named for.
    const QColor backgrounds[] = {styles.style(2).color, styles.style(3).color, styles.style(11).color};
    const QColor red = norva::quotation::corProgresso("vermelho");
    const QColor green = norva::quotation::corProgresso("verde");
    const QColor amber = norva::quotation::corProgresso("amarelo");
    EXPECT_TRUE(red != green && green != amber && red != amber);
    // Beyond being distinct, each colour must keep its hue. Red must lean red over green, green
    // must lean green over red, and amber must have both red and green above blue.
    EXPECT_GT(red.red(), red.green());
    EXPECT_GT(green.green(), green.red());
    EXPECT_GT(amber.red(), amber.blue());
    EXPECT_GT(amber.green(), amber.blue());
    for (const QColor& text : {red, green, amber})
        for (const QColor& back : backgrounds)
            EXPECT_GE(contrast(text, back), 3.0) << qPrintable(text.name()) << " on " << qPrintable(back.name());
}

// Ticking every box lists processes in all situations, so each rule is checked against every
// situation the data holds.
TEST_F(QuotationList, sendingOrdersIsAllowedOnlyPastApprovalAndHistoryOnlyWithRows)
{
    setChecks(list, {"ckbPendente", "ckbLiberadoAprovacao", "ckbAprovado", "ckbReprovado", "ckbAguardandoRecebimento",
                     "ckbRecebidas", "ckbBaixadas"});
    auto* enviar = findWidget<QAbstractButton>("b_EnviarOrdemCompra", list);
    auto* historico = findWidget<QAbstractButton>("b_HistoricoProrrogacao", list);
    EXPECT_EQ(historico->toolTip(), "Histórico de Prorrogação do processo selecionado");
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        grid->setCurrentIndex(grid->model()->index(r, column(grid, "DESCRICAO")));
        const QString s = cell(grid, r, "SITUACAO_COMPRA").toString();
        SCOPED_TRACE(qPrintable(s));
        // The permitido property carries the rule even though both buttons stay disabled. Sending
        // orders is refused only for Pendente, Liberado Aprovação and Reprovado.
        EXPECT_EQ(enviar->property("permitido").toBool(),
                  s != "Pendente" && s != "Liberado Aprovação" && s != "Reprovado");
        EXPECT_EQ(historico->property("permitido").toBool(), cell(grid, r, "EXISTE_HISTORICO").toInt() > 0);
        // Their screens are not part of this build.
        EXPECT_FALSE(enviar->isEnabled());
        EXPECT_FALSE(historico->isEnabled());
    }
}

// The list is reopened under a clock shifted back 400 days. Because that is longer than any year,
// the server year always differs from the machine's year. The ASSERT_NE confirms the shift took
// effect, so the year the new process takes shows which clock was used.
TEST_F(QuotationList, newProcessTakesTheServerYearTheDefaultPlaceAndItsQuotation)
{
    closeWindow(list);
    sql("set norva.clock_offset = '-400 days'");
    list = openList();
    grid = view(list, "DTVMaintable");
    const QString serverYear = sql("select to_char(norva.sysdate(), 'YYYY')");
    ASSERT_NE(serverYear, QString::number(QDate::currentDate().year()));

    ModalAnswerer answer;
    // then queues a handler for the next modal window, which is the editor. setText never emits
    // textEdited, because Qt raises that signal only for user edits. The signal is therefore
    // emitted by hand so the editor sees a change.
    answer.then([](QWidget* editor) {
        EXPECT_EQ(editor->windowTitle(), "Detalhes Compra de Suprimentos");
        auto* description = findWidget<QLineEdit>("DBEdit_Descricao", editor);
        description->setText("MATERIAL DE LIMPEZA - TESTE");
        Q_EMIT description->textEdited(description->text());
        EXPECT_EQ(findWidget<QLineEdit>("DBEdit_LocalEntrega", editor)->text(), "1");
        click(editor, "B_Grava");
        EXPECT_FALSE(editor->isVisible());
    });
    click(list, "B_Novo");
    ASSERT_TRUE(answer.done());
    EXPECT_FALSE(answer.unexpected());

    // This relies on the new process holding the highest process number in the table.
    const QString number = sql("select max(numero_processo) from norva_mat.processo_compra");
    // In PostgreSQL, || with a null operand yields null. An empty value in any of these columns
    // would therefore blank the whole text, so the comparison also proves none of them is null.
    // data_abertura must be the server's midnight, with no time of day.
    EXPECT_EQ(sql("select ano_processo || ' ' || situacao || ' ' || sequencial_local_entrega || ' ' || codigo_usuario "
                  "|| ' ' || codigo_empresa || ' ' || redespacho || ' ' || to_char(data_abertura, 'YYYY-MM-DD HH24:MI') "
                  "from norva_mat.processo_compra where numero_processo = " + number),
              serverYear + " D 1 COMPRADOR 1 0 " + sql("select to_char(trunc(norva.sysdate()), 'YYYY-MM-DD HH24:MI')"));
    // Saving a new process must also create exactly one quotation for it.
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra where numero_processo = " + number), "1");
    // The list shows the new process, selected, with its quotation.
    const int row = currentRow(grid);
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(grid, row, "PROCESSO_COMPRA").toString(), serverYear + "/" + number);
    // The new row's quotation id must be the one just created, not an empty or stale value.
    EXPECT_EQ(cell(grid, row, "ID_COTACAO_COMPRA").toString(), sql("select id_cotacao_compra from norva_mat.cotacao_compra "
                                                                    "where numero_processo = " + number));
    // Restores the server clock for the rest of this test; SetUp resets it again for the next one.
    sql("set norva.clock_offset = '0 seconds'");
}

// Two extra processes guarantee at least two rows, so the last row differs from the first. The
// list must neither jump to another row nor grow when the new record is abandoned.
TEST_F(QuotationList, escapeFromANewProcessKeepsTheSelectedRowAndAsksOnlyAfterAChange)
{
    newProcess(1, "PROCESSO A");
    newProcess(2, "PROCESSO B");
    click(list, "B_Localiza");
    const QString before = sql("select count(*) from norva_mat.processo_compra");
    // The typed pass must raise the save question. The untouched pass must close with no question
    // at all, and any question there is recorded as unexpected.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "untouched");
        const int last = grid->model()->rowCount() - 1;
        ASSERT_GE(last, 1);
        const QString process = cell(grid, last, "PROCESSO_COMPRA").toString();
        grid->setCurrentIndex(grid->model()->index(last, column(grid, "DESCRICAO")));
        // The grid's window must be active for the Insert key to open the editor as a buyer's key
        // press would.
        ASSERT_TRUE(activate(list));

        ModalAnswerer answer;
        answer.then([typed](QWidget* editor) {
            ASSERT_TRUE(activate(editor));
            auto* description = findWidget<QLineEdit>("DBEdit_Descricao", editor);
            if (typed) {
                description->setFocus();
                QTest::keyClicks(description, "MATERIAL");
            }
            // Escape goes to whatever has focus inside the editor, or to the editor itself when
            // nothing has focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : editor, Qt::Key_Escape);
            EXPECT_FALSE(editor->isVisible());
        });
        // This second handler is queued only for the typed pass. Answering No drops the typed text
        // without saving.
        if (typed)
            answer.then([](QWidget* question) {
                EXPECT_EQ(modalText(question), "Dados alterados. Deseja gravar o registro?");
                click(question, "No");
            });
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_TRUE(answer.done());
        EXPECT_FALSE(answer.unexpected()); // no "out of range" box, no question on an untouched record
        // F_Erro is the error dialog's object name, so no window opened during the pass may be an
        // error.
        for (const auto& seen : answer.seen())
            EXPECT_NE(seen.objectName, "F_Erro") << qPrintable(seen.text);
        QApplication::processEvents();
        EXPECT_EQ(grid->model()->rowCount(), last + 1);
        // Both the helper's current row and the view's own current index must still point at the
        // last row.
        EXPECT_EQ(currentRow(grid), last);
        EXPECT_EQ(grid->currentIndex().row(), last);
        EXPECT_EQ(cell(grid, last, "PROCESSO_COMPRA").toString(), process);
    }
    // Neither pass may have written a process.
    EXPECT_EQ(sql("select count(*) from norva_mat.processo_compra"), before);
}

TEST_F(QuotationList, periodFieldsTakeTypedDatesRefuseImpossibleOrInvertedOnesAndRefreshTheList)
{
    // A process opened 40 days ago lies outside the default period, so it only appears once the
    // start moves 45 days back.
    const QString old = newProcess(40, "PROCESSO DE 40 DIAS");
    auto* inicio = findWidget<QLineEdit>("cxDateEdit1", list);
    auto* fim = findWidget<QLineEdit>("cxDateEdit2", list);
    ASSERT_TRUE(inicio && fim);
    ASSERT_TRUE(activate(list));
    EXPECT_FALSE(columnValues(grid, "PROCESSO_COMPRA").contains(old));

    // Tab in and digits only: the whole date is replaced, and the list follows the new period.
    inicio->setFocus(Qt::TabFocusReason);
    // The digits are typed without separators, and the field shows them with slashes once left.
    QTest::keyClicks(inicio, serverDay(-45).toString("ddMMyyyy"));
    EXPECT_TRUE(leaveWithTab(inicio, false).isEmpty());
    EXPECT_EQ(inicio->text(), serverDay(-45).toString("dd/MM/yyyy"));
    EXPECT_TRUE(columnValues(grid, "PROCESSO_COMPRA").contains(old));

    // Ctrl+A and a date with slashes.
    fim->setFocus(Qt::MouseFocusReason);
    // Ctrl+A selects the whole text, so the typed date replaces it instead of being inserted into
    // it.
    QTest::keyClick(fim, Qt::Key_A, Qt::ControlModifier);
    // Day and month are typed without leading zeros; the field pads them on leaving.
    QTest::keyClicks(fim, serverDay(-1).toString("d/M/yyyy"));
    EXPECT_TRUE(leaveWithTab(fim, false).isEmpty());
    EXPECT_EQ(fim->text(), serverDay(-1).toString("dd/MM/yyyy"));

    // A click puts the caret where it was clicked; a digit typed there replaces that one.
    const QDate first(serverDay().year(), serverDay().month(), 1);
    fim->setText(first.toString("dd/MM/yyyy"));
    QPoint at;
    // Pixel columns are scanned left to right along the middle of the field for the first x that
    // maps to cursor position 1. at stays null if no such column exists.
    for (int x = 0; x < fim->width() && at.isNull(); ++x)
        if (fim->cursorPositionAt(QPoint(x, fim->height() / 2)) == 1)
            at = QPoint(x, fim->height() / 2);
    ASSERT_FALSE(at.isNull());
    QTest::mouseClick(fim, Qt::LeftButton, {}, at);
    EXPECT_EQ(fim->cursorPosition(), 1);
    QTest::keyClicks(fim, "2");
    EXPECT_EQ(fim->text(), first.addDays(1).toString("dd/MM/yyyy"));
    EXPECT_TRUE(leaveWithTab(fim, false).isEmpty());

    // An impossible date is refused with the date message and left as typed, never changed.
    const QStringList rows = columnValues(grid, "PROCESSO_COMPRA");
    inicio->setFocus(Qt::TabFocusReason);
    // Day 31 of month 02 of the current year cannot exist, because February never has 31 days.
    const QString impossible = "3102" + QString::number(serverDay().year());
    QTest::keyClicks(inicio, impossible);
    // The field keeps the typed digits and keeps focus. The window is activated again because the
    // message box had taken activation.
    EXPECT_EQ(leaveWithTab(inicio, true), QStringList{"Data Inválida!\n\rFormato válido : DD/MM/AAAA"});
    EXPECT_EQ(inicio->text(), impossible);
    EXPECT_EQ(list->focusWidget(), inicio);
    ASSERT_TRUE(activate(list));

    // A period that starts after it ends is refused the same way; the list stays as it was.
    QTest::keyClick(inicio, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(inicio, serverDay(5).toString("dd/MM/yyyy"));
    const QStringList seen = leaveWithTab(inicio, true);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith("Período inválido")) << qPrintable(seen[0]);
    // These are the rows captured before the impossible date; neither refusal may have refreshed
    // the list.
    EXPECT_EQ(columnValues(grid, "PROCESSO_COMPRA"), rows);
    QTest::keyClick(inicio, Qt::Key_A, Qt::ControlModifier);
    // Puts back a valid start so the window closes in a consistent state.
    QTest::keyClicks(inicio, serverDay(-45).toString("dd/MM/yyyy"));
    EXPECT_TRUE(leaveWithTab(inicio, false).isEmpty());
}

// With the period ending yesterday, a process opened today falls outside it. After saving, the end
// must move to today, and the status label must name both the process number and the new end.
TEST_F(QuotationList, aProcessSavedOutsideThePeriodIsShownWithThePeriodWidened)
{
    auto* fim = findWidget<QLineEdit>("cxDateEdit2", list);
    ASSERT_TRUE(activate(list));
    fim->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(fim, serverDay(-1).toString("ddMMyyyy"));
    EXPECT_TRUE(leaveWithTab(fim, false).isEmpty());

    ModalAnswerer answer;
    answer.then([](QWidget* editor) {
        auto* description = findWidget<QLineEdit>("DBEdit_Descricao", editor);
        description->setText("PROCESSO FORA DO PERIODO");
        Q_EMIT description->textEdited(description->text());
        click(editor, "B_Grava");
    });
    click(list, "B_Novo");
    ASSERT_TRUE(answer.done());
    const QString number = sql("select max(numero_processo) from norva_mat.processo_compra");
    EXPECT_EQ(sql("select descricao from norva_mat.processo_compra where numero_processo = " + number),
              "PROCESSO FORA DO PERIODO");
    const int row = currentRow(grid);
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(grid, row, "NUMERO_PROCESSO").toString(), number);
    EXPECT_EQ(fim->text(), serverDay().toString("dd/MM/yyyy"));
    const QString status = findWidget<QLabel>("lblStatus", list)->text();
    EXPECT_TRUE(status.contains(number) && status.contains(fim->text())) << qPrintable(status);
}

TEST_F(QuotationList, captionsFitTheirColumnsComeFromTheModelAndACutTextShowsWhole)
{
    const QString longText = "MATERIAL DE ESCRITORIO PARA AS UNIDADES DE PRODUCAO, EXPEDICAO E ALMOXARIFADO CENTRAL "
                             "COM ENTREGA PARCELADA AO LONGO DO TRIMESTRE";
    const QString process = newProcess(0, longText);
    click(list, "B_Localiza");
    ASSERT_TRUE(selectProcess(grid, process));
    QAbstractItemModel* m = grid->model();
    // Captions come from the model's header data, not from the column names.
    EXPECT_EQ(m->headerData(column(grid, "SEQUENCIAL_LOCAL_ENTREGA"), Qt::Horizontal).toString(), "Local Entrega");
    EXPECT_EQ(m->headerData(column(grid, "REDESPACHO"), Qt::Horizontal).toString(), "Redespacho");
    const QFontMetrics header = grid->horizontalHeader()->fontMetrics();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const QString caption = m->headerData(c, Qt::Horizontal).toString();
        // Each visible column must fit its caption plus 8 pixels of margin, measured with the
        // header's own font.
        EXPECT_GE(grid->columnWidth(c), header.horizontalAdvance(caption) + 8) << qPrintable(caption);
    }

    // The description is cut in its column: its tooltip is the whole text.
    const QModelIndex cut = m->index(currentRow(grid), column(grid, "DESCRICAO"));
    grid->scrollTo(cut);
    const QRect r = grid->visualRect(cut);
    ASSERT_LT(r.width(), grid->fontMetrics().horizontalAdvance(longText));
    QHelpEvent help(QEvent::ToolTip, r.center(), grid->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(grid->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), longText);
}

// The list, the filter dialog, the editor's header and the delivery-place search at the two
// screen sizes buyers use, written as pictures and checked for what a buyer reads in them.
TEST_F(QuotationList, screensAtTwoSizes)
{
    const QString process = newProcess(0, "PROCESSO PARA AS FIGURAS");
    click(list, "B_Localiza");
    // Both sizes run the same checks: list picture, filter dialog, editor header and
    // delivery-place search.
    for (const QSize size : {QSize(1024, 700), QSize(1440, 900)}) {
        SCOPED_TRACE(size.width());
        const QString suffix = QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height());
        list->resize(size);
        QApplication::processEvents();
        const QImage picture(grabToPng(list, "quotation/lista_" + suffix));
        EXPECT_EQ(picture.size(), size);
        EXPECT_GT(grid->model()->rowCount(), 0);

        ModalAnswerer filter;
        // The filter dialog must fit inside the list's width and close with Escape.
        filter.then([&](QWidget* dialog) {
            EXPECT_EQ(dialog->objectName(), "F_FiltroGlobal");
            const QImage shot(grabToPng(dialog, "quotation/filtro_" + suffix));
            EXPECT_FALSE(shot.isNull());
            EXPECT_LE(dialog->width(), size.width());
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog->isVisible());
        });
        click(list, "B_Filtro");
        EXPECT_TRUE(filter.done());

        ASSERT_TRUE(selectProcess(grid, process));
        ModalAnswerer editor;
        // The first modal is the editor opened by B_Altera. F3 on the delivery-place field opens
        // the search, which the second queued handler takes.
        editor.then([&](QWidget* window) {
            window->resize(size);
            QApplication::processEvents();
            QWidget* header = findWidget<QWidget>("pnlCabecalho", window);
            ASSERT_TRUE(header);
            const QImage shot(grabToPng(header, "quotation/cabecalho_" + suffix));
            EXPECT_EQ(shot.width(), header->width());
            auto* place = findWidget<QLineEdit>("DBEdit_LocalEntrega", window);
            place->setFocus();
            QTest::keyClick(place, Qt::Key_F3);
        });
        editor.then([&](QWidget* search) {
            QTableView* rows = view(search, "DBGrid1");
            ASSERT_TRUE(rows);
            QApplication::processEvents();
            grabToPng(search, "quotation/pesquisa_local_" + suffix);
            QStringList codes;
            for (int r = 0; r < rows->model()->rowCount(); ++r) {
                codes << rows->model()->index(r, 0).data().toString();
                const QModelIndex d = rows->model()->index(r, 1);
                EXPECT_LE(rows->fontMetrics().horizontalAdvance(d.data().toString()), rows->columnWidth(1))
                    << qPrintable(d.data().toString());
            }
            ASSERT_FALSE(codes.isEmpty());
            QStringList sorted = codes;
            // Codes are compared as numbers because a text sort would put "10" before "2".
            std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
            EXPECT_EQ(codes, sorted);
            QTest::keyClick(rows, Qt::Key_Escape);
        });
        click(list, "B_Altera");
        EXPECT_TRUE(editor.done());
        EXPECT_FALSE(editor.unexpected());
    }
}

// A delivery place of 999 makes the save fail. The queued answers follow the order the windows
// open: the editor, the error dialog during the save, then the question raised when B_Sair closes
// the editor with changes.
TEST_F(QuotationList, refusedSaveKeepsTheEditorOpenAndWritesNothing)
{
    const QString before = sql("select count(*) from norva_mat.processo_compra");
    bool stayedOpen = false;
    ModalAnswerer answer;
    answer.then([&](QWidget* editor) {
        auto* place = findWidget<QLineEdit>("DBEdit_LocalEntrega", editor);
        place->setText("999");
        Q_EMIT place->textEdited("999");
        click(editor, "B_Grava");
        stayedOpen = editor->isVisible();
        click(editor, "B_Sair");
    });
    answer.click("SpeedButton1"); // the error dialog
    answer.then([](QWidget* question) { click(question, "No"); }); // closing: drop the changes
    click(list, "B_Novo");
    EXPECT_TRUE(stayedOpen);
    // seen()[0] is the editor and seen()[1] is the error dialog opened by the save.
    ASSERT_GE(answer.seen().size(), 2u);
    EXPECT_EQ(answer.seen()[1].objectName, "F_Erro");
    EXPECT_EQ(sql("select count(*) from norva_mat.processo_compra"), before);
    // No process may be left without a quotation, so a refused save writes neither row.
    EXPECT_EQ(sql("select count(*) from norva_mat.processo_compra p where not exists (select 1 from "
                  "norva_mat.cotacao_compra c where c.ano_processo = p.ano_processo and c.numero_processo = p.numero_processo)"),
              "0");
}

// The process gets a linked request, one participant, a material, a payment condition and a
// history row. Deleting it must remove every one of these and set the request's process columns
// back to null.
TEST_F(QuotationList, deleteRemovesTheProcessWithEverythingHangingOnItAndFreesItsRequests)
{
    const QString process = newProcess(0, "PROCESSO A EXCLUIR");
    const QString number = process.section('/', 1);
    const QString quotation = quotationOf(process);
    const QString supplier = sql("select min(codigo_fornecedor) from norva_mat.fornecedor");
    // The smallest request of company 1 not yet tied to a process; the assertion stops the test if
    // the data has none.
    const QString request = sql("select min(numero_solicitacao) from norva_mat.solicitacao_compra where ano_processo is null "
                                "and codigo_empresa = 1");
    ASSERT_FALSE(request.isEmpty());
    sql("update norva_mat.solicitacao_compra set ano_processo = " + process.section('/', 0, 0) + ", numero_processo = " + number +
        " where numero_solicitacao = " + request);
    // returning makes sql give back the new participant's id, which the material and payment rows
    // then reference.
    const QString participant = sql(QStringLiteral("insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, "
                                                   "codigo_fornecedor, ordem) values (%1, %2, 1) returning id_cotacao_compra_fornecedor")
                                        .arg(quotation, supplier));
    sql("insert into norva_mat.cotacao_compra_material (id_cotacao_compra_fornecedor, codigo_material) select " +
        participant + ", codigo_material from norva_mat.solicitacao_compra where numero_solicitacao = " + request);
    sql("insert into norva_mat.cotacao_compra_forma_pagar (id_cotacao_compra_fornecedor, id_condicao_pagamento_compra) "
        "select " + participant + ", min(id_condicao_pagamento_compra) from norva_mat.condicao_pagamento_compra");
    // History rows are the database's own: the fixture writes one as the administrator.
    PGconn* admin = openRawConnection();
    // PQclear frees the result; whether the insert worked is checked by the count that follows.
    PQclear(PQexec(admin, ("insert into norva_mat.hist_alt_cotacao_compra (id_cotacao_compra, nome_campo, valor_anterior, "
                           "valor_atual) values (" + quotation + ", 'PRAZO_ENTREGA', '5', '10')").toUtf8().constData()));
    PQfinish(admin);
    ASSERT_EQ(sql("select count(*) from norva_mat.hist_alt_cotacao_compra where id_cotacao_compra = " + quotation), "1");
    click(list, "B_Localiza");
    ASSERT_TRUE(selectProcess(grid, process));

    ModalAnswerer answer;
    answer.click("Yes");
    click(list, "B_Exclui");
    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.seen()[0].text, "Deseja excluir registro?");

    EXPECT_EQ(sql("select count(*) from norva_mat.processo_compra where numero_processo = " + number), "0");
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra where id_cotacao_compra = " + quotation), "0");
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " + quotation), "0");
    EXPECT_EQ(sql("select count(*) from norva_mat.hist_alt_cotacao_compra where id_cotacao_compra = " + quotation), "0");
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra_material where id_cotacao_compra_fornecedor = " +
                  participant), "0");
    EXPECT_EQ(sql("select count(*) from norva_mat.solicitacao_compra where numero_solicitacao = " + request +
                  " and ano_processo is null and numero_processo is null"), "1");
    EXPECT_FALSE(columnValues(grid, "PROCESSO_COMPRA").contains(process));
}

// The test relies on the first process listed under Liberado Aprovação having purchase orders.
// Deleting it must show the refusal naming the process and leave both the row and the list
// unchanged.
TEST_F(QuotationList, processWithOrdersIsNotDeleted)
{
    setChecks(list, {"ckbLiberadoAprovacao"});
    ASSERT_GT(grid->model()->rowCount(), 0);
    grid->setCurrentIndex(grid->model()->index(0, column(grid, "DESCRICAO")));
    const QString process = cell(grid, 0, "PROCESSO_COMPRA").toString();
    ModalAnswerer answer;
    answer.click("OK");
    click(list, "B_Exclui");
    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.seen()[0].text, "O processo " + process + " possui ordens de compra e não pode ser excluído.");
    EXPECT_EQ(sql("select count(*) from norva_mat.processo_compra where ano_processo || '/' || numero_processo = '" +
                  process + "'"), "1");
    EXPECT_TRUE(columnValues(grid, "PROCESSO_COMPRA").contains(process));
}

// A one-shot web service on 127.0.0.1: answers every GET with the body and keeps the request.
class LinkService {
public:
    explicit LinkService(QByteArray body) : body_(std::move(body))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                request_ += s->readAll();
                if (!request_.contains("\r\n\r\n"))
                    return;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                         QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                s->disconnectFromHost();
            });
        });
    }
    // The URL ends in "id=" so that the caller appends the quotation id to it.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/cripto?id=").arg(server_.serverPort()); }
    const QByteArray& request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray body_;
    QByteArray request_;
};

// The invokable method is called by name on this thread, so an exception thrown inside it reaches
// this catch. It is returned as "error: " text that EXPECT_EQ can compare. On success the link is
// read from the URLcriptografado property.
QString callLink(QWidget* list, const QString& id)
{
    try {
        QMetaObject::invokeMethod(list, "LinkCotacaoWebFornecedor", Qt::DirectConnection, Q_ARG(QString, id));
    } catch (const std::exception& e) {
        return QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
    return list->property("URLcriptografado").toString();
}

// The service URLs are written through the administrator connection, and the portal user and
// password are given through the environment. Plain http must be refused before any request
// leaves. Once allowed, the link must be url_processo_web followed by the service's body without
// its quotes, and the request must carry Basic authentication and the Accept header.
TEST_F(QuotationList, webLinkSendsTheAccountOnlyWhereTheInstallationAllows)
{
    LinkService service("\"QWxhZGRpbj\"");
    PGconn* admin = openRawConnection();
    PQclear(PQexec(admin, ("update norva_mat.parametro_materiais set url_criptografia_cotacao = '" + service.url() +
                           "', url_processo_web = 'https://portal.example/cotacao?c=' where codigo_empresa = 1")
                              .toUtf8().constData()));
    PQfinish(admin);
    qputenv("NORVA_PORTAL_WEB_USUARIO", "portal");
    qputenv("NORVA_PORTAL_WEB_SENHA", "s3nha");

    // With NORVA_PORTAL_WEB_PERMITE_HTTP unset, the http service URL must be rejected without a
    // connection being made.
    qunsetenv("NORVA_PORTAL_WEB_PERMITE_HTTP");
    EXPECT_EQ(callLink(list, "42"), "error: Erro ao comunicar com o servidor referente ao Processo WEB!");
    EXPECT_TRUE(service.request().isEmpty()) << "the account went out over plain http";

    qputenv("NORVA_PORTAL_WEB_PERMITE_HTTP", "1");
    EXPECT_EQ(callLink(list, "42"), "https://portal.example/cotacao?c=QWxhZGRpbj");
    EXPECT_TRUE(service.request().startsWith("GET /cripto?id=42 HTTP/1.1\r\n")) << service.request().constData();
    EXPECT_TRUE(service.request().contains("Authorization: Basic " + QByteArray("portal:s3nha").toBase64()));
    EXPECT_TRUE(service.request().contains("Accept: text/html, */*"));

    // A service that cannot be reached leaves no link behind.
    admin = openRawConnection();
    // Port 1 on the local host has nothing listening, so the call fails. The link from the
    // previous call must then be cleared, not left behind.
    PQclear(PQexec(admin, "update norva_mat.parametro_materiais set url_criptografia_cotacao = 'http://127.0.0.1:1/x?id=' "
                          "where codigo_empresa = 1"));
    PQfinish(admin);
    EXPECT_EQ(callLink(list, "42"), "error: Erro ao comunicar com o servidor referente ao Processo WEB!");
    EXPECT_EQ(list->property("URLcriptografado").toString(), "");
    // Unset so later tests start with plain http refused.
    qunsetenv("NORVA_PORTAL_WEB_PERMITE_HTTP");
}

} // namespace

// QApplication must exist before any widget. startModule runs before the tests and stopModule
// after them, and the test result code is kept as the process exit status.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    startModule();
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}
