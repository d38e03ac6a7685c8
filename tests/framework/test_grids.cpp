// The data-aware controls and grids the bases work with, and the grid look of the family.
#include "db/Query.h"
#include "framework/CellPainter.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/Exceptions.h"
#include "framework/GridStyle.h"
#include "framework/PickListEditor.h"
#include "framework/SampleScreens.h"
#include "framework/SampleSession.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace norva;
using namespace norva::fw;
using namespace norva::sample;
using db::DataType;

namespace {

// A client-side table: a statement on dual whose update statements are comments only.
struct MemoryTable {
    // The statement every test reads and writes through its controls and grids; the constructor
    // opens it, so it is open and ready on return.
    db::Query q;
    // Update object whose modify, insert and delete statements are all set to the same
    // comment-only list in the constructor.
    db::UpdateSql upd;
    explicit MemoryTable(const QStringList& sql)
    {
        q.setDatabaseName("Data_Base");
        q.setSql(sql);
        // One chained assignment gives all three statements the same text, so no separate
        // statement exists for any kind of change.
        upd.modifySql = upd.insertSql = upd.deleteSql = {"/* somente em memoria */"};
        // Cached updates and the update object are both set before open(), which is the
        // constructor's last step.
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        // Opened last, so tests can read fields and bind controls right after construction without
        // opening the query themselves.
        q.open();
    }
};

// Table-driven: each row gives a field type, the typed text, whether parsing must succeed and the
// expected value. "1.234,56" and "1,234.56" both give 1234.56, so either separator order is
// accepted; "4,5" gives 4.5; "12." gives 12.0; a lone "-" fails; empty text succeeds with a null
// value; "4,2" fails as an Integer; "31/02/2024" fails because February has no 31st.
TEST(FieldText, typedTextBecomesTheFieldsValue)
{
    const struct {
        DataType type;
        const char* text;
        bool ok;
        QVariant value;
    } cases[] = {
        {DataType::Number, "1.234,56", true, 1234.56},
        {DataType::Number, "1,234.56", true, 1234.56},
        {DataType::Number, "4,5", true, 4.5},
        {DataType::Number, "12.", true, 12.0},
        {DataType::Number, "-", false, {}},
        {DataType::Number, "", true, {}},
        {DataType::Integer, "42", true, qlonglong(42)},
        {DataType::Integer, "4,2", false, {}},
        {DataType::Date, "31/12/2024", true, QDate(2024, 12, 31)},
        {DataType::Date, "31/02/2024", false, {}},
        {DataType::DateTime, "01/03/2024 08:15", true, QDateTime(QDate(2024, 3, 1), QTime(8, 15))},
        {DataType::Text, "  com espaços ", true, QString("  com espaços ")},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const QVariant v = parseFieldText(c.type, c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        // Only cases expected to succeed compare the value; failing rows carry an empty QVariant
        // that is never checked.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(DataControls, editsWriteToTheRecordAndRefuseWhatCannotBeStored)
{
    // One record with a text field and a numeric field.
    MemoryTable t({"SELECT 'Ana' nome, 10.5 valor FROM dual"});
    // The data source links the bound controls to t.q, and every control below reads from it.
    TDataSource ds(nullptr, &t.q);
    TDBEdit nome, valor;
    nome.setDataSource(&ds);
    nome.setDataField("nome");
    valor.setDataSource(&ds);
    valor.setDataField("valor");
    EXPECT_EQ(nome.text(), "Ana");
    // 10.5 is shown with a comma as the decimal separator.
    EXPECT_EQ(valor.text(), "10,5");

    // keyClicks appends to the existing text, so "Ana" becomes "Ana Maria"; typing alone puts the
    // query in Edit and writes the field, before any updateRecord call.
    QTest::keyClicks(&nome, " Maria");
    EXPECT_EQ(t.q.state(), db::Query::State::Edit);
    EXPECT_EQ(t.q.fieldByName("nome").asString(), "Ana Maria");

    // Selecting all first makes the typed text replace the value instead of being appended to it.
    valor.selectAll();
    QTest::keyClicks(&valor, "abc");
    // "abc" is no number: updateRecord throws Error and the record keeps 10.5.
    EXPECT_THROW(valor.updateRecord(), Error);
    EXPECT_EQ(t.q.fieldByName("valor").asFloat(), 10.5); // the last good value stays
    valor.selectAll();
    QTest::keyClicks(&valor, "7,25");
    // "7,25" parses with the comma as decimal separator, giving 7.25.
    EXPECT_NO_THROW(valor.updateRecord());
    EXPECT_EQ(t.q.fieldByName("valor").asFloat(), 7.25);

    // Another record shows in the controls.
    t.q.cancel();
    // cancel() discards the edit and the controls show the record's values again.
    EXPECT_EQ(nome.text(), "Ana");
    // With no dataset bound, the controls show empty text.
    ds.setDataSet(nullptr);
    EXPECT_TRUE(nome.text().isEmpty());
}

TEST(DataControls, memoAndCheckBoxFollowTheirFields)
{
    MemoryTable t({"SELECT 'linha 1' observacao, 0 ativo FROM dual"});
    TDataSource ds(nullptr, &t.q);
    TDBMemo memo;
    memo.setDataSource(&ds);
    memo.setDataField("observacao");
    TDBCheckBox check;
    check.setDataSource(&ds);
    check.setDataField("ativo");
    EXPECT_EQ(memo.toPlainText(), "linha 1");
    EXPECT_FALSE(check.isChecked());
    // Setting the memo's text writes to the field directly, with no updateRecord call.
    memo.setPlainText("linha 1\nlinha 2");
    EXPECT_EQ(t.q.fieldByName("observacao").asString(), "linha 1\nlinha 2");
    // A click toggles the unchecked box, turning the field's 0 into 1.
    check.click();
    EXPECT_EQ(t.q.fieldByName("ativo").asInteger(), 1);
    t.q.post();
    // After post the box still shows the posted value 1 as checked.
    EXPECT_TRUE(check.isChecked());
}

// A window holding the controls under test, shown and active, so that focus moves as it does
// for a user.
struct ActiveWindow : QWidget {
    ActiveWindow()
        : saved()
    {
        // A layout created with this window as parent becomes its layout, the one add() appends
        // to.
        new QVBoxLayout(this);
        // Brazilian Portuguese is made the default locale for the window's lifetime; the expected
        // texts such as "1.234,50" use a dot for thousands and a comma for decimals.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    // Restores the locale captured in `saved`, so later tests run under the previous default.
    ~ActiveWindow() override { QLocale::setDefault(saved); }
    // Default-constructed in the initialiser list, before the constructor body runs, so it holds
    // the default locale in force before the body replaces it.
    const QLocale saved;
    // Appends the widget to the window's vertical layout and returns the same typed pointer, so a
    // widget can be created and placed in one expression.
    template <class W> W* add(W* w)
    {
        layout()->addWidget(w);
        return w;
    }
    // An editable grid-pack view over the data source, one column per field.
    TcxGridDBTableView* editableGrid(TDataSource* ds, std::initializer_list<const char*> fields, int width)
    {
        // The view is created as a child of a new grid that is itself placed in the window.
        auto* view = new TcxGridDBTableView(add(new TcxGrid));
        view->setDataSource(ds);
        view->setEditing(true);
        // Each field becomes a column titled with its own name, all of the same width.
        for (const char* f : fields)
            view->addColumn(f, f, width);
        // Called once, after all columns have been added.
        view->columnsChanged();
        return view;
    }
    // Returns false when the window never becomes active; callers ASSERT on it, since the keyboard
    // tests below need focus and Tab to work.
    bool activate()
    {
        show();
        QApplication::setActiveWindow(this);
        return QTest::qWaitForWindowActive(this);
    }
};

TEST(DataControls, numberEditsShowTheDisplayFormatUnfocusedAndTheEditTextWhileEdited)
{
    // One record: each column feeds one case below; `vazio` is a null numeric.
    MemoryTable t({"SELECT 50.0 parcela, 1234.5 grande, 0.125 fino, -1234.5 negativo, 2.5 unitario, cast(null as"
                   " numeric) vazio, 10.5 livre, 7.0 quantidade FROM dual"});
    // Per field: display format, text shown without focus and text shown while focused. For
    // `grande` 1234.5 with ",0.00" shows "1.234,50" unfocused and "1234,50" focused: grouping is
    // dropped while editing but decimals are padded to the format; `fino` 0.125 shows rounded
    // "0,13" but "0,125" while focused.
    const struct {
        const char* field;
        const char* format;
        const char* unfocused;
        const char* focused;
    } cases[] = {
        {"parcela", ",0.00", "50,00", "50,00"},
        {"grande", ",0.00", "1.234,50", "1234,50"},
        {"fino", ",0.00", "0,13", "0,125"}, // editing never drops a decimal the value has
        {"negativo", ",0.00", "-1.234,50", "-1234,50"},
        {"unitario", ",0.00000", "2,50000", "2,50000"},
        {"vazio", ",0.00", "", ""},
        {"livre", "", "10,5", "10,5"},
        {"quantidade", "###,##0.00", "7,00", "7,00"},
    };
    TDataSource ds(nullptr, &t.q);
    ActiveWindow w;
    // A plain edit placed before all bound edits, from which the first one is entered by Tab.
    QLineEdit* other = w.add(new QLineEdit);
    std::vector<TDBEdit*> edits;
    for (const auto& c : cases) {
        // The field's display format is set before its control is bound.
        t.q.fieldByName(c.field).setDisplayFormat(c.format);
        TDBEdit* e = w.add(new TDBEdit);
        e->setDataSource(&ds);
        e->setDataField(c.field);
        edits.push_back(e);
    }
    ASSERT_TRUE(w.activate());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].field);
        TDBEdit* e = edits[i];
        // The edits were added in case order right after `other`, so Tab from the preceding widget
        // lands on this edit.
        QWidget* before = i == 0 ? static_cast<QWidget*>(other) : edits[i - 1];
        // Focus on the preceding widget leaves this edit unfocused, so its display text is checked
        // first.
        before->setFocus();
        EXPECT_EQ(e->text(), cases[i].unfocused);
        QTest::keyClick(before, Qt::Key_Tab); // entered by Tab, as a user does
        ASSERT_TRUE(e->hasFocus());
        EXPECT_EQ(e->text(), cases[i].focused);
        EXPECT_EQ(e->selectedText(), cases[i].focused); // selected whole: typing replaces it
        // Backtab moves focus back, bringing the display text back without starting an edit.
        QTest::keyClick(e, Qt::Key_Backtab);
        EXPECT_EQ(e->text(), cases[i].unfocused);
        EXPECT_EQ(t.q.state(), db::Query::State::Browse); // looking changes nothing
    }

    // Typed and left: the value, then its display text; a value changed elsewhere shows too.
    TDBEdit* grande = edits[1];
    grande->setFocus();
    grande->selectAll();
    // While focused the text stays as typed; formatting happens only on leaving.
    QTest::keyClicks(grande, "98765,4");
    EXPECT_EQ(grande->text(), "98765,4");
    // Leaving by Tab stores 98765.4 and reformats the text to "98.765,40".
    QTest::keyClick(grande, Qt::Key_Tab);
    EXPECT_EQ(t.q.fieldByName("grande").asFloat(), 98765.4);
    EXPECT_EQ(grande->text(), "98.765,40");
    // A value set on the field elsewhere shows at once, formatted as "1,50".
    t.q.fieldByName("grande").setValue(1.5);
    EXPECT_EQ(grande->text(), "1,50");

    // Keys reaching an edit that has not the focus edit the edit text, not the display text.
    TDBEdit* parcela = edits[0];
    // Focus is now on the edit after `grande`, so these keys go to an unfocused edit; the value 7
    // still reaches the field.
    parcela->selectAll();
    QTest::keyClicks(parcela, "7");
    EXPECT_EQ(t.q.fieldByName("parcela").asFloat(), 7.0);

    // A text that is no number stays for the user to correct, with the focus.
    grande->setFocus();
    grande->selectAll();
    // "12,3,4" is no number: leaving reports one error, keeps the focus and the typed text.
    QTest::keyClicks(grande, "12,3,4");
    QTest::keyClick(grande, Qt::Key_Tab);
    EXPECT_EQ(takeErrors(), QStringList{"'12,3,4' não é um valor válido para o campo grande."});
    EXPECT_TRUE(grande->hasFocus());
    EXPECT_EQ(grande->text(), "12,3,4");
    // The field holds 12.3, parsed from "12,3" before the second comma was typed.
    EXPECT_EQ(t.q.fieldByName("grande").asFloat(), 12.3); // the last good value typed
    // Discards the edits so the query ends in Browse.
    t.q.cancel();
}

TEST(GridPack, numberCellsAreEditedWithTheirFormatsDecimals)
{
    MemoryTable t({"SELECT 50.0 parcela, 0.125 fino, 2.5 unitario FROM dual"});
    // Formats are set on the fields before the grid is built over them.
    t.q.fieldByName("parcela").setDisplayFormat(",0.00");
    t.q.fieldByName("fino").setDisplayFormat(",0.00");
    t.q.fieldByName("unitario").setDisplayFormat(",0.00000");
    TDataSource ds(nullptr, &t.q);
    ActiveWindow w;
    TcxGridDBTableView* view = w.editableGrid(&ds, {"parcela", "fino", "unitario"}, 90);
    ASSERT_TRUE(w.activate());

    // Opens the cell's editor with F2 and returns it.
    auto editor = [&](const char* field) -> QLineEdit* {
        view->setFocus();
        view->setCurrentIndex(view->queryModel()->index(0, view->queryModel()->columnOf(field)));
        QTest::keyClick(view, Qt::Key_F2);
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    };
    // Cases run in order on the same record. `parcela` 50 shows "50,00" and takes "1.234,56" as
    // 1234.56; `fino` left untouched keeps 0.125; the last case therefore shows the stored
    // "1234,56", and "1,2,3" is refused with one error while 1234.56 stays.
    const struct {
        const char* field;
        const char* shown;
        const char* typed; // nullptr: left untouched
        double stored;
        QStringList errors;
    } cases[] = {
        {"parcela", "50,00", "1.234,56", 1234.56, {}},
        {"fino", "0,125", nullptr, 0.125, {}}, // untouched: no rounding to the shown decimals
        {"unitario", "2,50000", "3,12345", 3.12345, {}},
        {"parcela", "1234,56", "1,2,3", 1234.56, {"'1,2,3' não é um valor válido para o campo parcela."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QLineEdit* e = editor(c.field);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->text(), c.shown);
        if (c.typed) {
            e->selectAll();
            QTest::keyClicks(e, c.typed);
        }
        // Return commits the editor's text to the field.
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents(); // the editor commits once the key is handled
        EXPECT_EQ(t.q.fieldByName(c.field).asFloat(), c.stored);
        EXPECT_EQ(takeErrors(), c.errors);
    }
    // Letters never reach the cell.
    QLineEdit* e = editor("parcela");
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "x9");
    EXPECT_EQ(e->text(), "9");
    QTest::keyClick(e, Qt::Key_Escape);
    t.q.cancel();
}

TEST(GridPack, pickListCellsAreChosenByKeyboard)
{
    MemoryTable t({"SELECT '%' tipo, '%' fixo FROM dual"});
    TDataSource ds(nullptr, &t.q);
    ActiveWindow w;
    TcxGridDBTableView* view = w.editableGrid(&ds, {"tipo", "fixo"}, 60);
    // Both columns get the same two items; only `tipo` also accepts free text.
    for (const char* f : {"tipo", "fixo"}) {
        TcxGridDBColumn* c = view->columnOfField(f);
        c->PickItems = QStringList{"%", "$"};
        c->PickFreeText = QByteArray(f) == "tipo";
    }
    ASSERT_TRUE(w.activate());

    // A key with its modifiers, none by default.
    struct Key {
        int key;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
    };
    // Each case sends keys to the `tipo` or `fixo` cell of row 0, then checks the stored text and
    // whether the editor and its list are still open.
    const struct {
        const char* what;
        const char* field;
        std::vector<Key> keys; // sent to the open list, else to the focused widget
        const char* stored;
        bool editing;    // the cell editor still open afterwards
        bool listShown;  // its list still shown
    } cases[] = {
        {"F4 opens the list, Down and Enter choose", "tipo", {{Qt::Key_F4}, {Qt::Key_Down}, {Qt::Key_Return}}, "$", false, false},
        {"Alt+Down opens the list", "fixo", {{Qt::Key_Down, Qt::AltModifier}, {Qt::Key_Down}, {Qt::Key_Enter}}, "$", false, false},
        {"the list left open", "tipo", {{Qt::Key_F4}, {Qt::Key_Down}}, "%", true, true},
        {"Esc closes the list, keeping the value", "tipo", {{Qt::Key_F4}, {Qt::Key_Down}, {Qt::Key_Escape}}, "%", true, false},
        {"Esc then drops the edit", "tipo", {{Qt::Key_F4}, {Qt::Key_Down}, {Qt::Key_Escape}, {Qt::Key_Escape}}, "%", false, false},
        {"arrows on the closed list", "fixo", {{Qt::Key_F2}, {Qt::Key_Down}, {Qt::Key_Return}}, "$", false, false},
        {"arrows then Esc", "tipo", {{Qt::Key_F2}, {Qt::Key_Down}, {Qt::Key_Escape}}, "%", false, false},
        {"typed value", "tipo", {{Qt::Key_Dollar}, {Qt::Key_Return}}, "$", false, false},
        {"typed value of a fixed list", "fixo", {{Qt::Key_Dollar}, {Qt::Key_Return}}, "$", false, false},
        {"free text is kept for its check", "tipo", {{Qt::Key_X}, {Qt::Key_Return}}, "X", false, false},
        {"a fixed list takes no other text", "fixo", {{Qt::Key_X}, {Qt::Key_Return}}, "%", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->setFocus();
        view->setCurrentIndex(view->queryModel()->index(0, view->queryModel()->columnOf(c.field)));
        // Lets the current-cell change take effect before any key is sent.
        QApplication::processEvents();
        for (const Key& k : c.keys) {
            // With a list open, keys go to the widget focused inside it; otherwise to the
            // application's focused widget, either the view or its cell editor.
            QWidget* popup = QApplication::activePopupWidget();
            QWidget* target = popup ? popup->focusWidget() : QApplication::focusWidget();
            ASSERT_TRUE(target);
            // Only Dollar and X carry text, so only those two type characters; every other key is
            // sent with empty text.
            const QString text = k.key == Qt::Key_Dollar ? "$" : k.key == Qt::Key_X ? "X" : QString();
            QKeyEvent press(QEvent::KeyPress, k.key, k.mods, text);
            QApplication::sendEvent(target, &press);
            QApplication::processEvents(); // the editor commits once the key is handled
        }
        // A still-open cell editor is the PickListEditor set as the current index's widget; null
        // means the edit has ended.
        auto* pick = qobject_cast<PickListEditor*>(view->indexWidget(view->currentIndex()));
        EXPECT_EQ(pick != nullptr, c.editing);
        EXPECT_EQ(QApplication::activePopupWidget() != nullptr, c.listShown);
        // An editor still open is closed by hiding its list and pressing Escape, so the next case
        // starts with no editor or list.
        if (pick) {
            pick->hidePopup();
            QTest::keyClick(pick, Qt::Key_Escape);
            QApplication::processEvents();
        }
        // `tipo` keeps a typed "X", while `fixo` refuses it and keeps "%", with no error reported
        // in either case.
        EXPECT_EQ(t.q.fieldByName(c.field).asString(), c.stored);
        EXPECT_TRUE(takeErrors().isEmpty());
        // Resets the record to "%" for the next case.
        t.q.cancel();
    }
}

// ---- the look -----------------------------------------------------------------------------

struct ProbeDelegate : GridStyleDelegate {
    using GridStyleDelegate::GridStyleDelegate;
    using GridStyleDelegate::initStyleOption;
    // Returns the options the grid style gives an index, without any painting.
    QStyleOptionViewItem option(const QModelIndex& i) const
    {
        QStyleOptionViewItem o;
        initStyleOption(&o, i);
        return o;
    }
};

TEST(Look, rowsAndSelectionWearThePartsColours)
{
    // Three records, so row parity can be checked on rows 0, 1 and 2.
    MemoryTable t({"SELECT 1 n FROM dual UNION ALL SELECT 2 FROM dual UNION ALL SELECT 3 FROM dual"});
    db::QueryModel model(&t.q);
    ProbeDelegate d(StyleRepository::main().Default());
    // Rows 0 and 2 get the same tinted background and row 1 white: the background alternates by
    // row.
    EXPECT_EQ(d.option(model.index(0, 0)).backgroundBrush.color(), QColor(241, 240, 237));
    EXPECT_EQ(d.option(model.index(1, 0)).backgroundBrush.color(), QColor(Qt::white));
    EXPECT_EQ(d.option(model.index(2, 0)).backgroundBrush.color(), QColor(241, 240, 237));
    const QStyleOptionViewItem o = d.option(model.index(1, 0));
    // The highlight is the same in the Active and Inactive groups, so a selection looks the same
    // whether or not the view has focus.
    EXPECT_EQ(o.palette.color(QPalette::Active, QPalette::Highlight), QColor(10, 36, 106));
    EXPECT_EQ(o.palette.color(QPalette::Inactive, QPalette::Highlight), QColor(10, 36, 106));
    EXPECT_EQ(o.palette.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));

    const StyleRepository& repo = StyleRepository::main();
    EXPECT_EQ(repo.Default().caption, "Windows Standard");
    EXPECT_EQ(repo.Default2().caption, "Windows Standard");
    EXPECT_EQ(repo.Default().header->color, QColor(222, 222, 188));
    EXPECT_EQ(repo.Default().footer->color, QColor(212, 208, 200));
    EXPECT_EQ(repo.Default().groupByBox->color, QColor(58, 110, 165));
    EXPECT_EQ(repo.Default().group->textColor, QColor(212, 208, 200));
    EXPECT_EQ(repo.Default().preview->textColor, QColor(10, 36, 106));
    // Default has no band-header style, while Default2 has one with a 10-point font.
    EXPECT_EQ(repo.Default().bandHeader, nullptr);
    EXPECT_EQ(repo.Default2().bandHeader->font.pointSize(), 10);
    // Numbered styles are looked up with style(n).
    EXPECT_EQ(repo.style(12).name, "cxStyle12");
    EXPECT_EQ(repo.style(23).font.pointSize(), 10);
    EXPECT_EQ(repo.style(1).font.pointSize(), 8);
}

// A grid's view as the grid look styles it, handing out its cells' options as painting gets
// them.
struct StyledTable : QTableView {
    // Three rows and one column; the cases below all use row 1.
    QStandardItemModel model{3, 1};
    // The probe delegate is parented to the view, which owns and deletes it.
    ProbeDelegate* probe = new ProbeDelegate(StyleRepository::main().Default(), this);
    StyledTable()
    {
        // The grid style is applied to the view before its delegate and model are set.
        applyGridStyle(this, StyleRepository::main().Default());
        setItemDelegate(probe);
        setModel(&model);
        resize(400, 200);
    }
    // Builds a cell's option as the view would: view defaults first, then the given rect and extra
    // state, then the delegate fills in the index's data.
    QStyleOptionViewItem cell(int row, const QRect& rect, QStyle::State extra)
    {
        QStyleOptionViewItem o;
        initViewItemOption(&o);
        o.rect = rect;
        o.state |= extra;
        probe->initStyleOption(&o, model.index(row, 0));
        return o;
    }
};

TEST(Look, cellsPaintExactlyAsTheStylePaintsThem)
{
    // The lean painting leaves out only the style's measuring of the text: every cell must come
    // out pixel for pixel as the style itself draws it, cut, wrapped, aligned, selected or not.
    StyledTable view;
    view.show();
    const QString longWords = QStringLiteral("PROCESSO DE COMPRA DE MATERIAIS DE ESCRITORIO PARA A FILIAL");
    // Per case: text, alignment, cell size, extra state, bold font, a check box, and whether the
    // text's part is sized to the text.
    const struct {
        QString text;
        Qt::Alignment align;
        QSize size;
        QStyle::State state;
        bool bold;
        bool checkable;
        bool textApart = false; // the text's part sized to the text (a list's item, not a table's)
    } cases[] = {
        {QStringLiteral("Pendente"), Qt::AlignLeft | Qt::AlignVCenter, {150, 19}, {}, false, false},
        {QStringLiteral("1.234,56"), Qt::AlignRight | Qt::AlignVCenter, {80, 19}, {}, false, false},
        {QStringLiteral("3/5"), Qt::AlignCenter, {62, 19}, QStyle::State_Selected | QStyle::State_Active, true, false},
        {longWords, Qt::AlignLeft | Qt::AlignVCenter, {120, 19}, {}, false, false},
        {longWords, Qt::AlignLeft | Qt::AlignVCenter, {120, 19}, QStyle::State_Selected, false, false},
        {QStringLiteral("SEMESPACOSMUITOLONGOSEMFIM"), Qt::AlignRight | Qt::AlignVCenter, {60, 19}, {}, true, false},
        {QStringLiteral("duas\nlinhas"), Qt::AlignLeft | Qt::AlignVCenter, {90, 19}, {}, false, false},
        {longWords, Qt::AlignLeft | Qt::AlignTop, {120, 40}, {}, false, false},
        {QString(), Qt::AlignLeft | Qt::AlignVCenter, {50, 19}, QStyle::State_Selected, false, false},
        {QStringLiteral("marcado"), Qt::AlignLeft | Qt::AlignVCenter, {90, 19}, {}, false, true},
        {QStringLiteral("à parte"), Qt::AlignRight | Qt::AlignVCenter, {90, 19}, QStyle::State_Selected, false, false, true},
    };
    for (const auto& c : cases) {
        // Each case replaces row 1's item; the model takes ownership of it.
        auto* item = new QStandardItem(c.text);
        item->setTextAlignment(c.align);
        QFont f = StyleRepository::main().Default().content->font;
        f.setBold(c.bold);
        item->setFont(f);
        if (c.checkable) {
            item->setCheckable(true);
            item->setCheckState(Qt::Checked);
        }
        view.model.setItem(1, 0, item);
        // The cell sits at (3,2) inside an image 6 by 4 pixels larger, so painting outside the
        // cell's rect would change the magenta margin and show up in the comparison.
        QStyleOptionViewItem opt = view.cell(1, QRect(QPoint(3, 2), c.size), c.state);
        // With textApart the selection covers only the text's part, not the whole cell.
        opt.showDecorationSelected = !c.textApart;
        // placesPartsByCell is true exactly for cells with neither a check box nor a text part of
        // their own; the other cases take another route but must still match pixel for pixel.
        EXPECT_EQ(placesPartsByCell(opt), !c.checkable && !c.textApart) << qPrintable(c.text);
        // Draws the same option either with the lean painter or with the style itself, onto an
        // image first filled with magenta so untouched pixels compare too.
        auto draw = [&](bool lean) {
            QImage img(c.size + QSize(6, 4), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::magenta);
            QPainter p(&img);
            if (lean)
                paintCell(&p, opt);
            else
                view.style()->drawControl(QStyle::CE_ItemViewItem, &opt, &p, &view);
            p.end();
            return img;
        };
        const QImage styled = draw(false);
        EXPECT_EQ(draw(true), styled) << qPrintable(c.text) << " " << c.size.width() << "x" << c.size.height();
        // The cell drew its text (not only its background).
        if (!c.text.isEmpty()) {
            QImage blank(styled.size(), styled.format());
            blank.fill(Qt::magenta);
            QPainter p(&blank);
            QStyleOptionViewItem empty = opt;
            empty.text.clear();
            view.style()->drawControl(QStyle::CE_ItemViewItem, &empty, &p, &view);
            p.end();
            EXPECT_NE(styled, blank) << qPrintable(c.text);
        }
    }
}

// ---- grid-pack views ----------------------------------------------------------------------

TEST(GridPack, footerCheckBoxesCustomPaintAndBands)
{
    MemoryTable t({"SELECT 0 selecionado, 'Fornecedor A' nome, 10 valor FROM dual",
                   "UNION ALL SELECT 1, 'Fornecedor B', 32.5 FROM dual"});
    TDataSource ds(nullptr, &t.q);
    TcxGrid grid;
    // A banded view; the band index returned below is given to two of the three columns.
    auto* view = new TcxGridDBBandedTableView(&grid);
    view->setDataSource(&ds);
    const int band = view->addBand("Participante");
    auto* sel = view->addColumn("Sel.", "selecionado", 40);
    // The selection column is drawn and edited as a check box.
    sel->kind = TcxGridDBColumn::Kind::CheckBox;
    view->addColumn("Nome", "nome", 160)->BandIndex = band;
    view->addColumn("Valor", "valor", 80)->BandIndex = band;
    view->setFooterVisible(true);
    // The count of `nome` with "Total: ,0" gives "Total: 2"; the sum of `valor` is 10 + 32.5 =
    // 42.5.
    view->addFooterSummary({"nome", TcxFooterSummary::Kind::Count, "Total: ,0"});
    view->addFooterSummary({"valor", TcxFooterSummary::Kind::Sum, ",0.00"});
    QStringList painted;
    // Called for each painted cell: colours row 1's `valor` red and records which fields were
    // painted.
    view->OnCustomDrawCell = [&](int row, TcxGridDBColumn* c, QStyleOptionViewItem& o) {
        if (c->FieldName == "valor" && row == 1)
            o.palette.setColor(QPalette::Text, Qt::red);
        painted << c->FieldName;
    };
    grid.resize(400, 200);
    grid.show();
    EXPECT_EQ(view->bandCaptions(), QStringList{"Participante"});
    EXPECT_EQ(view->footerText("nome"), "Total: 2");
    EXPECT_EQ(view->footerText("valor"), formatFloat(",0.00", 42.5));
    // The banded view uses the Default2 sheet, which has a band-header style.
    EXPECT_EQ(view->styleSheetUsed().name, "Default2");

    // A click on a check-box cell toggles the value in the record.
    t.q.first();
    const QModelIndex cell = view->queryModel()->index(0, view->queryModel()->columnOf("selecionado"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    EXPECT_EQ(t.q.fieldByName("selecionado").asInteger(), 1);
    // A read-only view leaves it alone.
    view->setEditing(false);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    EXPECT_EQ(t.q.fieldByName("selecionado").asInteger(), 1);
    // Lets the pending painting run, so the custom-draw callback has been called.
    QApplication::processEvents();
    EXPECT_TRUE(painted.contains("valor"));
    // Saves an image of the grid.
    test::grabToPng(&grid, "forms/grid_pack.png");
}

// Reopening a dataset with the same fields replaces the rows only: the header keeps what the
// buyer did to it and the view is not reset; other fields, or a dataset left closed, take the
// columns along.
TEST(GridPack, reopenWithTheSameFieldsKeepsTheHeaderAndReplacesTheRows)
{
    MemoryTable t({"SELECT 1 codigo, 'Parafuso' nome, 10 valor FROM dual",
                   "UNION ALL SELECT 2, 'Porca', 20 FROM dual UNION ALL SELECT 3, 'Arruela', 30 FROM dual"});
    TDataSource ds(nullptr, &t.q);
    TcxGrid grid;
    auto* view = new TcxGridDBTableView(&grid);
    view->setDataSource(&ds);
    // Only `nome` and `codigo` get columns; `valor` is in the dataset without a column, so the
    // view keeps it hidden.
    view->addColumn("Nome", "nome", 120);
    view->addColumn("Código", "codigo", 60);
    view->setFooterVisible(true);
    // A footer can sum a field that has no visible column.
    view->addFooterSummary({"valor", TcxFooterSummary::Kind::Sum, ",0"});
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.resize(400, 200);
    grid.show();
    QApplication::processEvents();

    db::QueryModel* model = view->queryModel();
    QHeaderView* h = view->horizontalHeader();
    const int nome = model->columnOf("nome"), codigo = model->columnOf("codigo"), valor = model->columnOf("valor");
    // Widens the `nome` section from 120 to 200.
    h->resizeSection(nome, 200); // widened by the buyer
    // Selects rows 0 and 2, two of the three rows.
    view->selectionModel()->select(model->index(0, nome), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(model->index(2, nome), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 2);

    // Counts model resets across the reopenings below.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    t.q.close();
    t.q.setSql({"SELECT 7 codigo, 'Rebite' nome, 5 valor FROM dual UNION ALL SELECT 8, 'Pino', 6 FROM dual"});
    t.q.open();
    // Moves to the last of the two new rows, which becomes the view's current row 1.
    t.q.last();
    QApplication::processEvents();
    // Same fields: no reset, the width of 200 and the column order stay, `valor` stays hidden, and
    // only the current row is selected. The footer sums 5 + 6 = 11.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, nome).data().toString(), "Pino");
    EXPECT_EQ(h->sectionSize(nome), 200);
    EXPECT_EQ(h->visualIndex(nome), 0);
    EXPECT_EQ(h->visualIndex(codigo), 1);
    EXPECT_TRUE(view->isColumnHidden(valor));
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1) << "no old selection stays on the new rows";
    EXPECT_EQ(view->footerText("valor"), "11");

    // Other fields: the columns are laid out again.
    t.q.close();
    // A different field set, with `valor` gone, resets the model once and lays the two columns out
    // again.
    t.q.setSql({"SELECT 'Bucha' nome, 9 codigo FROM dual"});
    t.q.open();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(h->visualIndex(model->columnOf("nome")), 0);
    EXPECT_EQ(model->index(0, model->columnOf("nome")).data().toString(), "Bucha");

    // Closed and left closed: rows at once, columns when the event loop runs.
    t.q.close();
    // Closing clears the rows at once; the columns go only when the event loop runs.
    EXPECT_EQ(model->rowCount(), 0);
    QApplication::processEvents();
    EXPECT_EQ(model->columnCount(), 0);
    t.q.open();
    EXPECT_EQ(model->rowCount(), 1);
    // After the columns were dropped, `nome` gets its width of 120 from addColumn again.
    EXPECT_EQ(h->sectionSize(model->columnOf("nome")), 120);
    EXPECT_EQ(takeErrors(), QStringList());
}

// Views of their own fields of one wide dataset (as each participant's prices of a comparison
// map): each header holds only its columns, edits by keyboard reach the field of the column
// typed in, a column hidden in one view stays shown in another, footers and the pick list work,
// and a statement with the fields elsewhere (a participant added before them) is followed.
TEST(GridPack, viewsOfTheirOwnFieldsEditTheirFieldsOnly)
{
    // Two records, with one price and type per participant plus a shared `vencedor`; unit_2 sums
    // to 2.5 + 4 = 6.5.
    MemoryTable t({"SELECT 'Parafuso' nome, 1.5 unit_1, '%' tipo_1, 2.5 unit_2, '$' tipo_2, 1 vencedor FROM dual",
                   "UNION ALL SELECT 'Porca', 3, '%', 4, '%', 2 FROM dual"});
    for (const char* f : {"unit_1", "unit_2"})
        t.q.fieldByName(f).setDisplayFormat(",0.00");
    TDataSource ds(nullptr, &t.q);
    ActiveWindow w;
    TcxGridDBTableView* views[2];
    for (int k = 1; k <= 2; ++k) {
        auto* v = new TcxGridDBTableView(w.add(new TcxGrid));
        // Own-fields mode is set before the data source, so each view's model holds only the
        // fields given to it as columns.
        v->setOwnFieldsOnly(true);
        v->setDataSource(&ds);
        v->setEditing(true);
        v->addColumn("Unit.", QString("unit_%1").arg(k), 70);
        v->addColumn("Tipo", QString("tipo_%1").arg(k), 40)->PickItems = QStringList{"%", "$"};
        // `vencedor` is shown only in the second view, although both views have it.
        v->addColumn("Venc.", "vencedor", 40)->Visible = k == 2;
        v->setFooterVisible(true);
        v->addFooterSummary({QString("unit_%1").arg(k), TcxFooterSummary::Kind::Sum, ",0.00"});
        v->columnsChanged();
        views[k - 1] = v;
    }
    ASSERT_TRUE(w.activate());
    // Each view has its own query model, so the same field can sit in a different section in each
    // view.
    auto section = [&](int k, const QString& field) { return views[k - 1]->queryModel()->columnOf(field); };

    for (int k = 1; k <= 2; ++k) {
        // Each header has exactly three sections: its unit price, its type and `vencedor`.
        EXPECT_EQ(views[k - 1]->horizontalHeader()->count(), 3) << k;
        EXPECT_EQ(views[k - 1]->columnAtSection(section(k, "vencedor"))->FieldName, "vencedor");
    }
    EXPECT_TRUE(views[0]->isColumnHidden(section(1, "vencedor")));
    EXPECT_FALSE(views[1]->isColumnHidden(section(2, "vencedor")));
    EXPECT_EQ(views[1]->footerText("unit_2"), formatFloat(",0.00", 6.5));

    // Typed in participant 2's unit price, row 2.
    QTableView* v2 = views[1];
    v2->setFocus();
    // Row 1 is "Porca"; its unit_2 is edited to 7.25 while unit_1 stays at 3.
    v2->setCurrentIndex(v2->model()->index(1, section(2, "unit_2")));
    QTest::keyClick(v2, Qt::Key_F2);
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "7,25");
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
    // The dataset reports recNo() 1 after the edit in row 1 of the view.
    EXPECT_EQ(t.q.recNo(), 1);
    EXPECT_EQ(t.q.fieldByName("unit_2").asFloat(), 7.25);
    EXPECT_EQ(t.q.fieldByName("unit_1").asFloat(), 3.0);
    // Participant 1's type picked from its list.
    QTableView* v1 = views[0];
    v1->setFocus();
    v1->setCurrentIndex(v1->model()->index(1, section(1, "tipo_1")));
    // F4 opens the list of participant 1's type; Down moves to "$", and only tipo_1 changes.
    QTest::keyClick(v1, Qt::Key_F4);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    QTest::keyClick(popup->focusWidget(), Qt::Key_Down);
    QTest::keyClick(popup->focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(t.q.fieldByName("tipo_1").asString(), "$");
    EXPECT_EQ(t.q.fieldByName("tipo_2").asString(), "%");
    // After post the footer sums 2.5 + 7.25 = 9.75.
    t.q.post();
    EXPECT_EQ(views[1]->footerText("unit_2"), formatFloat(",0.00", 9.75));

    // A participant added before them: the fields move, each view still shows its own.
    t.q.close();
    // unit_0 comes before the other fields and shifts every column; section() looks each field up
    // again by name.
    t.q.setSql({"SELECT 'Parafuso' nome, 9 unit_0, 1.5 unit_1, '%' tipo_1, 2.5 unit_2, '$' tipo_2, 1 vencedor FROM dual"});
    t.q.open();
    QApplication::processEvents();
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(views[k - 1]->horizontalHeader()->count(), 3) << k;
        EXPECT_EQ(views[k - 1]->model()->index(0, section(k, QString("unit_%1").arg(k))).data(db::QueryModel::RawValueRole).toDouble(),
                  k == 1 ? 1.5 : 2.5);
        // Each view keeps its column width of 70 and its hidden `vencedor` after the fields moved.
        EXPECT_EQ(views[k - 1]->columnWidth(section(k, QString("unit_%1").arg(k))), 70);
    }
    EXPECT_TRUE(views[0]->isColumnHidden(section(1, "vencedor")));
    EXPECT_FALSE(views[1]->isColumnHidden(section(2, "vencedor")));
    EXPECT_EQ(takeErrors(), QStringList());
}

TEST(GridPack, titleClickOrdersWithDirection)
{
    clearRights();
    // The list screen provides the dataset, its source and the title-click handler the grid is
    // wired to.
    TF_CondicaoLista list;
    auto* cx = new TcxGrid(list.ClientArea());
    auto* view = new TcxGridDBTableView(cx);
    view->setDataSource(list.DS_MainTable);
    auto* descricao = view->addColumn("Descrição", "descricao");
    // A header click on a column is routed to the list's handler with this view and the clicked
    // column.
    view->OnTitleClick = [&](TcxGridDBColumn* c) { list.CliqueTituloCxGrid(view, c); };
    list.show();
    QHeaderView* h = view->horizontalHeader();
    // Three clicks on the same title alternate the direction, starting with ascending.
    const char* expected[] = {" ASC", " DESC", " ASC"};
    for (const char* suffix : expected) {
        // Emits the header's signal directly instead of clicking with the mouse.
        emit h->sectionClicked(view->queryModel()->columnOf("descricao"));
        EXPECT_EQ(list.MainTable->sql().last(), QString("ORDER BY \"descricao\"") + suffix);
        // The marker appears exactly once, so each click replaces the ORDER BY clause rather than
        // adding another.
        EXPECT_EQ(list.MainTable->sqlText().count("/* Clausula ORDER BY */"), 1);
        EXPECT_EQ(descricao->SortOrder, QString(suffix) == " ASC" ? TcxSortOrder::soAscending : TcxSortOrder::soDescending);
        EXPECT_TRUE(h->isSortIndicatorShown());
    }
    EXPECT_EQ(takeErrors(), QStringList());
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is created before tests run, since the tests create widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The session starts before any test and stops after all have run; main returns the tests'
    // result code.
    startSession();
    const int rc = RUN_ALL_TESTS();
    stopSession();
    return rc;
}
