// The request data holder narrowed to one request, and the request viewer over it: which
// situations the narrowed query returns, the figures, names and layout the viewer shows, and
// that viewing writes nothing. Requests of their own (materials of the demo, company 1).
#include "db/Query.h"
#include "support/DesktopCatcher.h"
#include "framework/SampleSession.h"
#include "requests/U_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requests/U_Solicitacao_Compra2_Novo.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace norva;
using namespace norva::test;
using sample::admin;

namespace {

// An approved request of company 1 with these column values; its year and number.
QStringList request(const QString& material, const QString& extraColumns = {}, const QString& extraValues = {})
{
    // The insert gives the request this year, the next sequence number, company 1, quantity 3,
    // tipo 1 and approval 'S' with today's approval date. %2 and %3 get the extra column list and
    // value list, each prefixed by a comma only when non-empty, so both must be given together and
    // in the same order. The returning clause yields "year/number".
    const QString r = admin(QStringLiteral("insert into norva_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, "
                                           "codigo_empresa, codigo_material, quantidade, tipo, aprovado, data_aprovacao%2) "
                                           "values (extract(year from norva.sysdate()), "
                                           "nextval('norva_mat.sq_solicitacao_compra'), 1, %1, 3, 1, 'S', "
                                           "trunc(norva.sysdate())%3) returning ano_solicitacao || '/' || numero_solicitacao")
                                .arg(material, extraColumns.isEmpty() ? QString() : ", " + extraColumns,
                                     extraValues.isEmpty() ? QString() : ", " + extraValues));
    // Callers read element 0 as the year and element 1 as the number.
    return r.split('/');
}

QString anyMaterial()
{
    // The lowest material code with a codigo_almoxarifado set, returned as text so it can be
    // spliced straight into SQL.
    return admin("select min(codigo_material) from norva_mat.material where codigo_almoxarifado is not null");
}

// A fresh holder is narrowed by company, year and number, and the result is how many records its
// request query then holds.
int rowsNarrowed(double empresa, const QStringList& key)
{
    requests::TF_Solicitacao_Compra2_Novo holder;
    holder.Estreita(empresa, key[0].toDouble(), key[1].toDouble());
    return holder.Q_Solicitacao_Compra->recordCount();
}

TEST(RequestData, narrowedQueryReturnsTheRequestOnlyInOneOfTheFiveSituations)
{
    const QString m = anyMaterial();
    // Each case is a SET clause applied to a newly inserted approved request, and the row count
    // the narrowed query must then return.
    struct Case {
        const char* what;
        QString set;
        int rows;
    } cases[] = {
        {"written off, not approved", "aprovado = 'N', data_baixa = norva.sysdate(), usuario_baixa = 'X'", 0},
        {"awaiting with an approval date", "aprovado = 'P'", 0},
        {"written off, approved", "data_baixa = norva.sysdate(), usuario_baixa = 'X'", 1},
        {"not approved, open", "aprovado = 'N'", 1},
        {"awaiting", "aprovado = 'P', data_aprovacao = null", 1},
    };
    for (const Case& c : cases) {
        // A new request for every case, so one case's update never reaches another's row.
        const QStringList key = request(m);
        admin("update norva_mat.solicitacao_compra set " + c.set + " where ano_solicitacao = " + key[0] +
              " and numero_solicitacao = " + key[1]);
        // Streaming c.what names the failing situation in the report.
        EXPECT_EQ(rowsNarrowed(1, key), c.rows) << c.what;
    }
    // Company 0 lifts the company condition; another company finds nothing.
    const QStringList key = request(m);
    EXPECT_EQ(rowsNarrowed(0, key), 1);
    EXPECT_EQ(rowsNarrowed(3, key), 0);
}

// Shows the viewer on the request and runs `look` while it is open.
void view(const QStringList& key, const std::function<void(QWidget*)>& look)
{
    requests::TF_Solicitacao_Compra2_Novo holder;
    holder.Estreita(1, key[0].toDouble(), key[1].toDouble());
    // ASSERT in a void helper returns from view only, so `look` never runs unless the narrowed
    // query holds exactly the one request.
    ASSERT_EQ(holder.Q_Solicitacao_Compra->recordCount(), 1);
    requests::TF_Detalhe_Solicitacao_Compra2_Novo viewer(nullptr, &holder);
    ModalAnswerer a;
    // The answerer's callback gets the viewer's modal window. After `look`, B_Sair is clicked when
    // found, which closes the window and lets Visualiza return.
    a.then([&](QWidget* w) {
        look(w);
        if (auto* b = findWidget<QAbstractButton>("B_Sair", w))
            b->click();
    });
    viewer.Visualiza();
    // done() confirms the callback actually ran on a window.
    EXPECT_TRUE(a.done());
}

QStringList figures(QWidget* w)
{
    QStringList out;
    // The texts are collected in kFiguras order from labels named "lbl_" plus each entry.
    for (const char* f : requests::TF_Detalhe_Solicitacao_Compra2_Novo::kFiguras)
        out << findWidget<QLabel>(QStringLiteral("lbl_") + f, w)->text();
    return out;
}

TEST(RequestViewer, noMaterialOrNoActiveStockRowShowsZerosWithoutTheButton)
{
    // Nine "0.00" texts, one per figure.
    const QStringList zeros(9, "0.00");
    // "null" is substituted as SQL text, so the request is stored without a material.
    view(request("null"), [&](QWidget* w) {
        EXPECT_EQ(figures(w), zeros);
        EXPECT_FALSE(findWidget<QWidget>("btnSolicitacoesPendentes", w)->isVisible());
        EXPECT_TRUE(findWidget<QLabel>("lblNomeFuncionario", w)->text().isEmpty());
        EXPECT_TRUE(findWidget<QLabel>("lblOrdemServico", w)->text().isEmpty());
    });
    const QString m = anyMaterial();
    // With every stock row of the material inactive, the figures must also be zeros. The EXPECTs
    // never return early, so the later update always restores ativo = 1.
    admin("update norva_mat.estoque set ativo = 0 where codigo_material = " + m);
    view(request(m), [&](QWidget* w) { EXPECT_EQ(figures(w), zeros); });
    admin("update norva_mat.estoque set ativo = 1 where codigo_material = " + m);
}

TEST(RequestViewer, pendingRequestsFigureShowsItsButton)
{
    // Another open request of the same material makes the pending figure non-zero.
    const QString m = admin("select e.codigo_material from norva_mat.estoque e join norva_mat.material m using "
                            "(codigo_material) where e.ativo = 1 and e.codigo_almoxarifado = m.codigo_almoxarifado "
                            "order by 1 limit 1");
    // The material must have an active stock row in the material's own warehouse. An empty result
    // means there is none, and the test stops here.
    ASSERT_FALSE(m.isEmpty());
    // This first request is the "other open request"; only the second one is viewed.
    request(m);
    view(request(m), [&](QWidget* w) {
        const QString pending = findWidget<QLabel>("lbl_qtde_solicitacao_pendente", w)->text();
        EXPECT_NE(pending, "0.00");
        EXPECT_TRUE(findWidget<QWidget>("btnSolicitacoesPendentes", w)->isVisible());
        EXPECT_FALSE(findWidget<QWidget>("btnSolicitacoesPendentes", w)->isEnabled());
    });
}

TEST(RequestViewer, unifiedChartShowsTheClassificationBoxOnlyForDirectApplication)
{
    const QString m = anyMaterial();
    struct Case {
        int chart;
        int tipo;
        bool box;
        int height;
        const char* label;
    } cases[] = {{1, 1, false, 660 - 72, "Conta Contábil"}, {1, 2, true, 660, "Conta Contábil"}, {0, 1, true, 660, "Empenho"}};
    // With the unified chart, tipo 1 hides the classification box and the window is 72 shorter
    // (660 - 72 = 588), while tipo 2 shows it at 660. Without the unified chart the box shows even
    // for tipo 1 and the label reads "Empenho".
    for (const Case& c : cases) {
        admin(QStringLiteral("update norva.config_norva set plano_contas_unificado = %1, data_solicitacao_compra = 0")
                  .arg(c.chart));
        // The cost-object column is set to 101, which is why lblNomeObjetoCusto is expected to be
        // filled.
        const QStringList key = request(m, "codigo_objeto_custo_orcamento", "101");
        // The row is picked by number alone, since numbers come from one sequence.
        admin(QStringLiteral("update norva_mat.solicitacao_compra set tipo = %1 where numero_solicitacao = %2")
                  .arg(c.tipo)
                  .arg(key[1]));
        view(key, [&](QWidget* w) {
            EXPECT_EQ(findWidget<QGroupBox>("grpClassificacaoConsumo", w)->isVisible(), c.box) << c.chart << c.tipo;
            EXPECT_EQ(w->height(), c.height);
            EXPECT_EQ(findWidget<QLabel>("lblEmpenho", w)->text(), c.label);
            EXPECT_TRUE(findWidget<QLineEdit>("edtData", w)->isReadOnly());
            EXPECT_FALSE(findWidget<QLabel>("lblNomeObjetoCusto", w)->text().isEmpty());
            EXPECT_FALSE(findWidget<QWidget>("B_Grava", w)->isVisible());
            EXPECT_TRUE(findWidget<QWidget>("B_Sair", w)->isEnabled());
        });
    }
    // Only plano_contas_unificado is put back to 0; data_solicitacao_compra stays 0.
    admin("update norva.config_norva set plano_contas_unificado = 0");
}


void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* w = QApplication::focusWidget();
    // Keys go to whichever widget has the focus; with none, the test fails and only press returns.
    ASSERT_TRUE(w);
    QTest::keyClick(w, Qt::Key(key), mods);
}

TEST(RequestViewer, keyboardSwitchesPagesOpensEachAttachmentAndEscapeCloses)
{
    const QStringList key = request(anyMaterial());
    // Two attachments, anexo1.txt and anexo2.txt, holding "conteudo 1" and "conteudo 2" as UTF-8
    // bytes.
    for (int k = 1; k <= 2; ++k)
        admin(QStringLiteral("insert into norva_mat.solicitacao_compra_anexos (ano_solicitacao, numero_solicitacao, "
                             "nome_arquivo, anexo) values (%1, %2, 'anexo%3.txt', convert_to('conteudo %3', 'UTF8'))")
                  .arg(key[0], key[1])
                  .arg(k));
    // An md5 over the whole row's text is taken before and after viewing. Equal hashes mean no
    // column of the request was written.
    const QString sameRequest = "select md5(string_agg(s::text, '')) from norva_mat.solicitacao_compra s where "
                                "ano_solicitacao = " + key[0] + " and numero_solicitacao = " + key[1];
    const QString before = admin(sameRequest);
    // desktop.opened collects the paths of the files the viewer opens, in order; they are read
    // back below.
    DesktopCatcher desktop;
    requests::TF_Solicitacao_Compra2_Novo holder;
    holder.Estreita(1, key[0].toDouble(), key[1].toDouble());
    requests::TF_Detalhe_Solicitacao_Compra2_Novo viewer(nullptr, &holder);
    QList<int> pages;
    bool closedByEscape = false;
    ModalAnswerer a;
    a.then([&](QWidget* w) {
        // The window must be active so the simulated keys reach it.
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        auto* paginas = findWidget<QTabWidget>("pgcDetalhe", w);
        pages << paginas->currentIndex();
        press(Qt::Key_Tab, Qt::ControlModifier); // "Anexos", wherever the focus is
        pages << paginas->currentIndex();
        // Into the attachments: Enter opens the current one, Down goes to the next.
        auto* anexos = findWidget<QTableView>("DTVAnexos", w);
        // Tab is pressed at most 30 times, until the attachments table has the focus.
        for (int i = 0; i < 30 && QApplication::focusWidget() != anexos; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), anexos);
        // Return opens the first attachment, Down moves to the second, and Return opens it. This
        // gives the two opened paths in the order 1, 2 that the loop at the end checks.
        press(Qt::Key_Return);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        // Ctrl+Shift+Tab goes back to the first page, giving the expected pages 0, 1, 0.
        press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        pages << paginas->currentIndex();
        press(Qt::Key_Escape); // "&Sair"
        // Escape counts only when it hid the window. Otherwise B_Sair closes it, so Visualiza
        // still returns and the check on closedByEscape fails instead of the test hanging.
        closedByEscape = !w->isVisible();
        if (!closedByEscape)
            findWidget<QAbstractButton>("B_Sair", w)->click();
    });
    viewer.Visualiza();
    EXPECT_TRUE(a.done());
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(pages, QList<int>({0, 1, 0}));
    ASSERT_EQ(desktop.opened.size(), 2);
    for (int k = 1; k <= 2; ++k) {
        QFile f(desktop.opened[k - 1]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QStringLiteral("conteudo %1").arg(k).toUtf8());
    }
    EXPECT_EQ(admin(sameRequest), before);
}

} // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any widget. The sample session is started before the
    // tests and stopped after, and the tests' result is the exit code.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    sample::startSession();
    const int rc = RUN_ALL_TESTS();
    sample::stopSession();
    return rc;
}

