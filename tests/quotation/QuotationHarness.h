#pragma once

// The purchasing module loaded as the host loads it, for the quotation screens' tests: the host's
// connection as the buyer COMPRADOR of company 1, the list opened through Ex_F_CotacaoCompra, and
// small readers of what the grids show.
#include "support/ModuleLoader.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QTableView>

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <vector>
#include <libpq-fe.h>

namespace norva::test::quotation {

inline PGconn*& hostConnection()
{
    static PGconn* c = nullptr;
    return c;
}

// Runs a statement on the host's connection; the first column of the first row.
inline QString sql(const QString& text)
{
    PGresult* r = PQexec(hostConnection(), text.toUtf8().constData());
    const auto st = PQresultStatus(r);
    QString v;
    if (st == PGRES_TUPLES_OK && PQntuples(r) > 0)
        v = QString::fromUtf8(PQgetvalue(r, 0, 0));
    else if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        ADD_FAILURE() << qPrintable(text) << ": " << PQresultErrorMessage(r);
    PQclear(r);
    return v;
}

inline ModuleLoader& module()
{
    static ModuleLoader m;
    return m;
}

// Connects as the buyer, loads the module and hands it the connection.
inline void startModule()
{
    qputenv("NORVA_SETTINGS", "/nonexistent/norva-compras.ini");
    hostConnection() = openRawConnection(QStringLiteral("COMPRADOR"));
    sql("set role norva_user");
    sql("select norva.set_nls_parameters()");
    sql("select norva.pkg_norva__set_empresa(1)");
    module().load();
    writeSessionRows(hostConnection(),
                     {{"SERVER NAME", "local"}, {"USER NAME", "COMPRADOR"}, {"DEFAULT COMPANY", "1"}, {"LANGUAGE", "1"}});
    module().DBSync(hostConnection());
}

inline void stopModule()
{
    module().unload();
    PQfinish(hostConnection());
    hostConnection() = nullptr;
}

// Opens the list without the clock guard (non-modal) and returns it.
inline QWidget* openList()
{
    module().Ex_F_CotacaoCompra(false);
    QApplication::processEvents();
    return findTopLevel(QStringLiteral("F_CotacaoCompra"));
}

// Ticks every situation box of the list, so every demo process is shown.
inline void showEverySituation(QWidget* list)
{
    for (const char* name : {"ckbPendente", "ckbLiberadoAprovacao", "ckbAprovado", "ckbReprovado",
                             "ckbAguardandoRecebimento", "ckbRecebidas", "ckbBaixadas"})
        if (auto* box = findWidget<QCheckBox>(QString::fromLatin1(name), list); box && !box->isChecked())
            box->click();
}

inline void closeWindow(QWidget* w)
{
    if (w)
        if (auto* b = findWidget<QAbstractButton>(QStringLiteral("B_Sair"), w))
            b->click();
    QApplication::processEvents();
}

inline void click(QWidget* root, const char* name)
{
    auto* b = findWidget<QAbstractButton>(QString::fromLatin1(name), root);
    ASSERT_TRUE(b) << name;
    b->click();
}

inline QTableView* view(QWidget* root, const char* name)
{
    return findWidget<QTableView>(QString::fromLatin1(name), root);
}

inline int column(QTableView* v, const QString& field)
{
    QAbstractItemModel* m = v->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Qt::UserRole + 3).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    ADD_FAILURE() << "no column " << qPrintable(field);
    return -1;
}

inline QVariant cell(QTableView* v, int row, const QString& field)
{
    return v->model()->index(row, column(v, field)).data(Qt::UserRole);
}

inline QString text(QTableView* v, int row, const QString& field)
{
    return v->model()->index(row, column(v, field)).data(Qt::DisplayRole).toString();
}

// Rows of a grid's column, as the processes "year/number" when the field is PROCESSO_COMPRA.
inline QStringList columnValues(QTableView* v, const QString& field)
{
    QStringList out;
    for (int r = 0; r < v->model()->rowCount(); ++r)
        out << cell(v, r, field).toString();
    return out;
}

// The row the dataset stands on (the model marks it), -1 when none.
inline int currentRow(QTableView* v)
{
    for (int r = 0; r < v->model()->rowCount(); ++r)
        if (v->model()->index(r, 0).data(Qt::UserRole + 2).toInt() != 0)
            return r;
    return -1;
}

// Runs a statement on an administrator's connection (rows buyers may not write, a second
// session); the first column of the first row.
inline QString asAdmin(const QString& text)
{
    static PGconn* admin = openRawConnection();
    PGresult* r = PQexec(admin, text.toUtf8().constData());
    QString v;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
        v = QString::fromUtf8(PQgetvalue(r, 0, 0));
    else if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        ADD_FAILURE() << qPrintable(text) << ": " << PQresultErrorMessage(r);
    PQclear(r);
    return v;
}

// Opens the list's process ("year/number") in the editor; `work` runs while it is shown, then it
// is closed. `more` answers the windows the work opens. Returns the windows seen after the editor.
inline std::vector<ModalAnswerer::Seen> openInEditor(QWidget* list, const QString& process,
                                                     const std::function<void(QWidget*)>& work,
                                                     const std::function<void(ModalAnswerer&)>& more = {})
{
    QTableView* grid = view(list, "DTVMaintable");
    bool found = false;
    for (int r = 0; r < grid->model()->rowCount() && !found; ++r)
        if (cell(grid, r, "PROCESSO_COMPRA").toString() == process) {
            grid->setCurrentIndex(grid->model()->index(r, column(grid, "DESCRICAO")));
            found = true;
        }
    EXPECT_TRUE(found) << qPrintable(process);
    if (!found)
        return {};
    ModalAnswerer a;
    a.then([&](QWidget* editor) {
        work(editor);
        if (editor->isVisible())
            click(editor, "B_Sair");
    });
    if (more)
        more(a);
    click(list, "B_Altera");
    QApplication::processEvents();
    EXPECT_TRUE(a.done());
    return {a.seen().begin() + std::min<size_t>(1, a.seen().size()), a.seen().end()};
}

} // namespace norva::test::quotation
