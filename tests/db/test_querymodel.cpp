// The item model over a dataset: consistency under Qt's model tester through the dataset's
// whole life, the roles a grid reads, edits and row moves made from a view, and the freeze
// while controls are disabled.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/QueryModel.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>

using norva::db::Connection;
using norva::db::DataType;
using norva::db::DbError;
using norva::db::Query;
using norva::db::QueryModel;
using norva::db::UpdateSql;

namespace {

// The same single handle as in the dataset tests: opened in main, adopted by each test's
// Connection and used by the helpers for setup and checks.
PGconn* g_handle = nullptr;

// On failure the ASSERT returns only from this helper. The message is copied before PQclear frees
// the result.
void exec(const char* sql)
{
    PGresult* r = PQexec(g_handle, sql);
    const auto st = PQresultStatus(r);
    const std::string err = PQresultErrorMessage(r);
    PQclear(r);
    ASSERT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << ": " << err;
}

QString scalar(const char* sql)
{
    PGresult* r = PQexec(g_handle, sql);
    QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0)
        ? QString::fromUtf8(PQgetvalue(r, 0, 0))
        : QStringLiteral("<none>");
    PQclear(r);
    return v;
}

// Collects what QAbstractItemModelTester reports (it warns under "qt.modeltest").
QStringList g_testerFailures;
// The handler that was installed before, restored in TearDown. Every message that does not come
// from the model tester goes on to it.
QtMessageHandler g_previousHandler = nullptr;

void collectTesterFailures(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    // The category can be null, so it is checked before the comparison. Only the tester's warnings
    // are kept.
    if (type == QtWarningMsg && ctx.category && qstrcmp(ctx.category, "qt.modeltest") == 0) {
        g_testerFailures << msg;
        return;
    }
    g_previousHandler(type, ctx, msg);
}

// Columns: id (integer), nome (text), qtde (number), dt (date-time), obs (text).
class QueryModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four rows per test. The dataset has no cached updates here, so each post runs the update
        // object's statements on qm_item at once, and tests can read the table right after post.
        exec("delete from qm_item");
        exec("insert into qm_item values"
             " (1, 'Parafuso', 1234.5, '2024-03-05 14:30:00', null),"
             " (2, 'Arruela', null, null, 'urgente'),"
             " (3, 'Porca', 10, '2024-01-31 00:00:00', null),"
             " (4, 'Rebite', 0.25, '2024-02-29 23:59:59', 'lote 7')");
        db.adopt(g_handle);
        // Rows are found by :OLD_id, the id as read, and only nome, qtde and obs are updated.
        upd.modifySql = QStringList{"update qm_item set nome = :nome, qtde = :qtde, obs = :obs where id = :OLD_id"};
        upd.insertSql = QStringList{"insert into qm_item (id, nome, qtde, dt, obs) values (:id, :nome, :qtde, :dt, :obs)"};
        upd.deleteSql = QStringList{"delete from qm_item where id = :OLD_id"};
        // The dataset lives in a unique_ptr so that a test can destroy it while the model still
        // watches it.
        q = std::make_unique<Query>();
        q->setConnection(&db);
        q->setUpdateObject(&upd);
        q->setSqlText("select id, nome, qtde, dt, obs from qm_item order by id");
        model = std::make_unique<QueryModel>(q.get());
        // Rethrows the stored exception only to read its message, so tests check errors rather
        // than an exception thrown out of setData.
        model->setErrorHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors << QString::fromUtf8(ex.what());
            }
        });
        g_testerFailures.clear();
        // Installed before the tester exists, so the checks the tester runs on construction are
        // collected too.
        g_previousHandler = qInstallMessageHandler(collectTesterFailures);
        // In Warning mode the tester logs each inconsistency instead of aborting, and TearDown
        // fails the test if any warning arrived.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    void TearDown() override
    {
        // The tester goes first, since it watches the model, and the handler is restored before
        // the check. The model then goes before its dataset, and the dataset before the handle is
        // released.
        tester.reset();
        qInstallMessageHandler(g_previousHandler);
        EXPECT_TRUE(g_testerFailures.isEmpty()) << g_testerFailures.join('\n').toStdString();
        model.reset();
        q.reset();
        db.release();
    }

    // An unknown field gives column -1 and so an invalid index.
    QModelIndex cell(int row, const char* field) const
    {
        return model->index(row, model->columnOf(field));
    }

    Connection db;
    UpdateSql upd;
    std::unique_ptr<Query> q;
    std::unique_ptr<QueryModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList errors;
};

// The tester checks every announced change against the model's answers before and after it,
// so this walks the dataset through each kind of change with the tester watching.
TEST_F(QueryModelTest, staysConsistentThroughTheDatasetsWholeLife)
{
    // After each step the model must report the dataset's row count and current row. Once the
    // dataset is closed, that means 0 rows and row -1.
    const auto inStep = [&](const char* step) {
        EXPECT_EQ(model->rowCount(), q->active() ? q->recordCount() : 0) << step;
        EXPECT_EQ(model->currentRow(), q->active() ? q->recNo() : -1) << step;
    };
    EXPECT_EQ(model->rowCount(), 0);
    q->open();
    inStep("open");
    EXPECT_EQ(model->columnCount(), 5);
    q->next();
    inStep("next");
    q->insert(); // before the current record
    inStep("insert");
    q->fieldByName("id").setAsInteger(10);
    q->fieldByName("nome").setAsString("Bucha");
    q->post();
    inStep("post of an insert");
    q->append();
    inStep("append");
    q->cancel();
    inStep("cancel of an append");
    q->first();
    q->edit();
    q->fieldByName("nome").setAsString("Parafuso sextavado");
    q->post();
    inStep("edit and post");
    q->last();
    q->deleteRecord();
    inStep("delete of the last record");
    q->first();
    q->deleteRecord();
    inStep("delete of the first record");
    q->refresh();
    inStep("refresh");
    // Changes made while controls are disabled reach the model only when controls are enabled
    // again.
    q->disableControls();
    q->append();
    q->fieldByName("id").setAsInteger(11);
    q->fieldByName("nome").setAsString("Pino");
    q->post();
    q->first();
    q->enableControls();
    inStep("work with controls disabled");
    q->close();
    inStep("close");
    EXPECT_EQ(model->rowCount(), 0);
    q->open();
    inStep("reopen");
    EXPECT_EQ(model->rowCount(), 4) << "two deleted, two inserted";
    // The new text closes the dataset, and the open brings back two columns in another order, all
    // under the tester's watch.
    q->setSqlText("select nome, id from qm_item where id > 2 order by id");
    q->open();
    inStep("other statement");
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toLower(), "nome");
}

// A model of a few fields of a wide dataset: its columns are those fields in the list's order,
// every role and edit goes to the field behind the column, and a statement with the fields in
// other places is followed by name.
TEST_F(QueryModelTest, aFieldSubsetShowsAndEditsOnlyItsFieldsByName)
{
    q->open();
    // Columns follow the list's order: obs first, nome second, and qtde is no column at all.
    model->setFieldSubset({"obs", "falta", "nome"});
    ASSERT_EQ(model->columnCount(), 2) << "a name the dataset lacks is left out";
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, QueryModel::FieldNameRole).toString().toLower(), "obs");
    EXPECT_EQ(model->columnOf("nome"), 1);
    EXPECT_EQ(model->columnOf("qtde"), -1);
    // fieldOf maps a column back to the dataset's field index.
    EXPECT_EQ(model->fieldOf(1), q->fieldByName("nome").index());
    EXPECT_EQ(model->index(3, 0).data().toString(), "lote 7");
    EXPECT_EQ(model->index(3, 1).data().toString(), "Rebite");

    // Setting a cell puts the dataset into Edit on that row. The post then writes obs through the
    // update statement, and nome stays as it was.
    EXPECT_TRUE(model->setData(model->index(1, 0), QString("caixa")));
    q->post();
    EXPECT_EQ(scalar("select id || '|' || nome || '|' || obs from qm_item where id = 2"), "2|Arruela|caixa");

    // The same fields elsewhere in another statement: still found by name.
    q->setSqlText("select obs, qtde, id, nome from qm_item order by id");
    q->open();
    // In the new statement nome is field 3, yet it stays column 1 of the model.
    EXPECT_EQ(model->fieldOf(1), 3);
    EXPECT_EQ(model->index(1, 0).data().toString(), "caixa");
    EXPECT_TRUE(model->setData(model->index(0, 1), QString("Parafuso longo")));
    q->post();
    // qtde is numeric(15,2), so the server prints 1234.5 as 1234.50.
    EXPECT_EQ(scalar("select nome || '|' || qtde from qm_item where id = 1"), "Parafuso longo|1234.50");

    // Without the list every field is a column again.
    model->setFieldSubset({});
    // The statement has four fields and so four columns, with nome as field 3.
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->columnOf("nome"), 3);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(QueryModelTest, insertsAndRemovalsAreAnnouncedAtTheirRows)
{
    q->open();
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);

    q->setRecNo(2);
    q->insert();
    ASSERT_EQ(inserted.count(), 1);
    // rowsInserted carries parent, first and last, so argument 1 is the first row: the new record
    // took row 2.
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(model->data(model->index(2, 0), QueryModel::RowStateRole).toInt(), QueryModel::InsertingRow);
    EXPECT_EQ(model->data(cell(3, "nome")).toString(), "Porca") << "rows after the new one moved down";
    q->cancel();
    // Cancelling the insert removes that same row again.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(model->data(cell(2, "nome")).toString(), "Porca");

    q->setRecNo(1);
    // With no cached updates the delete reaches the table at once, as the count shows.
    q->deleteRecord();
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed[1][1].toInt(), 1);
    EXPECT_EQ(model->data(cell(1, "nome")).toString(), "Porca");
    EXPECT_EQ(scalar("select count(*) from qm_item where id = 2"), "0");
    EXPECT_EQ(resets.count(), 0) << "single-row changes must not reset the grid";
}

TEST_F(QueryModelTest, cellsExposeDisplayTextValueNullFlagAndAlignment)
{
    q->open();
    // The format is set after open, and DisplayRole must match the field's displayText under it.
    q->fieldByName("qtde").setDisplayFormat(",0.00");
    q->setRecNo(0);
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    struct Case {
        int row;
        const char* field;
        QMetaType editType; // type of EditRole, also when null
        bool null;
        int alignment;
    };
    const Case cases[] = {
        {0, "id", QMetaType::fromType<qlonglong>(), false, right},
        {0, "nome", QMetaType::fromType<QString>(), false, left},
        {0, "qtde", QMetaType::fromType<double>(), false, right},
        {0, "dt", QMetaType::fromType<QDateTime>(), false, left},
        {0, "obs", QMetaType::fromType<QString>(), true, left},
        {1, "qtde", QMetaType::fromType<double>(), true, right},
        {1, "dt", QMetaType::fromType<QDateTime>(), true, left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " row " + std::to_string(c.row));
        const QModelIndex i = cell(c.row, c.field);
        ASSERT_TRUE(i.isValid());
        // The field's display text is read from the current record, so the dataset moves to the
        // case's row first.
        q->setRecNo(c.row);
        const norva::db::Field& f = q->fieldByName(c.field);
        EXPECT_EQ(i.data(Qt::DisplayRole).toString(), f.displayText());
        EXPECT_EQ(i.data(QueryModel::IsNullRole).toBool(), c.null);
        // RawValueRole is invalid exactly when the value is null, while EditRole keeps its type
        // even for a null value.
        EXPECT_EQ(i.data(QueryModel::RawValueRole).isValid(), !c.null);
        const QVariant edit = i.data(Qt::EditRole);
        EXPECT_EQ(edit.metaType(), c.editType);
        EXPECT_EQ(edit.isNull(), c.null);
        EXPECT_EQ(i.data(Qt::TextAlignmentRole).toInt(), c.alignment);
        EXPECT_EQ(i.data(QueryModel::FieldNameRole).toString().toLower(), QString(c.field));
        if (c.null) {
            EXPECT_EQ(i.data(Qt::DisplayRole).toString(), "");
        }
    }
    // Edit values are the typed values, not the formatted text.
    EXPECT_EQ(cell(0, "qtde").data(Qt::EditRole).toDouble(), 1234.5);
    EXPECT_EQ(cell(0, "dt").data(Qt::EditRole).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    EXPECT_EQ(cell(1, "obs").data(Qt::EditRole).toString(), "urgente");
}

TEST_F(QueryModelTest, headerShowsLabelsAndFlagsHiddenFields)
{
    q->open();
    q->fieldByName("nome").setDisplayLabel("Material");
    q->fieldByName("obs").setVisible(false);
    QSignalSpy headers(model.get(), &QAbstractItemModel::headerDataChanged);
    // Label and visibility are set on the fields directly, so the model is told through
    // fieldsChanged, which raises one headerDataChanged.
    model->fieldsChanged();
    EXPECT_EQ(headers.count(), 1);

    const int nome = model->columnOf("NOME");
    const int obs = model->columnOf("obs");
    EXPECT_EQ(nome, q->fieldByName("nome").index()) << "columns are field indexes; lookup ignores case";
    EXPECT_EQ(model->headerData(nome, Qt::Horizontal).toString(), "Material");
    EXPECT_EQ(model->headerData(model->columnOf("id"), Qt::Horizontal).toString().toLower(), "id");
    EXPECT_TRUE(model->headerData(nome, Qt::Horizontal, QueryModel::FieldVisibleRole).toBool());
    EXPECT_FALSE(model->headerData(obs, Qt::Horizontal, QueryModel::FieldVisibleRole).toBool());
    EXPECT_EQ(model->columnCount(), 5) << "hidden fields stay columns";
    EXPECT_EQ(model->headerData(obs, Qt::Horizontal, QueryModel::DataTypeRole).toInt(), int(DataType::Text));
    EXPECT_EQ(model->columnOf("nao_existe"), -1);
}

TEST_F(QueryModelTest, editingACellEditsThatRecordAndPostWritesIt)
{
    q->open();
    q->first();
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy current(model.get(), &QueryModel::currentRowChanged);

    // Only editable cells can be set. setData on another row moves the dataset there and enters
    // Edit.
    ASSERT_TRUE(model->flags(cell(2, "nome")) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->setData(cell(2, "nome"), QString("Porca sextavada")));
    EXPECT_EQ(q->recNo(), 2) << "the dataset moved to the edited row";
    EXPECT_EQ(q->state(), Query::State::Edit);
    EXPECT_EQ(q->fieldByName("nome").asString(), "Porca sextavada");
    EXPECT_EQ(cell(2, "nome").data().toString(), "Porca sextavada");
    // The edited row reports EditingRow and the other rows OtherRow.
    EXPECT_EQ(cell(2, "nome").data(QueryModel::RowStateRole).toInt(), QueryModel::EditingRow);
    EXPECT_EQ(cell(0, "nome").data(QueryModel::RowStateRole).toInt(), QueryModel::OtherRow);
    EXPECT_GE(changed.count(), 1);
    ASSERT_GE(current.count(), 1);
    EXPECT_EQ(current.last()[0].toInt(), 2);

    // Setting a second cell of the same record keeps the same Edit going. The table changes only
    // at post.
    EXPECT_TRUE(model->setData(cell(2, "qtde"), 12.5)) << "a second field of the same record";
    EXPECT_EQ(scalar("select nome from qm_item where id = 3"), "Porca") << "nothing written before post";
    q->post();
    EXPECT_EQ(scalar("select nome || '|' || qtde from qm_item where id = 3"), "Porca sextavada|12.50");
    // After the post the row is the current one in Browse.
    EXPECT_EQ(cell(2, "nome").data(QueryModel::RowStateRole).toInt(), QueryModel::CurrentRow);

    // An invalid QVariant sets the field to null.
    EXPECT_TRUE(model->setData(cell(3, "obs"), QVariant())) << "clearing a value";
    q->post();
    EXPECT_EQ(scalar("select coalesce(obs, 'null') from qm_item where id = 4"), "null");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(QueryModelTest, refusedEditsChangeNothing)
{
    q->open();
    q->fieldByName("id").setReadOnly(true);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QModelIndex index;
        int role;
    };
    // The indexes are taken once, when the array is built. Each arrange also changes the model for
    // the cases after it: the read-only model set by the second case is undone by the third.
    const Case cases[] = {
        {"read-only field", [] {}, cell(1, "id"), Qt::EditRole},
        {"read-only model", [&] { model->setReadOnly(true); }, cell(1, "nome"), Qt::EditRole},
        {"display role", [&] { model->setReadOnly(false); }, cell(1, "nome"), Qt::DisplayRole},
        {"invalid index", [] {}, QModelIndex(), Qt::EditRole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q->first();
        c.arrange();
        EXPECT_FALSE(model->setData(c.index, QString("9"), c.role));
        // A refused edit neither enters Edit nor moves the dataset away from record 0.
        EXPECT_EQ(q->state(), Query::State::Browse);
        EXPECT_EQ(q->recNo(), 0);
    }
    EXPECT_FALSE(model->flags(cell(1, "id")) & Qt::ItemIsEditable);
    q->close();
    // Once the dataset is closed the model has no rows, so no cell can be set.
    EXPECT_FALSE(model->setData(model->index(0, 1), QString("x")));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(QueryModelTest, failedEditGoesToTheErrorHandlerAndLeavesTheRecord)
{
    q->open();
    q->beforeEdit = [](Query&) { throw DbError("registro bloqueado"); };
    // The failing beforeEdit makes setData return false, and its message goes to the error
    // handler.
    EXPECT_FALSE(model->setData(cell(1, "nome"), QString("Outro")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("registro bloqueado"));
    EXPECT_EQ(q->state(), Query::State::Browse);
    EXPECT_EQ(cell(1, "nome").data().toString(), "Arruela");

    // An empty handler counts as none.
    model->setErrorHandler({});
    EXPECT_THROW(model->setData(cell(1, "nome"), QString("Outro")), DbError)
        << "without a handler the error reaches the caller, never silence";
    EXPECT_EQ(scalar("select nome from qm_item where id = 2"), "Arruela");
}

TEST_F(QueryModelTest, viewsMoveTheDatasetAndFollowIt)
{
    q->open();
    QSignalSpy current(model.get(), &QueryModel::currentRowChanged);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    // Setting the view's current index moves the dataset to that row.
    model->setCurrentIndex(model->index(2, 1));
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_EQ(model->currentRow(), 2);
    EXPECT_EQ(cell(2, "id").data(QueryModel::RowStateRole).toInt(), QueryModel::CurrentRow);
    ASSERT_GE(changed.count(), 1) << "old and new current rows are repainted";

    current.clear();
    // A move made on the dataset is reported to the view as currentRowChanged.
    q->first();
    ASSERT_EQ(current.count(), 1) << "moves made by the screen reach the view";
    EXPECT_EQ(current[0][0].toInt(), 0);

    // A screen that refuses to leave the record: the view is sent back to it.
    current.clear();
    q->beforeScroll = [](Query&) { throw DbError("informe a quantidade"); };
    // The move fails in beforeScroll. The model announces row 0 again so the view returns there,
    // and the error goes to the handler.
    model->setCurrentRow(3);
    EXPECT_EQ(q->recNo(), 0);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current[0][0].toInt(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("informe a quantidade"));

    // Rows that are not there are ignored.
    q->beforeScroll = nullptr;
    // Rows past the end, or negative, leave the dataset where it is.
    model->setCurrentRow(99);
    model->setCurrentRow(-1);
    EXPECT_EQ(q->recNo(), 0);
}

TEST_F(QueryModelTest, disabledControlsFreezeTheModelUntilEnabled)
{
    q->open();
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy current(model.get(), &QueryModel::currentRowChanged);

    q->disableControls();
    q->disableControls(); // nested, as helper routines do
    // Three deletes from the first record leave one record, which last then edits.
    q->first();
    q->deleteRecord();
    q->deleteRecord();
    q->deleteRecord();
    q->last();
    q->edit();
    q->fieldByName("nome").setAsString("Ultimo");
    q->post();
    EXPECT_EQ(model->rowCount(), 4) << "views keep the rows they were told of";
    // A view painting meanwhile must get empty cells past the dataset's end, not a crash.
    EXPECT_FALSE(cell(3, "nome").data().isValid());
    // Cells are read from the dataset as it is now, so row 0 already shows the edit.
    EXPECT_EQ(cell(0, "nome").data().toString(), "Ultimo");
    q->enableControls();
    EXPECT_EQ(resets.count(), 0) << "still disabled once";
    q->enableControls();

    // Instead of announcing each change, the model announces one reset, with the dataset's single
    // row and current row 0.
    EXPECT_EQ(inserted.count() + removed.count() + changed.count(), 0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 1);
    ASSERT_GE(current.count(), 1);
    EXPECT_EQ(current.last()[0].toInt(), 0);
}

TEST_F(QueryModelTest, survivesItsDatasetGoing)
{
    q->open();
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    // Destroying the dataset while the model lives resets the model. From then on it answers as
    // empty and ignores moves and edits.
    q.reset();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->query(), nullptr);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);
    model->setCurrentRow(0);
    EXPECT_FALSE(model->setData(model->index(0, 0), 1));
}

} // namespace

int main(int argc, char** argv)
{
    // The signals watched by QSignalSpy need an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    g_handle = norva::test::openRawConnection();
    // The table is created once per process; SetUp empties and refills it.
    exec("create table qm_item (id integer primary key, nome varchar(40) not null, qtde numeric(15,2),"
         " dt timestamp(0), obs varchar(40))");
    const int rc = RUN_ALL_TESTS();
    PQfinish(g_handle);
    return rc;
}
