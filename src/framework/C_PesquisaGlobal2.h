#pragma once

#include "db/Params.h"
#include "framework/C_PesquisaGlobal.h"

#include <vector>

class QComboBox;
class QHBoxLayout;

namespace norva::fw {

// The column search that TF_PesquisaGlobal2, TF_PesquisaGlobal5 and TF_PesquisaGlobal5Report
// share: the caller's statement wrapped between the marker lines "/* Clausula WHERE */" and
// "/* Clausula ORDER BY */", a column list, an operator list and the case modes. Each search
// replaces the condition of the previous one by "WHERE" + column + Predicado, the typed value
// bound as a parameter.
class TF_PesquisaColunas : public TF_PesquisaBase {
    Q_OBJECT
public:
    QLineEdit* Word_Search = nullptr;
    QComboBox* ComboBox1 = nullptr; // columns
    QComboBox* ComboBox2 = nullptr; // operators
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;

    // The comparison of one search for the operator's caption ("Contendo", "Iniciado",
    // "Finalizado", "=", "<", "<=", ">", ">=", "<>") and the typed value: the operator and a
    // bound parameter whose value is the trimmed text (with "%" where the LIKE operators put it).
    // The value is handed to the query when the search opens it.
    QString Predicado(const QString& operador, const QString& valor);

    // Name of the parameter that carries the typed value.
    QString searchParameter() const { return searchParam_; }

protected:
    TF_PesquisaColunas(QWidget* parent, const QStringList& operators, const QString& gridSearchCaption,
                       const QString& editSearchCaption);

    // Builds the statement around the caller's SQL and opens it; keeps the column names and types.
    void openWrapped(const QStringList& head, const QString& sql, const QStringList& tail);
    // Fills the column list from the open query and preselects (positions counted from 1).
    void fillColumnList(int defaultField, int defaultOperator);
    // One search: the previous condition replaced by the current choice, plus extra lines.
    void runColumnSearch(const QStringList& extraLines = {});
    // A title click: the order replaced by the clicked column.
    void orderByColumn(const QString& fieldName);

    struct ColumnInfo {
        QString name;
        db::DataType type;
    };
    std::vector<ColumnInfo> columns_;
    QHBoxLayout* searchLine_ = nullptr; // the edit, then the descendant's search button

private:
    QString pendingValue_;
    QString searchParam_;
};

// Column search with "Contendo" as the first operator (TF_PesquisaGlobal2).
class TF_PesquisaGlobal2 : public TF_PesquisaColunas {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    QPushButton* B_Pesquisa = nullptr;
    TDBGrid* DBGrid1 = nullptr;

    // Shows the caller's rows modally: the value of column ResultField (counted from 1) of the
    // chosen row, or a null QVariant on cancel. DefaultField and DefaultOperator preselect the
    // column and the operator (counted from 1).
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

protected:
    void FormShow() override;

private:
    void B_PesquisaClick();
    bool wordSearch_ = false;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

} // namespace norva::fw
