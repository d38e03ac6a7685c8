// Closing a purchase, driven as a buyer drives the editor and its closing dialog: the orders
// generated per winning supplier, a failed generation, stale screens, releasing the orders for
// approval (the instalments must add up to each order's total to the cent), undoing the closing
// and changing an instalment's due date within the company's tolerance. Results are read back
// from the database. Each test works on a process of its own made of free requests of company 1,
// with closed participants whose winners are already determined.
#include "quotation/QuotationHarness.h"

#include "framework/TDateEdit.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;

namespace {

// Caption of the editor's close button while the purchase is open; the ampersand makes F its Alt
// mnemonic, which the keyboard test presses as Alt+F.
const QString kFechar = QStringLiteral("&Fechar Compra");
// Caption the same button takes once the purchase is closed; the tests compare against it to tell
// that the closing went through.
const QString kReabrir = QStringLiteral("&Reabrir Compra");
// Suffix of both stale-screen messages; its leading and trailing spaces are part of the text the
// tests compare for equality.
const QString kReenter = QStringLiteral(" Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela! ");

// Finds a button by object name anywhere under root and returns its text, which is how the tests
// read the open or closed state from the editor.
QString caption(QWidget* root, const char* name)
{
    return findWidget<QAbstractButton>(QString::fromLatin1(name), root)->text();
}

// The part of a grabbed window where one of its controls lies, and whether anything is drawn there.
QImage part(const QImage& shot, QWidget* window, const char* control)
{
    // The control's offset is taken relative to the grabbed window, not its direct parent, because
    // the shot covers the whole window.
    QWidget* w = findWidget<QWidget>(QString::fromLatin1(control), window);
    // The grab is in device pixels, so position and size are scaled; at a ratio of 2, a 100x20
    // control at (10,5) becomes the rectangle 200x40 at (20,10).
    const qreal r = window->devicePixelRatio();
    return shot.copy(QRect(w->mapTo(window, QPoint(0, 0)) * r, w->size() * r));
}
bool drawn(const QImage& image)
{
    // Compares every pixel with the top-left one and stops at the first difference, so a region
    // painted in one flat colour counts as nothing drawn, and an empty image returns false.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
    return false;
}

// Each test gets a freshly opened process list in SetUp and loses it in TearDown; company
// parameters are reset in SetUp, so a test may change them freely.
class Closing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the session's clock offset setting to zero before anything else runs.
        sql("set norva.clock_offset = '0 seconds'");
        // The starting parameters: a due date tolerance of 5 days ('D'), which the keyboard test
        // and the first tolerance cases rely on, and payment data validation off, which only some
        // tests switch on.
        company("utiliza_normativa_brc = 0, permite_varios_vencedores = 1, tipo_tolerancia_prazo_pagto = 'D',"
                " valor_tolerancia_prazo_pagto = 5, ativa_validacao_pagamento_oc = 0");
        // Removes the participant parameter rows of parameter set 1 before any process is built.
        adminSql("delete from norva_mat.parametro_cotacao_participante where id_parametro_materiais = 1");
        adminSql("update norva.config_norva set ativa_log_auditoria = 0");
        // A condition of two instalments, 30 and 60 days, half each.
        if (condicao.isEmpty()) {
            // The condition is created once per run and kept in the static member, so every test
            // and every fixture instance uses the same two rows: form 7 (the first instalment) and
            // form 12 (the second), 50 % each.
            condicao = adminSql("insert into norva_mat.condicao_pagamento_compra (descricao) values ('30/60 DIAS TESTE')"
                                " returning id_condicao_pagamento_compra");
            adminSql("insert into norva_mat.condicao_pagamento_compra_item (id_condicao_pagamento_compra,"
                     " codigo_forma_pagamento, percentual_pagamento) values (" + condicao + ", 7, 50), (" + condicao +
                     ", 12, 50)");
        }
        // ASSERT in SetUp stops the test before its body if the list window cannot be opened.
        list = openList();
        ASSERT_TRUE(list);
        // The grid is kept for listCell, which searches its rows for the current process.
        grid = view(list, "DTVMaintable");
        showEverySituation(list);
    }
    // Closes the list opened in SetUp.
    void TearDown() override { closeWindow(list); }

    static void company(const QString& settings)
    {
        // The text is spliced into the SET clause unchanged, so callers may pass several "column =
        // value" pairs or a row assignment such as "(a, b) = ('D', 5)".
        adminSql("update norva_mat.parametro_materiais set " + settings + " where codigo_empresa = 1");
    }

    // A process of company 1 with one requested material per supplier; supplier k offers every
    // material and is the cheapest for material k, so each supplier wins one order.
    void newProcess(int suppliers)
    {
        // The new row yields the process year, number and the quotation id that participants and
        // winners are attached to.
        std::tie(ano, numero, cotacao) = newProcessRow(QStringLiteral("FECHAMENTO"));
        // Takes, for each distinct material of company 1 without a BRC type, its lowest free
        // request number, and attaches the first `suppliers` of them in that order, each for 10
        // units in the material's own unit. The first arg fills %1 and %2 and the second fills the
        // remaining %3.
        adminSql(QStringLiteral("update norva_mat.solicitacao_compra s set ano_processo = %1, numero_processo = %2,"
                                " quantidade = 10, codigo_unidade_medida = (select m.codigo_unidade_medida from"
                                " norva_mat.material m where m.codigo_material = s.codigo_material) where"
                                " numero_solicitacao in (select min(x.numero_solicitacao) from norva_mat.solicitacao_compra x"
                                " join norva_mat.material m using (codigo_material) where x.ano_processo is null and"
                                " x.codigo_empresa = 1 and m.id_tipo_material_brc is null group by x.codigo_material"
                                " order by 1 limit %3)")
                     .arg(ano, numero)
                     .arg(suppliers));
        // Active suppliers without a contract, lowest codes first, joined into one string and
        // split back into a list.
        const QStringList codes =
            sql(QStringLiteral("select string_agg(codigo_fornecedor::text, ',') from (select f.codigo_fornecedor from"
                               " norva_mat.fornecedor f where f.situacao = 'A' and not exists (select 1 from"
                               " norva_mat.contrato_fornecedor k where k.codigo_fornecedor = f.codigo_fornecedor)"
                               " order by 1 limit %1) x")
                    .arg(suppliers))
                .split(',');
        for (int k = 1; k <= suppliers; ++k) {
            // The participant's order k is what the price update below matches against the
            // material's rank.
            addParticipantRow(cotacao, codes[k - 1], k, condicao);
        }
        // Material m (by code) costs 10 a unit at its own supplier, 20 elsewhere.
        adminSql("update norva_mat.cotacao_compra_material cm set valor_unitario = case when cf.ordem = m.n then 10 else 20"
                 " end, valor_total = case when cf.ordem = m.n then 100 else 200 end, quantidade = 10, quantidade_compra ="
                 " 10 from norva_mat.cotacao_compra_fornecedor cf, (select codigo_material, row_number() over (order by"
                 " codigo_material) n from (select distinct codigo_material from norva_mat.solicitacao_compra where"
                 " ano_processo = " + ano + " and numero_processo = " + numero + ") x) m where"
                 " cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor and cf.id_cotacao_compra = " +
                 cotacao + " and m.codigo_material = cm.codigo_material");
        // Closes every participant and gives it the sum of its items: 300 each with two suppliers,
        // 100 with one.
        adminSql("update norva_mat.cotacao_compra_fornecedor cf set encerrada = 1, valor_total = (select sum(valor_total)"
                 " from norva_mat.cotacao_compra_material cm where cm.id_cotacao_compra_fornecedor ="
                 " cf.id_cotacao_compra_fornecedor) where id_cotacao_compra = " + cotacao);
        // Winners are determined in the database before any screen opens the process.
        adminSql("select norva_mat.pkg_cotacao_compra__apurar_vencedor(" + cotacao + ", null, 'N')");
        // Refreshes the list so the new process appears in the grid.
        click(list, "B_Localiza");
    }
    // Key in the form year/number, the same text as the list's PROCESSO_COMPRA column and as the
    // argument of editProcess.
    QString process() const { return ano + "/" + numero; }
    // Starts with a space so it can be appended right after a table name.
    QString where() const { return " where ano_processo = " + ano + " and numero_processo = " + numero; }
    QString orders() const
    {
        // Order keys joined by "; " in ascending order number; coalesce turns "no orders" into an
        // empty string, which the tests compare against.
        return adminSql("select coalesce(string_agg(ano_ordem_compra || '/' || numero_ordem_compra, '; ' order by"
                        " numero_ordem_compra), '') from norva_mat.ordem_compra" + where());
    }
    // Closes the purchase straight in the database, without the screen, to set up a closed state
    // or to play another user.
    void generate() { adminSql("select norva_mat.pkg_cotacao_compra__gerar_ordem_compra(" + ano + ", " + numero + ")"); }
    QString listCell(const char* field)
    {
        // Returns the field from the first grid row whose process matches; a missing process gives
        // a placeholder, so a comparison fails instead of reading an invalid row.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (cell(grid, r, "PROCESSO_COMPRA").toString() == process())
                return cell(grid, r, QString::fromLatin1(field)).toString();
        return QStringLiteral("<not listed>");
    }

    std::vector<ModalAnswerer::Seen> edit(const std::function<void(QWidget*)>& work,
                                          const std::function<void(ModalAnswerer&)>& more = {})
    {
        // The editor itself comes first among the windows seen.
        std::vector<ModalAnswerer::Seen> seen = editProcess(list, process(), work, more);
        // After the editor is dropped, index 0 is the first modal the work opened, usually the
        // close question.
        if (!seen.empty())
            seen.erase(seen.begin());
        return seen;
    }
    // Closes (or reopens) the purchase from the editor; `dialog` works in the closing dialog and
    // `more` answers what it opens.
    std::vector<ModalAnswerer::Seen> closeAnd(std::function<void(QWidget*)> dialog,
                                             std::function<void(ModalAnswerer&)> more = {})
    {
        // The first modal is the close question, answered Yes; the next one, the closing dialog,
        // is passed to `dialog`. So seen[0] is the question, seen[1] the dialog, and later entries
        // come from `more`.
        return edit([](QWidget* editor) { click(editor, "b_FecharCotacao"); },
                    [&](ModalAnswerer& a) {
                        a.click("Yes").then([&](QWidget* d) {
                            dialog(d);
                            // The dialog may already have closed itself, as after an undo, so Sair
                            // is clicked only when it is still shown.
                            if (d->isVisible())
                                click(d, "B_Sair");
                        });
                        if (more)
                            more(a);
                    });
    }

    // Valid between SetUp and TearDown only.
    QWidget* list = nullptr;
    QTableView* grid = nullptr;
    // Filled by newProcess; empty until a test calls it.
    QString ano, numero, cotacao;
    // Id of the shared 30/60 condition, created by the first SetUp of the run.
    static inline QString condicao;
};

TEST_F(Closing, closingGeneratesAnOrderPerWinnerAndReleasingNeedsInstalmentsThatAddUpToTheCent)
{
    // Two suppliers, so two orders are expected.
    newProcess(2);
    QString editorCaption, shownOrders;
    bool labelShown = false, redespacho = true;
    QStringList tabs;
    const auto seen = edit([&](QWidget* editor) {
        EXPECT_EQ(caption(editor, "b_FecharCotacao"), kFechar);
        // The close question and the closing dialog are answered by the second lambda while this
        // click runs, so the reads below see the editor after the whole dialog sequence.
        click(editor, "b_FecharCotacao");
        editorCaption = caption(editor, "b_FecharCotacao");
        labelShown = findWidget<QLabel>("lbOrdemCompra", editor)->isVisible();
        shownOrders = findWidget<QLabel>("DBTxtOrdemCompra", editor)->text();
        // Once the purchase is closed, the redespacho box is read to be disabled.
        redespacho = findWidget<QWidget>("DBCheckBox_Redespacho", editor)->isEnabled();
        // The editor's picture is saved and its order numbers area checked for something painted,
        // not only for label text.
        const QImage shot(grabToPng(editor, QStringLiteral("quotation/F_CotacaoCompraDetalhe_fechada.png")));
        EXPECT_TRUE(drawn(part(shot, editor, "DBTxtOrdemCompra")));
    }, [&](ModalAnswerer& a) {
        a.click("Yes").then([&](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Fechamento Cotação de Compra");
            auto* tabBar = findWidget<QTabBar>("tcOrdemCompra", d);
            // One tab per order; the titles are compared with the order keys from the database.
            for (int i = 0; i < tabBar->count(); ++i)
                tabs << tabBar->tabText(i);
            // The first order: its supplier's one item and two instalments adding up to its total.
            EXPECT_EQ(view(d, "DTVMateriais")->model()->rowCount(), 1);
            EXPECT_EQ(view(d, "DTVCondicao")->model()->rowCount(), 2);
            // 10 units at 10, shown with a decimal comma.
            EXPECT_EQ(findWidget<QLabel>("DBTxtTotalCompra", d)->text(), "100,00");
            EXPECT_TRUE(findWidget<QWidget>("b_EnviarAprovacao", d)->isEnabled());
            EXPECT_TRUE(findWidget<QWidget>("b_DesfazerFechamento", d)->isEnabled());
            const QImage shot(grabToPng(d, QStringLiteral("quotation/F_CotacaoCompraDetalheFechamento.png")));
            // Confirms the grab is in device pixels, which part() assumes.
            EXPECT_EQ(shot.size(), d->size() * d->devicePixelRatio());
            EXPECT_TRUE(drawn(part(shot, d, "DBTxtTotalCompra")));
            EXPECT_TRUE(drawn(part(shot, d, "cxGridCondicao")));

            // The second order's instalments a cent short: nothing is released.
            adminSql("update norva_mat.pagamento_compra set valor_parcela = valor_parcela - 0.01" + where() +
                     " and codigo_fornecedor = (select max(codigo_fornecedor) from norva_mat.ordem_compra" + where() +
                     ") and codigo_forma_pagamento = 12");
            // The release is refused as a whole: the process stays in situation D and the dialog
            // moves to tab 1, the order whose instalments do not match.
            click(d, "b_EnviarAprovacao");
            EXPECT_EQ(adminSql("select situacao from norva_mat.processo_compra" + where()), "D");
            EXPECT_EQ(tabBar->currentIndex(), 1);
            // Gives the cent back so the second release can go through.
            adminSql("update norva_mat.pagamento_compra set valor_parcela = valor_parcela + 0.01" + where() +
                     " and codigo_fornecedor = (select max(codigo_fornecedor) from norva_mat.ordem_compra" + where() +
                     ") and codigo_forma_pagamento = 12");
            // The chained answers: Yes to the first release's question, OK to the cent warning,
            // Yes to the second release's question.
            click(d, "b_EnviarAprovacao");
        }).click("Yes").click("OK").click("Yes");
    });
    // Five windows: close question, closing dialog, first release question, cent warning, second
    // release question.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].text, "Deseja fechar a compra?");
    const QStringList generated = orders().split("; ");
    EXPECT_EQ(generated.size(), 2);
    EXPECT_EQ(tabs, generated);
    // The warning names generated[1], the higher-numbered order, and quotes both totals with
    // decimal commas.
    EXPECT_EQ(seen[3].text, "Atenção! Ordem de Compra (" + generated[1] + "), não confere os valores das parcelas com os "
                            "valores da compra, total das parcelas (99,99), total da compra (100,00).");
    EXPECT_EQ(editorCaption, kReabrir);
    EXPECT_TRUE(labelShown);
    EXPECT_EQ(shownOrders, orders());
    EXPECT_FALSE(redespacho);
    // After the release the process is in situation E, which the list shows as "Liberado
    // Aprovação".
    EXPECT_EQ(adminSql("select situacao from norva_mat.processo_compra" + where()), "E");
    EXPECT_EQ(listCell("SITUACAO_COMPRA"), "Liberado Aprovação");
    EXPECT_TRUE(findWidget<QCheckBox>("ckbLiberadoAprovacao", list)->isChecked());

    // Released: reopening shows the orders again, with nothing left to release or change.
    closeAnd([](QWidget* d) {
        EXPECT_EQ(findWidget<QTabBar>("tcOrdemCompra", d)->count(), 2);
        EXPECT_FALSE(findWidget<QWidget>("b_EnviarAprovacao", d)->isEnabled());
        EXPECT_FALSE(findWidget<QWidget>("b_AlterarVencimentos", d)->isEnabled());
        EXPECT_TRUE(findWidget<QWidget>("b_DesfazerFechamento", d)->isEnabled());
    });
    // Only viewing the released orders leaves them as they were.
    EXPECT_EQ(orders().split("; "), generated);
}

TEST_F(Closing, aGenerationThatFailsLeavesNoOrderAndTheCaptionsAsTheyWere)
{
    // One supplier, one order.
    newProcess(1);
    // Parcels adding up to 90 %: the database refuses to generate the instalments.
    adminSql("update norva_mat.condicao_pagamento_compra_item set percentual_pagamento = 40 where"
             " id_condicao_pagamento_compra = " + condicao + " and codigo_forma_pagamento = 12");
    QString after;
    // The error form is closed with its SpeedButton1 after the close question is answered Yes.
    const auto seen = edit([&](QWidget* editor) {
        click(editor, "b_FecharCotacao");
        after = caption(editor, "b_FecharCotacao");
    }, [](ModalAnswerer& a) { a.click("Yes").click("SpeedButton1"); });
    // The shared condition is restored before any ASSERT, because a failed ASSERT returns at once
    // and would leave 90 % for the tests after this one.
    adminSql("update norva_mat.condicao_pagamento_compra_item set percentual_pagamento = 50 where"
             " id_condicao_pagamento_compra = " + condicao);
    // Only the close question and the error form: no closing dialog opens.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].objectName, "F_Erro");
    EXPECT_TRUE(seen[1].text.contains("devem somar 100%")) << qPrintable(seen[1].text);
    // The failed generation leaves no order behind, and the editor's caption still offers closing.
    EXPECT_EQ(orders(), "");
    EXPECT_EQ(after, kFechar);
}

TEST_F(Closing, aStaleScreenIsAskedToReenterAndNothingChanges)
{
    newProcess(1);
    // In each row, `meanwhile` runs after the editor has loaded the process and before the button
    // is clicked, so the screen still shows the earlier state.
    struct Case {
        const char* what;
        bool closedBefore;
        std::function<void()> meanwhile;
        QString message;
        bool closedAfter;
    } cases[] = {
        {"closed by another", false, [&] { generate(); }, "Esta Compra já foi fechada por outro usuário!" + kReenter, true},
        {"reopened by another", true,
         [&] { adminSql("select norva_mat.pkg_cotacao_compra__excluir_ordem_compra(" + ano + ", " + numero + ")"); },
         "Esta Compra já foi reaberta por outro usuário!" + kReenter, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the reopen case the purchase is closed before the editor opens, so the screen offers
        // Reabrir.
        if (c.closedBefore)
            generate();
        QString before, after;
        const auto seen = edit([&](QWidget* editor) {
            before = caption(editor, "b_FecharCotacao");
            // Changes the database behind the open editor.
            c.meanwhile();
            click(editor, "b_FecharCotacao");
            after = caption(editor, "b_FecharCotacao");
        }, [](ModalAnswerer& a) { a.click("OK"); });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.message);
        EXPECT_EQ(before, after);
        // The first case keeps the orders made by generate; the second finds them deleted.
        EXPECT_EQ(orders().isEmpty(), !c.closedAfter);
        // Each case undoes what it left behind, so the next one starts from an open purchase; the
        // order of the cases relies on this.
        if (!orders().isEmpty())
            adminSql("select norva_mat.pkg_cotacao_compra__excluir_ordem_compra(" + ano + ", " + numero + ")");
    }
}

TEST_F(Closing, undoingDeletesEveryOrderWithItsAuditButNeverAnApprovedOne)
{
    newProcess(2);
    // Closed in the database, so both orders exist before the editor opens.
    generate();
    const QString both = orders();
    // An order approved meanwhile: refused before the question, both orders kept.
    auto seen = edit([&](QWidget* editor) { click(editor, "b_FecharCotacao"); },
                     [&](ModalAnswerer& a) {
                         a.click("Yes").then([&](QWidget* d) {
                             EXPECT_TRUE(findWidget<QWidget>("b_DesfazerFechamento", d)->isEnabled());
                             adminSql("update norva_mat.ordem_compra set aprovado = 'S'" + where() +
                                      " and numero_ordem_compra = (select min(numero_ordem_compra) from"
                                      " norva_mat.ordem_compra" + where() + ")");
                             click(d, "b_DesfazerFechamento");
                             EXPECT_FALSE(findWidget<QWidget>("b_DesfazerFechamento", d)->isEnabled());
                         }).click("OK");
                     });
    // Close question, closing dialog and the refusal naming the approved order.
    ASSERT_EQ(seen.size(), 3u);
    // orders() sorts by order number, so element 0 is the order approved above.
    EXPECT_EQ(seen[2].text, "A ordem de compra " + both.split("; ")[0] + " já foi aprovada e não pode ser excluída.");
    EXPECT_EQ(orders(), both);

    // Clears the approval so the next steps can undo.
    adminSql("update norva_mat.ordem_compra set aprovado = null" + where());
    // Another buyer's release still in progress: the undo waits for it, is refused and deletes
    // nothing; the release then stands whole.
    seen = edit([&](QWidget* editor) { click(editor, "b_FecharCotacao"); },
                [&](ModalAnswerer& a) {
                    a.click("Yes").then([&](QWidget* d) {
                        // The release runs inside a transaction left open on the admin connection,
                        // so its changes stay uncommitted while the screen's undo runs; commit
                        // comes only after the click returns.
                        adminSql("begin");
                        adminSql("select norva_mat.pkg_cotacao_compra__liberar_ordem_compra(" + ano + ", " + numero + ")");
                        click(d, "b_DesfazerFechamento");
                        adminSql("commit");
                    }).click("Yes").click("OK");
                });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[3].text.startsWith("Este processo de compra está sendo alterado por outro usuário!")) << qPrintable(seen[3].text);
    EXPECT_EQ(orders(), both);
    // After the commit the release stands: situation E and both orders kept.
    EXPECT_EQ(adminSql("select situacao from norva_mat.processo_compra" + where()), "E");

    // Released but not approved yet: the undo takes the orders back.
    QString after;
    seen = edit([&](QWidget* editor) {
        click(editor, "b_FecharCotacao");
        after = caption(editor, "b_FecharCotacao");
    }, [&](ModalAnswerer& a) {
        // Yes to the cancellation question; the orders are then deleted and the editor reopened.
        a.click("Yes").then([&](QWidget* d) { click(d, "b_DesfazerFechamento"); }).click("Yes");
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].text, "Este processo, cancelará as ordens de compra que foram liberadas para aprovação, deseja "
                            "continuar ?");
    EXPECT_EQ(orders(), "");
    EXPECT_EQ(after, kFechar);
    // Latest log text for the form mentioning the process followed by a dot; the dot keeps process
    // 5/1 from matching a log of 5/12. The record puts \r between its two lines and lists the
    // orders in the same "; " format as orders().
    EXPECT_EQ(adminSql("select observacao from norva.log_norva where form = 'F_CotacaoCompraDetalhe' and observacao like"
                       " '%" + process() + ".%' order by 1 desc limit 1"),
              "Reaberto a cotaçao do Processo de Compra: " + process() + ".\rExcluída as ordens de compra: " + both);
}

TEST_F(Closing, aChangedDueDateStaysWithinTheToleranceAndBecomesTheBusinessDay)
{
    newProcess(1);
    // One order with two instalments of 50 each.
    generate();
    // The first instalment (30 days) as stored, and the date its terms give.
    const QString first = " and codigo_forma_pagamento = 7";
    const QString stored = adminSql("select data_vencimento from norva_mat.pagamento_compra" + where() + first);
    // Issue date plus 30 days plus the delivery lead time, moved to a business day by the
    // financial package, then cast to a plain date that can be used as a date literal.
    const QString expected =
        adminSql("select norva_fin.pkg_financeiro__vencimento_prorrogado(o.codigo_empresa, (o.data_emissao::timestamp +"
                 " interval '30 days' + (o.previsao_entrega::timestamp - o.data_emissao::timestamp))::oracle.date)::timestamp::date"
                 " from norva_mat.ordem_compra o" + where());
    // With 'D' the tolerance is in days. With 'P' the case names read it as a percentage of the
    // 45-day mean term of 30 and 60 at half each: 10 % gives 4.5 days, so 4 days passes and 5 is
    // refused.
    struct Case {
        const char* what;
        const char* tolerance;
        int days;        // typed: the expected date plus these days
        const char* value; // typed into the value instead, when set
        QString refusal;
    } cases[] = {
        {"5 days, 5 away", "'D', 5", 5, nullptr, ""},
        {"5 days, 6 away", "'D', 5", 6, nullptr, "(5 dias)"},
        {"10 % of 45 days, 4 away", "'P', 10", 4, nullptr, ""},
        {"10 % of 45 days, 5 away", "'P', 10", 5, nullptr, "(10 %)"},
        {"no tolerance, only the value", "'D', 0", 0, "60", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the stored date and value, because an accepted case saves its change.
        adminSql("update norva_mat.pagamento_compra set data_vencimento = '" + stored + "', valor_parcela = 50" + where() +
                 first);
        // Row assignment setting the tolerance type and amount together.
        company(QStringLiteral("(tipo_tolerancia_prazo_pagto, valor_tolerancia_prazo_pagto) = (%1)").arg(c.tolerance));
        // The database formats the target date as DD/MM/YYYY, the way the field takes it.
        const QString typed = adminSql(QStringLiteral("select to_char(date '%1' + %2, 'DD/MM/YYYY')").arg(expected).arg(c.days));
        const auto seen = closeAnd(
            [&](QWidget* d) { click(d, "b_AlterarVencimentos"); },
            [&](ModalAnswerer& a) {
                // The condition dialog opened by the instalments button; there is no B_Novo, so
                // instalments cannot be added there.
                a.then([&](QWidget* dialog) {
                    EXPECT_EQ(dialog->windowTitle(), "Condição de Pagamento");
                    EXPECT_FALSE(findWidget<QWidget>("B_Novo", dialog)->isVisible());
                    if (c.value) {
                        auto* valor = findWidget<QLineEdit>("DBEdtValorParcela", dialog);
                        valor->setFocus();
                        valor->selectAll();
                        QTest::keyClicks(valor, QString::fromLatin1(c.value));
                    } else {
                        // Looked up as a QLineEdit by name, then used as the framework's date
                        // edit.
                        auto* date = static_cast<fw::TDateEdit*>(findWidget<QLineEdit>("edVencimento", dialog));
                        ASSERT_TRUE(date);
                        // Typed as a buyer does, the field over-typed and saved from it at once.
                        QApplication::setActiveWindow(dialog);
                        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
                        date->setFocus();
                        date->selectAll();
                        QTest::keyClicks(date, typed);
                    }
                    // When the tolerance refuses the save, the dialog stays open and is left with
                    // Sair; the warning then gets OK and the question that follows gets No.
                    click(dialog, "B_Grava");
                    if (dialog->isVisible())
                        click(dialog, "B_Sair");
                });
                if (!c.refusal.isEmpty())
                    a.click("OK").click("No");
            });
        if (c.refusal.isEmpty()) {
            // Close question, closing dialog and condition dialog, with no warning.
            ASSERT_EQ(seen.size(), 3u);
            // A typed date is stored moved to a business day, so it can differ from what was
            // typed; a changed value leaves the date as stored.
            const QString date = c.value ? stored
                                         : adminSql("select norva_fin.pkg_financeiro__vencimento_prorrogado(1, to_date('" +
                                                    typed + "', 'DD/MM/YYYY'))");
            EXPECT_EQ(adminSql("select data_vencimento from norva_mat.pagamento_compra" + where() + first), date);
            EXPECT_EQ(adminSql("select valor_parcela from norva_mat.pagamento_compra" + where() + first),
                      c.value ? "60.00" : "50.00");
        } else {
            // The warning is the fourth window and quotes the tolerance as configured; the date
            // stays as stored.
            ASSERT_EQ(seen.size(), 5u);
            EXPECT_EQ(seen[3].text, "Atenção! O prazo médio dos vencimentos ultrapassou o limite de dias de tolerância"
                                    " parametrizado " + c.refusal + " nos parâmetros de Compra.");
            EXPECT_EQ(adminSql("select data_vencimento from norva_mat.pagamento_compra" + where() + first), stored);
        }
    }
    // A buyer writing to the table directly meets the same rule, through the application role
    // as the screens run and with the user's own login.
    company("tipo_tolerancia_prazo_pagto = 'D', valor_tolerancia_prazo_pagto = 5");
    const QString before = adminSql("select data_vencimento from norva_mat.pagamento_compra" + where() + first);
    // A second connection with the buyer's own login; the loop runs the same update through it and
    // through the application's connection.
    PGconn* ownLogin = openRawConnection(QStringLiteral("COMPRADOR"));
    for (PGconn* buyer : {hostConnection(), ownLogin}) {
        // 40 days later is far past the 5-day tolerance, so the database rejects the update with
        // error NORVA-20028 on both connections.
        PGresult* r = PQexec(buyer, ("update norva_mat.pagamento_compra set data_vencimento = (data_vencimento::timestamp + interval '40 days')::oracle.date" +
                                     where() + first).toUtf8().constData());
        EXPECT_EQ(PQresultStatus(r), PGRES_FATAL_ERROR);
        EXPECT_TRUE(QString::fromUtf8(PQresultErrorMessage(r)).contains("NORVA-20028")) << PQresultErrorMessage(r);
        // Each result is freed after it is read.
        PQclear(r);
    }
    // Only the connection opened here is closed; hostConnection() is left open.
    PQfinish(ownLogin);
    // Neither rejected update changed the date.
    EXPECT_EQ(adminSql("select data_vencimento from norva_mat.pagamento_compra" + where() + first), before);
}

TEST_F(Closing, paymentDataComeFromTheSuppliersCompleteRegistrationOnly)
{
    newProcess(1);
    generate();
    const QString supplier = adminSql("select codigo_fornecedor from norva_mat.ordem_compra" + where());
    // Includes the process filter, so it can follow the table name directly.
    const QString first = where() + " and codigo_forma_pagamento = 7";
    const QString incomplete = "Não é possível utilizar essa Forma de Pagamento porque o Fornecedor " + supplier +
                               " está com a Preferência de Pagamento e Dados Bancários incompletos! Por favor, preencha"
                               " essas informações no Cadastro da Entidade / Fornecedor para prosseguir!";
    // `registration` fills the ten columns after the supplier code in the insert's order, with
    // nome_favorecido always 'FAV'; `stored` is the form and data after saving, and "|" means both
    // empty.
    struct Case {
        const char* what;
        const char* registration; // the supplier's only payment data
        QString stored;           // forma_pagamento | dados_pagamento after saving
        bool refused;
    } cases[] = {
        {"bank slip without a bank", "'BOLETO', null, null, null, null, null, null, null, null, 'B'",
         "BOLETO|Boleto bancário - FAV", false},
        {"PIX without a key", "'PIX', null, null, null, null, null, 3, '02', null, 'P'", "|", true},
        {"account without its digit", "'DEPOSITO', '001', '1234', '5', '98765', null, 1, null, null, 'C'", "|", true},
    };
    // With validation on, the payment data search is offered in the condition dialog.
    company("ativa_validacao_pagamento_oc = 1");
    QImage withData;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Marks both fields so any value not written by this case shows in the final check.
        adminSql("update norva_mat.pagamento_compra set forma_pagamento = 'ANTERIOR', dados_pagamento = 'ANTERIOR'" + first);
        // The supplier keeps exactly one registration per case.
        adminSql("delete from norva_fin.fornecedor_dados_pagamento where codigo_fornecedor = " + supplier);
        adminSql(QStringLiteral("insert into norva_fin.fornecedor_dados_pagamento (codigo_fornecedor, forma_pagamento,"
                               " codigo_banco, agencia, digito_agencia, conta, digito_conta, tipo_conta, tipo_chave,"
                               " chave_pix, forma_lancamento, nome_favorecido) values (%1, %2, 'FAV')")
                    .arg(supplier, QString::fromLatin1(c.registration)));
        // The search opened by the button is answered with B_OK by the second handler; a refused
        // pick adds an OK for the message.
        const auto seen = closeAnd([&](QWidget* d) { click(d, "b_AlterarVencimentos"); }, [&](ModalAnswerer& a) {
            a.then([&](QWidget* dialog) {
                EXPECT_TRUE(findWidget<QWidget>("b_PesquisaDadosPagamento", dialog)->isVisible());
                click(dialog, "b_PesquisaDadosPagamento");
                // Only the first case, the accepted bank slip, is pictured, for the comparison at
                // the end.
                if (withData.isNull())
                    withData = QImage(grabToPng(dialog, QStringLiteral("quotation/F_CotacaoCompraDetalheFechamentoCondicao.png")));
                // A refused pick leaves the field empty; an accepted one fills it with the
                // registered form.
                EXPECT_EQ(findWidget<QLineEdit>("DBEdtFormaPagamento", dialog)->text(), c.stored.section('|', 0, 0));
                click(dialog, "B_Grava");
            });
            a.then([](QWidget* search) { click(search, "B_OK"); });
            if (c.refused)
                a.click("OK");
        });
        // Close question, closing dialog, condition dialog and the search, plus the message when
        // refused.
        ASSERT_EQ(seen.size(), c.refused ? 5u : 4u);
        EXPECT_EQ(seen[3].objectName, "F_PesquisaGlobal2");
        if (c.refused) {
            EXPECT_EQ(seen[4].text, incomplete);
        }
        // Refused picks clear both fields, replacing the ANTERIOR markers; the bank slip stores
        // its form and a description ending with the favoured name.
        EXPECT_EQ(adminSql("select coalesce(forma_pagamento, '') || '|' || coalesce(dados_pagamento, '') from"
                          " norva_mat.pagamento_compra" + first),
                  c.stored);
    }

    // Without the company's validation the payment data are not offered; the pictures differ there.
    company("ativa_validacao_pagamento_oc = 0");
    QImage without;
    QRect area;
    closeAnd([&](QWidget* d) { click(d, "b_AlterarVencimentos"); }, [&](ModalAnswerer& a) {
        a.then([&](QWidget* dialog) {
            EXPECT_FALSE(findWidget<QWidget>("b_PesquisaDadosPagamento", dialog)->isVisible());
            without = QImage(grabToPng(dialog, QStringLiteral("quotation/F_CotacaoCompraDetalheFechamentoCondicao_sem.png")));
            QWidget* w = findWidget<QWidget>("lbDadosPagamento", dialog);
            // The label's area in device pixels, computed as part() does, used to crop both
            // pictures at the same place.
            area = QRect(w->mapTo(dialog, QPoint(0, 0)) * dialog->devicePixelRatio(), w->size() * dialog->devicePixelRatio());
        });
    });
    ASSERT_FALSE(withData.isNull());
    ASSERT_FALSE(without.isNull());
    // The label's area must look different with and without validation.
    EXPECT_NE(withData.copy(area), without.copy(area));
}

// The window active, as under the buyer's hands, so that keys and focus travel as they do there.
void activate(QWidget* w)
{
    // Without an active window, focus changes and key events would not reach the widgets as they
    // do for a user.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Keys go to whatever has focus, as a user's would, so a missing focus fails the step.
    QWidget* w = QApplication::focusWidget();
    ASSERT_TRUE(w);
    QTest::keyClick(w, Qt::Key(key), mods);
    QApplication::processEvents(); // what the key started settles before the next one, as for a person
}

QString focused()
{
    QWidget* w = QApplication::focusWidget();
    // An empty name when nothing has focus, so comparisons fail instead of dereferencing null.
    return w ? w->objectName() : QString();
}

TEST_F(Closing, theClosingAndInstalmentDialogsWorkFromTheKeyboard)
{
    newProcess(2);
    // Validation on, so the payment form field and its F3 search are there.
    company("ativa_validacao_pagamento_oc = 1");
    // Filter for the lowest-numbered order, the one shown on the first tab.
    const QString firstOrder = where() + " and numero_ordem_compra = (select min(numero_ordem_compra) from"
                                         " norva_mat.ordem_compra" + where() + ")";
    QString instalment;
    // Reads date, value and form of `instalment`, which is filled inside the closing dialog
    // handler, so it must not be called before that.
    auto stored = [&] {
        return adminSql("select to_char(data_vencimento, 'DD/MM/YYYY') || '|' || valor_parcela || '|' ||"
                        " coalesce(forma_pagamento, '') from norva_mat.pagamento_compra" + instalment);
    };
    // Two days after the date the terms give: within the 5 days of tolerance.
    QString typed, before, shownValue, selectedValue;
    QStringList tabs, chain;
    const auto seen = edit(
        [&](QWidget* editor) {
            // Activated first so that Alt+F reaches the editor's mnemonic.
            activate(editor);
            press(Qt::Key_F, Qt::AltModifier); // "&Fechar Compra", clicked as the key is let go
            // The button reacts to the release of the key, so the caption is polled until it
            // changes.
            EXPECT_TRUE(QTest::qWaitFor([&] { return caption(editor, "b_FecharCotacao") == kReabrir; }));
        },
        [&](ModalAnswerer& a) {
            a.click("Yes").then([&](QWidget* d) {
                ASSERT_EQ(d->objectName(), "F_CotacaoCompraDetalheFechamento") << qPrintable(modalText(d));
                activate(d);
                // The first order's supplier has registered a bank slip as its payment data.
                const QString supplier = adminSql("select codigo_fornecedor from norva_mat.ordem_compra" + firstOrder);
                adminSql("delete from norva_fin.fornecedor_dados_pagamento where codigo_fornecedor = " + supplier);
                adminSql("insert into norva_fin.fornecedor_dados_pagamento (codigo_fornecedor, forma_pagamento,"
                         " forma_lancamento, nome_favorecido) values (" + supplier + ", 'BOLETO', 'B', 'FAV')");
                instalment = where() + " and codigo_fornecedor = " + supplier + " and codigo_forma_pagamento = 7";
                // The due date the terms give plus 2 days, inside the 5-day tolerance set in
                // SetUp.
                typed = adminSql("select to_char(norva_fin.pkg_financeiro__vencimento_prorrogado(o.codigo_empresa,"
                                 " (o.data_emissao::timestamp + interval '30 days' + (o.previsao_entrega::timestamp -"
                                 " o.data_emissao::timestamp))::oracle.date)::timestamp::date + 2, 'DD/MM/YYYY') from"
                                 " norva_mat.ordem_compra o" + firstOrder);
                before = stored();
                auto* orders = findWidget<QTabBar>("tcOrdemCompra", d);
                // Ctrl+Tab and Ctrl+Shift+Tab go from order to order, wherever the focus is.
                tabs << QString::number(orders->currentIndex());
                press(Qt::Key_Tab, Qt::ControlModifier);
                tabs << QString::number(orders->currentIndex());
                press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                tabs << QString::number(orders->currentIndex());
                // Tab visits the orders, the instalments' button, the instalments and the items.
                for (int i = 0; i < 4; ++i) {
                    chain << focused();
                    press(Qt::Key_Tab);
                }
                while (focused() != "b_AlterarVencimentos" && chain.size() < 12) {
                    chain << focused();
                    press(Qt::Key_Tab);
                }
                // The first condition dialog is handled by the next handler; focus returns to this
                // window after it closes.
                press(Qt::Key_Space); // "Alterar Vencimentos", typed and saved by keyboard
                activate(d);
                EXPECT_EQ(focused(), "b_AlterarVencimentos");
                // The second condition dialog comes after the search and is handled by the last
                // handler.
                press(Qt::Key_Space); // again, given up with Escape
                activate(d);
                press(Qt::Key_Escape); // "&Sair"
            });
            a.then([&](QWidget* c) {
                activate(c);
                EXPECT_EQ(focused(), "edVencimento");
                // Ctrl+A selects the whole date so typing replaces it.
                press(Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(QApplication::focusWidget(), typed);
                // On entry the value field shows 50,00 with all of it selected.
                press(Qt::Key_Tab);
                EXPECT_EQ(focused(), "DBEdtValorParcela");
                auto* valor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                ASSERT_TRUE(valor);
                shownValue = valor->text();
                selectedValue = valor->selectedText();
                press(Qt::Key_Tab);
                EXPECT_EQ(focused(), "DBEdtFormaPagamento");
                // F3 in the payment form field opens the supplier payment data search, answered by
                // the next handler.
                press(Qt::Key_F3); // the supplier's payment data, chosen with Enter
                activate(c);
                EXPECT_EQ(findWidget<QLineEdit>("DBEdtFormaPagamento", c)->text(), "BOLETO");
                // Ctrl+S saves the date, value and form in one go.
                press(Qt::Key_S, Qt::ControlModifier); // saved with Ctrl+S
            });
            a.then([&](QWidget* search) {
                // Enter in the word searches and goes to the rows; Enter there picks the row.
                activate(search);
                // First Return runs the search and moves focus to the result rows; the second
                // picks the row.
                press(Qt::Key_Return);
                EXPECT_TRUE(qobject_cast<QAbstractItemView*>(QApplication::focusWidget()));
                press(Qt::Key_Return);
            });
            a.then([&](QWidget* c) {
                activate(c);
                press(Qt::Key_A, Qt::ControlModifier);
                // 1 January of the typed year, discarded by Escape and the No below, so the stored
                // date must not change.
                QTest::keyClicks(QApplication::focusWidget(), "01/01/" + typed.right(4));
                press(Qt::Key_Tab);
                press(Qt::Key_Escape);
            });
            // The six windows are: close question, closing dialog, condition dialog, search,
            // second condition dialog and this question.
            a.click("No"); // "Dados alterados. Deseja gravar o registro?"
        });
    EXPECT_EQ(tabs, QStringList({"0", "1", "0"}));
    // Only the first four stops are checked; the rest of the chain depends on the widgets reached
    // afterwards.
    EXPECT_EQ(chain.mid(0, 4), QStringList({"tcOrdemCompra", "b_AlterarVencimentos", "DTVCondicao", "DTVMateriais"}));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].text, "Deseja fechar a compra?");
    EXPECT_EQ(seen[1].objectName, "F_CotacaoCompraDetalheFechamento");
    EXPECT_EQ(seen[2].objectName, "F_CotacaoCompraDetalheFechamentoCondicao");
    EXPECT_EQ(seen[3].objectName, "F_PesquisaGlobal2");
    EXPECT_EQ(seen[5].text, "Dados alterados. Deseja gravar o registro?");
    EXPECT_EQ(shownValue, "50,00");
    EXPECT_EQ(selectedValue, "50,00");
    const QString due = adminSql("select to_char(norva_fin.pkg_financeiro__vencimento_prorrogado(1, to_date('" + typed +
                                 "', 'DD/MM/YYYY')), 'DD/MM/YYYY')");
    // The saved instalment has the typed date moved to a business day, its value unchanged and the
    // form picked with F3; the January date never reached the table.
    EXPECT_EQ(stored(), due + "|50.00|BOLETO") << "before: " << qPrintable(before);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before SetUp creates any widget.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The module is started before any test and stopped after all of them, and the test result
    // becomes the exit code.
    startModule();
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}
