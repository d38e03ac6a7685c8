// The language switch of the newer screens, the message-box facade every screen uses, and the
// grids' translation file. No database needed.
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/GridLocalizer.h"
#include "framework/LangDispatcher.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace norva;

namespace {

// A screen of the newer generation: captions and message texts in three languages.
struct Screen {
    // The top-level widget of the screen. The button, the label and the language component are
    // created as its children, so Qt deletes them together with it. The first caption registered
    // below goes to this widget, and for a widget it becomes the window title.
    QWidget form;
    QPushButton* sair = new QPushButton(&form);
    QLabel* titulo = new QLabel(&form);
    // Each text is registered as a triple in the order Portuguese, Spanish, English. The tests
    // show that language numbers 1, 2 and 3 pick those entries, and that any other value falls
    // back to the first.
    fw::LangComponent* lang = new fw::LangComponent(&form);
    // Collects every language number that the relabel callback receives. A test can then check
    // that one switch called it exactly once, and with the new number.
    std::vector<int> relabelled;

    Screen()
    {
        // The same addCaption call serves a window and child controls alike. The tests read it
        // back as windowTitle() for the form and as text() for the button and the label.
        lang->addCaption(&form, {"Condições de Pagamento", "Condiciones de Pago", "Payment Terms"});
        lang->addCaption(sair, {"&Sair", "&Salir", "E&xit"});
        lang->addHint(sair, {"Fechar a janela", "Cerrar la ventana", "Close the window"});
        lang->addCaption(titulo, {"Listagem", "Listado", "Report"});
        lang->addText("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
        // The lambda captures this. It stays valid only while the Screen lives, and lang is
        // destroyed with form, which is a member of that same Screen.
        lang->onRelabel([this](int l) { relabelled.push_back(l); });
    }
};

// Installs a fresh dispatcher as the main one before each test and clears it afterwards. Every
// Screen built in a test therefore registers with that test's own dispatcher, and the main pointer
// never outlives the fixture member it points to.
class Language : public ::testing::Test {
protected:
    void SetUp() override { fw::LangDispatcher::setMain(&dispatcher); }
    void TearDown() override { fw::LangDispatcher::setMain(nullptr); }
    fw::LangDispatcher dispatcher;
};

// Both screens register with the one dispatcher, so a single setActiveLanguage(3) must reach both
// of them. It has to update captions, hints (tooltips), window titles, keyed texts and the relabel
// callback. The later switch to 2 is checked on b only, to show that switching repeatedly keeps
// working.
TEST_F(Language, switchingRelabelsEveryOpenScreen)
{
    Screen a, b;
    EXPECT_EQ(a.sair->text(), "&Sair");
    EXPECT_EQ(a.form.windowTitle(), "Condições de Pagamento");

    dispatcher.setActiveLanguage(3);
    for (Screen* s : {&a, &b}) {
        EXPECT_EQ(s->sair->text(), "E&xit");
        EXPECT_EQ(s->sair->toolTip(), "Close the window");
        EXPECT_EQ(s->titulo->text(), "Report");
        EXPECT_EQ(s->form.windowTitle(), "Payment Terms");
        EXPECT_EQ(s->lang->text("IDS_0"), "Do you delete record?");
        EXPECT_EQ(s->relabelled, std::vector<int>{3});
    }

    dispatcher.setActiveLanguage(2);
    EXPECT_EQ(b.sair->text(), "&Salir");
    EXPECT_EQ(b.lang->text("IDS_0"), "Desea borrar el registro?");
}

// The screen is built after the switch, so it must read the active language when it is constructed
// rather than start at 1.
TEST_F(Language, aScreenOpenedLaterStartsInTheActiveLanguage)
{
    dispatcher.setActiveLanguage(2);
    Screen later;
    EXPECT_EQ(later.sair->text(), "&Salir");
    EXPECT_EQ(later.lang->language(), 2);
}

TEST_F(Language, valuesOutsideTheThreeLanguagesMeanPortuguese)
{
    Screen s;
    for (int language : {0, 4, -1}) {
        // Setting 3 first on each pass makes the fallback visible as a real change back to
        // "&Sair". Otherwise a value left over from the previous pass could make the check pass on
        // its own.
        dispatcher.setActiveLanguage(3);
        dispatcher.setActiveLanguage(language);
        EXPECT_EQ(dispatcher.activeLanguage(), 1) << language;
        EXPECT_EQ(s.sair->text(), "&Sair");
    }
}

// titulo is deleted before the switch, yet the switch must still relabel the remaining controls
// and must not touch the deleted label.
TEST_F(Language, controlsGoneBeforeTheirScreenAreSkipped)
{
    Screen s;
    delete s.titulo;
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(s.sair->text(), "E&xit");
    EXPECT_EQ(s.lang->text("IDS_9"), "IDS_9"); // unknown key: the key, visibly
}

// --- message boxes and input boxes -------------------------------------------------------------

TEST_F(Language, messageBoxesAnswerAndFollowTheLanguage)
{
    // Filled by the last step, which reads the label of the Yes button before clicking it. This
    // shows the button text also follows the active language.
    QString yesText;
    test::ModalAnswerer answer;
    // The steps are used in the order the boxes appear. Yes answers the first confirm and No the
    // second. A reject (Escape) answers the third confirm, giving false, and then answers the
    // yes/no/cancel box, giving Cancel. The custom step answers the Spanish confirm.
    answer.click("Yes").click("No").reject().reject().then([&](QWidget* box) {
        yesText = box->findChild<QPushButton*>("Yes")->text();
        box->findChild<QPushButton*>("Yes")->click();
    });
    EXPECT_TRUE(fw::dialogs::confirm("Deseja excluir registro?"));
    EXPECT_FALSE(fw::dialogs::confirm("Deseja excluir registro?"));
    EXPECT_FALSE(fw::dialogs::confirm("Escape responde não")); // Escape on yes/no: no
    EXPECT_EQ(fw::dialogs::askYesNoCancel("Dados alterados. Deseja gravar o registro?"), fw::dialogs::Cancel);
    dispatcher.setActiveLanguage(2);
    EXPECT_TRUE(fw::dialogs::confirm("Desea borrar el registro?"));

    // seen() keeps the title and text of each box in order. Index 0 is the first Portuguese
    // confirm and index 4 is the confirm shown after the switch to language 2, so the title
    // follows the language. unexpected() stays false because every box had a step waiting for it.
    ASSERT_EQ(answer.seen().size(), 5u);
    EXPECT_EQ(answer.seen()[0].title, "Confirmação");
    EXPECT_EQ(answer.seen()[0].text, "Deseja excluir registro?");
    EXPECT_EQ(answer.seen()[4].title, "Confirmación");
    EXPECT_EQ(yesText, "&Sí");
    EXPECT_FALSE(answer.unexpected());
}

// The answerer every screen test relies on is strict: a window no step was left for, or a
// step whose window never came, fails the test by itself, and a timed-out answerer is not done.
TEST(ModalAnswererStrictness, anUnexpectedWindowOrAStepInVainFailsTheTest)
{
    // boxes is how many confirm boxes are opened and steps how many answers are queued. done is
    // the state the answerer must report at the end. failure is a substring expected in the single
    // failure reported, or null when there must be none.
    struct Case {
        const char* what;
        int boxes;
        int steps;
        bool done;
        const char* failure;
    } cases[] = {
        {"a window nobody expected", 2, 1, true, "unexpected QMessageBox \"MessageBox\" (Deseja excluir registro?)"},
        {"a step whose window never came", 0, 1, false, "step 1 of 1 waited"},
        {"every window answered", 1, 1, true, nullptr},
    };
    for (const Case& c : cases) {
        // The interceptor collects the answerer's own failures in failures instead of failing this
        // test. The inner block ends the answerer's life while the interceptor is still installed,
        // so anything it reports on destruction is captured too.
        SCOPED_TRACE(c.what);
        ::testing::TestPartResultArray failures;
        bool done = false;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            test::ModalAnswerer answer(300);
            for (int i = 0; i < c.steps; ++i)
                answer.click("Yes");
            for (int i = 0; i < c.boxes; ++i)
                fw::dialogs::confirm("Deseja excluir registro?");
            // With no box to answer, nothing would run the event loop. qWaitFor spins it until the
            // answerer reports a timeout, for at most 30000 ms.
            if (c.boxes == 0)
                (void)QTest::qWaitFor([&] { return answer.timedOut(); }, 30000);
            done = answer.done();
        }
        EXPECT_EQ(done, c.done);
        if (!c.failure) {
            EXPECT_EQ(failures.size(), 0);
            continue;
        }
        // Each failing case must produce exactly one failure. It is matched by substring, so any
        // extra detail around the expected text does not break the check.
        ASSERT_EQ(failures.size(), 1);
        EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(c.failure), std::string::npos)
            << failures.GetTestPartResult(0).message();
    }
}

// The first step types a value and accepts, so inputQuery returns true and writes the value back.
// The second step rejects, so it returns false and leaves the reference holding "Entrega parcial"
// rather than clearing it.
TEST_F(Language, inputBoxKeepsTheValueWhenCancelled)
{
    test::ModalAnswerer answer;
    answer
        .then([](QWidget* box) {
            auto* input = qobject_cast<QInputDialog*>(box);
            input->setTextValue("Entrega parcial");
            input->accept();
        })
        .reject();
    QString value = "inicial";
    EXPECT_TRUE(fw::dialogs::inputQuery("Justificativa", "Motivo:", value));
    EXPECT_EQ(value, "Entrega parcial");
    EXPECT_FALSE(fw::dialogs::inputQuery("Justificativa", "Motivo:", value));
    EXPECT_EQ(value, "Entrega parcial");
    ASSERT_EQ(answer.seen().size(), 2u);
    EXPECT_EQ(answer.seen()[0].text, "Motivo:");
}

TEST(Dialogs, openingAFileNothingCanOpenIsAnError)
{
    const auto previous = fw::dialogs::setOpenHandler([](const QString&) { return false; });
    EXPECT_THROW(fw::dialogs::openWithDefaultProgram("/tmp/nada.pdf"), fw::Error);
    fw::dialogs::setOpenHandler(previous);
    EXPECT_TRUE(fw::dialogs::tempFolder().endsWith('/'));
}

// --- the grids' translation file ---------------------------------------------------------------

TEST(GridLocalizer, firstLanguageOfTheFileIsSelected)
{
    // The file has two sections. languages() puts "English" before them, in file order, so index 1
    // is the file's first section. Until setActive(true), text() returns the given default, and it
    // also does so for a key the section lacks. Index 9 is past the three entries and ends up as
    // 2, the last one. A missing file makes loadFromFile return false.
    QTemporaryDir dir;
    const QString path = dir.filePath("traducaodevexpress.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Portuguese (Brazil)]\nsdxGroupByBox=\"Arraste o cabeçalho de uma coluna aqui\"\n"
            "[Spanish]\nsdxGroupByBox=\"Arrastre aquí\"\n");
    f.close();

    fw::GridLocalizer loc;
    ASSERT_TRUE(loc.loadFromFile(path));
    EXPECT_EQ(loc.languages(), (QStringList{"English", "Portuguese (Brazil)", "Spanish"}));
    loc.setLanguageIndex(1);
    EXPECT_EQ(loc.text("sdxGroupByBox", "Drag a column header here"), "Drag a column header here"); // inactive
    loc.setActive(true);
    EXPECT_EQ(loc.text("sdxGroupByBox", "Drag a column header here"), "Arraste o cabeçalho de uma coluna aqui");
    EXPECT_EQ(loc.text("sdxOther", "Other"), "Other");
    loc.setLanguageIndex(9);
    EXPECT_EQ(loc.languageIndex(), 2);

    EXPECT_FALSE(fw::GridLocalizer().loadFromFile(dir.filePath("missing.ini")));
}

} // namespace

// The QApplication must exist before any test builds a widget, so it is created ahead of the
// Google Test setup.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
