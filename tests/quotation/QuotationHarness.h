#pragma once

// The purchasing module loaded as the host loads it, for the quotation screens' tests: the host's
// connection as the buyer COMPRADOR of company 1, the list opened through Ex_F_CotacaoCompra, and
// small readers of what the grids show.
#include "support/ModuleLoader.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <functional>
#include <tuple>
#include <vector>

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

// A new process of company 1 (delivery place 1) opened on the server's date, with its quotation
// row: year, number and quotation id. The tests take its requests as each needs.
inline std::tuple<QString, QString, QString> newProcessRow(const QString& descricao)
{
    const QString ano = sql("select extract(year from norva.sysdate())::int");
    const QString numero = sql("select nextval('norva_mat.sq_numero_processo_compra')");
    sql("insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, descricao, codigo_empresa,"
        " sequencial_local_entrega) values (" + ano + ", " + numero + ", trunc(norva.sysdate()), '" + descricao + "', 1, 1)");
    const QString cotacao = sql("insert into norva_mat.cotacao_compra (ano_processo, numero_processo) values (" + ano +
                                ", " + numero + ") returning id_cotacao_compra");
    return {ano, numero, cotacao};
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

// Runs a statement on an administrator's connection of its own (rows buyers may not write, a
// second session holding locks); the first column of the first row.
inline QString adminSql(const QString& text)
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

// A participant written as the editor writes one (currency 1, lead time 5 days, the given payment
// condition or none), with its offered items generated for the quotation's requests; its key.
inline QString addParticipantRow(const QString& cotacao, const QString& fornecedor, int ordem,
                                 const QString& condicao = QStringLiteral("null"))
{
    const QString id = adminSql(QStringLiteral("insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra,"
                                               " codigo_fornecedor, ordem, codigo_moeda, prazo_entrega,"
                                               " id_condicao_pagamento_compra) values (%1, %2, %3, 1, 5, %4)"
                                               " returning id_cotacao_compra_fornecedor")
                                    .arg(cotacao, fornecedor)
                                    .arg(ordem)
                                    .arg(condicao));
    adminSql("select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material(" + cotacao + ", 'F', " + id + ")");
    return id;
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

// Participant k's price grid in the editor.
inline QTableView* priceGrid(QWidget* editor, int k)
{
    return view(editor, qPrintable(QStringLiteral("DTVFor_%1").arg(k)));
}

// Types a value into a cell the way a buyer does: the cell made current, the editor opened by the
// first key, the text typed, Enter.
inline void typeCell(QWidget* editor, int k, int row, const char* base, const QString& value)
{
    QTableView* v = priceGrid(editor, k);
    ASSERT_TRUE(v);
    const QModelIndex idx = v->model()->index(row, column(v, QStringLiteral("%1_%2").arg(QString::fromLatin1(base)).arg(k)));
    v->setFocus();
    v->setCurrentIndex(idx);
    QApplication::processEvents();
    QTest::keyClick(v, value.isEmpty() ? Qt::Key_Delete : Qt::Key(value.at(0).unicode()));
    QWidget* cell = QApplication::focusWidget();
    ASSERT_TRUE(cell && cell != v) << "no cell editor for " << base;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(cell)) {
        spin->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(spin, value);
    } else if (auto* line = qobject_cast<QLineEdit*>(cell)) {
        line->selectAll();
        QTest::keyClicks(line, value);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
}

// Chooses an item of a combo box by its text, as a buyer picks it from the list.
inline void choose(QWidget* root, const QString& name, const QString& itemText)
{
    auto* box = findWidget<QComboBox>(name, root);
    ASSERT_TRUE(box) << qPrintable(name);
    const int i = box->findText(itemText);
    ASSERT_GE(i, 0) << qPrintable(itemText);
    box->setFocus();
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
    QApplication::processEvents();
}

// Leaves the price grids for the header: the row typed is saved.
inline void leaveGrid(QWidget* editor)
{
    findWidget<QWidget>("DBEdit_Descricao", editor)->setFocus();
    QApplication::processEvents();
}

// Opens the list's process ("year/number") in the editor; `work` runs while it is shown, then it
// is closed. `more` answers the windows the work opens. Returns every modal window seen: the
// editor first, then the others (the editor coming back after a window it opened closes is
// none). Without `more` the work must open no window.
// Makes the list's row of the process ("year/number") the current one; a failure when it is not listed.
inline bool standOnProcess(QTableView* grid, const QString& process)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (cell(grid, r, "PROCESSO_COMPRA").toString() == process) {
            grid->setCurrentIndex(grid->model()->index(r, column(grid, "DESCRICAO")));
            return true;
        }
    ADD_FAILURE() << "process not in the list: " << qPrintable(process);
    return false;
}

// The large-process generator (norva-db demo --large-process): one process of company 1 with
// `participants` participants x `materials` materials, every offer open and priced. Returns its
// year, number and quotation id.
inline QStringList makeLargeProcess(int participants, int materials)
{
    QFile generator(QStringLiteral(NORVA_SOURCE_DIR "/sql/generators/large_process.sql"));
    if (!generator.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no generator at " << qPrintable(generator.fileName());
        return {};
    }
    // A session of its own: the generator leaves its helpers in the session's temporary schema.
    PGconn* c = openRawConnection();
    const QString script = QString::fromUtf8(generator.readAll());
    for (const QString& step : {QStringLiteral("begin"),
                                QStringLiteral("select set_config('norva.grande_participantes', '%1', true), "
                                               "set_config('norva.grande_materiais', '%2', true)")
                                    .arg(participants)
                                    .arg(materials),
                                script, QStringLiteral("commit")}) {
        PGresult* r = PQexec(c, step.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok)
            ADD_FAILURE() << PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(c);
    return adminSql("select ano_processo || '/' || numero_processo || '/' || id_cotacao_compra from "
                    "norva_mat.cotacao_compra order by id_cotacao_compra desc limit 1")
        .split('/');
}

inline std::vector<ModalAnswerer::Seen> editProcess(QWidget* list, const QString& process, std::function<void(QWidget*)> work,
                                                    std::function<void(ModalAnswerer&)> more = {})
{
    if (!standOnProcess(view(list, "DTVMaintable"), process))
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
    // The answerer's last actions run now, while the editor is closed: none of them may reach
    // the editor when it is shown again.
    QApplication::processEvents();
    std::vector<ModalAnswerer::Seen> seen;
    for (const ModalAnswerer::Seen& s : a.seen())
        if (seen.empty() || s.objectName != QLatin1String("F_CotacaoCompraDetalhe"))
            seen.push_back(s);
    EXPECT_TRUE(a.done());
    if (!more && seen.size() != 1)
        for (const ModalAnswerer::Seen& x : seen)
            ADD_FAILURE() << "window " << qPrintable(x.objectName) << ": " << qPrintable(x.text);
    return seen;
}

} // namespace norva::test::quotation
