// The participants' panels of the quotation editor, driven as a buyer drives them: offer headers
// typed and totalled, offers closed and reopened, participants added and removed, attachments,
// and the refusals once another buyer moved the process on. Each test works on a process of its
// own, made from free requests of company 1.
#include "quotation/QuotationHarness.h"
#include "db/Query.h"
#include "support/DesktopCatcher.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <thread>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;

namespace {

// The error a statement of the buyer's session raises; empty when it succeeds.
QString sqlError(const QString& text)
{
    // Sends the text through libpq on the buyer's host connection, so any check the database makes
    // for that session's user applies to it, as it does to the editor's own statements.
    PGresult* r = PQexec(hostConnection(), text.toUtf8().constData());
    // Only a fatal error yields text. A statement that returns rows or a command that succeeds
    // gives an empty string, so callers test it with isEmpty or contains.
    const QString e = PQresultStatus(r) == PGRES_FATAL_ERROR ? QString::fromUtf8(PQresultErrorMessage(r)) : QString();
    // The message is copied into the QString on the line above before PQclear frees the result it
    // points into.
    PQclear(r);
    return e;
}


// Fixture shared by every test below: SetUp opens the process list and builds a fresh process of
// two materials, and the fields ano, numero, cotacao and material keep that process's keys for the
// helpers. A test that replaces the process, as the fifty-participant one does, overwrites these
// fields itself and searches the list again.
class ParticipantPanels : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the list window with an editor closed and a
    // process that no other test touches.
    void SetUp() override
    {
        // Sets the session's clock offset to zero seconds, so that every trunc(norva.sysdate()) in
        // the statements below means today's date for this session.
        sql("set norva.clock_offset = '0 seconds'");
        // ASSERT_TRUE stops SetUp at once when no list window came back, so no test body runs
        // against a missing window.
        list = openList();
        ASSERT_TRUE(list);
        // The list's main grid, kept in the grid field.
        grid = view(list, "DTVMaintable");
        // Widens what the list shows before the process made in newProcess is searched for.
        showEverySituation(list);
        // Earlier offers still valid would decide how suppliers enter: none is, unless a test
        // makes one.
        adminSql("update norva_mat.cotacao_compra_fornecedor set data_validade = trunc(norva.sysdate()) - 1 where "
                 "data_validade >= trunc(norva.sysdate())");
        // Two materials is what the counts below rely on: two participants give four item rows,
        // and removing a request leaves two requests linked to the process.
        newProcess(2);
    }
    // The editor is closed inside each edit call, so only the list is left to close here.
    void TearDown() override { closeWindow(list); }

    // A process of company 1 with its quotation and free requests of `materials` materials.
    void newProcess(int materials)
    {
        // newProcessRow gives the year, number and quotation id together, and std::tie unpacks
        // them into the three fields.
        std::tie(ano, numero, cotacao) = newProcessRow(QStringLiteral("PAINEIS"));
        // Links free requests of company 1 to the process, one per material: for each material it
        // takes the lowest request number that has no process yet, orders those by number and
        // keeps the first `materials`. With materials = 2 it links two requests of two different
        // materials.
        sql(QStringLiteral("update norva_mat.solicitacao_compra set ano_processo = %1, numero_processo = %2 where "
                           "numero_solicitacao in (select min(numero_solicitacao) from norva_mat.solicitacao_compra where "
                           "ano_processo is null and codigo_empresa = 1 group by codigo_material order by 1 limit %3)")
                .arg(ano, numero)
                .arg(materials));
        // The lowest material code of the process. addSuppliers uses it by default, and the
        // contract test prices it.
        material = sql("select min(codigo_material) from norva_mat.solicitacao_compra where ano_processo = " + ano +
                       " and numero_processo = " + numero);
        // Searches the list again now that the process and its requests exist.
        click(list, "B_Localiza");
    }
    // Key in the form year/number, which editProcess takes to open the process.
    QString process() const { return ano + "/" + numero; }

    // Suppliers with no offer valid today and no contract, so they enter with the defaults.
    QStringList plainSuppliers(int n)
    {
        // Comma-joined codes of up to n active suppliers, in code order, with no offer valid today
        // and no contract. SetUp has already expired every offer valid today, so the first
        // condition only excludes offers a test makes itself. If fewer suppliers qualify, the list
        // is shorter than n.
        return sql(QStringLiteral(
                       "select string_agg(codigo_fornecedor::text, ',') from (select f.codigo_fornecedor from "
                       "norva_mat.fornecedor f where f.situacao = 'A' and not exists (select 1 from "
                       "norva_mat.cotacao_compra_fornecedor cf where cf.codigo_fornecedor = f.codigo_fornecedor and "
                       "cf.data_validade >= trunc(norva.sysdate())) and not exists (select 1 from "
                       "norva_mat.contrato_fornecedor k where k.codigo_fornecedor = f.codigo_fornecedor) order by 1 limit %1) x")
                       .arg(n))
            .split(',');
    }

    // Reads one column of the participant at position `ordem` in this quotation. The column text
    // is pasted into the select as given, so callers also pass casts, concatenations or count(*).
    QString participant(int ordem, const char* column)
    {
        return sql(QStringLiteral("select %1 from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = %2 and "
                                  "ordem = %3")
                       .arg(QString::fromLatin1(column), cotacao)
                       .arg(ordem));
    }

    // Opens the process in the editor; `work` runs while it is shown, then it is closed. `more`
    // answers the windows the work opens. Returns every modal window seen.
    std::vector<ModalAnswerer::Seen> edit(std::function<void(QWidget*)> work, std::function<void(ModalAnswerer&)> more = {})
    {
        // Forwards to the harness with the list window and this process's key. The first entry of
        // the result is the editor itself, so a message raised by the work is seen[1].
        return editProcess(list, process(), std::move(work), std::move(more));
    }

    // Adds participants the way the participants' dialog does.
    void addSuppliers(const QStringList& suppliers, const QString& forMaterial = {})
    {
        // All suppliers are added in one editor session. Each InsereFornecedor call passes the
        // material and supplier codes as doubles, the types its Q_ARGs declare.
        // Qt::DirectConnection runs each call synchronously, so every insert has finished before
        // the editor is closed.
        edit([&](QWidget* editor) {
            for (const QString& s : suppliers)
                QMetaObject::invokeMethod(editor, "InsereFornecedor", Qt::DirectConnection,
                                          Q_ARG(double, (forMaterial.isEmpty() ? material : forMaterial).toDouble()),
                                          Q_ARG(double, s.toDouble()));
        });
    }

    // Items of participant `ordem` worth `total`, spread over its materials.
    void priceItems(int ordem, double total)
    {
        // The participant's row id, found first so the update below can reach its item rows.
        const QString id = participant(ordem, "id_cotacao_compra_fornecedor");
        // Spreads the total evenly over the participant's items. With two materials and a total of
        // 200, each item's valor_total becomes 100. A total of 0 sets every item to zero, which
        // the "items all 0" case needs.
        sql(QStringLiteral("update norva_mat.cotacao_compra_material cm set valor_total = %1 / (select count(*) from "
                           "norva_mat.cotacao_compra_material x where x.id_cotacao_compra_fornecedor = %2) where "
                           "cm.id_cotacao_compra_fornecedor = %2")
                .arg(total)
                .arg(id));
    }

    // One participant with prices and terms, ready to be closed.
    void closableParticipant()
    {
        // With a single supplier, it is the participant at ordem 1.
        addSuppliers(plainSuppliers(1));
        priceItems(1, 50);
        // The lowest condition that belongs to no particular supplier, so any participant may use
        // it.
        const QString condition = sql("select min(id_condicao_pagamento_compra) from norva_mat.condicao_pagamento_compra "
                                      "where codigo_fornecedor is null");
        // Sets the condition and a lead time of 7 on every participant of this quotation. Here
        // there is only one.
        sql("update norva_mat.cotacao_compra_fornecedor set id_condicao_pagamento_compra = " + condition +
            ", prazo_entrega = 7 where id_cotacao_compra = " + cotacao);
    }

    // Set in SetUp, closed in TearDown.
    QWidget* list = nullptr;
    QTableView* grid = nullptr;
    // Year, number and quotation id of the process under test, plus the material code read in
    // newProcess. Every SQL helper pastes these into its statements.
    QString ano, numero, cotacao, material;
};

// Types as a user would: the focus goes to the edit first, so that focusOn afterwards makes it the
// edit being left. setText does not emit textEdited, so the signal is emitted by hand to let the
// editor's typing handlers run.
void type(QWidget* editor, const QString& name, const QString& text)
{
    auto* e = findWidget<QLineEdit>(name, editor);
    // Inside a void helper, ASSERT_TRUE only returns from type. The name is streamed into the
    // failure message to say which edit is missing.
    ASSERT_TRUE(e) << qPrintable(name);
    e->setFocus();
    e->setText(text);
    Q_EMIT e->textEdited(text);
}

// Moving the focus away is what triggers the leave handling of the edit typed in, such as a
// currency lookup or a header save. processEvents delivers the focus events before the caller
// checks the result.
void focusOn(QWidget* editor, const QString& name)
{
    findWidget<QWidget>(name, editor)->setFocus();
    QApplication::processEvents();
}

// A number shown with the Brazilian separators.
double shown(QWidget* editor, const QString& name)
{
    // Drops the thousands dots and turns the decimal comma into a point, so "1.234,56" reads as
    // 1234.56.
    QString t = findWidget<QLabel>(name, editor)->text();
    t.remove('.').replace(',', '.');
    return t.toDouble();
}

// Traces the header total over items of 200. A 10 % discount gives 180, and sender's freight of 15
// gives 195. Receiver's freight clears the freight, giving 180. The condition's 5 % gives 190, and
// 5 as an amount gives 195. Those last values, with receiver's freight, are what gets stored when
// the editor closes.
TEST_F(ParticipantPanels, offerTotalFollowsFreightDiscountAndConditionAndIsStoredOnClose)
{
    addSuppliers(plainSuppliers(1));
    priceItems(1, 200);
    // A new condition with a 5 discount. Its returned id is what the stored header must point to
    // at the end.
    const QString condition = sql("insert into norva_mat.condicao_pagamento_compra (descricao, desconto) values "
                                  "('COND CINCO', 5) returning id_condicao_pagamento_compra");
    edit([&](QWidget* editor) {
        // Typed with the default discount type. The 180 checked later shows that the default is a
        // rate.
        type(editor, "edtDesconto_1", "10");
        // Sender's freight, the "F" button, is what makes the freight value editable.
        findWidget<QRadioButton>("rdgFretePorConta_1_F", editor)->click();
        EXPECT_TRUE(findWidget<QWidget>("edtValorFrete_1", editor)->isEnabled());
        // Leaving for the observation edit recalculates the total from the discount and freight
        // just typed.
        type(editor, "edtValorFrete_1", "15");
        focusOn(editor, "edtObservacao_1");
        EXPECT_DOUBLE_EQ(shown(editor, "txtValorTotal_1"), 195); // 200 - 10% + 15

        // The currency typed is looked up on leaving its edit.
        type(editor, "edtMoeda_1", "2");
        focusOn(editor, "edtObservacao_1");
        // The label must show the description that norva_fin.indice holds for code 2.
        EXPECT_EQ(findWidget<QLabel>("txtMoeda_1", editor)->text(),
                  sql("select descricao from norva_fin.indice where codigo_indice = 2"));
        // Sets the currency back to 1 before the freight and condition steps.
        type(editor, "edtMoeda_1", "1");
        focusOn(editor, "edtObservacao_1");

        // Receiver's freight, the "R" button, empties and disables the freight value, so the total
        // drops back to 200 less 10 %.
        findWidget<QRadioButton>("rdgFretePorConta_1_R", editor)->click();
        EXPECT_EQ(findWidget<QLineEdit>("edtValorFrete_1", editor)->text().toDouble(), 0);
        EXPECT_FALSE(findWidget<QWidget>("edtValorFrete_1", editor)->isEnabled());
        EXPECT_DOUBLE_EQ(shown(editor, "txtValorTotal_1"), 180);

        // Choosing the condition replaces the typed discount of 10 with the condition's 5, as a
        // rate. 5 % of 200 off gives the 190 checked below.
        choose(editor, "cmbPrazoPagamento_1", "COND CINCO");
        EXPECT_EQ(findWidget<QComboBox>("edtTipoDesconto_1", editor)->currentText(), "%");
        EXPECT_DOUBLE_EQ(shown(editor, "txtValorTotal_1"), 190); // 5 % of 200 off

        // The same 5, now as an amount, takes 5 off the 200.
        choose(editor, "edtTipoDesconto_1", "$");
        EXPECT_DOUBLE_EQ(shown(editor, "txtValorTotal_1"), 195); // 5 off
        // Nothing is stored while the panel is being typed in.
        EXPECT_EQ(participant(1, "desconto::numeric(9,2)"), "0.00");
    });
    // Closing the editor saved the header typed.
    EXPECT_EQ(participant(1, "desconto::numeric(9,2) || tipo_desconto || tipo_frete || valor_frete::numeric(9,2) || ' ' || "
                             "valor_total || ' ' || id_condicao_pagamento_compra"),
              "5.00VR0.00 195.00 " + condition);
}

// F3 on the currency and the delivery place edits opens the global search window. The row picked
// there fills the description label, and the code picked is stored when the editor closes.
TEST_F(ParticipantPanels, f3SearchesTheCurrencyAndTheDeliveryPlace)
{
    addSuppliers(plainSuppliers(1));
    // The highest codes are used, so the rows picked in the search are found by code.
    const QString currency = sql("select max(codigo_indice) from norva_fin.indice");
    const QString place = sql("select max(sequencial_local_entrega) from norva_mat.local_entrega");
    // Builds an answer for the search window that selects the row whose Código cell equals `code`.
    // If several rows match, the last one stays current.
    auto pick = [](const QString& code) {
        return [code](QWidget* search) {
            QTableView* g = view(search, "DBGrid1");
            ASSERT_TRUE(g) << qPrintable(search->objectName());
            for (int r = 0; r < g->model()->rowCount(); ++r)
                if (cell(g, r, "Código").toString() == code)
                    g->setCurrentIndex(g->model()->index(r, 0));
            // OK closes the search with the current row chosen.
            click(search, "B_OK");
        };
    };
    // One search per opening: the editor coming back after a search is not a window to answer.
    struct Case {
        const char* edit;
        const char* shown;
        QString code;
        QString expected;
    } cases[] = {
        {"edtMoeda_1", "txtMoeda_1", currency, sql("select descricao from norva_fin.indice where codigo_indice = " + currency)},
        {"edtLocalEntrega_1", "txtLocalEntrega_1", place,
         sql("select descricao_local from norva_mat.local_entrega where sequencial_local_entrega = " + place)},
    };
    // Each case opens the editor on its own, so each run sees exactly one search.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        const auto seen = edit([&](QWidget* editor) {
            auto* e = findWidget<QLineEdit>(c.edit, editor);
            e->setFocus();
            // The key press opens the search as a modal window, which the answerer handles before
            // keyClick returns. The label is therefore already filled when it is checked.
            QTest::keyClick(e, Qt::Key_F3);
            EXPECT_EQ(findWidget<QLabel>(c.shown, editor)->text(), c.expected);
        }, [&](ModalAnswerer& a) { a.then(pick(c.code)); });
        // seen[1] is the first modal window after the editor itself.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[1].objectName, "F_PesquisaGlobal2");
    }
    // Both picks were stored by the two separate editor sessions.
    EXPECT_EQ(participant(1, "codigo_moeda || ' ' || sequencial_local_entrega"), currency + " " + place);
}

// Each case leaves out one requirement, and the close button then shows that case's message and
// leaves the offer open. With everything given, the offer closes, and a second click reopens it.
TEST_F(ParticipantPanels, closingChecksTermsPricesAndValidityAndReopens)
{
    addSuppliers(plainSuppliers(1));
    const QString condition = sql("select min(id_condicao_pagamento_compra) from norva_mat.condicao_pagamento_compra "
                                  "where codigo_fornecedor is null");
    struct Case {
        const char* what;
        double items;
        // "cond" stands for the condition read above, and "null" is pasted into the SQL as is.
        const char* conditionId;
        int leadTime;
        // An SQL expression pasted into the update, or null for no validity date.
        const char* validity;
        const char* message;
    } cases[] = {
        {"no condition", 100, "null", 10, "null", "É necessário informar os Prazos! "},
        {"lead time 0", 100, "cond", 0, "null", "É necessário informar os Prazos! "},
        {"items all 0", 0, "cond", 10, "null", "É necessário digitar os valores dos materiais !"},
        {"validity yesterday", 100, "cond", 10, "trunc(norva.sysdate()) - 1",
         "A Data de Validade deve ser maior ou igual a data atual! "},
    };
    // The cases run one after another on the same participant. Each one rewrites the items and the
    // header before opening the editor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third case prices every item at 0. The other cases price the items at 100 in all.
        priceItems(1, c.items);
        sql(QStringLiteral("update norva_mat.cotacao_compra_fornecedor set id_condicao_pagamento_compra = %1, prazo_entrega = "
                           "%2, data_validade = %3 where id_cotacao_compra = %4")
                .arg(QString::fromLatin1(c.conditionId) == "cond" ? condition : QString::fromLatin1(c.conditionId))
                .arg(c.leadTime)
                .arg(QString::fromLatin1(c.validity), cotacao));
        // OK answers the message the close raises.
        const auto seen = edit([](QWidget* editor) { click(editor, "btnEncerrarCotacao_1"); },
                               [](ModalAnswerer& a) { a.click("OK"); });
        // Exactly the editor and the one message, so no other refusal came before this one.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].text, c.message);
        // The refused close left the offer open.
        EXPECT_EQ(participant(1, "encerrada"), "0");
    }

    // Everything given: it closes, and reopens.
    sql("update norva_mat.cotacao_compra_fornecedor set data_validade = trunc(norva.sysdate()) + 5 where id_cotacao_compra = " +
        cotacao);
    // Condition and lead time of 10 are still those of the last case, and the validity is now five
    // days ahead, so nothing is missing.
    priceItems(1, 80);
    edit([](QWidget* editor) {
        click(editor, "btnEncerrarCotacao_1");
        // The same button now offers to undo the close.
        EXPECT_EQ(findWidget<QAbstractButton>("btnEncerrarCotacao_1", editor)->text(), "Desfazer Encerramento Cotação");
        EXPECT_EQ(findWidget<QWidget>("pnlFornecedor_1", editor)->property("situacao").toString(), "Cotação encerrada");
        // Every participant closed: winners may be determined, requests no longer change.
        EXPECT_TRUE(findWidget<QWidget>("b_vencedor", editor)->property("permitido").toBool());
        EXPECT_FALSE(findWidget<QWidget>("b_ExcluiSolicitacao", editor)->isEnabled());
    });
    // Closing also stored the total of the items, 80.00, since the header gives no discount or
    // freight.
    EXPECT_EQ(participant(1, "encerrada || ' ' || valor_total"), "1 80.00");
    // A second click on the same button reopens the offer, with no message to answer.
    edit([](QWidget* editor) { click(editor, "btnEncerrarCotacao_1"); });
    EXPECT_EQ(participant(1, "encerrada"), "0");
}

// The map converts the totals exactly when the stored currencies are more than one: a header
// save refused after a currency change leaves the map's switch as the stored currencies set it,
// the save that goes through turns it.
TEST_F(ParticipantPanels, aRefusedCurrencyChangeLeavesTheMapConvertingAsStored)
{
    // Two participants, with items of 100 and 90.
    addSuppliers(plainSuppliers(2));
    priceItems(1, 100);
    priceItems(2, 90);
    // A currency other than 1.
    const QString other = sql("select min(codigo_indice) from norva_fin.indice where codigo_indice <> 1");
    // Every participant is stored in currency 1, so the map starts out not converting.
    sql("update norva_mat.cotacao_compra_fornecedor set codigo_moeda = 1 where id_cotacao_compra = " + cotacao);
    QString afterRefusal, afterSave;
    const auto seen = edit(
        [&](QWidget* editor) {
            // The map's statement, as the editor holds it (the library's own class, same layout).
            QObject* found = editor->findChild<QObject*>(QStringLiteral("Q_Material"));
            ASSERT_TRUE(found);
            auto* mapa = static_cast<norva::db::Query*>(found);
            // Reads the map's converter parameter at the moment of the call, so the two calls
            // below see its state after each save.
            auto converter = [mapa] { return mapa->paramByName(QStringLiteral("converter")).asString(); };
            // Another buyer determines winners meanwhile: the header change is refused.
            adminSql("update norva_mat.cotacao_compra_material set vencedor = 1 where id_cotacao_compra_fornecedor = " +
                     participant(2, "id_cotacao_compra_fornecedor"));
            // Changing participant 1's currency and leaving for panel 2 attempts the save, which
            // is refused. OK answers the message, and the stored currencies are still all 1, hence
            // "N".
            type(editor, "edtMoeda_1", other);
            focusOn(editor, "edtObservacao_2");
            afterRefusal = converter();
            // The winners undone, leaving the panel again saves it.
            adminSql("update norva_mat.cotacao_compra_material set vencedor = 0 where vencedor = 1 and "
                     "id_cotacao_compra_fornecedor = " + participant(2, "id_cotacao_compra_fornecedor"));
            // The window is made active again after the message closed, so the focus changes below
            // reach the editor as focus events.
            QApplication::setActiveWindow(editor->window());
            // Entering panel 1 and leaving it again saves the currency typed before. The stored
            // currencies now differ, so the map switches to "S".
            focusOn(editor, "edtObservacao_1");
            focusOn(editor, "edtObservacao_2");
            afterSave = converter();
        },
        [](ModalAnswerer& a) { a.click("OK"); });
    // Only the first save raised a message: the second one went through.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Não é possível alterar os dados, a cotação está encerrada!");
    EXPECT_EQ(afterRefusal, "N");
    EXPECT_EQ(afterSave, "S");
    EXPECT_EQ(participant(1, "codigo_moeda"), other);
}

// Each case loads the editor in one state. Another session then stores the opposite state and a
// total of 1 before the click. The click is refused, and the total of 1.00 shows that it wrote
// nothing.
TEST_F(ParticipantPanels, closingOrReopeningWhatAnotherBuyerAlreadyDidChangesNothing)
{
    // Adds a priced participant with terms, so a close would otherwise pass every check.
    closableParticipant();
    struct Case {
        int shownAs;
        const char* storedMeanwhile;
        const char* message;
    } cases[] = {
        {0, "1", "Cotação já encerrada por Outro Usuário! Por favor, saia e entre novamente neste Processo de Compra para "
                 "Atualizar a sua tela! "},
        {1, "0", "Cotação já Desfeita por Outro Usuário! Por favor, saia e entre novamente neste Processo de Compra para "
                 "Atualizar a sua tela! "},
    };
    for (const Case& c : cases) {
        // The state the editor loads and shows.
        adminSql(QStringLiteral("update norva_mat.cotacao_compra_fornecedor set encerrada = %1 where id_cotacao_compra = %2")
                     .arg(c.shownAs)
                     .arg(cotacao));
        const auto seen = edit([&](QWidget* editor) {
            // Stored after the editor loaded, so the editor still shows the old state when the
            // button is clicked.
            adminSql(QStringLiteral("update norva_mat.cotacao_compra_fornecedor set encerrada = %1, valor_total = 1 where "
                                    "id_cotacao_compra = %2")
                         .arg(QString::fromLatin1(c.storedMeanwhile), cotacao));
            click(editor, "btnEncerrarCotacao_1");
        }, [](ModalAnswerer& a) { a.click("OK"); });
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].text, c.message);
        EXPECT_EQ(participant(1, "encerrada || ' ' || valor_total"), QString::fromLatin1(c.storedMeanwhile) + " 1.00");
    }
}

// Another buyer's closing or reopening of the same offer still uncommitted when this buyer clicks:
// the click waits for it under the quotation's lock and is refused; the other buyer's stays.
TEST_F(ParticipantPanels, closingOrReopeningMeetingAnotherBuyersChangeInProgressIsRefused)
{
    // Adds a priced participant with terms, so the only thing that can stop the click is the other
    // buyer's change.
    closableParticipant();
    // Backend pid of the buyer's session, used by the watcher thread to see when that session
    // waits on a lock.
    const QString pid = QString::number(PQbackendPID(hostConnection()));
    struct Case {
        int shownAs;
        const char* message;
    } cases[] = {
        {0, "Cotação já encerrada por Outro Usuário! Por favor, saia e entre novamente neste Processo de Compra para "
            "Atualizar a sua tela! "},
        {1, "Cotação já Desfeita por Outro Usuário! Por favor, saia e entre novamente neste Processo de Compra para "
            "Atualizar a sua tela! "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownAs);
        // The other buyer stores the state opposite to the one shown.
        const QString other = QString::number(1 - c.shownAs);
        adminSql(QStringLiteral("update norva_mat.cotacao_compra_fornecedor set encerrada = %1 where id_cotacao_compra = %2")
                     .arg(c.shownAs)
                     .arg(cotacao));
        const auto seen = edit([&](QWidget* editor) {
            // The other buyer's change, under the lock the screens take, committed once this
            // buyer's save waits on it.
            PGconn* otherBuyer = openRawConnection();
            // One PQexec runs begin, takes the quotation row's lock and updates the participant,
            // then leaves the transaction open, so the change stays uncommitted and the lock stays
            // held.
            PQclear(PQexec(otherBuyer, ("begin; select 1 from norva_mat.cotacao_compra where id_cotacao_compra = " + cotacao +
                                        " for no key update; update norva_mat.cotacao_compra_fornecedor set encerrada = " +
                                        other + " where id_cotacao_compra = " + cotacao)
                                           .toUtf8()
                                           .constData()));
            // Lets the watcher stop polling if the click returns without ever waiting. The commit
            // still runs in that case.
            std::atomic<bool> clicked{false};
            // Polls pg_stat_activity until the buyer's backend waits on a lock, then commits the
            // other buyer's transaction. The buyer's save then goes on, sees the committed state
            // and is refused.
            std::thread commit([&] {
                PGconn* observer = openRawConnection();
                const QByteArray waiting = ("select 1 from pg_stat_activity where pid = " + pid +
                                            " and wait_event_type = 'Lock'").toUtf8();
                while (!clicked) {
                    PGresult* r = PQexec(observer, waiting.constData());
                    const bool waits = PQntuples(r) == 1;
                    PQclear(r);
                    if (waits)
                        break;
                    std::this_thread::yield();
                }
                // The commit releases the lock the buyer's save waits on. Only this thread uses
                // otherBuyer until the join, and the main thread closes it afterwards.
                PQclear(PQexec(otherBuyer, "commit"));
                PQfinish(observer);
            });
            // Blocks in the GUI thread while the save waits on the lock. The refusal then shows as
            // a modal window, which OK answers.
            click(editor, "btnEncerrarCotacao_1");
            clicked = true;
            // join comes before PQfinish, so the connection is not closed while the thread still
            // uses it.
            commit.join();
            PQfinish(otherBuyer);
        }, [](ModalAnswerer& a) { a.click("OK"); });
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].text, c.message);
        // The other buyer's change is the one stored.
        EXPECT_EQ(participant(1, "encerrada"), other);
    }
}

// The first supplier enters with the header and payment form of an offer that is still valid, made
// in another process. The second enters with currency 1, freight "C" and no condition. Adding the
// second supplier again makes no third participant.
TEST_F(ParticipantPanels, aSupplierEntersWithItsValidEarlierOfferOrTheDefaults)
{
    const QStringList suppliers = plainSuppliers(2);
    // An earlier offer of the first supplier, valid until next week, in another process.
    const QString currency = sql("select min(codigo_indice) from norva_fin.indice where codigo_indice <> 1");
    const QString condition = sql("select max(id_condicao_pagamento_compra) from norva_mat.condicao_pagamento_compra "
                                  "where codigo_fornecedor is null");
    // A new process number from the sequence, in the same year as the process under test.
    const QString earlierProcess = sql("select nextval('norva_mat.sq_numero_processo_compra')");
    sql("insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, descricao, codigo_empresa, "
        "sequencial_local_entrega) values (" + ano + ", " + earlierProcess + ", trunc(norva.sysdate()), 'ANTERIOR', 1, 1)");
    const QString earlier = sql("insert into norva_mat.cotacao_compra (ano_processo, numero_processo) values (" + ano + ", " +
                                earlierProcess + ") returning id_cotacao_compra");
    // The earlier offer, valid seven days ahead, with currency, a discount of 3 as an amount,
    // sender's freight of 7, a lead time of 12 and a condition. Its id is returned so a payment
    // form can hang on it.
    const QString earlierOffer = sql(
        "insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem, codigo_moeda, "
        "desconto, tipo_desconto, tipo_frete, valor_frete, prazo_entrega, id_condicao_pagamento_compra, data_validade) "
        "values (" + earlier + ", " + suppliers[0] + ", 1, " + currency + ", 3, 'V', 'F', 7, 12, " + condition +
        ", trunc(norva.sysdate()) + 7) returning id_cotacao_compra_fornecedor");
    // A payment form of the earlier offer. Exactly one copy of it must reach the new participant.
    sql("insert into norva_mat.cotacao_compra_forma_pagar (id_cotacao_compra_fornecedor, id_condicao_pagamento_compra) "
        "values (" + earlierOffer + ", " + condition + ")");

    // Both suppliers enter through the same call as the dialog, one after the other.
    addSuppliers(suppliers);
    EXPECT_EQ(participant(1, "codigo_fornecedor || ' ' || codigo_moeda || ' ' || desconto::numeric(9,2) || tipo_desconto || "
                             "' ' || tipo_frete || valor_frete::numeric(9,2) || ' ' || prazo_entrega || ' ' || "
                             "id_condicao_pagamento_compra"),
              suppliers[0] + " " + currency + " 3.00V F7.00 12 " + condition);
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra_forma_pagar where id_cotacao_compra_fornecedor = " +
                  participant(1, "id_cotacao_compra_fornecedor")),
              "1");
    EXPECT_EQ(participant(2, "codigo_fornecedor || ' ' || codigo_moeda || ' ' || tipo_frete || ' ' || "
                             "coalesce(id_condicao_pagamento_compra::text, 'none')"),
              suppliers[1] + " 1 C none");
    // Each participant has its items; adding a supplier twice adds nothing.
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf "
                  "using (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + cotacao),
              "4");
    // The second supplier again. It is already at ordem 2, so no row appears at ordem 3.
    addSuppliers({suppliers[1]});
    EXPECT_EQ(participant(3, "count(*)"), "0");

    // The editor shows both panels with the values that were copied or defaulted.
    edit([&](QWidget* editor) {
        EXPECT_TRUE(findWidget<QWidget>("pnlFornecedor_1", editor)->isVisible());
        EXPECT_TRUE(findWidget<QWidget>("pnlFornecedor_2", editor)->isVisible());
        EXPECT_EQ(findWidget<QLineEdit>("edtMoeda_1", editor)->text(), currency);
        EXPECT_EQ(findWidget<QComboBox>("edtTipoDesconto_1", editor)->currentText(), "$");
        EXPECT_TRUE(findWidget<QRadioButton>("rdgFretePorConta_2_C", editor)->isChecked());
        EXPECT_EQ(findWidget<QComboBox>("cmbPrazoPagamento_2", editor)->currentText(), "");
    });
}

// A supplier with a contract valid 30 days, with a lead time of 9 and a unit price of 12.5 for the
// process's material. Adding the supplier takes the unit price, the contract item and the lead
// time from the contract, and the total is the quantity times 12.5, rounded to two decimals.
TEST_F(ParticipantPanels, aContractSupplierQuotesItsItemsAtTheContractPrice)
{
    // plainSuppliers excludes suppliers that already have a contract, so this supplier has only
    // the contract made here.
    const QString supplier = plainSuppliers(1)[0];
    const QString contract = adminSql("insert into norva_mat.contrato_fornecedor (codigo_fornecedor, codigo_empresa, "
                                 "data_validade, prazo_entrega) values (" + supplier +
                                 ", 1, trunc(norva.sysdate()) + 30, 9) returning id_contrato_fornecedor");
    const QString item = adminSql("insert into norva_mat.contrato_fornecedor_item (id_contrato_fornecedor, codigo_material, "
                             "valor_unitario) values (" + contract + ", " + material +
                             ", 12.5) returning id_contrato_fornecedor_item");
    // Only the lowest material of the process has a contract item, which is why the check below
    // filters on that material.
    addSuppliers({supplier});
    EXPECT_EQ(sql("select cm.valor_unitario::numeric(9,2) || ' ' || cm.id_contrato_fornecedor_item || ' ' || "
                  "(cm.valor_total = round(cm.quantidade_compra * 12.5, 2)) from norva_mat.cotacao_compra_material cm join "
                  "norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " +
                  cotacao + " and cm.codigo_material = " + material),
              "12.50 " + item + " true");
    // The lead time comes from the contract.
    EXPECT_EQ(participant(1, "prazo_entrega"), "9");
}

// Removing participant 2 of three moves the third into panel 2 and into ordem 2. Panel 3 is
// hidden, and the map keeps the columns of two participants.
TEST_F(ParticipantPanels, removingTheSecondOfThreeMovesTheThirdIntoItsPlace)
{
    const QStringList suppliers = plainSuppliers(3);
    addSuppliers(suppliers);
    // The name the panels show: the trade name, or the company name when there is none.
    const QString thirdName = sql("select coalesce(nome_fantasia, razao_social) from norva_mat.fornecedor where "
                                  "codigo_fornecedor = " + suppliers[2]);
    const QString secondName = sql("select coalesce(nome_fantasia, razao_social) from norva_mat.fornecedor where "
                                   "codigo_fornecedor = " + suppliers[1]);
    const auto seen = edit([&](QWidget* editor) {
        auto* first = findWidget<QWidget>("pnlFornecedor_1", editor);
        // Yes answers the confirmation, so the removal goes ahead inside the click.
        click(editor, "btnExcluiFornecedor_2");
        EXPECT_EQ(findWidget<QLabel>("txtRazaoFornecedor_2", editor)->text(), thirdName);
        EXPECT_TRUE(findWidget<QWidget>("pnlFornecedor_2", editor)->isVisible());
        EXPECT_FALSE(findWidget<QWidget>("pnlFornecedor_3", editor)->isVisible());
        // Panel 2, now holding the third supplier, stands to the right of panel 1.
        EXPECT_LT(first->x(), findWidget<QWidget>("pnlFornecedor_2", editor)->x());
        // The map has the columns of two participants.
        QTableView* items = view(editor, "DTVMaterial");
        EXPECT_GE(column(items, "VALOR_TOTAL_2"), 0);
    }, [](ModalAnswerer& a) { a.click("Yes"); });
    // seen[1] is the confirmation, which names the supplier removed.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Deseja excluir o participante " + secondName + " ?");
    // The stored rows are renumbered with no gap: the first keeps ordem 1, and the third takes
    // ordem 2.
    EXPECT_EQ(sql("select string_agg(codigo_fornecedor || ':' || ordem, ',' order by ordem) from "
                  "norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " + cotacao),
              suppliers[0] + ":1," + suppliers[2] + ":2");
}

// Once another session marks participant 2's items as winners, a header change typed in the editor
// is refused, and the same update run by the buyer's own session fails in the database. A closed
// offer's lead time may still be extended by a user allowed to. Removing a request is refused and
// leaves items and requests as they were.
TEST_F(ParticipantPanels, changesAfterAnotherBuyerStoredWinnersAreRefused)
{
    addSuppliers(plainSuppliers(2));
    priceItems(1, 100);
    priceItems(2, 90);
    // Marks every item of participant 2 as a winner from the other session. Calling it inside the
    // work leaves the editor showing the offers as still open.
    auto winners = [&] {
        adminSql("update norva_mat.cotacao_compra_material set vencedor = 1 where id_cotacao_compra_fornecedor = " +
                 participant(2, "id_cotacao_compra_fornecedor"));
    };
    // A header change.
    auto seen = edit([&](QWidget* editor) {
        winners();
        // Typing the discount and leaving for the description attempts the save, and OK answers
        // the refusal.
        type(editor, "edtDesconto_1", "4");
        focusOn(editor, "DBEdit_Descricao");
    }, [](ModalAnswerer& a) { a.click("OK"); });
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Não é possível alterar os dados, a cotação está encerrada!");
    // The discount of 4 never reached the row.
    EXPECT_EQ(participant(1, "desconto::int"), "0");
    // The database refuses the buyer's own statement too.
    EXPECT_TRUE(sqlError("update norva_mat.cotacao_compra_fornecedor set desconto = 4 where id_cotacao_compra = " + cotacao)
                    .contains("Não é possível alterar os dados, a cotação está encerrada!"));

    // A closed offer's lead time may still be extended by a user allowed to, and by no other.
    adminSql("update norva_mat.cotacao_compra_fornecedor set encerrada = 1 where ordem = 1 and id_cotacao_compra = " + cotacao);
    // Closes participant 1 and withdraws the buyer's extension right, so the buyer's update of the
    // lead time must fail.
    adminSql("update norva_rh.funcionario set permite_prorrogar_entr_venc = 0 where username = 'COMPRADOR'");
    EXPECT_FALSE(sqlError("update norva_mat.cotacao_compra_fornecedor set prazo_entrega = 30 where ordem = 1 and "
                          "id_cotacao_compra = " + cotacao).isEmpty());
    // With the right given back, the lead time edit is enabled on the closed panel, while the rest
    // of the header stays disabled. Participant 2's items are still marked as winners at this
    // point.
    adminSql("update norva_rh.funcionario set permite_prorrogar_entr_venc = 1 where username = 'COMPRADOR'");
    edit([](QWidget* editor) {
        EXPECT_TRUE(findWidget<QWidget>("edtPrazoEntrega_1", editor)->isEnabled());
        EXPECT_FALSE(findWidget<QWidget>("edtDesconto_1", editor)->isEnabled());
        // Leaving for the description saves the extended lead time of 25.
        type(editor, "edtPrazoEntrega_1", "25");
        focusOn(editor, "DBEdit_Descricao");
    });
    EXPECT_EQ(participant(1, "prazo_entrega"), "25");
    // Reopens the offer and clears the winner flags, so the request step starts from open offers
    // without winners.
    adminSql("update norva_mat.cotacao_compra_fornecedor set encerrada = 0 where id_cotacao_compra = " + cotacao);
    adminSql("update norva_mat.cotacao_compra_material set vencedor = 0 where vencedor = 1");

    // Removing a request: the offers stay as they are.
    const QString offers = "select string_agg(cm.quantidade || '/' || cm.valor_total, ',' order by id_cotacao_compra_material) "
                           "from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using "
                           "(id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + cotacao;
    // Quantities and totals of every item, taken before the refused removal so they can be
    // compared after it.
    const QString before = sql(offers);
    // Winners are stored again while the editor is open. Yes answers the confirmation and OK
    // answers the refusal, so seen holds the editor, the question and the refusal.
    seen = edit([&](QWidget* editor) {
        winners();
        click(editor, "b_ExcluiSolicitacao");
    }, [](ModalAnswerer& a) { a.click("Yes").click("OK"); });
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[2].text, "Não é possível alterar os dados, a cotação está encerrada!");
    // The offers are unchanged and both requests stay linked to the process.
    EXPECT_EQ(sql(offers), before);
    EXPECT_EQ(sql("select count(*) from norva_mat.solicitacao_compra where ano_processo = " + ano +
                  " and numero_processo = " + numero),
              "2");
}

// Attaching a file stores its name and all of its bytes. Opening an attachment hands the desktop a
// copy inside a temporary folder of its own, with only the base name and without execute
// permission. Removing the attachment clears both name and data.
TEST_F(ParticipantPanels, attachmentRoundTripAndAStoredNameWithFolders)
{
    addSuppliers(plainSuppliers(1));
    // 21 bytes, including a zero byte and a 0xff byte. The explicit size is needed because the
    // literal holds \x00, and the stored length checks that the binary data came through whole.
    const QByteArray bytes("%PDF-1.4\nproposta\n\x00\x01\xff", 21);
    // QTemporaryDir removes the folder and the file when the test ends.
    QTemporaryDir dir;
    const QString file = dir.filePath("proposta.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Catches what is handed to the desktop, and lists each path opened in `opened`.
    DesktopCatcher desktop;
    edit([&](QWidget* editor) {
        // The button opens a file dialog, which the answerer fills in below. The label then shows
        // only the file's name.
        click(editor, "btnAdicDocumento_1");
        EXPECT_EQ(findWidget<QLabel>("txtAnexo_1", editor)->text(), "proposta.pdf");
    }, [&](ModalAnswerer& a) {
        a.then([&](QWidget* chooser) {
            auto* d = qobject_cast<QFileDialog*>(chooser);
            ASSERT_TRUE(d);
            // Typed into the name box, as a user does.
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setText(file);
            // Typing into the name box alone already makes the typed path the dialog's selection.
            EXPECT_EQ(d->selectedFiles(), QStringList{file});
            // accept is invoked, not clicked, so the dialog closes with the typed path.
            QMetaObject::invokeMethod(d, "accept");
        });
    });
    EXPECT_EQ(participant(1, "nome_anexo || ' ' || length(anexo)"), "proposta.pdf 21");

    // Opening it hands a copy to the desktop; a stored name with folders stays in the private
    // folder and is never made executable.
    sql("update norva_mat.cotacao_compra_fornecedor set nome_anexo = '../../x.sh', anexo = 'touch x' where "
        "id_cotacao_compra = " + cotacao);
    // Clicking the attachment's label opens it.
    edit([&](QWidget* editor) {
        QTest::mouseClick(findWidget<QLabel>("txtAnexo_1", editor), Qt::LeftButton);
    });
    ASSERT_EQ(desktop.opened.size(), 1);
    const QFileInfo copy(desktop.opened[0]);
    // Only the base name survives: the folders of the stored name are dropped.
    EXPECT_EQ(copy.fileName(), "x.sh");
    // The copy lies under the system temporary folder, and the next check proves it is in a
    // subfolder of it.
    EXPECT_TRUE(copy.absolutePath().startsWith(QDir::tempPath()));
    EXPECT_NE(copy.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_FALSE(copy.isExecutable());
    QFile f(copy.absoluteFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The copy holds exactly the stored bytes.
    EXPECT_EQ(f.readAll(), QByteArray("touch x"));

    // Removing the attachment also empties the stored data, which yields "none0" below.
    edit([&](QWidget* editor) { click(editor, "btnExcDocumento_1"); });
    EXPECT_EQ(participant(1, "coalesce(nome_anexo, 'none') || coalesce(length(anexo), 0)"), "none0");
}

// Item and offer totals against figures worked out by hand, and the order generation's reading
// of the tax type "$" (IPI an amount, ICMS a rate).
TEST_F(ParticipantPanels, itemAndOfferTotalsAndTheOrderLinesFollowTheTaxType)
{
    // Item and offer totals are checked against worked figures from the database functions. Once
    // all items win, the generated order lines turn an amount of IPI into a rate.
    addSuppliers(plainSuppliers(1));
    const QString id = participant(1, "id_cotacao_compra_fornecedor");
    // The participant's materials, in code order. SetUp linked exactly two.
    const QStringList materials = sql("select string_agg(codigo_material::text, ',' order by codigo_material) from "
                                      "norva_mat.cotacao_compra_material where id_cotacao_compra_fornecedor = " + id)
                                      .split(',');
    ASSERT_EQ(materials.size(), 2);
    // 3 x 10 = 30 of goods; with "%" IPI 10 and ICMS 18 add 8.40; ST 1.50, item discount 2,
    // surcharge 0.50: 38.40. With "$" the IPI 5 is an amount and the ICMS 18 % of 30 is 5.40: 40.40.
    auto item = [&](const QString& material, const char* tipo, const char* ipi) {
        sql(QStringLiteral("update norva_mat.cotacao_compra_material set quantidade = 3, quantidade_compra = 3, "
                           "valor_unitario = 10, tipo_imposto = '%1', valor_imposto = %2, percentual_icms = 18, "
                           "valor_icms_st = 1.5, valor_desconto = 2, valor_acrescimo = 0.5, valor_total = "
                           "norva_mat.cotacao_item_total(3, 10, '%1', %2, 18, 1.5, 2, 0.5) where "
                           "id_cotacao_compra_fornecedor = %3 and codigo_material = %4")
                .arg(QString::fromLatin1(tipo), QString::fromLatin1(ipi), id, material));
    };
    // The first item takes IPI as a rate of 10, the second takes IPI as an amount of 5.
    item(materials[0], "P", "10");
    item(materials[1], "V", "5");
    EXPECT_EQ(sql("select string_agg(valor_total::numeric(9,2)::text, ' ' order by codigo_material) from "
                  "norva_mat.cotacao_compra_material where id_cotacao_compra_fornecedor = " + id),
              "38.40 40.40");
    // 3 times 0.333333 is 0.999999, which the function rounds to 1.00 at two decimals.
    EXPECT_EQ(sql("select norva_mat.cotacao_item_total(3, 0.333333, 'P', 0, 0, 0, 0, 0)"), "1.00");
    // Items 78.80, freight 10, discount 10 % (7.88), surcharge 2: 82.92; a discount of 10 as an
    // amount: 80.80; the header as stored (nothing given): 78.80.
    EXPECT_EQ(sql("select norva_mat.cotacao_oferta_total(" + id + ", 10, 10, 'P', 2, 'V')"), "82.92");
    EXPECT_EQ(sql("select norva_mat.cotacao_oferta_total(" + id + ", 10, 10, 'V', 2, 'V')"), "80.80");
    EXPECT_EQ(sql("select norva_mat.cotacao_oferta_total(" + id + ")"), "78.80");

    // Every item of the participant wins, so the order generation has lines for both materials.
    adminSql("update norva_mat.cotacao_compra_material set vencedor = 1 where id_cotacao_compra_fornecedor = " + id);
    // Run through the buyer's session for this process.
    sql("select norva_mat.pkg_cotacao_compra__gerar_ordem_compra(" + ano + ", " + numero + ")");
    // The rate item keeps 10 % IPI. The amount item's 5 becomes a rate over its goods of 30: 5 /
    // 30 = 16.6667 %. ICMS stays at 18 % on both.
    EXPECT_EQ(sql("select string_agg(ic.percentual_ipi::numeric(9,4) || '/' || ic.percentual_icms::numeric(9,4), ' ' "
                  "order by ic.codigo_material) from norva_mat.item_compra ic join norva_mat.ordem_compra o using "
                  "(ano_ordem_compra, numero_ordem_compra) where o.ano_processo = " + ano + " and o.numero_processo = " +
                  numero),
              "10.0000/18.0000 16.6667/18.0000");

    // The items grid shows quantities with two decimals.
    edit([](QWidget* editor) {
        // The loading notice was shown black at 170, its text readable.
        auto* notice = findWidget<QWidget>("FLoading", editor);
        ASSERT_TRUE(notice);
        // A window opacity of 170 out of 255, about 0.667, with a tolerance of 0.01.
        EXPECT_NEAR(notice->windowOpacity(), 170 / 255.0, 0.01);
        EXPECT_EQ(notice->palette().color(QPalette::Window), QColor(Qt::black));
        QTableView* items = view(editor, "DTVMaterial");
        ASSERT_GT(items->model()->rowCount(), 0);
        // The quantity text must end in a decimal comma and two digits. The text is printed on
        // failure.
        EXPECT_TRUE(text(items, 0, "QUANTIDADE_SOLICITACAO").contains(QRegularExpression(",\\d\\d$")))
            << qPrintable(text(items, 0, "QUANTIDADE_SOLICITACAO"));
    });
}

// Four participants: an open one, an open one marked as having sent a proposal, and two closed
// ones. Each must show its expected enabling, colour, picture text, credit notice and tag. The
// check runs twice: once for a user allowed to extend lead times, and once for a user with no
// employee row.
TEST_F(ParticipantPanels, enablingAndColoursOfOpenInvitedAndClosedParticipants)
{
    addSuppliers(plainSuppliers(4));
    const QString condition = sql("select min(id_condicao_pagamento_compra) from norva_mat.condicao_pagamento_compra "
                                  "where codigo_fornecedor is null");
    // Participant 2 sent a proposal, and its panel must show the text for price entry.
    sql("update norva_mat.cotacao_compra_fornecedor set enviou_proposta = 1 where ordem = 2 and id_cotacao_compra = " + cotacao);
    // Participants 3 and 4 are closed by the other session with a lead time and a condition.
    adminSql("update norva_mat.cotacao_compra_fornecedor set encerrada = 1, prazo_entrega = 5, id_condicao_pagamento_compra = " +
             condition + " where ordem in (3, 4) and id_cotacao_compra = " + cotacao);
    // mayExtend is the only thing that differs between the two runs, and it changes only the lead
    // time's enabling. The picture is taken in the first run only.
    auto check = [&](bool mayExtend) {
        edit([&](QWidget* editor) {
            struct Case {
                int k;
                bool open;
                const char* picture;
                const char* closedColour;
            } cases[] = {{1, true, "", "#ffffff"},
                         {2, true, "Liberado para digitação de preços", "#ffffff"},
                         {3, false, "Cotação encerrada", "#d7ffff"},
                         {4, false, "Cotação encerrada", "#ffffce"}};
            for (const Case& c : cases) {
                SCOPED_TRACE(c.k);
                // Looks up the widget named name_k, for example edtMoeda_3.
                auto w = [&](const char* name) { return findWidget<QWidget>(QStringLiteral("%1_%2").arg(name).arg(c.k), editor); };
                EXPECT_EQ(w("pnlFornecedor")->property("situacao").toString(), c.picture);
                EXPECT_EQ(w("edtMoeda")->isEnabled(), c.open);
                EXPECT_EQ(w("edtMoeda")->property("cor").toString(), c.closedColour);
                EXPECT_EQ(w("btnExcluiFornecedor")->isEnabled(), c.open);
                EXPECT_FALSE(w("edtValorFrete")->isEnabled()); // freight by the sender
                // The lead time is enabled on an open panel, and on a closed one only when the
                // user may extend it.
                EXPECT_EQ(w("edtPrazoEntrega")->isEnabled(), c.open || mayExtend);
                EXPECT_EQ(w("btnEncerrarCotacao")->isEnabled(), true);
                EXPECT_FALSE(w("btnObservacao")->isEnabled()); // its dialog comes later
                // Pending credits of the supplier, and its food-safety homologation in the tag.
                const QString supplier = participant(c.k, "codigo_fornecedor");
                // The credit notice shows exactly when the supplier has a credit with no
                // identification date.
                EXPECT_EQ(w("lblCreditoFornecedor")->isVisible(),
                          sql("select count(*) from norva_fin.credito_pagar where data_identificacao is null and "
                              "codigo_fornecedor = " + supplier) != "0");
                // The tag is the id of the supplier's latest homologation, by final date, when its
                // situation is VIGENTE. Otherwise the tag is 0, and it is also 0 when there is no
                // homologation at all.
                EXPECT_EQ(w("pnlFornecedor")->property("Tag").toString(),
                          sql("select coalesce((select case when upper(descricao_situacao) = 'VIGENTE' then "
                              "id_homolog_fornecedor else 0 end from norva_mat.v_brc_homolog_forncedor where "
                              "codigo_fornecedor = " + supplier + " order by data_final desc limit 1), 0)"));
            }
            if (!mayExtend)
                return;
            // The picture shows the panels side by side, a closed one's fields in its colour.
            findWidget<QScrollArea>("ScrollBox_Fornecedores", editor)
                ->ensureWidgetVisible(findWidget<QWidget>("edtMoeda_3", editor));
            QApplication::processEvents();
            // The path comes back empty when nothing was written.
            const QString path = grabToPng(editor, QStringLiteral("quotation/F_CotacaoCompraDetalhe_participantes.png"));
            ASSERT_FALSE(path.isEmpty());
            const QImage picture(path);
            // The image is measured in device pixels, so the editor's size is scaled by its pixel
            // ratio.
            EXPECT_EQ(picture.size(), editor->size() * editor->devicePixelRatio());
            QWidget* moeda = findWidget<QWidget>("edtMoeda_3", editor);
            // A point 4 pixels inside the currency edit's right edge, at half its height, in
            // editor coordinates. There the closed panel's colour shows rather than the text.
            const QPoint inside = moeda->mapTo(editor, QPoint(moeda->width() - 4, moeda->height() / 2));
            EXPECT_EQ(picture.pixelColor(inside).name(), "#d7ffff");
        });
    };
    // Gives the extension right for the first run.
    adminSql("update norva_rh.funcionario set permite_prorrogar_entr_venc = 1 where username = 'COMPRADOR'");
    check(true);
    // A user with no employee row may not extend a closed offer.
    const QString employee = adminSql("select codigo_funcionario from norva_rh.funcionario where username = 'COMPRADOR'");
    adminSql("update norva_rh.funcionario set username = null where username = 'COMPRADOR'");
    check(false);
    // Restores the link between the user and the employee for the tests that follow.
    adminSql("update norva_rh.funcionario set username = 'COMPRADOR' where codigo_funcionario = " + employee);
}

// Texts of a panel's labels, buttons and radio buttons that its own width cuts.
QStringList clippedTexts(QWidget* panel)
{
    // Each entry reads objectName: text, so a failing comparison shows which widget was cut.
    QStringList out;
    // Walks every descendant of the panel, not only its direct children.
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        // A widget hidden within the panel cannot cut anything the buyer sees.
        if (!w->isVisibleTo(panel))
            continue;
        QString t;
        // Word-wrapping labels are skipped: such a label can be narrower than its size hint
        // without cutting its text.
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap())
            t = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            t = b->text();
        // A text counts as cut when the widget is narrower than the width its size hint asks for.
        if (!t.isEmpty() && w->width() < w->sizeHint().width())
            out << w->objectName() + ": " + t;
    }
    return out;
}

// A participant holding credits and a process of 50 participants, as the buyer sees them.
TEST_F(ParticipantPanels, creditNoticeAndFiftyParticipantsReadWhole)
{
    // makeLargeProcess returns the year, number and quotation id of a process of 50 participants.
    // These replace the fields of the process made in SetUp, so the helpers work on the large one.
    const QStringList made = makeLargeProcess(50, 3);
    ASSERT_EQ(made.size(), 3);
    ano = made[0];
    numero = made[1];
    cotacao = made[2];
    // Searches the list again so the large process can be opened.
    click(list, "B_Localiza");
    // The first participant holds a credit not yet identified.
    adminSql("insert into norva_fin.credito_pagar (codigo_fornecedor, codigo_tipo_baixa, id_nota_devolucao, data, valor)"
             " select " + participant(1, "codigo_fornecedor") + ", codigo_tipo_baixa, id_nota_devolucao, data, 10 from"
             " norva_fin.credito_pagar limit 1");
    // Removes participant 2's pending credits, so its notice must stay hidden.
    adminSql("delete from norva_fin.credito_pagar where data_identificacao is null and codigo_fornecedor = " +
             participant(2, "codigo_fornecedor"));
    edit([&](QWidget* editor) {
        auto* first = findWidget<QWidget>("pnlFornecedor_1", editor);
        auto* last = findWidget<QWidget>("pnlFornecedor_50", editor);
        ASSERT_TRUE(first && last);
        // As the editor opens, the panels stand side by side in their order, none over another.
        for (int k = 1; k < 50; ++k) {
            const QRect here = findWidget<QWidget>(QStringLiteral("pnlFornecedor_%1").arg(k), editor)->geometry();
            const QRect next = findWidget<QWidget>(QStringLiteral("pnlFornecedor_%1").arg(k + 1), editor)->geometry();
            ASSERT_LE(here.right(), next.left()) << k;
        }
        // The container of the panels is wide enough to hold the last one.
        EXPECT_GE(last->parentWidget()->width(), last->geometry().right());
        auto* credit = findWidget<QLabel>("lblCreditoFornecedor_1", editor);
        EXPECT_TRUE(credit->isVisible());
        EXPECT_FALSE(findWidget<QWidget>("lblCreditoFornecedor_2", editor)->isVisible());
        // No text of the first panel is cut at the size at which the editor opens.
        EXPECT_EQ(clippedTexts(first), QStringList());
        // On a common laptop screen, as the buyer sees the maximised window.
        editor->setWindowState(Qt::WindowNoState);
        editor->resize(1366, 728);
        QApplication::processEvents();
        grabToPng(editor, QStringLiteral("quotation/F_CotacaoCompraDetalhe_credito.png"));
        // The panel alone is grabbed, so the notice's position can be read in panel coordinates.
        const QImage picture(grabToPng(first, QStringLiteral("quotation/pnlFornecedor_credito.png")));
        ASSERT_FALSE(picture.isNull());
        // The notice is drawn in its red, inside the panel.
        const QRect notice(credit->mapTo(first, QPoint(0, 0)), credit->size());
        EXPECT_TRUE(first->rect().contains(notice));
        int red = 0;
        for (int y = notice.top(); y <= notice.bottom(); ++y)
            for (int x = notice.left(); x <= notice.right(); ++x) {
                // Logical points are scaled by the pixel ratio to reach the image's device pixels.
                const QColor c = picture.pixelColor(QPoint(x, y) * first->devicePixelRatio());
                // Counts the clearly red pixels: red above 140, with green and blue below 80.
                red += c.red() > 140 && c.green() < 80 && c.blue() < 80;
            }
        EXPECT_GT(red, 0);
        // The fiftieth, at the far end of the row of panels, reads as the first does.
        auto* box = findWidget<QScrollArea>("ScrollBox_Fornecedores", editor);
        // Scrolls to the far end of the row of panels.
        box->ensureWidgetVisible(last);
        QApplication::processEvents();
        EXPECT_GT(last->x(), first->x());
        EXPECT_EQ(last->width(), first->width());
        EXPECT_EQ(clippedTexts(last), QStringList());
        const QImage end(grabToPng(editor, QStringLiteral("quotation/F_CotacaoCompraDetalhe_50.png")));
        ASSERT_FALSE(end.isNull());
        // A point 2 pixels inside the fiftieth panel's name must fall inside the editor, which
        // shows that the name is in view.
        const QPoint name = findWidget<QWidget>("txtRazaoFornecedor_50", editor)->mapTo(editor, QPoint(2, 2));
        EXPECT_TRUE(editor->rect().contains(name));
        // Every price column up to the item total is in view without scrolling, its values whole.
        for (int k : {1, 50}) {
            SCOPED_TRACE(k);
            QTableView* prices = priceGrid(editor, k);
            const int total = column(prices, QStringLiteral("VALOR_TOTAL_%1").arg(k));
            const int unit = column(prices, QStringLiteral("VALOR_UNITARIO_%1").arg(k));
            QHeaderView* header = prices->horizontalHeader();
            // A header offset of 0 means the grid is not scrolled sideways.
            EXPECT_EQ(header->offset(), 0);
            // The item total column ends inside the viewport.
            EXPECT_LE(header->sectionViewportPosition(total) + header->sectionSize(total), prices->viewport()->width());
            for (int r = 0; r < prices->model()->rowCount(); ++r) {
                const QString shown = prices->model()->index(r, unit).data().toString();
                // Each unit price, plus 6 pixels of margin, fits its column, so no value is cut.
                EXPECT_LE(prices->fontMetrics().horizontalAdvance(shown) + 6, header->sectionSize(unit)) << qPrintable(shown);
            }
        }
        // Each item's row reads across: the items, the prices and the lowest offer on one line,
        // the current one drawn in the selection's colour in all three.
        QTableView* items = view(editor, "DTVMaterial");
        QTableView* lowest = view(editor, "DTVValorIdeal");
        QTableView* prices = priceGrid(editor, 50);
        // By the row's own position: column 0 may be a hidden column, whose rectangle is empty.
        auto rowTop = [editor](QTableView* v, int r) {
            return v->viewport()->mapTo(editor, QPoint(0, v->rowViewportPosition(r))).y();
        };
        for (int r = 0; r < items->model()->rowCount(); ++r) {
            // Every grid's rows stand at the same height as the items grid's rows.
            EXPECT_EQ(rowTop(prices, r), rowTop(items, r)) << r;
            EXPECT_EQ(rowTop(lowest, r), rowTop(items, r)) << r;
        }
        // The current row of the items grid, whose colour is compared in all three grids.
        const int current = items->currentIndex().row();
        ASSERT_GE(current, 0);
        const int y = rowTop(items, current) + 2; // above the text
        auto colourAt = [&](QTableView* v) {
            // Samples the middle of the column shown first: logicalIndex(0) is the column in
            // visual position 0.
            const int x = v->viewport()->mapTo(editor, QPoint(v->columnWidth(v->horizontalHeader()->logicalIndex(0)) / 2, 0)).x();
            return end.pixelColor(QPoint(x, y) * editor->devicePixelRatio());
        };
        const QColor selected = colourAt(items);
        // A lightness under 100 means the row is drawn in the selection's colour. The colour's
        // name is printed on failure.
        EXPECT_LT(selected.lightness(), 100) << qPrintable(selected.name()); // dark: the current row
        EXPECT_EQ(colourAt(prices), selected);
        EXPECT_EQ(colourAt(lowest), selected);
        // On a lower window the grids show fewer rows than there are and scroll together: the
        // last item, made current from the keyboard, is in view beside its prices.
        editor->resize(1366, 620);
        QApplication::processEvents();
        const int lastRow = items->model()->rowCount() - 1;
        // If every row fit, the scrolling steps below would prove nothing.
        ASSERT_LT(items->viewport()->height(), items->rowHeight(0) * (lastRow + 1)) << "the rows all fit";
        items->setFocus();
        // Presses Down once for each row between the current row and the last.
        for (int r = items->currentIndex().row(); r < lastRow; ++r)
            QTest::keyClick(items, Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(items->currentIndex().row(), lastRow);
        // The items grid has scrolled.
        EXPECT_GT(items->verticalScrollBar()->value(), 0);
        // Grid 49 is checked as well as grid 50 and the lowest-offer grid, so the grids scroll
        // together beyond the pair in view.
        for (QTableView* v : {prices, lowest, priceGrid(editor, 49)}) {
            SCOPED_TRACE(qPrintable(v->objectName()));
            EXPECT_EQ(rowTop(v, lastRow), rowTop(items, lastRow));
            // The middle of the last row lies inside each grid's viewport, so the row is in view
            // and not just aligned.
            EXPECT_TRUE(v->viewport()->rect().contains(QPoint(1, v->rowViewportPosition(lastRow) + v->rowHeight(lastRow) / 2)));
        }
    });
}

} // namespace

// The QApplication exists before any test makes widgets. startModule runs before the tests and
// stopModule after them, and the exit code is the one RUN_ALL_TESTS returns.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    startModule();
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}

