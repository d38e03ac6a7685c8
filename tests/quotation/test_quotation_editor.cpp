// The quotation editor opened from the list as a buyer opens it: the stage pictures of demo
// processes, the delivery place, "Redespacho", and removing requests.
#include "quotation/QuotationHarness.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <string>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;

namespace {

// Makes w the active window and waits until the window system reports it active, returning false
// if that does not happen within QTest's default timeout. Qt delivers focus-in and focus-out
// events only inside an active window, so the tests that judge a field when focus leaves it need
// this first.
bool activate(QWidget* w)
{
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// Fixture in which each test starts with the list window open and its main grid at hand, and ends
// with the list closed again in TearDown.
class QuotationEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sets the norva.clock_offset setting to zero seconds before the list opens, so every test
        // begins from the same value whatever an earlier test left in it.
        sql("set norva.clock_offset = '0 seconds'");
        list = openList();
        // A fatal failure here ends SetUp, and Google Test then skips the test body.
        ASSERT_TRUE(list);
        grid = view(list, "DTVMaintable");
        showEverySituation(list);
    }
    void TearDown() override { closeWindow(list); }

    void chooseCompany(int company)
    {
        auto* box = findWidget<QComboBox>("DBLookupComboBox1", list);
        const int i = box->findData(qlonglong(company));
        // findData gives -1 when no item carries the company code. The assertion then returns from
        // this helper only, not from the calling test.
        ASSERT_GE(i, 0);
        box->setCurrentIndex(i);
        // setCurrentIndex alone never emits activated, which Qt keeps for user choices, so it is
        // emitted by hand to run whatever reacts to the company being picked.
        Q_EMIT box->activated(i);
    }

    // Opens the process in the editor (see editProcess). Returns every modal window seen.
    std::vector<ModalAnswerer::Seen> edit(const QString& process, std::function<void(QWidget*)> work,
                                          std::function<void(ModalAnswerer&)> more = {})
    {
        // The work callback gets the editor window; the optional more callback receives the
        // ModalAnswerer, and is empty when left out.
        return editProcess(list, process, std::move(work), std::move(more));
    }

    QWidget* list = nullptr;
    // The list's "DTVMaintable" view, kept so a test can check which process row the list stands
    // on after the editor closes.
    QTableView* grid = nullptr;
};

// "alias.ano_processo = Y and alias.numero_processo = N" for a process given as "Y/N".
QString keyOf(const QString& process, const char* alias = nullptr)
{
    // QStringList::value returns an empty string for a missing part, so a process without '/'
    // yields empty numbers rather than an out-of-range access. For example, keyOf("5/12", "c")
    // gives "c.ano_processo = 5 and c.numero_processo = 12".
    const QStringList p = process.split('/');
    const QString a = alias ? QString::fromLatin1(alias) + '.' : QString();
    return QStringLiteral("%1ano_processo = %2 and %1numero_processo = %3").arg(a, p.value(0), p.value(1));
}

// A pending demo process of the company at a stage of its quotation, as "year/number": found by
// what it is, never by its number or year (the demo numbers processes by the year they opened).
QString demoProcess(int company, const char* stage)
{
    // Existence of a participant of the quotation; %1 adds a further condition on cf, so arg("")
    // means any participant and arg(" and cf.encerrada = 1") means one whose offer is closed.
    const QString participant = QStringLiteral(
        "exists (select 1 from norva_mat.cotacao_compra_fornecedor cf where cf.id_cotacao_compra = c.id_cotacao_compra%1)");
    // True when any offered item of any participant of this quotation is flagged vencedor = 1.
    const QString winner = QStringLiteral(
        "exists (select 1 from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using "
        "(id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = c.id_cotacao_compra and cm.vencedor = 1)");
    // True when a purchase order exists for the process itself, matched by year and number.
    const QString orders = QStringLiteral("exists (select 1 from norva_mat.ordem_compra o where o.ano_processo = "
                                          "p.ano_processo and o.numero_processo = p.numero_processo)");
    // The first four stages split processes by their participants' encerrada flags: none at all,
    // none closed, some closed and some open, all closed without a winner. stages.at throws
    // std::out_of_range for a name not listed here.
    const std::map<std::string, QString> stages = {
        {"no participant", "not " + participant.arg("")},
        {"invitations sent", participant.arg("") + " and not " + participant.arg(" and cf.encerrada = 1")},
        {"prices coming in", participant.arg(" and cf.encerrada = 1") + " and " + participant.arg(" and cf.encerrada = 0")},
        {"all closed", participant.arg("") + " and not " + participant.arg(" and cf.encerrada = 0") + " and not " + winner},
        {"winners", winner + " and not " + orders},
        {"orders", orders},
    };
    // Only processes that have a quotation row pass the join, and the situation function must
    // return 1 for them. Ordering by newest opening date, then lowest number, with limit 1 makes
    // the choice repeatable between runs.
    const QString found = sql(QStringLiteral(
        "select p.ano_processo || '/' || p.numero_processo from norva_mat.processo_compra p join norva_mat.cotacao_compra c "
        "on c.ano_processo = p.ano_processo and c.numero_processo = p.numero_processo where p.codigo_empresa = %1 and "
        "norva_mat.codigo_situacao_compra(p.ano_processo, p.numero_processo) = 1 and %2 "
        "order by p.data_abertura desc, p.numero_processo limit 1").arg(company).arg(stages.at(stage)));
    // EXPECT rather than ASSERT, so the caller still gets the empty string back and its own checks
    // fail against it.
    EXPECT_FALSE(found.isEmpty()) << "no pending process of company " << company << " with " << stage;
    return found;
}

QStringList materialsOf(const QString& process)
{
    // string_agg over no rows is null; SkipEmptyParts keeps an empty result from turning into a
    // list holding one empty code.
    return sql("select string_agg(distinct codigo_material::text, ',') from norva_mat.solicitacao_compra where " +
               keyOf(process))
        .split(',', Qt::SkipEmptyParts);
}

// For each case, edits a demo process at one stage and checks the stage name, captions, enabled
// buttons, the listed items and the ideal values, then saves a screenshot.
TEST_F(QuotationEditor, eachStageShowsItsPicture)
{
    // One row per stage: the stage picked, the expected "estagio" value, the two button captions,
    // whether requests and winners may be changed, and whether purchase orders are shown.
    struct Case {
        int company;
        const char* what;
        const char* stage;
        const char* winnerCaption;
        const char* closeCaption;
        bool requestsAllowed;
        bool winnerAllowed;
        bool ordersShown;
    } cases[] = {
        {1, "no participant", "Coletando", "&Obter Vencedor", "&Fechar Compra", true, false, false},
        {1, "prices coming in", "Coletando", "&Obter Vencedor", "&Fechar Compra", true, false, false},
        {2, "all closed", "Coletando", "&Obter Vencedor", "&Fechar Compra", false, true, false},
        {3, "winners", "Vencedores", "Limpar Venced&or", "&Fechar Compra", false, true, false},
        {1, "orders", "Fechada", "Limpar Venced&or", "&Reabrir Compra", false, false, true},
    };
    // The list is switched to the case's company before editing, since the chosen process belongs
    // to that company.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString process = demoProcess(c.company, c.what);
        chooseCompany(c.company);
        edit(process, [&](QWidget* editor) {
            EXPECT_EQ(editor->windowTitle(), "Detalhes Compra de Suprimentos");
            EXPECT_EQ(editor->property("estagio").toString(), c.stage);
            EXPECT_EQ(findWidget<QAbstractButton>("b_vencedor", editor)->text(), c.winnerCaption);
            EXPECT_EQ(findWidget<QAbstractButton>("b_FecharCotacao", editor)->text(), c.closeCaption);
            // Removing a request is checked through isEnabled, while adding one is checked through
            // the "permitido" property here and through isEnabled further down, so both must agree
            // with requestsAllowed.
            EXPECT_EQ(findWidget<QAbstractButton>("b_ExcluiSolicitacao", editor)->isEnabled(), c.requestsAllowed);
            EXPECT_EQ(findWidget<QAbstractButton>("b_AdicionaSolicitacao", editor)->property("permitido").toBool(),
                      c.requestsAllowed);
            EXPECT_EQ(findWidget<QAbstractButton>("b_vencedor", editor)->property("permitido").toBool(), c.winnerAllowed);
            EXPECT_EQ(findWidget<QAbstractButton>("b_vencedor", editor)->isEnabled(), c.winnerAllowed);
            EXPECT_EQ(findWidget<QLabel>("lbOrdemCompra", editor)->isVisible(), c.ordersShown);
            // The "Redespacho" box stays editable in every stage except the one where orders
            // exist.
            EXPECT_EQ(findWidget<QWidget>("DBCheckBox_Redespacho", editor)->isEnabled(), !c.ordersShown);
            // Participants come in while offers are collected, until winners are chosen.
            EXPECT_EQ(findWidget<QAbstractButton>("b_AdicionaParticipante", editor)->isEnabled(),
                      c.stage == QLatin1String("Coletando"));
            // Screens of later steps never pretend to work.
            EXPECT_EQ(findWidget<QAbstractButton>("b_AdicionaSolicitacao", editor)->isEnabled(), c.requestsAllowed);
            // The send-invitation button is expected disabled in every case listed.
            for (const char* b : {"b_EnviarConvite"})
                EXPECT_FALSE(findWidget<QAbstractButton>(b, editor)->isEnabled()) << b;
            // Closing works once winners are chosen, and reopening once orders exist.
            EXPECT_EQ(findWidget<QAbstractButton>("b_FecharCotacao", editor)->isEnabled(),
                      c.stage != QLatin1String("Coletando"));

            // Both lists are sorted, since the grid's row order and the aggregate's order are not
            // the same.
            QTableView* items = view(editor, "DTVMaterial");
            QStringList shown = columnValues(items, "CODIGO_MATERIAL");
            shown.sort();
            QStringList expectedMaterials = materialsOf(process);
            expectedMaterials.sort();
            EXPECT_EQ(shown, expectedMaterials);
            // "Valor Ideal" is the lowest non-zero offer of the item, 0 without offers.
            QTableView* ideal = view(editor, "DTVValorIdeal");
            // DTVValorIdeal is read at the same row index as DTVMaterial, so the test relies on
            // both views listing the items in the same order.
            for (int r = 0; r < items->model()->rowCount(); ++r) {
                // coalesce makes an item without any non-zero offer expect 0, and numeric(15,2)
                // rounds to cents; the tolerance of 0.005 is half a cent.
                const QString lowest = sql(QStringLiteral(
                    "select coalesce(min(cm.valor_total), 0)::numeric(15,2) from norva_mat.cotacao_compra_material cm "
                    "join norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor) join "
                    "norva_mat.cotacao_compra c using (id_cotacao_compra) where %1 "
                    "and cm.codigo_material = %2 and cm.valor_total <> 0").arg(keyOf(process, "c"), cell(items, r, "CODIGO_MATERIAL").toString()));
                EXPECT_NEAR(cell(ideal, r, "MENOR_VALOR").toDouble(), lowest.toDouble(), 0.005);
            }
            if (c.ordersShown) {
                EXPECT_FALSE(findWidget<QLabel>("DBTxtOrdemCompra", editor)->text().isEmpty());
            }
            // The file name joins stage and case with spaces turned into dashes, for example
            // "quotation/F_CotacaoCompraDetalhe_Coletando_no-participant.png".
            grabToPng(editor, QStringLiteral("quotation/F_CotacaoCompraDetalhe_%1_%2.png")
                                  .arg(c.stage, QString(c.what).replace(' ', '-')));
        });
    }
}

TEST_F(QuotationEditor, redespachoShowsTheDestinationAndThePlaceIsLookedUp)
{
    const QString process = demoProcess(1, "invitations sent");
    // Precondition: the process starts without "Redespacho", so clicking the box turns it on.
    ASSERT_EQ(sql("select redespacho from norva_mat.processo_compra where " + keyOf(process)), "0");
    edit(process, [](QWidget* editor) {
        auto* redespacho = findWidget<QCheckBox>("DBCheckBox_Redespacho", editor);
        auto* destino = findWidget<QLabel>("lbl_EmpresaDestino", editor);
        EXPECT_FALSE(redespacho->isChecked());
        EXPECT_FALSE(destino->isVisible());
        redespacho->click();
        EXPECT_TRUE(destino->isVisible());
        // The destination label must begin with "(01) " once the box is checked.
        EXPECT_TRUE(destino->text().startsWith("(01) "));

        auto* place = findWidget<QLineEdit>("DBEdit_LocalEntrega", editor);
        place->setFocus();
        place->setText("5");
        // setText never emits textEdited, so the signal is emitted by hand the way typing would
        // emit it.
        Q_EMIT place->textEdited("5");
        findWidget<QLineEdit>("DBEdit_Descricao", editor)->setFocus(); // leaving the edit looks the place up
        // Lets the events caused by the focus change be handled before the description label is
        // read.
        QApplication::processEvents();
        EXPECT_EQ(findWidget<QLabel>("DBText_DescricaoLocal", editor)->text(),
                  sql("select descricao_local from norva_mat.local_entrega where sequencial_local_entrega = 5"));
        click(editor, "B_Grava");
    });
    // Concatenating both columns checks the box and the place in one query: "1 5" means redespacho
    // = 1 and place 5.
    EXPECT_EQ(sql("select redespacho || ' ' || sequencial_local_entrega from norva_mat.processo_compra where " +
                  keyOf(process)),
              "1 5");
}

TEST_F(QuotationEditor, messagesNameTheFieldAsShownAndAnUnknownPlaceIsRefusedOnLeaving)
{
    const QString process = demoProcess(1, "invitations sent");
    // The stored place before the test; the editor's field is set back to it after each case and
    // the database must still hold it at the end.
    const QString before = sql("select sequencial_local_entrega from norva_mat.processo_compra where " + keyOf(process));
    struct Case {
        const char* typed;
        bool save; // saved with the button instead of leaving the field
        const char* message;
    } cases[] = {
        {"abc", false, "'abc' não é um valor válido para o campo Local Entrega."},
        {"999", false, "Valor não cadastrado: Local Entrega 999 não existe."},
        {"", true, "Campo obrigatório não informado: Local Entrega."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto seen = edit(process, [&](QWidget* editor) {
            auto* place = findWidget<QLineEdit>("DBEdit_LocalEntrega", editor);
            // Without an active window, moving the focus would not send the focus-out that checks
            // the field.
            ASSERT_TRUE(activate(editor));
            place->setFocus();
            place->setText(c.typed);
            Q_EMIT place->textEdited(c.typed);
            if (c.save)
                click(editor, "B_Grava");
            else
                findWidget<QLineEdit>("DBEdit_Descricao", editor)->setFocus(); // leaving the field checks it
            QApplication::processEvents();
            // When the editor has already closed, there is no field left to restore.
            if (!editor->isVisible())
                return;
            place->setText(before); // back as it was: closing asks nothing
            Q_EMIT place->textEdited(before);
        }, [&](ModalAnswerer& a) {
            a.click("SpeedButton1");
            if (c.save)
                a.click("No"); // the refused record is dropped when the window closes
        });
        // seen[0] is the first modal window recorded, so the error window is expected as the
        // second.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[1].objectName, "F_Erro");
        EXPECT_TRUE(seen[1].text.contains(c.message)) << qPrintable(seen[1].text);
        // The message must name the field by its caption, never by its column name.
        EXPECT_FALSE(seen[1].text.contains("SEQUENCIAL", Qt::CaseInsensitive)) << qPrintable(seen[1].text);
    }
    EXPECT_EQ(sql("select sequencial_local_entrega from norva_mat.processo_compra where " + keyOf(process)), before);
}

TEST_F(QuotationEditor, removingTheOnlyRequestOfAMaterialRemovesItsOffers)
{
    const QString process = demoProcess(1, "prices coming in");
    // A material asked for by exactly one request of the process; order by 1 limit 1 picks the
    // lowest such code.
    const QString single = sql("select codigo_material from norva_mat.solicitacao_compra where " + keyOf(process) +
                               " group by codigo_material having count(*) = 1 order by 1 limit 1");
    ASSERT_FALSE(single.isEmpty());
    const QString request = sql("select numero_solicitacao from norva_mat.solicitacao_compra where " + keyOf(process) +
                                " and codigo_material = " + single);
    const QString offers = "select count(*) from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor "
                           "cf using (id_cotacao_compra_fornecedor) join norva_mat.cotacao_compra c using (id_cotacao_compra) "
                           "where " + keyOf(process, "c") + " and cm.codigo_material = " + single;
    // One offer of the material from each participant.
    ASSERT_EQ(sql(offers), sql("select count(*) from norva_mat.cotacao_compra_fornecedor cf join norva_mat.cotacao_compra c "
                               "using (id_cotacao_compra) where " + keyOf(process, "c")));
    ASSERT_NE(sql(offers), "0");
    // Distinct materials before removal, which is the number of rows the item grid should show.
    const int before = materialsOf(process).size();

    const auto seen = edit(process, [&](QWidget* editor) {
        QTableView* items = view(editor, "DTVMaterial");
        const QStringList codes = columnValues(items, "CODIGO_MATERIAL");
        items->setCurrentIndex(items->model()->index(int(codes.indexOf(single)), 0));
        click(editor, "b_ExcluiSolicitacao");
        // The grid lists one row per material, so removing the only request of a material drops
        // exactly one row.
        EXPECT_EQ(items->model()->rowCount(), before - 1);
        EXPECT_FALSE(columnValues(items, "CODIGO_MATERIAL").contains(single));
        // The list still stands on the process, in edit.
        EXPECT_EQ(cell(grid, currentRow(grid), "PROCESSO_COMPRA").toString(), process);
    }, [](ModalAnswerer& a) { a.click("Yes"); });
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Deseja excluir a solicitação?");
    EXPECT_EQ(sql(offers), "0");
    // The request itself survives, detached from the process: its ano_processo becomes null.
    EXPECT_EQ(sql("select count(*) from norva_mat.solicitacao_compra where ano_processo is null and numero_solicitacao = " +
                  request), "1");
    // Offer totals follow the items that are left.
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra_fornecedor cf join norva_mat.cotacao_compra c using "
                  "(id_cotacao_compra) where " + keyOf(process, "c") + " and cf.valor_total <> "
                  "round(cf.valor_frete + (select coalesce(sum(valor_total), 0) from norva_mat.cotacao_compra_material cm "
                  "where cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor) + case when cf.tipo_acrescimo = "
                  "'P' then cf.acrescimo / 100 * (select coalesce(sum(valor_total), 0) from norva_mat.cotacao_compra_material "
                  "cm where cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor) else cf.acrescimo end - case "
                  "when cf.tipo_desconto = 'P' then cf.desconto / 100 * (select coalesce(sum(valor_total), 0) from "
                  "norva_mat.cotacao_compra_material cm where cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor) "
                  "else cf.desconto end, 2)"),
              "0");
}

// The map of a small quotation: two materials, offers of two participants in one currency, then a
// third participant quoting in another currency.
TEST_F(QuotationEditor, mapShowsTheLowestNonZeroOfferAndEachOffersDistanceFromIt)
{
    // A process of this year, opened today.
    const QString year = sql("select extract(year from norva.sysdate())");
    // A fresh number from the sequence, so the new process cannot clash with the demo's processes.
    const QString number = sql("select nextval('norva_mat.sq_numero_processo_compra')");
    sql("insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, descricao, codigo_empresa,"
        " sequencial_local_entrega) values (" + year + ", " + number + ", trunc(norva.sysdate()), 'MAPA', 1, 1)");
    const QString quotation = sql("insert into norva_mat.cotacao_compra (ano_processo, numero_processo) values (" + year +
                                  ", " + number + ") returning id_cotacao_compra");
    // For each material, the lowest unassigned request of company 1, keeping the two lowest; the
    // two requests are therefore of two different materials.
    const QStringList requests = sql("select string_agg(numero_solicitacao::text, ',') from (select min(numero_solicitacao) "
                                     "numero_solicitacao from norva_mat.solicitacao_compra where ano_processo is null and "
                                     "codigo_empresa = 1 group by codigo_material order by 1 limit 2) r").split(',');
    ASSERT_EQ(requests.size(), 2);
    sql("update norva_mat.solicitacao_compra set ano_processo = " + year + ", numero_processo = " + number +
        " where numero_solicitacao in (" + requests.join(',') + ")");
    // Ordered by request number, so materials[0] is the material of the lower request.
    const QStringList materials = sql("select string_agg(codigo_material::text, ',' order by numero_solicitacao) from "
                                      "norva_mat.solicitacao_compra where numero_solicitacao in (" + requests.join(',') + ")")
                                      .split(',');
    const QStringList suppliers = sql("select string_agg(codigo_fornecedor::text, ',') from (select codigo_fornecedor from "
                                      "norva_mat.fornecedor order by 1 limit 3) f").split(',');
    // Participant ordem n takes the n-th lowest supplier code and returns the new participant's
    // id.
    auto participant = [&](int ordem, const QString& currency) {
        return sql(QStringLiteral("insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem,"
                                  " codigo_moeda) values (%1, %2, %3, %4) returning id_cotacao_compra_fornecedor")
                       .arg(quotation, suppliers[ordem - 1]).arg(ordem).arg(currency));
    };
    auto offer = [&](const QString& participantId, const QString& material, const char* total) {
        sql(QStringLiteral("insert into norva_mat.cotacao_compra_material (id_cotacao_compra_fornecedor, codigo_material, "
                           "valor_total) values (%1, %2, %3)").arg(participantId, material, QString::fromLatin1(total)));
    };
    // With these offers, the first material's lowest offer is 100, and 110 lies (110 - 100) / 100
    // = 10% above it. The second material's 0 is left out, so its lowest offer is 50 and the first
    // participant shows no distance for it; the sum of lowest offers is 100 + 50 = 150.
    const QString p1 = participant(1, "1");
    const QString p2 = participant(2, "1");
    offer(p1, materials[0], "110");
    offer(p2, materials[0], "100");
    offer(p1, materials[1], "0");
    offer(p2, materials[1], "50");
    const QString process = year + "/" + number;
    // Runs the list's search again after the inserts made above.
    click(list, "B_Localiza");

    auto row = [](QTableView* items, const QString& material) {
        return int(columnValues(items, "CODIGO_MATERIAL").indexOf(material));
    };
    edit(process, [&](QWidget* editor) {
        QTableView* items = view(editor, "DTVMaterial");
        const int a = row(items, materials[0]);
        const int b = row(items, materials[1]);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        EXPECT_DOUBLE_EQ(cell(items, a, "MENOR_VALOR").toDouble(), 100);
        EXPECT_NEAR(cell(items, a, "PERCENTUAL_MENOR_VALOR_1").toDouble(), 10, 1e-9);
        EXPECT_DOUBLE_EQ(cell(items, a, "PERCENTUAL_MENOR_VALOR_2").toDouble(), 0);
        EXPECT_DOUBLE_EQ(cell(items, a, "VALOR_TOTAL_CONVERTIDO_1").toDouble(), 110);
        EXPECT_DOUBLE_EQ(cell(items, b, "MENOR_VALOR").toDouble(), 50);
        EXPECT_TRUE(cell(items, b, "PERCENTUAL_MENOR_VALOR_1").isNull());
        EXPECT_DOUBLE_EQ(cell(items, b, "PERCENTUAL_MENOR_VALOR_2").toDouble(), 0);
        // The sum of lowest values is read from the first row.
        EXPECT_DOUBLE_EQ(cell(items, 0, "TOTAL_MENOR_VALOR").toDouble(), 150);
        // No offer is flagged as winner yet, so the winner column reads 0.
        EXPECT_EQ(cell(items, a, "VENCEDOR").toInt(), 0);
    });

    // A participant in another currency: every total is converted at the opening date's index.
    const QString currency = sql("select min(codigo_indice) from norva_fin.indice where codigo_indice <> 1");
    ASSERT_FALSE(currency.isEmpty());
    const QString p3 = participant(3, currency);
    offer(p3, materials[0], "30");
    const QString index = sql("select norva_fin.valor_indice(" + currency + ", trunc(norva.sysdate()))");
    // The third offer converted at today's index value and rounded to cents, as the grid is
    // expected to show it.
    const double converted3 = qRound64(30 * index.toDouble() * 100) / 100.0;
    // Winner flags are the routines' (the buyer cannot set them directly): the fixture sets one
    // as the administrator.
    PGconn* admin = openRawConnection();
    // Sets the second participant's offer for the first material as winner over a separate raw
    // connection. PQclear frees the result without checking its status.
    PQclear(PQexec(admin, ("update norva_mat.cotacao_compra_material set vencedor = 1 where id_cotacao_compra_fornecedor = " +
                           p2 + " and codigo_material = " + materials[0]).toUtf8().constData()));
    PQfinish(admin);
    edit(process, [&](QWidget* editor) {
        QTableView* items = view(editor, "DTVMaterial");
        const int a = row(items, materials[0]);
        EXPECT_NEAR(cell(items, a, "VALOR_TOTAL_CONVERTIDO_3").toDouble(), converted3, 0.001);
        // The first participant's total is also converted, at index 1's value for today.
        EXPECT_NEAR(cell(items, a, "VALOR_TOTAL_CONVERTIDO_1").toDouble(),
                    qRound64(110 * sql("select norva_fin.valor_indice(1, trunc(norva.sysdate()))").toDouble() * 100) / 100.0,
                    0.001);
        // Lowest value after the conversion: the smaller of the third participant's converted
        // offer and 100.
        EXPECT_NEAR(cell(items, a, "MENOR_VALOR").toDouble(), std::min(converted3, 100.0), 0.001);
        // The first participant that won the material.
        EXPECT_EQ(cell(items, a, "VENCEDOR").toInt(), 2);
        // Once a winner flag exists, the editor reports the stage "Vencedores".
        EXPECT_EQ(editor->property("estagio").toString(), "Vencedores");
    });
}

TEST_F(QuotationEditor, removingOneOfTwoRequestsKeepsThePricesAndResetsTheQuantities)
{
    const QString process = demoProcess(1, "prices coming in");
    const QString material = sql("select codigo_material from norva_mat.solicitacao_compra where " + keyOf(process) +
                                 " group by codigo_material having count(*) = 2 order by 1 limit 1");
    ASSERT_FALSE(material.isEmpty());
    // Unit prices of the material in participant order, compared before and after the removal.
    const QString prices = "select string_agg(cm.valor_unitario::text, ',' order by cf.ordem) from "
                           "norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using "
                           "(id_cotacao_compra_fornecedor) join norva_mat.cotacao_compra c using (id_cotacao_compra) "
                           "where " + keyOf(process, "c") + " and cm.codigo_material = " + material;
    const QString pricesBefore = sql(prices);

    const auto seen = edit(process, [&](QWidget* editor) {
        QTableView* items = view(editor, "DTVMaterial");
        items->setCurrentIndex(items->model()->index(int(columnValues(items, "CODIGO_MATERIAL").indexOf(material)), 0));
        click(editor, "b_ExcluiSolicitacao");
        // The material is still listed, because its second request remains.
        EXPECT_TRUE(columnValues(items, "CODIGO_MATERIAL").contains(material));
    }, [](ModalAnswerer& a) {
        a.click("Yes");
        // After the Yes, a search window comes up; it must list more than one request, and B_OK
        // takes the one first listed.
        a.then([](QWidget* search) {
            EXPECT_GT(view(search, "DBGrid1")->model()->rowCount(), 1);
            click(search, "B_OK"); // the first request listed
        });
    });
    ASSERT_GE(seen.size(), 3u);
    // The third modal window recorded is the search.
    EXPECT_EQ(seen[2].objectName, "F_PesquisaGlobal2");

    EXPECT_EQ(sql("select count(*) from norva_mat.solicitacao_compra where " + keyOf(process) + " and codigo_material = " +
                  material), "1");
    EXPECT_EQ(sql(prices), pricesBefore);
    // Every participant is asked for what the remaining request needs, and its item total follows.
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf "
                  "using (id_cotacao_compra_fornecedor) join norva_mat.cotacao_compra c using (id_cotacao_compra) "
                  "where " + keyOf(process, "c") + " and cm.codigo_material = " + material +
                  " and (cm.quantidade_compra <> cm.quantidade or cm.quantidade <> round((select sum(s.quantidade * "
                  "norva_mat.f_fator_conversao_compra(s.codigo_material, s.codigo_unidade_medida)) from "
                  "norva_mat.solicitacao_compra s where " + keyOf(process, "s") + " and "
                  "s.codigo_material = cm.codigo_material) / norva_mat.f_fator_conversao_compra(cm.codigo_material, "
                  "cm.codigo_unidade_medida), 4) or cm.valor_total <> round(case when cm.tipo_imposto = 'P' then "
                  "cm.quantidade_compra * cm.valor_unitario * (cm.percentual_icms + cm.valor_imposto) / 100 else "
                  "cm.percentual_icms + cm.valor_imposto end + cm.quantidade_compra * cm.valor_unitario + cm.valor_icms_st "
                  "- cm.valor_desconto + cm.valor_acrescimo, 2))"),
              "0");
}

TEST_F(QuotationEditor, deliveryPlaceIsChosenInTheSearch)
{
    const QString process = demoProcess(1, "invitations sent");
    edit(process, [](QWidget* editor) {
        // Opens the place search; the answer given in the second callback picks the place and
        // confirms it.
        click(editor, "b_Local");
        EXPECT_EQ(findWidget<QLineEdit>("DBEdit_LocalEntrega", editor)->text(),
                  sql("select min(sequencial_local_entrega) from norva_mat.local_entrega"));
        click(editor, "B_Grava");
    }, [](ModalAnswerer& a) {
        a.then([](QWidget* search) {
            // Ordered by code: the first place listed.
            QTableView* g = view(search, "DBGrid1");
            // Selects the row whose "Código" is the lowest place code; if no row matches, the
            // current row is left as it is.
            for (int r = 0; r < g->model()->rowCount(); ++r)
                if (cell(g, r, "Código").toString() == sql("select min(sequencial_local_entrega) from norva_mat.local_entrega"))
                    g->setCurrentIndex(g->model()->index(r, 0));
            click(search, "B_OK");
        });
    });
    // After saving, the process stores the lowest place code chosen in the search.
    EXPECT_EQ(sql("select sequencial_local_entrega from norva_mat.processo_compra where " + keyOf(process)),
              sql("select min(sequencial_local_entrega) from norva_mat.local_entrega"));
}

} // namespace

int main(int argc, char** argv)
{
    // The QApplication is created before Google Test parses the arguments and before any widget
    // exists.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // startModule runs once before all tests, and stopModule once after them, with the tests'
    // result code kept for return.
    startModule();
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}
