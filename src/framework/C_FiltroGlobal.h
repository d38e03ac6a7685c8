#pragma once

#include "db/Params.h"
#include "framework/C_Filter.h"
#include "framework/FilterCondition.h"
#include "framework/FormHooks.h"

#include <QString>

#include <vector>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace norva::db {
class Query;
}

namespace norva::fw {

// The criterion dialog of the older list base (TF_FiltroGlobal, caption "Filtro"): the user
// writes a condition in the memo, typed or composed with the field list and operator buttons,
// and chooses an ordering among the columns. The condition is parsed by the filter grammar
// (FilterCondition.h): only the filtered statement's columns, the grammar's operators and
// functions, and literals that become bound parameters; anything else is refused with the
// filter error message and nothing runs. The ordering accepts only the listed columns.
class TF_FiltroGlobal : public TFilter, public IFieldFilterDialog {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal(QWidget* parent = nullptr);
    ~TF_FiltroGlobal() override;

    // Set by the caller.
    QString SQL_MAINTABLE;  // the statement as first shown
    QString CONDICAO_EXTRA; // a condition of the calling code (never typed by users), added as is
    // After a run: the parameters the result needs (the dataset's own, then the criterion's
    // literals) with value, name and data type, and their number.
    int ParametersCount = 0;
    db::Params ParametersValues;
    QString ResultCommand;

    QTabWidget* PageControl1 = nullptr;
    QListWidget* ListFieldWhere = nullptr;
    QPlainTextEdit* MemoWhere = nullptr;
    QPushButton* SpeedButton1 = nullptr; // "&Limpar"
    QPushButton* SpeedButton2 = nullptr; // "&Restaurar"
    QGroupBox* GroupBox1 = nullptr;      // "Operadores"
    QListWidget* ListFieldOrder = nullptr;
    QListWidget* ListFieldOrderSelect = nullptr;
    QPushButton* B_adiciona = nullptr;
    QPushButton* B_Remove = nullptr;
    QCheckBox* ckDesc = nullptr;
    db::Query* Query1 = nullptr;

    // Runs the dialog on the dataset (at once, without showing it, when oculto): the new
    // statement, or the dataset's current one when the user cancels. A hidden run whose test
    // fails shows the filter error and ends the caller's action silently.
    QString Filtro(db::Query& MainTable, bool Oculto) override;

    // One condition for the memo: asks for the value and writes the selected field, the
    // operator and the value as a literal of the field's kind (text in apostrophes, a date as
    // TO_DATE, a number as a number). Empty when nothing is to be appended.
    QString Expressao(const QString& titulo, const QString& operador);
    // A LIKE condition: 1 starts with, 2 contains, 3 ends with.
    QString ExpressaoLike(int opcao);

    // IFieldFilterDialog
    void setSqlInicial(const QString& sql) override { SQL_MAINTABLE = sql; }
    void setCriterio(const QString& condition) override;
    void setCondicaoExtra(const QString& condition) override { CONDICAO_EXTRA = condition; }
    // A comma list of column names, quoted or not, each optionally followed by "desc".
    void setOrderBy(const QString& commaList) override;
    const db::Params& parameters() const override { return ParametersValues; }
    QString criterio() const override;
    // The chosen order as a comma list of quoted names, each followed by " desc" when descending.
    QString orderBy() const override;
    QString condicaoExtra() const override { return CONDICAO_EXTRA; }

    // Makes this dialog the one the list bases create.
    static void Register();

protected:
    void B_OKClick() override;
    void B_CancelaClick() override;

private:
    struct OrderEntry {
        QString name;
        bool desc = false;
    };

    bool runOk(); // the OK step; false after its error message
    void appendToMemo(const QString& text);
    QString selectedField() const;
    // The value as a literal of the grammar for the field's kind; aborts after the message
    // for a date or a number that cannot be read.
    QString literalFor(const QString& field, const QString& value) const;
    const filtercond::Column* columnNamed(const QString& name) const;
    void fillOrderLists();
    void B_adicionaClick();
    void B_RemoveClick();
    void PeriodoClick();

    db::Query* MTable = nullptr;
    QString StrWhere;
    std::vector<filtercond::Column> columns_;
    std::vector<OrderEntry> pendingOrder_; // given before the run, checked against the columns
};

} // namespace norva::fw
