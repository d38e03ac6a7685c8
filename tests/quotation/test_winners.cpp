// Winners of a purchase process, driven as a buyer drives the editor: determining and clearing
// them, the checks that stop a determination, stale screens and a change that meets another
// buyer's, the winner change with its justification and the several-winners dialog with its
// quantity justification. Results are read back from the database, audit texts included. Each
// test works on a process of its own made of free requests of company 1, with participants
// that closed their offers.
#include "quotation/QuotationHarness.h"

#include "db/Connection.h"
#include "db/QueryModel.h"
#include "quotation/U_CotacaoCompraOperacoes.h"

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;

namespace {

// Expected captions of b_vencedor: kLimpar once winners are stored, kObter while collecting. Both
// include the '&' mnemonic marker.
const QString kLimpar = QStringLiteral("Limpar Venced&or");
const QString kObter = QStringLiteral("&Obter Vencedor");

// Each test builds its own process through newProcess, so the ids held in ano, numero and cotacao
// belong to the current test only.
class Winners : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Dates stamped during a test are compared with trunc(norva.sysdate()), so the clock
        // offset is reset to zero first.
        sql("set norva.clock_offset = '0 seconds'");
        // Company 1 as the tests need it: no food-safety rule, several winners allowed, one
        // participant enough; a test that needs otherwise says so.
        company("utiliza_normativa_brc = 0, permite_varios_vencedores = 1");
        // The participant rule is replaced by a single band from 0 to 9999999999 that needs one
        // participant. The too-few check stays quiet unless a test narrows it, as the third case
        // of the first test does.
        adminSql("delete from norva_mat.parametro_cotacao_participante where id_parametro_materiais = 1");
        adminSql("insert into norva_mat.parametro_cotacao_participante (id_parametro_materiais, valor_inicial, valor_final,"
                 " quantidade_participante) values (1, 0, 9999999999, 1)");
        adminSql("update norva.config_norva set ativa_log_auditoria = 0");
        // The list is opened once per test. A failed ASSERT here stops the test before any body
        // runs against a missing window.
        list = openList();
        ASSERT_TRUE(list);
        // Processes must be found in any stage, winners and closed included, so every situation is
        // shown.
        showEverySituation(list);
    }
    void TearDown() override { closeWindow(list); }

    // The settings text is pasted straight into the SET clause, so several assignments can be
    // passed separated by commas.
    static void company(const QString& settings)
    {
        adminSql("update norva_mat.parametro_materiais set " + settings + " where codigo_empresa = 1");
    }

    // A process of company 1 with `materials` requested materials (10 units each) and one closed
    // participant per supplier, in that order, quoting nothing yet.
    void newProcess(int materials, const QStringList& suppliers)
    {
        // Unpacks the new process row into year, number and quotation id, all kept as text for
        // pasting into SQL.
        std::tie(ano, numero, cotacao) = newProcessRow(QStringLiteral("VENCEDORES"));
        // Takes, for each material of company 1 without a food-safety type, its lowest-numbered
        // request not yet in a process. It then keeps the first `materials` of those by request
        // number, and forces quantity 10 and the material's own unit. Grouping by material gives
        // one request per material.
        adminSql(QStringLiteral("update norva_mat.solicitacao_compra s set ano_processo = %1, numero_processo = %2,"
                                " quantidade = 10, codigo_unidade_medida = (select m.codigo_unidade_medida from"
                                " norva_mat.material m where m.codigo_material = s.codigo_material) where"
                                " numero_solicitacao in (select min(x.numero_solicitacao) from norva_mat.solicitacao_compra x"
                                " join norva_mat.material m using (codigo_material) where x.ano_processo is null and"
                                " x.codigo_empresa = 1 and m.id_tipo_material_brc is null group by x.codigo_material"
                                " order by 1 limit %3)")
                     .arg(ano, numero)
                     .arg(materials));
        // Codes are ordered by material name, so materials[m - 1] is the m-th material as price,
        // winners and audit number them.
        this->materials = sql("select string_agg(codigo_material::text, ',' order by m.nome) from (select distinct"
                              " codigo_material from norva_mat.solicitacao_compra where ano_processo = " + ano +
                              " and numero_processo = " + numero + ") s join norva_mat.material m using (codigo_material)")
                              .split(',');
        // Participant k is added with position k. That position is the ordem that price, supplier
        // and winners use to find it.
        for (int k = 1; k <= suppliers.size(); ++k) {
            addParticipantRow(cotacao, suppliers[k - 1], k);
        }
        // All participants are closed at once. Tests that need an open one reopen it afterwards.
        adminSql("update norva_mat.cotacao_compra_fornecedor set encerrada = 1 where id_cotacao_compra = " + cotacao);
        // Searches the list again so the new process is there when editProcess looks for it.
        click(list, "B_Localiza");
    }
    QString process() const { return ano + "/" + numero; }

    // Active suppliers without an earlier offer, a contract or any food-safety homologation.
    QStringList suppliers(int n)
    {
        return sql(QStringLiteral("select string_agg(codigo_fornecedor::text, ',') from (select f.codigo_fornecedor from"
                                  " norva_mat.fornecedor f where f.situacao = 'A' and not exists (select 1 from"
                                  " norva_mat.contrato_fornecedor k where k.codigo_fornecedor = f.codigo_fornecedor) and"
                                  " not exists (select 1 from norva_mat.brc_homolog_fornecedor h where h.codigo_fornecedor"
                                  " = f.codigo_fornecedor) order by 1 limit %1) x")
                       .arg(n))
            .split(',');
    }

    // Participant k's offer for material m (1-based, by name): its total, and its quantity.
    void price(int k, int m, double total, double quantity = 10)
    {
        // %2 appears twice, so the quantity fills both quantidade and quantidade_compra. The
        // arguments bind in order: total, quantity, quotation, position, material code.
        adminSql(QStringLiteral("update norva_mat.cotacao_compra_material cm set valor_total = %1, quantidade = %2,"
                                " quantidade_compra = %2 from norva_mat.cotacao_compra_fornecedor cf where"
                                " cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor and"
                                " cf.id_cotacao_compra = %3 and cf.ordem = %4 and cm.codigo_material = %5")
                     .arg(total)
                     .arg(quantity)
                     .arg(cotacao)
                     .arg(k)
                     .arg(materials.at(m - 1)));
        // Recomputes every participant's header total as the sum of its lines. This keeps headers
        // in step after each price call. Example: 3000 + 2000 gives participant 1 a total of 5000.
        adminSql("update norva_mat.cotacao_compra_fornecedor cf set valor_total = (select sum(valor_total) from"
                 " norva_mat.cotacao_compra_material cm where cm.id_cotacao_compra_fornecedor ="
                 " cf.id_cotacao_compra_fornecedor) where id_cotacao_compra = " + cotacao);
    }
    QString supplier(int k)
    {
        return sql(QStringLiteral("select codigo_fornecedor from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra"
                                  " = %1 and ordem = %2")
                       .arg(cotacao)
                       .arg(k));
    }
    // The positions of the winners of material m ("1,3"), empty when none.
    QString winners(int m = 1)
    {
        // coalesce turns "no winner" into an empty string rather than null, so tests compare
        // against "".
        return adminSql(QStringLiteral("select coalesce(string_agg(cf.ordem::text, ',' order by cf.ordem), '') from"
                                       " norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf"
                                       " using (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = %1 and"
                                       " cm.codigo_material = %2 and cm.vencedor = 1")
                            .arg(cotacao, materials.at(m - 1)));
    }
    QString anyWinner()
    {
        // Counts winning lines over every material of the process, read as the text "0" when there
        // are none.
        return adminSql("select count(*) from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor"
                        " cf using (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + cotacao +
                        " and cm.vencedor = 1");
    }
    // Runs the stored determination directly, outside the editor, as another buyer would.
    void determine() { adminSql("select norva_mat.pkg_cotacao_compra__apurar_vencedor(" + cotacao + ", null, 'N')"); }
    // The audit texts of the form written for this process and material m.
    QString audit(const char* form, int m)
    {
        // The space after the material code keeps code 12 from also matching 123. Several matching
        // entries are joined with " | ".
        return adminSql(QStringLiteral("select string_agg(observacao, ' | ') from norva.log_norva where form = '%1' and"
                                       " observacao like '%% %2 (Material: %3 %%'")
                            .arg(QString::fromLatin1(form), process(), materials.at(m - 1)));
    }

    // The process in the editor (see editProcess); the windows seen after the editor.
    std::vector<ModalAnswerer::Seen> edit(std::function<void(QWidget*)> work, std::function<void(ModalAnswerer&)> more = {})
    {
        std::vector<ModalAnswerer::Seen> seen = editProcess(list, process(), std::move(work), std::move(more));
        // The first entry seen is the editor itself. Dropping it makes seen[0] the first window
        // the editor raised.
        if (!seen.empty())
            seen.erase(seen.begin());
        return seen;
    }

    QWidget* list = nullptr;
    QString ano, numero, cotacao;
    QStringList materials;
};

QString caption(QWidget* root, const char* name)
{
    return findWidget<QAbstractButton>(QString::fromLatin1(name), root)->text();
}

// A missing widget fails the test but returns false instead of dereferencing null.
bool enabled(QWidget* root, const QString& name)
{
    QWidget* w = findWidget<QWidget>(name, root);
    EXPECT_TRUE(w) << qPrintable(name);
    return w && w->isEnabled();
}

// Stands the editor's item list on material m (1-based, in the list's order).
void standOn(QWidget* editor, int m)
{
    QTableView* items = view(editor, "DTVMaterial");
    items->setCurrentIndex(items->model()->index(m - 1, 0));
    // Lets the editor react to the row change before the next click relies on the current
    // material.
    QApplication::processEvents();
}

void typeMemo(QWidget* dialog, const char* name, const QString& text)
{
    auto* memo = findWidget<QPlainTextEdit>(QString::fromLatin1(name), dialog);
    // A failed ASSERT returns only from this helper, not from the calling test.
    ASSERT_TRUE(memo) << name;
    memo->setFocus();
    memo->setPlainText(text);
}

TEST_F(Winners, determinationStopsOnOpenParticipantsUnpricedMaterialsAndTooFewParticipants)
{
    // The same two suppliers serve every case, each in a fresh process.
    const QStringList s = suppliers(2);
    struct Case {
        const char* what;
        std::function<void()> before;  // stored before the editor opens
        std::function<void()> meanwhile; // stored by another buyer while it is shown
        bool asked;                      // the question comes before the refusal
        QString message;
    } cases[] = {
        {"one participant reopened", [] {}, [&] {
             // Reopens participant 2 while the editor still shows everyone closed. The refusal
             // then comes with no question before it (asked is false).
             adminSql("update norva_mat.cotacao_compra_fornecedor set encerrada = 0 where ordem = 2 and id_cotacao_compra = " +
                      cotacao);
         },
         false, ""},
        {"a material priced by nobody", [&] { price(1, 2, 0); price(2, 2, 0); }, [] {}, true, ""},
        {"3 participants for totals up to 10000", [&] {
             // Totals come to 5000 and 2000, both inside the narrowed 0 to 10000 band that needs 3
             // participants, while only 2 take part. These prices overwrite the 100s set in the
             // loop, because before runs after them.
             price(1, 1, 3000); price(1, 2, 2000); price(2, 1, 1000); price(2, 2, 1000);
             adminSql("update norva_mat.parametro_cotacao_participante set valor_final = 10000, quantidade_participante = 3"
                      " where id_parametro_materiais = 1");
         },
         [] {}, true,
         "ATENÇÃO. De acordo com o valor das cotações deste processo será necessário haver 3 fornecedores participantes. "
         "Por favor, adicione mais participantes ao processo para prosseguir"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        newProcess(2, s);
        price(1, 1, 100);
        price(1, 2, 100);
        price(2, 1, 100);
        price(2, 2, 100);
        c.before();
        // With neither a message nor a question, the expected text names the reopened participant.
        // s[1] is participant 2, since suppliers were added in order.
        if (c.message.isEmpty() && !c.asked)
            c.message = "Os participantes (" + adminSql("select upper(razao_social) from norva_mat.fornecedor where"
                                                        " codigo_fornecedor = " + s[1]) + ") ainda não encerraram a cotação !";
        // The remaining empty message belongs to the unpriced case and names materials[1], the
        // second material by name.
        if (c.message.isEmpty())
            c.message = "ATENÇÃO: Não foi digitado valor em nenhuma cotação para o material " +
                        sql("select nome from norva_mat.material where codigo_material = " + materials[1]) + ".";
        const auto seen = edit([&](QWidget* editor) {
            c.meanwhile();
            EXPECT_EQ(caption(editor, "b_vencedor"), kObter);
            click(editor, "b_vencedor");
            // The caption stays kObter, so no determination was kept.
            EXPECT_EQ(caption(editor, "b_vencedor"), kObter);
        }, [&](ModalAnswerer& a) {
            // Yes answers the confirmation question when it comes; OK dismisses the refusal.
            if (c.asked)
                a.click("Yes");
            a.click("OK");
        });
        // Two windows when the question came first, one when the refusal came alone.
        ASSERT_EQ(seen.size(), c.asked ? 2u : 1u);
        EXPECT_EQ(seen.back().text, c.message);
        EXPECT_EQ(anyWinner(), "0");
    }
}

TEST_F(Winners, theLowestConvertedTotalWinsAndClearingGoesBackToCollecting)
{
    newProcess(1, suppliers(3));
    // 400 in Real beats 100 Dollars (about 540 Real) and 450 in Real.
    adminSql("update norva_mat.cotacao_compra_fornecedor set codigo_moeda = 2 where ordem = 2 and id_cotacao_compra = " +
             cotacao);
    price(1, 1, 400);
    price(2, 1, 100);
    price(3, 1, 450);
    // Both passes run on the same process. Each pass clears what it determined, so the second pass
    // starts collecting again.
    for (bool several : {true, false}) {
        SCOPED_TRACE(several ? "several winners allowed" : "one winner");
        // Changed before the editor opens; this setting decides whether the btnAlteraVencedor
        // buttons are shown.
        company(several ? "permite_varios_vencedores = 1" : "permite_varios_vencedores = 0");
        edit([&](QWidget* editor) {
            click(editor, "b_vencedor");
            EXPECT_EQ(winners(), "1");
            // Winners chosen: the winner buttons instead of the collecting ones.
            EXPECT_EQ(caption(editor, "b_vencedor"), kLimpar);
            EXPECT_EQ(editor->property("estagio").toString(), "Vencedores");
            EXPECT_FALSE(enabled(editor, "b_AdicionaParticipante"));
            EXPECT_FALSE(enabled(editor, "b_EnviarConvite"));
            // The close-purchase button is checked through its permitido property rather than its
            // enabled state.
            EXPECT_TRUE(findWidget<QWidget>("b_FecharCotacao", editor)->property("permitido").toBool());
            for (int k = 1; k <= 3; ++k) {
                SCOPED_TRACE(k);
                EXPECT_FALSE(enabled(editor, QStringLiteral("btnEncerrarCotacao_%1").arg(k)));
                EXPECT_TRUE(enabled(editor, QStringLiteral("btnVencedor_%1").arg(k)));
                EXPECT_EQ(findWidget<QWidget>(QStringLiteral("btnAlteraVencedor_%1").arg(k), editor)->isVisibleTo(editor),
                          several);
            }
            QTableView* items = view(editor, "DTVMaterial");
            EXPECT_EQ(cell(items, 0, "VENCEDOR").toInt(), 1);
            // The pictures of both stages differ where the participants' buttons changed.
            auto picture = [editor](const QString& name) {
                // The picture is saved to a PNG and read back. An empty path means the grab
                // failed.
                const QString path = grabToPng(editor, QStringLiteral("quotation/%1.png").arg(name));
                EXPECT_FALSE(path.isEmpty());
                return QImage(path);
            };
            auto area = [editor](const QImage& image, const char* name) {
                QWidget* w = findWidget<QWidget>(QString::fromLatin1(name), editor);
                const qreal r = editor->devicePixelRatio();
                // Widget positions are in logical pixels while the image is in device pixels, so
                // both point and size are scaled by devicePixelRatio.
                const QRect rect(w->mapTo(editor, QPoint(0, 0)) * r, w->size() * r);
                return image.copy(rect);
            };
            const QImage vencedores = picture(several ? QStringLiteral("F_CotacaoCompraDetalhe_vencedores_varios")
                                                      : QStringLiteral("F_CotacaoCompraDetalhe_vencedores_um"));
            // Confirms the grab covers the whole editor, so crops taken by area line up between
            // the two pictures.
            EXPECT_EQ(vencedores.size(), editor->size() * editor->devicePixelRatio());

            // The second click clears the winners. The two Yes answers below cover the question of
            // each click.
            click(editor, "b_vencedor");
            EXPECT_EQ(anyWinner(), "0");
            EXPECT_EQ(caption(editor, "b_vencedor"), kObter);
            EXPECT_EQ(editor->property("estagio").toString(), "Coletando");
            EXPECT_TRUE(enabled(editor, "btnEncerrarCotacao_1"));
            EXPECT_FALSE(enabled(editor, "btnVencedor_1"));
            const QImage coletando = picture(QStringLiteral("F_CotacaoCompraDetalhe_coletando"));
            // The crops must differ where the participants' buttons changed stage.
            EXPECT_NE(area(vencedores, "btnVencedor_1"), area(coletando, "btnVencedor_1"));
            EXPECT_NE(area(vencedores, "btnEncerrarCotacao_1"), area(coletando, "btnEncerrarCotacao_1"));
            EXPECT_NE(area(vencedores, "b_vencedor"), area(coletando, "b_vencedor"));
        }, [](ModalAnswerer& a) { a.click("Yes").click("Yes"); });
    }
}

// Every cell of the editor's map as the dataset holds it: "FIELD=value" per row, values with
// their type ("null" for SQL null).
QStringList mapCells(QWidget* editor)
{
    // RawValueRole gives the stored value rather than its display text. Adding the type name makes
    // an int 1 and a double 1, or null and 0, read differently.
    QAbstractItemModel* m = view(editor, "DTVMaterial")->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QVariant v = m->index(r, c).data(db::QueryModel::RawValueRole);
            cells << m->headerData(c, Qt::Horizontal, db::QueryModel::FieldNameRole).toString() + "=" +
                         (v.isNull() ? QStringLiteral("null")
                                     : QString::fromLatin1(v.metaType().name()) + ":" + v.toString());
        }
        rows << cells.join(' ');
    }
    return rows;
}

TEST_F(Winners, theMapAfterDeterminingAndClearingReadsAsIfOpenedAgain)
{
    newProcess(3, suppliers(3));
    // Material 1: a tie of participants 1 and 2; material 2: participant 2 offers nothing and 3
    // is lowest; material 3: nobody offers it.
    price(1, 1, 100);
    price(2, 1, 100);
    price(3, 1, 150);
    price(1, 2, 300);
    price(3, 2, 200);
    // Deletes every line of material 3, and participant 2's line of material 2. The map must show
    // these deleted cells as null, as the check on row 2 expects.
    adminSql("delete from norva_mat.cotacao_compra_material cm using norva_mat.cotacao_compra_fornecedor cf where"
             " cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor and cf.id_cotacao_compra = " + cotacao +
             " and (cm.codigo_material = " + materials[2] + " or (cf.ordem = 2 and cm.codigo_material = " + materials[1] +
             "))");
    edit([&](QWidget* editor) {
        QTableView* items = view(editor, "DTVMaterial");
        // Determining and clearing happen in one editor session. After each, the refreshed map is
        // compared with a fresh search.
        for (const char* step : {"determined", "cleared"}) {
            SCOPED_TRACE(step);
            click(editor, "b_vencedor");
            const QStringList refreshed = mapCells(editor);
            // A new search reloads the map from the database. The in-place refresh after the click
            // must give the same rows, cell for cell and type for type.
            click(editor, "B_Localiza");
            const QStringList opened = mapCells(editor);
            ASSERT_EQ(refreshed.size(), 3);
            ASSERT_EQ(opened.size(), 3);
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(refreshed[r], opened[r]) << "row " << r;
            const bool determined = QLatin1String(step) == QLatin1String("determined");
            EXPECT_EQ(cell(items, 0, "VENCEDOR").toInt(), determined ? 1 : 0);
            EXPECT_EQ(cell(items, 1, "VENCEDOR_3").toInt(), determined ? 1 : 0);
            EXPECT_EQ(cell(items, 1, "VENCEDOR_2").toInt(), 0);
            EXPECT_TRUE(cell(items, 2, "VENCEDOR_1").isNull());
            EXPECT_EQ(caption(editor, "b_vencedor"), determined ? kLimpar : kObter);
        }
    }, [](ModalAnswerer& a) { a.click("Yes").click("Yes"); });
    // The loop ends by clearing, so nothing may remain stored.
    EXPECT_EQ(anyWinner(), "0");
}

TEST_F(Winners, aStaleScreenOrAChangeInProgressIsAskedToReenterAndNothingChanges)
{
    newProcess(1, suppliers(2));
    price(1, 1, 300);
    price(2, 1, 200);
    // Its trailing space belongs to the first two messages; the held-process message uses it
    // trimmed.
    const QString reenter = "Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela! ";
    struct Case {
        const char* what;
        bool determinedBefore;
        std::function<void()> meanwhile;
        bool asked;
        QString message;
        QString winnersAfter;
    } cases[] = {
        {"determined by another", false, [&] { determine(); }, false, "O Vencedor já foi apurado por outro usuário! " + reenter,
         "2"},
        {"cleared by another", true,
         [&] { adminSql("select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor(" + cotacao + ")"); }, false,
         "O processo de cancelamento da Apuração do Vencedor já foi feito por outro usuário! " + reenter, ""},
        // Another buyer's change holds the process past the lock's time-out.
        {"held by another", false,
         [&] { adminSql("begin; select 1 from norva_mat.cotacao_compra where id_cotacao_compra = " + cotacao +
                        " for no key update"); },
         true, "Este processo de compra está sendo alterado por outro usuário! " + reenter.trimmed(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears every winner so each case starts from collecting, or from a fresh determination
        // when determinedBefore is set.
        adminSql("update norva_mat.cotacao_compra_material set vencedor = 0 where id_cotacao_compra_fornecedor in (select"
                 " id_cotacao_compra_fornecedor from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = " +
                 cotacao + ")");
        if (c.determinedBefore)
            determine();
        const auto seen = edit([&](QWidget* editor) {
            const QString before = caption(editor, "b_vencedor");
            c.meanwhile();
            click(editor, "b_vencedor");
            // A refused click leaves the caption, and so the stage, as it was.
            EXPECT_EQ(caption(editor, "b_vencedor"), before);
        }, [&](ModalAnswerer& a) {
            if (c.asked)
                a.click("Yes");
            a.click("OK");
        });
        adminSql("rollback");
        ASSERT_FALSE(seen.empty());
        // The last window must be the plain message box that asks to re-enter.
        EXPECT_EQ(seen.back().objectName, "MessageBox");
        EXPECT_EQ(seen.back().text, c.message);
        EXPECT_EQ(winners(), c.winnersAfter);
    }
}

TEST_F(Winners, aTrackedMaterialIsWonOnlyByAHomologatedSupplier)
{
    newProcess(1, suppliers(2));
    price(1, 1, 300);
    price(2, 1, 200);
    // The food-safety rule is switched on only after the process is built, since newProcess picks
    // only untyped materials.
    company("utiliza_normativa_brc = 1");
    const QString tipo = adminSql("select min(id_tipo_material_brc) from norva_mat.brc_tipo_material");
    // Tags material 1 with a food-safety type, making its winner depend on homologation.
    adminSql("update norva_mat.material set id_tipo_material_brc = " + tipo + " where codigo_material = " + materials[0]);
    const QString name = sql("select nome from norva_mat.material where codigo_material = " + materials[0]);

    // No participant homologated: the determination is undone, naming the material.
    auto seen = edit([&](QWidget* editor) {
        click(editor, "b_vencedor");
        EXPECT_EQ(caption(editor, "b_vencedor"), kObter);
    }, [](ModalAnswerer& a) { a.click("Yes").click("SpeedButton1"); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].objectName, "F_Erro");
    // Checked with contains, because the F_Erro window's text is compared only in part. The text
    // is matched exactly as the program writes it.
    EXPECT_TRUE(seen[1].text.contains("ATENÇÃO. Não foi possível obter o Vendedor para o Material (" + materials[0] + "-" +
                                      name + ", não há fornecedor(es) informado(s) com homologação BRC Vigente."))
        << qPrintable(seen[1].text);
    EXPECT_EQ(anyWinner(), "0");

    // The dearer participant holds a homologation in force for the type: it wins.
    const QString h = adminSql("insert into norva_mat.brc_homolog_fornecedor (codigo_fornecedor, data_inicial, data_final)"
                               " values (" + supplier(1) + ", trunc(norva.sysdate()) - 1, trunc(norva.sysdate()) + 30)"
                               " returning id_homolog_fornecedor");
    adminSql("insert into norva_mat.brc_homolog_fornec_material (id_homolog_fornecedor, id_tipo_material_brc) values (" + h +
             ", " + tipo + ")");
    edit([&](QWidget* editor) { click(editor, "b_vencedor"); }, [](ModalAnswerer& a) { a.click("Yes"); });
    // Participant 1 wins at 300 over the unhomologated 200.
    EXPECT_EQ(winners(), "1");
    // Removes the type again, because materials are shared with later tests.
    adminSql("update norva_mat.material set id_tipo_material_brc = null where codigo_material = " + materials[0]);
}

TEST_F(Winners, changingTheWinnerAsksAJustificationOfFifteenCharactersAndAuditsIt)
{
    newProcess(2, suppliers(3));
    // Material 1 goes to participant 2 at 200, and material 2 to participant 1 at 50, before
    // material 2's winner is removed below.
    price(1, 1, 300);
    price(2, 1, 200);
    price(3, 1, 0);
    price(1, 2, 50);
    price(2, 2, 60);
    price(3, 2, 70);
    determine();
    // Material 2 without a winner (a state the screens must cope with).
    adminSql("update norva_mat.cotacao_compra_material set vencedor = 0 where codigo_material = " + materials[1]);

    // A participant that priced nothing cannot win: no dialog.
    auto seen = edit([&](QWidget* editor) { click(editor, "btnVencedor_3"); }, [](ModalAnswerer& a) { a.click("OK"); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Este fornecedor não poderá ser o vencedor, pois não foram digitados os valores para o mesmo !");
    EXPECT_EQ(winners(), "2");

    // No to the question: nothing changes.
    seen = edit([&](QWidget* editor) { click(editor, "btnVencedor_1"); }, [](ModalAnswerer& a) {
        // The justification window comes before the question, so a valid text is typed and then
        // the question is refused.
        a.then([](QWidget* dialog) {
            // No more than the column holds.
            typeMemo(dialog, "Memo_Justificativa", QString(600, QLatin1Char('x')));
            // The memo keeps only the first 500 of the 600 characters typed.
            EXPECT_EQ(findWidget<QPlainTextEdit>("Memo_Justificativa", dialog)->toPlainText().length(), 500);
            typeMemo(dialog, "Memo_Justificativa", "preço negociado por telefone");
            click(dialog, "B_OK");
            EXPECT_FALSE(dialog->isVisible());
        });
        a.click("No");
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Deseja mudar o vencedor do material " +
                                sql("select substr(nome, 1, 250) from norva_mat.material where codigo_material = " +
                                    materials[0]) + " ?");
    EXPECT_EQ(winners(), "2");

    struct Case {
        int material;
        QString previous;
    } cases[] = {{1, supplier(2)}, {2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        QString kept;
        seen = edit([&](QWidget* editor) {
            standOn(editor, c.material);
            click(editor, "btnVencedor_1");
        }, [&](ModalAnswerer& a) {
            a.then([&](QWidget* dialog) {
                EXPECT_EQ(dialog->windowTitle(), "Justificativa");
                // The window offers no close button, leaving only its own buttons to end it.
                EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
                EXPECT_EQ(findWidget<QLabel>("Label1", dialog)->text(),
                          "Digite a justificativa para mudar o vencedor da proposta de compra");
                if (c.material == 1) {
                    const QImage picture(grabToPng(dialog, QStringLiteral("quotation/F_CotacaoCompraDetalheJustificativa.png")));
                    ASSERT_EQ(picture.size(), dialog->size() * dialog->devicePixelRatio());
                    // The memo in the window colour of edits.
                    QWidget* memo = findWidget<QWidget>("Memo_Justificativa", dialog);
                    // The memo's centre pixel must be white, the edit window colour.
                    EXPECT_EQ(picture.pixelColor(memo->mapTo(dialog, memo->rect().center()) * dialog->devicePixelRatio())
                                  .name(),
                              "#ffffff");
                }
                // 14 characters once trimmed: refused, the window stays with the text.
                typeMemo(dialog, "Memo_Justificativa", "  quatorze letr  ");
                click(dialog, "B_OK");
                EXPECT_TRUE(dialog->isVisible());
                kept = findWidget<QPlainTextEdit>("Memo_Justificativa", dialog)->toPlainText();
                // Exactly 15 characters, the smallest length accepted.
                typeMemo(dialog, "Memo_Justificativa", "quinze letras!!");
                click(dialog, "B_OK");
                EXPECT_FALSE(dialog->isVisible());
            });
            a.click("Yes").click("OK").click("Yes");
        });
        // The refusal is the third window seen; the fourth comes after the accepted text.
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[2].text, "A justificativa deve ter no minimo 15 caracteres");
        EXPECT_EQ(kept, "  quatorze letr  ");
        EXPECT_EQ(winners(c.material), "1");
        EXPECT_EQ(audit("F_CotacaoCompraDetalheJustificativa", c.material),
                  "(Alteração) Alterado o Vencedor do Processo de Compra: " + process() + " (Material: " +
                      materials[c.material - 1] + " - Vencedor Anterior: " + c.previous + " - Vencedor Atual: " +
                      supplier(1) + ")");
        // The justification itself is stored on participant 1's line in the material log, against
        // the VENCEDOR field.
        EXPECT_EQ(adminSql("select l.observacao from norva_mat.cotacao_compra_material_log l join"
                           " norva_mat.cotacao_compra_material cm using (id_cotacao_compra_material) join"
                           " norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor) where"
                           " cf.id_cotacao_compra = " + cotacao + " and cf.ordem = 1 and cm.codigo_material = " +
                           materials[c.material - 1] + " and l.nome_campo = 'VENCEDOR'"),
                  "quinze letras!!");
    }
}

TEST_F(Winners, severalWinnersSplitTheQuantityWithTheirJustifications)
{
    newProcess(1, suppliers(3));
    price(1, 1, 300);
    price(2, 1, 200);
    price(3, 1, 250);
    // Determines participant 2 the winner with the lowest total, 200.
    determine(); // slot 2

    // Not allowed by the company: no button, and its click opens nothing.
    company("permite_varios_vencedores = 0");
    edit([&](QWidget* editor) {
        auto* b = findWidget<QAbstractButton>("btnAlteraVencedor_1", editor);
        EXPECT_FALSE(b->isVisibleTo(editor));
        // A programmatic click on the hidden button must open nothing; no answers are set up for
        // this editor.
        b->click();
    });
    company("permite_varios_vencedores = 1");

    struct Case {
        const char* what;
        double first, second; // quantities of slots 1 and 2, both winners
        bool quantityDue;
    } cases[] = {{"6 + 5 for 10", 6, 5, true}, {"5 + 5 for 10", 5, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Before each case, only participant 2 is a winner again and earlier quantity
        // justifications are removed. The quantities of rows 0 and 1 are overwritten by typing
        // anyway.
        adminSql("update norva_mat.cotacao_compra_material cm set vencedor = case when cf.ordem = 2 then 1 else 0 end,"
                 " justificativa_quantidade = null, data_justificativa_qtd = null, usuario_justificativa_qtd = null"
                 " from norva_mat.cotacao_compra_fornecedor cf where cf.id_cotacao_compra_fornecedor ="
                 " cm.id_cotacao_compra_fornecedor and cf.id_cotacao_compra = " + cotacao);
        // Filled inside the dialog callbacks and checked after the editor closes.
        int height = 0;
        bool cancelShown = true;
        bool openAfterEscape = false;
        edit([&](QWidget* editor) { click(editor, "btnAlteraVencedor_1"); }, [&](ModalAnswerer& a) {
            a.then([&](QWidget* dialog) {
                EXPECT_EQ(dialog->windowTitle(), "Vencedores");
                QTableView* g = view(dialog, "DTVVencedores");
                ASSERT_EQ(g->model()->rowCount(), 3);
                EXPECT_EQ(cell(g, 1, "VENCEDOR").toInt(), 1);
                // Quantities typed are written at once; the winner box is ticked by a click.
                // Typed into the cells, Enter moving on.
                for (int r : {0, 1}) {
                    g->setCurrentIndex(g->model()->index(r, column(g, "QUANTIDADE")));
                    g->setFocus();
                    QTest::keyClicks(g, QString::number(r == 0 ? c.first : c.second));
                    QWidget* cellEditor = QApplication::focusWidget();
                    ASSERT_NE(cellEditor, g) << "no cell editor opened";
                    QTest::keyClick(cellEditor, Qt::Key_Return);
                    EXPECT_EQ(g->currentIndex().column(), column(g, "VENCEDOR"));
                }
                // Quantities are read from the database while the dialog is still open.
                // Participant 3 keeps its 10. Example: first 6 gives "6.00,5.00,10.00".
                EXPECT_EQ(adminSql("select string_agg(cm.quantidade::numeric(9,2)::text, ',' order by cf.ordem) from"
                                   " norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf"
                                   " using (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + cotacao),
                          QStringLiteral("%1,%2,10.00").arg(c.first, 0, 'f', 2).arg(c.second, 0, 'f', 2));
                const QModelIndex box = g->model()->index(0, column(g, "VENCEDOR"));
                // The winner box of row 0 is ticked by a click at the centre of its cell.
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(box).center());
                EXPECT_EQ(cell(g, 0, "VENCEDOR").toInt(), 1);
                if (c.quantityDue) {
                    const QString path = grabToPng(dialog, QStringLiteral("quotation/F_CotacaoCompraDetalheVencedores.png"));
                    const QImage picture(path);
                    // Winners in light blue (slot 2; slot 1 is the current row), the others not.
                    auto colour = [&](int row) {
                        const QRect r = g->visualRect(g->model()->index(row, column(g, "NOME_FANTASIA")));
                        return picture.pixelColor(g->viewport()->mapTo(dialog, r.topLeft() + QPoint(2, 2)) *
                                                  dialog->devicePixelRatio())
                            .name();
                    };
                    // Row 1 is a winner and row 2 is not. Row 0 is left out because it is the
                    // current row.
                    EXPECT_EQ(colour(1), "#d7ffff");
                    EXPECT_NE(colour(2), "#d7ffff");
                }
                click(dialog, "B_OK");
            });
            a.then([&](QWidget* dialog) {
                // The second window must be the several-winners justification, or its text is
                // shown.
                ASSERT_EQ(dialog->objectName(), "F_CotacaoCompraDetalheVencedoresJustificativa") << qPrintable(modalText(dialog));
                height = dialog->height();
                cancelShown = findWidget<QWidget>("B_Cancela", dialog)->isVisibleTo(dialog);
                EXPECT_EQ(findWidget<QWidget>("GroupBox_Quantidade", dialog)->isVisibleTo(dialog), c.quantityDue);
                if (c.quantityDue)
                    grabToPng(dialog, QStringLiteral("quotation/F_CotacaoCompraDetalheVencedoresJustificativa.png"));
                // With a quantity justification due, Escape leaves the window open and B_Cancela
                // is hidden. Without one, Escape cancels and nothing more is typed.
                QTest::keyClick(dialog, Qt::Key_Escape);
                openAfterEscape = dialog->isVisible();
                if (!openAfterEscape)
                    return;
                typeMemo(dialog, "Memo_Vencedor", QString(250, QLatin1Char('x')));
                // The winner memo keeps 200 of the 250 characters typed.
                EXPECT_EQ(findWidget<QPlainTextEdit>("Memo_Vencedor", dialog)->toPlainText().length(), 200);
                typeMemo(dialog, "Memo_Vencedor", "dois fornecedores");
                typeMemo(dialog, "Memo_Quantidade", "lote mínimo do fornecedor");
                click(dialog, "B_OK");
                EXPECT_FALSE(dialog->isVisible());
            });
        });
        // The window is taller when the quantity group is shown.
        EXPECT_EQ(height, c.quantityDue ? 228 : 150);
        EXPECT_EQ(cancelShown, !c.quantityDue);
        EXPECT_EQ(openAfterEscape, c.quantityDue);
        if (!c.quantityDue) {
            // Cancelled: the winners stay, the quantities typed stay written.
            EXPECT_EQ(winners(), "2");
            continue;
        }
        EXPECT_EQ(winners(), "1,2");
        // The supplier lists are expected with their ", " separators exactly as stored, including
        // the leading and trailing ones.
        EXPECT_EQ(audit("F_CotacaoCompraDetalheVencedoresJustificativa", 1),
                  "(Alteração) Adicionado/Removido Vencedor no Processo de Compra: " + process() + " (Material: " +
                      materials[0] + " - Vencedor(es) Anterior(es): , " + supplier(2) + ",  - Vencedores Atuais: " +
                      supplier(1) + ", " + supplier(2) + ", )");
        // Both winners carry the same quantity justification, stamped with COMPRADOR and today's
        // date.
        EXPECT_EQ(adminSql("select string_agg(cf.ordem || ' ' || justificativa_quantidade || ' ' || usuario_justificativa_qtd"
                           " || ' ' || (data_justificativa_qtd = trunc(norva.sysdate()))::text, ';' order by cf.ordem)"
                           " from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using"
                           " (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + cotacao +
                           " and justificativa_quantidade is not null"),
                  "1 lote mínimo do fornecedor COMPRADOR true;2 lote mínimo do fornecedor COMPRADOR true");
    }
}

TEST_F(Winners, aPurchaseQuantityOtherThanRequestedIsJustifiedOrGoesBack)
{
    // One supplier with its participant reopened, so the purchase quantity can be typed.
    newProcess(1, suppliers(1));
    price(1, 1, 100);
    adminSql("update norva_mat.cotacao_compra_fornecedor set encerrada = 0 where id_cotacao_compra = " + cotacao);
    // Reads quantity, justification, user and whether the date is today, with '-' for each null.
    const QString stored = "select quantidade_compra::numeric(9,2) || ' ' || coalesce(justificativa_quantidade, '-') || ' ' ||"
                           " coalesce(usuario_justificativa_qtd, '-') || ' ' || coalesce((data_justificativa_qtd ="
                           " trunc(norva.sysdate()))::text, '-') from norva_mat.cotacao_compra_material cm join"
                           " norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor) where"
                           " cf.id_cotacao_compra = " + cotacao;
    const QString question = "Deseja realmente informar uma quantidade diferente da solicitada do material " +
                             sql("select nome from norva_mat.material where codigo_material = " + materials[0]) + " ?";

    // Escape cancels (its button is shown): the quantity typed goes back.
    edit([&](QWidget* editor) {
        typeCell(editor, 1, 0, "QUANTIDADE_COMPRA", "8");
        leaveGrid(editor);
    }, [](ModalAnswerer& a) {
        a.then([](QWidget* dialog) {
            // Escape cancels the justification window, and the typed 8 goes back to the stored 10.
            QTest::keyClick(dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog->isVisible());
        });
    });
    EXPECT_EQ(sql(stored), "10.00 - - -");

    // No to the question: the quantity typed goes back.
    auto seen = edit([&](QWidget* editor) {
        typeCell(editor, 1, 0, "QUANTIDADE_COMPRA", "8");
        leaveGrid(editor);
    }, [](ModalAnswerer& a) {
        a.then([](QWidget* dialog) {
            EXPECT_EQ(findWidget<QLabel>("Label1", dialog)->text(),
                      "Digite a justificativa para informar quantidade diferente da solicitada");
            typeMemo(dialog, "Memo_Justificativa", "entrega em lotes de oito");
            click(dialog, "B_OK");
        });
        // The question follows the justification window. No to it also puts the typed quantity
        // back.
        a.click("No");
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, question);
    EXPECT_EQ(sql(stored), "10.00 - - -");

    // 14 characters refused with the text kept, 15 stored with the user and the day.
    QString kept;
    seen = edit([&](QWidget* editor) {
        typeCell(editor, 1, 0, "QUANTIDADE_COMPRA", "8");
        leaveGrid(editor);
    }, [&](ModalAnswerer& a) {
        a.then([&](QWidget* dialog) {
            // Fourteen characters, one short of the minimum; the next text adds the fifteenth.
            typeMemo(dialog, "Memo_Justificativa", "lote de oito u");
            click(dialog, "B_OK");
            EXPECT_TRUE(dialog->isVisible());
            kept = findWidget<QPlainTextEdit>("Memo_Justificativa", dialog)->toPlainText();
            typeMemo(dialog, "Memo_Justificativa", "lote de oito un");
            click(dialog, "B_OK");
        });
        a.click("Yes").click("OK").click("Yes");
    });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].text, "A justificativa deve ter no mínimo 15 caracteres");
    EXPECT_EQ(kept, "lote de oito u");
    // The typed 8 is stored with its justification, the user COMPRADOR and today's date.
    EXPECT_EQ(sql(stored), "8.00 lote de oito un COMPRADOR true");
}

// A stored quantity justification changed afterwards (the justification window's change mode,
// opened from a material's purchase history, writes it at once, without the question): it is
// written in any stage, winners included, stamped with the buyer's trimmed login and the day; a
// text under 15 characters is refused by the database too and the stored one stays.
TEST_F(Winners, aStoredQuantityJustificationIsChangedInAnyStageByTheBuyer)
{
    newProcess(1, suppliers(2));
    // Participant 1 offers 8 of the 10 requested, so its line has a quantity worth justifying.
    price(1, 1, 100, 8);
    price(2, 1, 120);
    const QString oferta = sql("select id_cotacao_compra_fornecedor from norva_mat.cotacao_compra_fornecedor where"
                               " id_cotacao_compra = " + cotacao + " and ordem = 1");
    const QString stored = "select coalesce(justificativa_quantidade, '-') || ' ' || coalesce(usuario_justificativa_qtd,"
                           " '-') || ' ' || coalesce((data_justificativa_qtd = trunc(norva.sysdate()))::text, '-') from"
                           " norva_mat.cotacao_compra_material where id_cotacao_compra_fornecedor = " + oferta;

    // The module's own operation, on a connection of the buyer's own (as the module gets it).
    PGconn* own = openRawConnection(QStringLiteral("COMPRADOR"));
    // Each setup statement's result is freed without being checked.
    for (const char* setup : {"set role norva_user", "select norva.set_nls_parameters()", "select norva.pkg_norva__set_empresa(1)"})
        PQclear(PQexec(own, setup));
    db::Connection buyer;
    buyer.setDatabaseName(QStringLiteral("Data_Base"));
    // The buyer's raw connection is adopted under the name Data_Base. The operation below then
    // runs as COMPRADOR, which the stored user column shows.
    buyer.adopt(own);
    const auto change = [&](const QString& text) {
        // The ids are passed as doubles, converted from the text this fixture keeps.
        norva::quotation::operacoes::gravaJustificativaQuantidade(oferta.toDouble(), materials[0].toDouble(), text);
    };

    change(QStringLiteral("remessa em duas entregas"));
    EXPECT_EQ(sql(stored), "remessa em duas entregas COMPRADOR true");

    // The change must also work once winners are stored: participant 1 wins at 100.
    determine();
    ASSERT_EQ(winners(), "1");
    change(QStringLiteral("  lote mínimo do fornecedor  "));
    // The surrounding spaces are stored as given, hence three spaces before COMPRADOR.
    EXPECT_EQ(sql(stored), "  lote mínimo do fornecedor   COMPRADOR true");

    try {
        // Fourteen characters: the database must refuse them with an exception carrying its
        // message.
        change(QStringLiteral("catorze letras"));
        ADD_FAILURE() << "a justification of 14 characters was stored";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("A justificativa deve ter no mínimo 15 caracteres"), -1) << e.what();
    }
    // The refused text leaves the stored justification and the winner as they were.
    EXPECT_EQ(sql(stored), "  lote mínimo do fornecedor   COMPRADOR true");
    EXPECT_EQ(winners(), "1");

    // The handle is detached from the Connection first, so PQfinish closes it only once.
    buyer.release();
    PQfinish(own);
}

} // namespace

int main(int argc, char** argv)
{
    // The editor's widgets need a QApplication before any test runs. The module is started before
    // the tests and stopped after them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    startModule();
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}
