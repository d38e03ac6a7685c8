// What every base form shares: the tool-bar strip, buttons, menus and short-cuts, the Enter key,
// the print base's busy guard, the wait overlay and the look of the family.
#include "db/Query.h"
#include "framework/C_Consult_Form5.h"
#include "framework/C_DetailGrid2.h"
#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid2.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_Form.h"
#include "framework/C_Form5.h"
#include "framework/C_Print_Form.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/Exceptions.h"
#include "framework/LangDispatcher.h"
#include "framework/SampleScreens.h"
#include "framework/SampleSession.h"
#include "framework/U_Loading.h"
#include "support/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace norva;
using namespace norva::fw;
using namespace norva::sample;

namespace {

// One expected tool-bar button or menu item, given by object name and caption.
struct Item {
    const char* name;
    const char* caption;
    const char* extra; // hint of a button, short-cut of a menu item
};

// Expected state of one base just after it is built: buttons in tool-bar order, menu items, and
// the buttons that start hidden or disabled.
struct BaseCase {
    const char* base;
    std::function<BaseForm*()> make;
    std::vector<Item> buttons;
    std::vector<Item> menu;
    std::vector<const char*> hidden;
    std::vector<const char*> disabled;
};

// One row per base class. An empty short-cut text means no key: QKeySequence of "" is empty, as
// expected for Permisses1.
std::vector<BaseCase> baseCases()
{
    return {
        {"TF_Single_Form", [] { return new TF_Single_Form; }, {{"B_Sair", "&Sair", "Cerra la pantalla"}},
         {{"Sair1", "&Salir", "Esc"}}, {}, {}},
        {"TF_Single_Form5", [] { return new TF_Single_Form5; }, {{"B_Sair", "&Sair", "Fechar a tela"}},
         {{"Sair1", "&Sair", "Esc"}}, {}, {}},
        {"TF_Consult_Form5", [] { return new TF_Consult_Form5; },
         {{"B_Localiza", "&Localizar", "Localiza um registro"},
          {"b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado"},
          {"b_imprime", "&Imprime", "Imprimir os dados da consulta"},
          {"b_grafico", "&Gráfico", "Exibir o gráfico da consulta"},
          {"B_Sair", "&Sair", "Fechar a janela"}},
         {{"Sair1", "&Sair", "Esc"}}, {"b_grafico"}, {}},
        {"TF_EntryGrid2", [] { return new TF_EntryGrid2; },
         {{"B_Novo", "&Novo", "Cria um novo registro"}, {"B_Altera", "&Altera", "Altera o registro corrente"},
          {"B_Exclui", "&Exclui", "Exclui o registro corrente"}, {"B_Filtro", "&Filtro", "Filtra os dados"},
          {"B_Print", "&Imprime", "Imprime relatório de conferência"}, {"B_Sair", "&Sair", "Fechar a tela"}},
         {{"Novo1", "&Novo", "Ins"}, {"Altera1", "&Altera", "Alt+Return"}, {"Exclui1", "&Exclui", "Ctrl+Del"},
          {"Filtro1", "&Filtro", "Ctrl+F"}, {"Imprime1", "&Imprime", "Ctrl+P"}, {"Sair1", "&Sair", "Alt+F4"},
          {"Permisses1", "Permissões", ""}},
         {}, {"B_Print"}},
        {"TF_EntryGrid5", [] { return new TF_EntryGrid5; },
         {{"B_Novo", "&Novo", "Cria um novo registro"}, {"B_Altera", "&Altera", "Altera o registro corrente"},
          {"B_Exclui", "&Exclui", "Exclui o registro corrente"}, {"B_Localiza", "&Localiza", "Localiza um registro"},
          {"B_Pesquisa_Principal", "&Pesquisa", "Pesquisa"}, {"B_Filtro", "&Filtro", "Filtra os dados"},
          {"B_Print", "&Imprime", "Imprime relatório de conferência"}, {"B_Sair", "&Sair", "Fechar a janela"}},
         {{"Novo1", "&Novo", "Ins"}, {"Altera1", "&Altera", "Alt+Return"}, {"Exclui1", "&Exclui", "Ctrl+Del"},
          {"Filtro1", "&Filtro", "Ctrl+F"}, {"Imprime1", "&Imprime", "Ctrl+P"}, {"Sair1", "&Sair", "Alt+F4"}},
         {"B_Pesquisa_Principal"}, {"B_Print"}},
        {"TF_DetailGrid2", [] { return new TF_DetailGrid2; },
         {{"B_Novo", "&Novo", "Grava e insere um novo registro"}, {"B_Grava", "&Grava", "Grava e fecha a tela"},
          {"B_Sair", "&Sair", "Fechar a tela"}},
         {{"Novo1", "&Novo", "Ins"}, {"Grava1", "&Grava", "Ctrl+S"}, {"Sair1", "&Sair", "Esc"},
          {"Adiciona1", "&Adiciona", "Ins"}, {"Modifica1", "&Modifica", "Alt+Return"}, {"Exclui1", "&Exclui", "Ctrl+Del"}},
         {}, {}},
        {"TF_DetailGrid5", [] { return new TF_DetailGrid5; },
         {{"B_Novo", "&Novo", "Gravar e inserir um registro"}, {"B_Grava", "&Grava", "Gravar e fechar a tela"},
          {"B_Sair", "&Sair", "Fechar a janela"}},
         {{"Novo1", "&Novo", "Ins"}, {"Grava1", "&Grava", "Ctrl+S"}, {"Sair1", "&Sair", "Esc"},
          {"Adiciona1", "&Adiciona", "Ins"}, {"Modifica1", "&Modifica", "Return"}, {"Exclui1", "&Exclui", "Ctrl+Del"}},
         {}, {}},
        {"TF_Print_Form", [] { return new TF_Print_Form; },
         {{"B_Visualiza", "&Visualiza", "Exibe o relatório no vídeo"}, {"B_Imprime", "&Imprime", "Imprime o relatório"},
          {"B_Sair", "&Sair", "Fecha a tela"}},
         {{"Visualiza1", "&Visualiza", "Ctrl+L"}, {"Imprime1", "&Imprime", "Ctrl+P"}, {"Sair1", "&Sair", "Esc"}},
         {}, {}},
    };
}

TEST(BaseForms, toolBarButtonsAndMenusOfEachBase)
{
    for (const BaseCase& c : baseCases()) {
        SCOPED_TRACE(c.base);
        std::unique_ptr<BaseForm> form(c.make());
        form->resize(600, 300);
        // The form is never drawn. Polishing and activating the layout still give widget sizes, so
        // the 37 and 26 pixel heights can be checked without a window.
        form->setAttribute(Qt::WA_DontShowOnScreen);
        form->ensurePolished();
        form->layout()->activate();
        EXPECT_EQ(form->findChild<QWidget*>("Panel_ToolBar")->height(), 37);
        EXPECT_NE(form->findChild<QWidget*>("Panel_TopToolBar"), nullptr);
        EXPECT_NE(form->findChild<QFrame*>("Bevel_Panel"), nullptr);
        QWidget* bar = form->findChild<QWidget*>("ToolBar1");
        ASSERT_NE(bar, nullptr);
        // Buttons in tool-bar order, as the table lists them.
        std::vector<QString> order;
        // Only tool buttons are collected, so spacers and other layout items do not change the
        // order being compared.
        for (int i = 0; i < bar->layout()->count(); ++i)
            if (auto* b = qobject_cast<QToolButton*>(bar->layout()->itemAt(i)->widget()))
                order.push_back(b->objectName());
        std::vector<QString> expectedOrder;
        for (const Item& i : c.buttons)
            expectedOrder.push_back(i.name);
        EXPECT_EQ(order, expectedOrder);
        for (const Item& i : c.buttons) {
            auto* b = form->findChild<QToolButton*>(i.name);
            ASSERT_NE(b, nullptr) << i.name;
            EXPECT_EQ(b->text(), QString::fromUtf8(i.caption)) << i.name;
            EXPECT_EQ(b->toolTip(), QString::fromUtf8(i.extra)) << i.name;
            EXPECT_EQ(b->height(), 26);
            EXPECT_TRUE(b->font().bold());
            EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << "speed buttons never take the focus";
        }
        for (const Item& i : c.menu) {
            auto* a = form->findChild<QAction*>(i.name);
            ASSERT_NE(a, nullptr) << i.name;
            EXPECT_EQ(a->text(), QString::fromUtf8(i.caption)) << i.name;
            // The text is parsed into a key sequence, so "Alt+Return" is compared with the
            // action's real short-cut.
            EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(i.extra))) << i.name;
        }
        for (const char* h : c.hidden)
            EXPECT_TRUE(form->findChild<QWidget*>(h)->isHidden()) << h;
        for (const char* d : c.disabled)
            EXPECT_FALSE(form->findChild<QWidget*>(d)->isEnabled()) << d;
        // Every base is expected to have a popup menu named PopupMenu1.
        EXPECT_NE(form->PopupMenu(), nullptr);
        EXPECT_EQ(form->PopupMenu()->objectName(), "PopupMenu1");
    }
}

// ---- the Enter key ------------------------------------------------------------------------

// Controls of every kind under a base's tool bar, in tab order: edit, memo, data grid, grid-pack
// view, edit.
struct KeyControls {
    QLineEdit* edit1;
    QPlainTextEdit* memo;
    TDBGrid* grid;
    TcxGridDBTableView* pack;
    QLineEdit* edit2;
    db::Query* query;

    // The query yields two rows of three columns. The data grid shows all three, so moving the
    // column from 1 goes to 2 and then wraps to 0. The grid-pack view shows only two. The widgets
    // are created in tab order, which Qt follows by default.
    explicit KeyControls(BaseForm* form)
    {
        QWidget* area = form->ClientArea();
        query = new db::Query(form);
        query->setDatabaseName("Data_Base");
        query->setSql({"SELECT 1 AS um, 'a' AS dois, 'b' AS tres FROM dual", "UNION ALL SELECT 2, 'c', 'd' FROM dual"});
        query->open();
        auto* ds = new TDataSource(form, query);
        edit1 = new QLineEdit(area);
        memo = new QPlainTextEdit(area);
        grid = new TDBGrid(area);
        grid->setDataSource(ds);
        auto* cx = new TcxGrid(area);
        pack = new TcxGridDBTableView(cx);
        pack->setDataSource(ds);
        pack->addColumn("Um", "um");
        pack->addColumn("Dois", "dois");
        edit2 = new QLineEdit(area);
        auto* l = new QVBoxLayout(area);
        for (QWidget* w : std::initializer_list<QWidget*>{edit1, memo, grid, cx, edit2})
            l->addWidget(w);
    }
};

// Returns false when the window does not become active in time, so a test can stop with ASSERT
// instead of sending keys to the wrong window.
bool activate(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// Pending events are processed after setting the focus, so the key goes to a control that really
// has the focus.
void pressEnter(QWidget* target)
{
    target->setFocus();
    QApplication::processEvents();
    QTest::keyClick(target, Qt::Key_Return);
}

TEST(EnterKey, eachBaseFollowsItsTable)
{
    // NextColumn moves within the grid, NextControl passes the focus on, and Kept leaves it in
    // place. A memo that keeps the focus takes the Enter key as a new line.
    enum R { NextColumn, NextControl, Kept };
    const struct {
        const char* base;
        std::function<BaseForm*()> make;
        R grid, memo, pack;
    } cases[] = {
        {"TF_Single_Form", [] { return new TF_Single_Form; }, NextColumn, NextControl, NextControl},
        {"TF_Print_Form", [] { return new TF_Print_Form; }, NextColumn, NextControl, NextControl},
        {"TF_EntryGrid5", [] { return new TF_EntryGrid5; }, NextColumn, NextControl, NextControl},
        {"TF_Single_Form5", [] { return new TF_Single_Form5; }, NextColumn, Kept, Kept},
        {"TF_Consult_Form5", [] { return new TF_Consult_Form5; }, NextColumn, Kept, Kept},
        {"TF_DetailGrid2", [] { return new TF_DetailGrid2; }, NextColumn, Kept, NextControl},
        {"TF_DetailGrid5", [] { return new TF_DetailGrid5; }, NextColumn, Kept, NextControl},
        {"TF_EntryGrid2", [] { return new TF_EntryGrid2; }, NextControl, NextControl, NextControl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        std::unique_ptr<BaseForm> form(c.make());
        form->resize(500, 500);
        KeyControls k(form.get());
        ASSERT_TRUE(activate(form.get()));

        pressEnter(k.edit1);
        EXPECT_EQ(QApplication::focusWidget(), k.memo) << "an edit passes the focus on";

        k.memo->clear();
        pressEnter(k.memo);
        if (c.memo == Kept) {
            EXPECT_EQ(QApplication::focusWidget(), k.memo);
            EXPECT_EQ(k.memo->toPlainText(), "\n");
        } else {
            EXPECT_EQ(QApplication::focusWidget(), k.grid);
            EXPECT_TRUE(k.memo->toPlainText().isEmpty());
        }

        // The grid starts on column 1 of three. NextColumn then expects 2, and one more Enter
        // expects 0.
        k.grid->setSelectedIndex(1);
        pressEnter(k.grid);
        if (c.grid == NextColumn) {
            EXPECT_EQ(QApplication::focusWidget(), k.grid);
            EXPECT_EQ(k.grid->SelectedIndex(), 2);
            pressEnter(k.grid); // after the last column, the first
            EXPECT_EQ(k.grid->SelectedIndex(), 0);
        } else {
            EXPECT_NE(QApplication::focusWidget(), k.grid);
        }

        pressEnter(k.pack);
        // For the grid-pack view, Kept means the focus stays in the view. Otherwise it moves to
        // edit2.
        EXPECT_EQ(QApplication::focusWidget(), c.pack == Kept ? static_cast<QWidget*>(k.pack) : k.edit2);
        // The form is hidden before it is destroyed at the end of the iteration.
        form->hide();
    }
}

// ---- short-cuts call the buttons ----------------------------------------------------------

TEST(ShortCuts, menuItemsClickTheirButtons)
{
    {
        TF_Single_Form form;
        form.resize(400, 200);
        int clicks = 0;
        QObject::connect(form.B_Sair, &QToolButton::clicked, [&] { ++clicks; });
        ASSERT_TRUE(activate(&form));
        // Escape fires Sair1, which clicks B_Sair and closes the form.
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_EQ(clicks, 1);
        EXPECT_FALSE(form.isVisible());
    }
    {
        TF_EntryGrid2 list; // Escape is not one of this base's keys
        list.resize(400, 200);
        ASSERT_TRUE(activate(&list));
        QTest::keyClick(&list, Qt::Key_Escape);
        EXPECT_TRUE(list.isVisible());
        int filters = 0;
        list.B_Filtro->setEnabled(true);
        QObject::connect(list.B_Filtro, &QToolButton::clicked, [&] { ++filters; });
        // Both the button and its menu item are enabled before the short-cut is sent.
        list.Filtro1->setEnabled(true);
        QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(filters, 1);
        // A disabled button does nothing from its menu item either.
        list.B_Filtro->setEnabled(false);
        list.Filtro1->trigger();
        EXPECT_EQ(filters, 1);
        // Anything the disabled menu item led to is discarded, so later tests that check errors
        // start empty.
        takeErrors();
        list.hide();
    }
}

// ---- print base ---------------------------------------------------------------------------

TEST(PrintForm, secondClickWhileAReportRunsIsIgnored)
{
    // With no rights row, the print buttons start enabled.
    clearRights();
    TF_RelatorioSample form;
    form.show();
    EXPECT_TRUE(form.B_Visualiza->isEnabled());
    EXPECT_TRUE(form.B_Imprime->isEnabled());
    bool busyInside = false;
    // The hook runs while BotaoClicado is set. The nested preview, menu and print clicks must all
    // be ignored, which leaves previews at 1 and prints at 0.
    form.during = [&] {
        busyInside = form.BotaoClicado;
        form.B_Visualiza->click();
        form.Visualiza1->trigger();
        form.B_Imprime->click();
    };
    form.B_Visualiza->click();
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(form.previews, 1);
    EXPECT_EQ(form.prints, 0);
    EXPECT_FALSE(form.BotaoClicado);

    // A report that fails leaves the buttons usable.
    form.during = [] { throw Error("Relatório sem dados."); };
    form.B_Visualiza->click();
    // The exception from the hook reaches the framework's handler, and its message is collected by
    // the session.
    EXPECT_EQ(takeErrors(), QStringList{"Relatório sem dados."});
    EXPECT_FALSE(form.BotaoClicado);
    form.during = {};
    form.B_Imprime->click();
    EXPECT_EQ(form.prints, 1);
}

TEST(PrintForm, buttonsFollowThePrintRight)
{
    // Only printing is denied. That alone disables both report buttons and the print menu item.
    setRights(false, false, false, true);
    TF_RelatorioSample form;
    form.show();
    EXPECT_FALSE(form.B_Visualiza->isEnabled());
    EXPECT_FALSE(form.B_Imprime->isEnabled());
    EXPECT_FALSE(form.Imprime1->isEnabled());
    clearRights();
}

// ---- wait overlay -------------------------------------------------------------------------

TEST(Loading, overlayCoversItsOwner)
{
    TF_Single_Form owner;
    owner.setGeometry(100, 120, 640, 480);
    owner.show();
    TF_Loading loading(&owner);
    // An opacity of 170 out of 255 gives a window opacity of about 0.667.
    loading.ExecutaLoading(&owner, "Carregando dados. Por favor aguarde...", Qt::black, 170);
    EXPECT_TRUE(loading.isVisible());
    EXPECT_EQ(loading.geometry(), owner.frameGeometry());
    EXPECT_NEAR(loading.windowOpacity(), 170.0 / 255.0, 0.01);
    EXPECT_EQ(loading.Panel_Mensagem->text(), "Carregando dados. Por favor aguarde...");
    EXPECT_EQ(loading.Panel_Mensagem->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(loading.Panel_Mensagem->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(loading.Image_Animacao->width(), loading.width());
    // The animation sits 16 pixels below the middle. For an overlay 500 pixels high, its top is at
    // 266.
    EXPECT_EQ(loading.Image_Animacao->y(), loading.height() / 2 + 16);
    test::grabToPng(&loading, "forms/loading.png");
    loading.hide();
}

// ---- language -----------------------------------------------------------------------------

TEST(Language, detailBasesRelabelAndTheNewerAsksInTheLanguage)
{
    LangDispatcher dispatcher;
    LangDispatcher::setMain(&dispatcher);
    {
        TF_DetailGrid2 d2;
        TF_DetailGrid5 d5;
        // Both forms already exist, so these checks show that they relabel when the active
        // language changes, without being rebuilt.
        dispatcher.setActiveLanguage(3);
        EXPECT_EQ(d2.B_Grava->text(), "&Save");
        EXPECT_EQ(d5.B_Sair->text(), "E&xit");
        EXPECT_EQ(d5.B_Sair->toolTip(), "Close the window");
        EXPECT_EQ(d5.siLang->text("IDS_0"), "Do you delete record?");
        EXPECT_EQ(d5.siLang->text("IDS_1"), "Do you save record?");
        dispatcher.setActiveLanguage(2);
        EXPECT_EQ(d2.B_Novo->text(), "&Nuevo");
        EXPECT_EQ(d5.siLang->text("IDS_0"), "Desea borrar el registro?");
        dispatcher.setActiveLanguage(1);
        EXPECT_EQ(d5.siLang->text("IDS_1"), "Dados alterados. Deseja gravar o registro?");
    }
    // The main dispatcher is reset after the forms' block has ended, while the local dispatcher
    // still exists.
    LangDispatcher::setMain(nullptr);
}

// ---- the family's look --------------------------------------------------------------------

TEST(Look, listsAndDetailsOfBothGenerationsReadAsOneFamily)
{
    clearRights();
    admin("update norva_mat.condicao_pagamento_compra set descricao = descricao");
    TF_CondicaoLista2 list2;
    list2.show();
    list2.DBGrid1->setFocus();
    TF_CondicaoLista list5;
    list5.show();
    EXPECT_FALSE(test::grabToPng(&list2, "forms/lista_geracao2.png").isEmpty());
    EXPECT_FALSE(test::grabToPng(&list5, "forms/lista_geracao5.png").isEmpty());

    for (const auto& [name, trigger] : std::initializer_list<std::pair<const char*, QToolButton*>>{
             {"forms/detalhe_geracao2.png", list2.B_Altera}, {"forms/detalhe_geracao5.png", list5.B_Altera}}) {
        // The detail opens modally, so the click returns only after this answerer has captured the
        // detail and closed it.
        test::ModalAnswerer answer;
        QString path;
        answer.then([&](QWidget* modal) {
            QApplication::processEvents();
            path = test::grabToPng(modal, name);
            static_cast<BaseForm*>(modal)->close();
        });
        trigger->click();
        EXPECT_FALSE(path.isEmpty()) << name;
    }

    TF_RelatorioSample print;
    print.show();
    EXPECT_FALSE(test::grabToPng(&print, "forms/relatorio.png").isEmpty());
    TF_Consult_Form5 consult;
    consult.setWindowTitle("Consulta");
    consult.resize(560, 300);
    KeyControls k(&consult);
    consult.show();
    EXPECT_FALSE(test::grabToPng(&consult, "forms/consulta.png").isEmpty());
    // No exception may reach the handler while the screens are built, shown and opened.
    EXPECT_EQ(takeErrors(), QStringList());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The session is opened after the application and gtest are set up and closed after all tests.
    // The test result code is returned only once the session is closed.
    startSession();
    const int rc = RUN_ALL_TESTS();
    stopSession();
    return rc;
}
