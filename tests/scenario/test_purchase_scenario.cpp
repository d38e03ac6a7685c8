// A buyer's whole purchase on the demo company, as the host starts the module: the list opened
// modally, a new process, requests of two materials (one under a supplier contract in force),
// participants from the suggested and the searched lists, prices typed (one participant in
// dollars), each offer closed, the winners determined and one changed with its justification,
// the purchase closed into orders, a due date moved and the orders released. Every step is
// checked on the screens and read back from the database; pictures of each stage are written
// where NORVA_SHOTS_DIR names (see ScenarioHarness.h) and checked for what they show.
#include "scenario/ScenarioHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabBar>

#include <cmath>
#include <map>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;
using namespace norva::test::scenario;

namespace {

// One participant's offer as the buyer types it.
struct Offer {
    QString unitA;    // unit price of the contract material; empty: the contract's, left alone
    QString unitB;    // unit price of the other material
    int leadTime;     // days
    QString currency; // index code
};

// The demo's rows the purchase is made of, chosen by what they are.
struct Purchase {
    QString materialA, materialB; // A under a contract in force of company 1 (one supplier), B not
    QString contractSupplier;
    QString family, group;
    QStringList requests; // B, B, A
    double quantityA = 20, quantityB = 15;
    QString ano, numero, cotacao;
    QStringList suppliers; // by ORDEM: the contract's, two suggested, one searched
    QString process() const { return ano + "/" + numero; }
    QString where() const { return " where ano_processo = " + ano + " and numero_processo = " + numero; }
};

Purchase g;

// A picture's pixels by progress hue: red, amber and green text in the list's "Cotações" column.
enum class Hue { Red, Amber, Green };
int pixelsOfHue(const QImage& picture, Hue hue)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y).toHsv();
            if (c.hsvSaturation() < 150 || c.value() < 90)
                continue;
            const int h = c.hsvHue();
            n += hue == Hue::Red ? (h <= 12 || h >= 348) : hue == Hue::Amber ? (h >= 30 && h <= 55) : (h >= 95 && h <= 145);
        }
    return n;
}

QString serverDate(int days)
{
    return sql(QStringLiteral("select to_char(trunc(norva.sysdate()) + %1, 'DD/MM/YYYY')").arg(days));
}

// The fixture: two materials of one family and group, both untracked, quoted in their request
// unit, under the company's approval rules; A has a contract in force with exactly one supplier,
// B none. Three approved requests (two of B, one of A) of company 1 wait for a process.
void chooseDemoRows()
{
    const QStringList pick = adminSql(
        "with emvigor as (select i.codigo_material, min(c.codigo_fornecedor) fornecedor, count(distinct"
        " c.codigo_fornecedor) n from norva_mat.contrato_fornecedor c join norva_mat.contrato_fornecedor_item i using"
        " (id_contrato_fornecedor) where c.codigo_empresa = 1 and c.situacao = 'A' and c.data_baixa is null and"
        " c.data_validade >= trunc(norva.sysdate()) group by i.codigo_material),"
        " simples as (select m.* from norva_mat.material m join norva_mat.conversao_unidade u on u.codigo_material ="
        " m.codigo_material and u.unidade_default = 1 where m.id_tipo_material_brc is null and"
        " norva_mat.f_fator_conversao_compra(m.codigo_material, u.unidade_medida_conversao) = 1 and exists (select 1"
        " from norva_ger.alcada_wf_grupo w join norva_ger.alcada_wf a using (id_alcada_wf) where a.codigo_empresa = 1"
        " and w.codigo_familia = m.codigo_familia and w.codigo_grupo = m.codigo_grupo))"
        " select a.codigo_material || ',' || b.codigo_material || ',' || e.fornecedor || ',' || a.codigo_familia || ','"
        " || a.codigo_grupo from simples a join emvigor e on e.codigo_material = a.codigo_material and e.n = 1 join"
        " simples b on b.codigo_familia = a.codigo_familia and b.codigo_grupo = a.codigo_grupo where not exists (select"
        " 1 from emvigor x where x.codigo_material = b.codigo_material) order by a.codigo_material, b.codigo_material"
        " limit 1").split(',');
    ASSERT_EQ(pick.size(), 5) << "the demo has no contract material with a plain neighbour";
    g.materialA = pick[0];
    g.materialB = pick[1];
    g.contractSupplier = pick[2];
    g.family = pick[3];
    g.group = pick[4];
    const struct {
        const QString& material;
        double quantity;
    } requests[] = {{g.materialB, 10}, {g.materialB, g.quantityB - 10}, {g.materialA, g.quantityA}};
    for (const auto& r : requests)
        g.requests << adminSql(QStringLiteral(
                                   "insert into norva_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, data,"
                                   " codigo_empresa, codigo_material, quantidade, codigo_unidade_medida, tipo, forma,"
                                   " prioridade, aprovado, autorizante, data_aprovacao, codigo_usuario) select extract(year"
                                   " from norva.sysdate()), nextval('norva_mat.sq_solicitacao_compra'),"
                                   " trunc(norva.sysdate()) - 2, 1, %1, %2, u.unidade_medida_conversao, 1, 1, 0, 'S',"
                                   " 'GERENTE', trunc(norva.sysdate()) - 1, 'COMPRADOR' from norva_mat.conversao_unidade u"
                                   " where u.codigo_material = %1 and u.unidade_default = 1 returning ano_solicitacao ||"
                                   " '/' || numero_solicitacao")
                                   .arg(r.material)
                                   .arg(r.quantity));
    // Earlier offers still valid would bring their own terms and prices into the participants;
    // the buyer here types every figure, so none is valid any more.
    adminSql("update norva_mat.cotacao_compra_fornecedor set data_validade = trunc(norva.sysdate()) - 1 where data_validade"
             " >= trunc(norva.sysdate())");
    // The demo installation traces the changes it audits (the switch reads 0 for "on").
    ASSERT_EQ(adminSql("select ativa_log_auditoria from norva.config_norva"), "0");
}

// Arms an answerer for the windows `button` opens, runs `steps` on them in order and checks
// that every one came and nothing else did. The texts of the windows seen.
QStringList openAndAnswer(QWidget* window, const char* button, const std::function<void(ModalAnswerer&)>& steps)
{
    ModalAnswerer a;
    steps(a);
    click(window, button);
    QApplication::processEvents();
    EXPECT_TRUE(a.done()) << button;
    EXPECT_FALSE(a.unexpected()) << button;
    QStringList texts;
    for (const auto& s : a.seen())
        texts << s.text;
    return texts;
}

// The process's row in the list after a refresh; -1 when it is not listed.
int listRow(QWidget* list)
{
    QTableView* grid = view(list, "DTVMaintable");
    click(list, "B_Localiza");
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (cell(grid, r, "PROCESSO_COMPRA").toString() == g.process())
            return r;
    return -1;
}

// The list after a step: the process's situation, its "closed/all" count and colour, on screen
// and in the picture, whose "Cotações" cell shows the colour's hue.
// Without a refresh (while the editor works on the list's row) the row is read as it stands.
void checkList(QWidget* list, const QString& picture, const QString& situation, const QString& count, Hue hue,
               bool refresh = true)
{
    // Between the buyer's actions no transaction is left open on the connection.
    EXPECT_EQ(PQtransactionStatus(hostConnection()), PQTRANS_IDLE) << qPrintable(picture);
    QTableView* grid = view(list, "DTVMaintable");
    const int row = refresh ? listRow(list) : currentRow(grid);
    ASSERT_GE(row, 0) << "process not listed";
    EXPECT_EQ(cell(grid, row, "PROCESSO_COMPRA").toString(), g.process());
    grid->setCurrentIndex(grid->model()->index(row, column(grid, "DESCRICAO")));
    EXPECT_EQ(cell(grid, row, "SITUACAO_COMPRA").toString(), situation);
    if (refresh) {
        EXPECT_EQ(cell(grid, row, "QTDE_GRID").toString(), count);
    }
    const char* colour = hue == Hue::Red ? "vermelho" : hue == Hue::Amber ? "amarelo" : "verde";
    EXPECT_EQ(cell(grid, row, "SITUACAO_COR_GRID").toString(), colour);
    EXPECT_EQ(sql("select norva_mat.codigo_situacao_compra(" + g.ano + ", " + g.numero + ")"),
              situation == "Pendente" ? "1" : "2");

    const QImage shotOfList = shot(list, picture);
    const QRect r = grid->visualRect(grid->model()->index(row, column(grid, "QTDE_GRID")));
    const QImage countCell = partOf(shotOfList, list, grid->viewport()).copy(
        QRect(r.topLeft() * list->devicePixelRatio(), r.size() * list->devicePixelRatio()));
    EXPECT_GT(pixelsOfHue(countCell, hue), 3) << qPrintable(picture) << ": the count is not drawn in " << colour;
    for (Hue other : {Hue::Red, Hue::Amber, Hue::Green})
        if (other != hue) {
            EXPECT_EQ(pixelsOfHue(countCell, other), 0) << qPrintable(picture);
        }
}

// The editor on the process from the list's "Alterar"; `work` runs while it is shown and it is
// closed with "Sair" afterwards.
void inEditor(QWidget* list, const std::function<void(QWidget* editor)>& work)
{
    const auto seen = editProcess(list, g.process(), [&](QWidget* editor) {
        EXPECT_EQ(findWidget<QLineEdit>("DBEdit_ProcessoCompra", editor)->text(), g.process());
        work(editor);
    });
    EXPECT_EQ(seen.size(), 1u);
}

QString participant(int ordem, const QString& expression)
{
    return sql(QStringLiteral("select %1 from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = %2 and ordem = %3")
                   .arg(expression, g.cotacao)
                   .arg(ordem));
}

// The row of a material in the editor's items (the map).
int mapRow(QWidget* editor, const QString& material)
{
    QTableView* v = view(editor, "DTVMaterial");
    for (int r = 0; r < v->model()->rowCount(); ++r)
        if (cell(v, r, "CODIGO_MATERIAL").toString() == material)
            return r;
    ADD_FAILURE() << "material not in the map: " << qPrintable(material);
    return 0;
}

void typeInto(QWidget* editor, const QString& name, const QString& text)
{
    auto* e = findWidget<QLineEdit>(name, editor);
    ASSERT_TRUE(e) << qPrintable(name);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
}

QString k(const char* name, int ordem)
{
    return QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(ordem);
}

// The offers, by ORDEM (A's prices set from the contract's, see chooseOffers). B ties between the
// contract supplier (1) and participant 4 at 150.00: the shorter lead time (4) wins. In
// dollars, participant 3 would win both materials unconverted.
std::map<int, Offer> kOffers = {
    {1, {QString(), "10", 7, "1"}},
    {2, {QString(), "12", 10, "1"}},
    {3, {QString(), "2", 10, "2"}},
    {4, {QString(), "10", 5, "1"}},
};

QString contractPrice()
{
    return sql("select i.valor_unitario from norva_mat.contrato_fornecedor_item i join norva_mat.contrato_fornecedor c"
               " using (id_contrato_fornecedor) where c.codigo_empresa = 1 and c.codigo_fornecedor = " + g.contractSupplier +
               " and i.codigo_material = " + g.materialA);
}

// A: participant 2 a unit below the contract, 4 half a unit below; participant 3 in dollars at a
// tenth above 2's price once converted, far below anyone's unconverted.
void chooseOffers()
{
    const double contract = contractPrice().toDouble();
    const double dollar = sql("select norva_fin.valor_indice(2, data_abertura) from norva_mat.processo_compra" + g.where())
                              .toDouble();
    ASSERT_GT(contract, 2);
    ASSERT_GT(dollar, 1.5);
    kOffers[2].unitA = QString::number(contract - 1, 'f', 2);
    kOffers[3].unitA = QString::number((contract - 1) * 1.1 / dollar, 'f', 2);
    kOffers[4].unitA = QString::number(contract - 0.5, 'f', 2);
}

// The winner of a material worked out from the offers: the lowest total converted at the
// currency's value on the opening date (to the cent), then the shorter lead time, then ORDEM.
int expectedWinner(const QString& material)
{
    int best = 0;
    double bestTotal = 0;
    int bestLead = 0;
    for (const auto& [ordem, offer] : kOffers) {
        const bool a = material == g.materialA;
        const double unit = (a ? (offer.unitA.isEmpty() ? contractPrice() : offer.unitA) : offer.unitB).toDouble();
        const double rate = sql("select norva_fin.valor_indice(" + offer.currency + ", data_abertura) from"
                                " norva_mat.processo_compra" + g.where()).toDouble();
        const double total = std::round(unit * (a ? g.quantityA : g.quantityB) * 100) / 100;
        const double converted = std::round(total * rate * 100) / 100;
        if (best == 0 || converted < bestTotal || (converted == bestTotal && offer.leadTime < bestLead)) {
            best = ordem;
            bestTotal = converted;
            bestLead = offer.leadTime;
        }
    }
    return best;
}

QString storedWinners(const QString& material)
{
    return sql("select coalesce(string_agg(cf.ordem::text, ',' order by cf.ordem), '') from"
               " norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using"
               " (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + g.cotacao +
               " and cm.codigo_material = " + material + " and cm.vencedor = 1");
}

// ---- the steps ----

// 2. "&Novo": the editor opens on a new process; its header is saved when the requests are
// asked for. 3. "Incluir Solicitação": the three requests, the items, the contract supplier.
void newProcessWithRequests(QWidget* list)
{
    const QString serverYear = sql("select to_char(norva.sysdate(), 'YYYY')");
    const QString before = sql("select coalesce(max(numero_processo), 0) from norva_mat.processo_compra");
    ModalAnswerer a;
    a.then([&](QWidget* editor) {
        EXPECT_EQ(editor->objectName(), "F_CotacaoCompraDetalhe");
        EXPECT_EQ(editor->windowTitle(), "Detalhes Compra de Suprimentos");
        const QString shownProcess = findWidget<QLineEdit>("DBEdit_ProcessoCompra", editor)->text();
        EXPECT_TRUE(shownProcess.startsWith(serverYear + "/")) << qPrintable(shownProcess);
        auto* description = findWidget<QLineEdit>("DBEdit_Descricao", editor);
        description->setFocus();
        QTest::keyClicks(description, "EPI - LUVAS DO MES");
        EXPECT_EQ(editor->property("estagio").toString(), "Coletando");
        const QImage editorShot = shot(editor, "2-editor");
        EXPECT_FALSE(partOf(editorShot, editor, description).isNull());
        EXPECT_FALSE(findWidget<QWidget>("b_vencedor", editor)->isEnabled()); // nobody to determine yet

        const QStringList seen = openAndAnswer(editor, "b_AdicionaSolicitacao", [&](ModalAnswerer& d) {
            d.then([&](QWidget* dialog) {
                EXPECT_EQ(dialog->windowTitle(), "Adiciona Solicitação na Cotação de Compra");
                // Step 2 in the database: asking for requests saved the new header and its quotation.
                g.ano = serverYear;
                g.numero = sql("select max(numero_processo) from norva_mat.processo_compra where numero_processo > " + before);
                ASSERT_FALSE(g.numero.isEmpty()) << "the header was not saved";
                EXPECT_EQ(g.process(), shownProcess);
                EXPECT_EQ(sql("select situacao || ' ' || codigo_usuario || ' ' || codigo_empresa || ' ' || descricao ||"
                              " ' ' || (data_abertura = trunc(norva.sysdate())) from norva_mat.processo_compra" + g.where()),
                          "D COMPRADOR 1 EPI - LUVAS DO MES true");
                g.cotacao = sql("select id_cotacao_compra from norva_mat.cotacao_compra" + g.where());
                ASSERT_FALSE(g.cotacao.isEmpty()) << "no quotation row";
                checkList(list, "2-lista", "Pendente", "", Hue::Red, false);

                QTableView* families = view(dialog, "DTVFamilia");
                bool found = false;
                for (int r = 0; r < families->model()->rowCount() && !found; ++r)
                    if (cell(families, r, "CODIGO_FAMILIA").toString() == g.family &&
                        cell(families, r, "CODIGO_GRUPO").toString() == g.group) {
                        families->setCurrentIndex(families->model()->index(r, 0));
                        found = true;
                    }
                ASSERT_TRUE(found) << "the group of the requests is not listed";
                QApplication::processEvents();
                QTableView* requests = view(dialog, "DTVSolicitacao");
                requests->setFocus();
                requests->selectionModel()->clearSelection();
                for (int r = 0; r < requests->model()->rowCount(); ++r)
                    if (g.requests.contains(cell(requests, r, "SOLICITACAO").toString()))
                        requests->selectionModel()->select(requests->model()->index(r, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
                ASSERT_EQ(requests->selectionModel()->selectedRows().size(), 3);
                const QImage dialogShot = shot(dialog, "3-solicitacoes");
                EXPECT_GT(pixelsNear(partOf(dialogShot, dialog, requests->viewport()),
                                     requests->palette().color(QPalette::Highlight)), 100)
                    << "the three chosen requests are not shown selected";
                click(dialog, "B_OK");
                for (const QString& r : g.requests)
                    EXPECT_FALSE(columnValues(requests, "SOLICITACAO").contains(r)) << qPrintable(r);
                click(dialog, "B_Cancela");
            });
            d.click("OK"); // the contract supplier comes in by itself
        });
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[1], "Existe fornecedor com contrato para esse material. Será incluso automaticamente.");

        // The editor shows both materials with their summed quantities and the contract supplier.
        QTableView* items = view(editor, "DTVMaterial");
        ASSERT_EQ(items->model()->rowCount(), 2);
        EXPECT_DOUBLE_EQ(cell(items, mapRow(editor, g.materialA), "QUANTIDADE_SOLICITACAO").toDouble(), g.quantityA);
        EXPECT_DOUBLE_EQ(cell(items, mapRow(editor, g.materialB), "QUANTIDADE_SOLICITACAO").toDouble(), g.quantityB);
        QWidget* panel = findWidget<QWidget>("pnlFornecedor_1", editor);
        ASSERT_TRUE(panel && panel->isVisible());
        EXPECT_FALSE(findWidget<QWidget>("pnlFornecedor_2", editor) && findWidget<QWidget>("pnlFornecedor_2", editor)->isVisible());
        const QImage editorAfter = shot(editor, "3-editor");
        EXPECT_GT(pixelsNear(partOf(editorAfter, editor, priceGrid(editor, 1)->viewport()), QColor(0, 0, 0), 90), 20)
            << "the contract price is not drawn";
        click(editor, "B_Sair");
        EXPECT_FALSE(editor->isVisible());
    });
    click(list, "B_Novo");
    EXPECT_TRUE(a.done());
    EXPECT_FALSE(a.unexpected());
    ASSERT_FALSE(g.cotacao.isEmpty());

    // In the database: the requests are taken, the items generated, the contract supplier in
    // first place quoting the contract material at the contract's price.
    EXPECT_EQ(sql("select count(*) from norva_mat.solicitacao_compra" + g.where()), "3");
    g.suppliers = QStringList{participant(1, "codigo_fornecedor")};
    EXPECT_EQ(g.suppliers[0], g.contractSupplier);
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " + g.cotacao), "1");
    for (const auto& [material, quantity] : {std::pair{g.materialA, g.quantityA}, std::pair{g.materialB, g.quantityB}})
        EXPECT_EQ(sql("select cm.quantidade from norva_mat.cotacao_compra_material cm join"
                      " norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor) where"
                      " cf.id_cotacao_compra = " + g.cotacao + " and cm.codigo_material = " + material).toDouble(),
                  quantity) << qPrintable(material);
    EXPECT_EQ(sql("select (cm.valor_unitario = i.valor_unitario and cm.id_contrato_fornecedor_item = i.id_contrato_fornecedor_item)::text"
                  " from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using"
                  " (id_cotacao_compra_fornecedor) join norva_mat.contrato_fornecedor_item i on i.codigo_material ="
                  " cm.codigo_material join norva_mat.contrato_fornecedor c on c.id_contrato_fornecedor ="
                  " i.id_contrato_fornecedor and c.codigo_fornecedor = cf.codigo_fornecedor and c.codigo_empresa = 1 where"
                  " cf.id_cotacao_compra = " + g.cotacao + " and cm.codigo_material = " + g.materialA),
              "true");
    checkList(list, "3-lista", "Pendente", "0/1", Hue::Red);
}

// Of these suppliers, the active ones with no contract and no earlier offer still valid, so
// that they enter with the defaults and quote what the buyer types.
QStringList plain(const QStringList& codes)
{
    if (codes.isEmpty())
        return {};
    const QString v = sql("select coalesce(string_agg(f.codigo_fornecedor::text, ',' order by f.codigo_fornecedor), '') from"
                          " norva_mat.fornecedor f where f.codigo_fornecedor in (" + codes.join(',') + ") and f.situacao"
                          " = 'A' and not exists (select 1 from norva_mat.contrato_fornecedor k where k.codigo_fornecedor ="
                          " f.codigo_fornecedor) and not exists (select 1 from norva_mat.cotacao_compra_fornecedor cf where"
                          " cf.codigo_fornecedor = f.codigo_fornecedor and cf.data_validade >= trunc(norva.sysdate()))");
    return v.isEmpty() ? QStringList() : v.split(',');
}

// Selects these suppliers' rows in a list of the participants' dialog and gives it the focus.
void selectSuppliers(QWidget* dialog, const char* listView, const QStringList& suppliers)
{
    QTableView* v = view(dialog, listView);
    v->setFocus();
    v->selectionModel()->clearSelection();
    for (int r = 0; r < v->model()->rowCount(); ++r)
        if (suppliers.contains(cell(v, r, "Fornecedor").toString()))
            v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(v->selectionModel()->selectedRows().size(), suppliers.size()) << listView;
}

void typeOffer(QWidget* editor, int ordem);

// 4. "Incluir Participante": two suppliers of the suggested list, then one found by its name in
// the list of all the others; their offers typed at once into the panels just made for them.
void addParticipants(QWidget* list)
{
    inEditor(list, [&](QWidget* editor) {
        openAndAnswer(editor, "b_AdicionaParticipante", [&](ModalAnswerer& d) {
            d.then([&](QWidget* dialog) {
                EXPECT_EQ(dialog->windowTitle(), "Adiciona Participante na Cotação de Compra");
                const QStringList suggested = plain(columnValues(view(dialog, "DTVSugerido"), "Fornecedor"));
                ASSERT_GE(suggested.size(), 2) << "the demo suggests too few suppliers for these materials";
                g.suppliers << suggested[0] << suggested[1];
                selectSuppliers(dialog, "DTVSugerido", suggested.mid(0, 2));
                click(dialog, "B_OK");
                EXPECT_FALSE(dialog->isVisible());
            });
        });
        openAndAnswer(editor, "b_AdicionaParticipante", [&](ModalAnswerer& d) {
            d.then([&](QWidget* dialog) {
                QTableView* others = view(dialog, "DTVTodos");
                const QStringList candidates = plain(columnValues(others, "Fornecedor"));
                ASSERT_FALSE(candidates.isEmpty());
                // Typed as a buyer types it; a name of plain letters, which the test's keyboard can type.
                const QString name = sql("select razao_social from norva_mat.fornecedor where codigo_fornecedor in (" +
                                         candidates.join(',') + ") and razao_social ~ '^[A-Z0-9 .]+$' order by"
                                         " codigo_fornecedor limit 1");
                ASSERT_FALSE(name.isEmpty());
                const QString code = sql("select codigo_fornecedor from norva_mat.fornecedor where razao_social = '" + name + "'");
                findWidget<QComboBox>("cmbCampoTodos", dialog)->setCurrentText("Razão Social");
                findWidget<QComboBox>("cmbOperadorTodos", dialog)->setCurrentText("Contendo");
                auto* typed = findWidget<QLineEdit>("edtPesquisaTodos", dialog);
                typed->setFocus();
                QTest::keyClicks(typed, name.toLower());
                QTest::keyClick(typed, Qt::Key_Return);
                ASSERT_EQ(columnValues(others, "Fornecedor"), QStringList{code});
                g.suppliers << code;
                selectSuppliers(dialog, "DTVTodos", {code});
                const QImage picture = shot(dialog, "4-participantes");
                // The one supplier found is drawn in the highlight of a selected row.
                EXPECT_GT(pixelsNear(partOf(picture, dialog, others->viewport()), others->palette().color(QPalette::Highlight)),
                          100);
                EXPECT_EQ(typed->text(), name.toUpper());
                click(dialog, "B_OK");
            });
        });

        // Four panels side by side and a column of each in the map.
        QTableView* items = view(editor, "DTVMaterial");
        for (int ordem = 1; ordem <= 4; ++ordem) {
            SCOPED_TRACE(ordem);
            QWidget* panel = findWidget<QWidget>(k("pnlFornecedor", ordem), editor);
            ASSERT_TRUE(panel && panel->isVisible());
            EXPECT_EQ(findWidget<QLabel>(k("txtRazaoFornecedor", ordem), editor)->text().isEmpty(), false);
            QTableView* prices = priceGrid(editor, ordem);
            ASSERT_TRUE(prices);
            EXPECT_EQ(prices->model()->rowCount(), items->model()->rowCount());
            EXPECT_GE(column(prices, k("VALOR_UNITARIO", ordem)), 0);
        }
        EXPECT_FALSE(findWidget<QWidget>("pnlFornecedor_5", editor) && findWidget<QWidget>("pnlFornecedor_5", editor)->isVisible());
        const QImage picture = shot(editor, "4-editor");
        EXPECT_EQ(picture.size(), editor->size() * editor->devicePixelRatio());
        EXPECT_FALSE(findWidget<QWidget>("b_vencedor", editor)->isEnabled()); // nobody closed yet
        for (int ordem = 2; ordem <= 4; ++ordem) {
            SCOPED_TRACE(ordem);
            ASSERT_NO_FATAL_FAILURE(typeOffer(editor, ordem));
        }
    });
    ASSERT_EQ(g.suppliers.size(), 4);
    EXPECT_EQ(sql("select string_agg(ordem || ':' || codigo_fornecedor, ' ' order by ordem) from"
                  " norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " + g.cotacao),
              QStringLiteral("1:%1 2:%2 3:%3 4:%4").arg(g.suppliers[0], g.suppliers[1], g.suppliers[2], g.suppliers[3]));
    // Each participant offers both materials.
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf"
                  " using (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + g.cotacao),
              "8");
    checkList(list, "4-lista", "Pendente", "0/4", Hue::Red);
}

// The offer header and prices of participant `ordem` typed into its panel and grid.
void typeOffer(QWidget* editor, int ordem)
{
    const Offer& o = kOffers.at(ordem);
    // The editor is the active window again, as after a click on it when a dialog closed.
    QApplication::setActiveWindow(editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    typeInto(editor, k("edtPrazoEntrega", ordem), QString::number(o.leadTime));
    typeInto(editor, k("edtValidade", ordem), serverDate(15));
    if (ordem != 1) // the contract's own terms stay
        choose(editor, k("cmbPrazoPagamento", ordem), ordem == 2 ? "30/60 DDL" : "30 DDL");
    if (o.currency != "1") {
        typeInto(editor, k("edtMoeda", ordem), o.currency);
        EXPECT_EQ(findWidget<QLabel>(k("txtMoeda", ordem), editor)->text(),
                  sql("select descricao from norva_fin.indice where codigo_indice = " + o.currency));
    }
    if (ordem == 2) {
        typeInto(editor, k("edtDesconto", ordem), "5");
        findWidget<QAbstractButton>(k("rdgFretePorConta", ordem) + "_F", editor)->click();
        typeInto(editor, k("edtValorFrete", ordem), "30");
    }
    // Typed with the decimal comma, as the grid reads numbers.
    if (!o.unitA.isEmpty())
        typeCell(editor, ordem, mapRow(editor, g.materialA), "VALOR_UNITARIO", QString(o.unitA).replace('.', ','));
    typeCell(editor, ordem, mapRow(editor, g.materialB), "VALOR_UNITARIO", QString(o.unitB).replace('.', ','));
    leaveGrid(editor);
}

void closeOffer(QWidget* editor, int ordem)
{
    auto* close = findWidget<QAbstractButton>(k("btnEncerrarCotacao", ordem), editor);
    ASSERT_TRUE(close && close->isEnabled());
    const QStringList seen = openAndAnswer(editor, qPrintable(k("btnEncerrarCotacao", ordem)), [](ModalAnswerer&) {});
    EXPECT_TRUE(seen.isEmpty()) << qPrintable(seen.join(" | "));
    EXPECT_EQ(close->text(), "Desfazer Encerramento Cotação");
    EXPECT_EQ(findWidget<QWidget>(k("pnlFornecedor", ordem), editor)->property("situacao").toString(), "Cotação encerrada");
}

// 5. The contract supplier's terms and price typed, each offer closed; the list goes from red
// to yellow to green.
void priceAndCloseOffers(QWidget* list)
{
    inEditor(list, [&](QWidget* editor) {
        ASSERT_NO_FATAL_FAILURE(typeOffer(editor, 1));
        ASSERT_NO_FATAL_FAILURE(closeOffer(editor, 1));
        // A closed offer's fields in its colour, the open ones white.
        QWidget* moeda = findWidget<QWidget>("edtMoeda_1", editor);
        findWidget<QScrollArea>("ScrollBox_Fornecedores", editor)->ensureWidgetVisible(moeda);
        const QImage picture = shot(editor, "5-editor-um-encerrado");
        const QPoint inside = moeda->mapTo(editor, QPoint(moeda->width() - 4, moeda->height() / 2)) * editor->devicePixelRatio();
        EXPECT_EQ(picture.pixelColor(inside).name(), moeda->property("cor").toString());
        EXPECT_NE(moeda->property("cor").toString(), findWidget<QWidget>("edtMoeda_2", editor)->property("cor").toString());
    });
    checkList(list, "5-lista-um-encerrado", "Pendente", "1/4", Hue::Amber);

    inEditor(list, [&](QWidget* editor) {
        // What the first session typed came back from the database.
        QTableView* p3 = priceGrid(editor, 3);
        EXPECT_DOUBLE_EQ(cell(p3, mapRow(editor, g.materialB), "VALOR_UNITARIO_3").toDouble(), 2);
        for (int ordem = 2; ordem <= 4; ++ordem) {
            SCOPED_TRACE(ordem);
            ASSERT_NO_FATAL_FAILURE(closeOffer(editor, ordem));
        }
        EXPECT_TRUE(findWidget<QWidget>("b_vencedor", editor)->isEnabled());
        EXPECT_FALSE(findWidget<QWidget>("b_AdicionaSolicitacao", editor)->isEnabled());
        // "&Obter Vencedor" drawn enabled beside the greyed "&Fechar Compra": darker caption.
        const QImage picture = shot(editor, "5-editor");
        const auto dark = [&](const char* button) {
            const QImage part = partOf(picture, editor, findWidget<QWidget>(QString::fromLatin1(button), editor));
            int n = 0;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x)
                    n += part.pixelColor(x, y).lightness() < 100;
            return n;
        };
        EXPECT_GT(dark("b_vencedor"), 3 * dark("b_FecharCotacao") + 10);
    });
    checkList(list, "5-lista", "Pendente", "4/4", Hue::Green);

    // In the database: every offer closed with the typed figures and its total.
    for (const auto& [ordem, o] : kOffers) {
        SCOPED_TRACE(ordem);
        EXPECT_EQ(participant(ordem, "encerrada || ' ' || prazo_entrega || ' ' || codigo_moeda || ' ' || (data_validade ="
                                     " trunc(norva.sysdate()) + 15)"),
                  QStringLiteral("1 %1 %2 true").arg(o.leadTime).arg(o.currency));
        EXPECT_EQ(sql("select (cm.valor_total = round(cm.valor_unitario * cm.quantidade_compra, 2))::text from"
                      " norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using"
                      " (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + g.cotacao + " and cf.ordem = " +
                      QString::number(ordem) + " and cm.codigo_material = " + g.materialB),
                  "true");
        EXPECT_DOUBLE_EQ(sql("select cm.valor_unitario from norva_mat.cotacao_compra_material cm join"
                             " norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor) where"
                             " cf.id_cotacao_compra = " + g.cotacao + " and cf.ordem = " + QString::number(ordem) +
                             " and cm.codigo_material = " + g.materialB).toDouble(),
                         o.unitB.toDouble());
    }
    // Participant 2: 5 % off its items and 30 of freight paid by the buyer.
    EXPECT_EQ(participant(2, "desconto::numeric(9,2) || tipo_desconto || ' ' || tipo_frete || ' ' ||"
                             " valor_frete::numeric(9,2) || ' ' || (valor_total = round((select sum(valor_total) from"
                             " norva_mat.cotacao_compra_material cm where cm.id_cotacao_compra_fornecedor ="
                             " cotacao_compra_fornecedor.id_cotacao_compra_fornecedor) * 0.95 + 30, 2))"),
              "5.00P F 30.00 true");
}

// 6. "&Obter Vencedor", then the winner of B moved to the contract supplier with a justification.
void determineAndChangeWinners(QWidget* list)
{
    const int winnerA = expectedWinner(g.materialA);
    const int winnerB = expectedWinner(g.materialB);
    // The figures were chosen so: the dollar offer loses once converted, B's tie goes to the
    // shorter lead time.
    EXPECT_EQ(winnerA, 2);
    EXPECT_EQ(winnerB, 4);
    inEditor(list, [&](QWidget* editor) {
        const QStringList seen = openAndAnswer(editor, "b_vencedor", [](ModalAnswerer& d) { d.click("Yes"); });
        EXPECT_EQ(seen.size(), 1);
        EXPECT_EQ(storedWinners(g.materialA), QString::number(winnerA));
        EXPECT_EQ(storedWinners(g.materialB), QString::number(winnerB));
        EXPECT_EQ(editor->property("estagio").toString(), "Vencedores");
        EXPECT_EQ(findWidget<QAbstractButton>("b_vencedor", editor)->text(), "Limpar Venced&or");
        EXPECT_TRUE(findWidget<QWidget>("b_FecharCotacao", editor)->isEnabled());
        EXPECT_FALSE(findWidget<QWidget>("b_AdicionaParticipante", editor)->isEnabled());
        QTableView* items = view(editor, "DTVMaterial");
        EXPECT_EQ(cell(items, mapRow(editor, g.materialA), "VENCEDOR").toInt(), winnerA);
        EXPECT_EQ(cell(items, mapRow(editor, g.materialB), "VENCEDOR").toInt(), winnerB);
        shot(editor, "6-editor-vencedores");

        items->setCurrentIndex(items->model()->index(mapRow(editor, g.materialB), 0));
        QApplication::processEvents();
        const QString justification = QStringLiteral("Fornecedor com contrato vigente, mesmo valor");
        const QStringList changed = openAndAnswer(editor, "btnVencedor_1", [&](ModalAnswerer& d) {
            d.then([&](QWidget* dialog) {
                EXPECT_EQ(dialog->windowTitle(), "Justificativa");
                EXPECT_EQ(findWidget<QLabel>("Label1", dialog)->text(),
                          "Digite a justificativa para mudar o vencedor da proposta de compra");
                auto* memo = findWidget<QPlainTextEdit>("Memo_Justificativa", dialog);
                memo->setFocus();
                QTest::keyClicks(memo, justification);
                const QImage picture = shot(dialog, "6-justificativa");
                EXPECT_GT(pixelsNear(partOf(picture, dialog, memo), QColor(0, 0, 0), 90), 30) << "the typed text";
                click(dialog, "B_OK");
            });
            d.click("Yes");
        });
        ASSERT_EQ(changed.size(), 2);
        EXPECT_EQ(changed[1], "Deseja mudar o vencedor do material " +
                                  sql("select substr(nome, 1, 250) from norva_mat.material where codigo_material = " +
                                      g.materialB) + " ?");
        EXPECT_EQ(cell(items, mapRow(editor, g.materialB), "VENCEDOR").toInt(), 1);
        shot(editor, "6-editor");
    });
    EXPECT_EQ(storedWinners(g.materialA), QString::number(winnerA));
    EXPECT_EQ(storedWinners(g.materialB), "1");
    EXPECT_EQ(sql("select l.observacao from norva_mat.cotacao_compra_material_log l join norva_mat.cotacao_compra_material cm"
                  " using (id_cotacao_compra_material) join norva_mat.cotacao_compra_fornecedor cf using"
                  " (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + g.cotacao + " and cf.ordem = 1 and"
                  " cm.codigo_material = " + g.materialB + " and l.nome_campo = 'VENCEDOR'"),
              "Fornecedor com contrato vigente, mesmo valor");
    EXPECT_EQ(adminSql("select count(*) from norva.log_norva where form = 'F_CotacaoCompraDetalheJustificativa' and observacao ="
                  " '(Alteração) Alterado o Vencedor do Processo de Compra: " + g.process() + " (Material: " + g.materialB +
                  " - Vencedor Anterior: " + g.suppliers[winnerB - 1] + " - Vencedor Atual: " + g.suppliers[0] + ")'"),
              "1");
    checkList(list, "6-lista", "Pendente", "4/4", Hue::Green);
}

// 7. "&Fechar Compra": an order per winning supplier as the map has it; a due date moved within
// the tolerance; "&Enviar Aprovação" releases them.
void closeAndRelease(QWidget* list)
{
    // What each winner's order must hold: material, quantity and total of the winning offers.
    const QString expectedOrders = sql(
        "select string_agg(cf.codigo_fornecedor || ' ' || cm.codigo_material || ' ' || cm.quantidade_compra::numeric(15,2)"
        " || ' ' || cm.valor_total::numeric(15,2), '; ' order by cf.codigo_fornecedor, cm.codigo_material) from"
        " norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using"
        " (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + g.cotacao + " and cm.vencedor = 1");
    const QString orderItems =
        "select string_agg(o.codigo_fornecedor || ' ' || i.codigo_material || ' ' || i.quantidade::numeric(15,2) || ' ' ||"
        " i.valor_total::numeric(15,2), '; ' order by o.codigo_fornecedor, i.codigo_material) from norva_mat.ordem_compra o"
        " join norva_mat.item_compra i using (ano_ordem_compra, numero_ordem_compra)" + g.where().replace("where", "where o.");
    QString typed, firstDue;
    inEditor(list, [&](QWidget* editor) {
        const QStringList seen = openAndAnswer(editor, "b_FecharCotacao", [&](ModalAnswerer& d) {
            d.click("Yes");
            d.then([&](QWidget* closing) {
                EXPECT_EQ(closing->windowTitle(), "Fechamento Cotação de Compra");
                // Generated: one order per winning supplier, with the winners' items.
                EXPECT_EQ(sql(orderItems), expectedOrders);
                const QStringList orders =
                    sql("select string_agg(ano_ordem_compra || '/' || numero_ordem_compra, ';' order by numero_ordem_compra)"
                        " from norva_mat.ordem_compra" + g.where()).split(';');
                EXPECT_EQ(orders.size(), 2);
                auto* tabs = findWidget<QTabBar>("tcOrdemCompra", closing);
                QStringList tabTexts;
                for (int i = 0; i < tabs->count(); ++i)
                    tabTexts << tabs->tabText(i);
                EXPECT_EQ(tabTexts, orders);
                // The tabs are drawn whole at the dialog's first showing, so the buyer can pick an order.
                EXPECT_TRUE(tabs->isVisible());
                EXPECT_GE(tabs->height(), tabs->sizeHint().height());
                for (int i = 0; i < tabs->count(); ++i) {
                    SCOPED_TRACE(qPrintable(tabTexts[i]));
                    tabs->setCurrentIndex(i);
                    QApplication::processEvents();
                    const QString where = " where ano_ordem_compra || '/' || numero_ordem_compra = '" + tabTexts[i] + "'";
                    EXPECT_EQ(view(closing, "DTVMateriais")->model()->rowCount(),
                              sql("select count(*) from norva_mat.item_compra" + where).toInt());
                    EXPECT_EQ(findWidget<QLabel>("DBTxtTotalCompra", closing)->text(),
                              QLocale(QLocale::Portuguese, QLocale::Brazil)
                                  .toString(sql("select valor_total from norva_mat.ordem_compra" + where).toDouble(), 'f', 2));
                    EXPECT_GT(view(closing, "DTVCondicao")->model()->rowCount(), 0);
                }
                // The order of participant 2 (30/60 days): its first due date three days later.
                const QString order = sql("select ano_ordem_compra || '/' || numero_ordem_compra from norva_mat.ordem_compra" +
                                          g.where() + " and codigo_fornecedor = " + g.suppliers[1]);
                tabs->setCurrentIndex(tabTexts.indexOf(order));
                QApplication::processEvents();
                const QImage picture = shot(closing, "7-fechamento");
                EXPECT_GT(pixelsNear(partOf(picture, closing, findWidget<QWidget>("DBTxtTotalCompra", closing)), QColor(0, 0, 0), 90),
                          10);
                const QString instalments = " from norva_mat.pagamento_compra" + g.where() + " and codigo_fornecedor = " +
                                            g.suppliers[1];
                firstDue = sql("select min(data_vencimento)" + instalments);
                typed = sql("select to_char(min(data_vencimento) + 3, 'DD/MM/YYYY')" + instalments);
                QTableView* due = view(closing, "DTVCondicao");
                due->setCurrentIndex(due->model()->index(0, 0));
                openAndAnswer(closing, "b_AlterarVencimentos", [&](ModalAnswerer& c) {
                    c.then([&](QWidget* dialog) {
                        EXPECT_EQ(dialog->windowTitle(), "Condição de Pagamento");
                        auto* date = findWidget<QLineEdit>("edVencimento", dialog);
                        QApplication::setActiveWindow(dialog);
                        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
                        date->setFocus();
                        date->selectAll();
                        QTest::keyClicks(date, typed);
                        const QImage condition = shot(dialog, "7-condicao");
                        EXPECT_GT(pixelsNear(partOf(condition, dialog, date), QColor(0, 0, 0), 90), 10);
                        click(dialog, "B_Grava");
                        if (dialog->isVisible())
                            click(dialog, "B_Sair");
                    });
                });
                const QStringList released = openAndAnswer(closing, "b_EnviarAprovacao", [](ModalAnswerer& e) {
                    e.click("Yes");
                });
                EXPECT_EQ(released.size(), 1);
                shot(closing, "7-fechamento-liberado");
            });
        });
        EXPECT_EQ(seen.value(0), "Deseja fechar a compra?");
        EXPECT_EQ(findWidget<QAbstractButton>("b_FecharCotacao", editor)->text(), "&Reabrir Compra");
        EXPECT_TRUE(findWidget<QWidget>("DBTxtOrdemCompra", editor)->isVisible());
        shot(editor, "7-editor");
    });
    // The due date as typed, moved to a business day; the orders released for approval.
    EXPECT_EQ(sql("select count(*) from norva_mat.pagamento_compra" + g.where() + " and codigo_fornecedor = " +
                  g.suppliers[1] + " and data_vencimento = norva_fin.pkg_financeiro__vencimento_prorrogado(1, to_date('" +
                  typed + "', 'DD/MM/YYYY'))"),
              "1");
    EXPECT_EQ(sql("select situacao from norva_mat.processo_compra" + g.where()), "E");
    EXPECT_EQ(sql(orderItems), expectedOrders);
    EXPECT_TRUE(findWidget<QCheckBox>("ckbLiberadoAprovacao", list)->isChecked());
    checkList(list, "7-lista", "Liberado Aprovação", "4/4", Hue::Green);
}

TEST(PurchaseScenario, aBuyerTakesRequestsToOrdersReleasedForApproval)
{
    ASSERT_NO_FATAL_FAILURE(chooseDemoRows());
    sql("set norva.clock_offset = '0 seconds'");
    inModalList([](QWidget* list) {
        // 1. The list as the host opened it.
        EXPECT_EQ(list->windowTitle(), "Compra de Suprimentos");
        EXPECT_TRUE(findWidget<QCheckBox>("ckbPendente", list)->isChecked());
        EXPECT_TRUE(list->isModal() || QApplication::activeModalWidget() == list);
        ASSERT_NO_FATAL_FAILURE(newProcessWithRequests(list));
        ASSERT_NO_FATAL_FAILURE(chooseOffers());
        ASSERT_NO_FATAL_FAILURE(addParticipants(list));
        ASSERT_NO_FATAL_FAILURE(priceAndCloseOffers(list));
        ASSERT_NO_FATAL_FAILURE(determineAndChangeWinners(list));
        ASSERT_NO_FATAL_FAILURE(closeAndRelease(list));
    });
    // Nothing left open on the buyer's connection.
    EXPECT_EQ(PQtransactionStatus(hostConnection()), PQTRANS_IDLE);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    startModule();
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}
