#pragma once

#include "framework/BaseForm.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class QAbstractItemView;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace norva::db {
class Query;
}

namespace norva::fw {

class TColumn;
class TDataSource;
class TDBGrid;

// How a caller opens a search dialog: the list alone, or with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// What the four module-wide search dialogs share: caption "Pesquisa ", the tool bar with "&OK",
// "&Cancela", a divider and a hidden "&Tabela", the query over "Data_Base" and its data source,
// the search panel Panel1 above the result grid, the grid's menu PopupMenu1 (search on F3, OK on
// Enter, Cancela on Esc) and the search edit's menu PopupMenu2 (search on Enter, then the focus
// goes to the grid). Esc anywhere in the dialog cancels.
class TF_PesquisaBase : public BaseForm {
    Q_OBJECT
public:
    db::Query* Query = nullptr;
    TDataSource* DataSource1 = nullptr;
    QWidget* Panel1 = nullptr;

    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QFrame* ToolButton1 = nullptr;
    QToolButton* B_Tabela = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr; // "&Pesquisar" or "&Localizar" (F3)
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

protected:
    TF_PesquisaBase(QWidget* parent, const QString& gridSearchCaption, const QString& editSearchCaption);

    // The grid below the search panel, with PopupMenu1 attached.
    void setResultGrid(QWidget* grid, QWidget* focusTarget);
    // The search edit, with PopupMenu2 attached; the search button that both menus click.
    void setSearchControls(QLineEdit* edit, QAbstractButton* searchButton);

    virtual void B_OKClick();
    virtual void B_CancelaClick();

    QWidget* gridFocus_ = nullptr;
};

// The word search (TF_PesquisaGlobal): the caller writes a statement that filters with the text
// parameter WordSearch into Query, sets ResultField and WordSearch and calls Open.
class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal() override;

    int ResultField = 1;       // column returned, counted from 1
    bool WordSearch = false;   // show the search panel
    QWidget* TableForm = nullptr;

    QLineEdit* Word_Search = nullptr;
    QPushButton* B_Pesquisa = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr; // "Conteúdo"
    QRadioButton* RadioButton2 = nullptr; // "Iniciado por"
    QRadioButton* RadioButton3 = nullptr; // "Finalizado por"
    TDBGrid* DBGrid1 = nullptr;

    // Opens the caller's statement (with the edit emptied) and shows the dialog modally: the
    // value of column ResultField of the chosen row, a null QVariant when the user cancels. A
    // statement the server refuses raises from here, before anything is shown. The query is
    // closed afterwards.
    QVariant Open();
    // Column `index` (counted from 1) of the row chosen at the last successful Open.
    QVariant GetResults(int index) const;

protected:
    void FormShow() override;
    void B_OKClick() override;

private:
    void B_PesquisaClick();
    void bindWordSearch();

    QVariantList Results;
};

// Title-click ordering of any data grid over a query: the statement is taken apart at its first
// WHERE and first ORDER BY (outside literals, comments and parentheses), keeping its condition
// and its parameters, and ordered by the clicked column, ascending, or descending when it was
// already ordered ascending by it. A statement that fails to open is put back and reopened after
// "Erro no filtro!", and the click ends silently.
void SortGridByTitle(TDBGrid* grid, TColumn* column);

// The statement text ordered by a column (the rewrite of SortGridByTitle); `quoted` is the
// column's name in double quotes.
QString OrderedByTitle(const QString& sql, const QString& quoted);

extern TF_PesquisaGlobal* F_PesquisaGlobal;

} // namespace norva::fw
