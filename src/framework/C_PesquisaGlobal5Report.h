#pragma once

#include "framework/C_PesquisaGlobal2.h"

#include "db/Query.h"

#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

class QCheckBox;
class QStyleOptionViewItem;

namespace norva::fw {

class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

// The settings of one search of TF_PesquisaGlobal5Report; reset after every use.
struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;      // with several marked rows: column position, the mark being 0
    QVariant DefaultField = 2;     // counted from 1
    QVariant DefaultOperator = 3;  // counted from 1
    QString nomeCampoAtivo;        // column telling active (1) from inactive (0) rows
    pgStyle Style = pgWordSearch;  // kept for the caller; the panel is always shown
    bool utilizaMultiplasSelecao = false; // check-box marks; the first column must be SEL ("1"/"0")
    bool EscondeCheckAtivoInativo = false;
};

// Column search over a grid-pack grid with optional check-box marks and active/inactive
// switches (TF_PesquisaGlobal5Report). The caller fills parametrosPesquisa before every Open.
class TF_PesquisaGlobal5Report : public TF_PesquisaColunas {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    QPushButton* B_Localiza = nullptr;
    TcxGrid* DBGrid1 = nullptr;
    TcxGridDBTableView* DBGrid1DBTableView1 = nullptr;
    TcxGridDBColumn* grdColunSelecionado = nullptr;
    // Data columns in order (nine declared; a wider statement gets more).
    std::vector<TcxGridDBColumn*> grdColunas;
    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QPushButton* btnSelecionarTodos = nullptr;
    QPushButton* btnDesmarcarTodos = nullptr;
    QPushButton* btnInverterSelecao = nullptr;
    db::UpdateSql UpdateSQL1;

    // Shows the rows modally. On OK: with marks, every column of the only row, or the column
    // ResultField of every marked row; without marks, every column of the current row; all as
    // text, in order. Nothing on cancel. The settings are reset afterwards, also after an error.
    std::optional<QStringList> Open();

    void resetParametros() { parametrosPesquisa = TParametrosPesquisa(); }

protected:
    void FormShow() override;
    void B_OKClick() override;

private:
    void B_LocalizaClick();
    void search();
    void setMarks(int mode); // 1 all, 0 none, -1 invert
    void bindColumns();
    void drawCell(int row, TcxGridDBColumn* column, QStyleOptionViewItem& option);

    QString activeField_;
    QStringList baseSql_; // the wrapped statement before any search
    int resultField_ = 1;
    bool marks_ = false;
    std::optional<QStringList> result_;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace norva::fw
