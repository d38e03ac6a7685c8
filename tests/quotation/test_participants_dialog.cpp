// Inviting suppliers into a quotation and editing a participant's contact data, from the editor
// as a buyer does: "Incluir Participante" opens the dialog of suggested and other suppliers,
// searched, sorted, selected and added with the entity and food-safety checks; a click on a
// participant's name opens its details. Each test works on a process of its own, made from free
// requests of company 1, with suppliers of its own (codes 990001 and up).
#include "quotation/QuotationHarness.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;

namespace {

// Makes w the active window and waits for the window system to confirm it.
// QTest::qWaitForWindowActive gives up after its default timeout and then returns false. inModal
// asserts on the result before the dialog's work runs, so typed keys and focus checks reach the
// dialog.
bool activate(QWidget* w)
{
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// A supplier of the tests with its registry entity (id and code = the supplier's code).
void supplier(int code, const QString& name, const QString& tradeName, const QString& cgc, const char* situation = "A",
              int active = 1)
{
    // The entity's id and code are both the supplier's code, because %1 is used twice. Single
    // quotes in the name are doubled so a name like O'BRIEN stays one SQL literal. The trade name
    // and document go in as they are. The multi-argument arg fills %2 to %4 in one pass.
    adminSql(QStringLiteral("insert into norva_ven.entidade (id_entidade, codigo_entidade, nome, fantasia, cnpj_cpf, fone, "
                            "ativa) values (%1, %1, '%2', '%3', '%4', '(41) 1111-1111', %5)")
                 .arg(code)
                 .arg(QString(name).replace("'", "''"), tradeName, cgc)
                 .arg(active));
    // Links the entity to the entity type whose code is 3. Every test supplier gets this link.
    adminSql(QStringLiteral("insert into norva_ven.relacionamento_entidade (id_entidade, id_tipo_entidade) select %1, "
                            "id_tipo_entidade from norva_ven.tipo_entidade where codigo_tipo_entidade = 3")
                 .arg(code));
    // The situation defaults to "A". The suppliers given "B" (990005, 990014) are the ones the
    // first test expects in neither list.
    adminSql(QStringLiteral("insert into norva_mat.fornecedor (codigo_fornecedor, id_entidade, cgc, razao_social, "
                            "nome_fantasia, fone, situacao) values (%1, %1, '%2', '%3', '%4', '(41) 1111-1111', '%5')")
                 .arg(code)
                 .arg(cgc, QString(name).replace("'", "''"), tradeName, QString::fromLatin1(situation)));
}

// Suppliers no requested material brings ("Todos"), and those the process's materials bring
// ("Sugeridos", linked to each new process's material or to its family and group).
const QStringList kOthers = {"990001", "990002", "990003", "990004", "990006", "990007", "990008"};
// Both lists are kept in ascending code order. Tests compare them with sorted lists, and a title
// click on Fornecedor must give kOthers exactly. 990004 is in kOthers although its entity is
// inactive: it is listed and only refused when added. 990005 and 990014 are in neither list.
const QStringList kSuggested = {"990011", "990012", "990013", "990015"};

// Suppliers are created once per suite. Every test then gets a process of its own from SetUp, and
// the list window is closed in TearDown.
class ParticipantsDialog : public ::testing::Test {
protected:
    // The rows stay in the database between runs, so finding 990001 skips the whole setup. This
    // assumes that 990001's presence means every other supplier and homologation row below exists
    // too.
    static void SetUpTestSuite()
    {
        if (sql("select count(*) from norva_mat.fornecedor where codigo_fornecedor = 990001") != "0")
            return;
        supplier(990001, "ZQX ALFA O'BRIEN LTDA", "ALFA ZQX", "11.222.333/0001-81");
        supplier(990002, "ZQX BETA 100% LTDA", "BETA ZQX", "22.333.444/0001-50");
        supplier(990003, "ZQX GAMA 1000 LTDA", "GAMA ZQX", "33.444.555/0001-10");
        supplier(990004, "ZQX INATIVA LTDA", "INATIVA ZQX", "12.121.212/0001-12", "A", 0);
        supplier(990005, "ZQX BLOQUEADA LTDA", "BLOQUEADA ZQX", "13.131.313/0001-13", "B");
        supplier(990006, "ZQX DELTA LTDA", "DELTA ZQX", "14.141.414/0001-14");
        supplier(990007, "ZQX EPSILON LTDA", "EPSILON ZQX", "15.151.515/0001-15");
        supplier(990008, "ZQX ZETA LTDA", "ZETA ZQX", "16.161.616/0001-16");
        supplier(990011, "ZQY ALFA O'BRIEN LTDA", "ALFA ZQY", "44.555.666/0001-99");
        supplier(990012, "ZQY BETA 100% LTDA", "BETA ZQY", "55.666.777/0001-20");
        supplier(990013, "ZQY GAMA 1000 LTDA", "GAMA ZQY", "66.777.888/0001-30");
        supplier(990014, "ZQY BLOQUEADA LTDA", "BLOQUEADA ZQY", "17.171.717/0001-17", "B");
        supplier(990015, "ZQY PRESENTE LTDA", "PRESENTE ZQY", "18.181.818/0001-18");
        // Food-safety homologations in force: 990003's covers no material type, 990006's all.
        adminSql("insert into norva_mat.brc_homolog_fornecedor (codigo_fornecedor, data_inicial, data_final) values "
                 "(990003, trunc(norva.sysdate()) - 10, trunc(norva.sysdate()) + 300), "
                 "(990006, trunc(norva.sysdate()) - 10, trunc(norva.sysdate()) + 300)");
        // The cross join gives 990006 one row per food-safety material type. 990003's homologation
        // gets none, so it is in force but names no type.
        adminSql("insert into norva_mat.brc_homolog_fornec_material (id_homolog_fornecedor, id_tipo_material_brc) select "
                 "h.id_homolog_fornecedor, t.id_tipo_material_brc from norva_mat.brc_homolog_fornecedor h cross join "
                 "norva_mat.brc_tipo_material t where h.codigo_fornecedor = 990006");
    }

    void SetUp() override
    {
        // Resets the session's norva.clock_offset to zero before any statement below uses
        // norva.sysdate().
        sql("set norva.clock_offset = '0 seconds'");
        list = openList();
        ASSERT_TRUE(list);
        grid = view(list, "DTVMaintable");
        showEverySituation(list);
        // Every participant row of any quotation whose validity reaches today or later gets
        // yesterday as its validity date.
        adminSql("update norva_mat.cotacao_compra_fornecedor set data_validade = trunc(norva.sysdate()) - 1 where "
                 "data_validade >= trunc(norva.sysdate())");
        // Each test starts on a process whose request is of a material with no food-safety type.
        newProcess(false);
    }
    void TearDown() override { closeWindow(list); }

    // A process of company 1 with one free request of an untracked (or a tracked) material, whose
    // material brings the suggested suppliers.
    void newProcess(bool tracked)
    {
        // newProcessRow gives the year, number and quotation id, all as strings. Later calls to
        // newProcess replace them, so participants() and edit follow the newest process.
        std::tie(ano, numero, cotacao) = newProcessRow(QStringLiteral("PARTICIPANTES"));
        // Moves the lowest-numbered request of company 1 that has no process yet into this
        // process. %3 becomes "not" or an empty string. A tracked process therefore takes a
        // material whose id_tipo_material_brc is not null, and an untracked one takes a material
        // where it is null.
        sql(QStringLiteral("update norva_mat.solicitacao_compra set ano_processo = %1, numero_processo = %2 where "
                           "numero_solicitacao = (select min(s.numero_solicitacao) from norva_mat.solicitacao_compra s join "
                           "norva_mat.material m on m.codigo_material = s.codigo_material where s.ano_processo is null and "
                           "s.codigo_empresa = 1 and m.id_tipo_material_brc is %3 null)")
                .arg(ano, numero, tracked ? "not" : ""));
        // Only one request was moved, so the minimum is that request's material. It comes back
        // empty when no free request matched.
        material = sql("select min(codigo_material) from norva_mat.solicitacao_compra where ano_processo = " + ano +
                       " and numero_processo = " + numero);
        ASSERT_FALSE(material.isEmpty());
        // The material is linked directly to 990011, 990013, 990014 and 990015. 990012 comes
        // through the material's family and group below. "on conflict do nothing" covers a
        // material that an earlier test or run already linked.
        adminSql("insert into norva_mat.material_fornecedor (codigo_material, codigo_fornecedor) select " + material +
                 ", c from unnest(array[990011, 990013, 990014, 990015]) c on conflict do nothing");
        adminSql("insert into norva_mat.grupo_fornecedor (codigo_familia, codigo_grupo, codigo_fornecedor) select "
                 "codigo_familia, codigo_grupo, 990012 from norva_mat.material where codigo_material = " + material +
                 " on conflict do nothing");
        // B_Localiza is clicked only after the process and its links exist. edit later stands on
        // this process in grid.
        click(list, "B_Localiza");
    }
    QString process() const { return ano + "/" + numero; }

    // Positions and suppliers of the quotation's participants, "1:990001 2:990002".
    QString participants()
    {
        // string_agg over no rows gives null, so coalesce turns an empty quotation into "". Rows
        // (ordem 1, 990001) and (ordem 2, 990003) give "1:990001 2:990003".
        return sql("select coalesce(string_agg(ordem || ':' || codigo_fornecedor, ' ' order by ordem), '') from "
                   "norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " + cotacao);
    }

    // Opens the process in the editor; `work` runs while it is shown, then it is closed. `more`
    // answers the windows the work opens. Returns every modal window seen after the editor.
    std::vector<ModalAnswerer::Seen> edit(std::function<void(QWidget*)> work, std::function<void(ModalAnswerer&)> more)
    {
        // An empty result lets the calling test fail on its own checks of seen and participants.
        if (!standOnProcess(grid, process()))
            return {};
        ModalAnswerer a;
        // This handler is registered first, so it answers the editor. Handlers added by more
        // follow in order. If the work leaves the editor open, B_Sair closes it.
        a.then([&](QWidget* editor) {
            work(editor);
            if (editor->isVisible())
                click(editor, "B_Sair");
        });
        more(a);
        click(list, "B_Altera");
        QApplication::processEvents();
        // Fails when any registered handler went unused, for example when a dialog expected by
        // inModal never opened.
        EXPECT_TRUE(a.done());
        // Drops the editor, the first window seen. seen[0] is then the dialog and seen[1] the
        // first message it raised. The empty check keeps begin() + 1 from passing end().
        std::vector<ModalAnswerer::Seen> seen(a.seen().begin() + (a.seen().empty() ? 0 : 1), a.seen().end());
        return seen;
    }

    // In the editor, `open` opens a dialog, expected by its name and caption; `work` runs in it,
    // `after` in the editor once it is closed; `more` answers the windows the work opens.
    std::vector<ModalAnswerer::Seen> inModal(std::function<void(QWidget* editor)> open, const QString& name,
                                              const QString& caption, std::function<void(QWidget* dialog)> work,
                                              std::function<void(ModalAnswerer&)> more,
                                              std::function<void(QWidget* editor)> after)
    {
        return edit(
            [&](QWidget* editor) {
                // open returns once the dialog's modal loop has ended. That is why after runs in
                // the editor only after the dialog is closed.
                open(editor);
                after(editor);
            },
            [&](ModalAnswerer& a) {
                // Registered right after the editor's handler, so the dialog must be the second
                // window. Windows answered by more come after it.
                a.then([&](QWidget* dialog) {
                    EXPECT_EQ(dialog->objectName(), name);
                    EXPECT_EQ(dialog->windowTitle(), caption);
                    // A failed assertion leaves only this lambda, so work is skipped and the test
                    // goes on.
                    ASSERT_TRUE(activate(dialog));
                    work(dialog);
                });
                more(a);
            });
    }

    // The participants' dialog by "Incluir Participante".
    std::vector<ModalAnswerer::Seen> inDialog(std::function<void(QWidget* dialog)> work,
                                               std::function<void(ModalAnswerer&)> more = [](ModalAnswerer&) {},
                                               std::function<void(QWidget* editor)> after = [](QWidget*) {})
    {
        // When the button is missing or disabled, the EXPECT records it. The dialog handler then
        // stays unused, and edit's a.done() check fails as well.
        auto open = [](QWidget* editor) {
            auto* b = findWidget<QAbstractButton>("b_AdicionaParticipante", editor);
            EXPECT_TRUE(b && b->isEnabled());
            if (b && b->isEnabled())
                b->click();
        };
        return inModal(open, "F_CotacaoCompraDetalheParticipante", "Adiciona Participante na Cotação de Compra", work,
                       more, after);
    }

    // The process list opened in each SetUp. grid is its main table, where edit looks up the
    // process.
    QWidget* list = nullptr;
    QTableView* grid = nullptr;
    // Strings read back from SQL and pasted into later statements. material is a code and cotacao
    // a quotation id.
    QString ano, numero, cotacao, material;
};

// The codes a list shows, in its order.
QStringList codes(QWidget* dialog, const char* listView)
{
    // Reads the Fornecedor column's values as strings in display order, so an unsorted result also
    // checks the list's order.
    return columnValues(view(dialog, listView), "Fornecedor");
}

// Only the rows of the test's own suppliers, in the list's order.
QStringList ours(const QStringList& all)
{
    // Keeps only the suite's 9900xx suppliers. Other suppliers of the database are dropped, and so
    // is 980030. {"1203", "990011", "980030"} gives {"990011"}.
    QStringList out;
    for (const QString& c : all)
        if (c.startsWith("9900"))
            out << c;
    return out;
}

void search(QWidget* dialog, const QString& list, const QString& field, const QString& op, const QString& typed,
            bool byEnter = false)
{
    auto* f = findWidget<QComboBox>("cmbCampo" + list, dialog);
    auto* o = findWidget<QComboBox>("cmbOperador" + list, dialog);
    auto* e = findWidget<QLineEdit>("edtPesquisa" + list, dialog);
    // A failed assertion returns from search only; the calling test keeps running.
    ASSERT_TRUE(f && o && e);
    f->setCurrentIndex(f->findText(field));
    o->setCurrentIndex(o->findText(op));
    e->setFocus();
    e->clear();
    QTest::keyClicks(e, typed);
    // The box turns typed letters to upper case: "o'brien ltda" reads "O'BRIEN LTDA".
    EXPECT_EQ(e->text(), typed.toUpper());
    if (byEnter)
        QTest::keyClick(e, Qt::Key_Return);
    else
        click(dialog, list == "Sugerido" ? "B_PesquisaSugerido" : "B_PesquisaTodos");
}

// Selects the rows of these suppliers in a list and gives it the focus.
void select(QWidget* dialog, const char* listView, const QStringList& suppliers)
{
    QTableView* v = view(dialog, listView);
    // The focus goes to this list first, because the dialog adds from the list that has the focus.
    v->setFocus();
    v->selectionModel()->clearSelection();
    for (int r = 0; r < v->model()->rowCount(); ++r)
        if (suppliers.contains(cell(v, r, "Fornecedor").toString()))
            v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Catches a requested supplier that the list does not show. An empty request must leave no row
    // selected.
    EXPECT_EQ(v->selectionModel()->selectedRows().size(), suppliers.size()) << listView;
}

TEST_F(ParticipantsDialog, listsSuggestedAndOtherSuppliersNeverBlockedOrPresent)
{
    // Invites 990015 directly as participant 1 with currency code 1. The dialog must then leave it
    // out of the suggested list.
    sql("insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra_fornecedor, id_cotacao_compra, "
        "codigo_fornecedor, ordem, codigo_moeda) values (nextval('norva_mat.sq_cotacao_compra_fornecedor'), " + cotacao +
        ", 990015, 1, 1)");
    inDialog([](QWidget* dialog) {
        for (const char* list : {"Sugerido", "Todos"}) {
            EXPECT_EQ(findWidget<QComboBox>(QString("cmbCampo") + list, dialog)->currentText(), "Razão Social");
            EXPECT_EQ(findWidget<QComboBox>(QString("cmbOperador") + list, dialog)->currentText(), "Contendo");
        }
        QTableView* v = view(dialog, "DTVTodos");
        QStringList captions;
        // Hidden columns are skipped, so only captions the buyer sees are compared.
        for (int c = 0; c < v->model()->columnCount(); ++c)
            if (!v->isColumnHidden(c))
                captions << v->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(captions, QStringList({"Fornecedor", "Razão Social", "Nome Fantasia", "CPF/CNPJ"}));

        // Of a requested material, of its family and group: suggested; of neither: the others.
        // Blocked (990005, 990014) and already invited (990015): in neither list.
        QStringList suggested = ours(codes(dialog, "DTVSugerido"));
        // Sorted before comparing, because the list's order is not what this check is about.
        suggested.sort();
        EXPECT_EQ(suggested, QStringList({"990011", "990012", "990013"}));
        QStringList others = ours(codes(dialog, "DTVTodos"));
        others.sort();
        EXPECT_EQ(others, kOthers);
        // The company's own suppliers are in one list or the other, never in both.
        for (const QString& c : codes(dialog, "DTVSugerido"))
            EXPECT_FALSE(codes(dialog, "DTVTodos").contains(c)) << qPrintable(c);
        // The document as the grid shows it: punctuated for a company.
        QTableView* t = view(dialog, "DTVTodos");
        // text() reads the CNPJ_FORMATADO column as the grid displays it for 990001's row.
        for (int r = 0; r < t->model()->rowCount(); ++r) {
            if (cell(t, r, "Fornecedor").toString() == "990001")
                { EXPECT_EQ(text(t, r, "CNPJ_FORMATADO"), "11.222.333/0001-81"); }
        }
        // Escape leaves without adding.
        QTest::keyClick(view(dialog, "DTVTodos"), Qt::Key_Escape);
        // Escape closes the dialog without a message, since seen is not checked and nothing else
        // was answered.
        EXPECT_FALSE(dialog->isVisible());
    });
    // Only the participant inserted before the dialog remains.
    EXPECT_EQ(participants(), "1:990015");
}

TEST_F(ParticipantsDialog, searchesMatchTheTypedValueLiterallyAndTitleClicksSortKeepingTheSearch)
{
    // Each case is run on its list and must show exactly the expected codes. Because codes() is
    // not filtered by ours(), no other supplier of the database may match.
    struct Case {
        const char* list;
        const char* field;
        const char* op;
        QString typed;
        QStringList expected; // the whole list, in any order
    } cases[] = {
        {"Todos", "Razão Social", "Iniciado", "zqx ", kOthers},
        {"Todos", "Razão Social", "Finalizado", "o'brien ltda", {"990001"}},
        {"Todos", "Razão Social", "Contendo", "100%", {"990002"}},
        {"Todos", "Nome Fantasia", "=", "alfa zqx", {"990001"}},
        {"Todos", "Fornecedor", "=", "990003", {"990003"}},
        {"Todos", "Fornecedor", ">=", "990006", {"990006", "990007", "990008"}},
        {"Todos", "Fornecedor", "Iniciado", "99000", kOthers},
        {"Todos", "Fornecedor", "=", "abc", {}},
        {"Todos", "CNPJ", "Contendo", "11.222.333/0001-81", {"990001"}},
        {"Sugerido", "Razão Social", "Iniciado", "zqy", {"990011", "990012", "990013", "990015"}},
        {"Sugerido", "Razão Social", "Finalizado", "o'brien ltda", {"990011"}},
        {"Sugerido", "Razão Social", "Contendo", "100%", {"990012"}},
        {"Sugerido", "Fornecedor", "=", "990013", {"990013"}},
        {"Sugerido", "Fornecedor", ">=", "990012", {"990012", "990013", "990015"}},
        {"Sugerido", "Fornecedor", "Finalizado", "0011", {"990011"}},
        {"Sugerido", "Fornecedor", "=", "abc", {}},
        {"Sugerido", "CNPJ", "Contendo", "44.555.666/0001-99", {"990011"}},
    };
    const auto seen = inDialog([&](QWidget* dialog) {
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1 %2 %3 %4").arg(c.list, c.field, c.op, c.typed).toStdString());
            // Every other search by Enter in the box: both start the search.
            search(dialog, c.list, c.field, c.op, c.typed, ++n % 2 == 0);
            QStringList shown = codes(dialog, c.list == QString("Sugerido") ? "DTVSugerido" : "DTVTodos");
            shown.sort();
            QStringList expected = c.expected;
            expected.sort();
            // "Contendo 100%" must give only 990002. If % acted as a wildcard, 990003's "GAMA
            // 1000" would match as well, since it contains "100". The quote in "o'brien ltda" must
            // likewise match as a plain character.
            EXPECT_EQ(shown, expected);
        }

        // A title click orders the list and keeps the search.
        search(dialog, "Todos", "Razão Social", "Iniciado", "ZQX");
        QTableView* v = view(dialog, "DTVTodos");
        // Emits the header's sectionClicked signal for the field's column instead of clicking the
        // header with the mouse.
        auto titleClick = [&](const QString& field) { Q_EMIT v->horizontalHeader()->sectionClicked(column(v, field)); };
        titleClick("Razão Social");
        // In order of corporate name: ALFA, BETA, DELTA, EPSILON, GAMA, INATIVA, ZETA. Only ZQX
        // rows appear, which shows the "Iniciado ZQX" search still applies.
        EXPECT_EQ(codes(dialog, "DTVTodos"),
                  QStringList({"990001", "990002", "990006", "990007", "990003", "990004", "990008"}));
        titleClick("Fornecedor");
        // Sorting by code gives ascending codes, which is kOthers' order.
        EXPECT_EQ(codes(dialog, "DTVTodos"), kOthers);

        // What the buyer sees after a search in each list.
        search(dialog, "Sugerido", "Razão Social", "Iniciado", "ZQY");
        const QString path = grabToPng(dialog, "quotation/F_CotacaoCompraDetalheParticipante.png");
        ASSERT_FALSE(path.isEmpty());
        const QImage picture(path);
        // The PNG is in device pixels, so its size is the dialog's logical size times
        // devicePixelRatio.
        EXPECT_EQ(picture.size(), dialog->size() * dialog->devicePixelRatio());
        // Both grids hold rows: text is drawn in each grid's first cell.
        for (const char* name : {"DTVSugerido", "DTVTodos"}) {
            QTableView* g = view(dialog, name);
            // The first row's Razão Social cell is mapped from viewport coordinates to dialog
            // coordinates. Each pixel is then read at its scaled position in the picture.
            const QRect cellRect = g->visualRect(g->model()->index(0, column(g, "Razão Social")));
            const QRect inDialog(g->viewport()->mapTo(dialog, cellRect.topLeft()), cellRect.size());
            int dark = 0;
            for (int x = inDialog.left(); x < inDialog.right(); ++x)
                for (int y = inDialog.top(); y < inDialog.bottom(); ++y)
                    dark += picture.pixelColor(x * dialog->devicePixelRatio(), y * dialog->devicePixelRatio()).lightness() < 110;
            // More than 20 pixels darker than lightness 110 in that cell count as drawn text.
            EXPECT_GT(dark, 20) << name;
        }
    });
    // seen holds only the dialog. The search for "abc" in the Fornecedor field raised no message.
    EXPECT_TRUE(seen.size() == 1) << seen.size(); // no message: a value that is no number finds nothing
}

TEST_F(ParticipantsDialog, okAddsTheFocusedListsSelectionInOrderAndCloses)
{
    const auto seen = inDialog(
        [](QWidget* dialog) {
            // Nothing selected in the focused list (the current row counts as selected).
            select(dialog, "DTVTodos", {});
            // The empty selection brings "Selecione pelo menos um Fornecedor", answered by OK, and
            // the dialog stays open.
            click(dialog, "B_OK");
            EXPECT_TRUE(dialog->isVisible());
            // Rows chosen in the suggested list count for nothing while the other has the focus;
            // Enter in the focused list adds its six.
            select(dialog, "DTVSugerido", {"990011"});
            // select moves the focus to DTVTodos, so 990011, chosen in the suggested list, is not
            // added. 990004 is left out here, so all six succeed.
            select(dialog, "DTVTodos", {"990001", "990002", "990003", "990006", "990007", "990008"});
            QTest::keyClick(view(dialog, "DTVTodos"), Qt::Key_Return);
        },
        [](ModalAnswerer& a) { a.click("OK"); },
        [](QWidget* editor) {
            // Searched with no parent, to check that the dialog is gone from the whole
            // application.
            EXPECT_FALSE(findWidget<QWidget>("F_CotacaoCompraDetalheParticipante"));
            for (int k = 1; k <= 6; ++k) {
                QWidget* panel = findWidget<QWidget>(QString("pnlFornecedor_%1").arg(k), editor);
                EXPECT_TRUE(panel && panel->isVisible()) << k;
            }
        });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Selecione pelo menos um Fornecedor");
    // Positions follow the grid's order, which is ascending code here: 990001 is 1 and 990008 is
    // 6.
    EXPECT_EQ(participants(), "1:990001 2:990002 3:990003 4:990006 5:990007 6:990008");
    // Each came with its offered items.
    EXPECT_EQ(sql("select count(*) from norva_mat.cotacao_compra_fornecedor cf where cf.id_cotacao_compra = " + cotacao +
                  " and not exists (select 1 from norva_mat.cotacao_compra_material cm where "
                  "cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor)"),
              "0");
}

TEST_F(ParticipantsDialog, aRefusalOrAServerErrorStopsTheRunKeepingTheSuppliersAddedBefore)
{
    // An inactive entity second of three, by a double click.
    auto seen = inDialog(
        [](QWidget* dialog) {
            // 990004's entity was created inactive, and it sits second in code order among the
            // three.
            select(dialog, "DTVTodos", {"990001", "990004", "990006"});
            QTableView* v = view(dialog, "DTVTodos");
            // Double-clicking the current index starts the same adding run as OK. 990001 goes in
            // and 990004 is refused. 990006 is never tried, so it stays listed.
            Q_EMIT v->doubleClicked(v->currentIndex());
            // The dialog stays, and the supplier added leaves the lists.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(codes(dialog, "DTVTodos").contains("990001"));
            EXPECT_TRUE(codes(dialog, "DTVTodos").contains("990006"));
        },
        [](ModalAnswerer& a) { a.click("OK"); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text,
              "Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
    EXPECT_EQ(participants(), "1:990001");

    // The server refuses the second supplier: the error dialog, the first whole, the second absent.
    adminSql("create function public.recusa_990006() returns trigger language plpgsql as $$ begin if "
             "new.codigo_fornecedor = 990006 then raise exception 'fornecedor recusado pelo servidor'; end if; return new; "
             "end $$");
    adminSql("create trigger recusa_990006 before insert on norva_mat.cotacao_compra_fornecedor for each row execute "
             "function public.recusa_990006()");
    seen = inDialog(
        [](QWidget* dialog) {
            // 990001 is already a participant, so 990003 becomes position 2. 990006 fails and
            // 990007 is never reached.
            select(dialog, "DTVTodos", {"990003", "990006", "990007"});
            click(dialog, "B_OK");
            EXPECT_TRUE(dialog->isVisible());
        },
        [](ModalAnswerer& a) { a.click("SpeedButton1"); },
        [](QWidget* editor) {
            // The editor shows what was stored: the earlier participant and the one added before
            // the failure, no third.
            for (int k = 1; k <= 3; ++k) {
                QWidget* panel = findWidget<QWidget>(QString("pnlFornecedor_%1").arg(k), editor);
                EXPECT_EQ(panel && panel->isVisible(), k <= 2) << k;
            }
        });
    // The trigger and function are dropped before the test's first ASSERT. A failing size check
    // would otherwise leave them in the database.
    adminSql("drop trigger recusa_990006 on norva_mat.cotacao_compra_fornecedor");
    adminSql("drop function public.recusa_990006()");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].objectName, "F_Erro");
    EXPECT_TRUE(seen[1].text.contains("recusado pelo servidor")) << qPrintable(seen[1].text);
    EXPECT_EQ(participants(), "1:990001 2:990003");
    // 990003's offered items were kept even though the run failed at the next supplier.
    EXPECT_NE(sql("select count(*) from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf "
                  "on cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor where cf.codigo_fornecedor = 990003 "
                  "and cf.id_cotacao_compra = " + cotacao),
              "0");
}

TEST_F(ParticipantsDialog, foodSafetyChecksOnlyWhenTheQuotationHoldsTrackedItems)
{
    // add answers one message with OK. seen then holds the dialog and the refusal.
    auto add = [&](const QString& code) {
        return inDialog([code](QWidget* dialog) {
            select(dialog, "DTVTodos", {code});
            click(dialog, "B_OK");
        }, [](ModalAnswerer& a) { a.click("OK"); });
    };
    // Rule on (company 1), no tracked item: a supplier without homologation goes in.
    const auto added = inDialog([](QWidget* dialog) {
        select(dialog, "DTVTodos", {"990001"});
        click(dialog, "B_OK");
    });
    EXPECT_EQ(added.size(), 1u); // the dialog closed by itself, without a message
    EXPECT_EQ(participants(), "1:990001");

    // Moves the fixture to a new process whose material has a food-safety type. Later inDialog
    // calls and participants() work on it.
    newProcess(true);
    // Builds the type shown in the message as "id - description".
    const QString type = sql("select m.id_tipo_material_brc || ' - ' || t.descricao from norva_mat.material m join "
                             "norva_mat.brc_tipo_material t on t.id_tipo_material_brc = m.id_tipo_material_brc where "
                             "m.codigo_material = " + material);
    struct Case {
        QString supplier;
        QString message; // empty: added
    } cases[] = {
        {"990002", "ATENÇÃO! O Fornecedor não possui homologação BRC vigente. Por favor verifique."},
        {"990003", "ATENÇÃO! O Tipo de Material " + type +
                       " não está homologado para o fornecedor 990003 - ZQX GAMA 1000 LTDA. Por favor verifique."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.supplier.toStdString());
        const auto seen = add(c.supplier);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].text, c.message);
    }
    // Both suppliers were refused, so the new quotation has no participant.
    EXPECT_EQ(participants(), "");
    inDialog([](QWidget* dialog) {
        select(dialog, "DTVTodos", {"990006"});
        click(dialog, "B_OK");
    });
    // 990006's homologation covers every material type, so it goes in without a message.
    EXPECT_EQ(participants(), "1:990006");
}

class ParticipantDetails : public ParticipantsDialog {
protected:
    void SetUp() override
    {
        // Runs the parent's SetUp first, so the process and material exist before 980030 is
        // invited to it.
        ParticipantsDialog::SetUp();
        // 980030: a supplier that is also a customer and an employee of the group.
        if (sql("select count(*) from norva_mat.fornecedor where codigo_fornecedor = 980030") == "0") {
            // Guarded like the suite setup, because these rows also outlive a run. The roles of
            // types 1 and 7, the customer row and the employee row give the save test one extra
            // role row to update.
            supplier(980030, "ZQW PAPEIS LTDA", "PAPEIS ZQW", "19.191.919/0001-19");
            adminSql("insert into norva_ven.relacionamento_entidade (id_entidade, id_tipo_entidade) select 980030, "
                     "id_tipo_entidade from norva_ven.tipo_entidade where codigo_tipo_entidade in (1, 7)");
            adminSql("insert into norva_fin.cliente (id_entidade, razao_social, fone) values (980030, 'ZQW CLIENTE', "
                     "'(41) 1111-1111')");
            adminSql("insert into norva_rh.funcionario (codigo_funcionario, nome, id_entidade) values (980030, "
                     "'JOAO DA SILVA', 980030)");
        }
        edit([&](QWidget* editor) {
            // DirectConnection runs InsereFornecedor at once, while the editor is open. Both
            // arguments are doubles, the types the slot is called with. If no such invokable
            // exists, nothing is added and the ASSERT below fails.
            QMetaObject::invokeMethod(editor, "InsereFornecedor", Qt::DirectConnection, Q_ARG(double, material.toDouble()),
                                      Q_ARG(double, 980030.0));
        }, [](ModalAnswerer&) {});
        ASSERT_EQ(participants(), "1:980030");
    }

    // The details of participant 1 by a click on its name.
    std::vector<ModalAnswerer::Seen> details(std::function<void(QWidget*)> work, std::function<void(ModalAnswerer&)> more,
                                             std::function<void(QWidget*)> after)
    {
        auto open = [](QWidget* editor) {
            // A click on the label with participant 1's name opens its details.
            QTest::mouseClick(findWidget<QLabel>("txtRazaoFornecedor_1", editor), Qt::LeftButton);
        };
        return inModal(open, "F_CotacaoCompraDetalheFornecedor", "Detalhes Participante", work, more, after);
    }
};

void typeOver(QWidget* dialog, const char* name, const QString& typed)
{
    auto* e = findWidget<QLineEdit>(name, dialog);
    ASSERT_TRUE(e) << name;
    e->setFocus();
    // Selecting everything first makes the typed keys replace the field's whole text.
    e->selectAll();
    QTest::keyClicks(e, typed);
}

TEST_F(ParticipantDetails, savingWritesTheEntityAndEveryRoleAndRefreshesThePanel)
{
    const auto seen = details(
        [](QWidget* dialog) {
            // The corporate and trade names can't be edited in this dialog.
            for (const char* name : {"DBEdit_RazaoSocial", "DBEdit_NomeFantasia"})
                EXPECT_FALSE(findWidget<QWidget>(name, dialog)->isEnabled()) << name;
            EXPECT_EQ(QApplication::focusWidget(), findWidget<QWidget>("DBEdit_Vendedor", dialog));
            EXPECT_FALSE(findWidget<QWidget>("B_Novo", dialog)->isVisible());
            EXPECT_EQ(findWidget<QLineEdit>("DBEdit_RazaoSocial", dialog)->text(), "ZQW PAPEIS LTDA");
            // "(41) 3333-4444" is 14 characters, within the limit of 15.
            EXPECT_EQ(findWidget<QLineEdit>("DBEdit_Telefone", dialog)->maxLength(), 15);
            typeOver(dialog, "DBEdit_Vendedor", "maria souza");
            typeOver(dialog, "DBEdit_Telefone", "(41) 3333-4444");
            typeOver(dialog, "DBEdit_Email", "Vendas@ZQW.com.br");
            // The seller is stored in upper case and the e-mail in lower case, as the database
            // checks below confirm.
            EXPECT_EQ(findWidget<QLineEdit>("DBEdit_Vendedor", dialog)->text(), "MARIA SOUZA");
            EXPECT_EQ(findWidget<QLineEdit>("DBEdit_Email", dialog)->text(), "vendas@zqw.com.br");

            // What the buyer sees: the names on the menu colour, the seller typed.
            const QString path = grabToPng(dialog, "quotation/F_CotacaoCompraDetalheFornecedor.png");
            ASSERT_FALSE(path.isEmpty());
            const QImage picture(path);
            QWidget* name = findWidget<QWidget>("DBEdit_RazaoSocial", dialog);
            // The point is 6 pixels inside the name field's right edge, halfway down, away from
            // the text. It is compared with the disabled field's background.
            const QPoint inside = name->mapTo(dialog, QPoint(name->width() - 6, name->height() / 2));
            EXPECT_EQ(picture.pixelColor(inside * dialog->devicePixelRatio()).name(), "#f0f0f0");

            // B_Grava saves and closes the dialog. The editor's panel then shows the new seller.
            click(dialog, "B_Grava");
        },
        [](ModalAnswerer&) {},
        [](QWidget* editor) {
            EXPECT_TRUE(findWidget<QLabel>("txtVendedorFornecedor_1", editor)->text().contains("MARIA SOUZA"));
        });
    // Only the details dialog was seen, so the save raised no message.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(adminSql("select fone || ' ' || e_mail from norva_ven.entidade where id_entidade = 980030"),
              "(41) 3333-4444 vendas@zqw.com.br");
    EXPECT_EQ(adminSql("select nome_vendedor || ' ' || fone from norva_mat.fornecedor where codigo_fornecedor = 980030"),
              "MARIA SOUZA (41) 3333-4444");
    // The customer row, inserted as 'ZQW CLIENTE', now takes the supplier's corporate name
    // together with the new phone and e-mail.
    EXPECT_EQ(adminSql("select razao_social || ' ' || fone || ' ' || e_mail from norva_fin.cliente where id_entidade = 980030"),
              "ZQW PAPEIS LTDA (41) 3333-4444 vendas@zqw.com.br");
    // The employee, inserted as 'JOAO DA SILVA', now carries the entity's corporate name.
    EXPECT_EQ(adminSql("select nome from norva_rh.funcionario where id_entidade = 980030"), "ZQW PAPEIS LTDA");
}

TEST_F(ParticipantDetails, aFailingSaveRollsBackAndKeepsTheDialogWithTheValues)
{
    const QString stored = "select e.fone || ' ' || f.fone from norva_ven.entidade e join norva_mat.fornecedor f on "
                           "f.id_entidade = e.id_entidade where f.codigo_fornecedor = 980030";
    // The entity's and supplier's phones are read before the failing save, to compare with
    // afterwards.
    const QString before = adminSql(stored);
    adminSql("create function public.recusa_cliente() returns trigger language plpgsql as $$ begin raise exception "
             "'cliente recusado pelo servidor'; end $$");
    // Any update of any customer row raises. The save therefore fails while writing 980030's
    // customer role.
    adminSql("create trigger recusa_cliente before update on norva_fin.cliente for each row execute function "
             "public.recusa_cliente()");
    const auto seen = details(
        [](QWidget* dialog) {
            typeOver(dialog, "DBEdit_Telefone", "(41) 5555-6666");
            click(dialog, "B_Grava");
            // After the error the dialog stays open and keeps the typed phone.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(findWidget<QLineEdit>("DBEdit_Telefone", dialog)->text(), "(41) 5555-6666");
            click(dialog, "B_Sair");
        },
        [](ModalAnswerer& a) {
            a.click("SpeedButton1");
            // B_Sair on changed fields asks a question first. "No" leaves without saving.
            a.click("No"); // leaving without saving what was typed
        },
        [](QWidget*) {});
    // Dropped before the ASSERT below, so a failure can't leave the trigger in place.
    adminSql("drop trigger recusa_cliente on norva_fin.cliente");
    adminSql("drop function public.recusa_cliente()");
    // At least the dialog and F_Erro. The question raised on leaving adds one more window after
    // them.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1].objectName, "F_Erro");
    EXPECT_TRUE(seen[1].text.contains("cliente recusado pelo servidor")) << qPrintable(seen[1].text);
    EXPECT_EQ(adminSql(stored), before); // the entity and the supplier written before the failure are undone
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication must exist before any widget is made. InitGoogleTest then removes the gtest
    // flags from argc and argv.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // startModule runs before the first test and stopModule after the last. RUN_ALL_TESTS's result
    // is the exit code.
    startModule();
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}
