// The preview window driven by keys and its lists, and the numeric edit it pages with.
#include <QAbstractButton> // before dialog_script.h, which uses it
#include "db/Query.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "framework/NumEdit.h"
#include "framework/QuickRep.h"
#include "framework/ReportViewer.h"
#include "framework/SampleSession.h"
#include "framework/U_Preview.h"
#include "framework/dialog_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace norva;
using namespace norva::fw;
using namespace norva::sample;
using namespace norva::test;

namespace {

// Five rows of 55 mm on each page: 25 rows, five pages.
struct FivePages {
    db::Query q;
    QuickRep rep;
    FivePages()
    {
        q.setDatabaseName("Data_Base");
        q.setSql({"SELECT n FROM generate_series(1, 25) n"});
        q.open();
        rep.DataSet = &q;
        rep.ReportTitle = "Cinco páginas";
        QRBand* d = rep.addBand(BandType::Detail, "Detalhe", 55);
        auto* t = d->add<QRDBText>("N");
        t->DataSet = &q;
        t->DataField = "n";
        auto* box = d->add<QRShape>("Caixa");
        box->Kind = QRShape::Shape::Rectangle;
        box->FullWidth = true;
        box->StretchToBand = true;
    }
};

// Shows the report in a preview and runs the steps on it while it is open.
void inPreview(QuickRep& rep, const std::function<void(TF_Preview&)>& steps)
{
    DialogScript script;
    script.on("F_Preview", [&](QWidget* w) {
        auto* p = qobject_cast<TF_Preview*>(w);
        if (QTest::qWaitFor([&] { return p->Executed; }))
            steps(*p);
        else
            ADD_FAILURE() << "the preview did not generate its pages";
        p->close();
    });
    QWidget owner;
    TF_Preview::Show(rep, &owner);
    EXPECT_TRUE(script.done());
}

void key(TF_Preview& p, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(p.NumEdit1, Qt::Key(k), m);
}

TEST(Preview, pageEditAndKeysPageThroughTheReport)
{
    FivePages f;
    inPreview(f.rep, [](TF_Preview& p) {
        EXPECT_EQ(p.windowTitle(), "Visualização");
        EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(p.ppViewer1->pageCount(), 5);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(p.AdrockComboBox1->currentText(), "Largura da Página");
        EXPECT_EQ(p.L_Status->text(), "Página 1 de 5");

        p.NumEdit1->setFocus();
        p.NumEdit1->selectAll();
        QTest::keyClicks(p.NumEdit1, "3");
        key(p, Qt::Key_Return);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 3);
        EXPECT_EQ(p.NumEdit1->Value(), Decimal(3));

        key(p, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 5);
        EXPECT_EQ(p.NumEdit1->text(), "5");
        key(p, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);

        // Page Down scrolls the page; at its bottom it goes to the next page's top, and Page Up
        // at a top goes back to the prior page's bottom.
        QScrollBar* v = p.ppViewer1->verticalScrollBar();
        ASSERT_GT(v->maximum(), 10 * v->singleStep());
        key(p, Qt::Key_PageDown);
        EXPECT_EQ(v->value(), 10 * v->singleStep());
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        key(p, Qt::Key_End);
        EXPECT_EQ(v->value(), v->maximum());
        key(p, Qt::Key_PageDown);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(v->value(), v->minimum());
        key(p, Qt::Key_PageUp);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(v->value(), v->maximum());
        key(p, Qt::Key_Home);
        EXPECT_EQ(v->value(), v->minimum());

        // The paging buttons.
        p.B_Ultima->click();
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 5);
        p.B_Anterior->click();
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 4);
        p.B_Primeira->click();
        p.B_Proxima->click();
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 2);
    });
}

TEST(Preview, zoomListSetsTheViewersZoom)
{
    FivePages f;
    inPreview(f.rep, [](TF_Preview& p) {
        auto choose = [&](const QString& entry) {
            const int i = p.AdrockComboBox1->findText(entry);
            ASSERT_GE(i, 0) << qPrintable(entry);
            p.AdrockComboBox1->setCurrentIndex(i);
            emit p.AdrockComboBox1->activated(i);
        };
        choose("Tamanho Normal");
        const qreal normal = p.ppViewer1->effectiveZoom();
        const QSize normalSize = p.ppViewer1->pageImage().size();
        choose("100%");
        EXPECT_EQ(p.ppViewer1->effectiveZoom(), normal);
        EXPECT_EQ(p.ppViewer1->pageImage().size(), normalSize);
        EXPECT_EQ(normal, 100);
        EXPECT_TRUE(p.NumEdit1->hasFocus()); // the page edit takes the focus after a choice
        choose("50%");
        EXPECT_EQ(p.ppViewer1->effectiveZoom(), 50);
        EXPECT_NEAR(p.ppViewer1->pageImage().width(), normalSize.width() / 2.0, 30);
        choose("Página Inteira");
        const QImage whole = p.ppViewer1->pageImage();
        EXPECT_LE(whole.height(), p.ppViewer1->viewport()->height());
        choose("Largura da Página");
        EXPECT_GT(p.ppViewer1->pageImage().width(), whole.width());
        EXPECT_LE(p.ppViewer1->pageImage().width(), p.ppViewer1->viewport()->width());
    });
}

TEST(Preview, engineErrorReachesTheErrorHandlerAndThePreviewCloses)
{
    FivePages f;
    f.rep.BeforePrint = [](QuickRep&) { throw Error("falha ao gerar"); };
    takeErrors();
    QWidget owner;
    TF_Preview::Show(f.rep, &owner); // returns: the preview closes itself after the error
    EXPECT_EQ(takeErrors(), QStringList({"falha ao gerar"}));
}

// ---- numeric edit -----------------------------------------------------------------------

struct Typing {
    int decimals;
    const char* start; // text before typing ("": the value 0)
    int cursor;        // -1: at the end; -2: all selected
    const char* keys;
    const char* text;  // after typing
    int beeps;
};

TEST(NumEdit, keystrokesGiveTextAndValue)
{
    const Typing cases[] = {
        {0, "", -2, "12", "12", 0},
        {0, "", -2, "12-", "-12", 0},
        {0, "", -2, "12--", "12", 0},
        {0, "12", -1, ",", "12", 1},
        {0, "12", -1, ".", "12", 1},
        {0, "12", -1, "a", "12", 1},
        {2, "", -2, "5.25", "5,25", 0},
        {2, "1,25", 2, "9", "1,92", 0},   // inside a full decimal part: the last digit goes
        {2, "1,25", -1, "9", "1,25", 1},  // at its end: beep
        {2, "1,25", -1, "\b9", "1,29", 0}, // backspace always works
        {2, "1,25", 0, ",", "1,25", 0},   // a second separator moves the caret to the first
        {2, "12345", 2, ",", "12,34", 0}, // a new separator cuts what follows to 2 places
        {2, "7,50", -1, "-", "-7,50", 0},
    };
    for (const Typing& c : cases) {
        QWidget w;
        auto* e = new TNumEdit(&w);
        e->setDecimals(c.decimals);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        e->setFocus();
        if (*c.start)
            e->setText(c.start);
        if (c.cursor == -2)
            e->selectAll();
        else
            e->setCursorPosition(c.cursor == -1 ? int(e->text().size()) : c.cursor);
        int beeps = 0;
        QObject::connect(e, &TNumEdit::beeped, [&] { ++beeps; });
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '\b') {
                QTest::keyClick(e, Qt::Key_Backspace);
            } else {
                QTest::keyClicks(e, QString(QChar(*k)));
            }
        }
        EXPECT_EQ(e->text(), c.text) << c.start << " + " << c.keys;
        EXPECT_EQ(beeps, c.beeps) << c.start << " + " << c.keys;
        EXPECT_EQ(e->Value(), Decimal::fromString(QString(c.text).replace(',', '.')).rounded(c.decimals));
    }
}

TEST(NumEdit, leavingOutsideTheRangeKeepsTheFocus)
{
    QWidget w;
    auto* e = new TNumEdit(&w);
    auto* other = new QLineEdit(&w);
    other->move(0, 40);
    e->setDecimals(0);
    e->MinValue = Decimal(1);
    e->MaxValue = Decimal(10);
    int calls = 0;
    e->OnOutOfRange = [&](TNumEdit&) { ++calls; };
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    e->setFocus();
    e->setValue(Decimal(11));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        other->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->hasFocus(); })) << "attempt " << attempt;
        EXPECT_EQ(calls, attempt);
        EXPECT_EQ(e->selectedText(), e->text());
    }
    // The limits themselves are inside the range, exactly.
    e->setValue(Decimal(10));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(calls, 2);

    // Both limits 0: any value.
    e->MinValue = e->MaxValue = Decimal(0);
    e->setFocus();
    e->setValue(Decimal(-500));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(calls, 2);
}

TEST(NumEdit, showsSeparatorsWithoutTheFocusAndPlainDigitsWithIt)
{
    QWidget w;
    auto* e = new TNumEdit(&w);
    auto* other = new QLineEdit(&w);
    other->move(0, 40);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    other->setFocus();
    e->setValue(Decimal::fromString("1234567.891"));
    EXPECT_EQ(e->text(), "1.234.567,89");
    EXPECT_EQ(e->Value(), Decimal::fromString("1234567.89"));
    e->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(e->text(), "1234567,89");
    EXPECT_EQ(e->selectedText(), e->text());
    e->setShowSeparator(false);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(e->text(), "1234567,89");
    EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    startSession();
    const int rc = RUN_ALL_TESTS();
    stopSession();
    return rc;
}
