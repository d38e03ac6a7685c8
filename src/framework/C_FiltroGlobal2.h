#pragma once

#include "db/Params.h"
#include "db/Query.h"
#include "framework/C_Filter.h"
#include "framework/FormHooks.h"

#include <QStringList>

#include <vector>

class QComboBox;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace norva::fw {

// The criteria-row dialog of the newer list base (TF_FiltroGlobal2, caption "Filtro"): rows of
// connective, field, operator and values in the in-memory table Q_Criterio, eight rows in view.
// On OK the filtered dataset's condition is replaced by one line per row, every value a bound
// parameter, tested first and then opened.
class TF_FiltroGlobal2 : public TFilter, public ICriteriaFilterDialog {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QWidget* parent = nullptr);
    ~TF_FiltroGlobal2() override;

    // The controls of one criteria row (a panel of the control grid DBCtrlGrid1).
    struct CriteriaRow {
        QWidget* panel = nullptr;
        QComboBox* DBComboBox3 = nullptr; // "E", "OU"
        QComboBox* DBComboBox1 = nullptr; // field
        QComboBox* DBComboBox2 = nullptr; // operator
        QLineEdit* DBEdit1 = nullptr;
        QLineEdit* DBEdit2 = nullptr;
    };

    static constexpr int RowCount = 8;
    static constexpr int RowHeight = 29;

    QScrollArea* DBCtrlGrid1 = nullptr;
    QWidget* DBNavigator1 = nullptr;
    QToolButton* nbInsert = nullptr;
    QToolButton* nbDelete = nullptr;
    db::Query* Q_Criterio = nullptr;
    db::UpdateSql Upd_Criterio;
    db::Query* QryTeste = nullptr;
    bool OK = false; // the last run applied a filter

    // Runs the dialog modally on the dataset and, on success, rewrites and reopens it.
    void Filtro(db::Query& MTable);

    // The panels shown, one per criteria row, in row order.
    const std::vector<CriteriaRow>& rows() const { return rows_; }

    // ICriteriaFilterDialog
    db::Query& criteria() override { return *Q_Criterio; }
    void execute(db::Query& mainTable) override { Filtro(mainTable); }
    bool ok() const override { return OK; }

    // Makes this dialog the one the list bases create.
    static void Register();

protected:
    void B_OKClick() override;
    void B_CancelaClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(db::Query& MTable);
    void rebuildRows();
    void showRow(int row);
    void markCurrent();
    void setValue(int row, const char* field, const QString& value);
    void applyReadOnly(CriteriaRow& r, const QString& op);
    void insertRow();
    void deleteRow();

    QStringList fields_;
    std::vector<db::DataType> fieldTypes_;
    QString CampoDefault;
    db::Params ParametersValues;
    std::vector<CriteriaRow> rows_;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    bool loading_ = false;
};

} // namespace norva::fw
