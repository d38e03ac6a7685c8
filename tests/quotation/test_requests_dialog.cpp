// Adding free purchase requests to a quotation from the editor's "Incluir Solicitação", as a
// buyer does: the family/group and request lists, the selection attached with the food-safety
// and approval-level checks, the contract suppliers, and a request seen in the viewer. Each test
// works on an empty process of company 1 and on requests of its own (family 99, materials
// 9901001 and up, suppliers 990101 and up).
#include "quotation/QuotationHarness.h"
#include "support/DesktopCatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

#include <map>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;

namespace {

// Materials of the tests: family 99, group 1 untracked and tracked (BRC type 1), group 2.
constexpr int kUntracked = 9901001;
// The only material the suite inserts with BRC type 1, so it is the one the food-safety checks
// refuse after an untracked item.
constexpr int kTracked = 9901002;
// In group 2 of family 99, so its requests are listed only when group 2 is chosen; it also carries
// the diverging approval-level rule.
constexpr int kGroup2 = 9901003;
// The only material given contract items in SetUpTestSuite; it sits in group 1 and is untracked.
constexpr int kContract = 9901004;

// Each test starts with the process list open, every situation shown and a fresh process of its
// own; TearDown closes the list and turns approval levels back on.
class RequestsDialog : public ::testing::Test {
protected:
    // Runs once for the whole suite. When family 99 already exists the early return skips every
    // insert, so a database that an earlier run filled is used as it is.
    static void SetUpTestSuite()
    {
        // adminSql hands back the result as text, so the count is compared with the string "0".
        if (adminSql("select count(*) from norva_mat.familia where codigo_familia = 99") != "0")
            return;
        adminSql("insert into norva_mat.familia (codigo_familia, nome) values (99, 'ZQ FAMILIA')");
        adminSql("insert into norva_mat.grupo (codigo_familia, codigo_grupo, nome) values (99, 1, 'ZQ GRUPO UM'), "
                 "(99, 2, 'ZQ GRUPO DOIS')");
        // The unit of measure is the lowest code present. The null::int in the first VALUES row
        // gives column t its type, so the later bare nulls fit it. The markers %1..%4 are filled
        // in order by the four arg calls.
        adminSql(QStringLiteral("insert into norva_mat.material (codigo_material, nome, codigo_familia, codigo_grupo, "
                                "codigo_unidade_medida, id_tipo_material_brc) select m, n, 99, g, (select "
                                "min(codigo_unidade_medida) from norva_mat.unidade_medida), t from (values (%1, 'ZQ "
                                "SIMPLES', 1, null::int), (%2, 'ZQ RASTREADO', 1, 1), (%3, 'ZQ GRUPO DOIS', 2, null), "
                                "(%4, 'ZQ CONTRATO', 1, null)) v(m, n, g, t)")
                     .arg(kUntracked)
                     .arg(kTracked)
                     .arg(kGroup2)
                     .arg(kContract));
        // Three suppliers, 990101 to 990103. Each gets an entity and a supplier row keyed by the
        // same number, plus one contract of company 1 that is valid for 30 days.
        for (int s = 990101; s <= 990103; ++s) {
            // Every field is derived from s. For s = 990102 the name is 'ZQC 990102 LTDA', the
            // fantasy name 'ZQC 990102' and the document '990102'.
            adminSql(QStringLiteral("insert into norva_ven.entidade (id_entidade, codigo_entidade, nome, fantasia, "
                                    "cnpj_cpf, fone, ativa) values (%1, %1, 'ZQC %1 LTDA', 'ZQC %1', '%1', '(41) "
                                    "1111-1111', 1)")
                         .arg(s));
            // The supplier row points to the entity just inserted (id_entidade = s) and is active
            // ('A').
            adminSql(QStringLiteral("insert into norva_mat.fornecedor (codigo_fornecedor, id_entidade, cgc, razao_social, "
                                    "nome_fantasia, fone, situacao) values (%1, %1, '%1', 'ZQC %1 LTDA', 'ZQC %1', "
                                    "'(41) 1111-1111', 'A')")
                         .arg(s));
            // Contracts in force of company 1, two items each for one supplier: listed once.
            const QString id = adminSql(QStringLiteral("insert into norva_mat.contrato_fornecedor (codigo_fornecedor, "
                                                       "codigo_empresa, data_validade) values (%1, 1, "
                                                       "trunc(norva.sysdate()) + 30) returning id_contrato_fornecedor")
                                            .arg(s));
            // Links the contract material to the contract just created, using the id returned
            // above, at unit value 10.
            adminSql(QStringLiteral("insert into norva_mat.contrato_fornecedor_item (id_contrato_fornecedor, "
                                    "codigo_material, valor_unitario) values (%1, %2, 10)")
                         .arg(id)
                         .arg(kContract));
        }
        // A second contract of 990101 (still listed once), a contract of another company and an
        // inactive one (never listed).
        adminSql(QStringLiteral("with c as (insert into norva_mat.contrato_fornecedor (codigo_fornecedor, codigo_empresa, "
                                "data_validade, situacao) values (990101, 1, trunc(norva.sysdate()) + 60, 'A'), "
                                "(990102, 2, trunc(norva.sysdate()) + 30, 'A'), (990103, 3, trunc(norva.sysdate()) + 30, "
                                "'A'), ((select min(codigo_fornecedor) from norva_mat.fornecedor), 1, "
                                "trunc(norva.sysdate()) + 30, 'I') returning id_contrato_fornecedor) insert into "
                                "norva_mat.contrato_fornecedor_item (id_contrato_fornecedor, codigo_material, "
                                "valor_unitario) select id_contrato_fornecedor, %1, 5 from c")
                     .arg(kContract));
    }

    // Order matters: parameters and leftover requests are settled before the list opens and the
    // process is created, so the dialog sees only this test's data.
    void SetUp() override
    {
        // Sets norva.clock_offset back to zero for this session before any date is written below.
        sql("set norva.clock_offset = '0 seconds'");
        // Baseline for company 1: BRC rule on, approval levels off. Tests that need other values
        // change them, and TearDown restores BRC on with levels on.
        adminSql("update norva_mat.parametro_materiais set utiliza_normativa_brc = 1, ativar_alcadas_compras = 0 where "
                 "codigo_empresa = 1");
        // Requests of earlier tests leave the lists.
        adminSql("update norva_mat.solicitacao_compra set data_baixa = norva.sysdate(), usuario_baixa = 'TESTE' where "
                 "codigo_material between 9901001 and 9901099 and ano_processo is null and data_baixa is null");
        // A fatal ASSERT in SetUp makes gtest skip the test body, so no test runs without the
        // list.
        list = openList();
        ASSERT_TRUE(list);
        // The grid of processes in the list. inDialog stands on this test's process in it before
        // opening the editor.
        grid = view(list, "DTVMaintable");
        showEverySituation(list);
        // Must come after the list is open, since newProcess presses a button on it.
        newProcess();
    }
    void TearDown() override
    {
        // Closing the list first leaves no window open while the parameters are reset.
        closeWindow(list);
        // Both flags end on for company 1, whatever a test changed.
        adminSql("update norva_mat.parametro_materiais set utiliza_normativa_brc = 1, ativar_alcadas_compras = 1 where "
                 "codigo_empresa = 1");
    }

    void newProcess()
    {
        // The year, number and quotation id of the new process are kept. process(), items(),
        // participants() and several inserts read them.
        std::tie(ano, numero, cotacao) = newProcessRow(QStringLiteral("SOLICITACOES"));
        // Refreshes the list so the new process row can be found by standOnProcess.
        click(list, "B_Localiza");
    }

    // An approved free request of the material; its "year/number".
    static QString request(int material, int tipo = 1, int empresa = 1, int prioridade = 0, const QString& custo = "null")
    {
        // tipo 1 is a stock request and 2 a direct-application one; the first test shows "Sim"
        // under APLICAO_DIRETA only for tipo 2. custo is pasted unquoted, so the default "null"
        // leaves no cost object and "101" sets object 101. Each request asks for quantity 2, is
        // approved 'S' today and takes its number from the sequence. The markers are out of order
        // in the text, but each arg call replaces the lowest remaining one: material %1, tipo %2,
        // empresa %3, prioridade %4, custo %5.
        return adminSql(QStringLiteral("insert into norva_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, "
                                       "codigo_empresa, codigo_material, quantidade, tipo, forma, prioridade, aprovado, "
                                       "data_aprovacao, codigo_objeto_custo_orcamento) values (extract(year from "
                                       "norva.sysdate()), nextval('norva_mat.sq_solicitacao_compra'), %3, %1, 2, %2, 1, "
                                       "%4, 'S', trunc(norva.sysdate()), %5) returning ano_solicitacao || '/' || "
                                       "numero_solicitacao")
                            .arg(material)
                            .arg(tipo)
                            .arg(empresa)
                            .arg(prioridade)
                            .arg(custo));
    }

    // The process a request is in, "year/number", empty when none.
    static QString processOf(const QString& req)
    {
        // The match is on the joined "year/number" text, so req must be exactly what request
        // returned. coalesce turns a request outside any process into "".
        return adminSql("select coalesce(ano_processo || '/' || numero_processo, '') from norva_mat.solicitacao_compra "
                        "where ano_solicitacao || '/' || numero_solicitacao = '" + req + "'");
    }
    // Same "year/number" form as processOf, so the two compare directly.
    QString process() const { return ano + "/" + numero; }
    // The k-th active supplier of the demo, without contracts for the tests' material.
    static QString demoSupplier(int k)
    {
        // Suppliers are ordered by code, with the suite's 9901xx suppliers excluded. k = 1 gives
        // the first (offset 0) and k = 3 the third (offset 2).
        return adminSql(QStringLiteral("select codigo_fornecedor from norva_mat.fornecedor where situacao = 'A' and "
                                       "codigo_fornecedor < 990000 order by 1 offset %1 limit 1")
                            .arg(k - 1));
    }
    QString items()
    {
        // Distinct materials offered by any participant of the quotation, joined with commas in
        // text order (e.g. "9901001,9901004"). coalesce yields "" when nothing is offered.
        return sql("select coalesce(string_agg(distinct m.codigo_material::text, ',' order by m.codigo_material::text), '') "
                   "from norva_mat.cotacao_compra_material m join norva_mat.cotacao_compra_fornecedor f on "
                   "f.id_cotacao_compra_fornecedor = m.id_cotacao_compra_fornecedor where f.id_cotacao_compra = " + cotacao);
    }
    QString participants()
    {
        // One "order:supplier" pair per participant, space-separated by order, e.g. "1:990101
        // 2:990102"; "" when there are none.
        return sql("select coalesce(string_agg(ordem || ':' || codigo_fornecedor, ' ' order by ordem), '') from "
                   "norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " + cotacao);
    }

    // Opens the process in the editor, clicks "Incluir Solicitação" and runs `work` in the
    // dialog; `more` answers the windows the work opens. Returns the windows seen after the
    // dialog.
    std::vector<ModalAnswerer::Seen> inDialog(std::function<void(QWidget* dialog)> work,
                                               std::function<void(ModalAnswerer&)> more = [](ModalAnswerer&) {},
                                               std::function<void(QWidget* editor)> before = [](QWidget*) {})
    {
        // When the process row is not found, no window is opened and nothing is returned.
        if (!standOnProcess(grid, process()))
            return {};
        // Handlers are queued in the order the windows are expected to appear: the editor first,
        // then the dialog, then whatever `more` adds.
        ModalAnswerer a;
        // before runs ahead of the button click, so a test can hook onto the editor's widgets. The
        // click returns only once the dialog is gone, and the editor is then left with B_Sair.
        a.then([&](QWidget* editor) {
            before(editor);
            auto* b = findWidget<QAbstractButton>("b_AdicionaSolicitacao", editor);
            EXPECT_TRUE(b && b->isEnabled());
            if (b && b->isEnabled())
                b->click();
            if (editor->isVisible())
                click(editor, "B_Sair");
        });
        // After work, the dialog is cancelled if it is still open, so the editor's click can
        // return and the editor can close.
        a.then([&](QWidget* dialog) {
            EXPECT_EQ(dialog->objectName(), "F_CotacaoCompraDetalheSolicitacao");
            EXPECT_EQ(dialog->windowTitle(), "Adiciona Solicitação na Cotação de Compra");
            work(dialog);
            if (dialog->isVisible())
                click(dialog, "B_Cancela");
        });
        // Extra handlers are queued after the dialog's: message boxes, the filter or the viewer
        // that work opens, in the order they pop up.
        more(a);
        // Opens the editor for the process stood on. The queued handlers run while it is modal, so
        // this returns only after the editor is closed.
        click(list, "B_Altera");
        QApplication::processEvents();
        // done() checks that every queued handler was used; unexpected() flags a window no handler
        // was queued for.
        EXPECT_TRUE(a.done());
        EXPECT_FALSE(a.unexpected());
        // Drops the first two windows seen, the editor and the dialog. min keeps begin() + 2
        // within range when fewer windows were seen.
        return std::vector<ModalAnswerer::Seen>(a.seen().begin() + std::min<size_t>(2, a.seen().size()), a.seen().end());
    }

    // The process list, opened in SetUp and closed in TearDown; tests reach the editor through it.
    QWidget* list = nullptr;
    QTableView* grid = nullptr;
    // ano and numero form process(); cotacao is the quotation id pasted into the SQL of items(),
    // participants() and the tests' inserts.
    QString ano, numero, cotacao;
};

// Stands on family 99's group in the family list; false when it is not listed.
bool chooseGroup(QWidget* dialog, int group)
{
    // Rows are matched on both family 99 and the group, since other families' groups share group
    // numbers.
    QTableView* f = view(dialog, "DTVFamilia");
    for (int r = 0; r < f->model()->rowCount(); ++r)
        if (cell(f, r, "CODIGO_FAMILIA").toInt() == 99 && cell(f, r, "CODIGO_GRUPO").toInt() == group) {
            // Making the row current, then processing events, lets the request list refresh for
            // that group before the caller reads it.
            f->setCurrentIndex(f->model()->index(r, 0));
            QApplication::processEvents();
            return true;
        }
    // On failure, records the families that were listed to show what the grid held.
    ADD_FAILURE() << "families: " << qPrintable(columnValues(f, "CODIGO_FAMILIA").join(","));
    return false;
}

QStringList listed(QWidget* dialog)
{
    // Request numbers in the grid's current order, as "year/number" text.
    return columnValues(view(dialog, "DTVSolicitacao"), "SOLICITACAO");
}

// Selects these requests (in the current group) and presses "&Adicionar".
void add(QWidget* dialog, const QStringList& requests)
{
    // Focus comes first so the selection is made in the active grid. The old selection is cleared
    // so only these rows go.
    QTableView* v = view(dialog, "DTVSolicitacao");
    v->setFocus();
    v->selectionModel()->clearSelection();
    for (int r = 0; r < v->model()->rowCount(); ++r)
        if (requests.contains(cell(v, r, "SOLICITACAO").toString()))
            v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Catches a request that is missing from the current group. B_OK is still pressed, so the run
    // goes on with whatever rows were selected.
    EXPECT_EQ(v->selectionModel()->selectedRows().size(), requests.size());
    click(dialog, "B_OK");
}

// The text of each window seen after the dialog, in order of appearance.
QStringList texts(const std::vector<ModalAnswerer::Seen>& seen)
{
    QStringList out;
    for (const auto& s : seen)
        out << s.text;
    return out;
}

// The refusal shown when a tracked request follows an untracked item in the same quotation.
const QString kTrackedAfterUntracked = "ATENÇÃO! Já existe(m) item(s) não rastreado(s) e não é permitido inserir um item "
                                       "rastreado. Por favor verifique.";

TEST_F(RequestsDialog, listsFreeRequestsByFamilyAndGroupWithTheirBoxes)
{
    // Request types: stock (tipo 1), direct (tipo 2, priority 1, cost object 101), group 2,
    // contract material, and one taken off the list below.
    const QString stock = request(kUntracked);
    const QString direct = request(kUntracked, 2, 1, 1, "101");
    const QString other = request(kGroup2);
    const QString contract = request(kContract);
    const QString taken = request(kUntracked);
    // Its approval flag goes from 'S' to 'P', which keeps it out of the group 1 list.
    adminSql("update norva_mat.solicitacao_compra set aprovado = 'P' where ano_solicitacao || '/' || numero_solicitacao = '" +
             taken + "'");
    inDialog([&](QWidget* dialog) {
        auto* company = findWidget<QComboBox>("cmbEmpresa", dialog);
        // The company box starts on company 1 and also offers "(0) <Todas>".
        EXPECT_EQ(company->currentData().toInt(), 1);
        EXPECT_GE(company->findText("(0) <Todas>"), 0);
        ASSERT_TRUE(chooseGroup(dialog, 1));
        QStringList shown = listed(dialog);
        shown.sort();
        // Both lists are sorted because this check is about the set of requests, not their order.
        QStringList expected = {stock, direct, contract};
        expected.sort();
        EXPECT_EQ(shown, expected);
        QTableView* v = view(dialog, "DTVSolicitacao");
        for (int r = 0; r < v->model()->rowCount(); ++r) {
            const QString s = cell(v, r, "SOLICITACAO").toString();
            // Only the contract material's request is marked 1 under CONTRATO; every other row is
            // marked 0.
            EXPECT_EQ(cell(v, r, "CONTRATO").toInt(), s == contract ? 1 : 0) << qPrintable(s);
            EXPECT_EQ(text(v, r, "APLICAO_DIRETA"), s == direct ? "Sim" : "Não");
        }
        ASSERT_TRUE(chooseGroup(dialog, 2));
        EXPECT_EQ(listed(dialog), QStringList{other});

        // Unticking a type leaves the other; both types or both contract boxes unticked empty
        // the lists.
        ASSERT_TRUE(chooseGroup(dialog, 1));
        // Unticking stock leaves only the direct request once group 1 is chosen again.
        findWidget<QCheckBox>("ckbEstoque", dialog)->click();
        ASSERT_TRUE(chooseGroup(dialog, 1));
        EXPECT_EQ(listed(dialog), QStringList{direct});
        findWidget<QCheckBox>("ckbAplicacaoDireta", dialog)->click();
        // With both types unticked, even the family list is empty.
        EXPECT_EQ(view(dialog, "DTVFamilia")->model()->rowCount(), 0);
        EXPECT_TRUE(listed(dialog).isEmpty());
        findWidget<QCheckBox>("ckbEstoque", dialog)->click();
        findWidget<QCheckBox>("ckbAplicacaoDireta", dialog)->click();
        ASSERT_TRUE(chooseGroup(dialog, 1));
        // Unticking "with contract" hides only the contract request; the stock one stays.
        findWidget<QCheckBox>("ckbComContrato", dialog)->click();
        EXPECT_FALSE(listed(dialog).contains(contract));
        EXPECT_TRUE(listed(dialog).contains(stock));
        // With both contract boxes unticked, no request is listed.
        findWidget<QCheckBox>("ckbSemContrato", dialog)->click();
        EXPECT_TRUE(listed(dialog).isEmpty());

        // "(0) <Todas>": requests of every permitted company.
        findWidget<QCheckBox>("ckbComContrato", dialog)->click();
        findWidget<QCheckBox>("ckbSemContrato", dialog)->click();
        // Created while the dialog is open, for company 3. It shows up only after the company
        // change below queries the lists again.
        const QString elsewhere = request(kUntracked, 1, 3);
        company->setCurrentIndex(company->findText("(0) <Todas>"));
        // setCurrentIndex does not emit activated, which Qt raises only on user choice, so it is
        // emitted by hand to run the dialog's reaction.
        emit company->activated(company->currentIndex());
        ASSERT_TRUE(chooseGroup(dialog, 1));
        EXPECT_TRUE(listed(dialog).contains(elsewhere));
        EXPECT_TRUE(listed(dialog).contains(stock));
    });
}

TEST_F(RequestsDialog, nothingSelectedOnlyTellsSo)
{
    request(kUntracked);
    const auto seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        // Clears whatever row chooseGroup left current, so nothing is selected when OK is pressed.
        view(dialog, "DTVSolicitacao")->selectionModel()->clearSelection();
        click(dialog, "B_OK");
    }, [](ModalAnswerer& a) { a.click("OK"); });
    // Exactly one message appears, and nothing reaches the quotation.
    EXPECT_EQ(texts(seen), QStringList{"Selecione pelo menos uma Solicitação"});
    EXPECT_EQ(items(), "");
}

TEST_F(RequestsDialog, attachesRequestsWithTheirItemsAndTheEditorShowsThem)
{
    const QString a = request(kUntracked);
    const QString b = request(kUntracked);
    int shownItems = -1;
    inDialog(
        [&](QWidget* dialog) {
            ASSERT_TRUE(chooseGroup(dialog, 1));
            // Both requests are of the same material.
            add(dialog, {a, b});
            // Attached requests leave the list at once.
            EXPECT_FALSE(listed(dialog).contains(a));
            EXPECT_FALSE(listed(dialog).contains(b));
        },
        [](ModalAnswerer&) {},
        [&](QWidget* editor) {
            // Read when the dialog is gone, below.
            QObject::connect(findWidget<QAbstractButton>("b_AdicionaSolicitacao", editor), &QAbstractButton::clicked,
                             editor, [&, editor] { shownItems = view(editor, "DTVMaterial")->model()->rowCount(); });
        });
    // Both requests now belong to this test's process.
    EXPECT_EQ(processOf(a), process());
    EXPECT_EQ(processOf(b), process());
    // Stays -1 if the hooked slot never ran. 1 means the two requests of one material show as a
    // single item row.
    EXPECT_EQ(shownItems, 1);
}

// BRC rules: the run remembers what it attached. An untracked then a tracked request into an
// empty quotation: the first is attached, the second refused; a tracked one after that is
// refused too, in a later run.
TEST_F(RequestsDialog, foodSafetyRulesCountRowsAttachedEarlierInTheRun)
{
    const QString plain = request(kUntracked);
    const QString tracked = request(kTracked);
    auto seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        // Rows are handled in list order, so plain is attached before tracked is checked.
        add(dialog, {plain, tracked});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    // Only the tracked row is refused, with one message.
    EXPECT_EQ(texts(seen), QStringList{kTrackedAfterUntracked});
    EXPECT_EQ(processOf(plain), process());
    EXPECT_EQ(processOf(tracked), "");
    EXPECT_EQ(items(), "");  // no participant yet: no offered items

    // In a new run, plain is already in the process, so tracked is refused again.
    seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        add(dialog, {tracked});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    EXPECT_EQ(texts(seen), QStringList{kTrackedAfterUntracked});
    EXPECT_EQ(processOf(tracked), "");

    // With the rule off the tracked request joins.
    adminSql("update norva_mat.parametro_materiais set utiliza_normativa_brc = 0 where codigo_empresa = 1");
    // No message box is expected here. Any box would show up as unexpected in inDialog.
    inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        add(dialog, {tracked});
    });
    EXPECT_EQ(processOf(tracked), process());
}

TEST_F(RequestsDialog, trackedRequestNeedsEveryParticipantHomologated)
{
    // 990101 has no BRC homologation in this suite's data. The participant row inserted below is
    // the only thing the refusal can rest on.
    const QString tracked = request(kTracked);
    // A participant without a homologation in force.
    sql("insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra_fornecedor, id_cotacao_compra, "
        "codigo_fornecedor, ordem, codigo_moeda) values (nextval('norva_mat.sq_cotacao_compra_fornecedor'), " + cotacao +
        ", 990101, 1, 1)");
    const auto seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        add(dialog, {tracked});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    // The tracked request is refused because of that participant.
    EXPECT_EQ(texts(seen), QStringList{"ATENÇÃO! Não é permitido inserir um item rastreado pois existe(m) fornecedor(es) "
                                       "com homologação BRC não vigente . Por favor verifique."});
    EXPECT_EQ(processOf(tracked), "");
}

// Approval levels: the first request needs only its own rule; mixing types is refused; a second
// family/group whose levels diverge is refused; with the rules off mixing is allowed.
TEST_F(RequestsDialog, approvalLevelRules)
{
    // Levels on for company 1, with every rule of family 99 deleted, so the first request has no
    // rule at all.
    adminSql("update norva_mat.parametro_materiais set ativar_alcadas_compras = 1 where codigo_empresa = 1");
    // Starts the test with no level rule for any group of family 99.
    adminSql("delete from norva_ger.alcada_wf_grupo where codigo_familia = 99");
    const QString noRule = request(kUntracked);
    auto seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        add(dialog, {noRule});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    // The message names the request's type ("Estoque"), family and group.
    EXPECT_EQ(texts(seen), QStringList{"Essa solicitação não pode ser incluída no processo de compras porque não possui "
                                       "Regras de Alçada de compras tipo \"Estoque\" para a Família: 99 - ZQ FAMILIA e o "
                                       "Grupo: 1 - ZQ GRUPO UM"});
    EXPECT_EQ(processOf(noRule), "");

    // Both rules belong to level id 11 but name different level-1 approvers, which is what makes
    // group 2 diverge from group 1 later.
    adminSql("insert into norva_ger.alcada_wf_grupo (id_alcada_wf, codigo_familia, codigo_grupo, alcada_valor, nivel_1) "
             "values (11, 99, 1, 0, 'COORDENADOR'), (11, 99, 2, 0, 'DIRETOR')");
    // A direct-application request (tipo 2, cost object 101) of the same group as noRule.
    const QString direct = request(kUntracked, 2, 1, 0, "101");
    const QString second = request(kGroup2);
    seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        // The stock request goes first (list order), the direct one is refused.
        add(dialog, {noRule, direct});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    // noRule, a stock request, now has a rule and is attached; the direct one is refused for
    // mixing types.
    EXPECT_EQ(texts(seen), QStringList{"Não é permitido misturar solicitações de compras de \"Aplicação Direta\" e "
                                       "\"Estoque\"  no memso processo de compras"});
    EXPECT_EQ(processOf(noRule), process());
    EXPECT_EQ(processOf(direct), "");

    // Group 2's rule names a different approver from the group 1 item already in the process, so
    // its request is refused.
    seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 2));
        add(dialog, {second});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    EXPECT_EQ(texts(seen), QStringList{"Essa solicitação não pode ser incluída no processo de compras porque a Regra de "
                                       "Alçada para a Família 99 - ZQ FAMILIA e Grupo 2 - ZQ GRUPO DOIS diverge da regra "
                                       "dos ítens já incluídos!"});
    EXPECT_EQ(processOf(second), "");

    // Rules off: the direct-application request joins the stock one.
    adminSql("update norva_mat.parametro_materiais set ativar_alcadas_compras = 0 where codigo_empresa = 1");
    // With levels off, no message is expected and the direct request joins the stock one.
    inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        add(dialog, {direct});
    });
    EXPECT_EQ(processOf(direct), process());
}

// A refusal at the second of three rows (listed by request number): the first stays attached,
// the others are not examined.
TEST_F(RequestsDialog, refusalStopsTheRunAndKeepsEarlierRows)
{
    const QString first = request(kUntracked);
    const QString tracked = request(kTracked);
    const QString third = request(kUntracked);
    inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        // The three are listed by number, so tracked comes second.
        add(dialog, {first, tracked, third});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    // The first row was attached before the refusal.
    EXPECT_EQ(processOf(first), process());
    EXPECT_EQ(processOf(tracked), "");
    // third is untracked and would pass on its own. Since it is absent, the run stopped at the
    // refusal.
    EXPECT_EQ(processOf(third), "");
}

// Contract suppliers: added in free slots, each once; when they do not fit, none is added and
// the request is still attached.
TEST_F(RequestsDialog, contractSuppliersFillFreeSlotsOrNone)
{
    // The contract material, which all three suite suppliers hold company 1 contracts for.
    const QString req = request(kContract);
    auto seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        add(dialog, {req});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    EXPECT_EQ(texts(seen), QStringList{"Existe fornecedor com contrato para esse material. Será incluso automaticamente."});
    // Each supplier appears once, in orders 1 to 3, although 990101 has two company 1 contracts.
    // The company 2 and 3 contracts add no one, and the inactive contract adds no one either.
    EXPECT_EQ(participants(), "1:990101 2:990102 3:990103");
    // The participants offer the contract material.
    EXPECT_EQ(items(), QString::number(kContract));
    EXPECT_EQ(processOf(req), process());

    // A new process whose contract-tied slots reach 3: three suppliers do not fit in 2.
    newProcess();
    // Three demo suppliers take orders 1 to 3 with currency 1.
    for (int k = 1; k <= 3; ++k)
        sql(QStringLiteral("insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra_fornecedor, "
                           "id_cotacao_compra, codigo_fornecedor, ordem, codigo_moeda) values "
                           "(nextval('norva_mat.sq_cotacao_compra_fornecedor'), %1, %2, %3, 1)")
                .arg(cotacao, demoSupplier(k))
                .arg(k));
    // The order 3 participant gets a contract-tied item of the contract material: the lowest item
    // id among company 1 contracts.
    adminSql(QStringLiteral("insert into norva_mat.cotacao_compra_material (id_cotacao_compra_fornecedor, codigo_material, "
                            "quantidade, id_contrato_fornecedor_item) select f.id_cotacao_compra_fornecedor, %1, 1, "
                            "(select min(i.id_contrato_fornecedor_item) from norva_mat.contrato_fornecedor_item i join "
                            "norva_mat.contrato_fornecedor c using (id_contrato_fornecedor) where c.codigo_empresa = 1 "
                            "and i.codigo_material = %1) from norva_mat.cotacao_compra_fornecedor f where "
                            "f.id_cotacao_compra = %2 and f.ordem = 3")
                 .arg(kContract)
                 .arg(cotacao));
    const QString next = request(kContract);
    seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        add(dialog, {next});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    // With the limit of 5 in the message and 3 slots in use, 2 are free, which is fewer than the 3
    // contract suppliers, so none is added.
    EXPECT_EQ(texts(seen), QStringList{"Não é possivel adicionar todos os fornecedores com contrato automaticamente, pois "
                                       "ultrapassa o limite máximo de 5 fornecedores na cotação. Por favor, adicione "
                                       "manualmente!"});
    // The participants are unchanged.
    EXPECT_EQ(participants(), "1:" + demoSupplier(1) + " 2:" + demoSupplier(2) + " 3:" + demoSupplier(3));
    // The request is attached even though no supplier was added.
    EXPECT_EQ(processOf(next), process());
}

// Another buyer takes the request while the list shows it: the row is refused with the
// request to refresh, nothing is generated for it.
TEST_F(RequestsDialog, requestTakenByAnotherBuyerIsRefused)
{
    const QString req = request(kUntracked);
    // A second process of the same year, numbered from the process sequence and opened today for
    // company 1.
    const QString otherProcess = sql("select nextval('norva_mat.sq_numero_processo_compra')");
    sql("insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, descricao, codigo_empresa, "
        "sequencial_local_entrega) values (" + ano + ", " + otherProcess + ", trunc(norva.sysdate()), 'OUTRO', 1, 1)");
    const auto seen = inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        // Done after the list is shown, so the dialog still lists the request when OK is pressed.
        adminSql("update norva_mat.solicitacao_compra set ano_processo = " + ano + ", numero_processo = " + otherProcess +
                 " where ano_solicitacao || '/' || numero_solicitacao = '" + req + "'");
        add(dialog, {req});
    }, [](ModalAnswerer& a) { a.click("OK"); });
    // Exactly one window is seen after the dialog.
    ASSERT_EQ(seen.size(), 1u);
    // Information, as every refusal of the stored state: not the error dialog.
    EXPECT_EQ(seen[0].objectName, "MessageBox");
    EXPECT_TRUE(seen[0].text.contains("já foi incluída em outro processo")) << qPrintable(seen[0].text);
    // The request keeps the other process.
    EXPECT_EQ(processOf(req), ano + "/" + otherProcess);
    EXPECT_EQ(items(), "");
    // No request points to this test's process.
    EXPECT_EQ(sql("select count(*) from norva_mat.solicitacao_compra where ano_processo = " + ano +
                  " and numero_processo = " + numero),
              "0");
}

// "&Filtro": the request list takes the filtered text, and the family/group list is rebuilt
// around it (only the groups of the requests it shows).
TEST_F(RequestsDialog, filterNarrowsTheRequestsAndRebuildsTheFamilyList)
{
    const QString one = request(kUntracked);
    const QString other = request(kGroup2);
    inDialog(
        [&](QWidget* dialog) {
            ASSERT_TRUE(chooseGroup(dialog, 1));
            // Opens the filter window, then the input box; both are answered by the handlers
            // queued in more.
            click(dialog, "B_Filtro");
            QStringList families;
            QTableView* f = view(dialog, "DTVFamilia");
            for (int r = 0; r < f->model()->rowCount(); ++r)
                families << cell(f, r, "CODIGO_FAMILIA").toString() + "/" + cell(f, r, "CODIGO_GRUPO").toString();
            // The family list now holds only group 2 of family 99.
            EXPECT_EQ(families, QStringList{"99/2"}) << qPrintable(families.join(","));
            EXPECT_EQ(listed(dialog), QStringList{other}) << qPrintable(listed(dialog).join(","));
        },
        [&](ModalAnswerer& a) {
            a.then([&](QWidget* filter) {
                // ListFieldWhere holds the field names. All of them are collected so a failure
                // shows what was offered.
                auto* fields = findWidget<QListWidget>("ListFieldWhere", filter);
                ASSERT_TRUE(fields);
                const auto items = fields->findItems("nome_material", Qt::MatchExactly);
                QStringList all;
                for (int i = 0; i < fields->count(); ++i)
                    all << fields->item(i)->text();
                ASSERT_EQ(items.size(), 1) << qPrintable(all.join("|"));
                fields->setCurrentItem(items.first());
                // B_Contendo picks a "containing" match on the chosen field before the filter is
                // confirmed.
                findWidget<QAbstractButton>("B_Contendo", filter)->click();
                findWidget<QAbstractButton>("B_OK", filter)->click();
            });
            a.then([](QWidget* box) {
                auto* input = qobject_cast<QInputDialog*>(box);
                ASSERT_TRUE(input);
                // Only the group 2 material's name contains this text, so only its request
                // remains.
                input->setTextValue("ZQ GRUPO DOIS");
                input->accept();
            });
        });
    // Filtering attaches nothing.
    EXPECT_EQ(processOf(one), "");
}


// "&Detalhe Solicitação" shows the request read-only with each of its attachments.
TEST_F(RequestsDialog, detailShowsTheRequestAndEveryAttachment)
{
    // Splits "year/number" into the two key columns the attachment rows need.
    const QString req = request(kUntracked);
    const QStringList key = req.split('/');
    // Three attachments named anexo1.txt to anexo3.txt, each holding the UTF-8 bytes of "conteudo
    // k".
    for (int k = 1; k <= 3; ++k)
        adminSql(QStringLiteral("insert into norva_mat.solicitacao_compra_anexos (ano_solicitacao, numero_solicitacao, "
                           "nome_arquivo, anexo) values (%1, %2, 'anexo%3.txt', convert_to('conteudo %3', 'UTF8'))")
                .arg(key[0], key[1])
                .arg(k));
    // A hash of the whole request row, compared at the end to show the viewer wrote nothing.
    const QString before = adminSql("select md5(string_agg(s::text, '')) from norva_mat.solicitacao_compra s where "
                                    "ano_solicitacao || '/' || numero_solicitacao = '" + req + "'");
    // Collects the paths the viewer opens; the files are read back below.
    DesktopCatcher desktop;
    inDialog(
        [&](QWidget* dialog) {
            ASSERT_TRUE(chooseGroup(dialog, 1));
            QTableView* v = view(dialog, "DTVSolicitacao");
            // The request is made current, not selected, since the viewer opens for the current
            // row.
            for (int r = 0; r < v->model()->rowCount(); ++r)
                if (cell(v, r, "SOLICITACAO").toString() == req)
                    v->setCurrentIndex(v->model()->index(r, 0));
            // Opens the viewer, which the handler queued in more answers.
            click(dialog, "B_Detalhe");
        },
        [&](ModalAnswerer& a) {
            a.then([&](QWidget* viewer) {
                EXPECT_EQ(viewer->windowTitle(), "Detalhe Solicitação de Compra");
                // The material code is shown in a read-only field.
                EXPECT_EQ(findWidget<QLineEdit>("edtMaterial", viewer)->text(), QString::number(kUntracked));
                EXPECT_TRUE(findWidget<QLineEdit>("edtMaterial", viewer)->isReadOnly());
                EXPECT_EQ(findWidget<QLabel>("lblNomeEmpresa", viewer)->text(),
                          sql("select razao_social from norva_fis.empresa where codigo_empresa = 1"));
                // No stock row for the material: zeros and no pending-requests button.
                // The session's decimal separator.
                EXPECT_TRUE(QStringList({"0.00", "0,00"}).contains(findWidget<QLabel>("lbl_estoque_atual", viewer)->text()));
                // Neither the pending-requests button nor the save button is visible.
                EXPECT_FALSE(findWidget<QWidget>("btnSolicitacoesPendentes", viewer)->isVisible());
                EXPECT_FALSE(findWidget<QWidget>("B_Grava", viewer)->isVisible());
                QTableView* anexos = view(viewer, "DTVAnexos");
                ASSERT_EQ(anexos->model()->rowCount(), 3);
                // Each attachment is made current in turn and opened.
                for (int r = 0; r < 3; ++r) {
                    anexos->setCurrentIndex(anexos->model()->index(r, 0));
                    click(viewer, "btnVisualizarAnexo");
                }
                click(viewer, "B_Sair");
            });
        });
    // Three files were opened, in the rows' order.
    ASSERT_EQ(desktop.opened.size(), 3);
    for (int k = 1; k <= 3; ++k) {
        QFile f(desktop.opened[k - 1]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Each opened file holds exactly the bytes inserted for it.
        EXPECT_EQ(f.readAll(), QStringLiteral("conteudo %1").arg(k).toUtf8());
    }
    // The request row is byte for byte the same as before.
    EXPECT_EQ(adminSql("select md5(string_agg(s::text, '')) from norva_mat.solicitacao_compra s where "
                       "ano_solicitacao || '/' || numero_solicitacao = '" + req + "'"),
              before);
}

// Pixels of a grabbed cell whose colour passes the test.
int pixelsIn(const QImage& shot, QTableView* v, const QModelIndex& index, QWidget* window,
             const std::function<bool(QColor)>& test)
{
    // visualRect is in viewport coordinates. It is mapped into the window, then scaled by the
    // device pixel ratio because the grab is in device pixels. For example, at ratio 2 a 100×20
    // cell at (10,30) covers 200×40 pixels from (20,60).
    const qreal r = window->devicePixelRatio();
    const QRect cellRect(v->viewport()->mapTo(window, v->visualRect(index).topLeft()) * r, v->visualRect(index).size() * r);
    int n = 0;
    // QRect's bottom() and right() are inclusive (top + height − 1), so the loops cover exactly
    // width × height pixels.
    for (int y = cellRect.top(); y <= cellRect.bottom(); ++y)
        for (int x = cellRect.left(); x <= cellRect.right(); ++x)
            n += test(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// Priority requests in red, contract ones in blue, the selected cell of the focused grid in white.
TEST_F(RequestsDialog, requestColoursInThePicture)
{
    // selected and priority are both priority 1. Because selected is the current cell, its red
    // must give way to the white of the selection.
    const QString selected = request(kUntracked, 1, 1, 1);
    const QString priority = request(kUntracked, 1, 1, 1);
    const QString contract = request(kContract);
    const QString plain = request(kUntracked);
    // Loose thresholds accept any strong red, blue or light colour rather than one exact shade.
    const auto red = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    const auto blue = [](QColor c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; };
    const auto white = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    struct Counts {
        int red = 0, blue = 0, white = 0;
    };
    std::map<QString, Counts> seen;
    inDialog([&](QWidget* dialog) {
        ASSERT_TRUE(chooseGroup(dialog, 1));
        QTableView* v = view(dialog, "DTVSolicitacao");
        // Making the dialog active and waiting for it lets the grid take focus, so the current
        // cell is painted in its focused colours.
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        v->setFocus();
        // Only the SOLICITACAO column is measured, so the current cell and the measured cell are
        // the same.
        const int col = column(v, "SOLICITACAO");
        ASSERT_GE(col, 0);
        for (int r = 0; r < v->model()->rowCount(); ++r)
            if (cell(v, r, "SOLICITACAO").toString() == selected)
                v->setCurrentIndex(v->model()->index(r, col));
        ASSERT_TRUE(v->hasFocus());
        QApplication::processEvents();
        // The grab covers the whole dialog; pixelsIn maps each cell into it.
        const QImage shot(grabToPng(dialog, QStringLiteral("quotation/F_CotacaoCompraDetalheSolicitacao_cores.png")));
        ASSERT_FALSE(shot.isNull());
        // The counts are taken inside the dialog, while the grid is still on screen.
        for (int r = 0; r < v->model()->rowCount(); ++r) {
            const QString req = cell(v, r, "SOLICITACAO").toString();
            const QModelIndex i = v->model()->index(r, col);
            seen[req] = {pixelsIn(shot, v, i, dialog, red), pixelsIn(shot, v, i, dialog, blue),
                         pixelsIn(shot, v, i, dialog, white)};
        }
    });
    // Each of the four requests was measured exactly once.
    ASSERT_EQ(seen.count(selected) + seen.count(priority) + seen.count(contract) + seen.count(plain), 4u);
    EXPECT_EQ(seen[selected].red, 0);
    EXPECT_GT(seen[selected].white, 0);
    EXPECT_GT(seen[priority].red, 0);
    EXPECT_EQ(seen[priority].blue, 0);
    EXPECT_GT(seen[contract].blue, 0);
    EXPECT_EQ(seen[contract].red, 0);
    // A plain request has neither the priority red nor the contract blue.
    EXPECT_EQ(seen[plain].red + seen[plain].blue, 0);
}

} // namespace

// The QApplication is created before gtest starts, since every test builds widgets.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // startModule runs once before all tests and stopModule once after them. The gtest result is
    // passed through as the exit code.
    startModule();
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}

