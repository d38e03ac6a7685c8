#pragma once

#include "db/Query.h"
#include "framework/BaseForm.h"

class QAction;
class QFrame;
class QMenu;
class QToolButton;

namespace norva::fw {

class ICriteriaFilterDialog;
class LangComponent;
class TColumn;
class TDataSource;
class TDBGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TcxGridDBBandedTableView;

// List form of the newer generation (TF_EntryGrid5): it owns its main dataset (cached updates
// over "Data_Base", update object UPD_MainTable, data source DS_MainTable) whose statement the
// descendant writes, keeps the criteria of the criteria filter between runs, and has its texts
// in three languages.
class TF_EntryGrid5 : public BaseForm {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget* parent = nullptr);
    ~TF_EntryGrid5() override;

    db::Query* MainTable = nullptr;
    db::UpdateSql UPD_MainTable;
    TDataSource* DS_MainTable = nullptr;
    // Criteria kept between runs of the criteria filter: an in-memory table.
    db::Query* Q_Criterio_Filtro2 = nullptr;
    db::UpdateSql Upd_Criterio;
    TDBGrid* Grid = nullptr;
    TcxGridDBTableView* cxGridTV = nullptr;
    TcxGridDBBandedTableView* cxGridBandTV = nullptr;
    LangComponent* siLang = nullptr;

    QToolButton* B_Novo = nullptr;
    QToolButton* B_Altera = nullptr;
    QToolButton* B_Exclui = nullptr;
    QFrame* ToolButton1 = nullptr;
    QToolButton* B_Localiza = nullptr;
    QToolButton* B_Pesquisa_Principal = nullptr;
    QToolButton* B_Filtro = nullptr;
    QToolButton* B_Print = nullptr;
    QFrame* ToolButton2 = nullptr;
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Novo1 = nullptr;
    QAction* Altera1 = nullptr;
    QAction* Exclui1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Filtro1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Sair1 = nullptr;

    // Enables the record buttons by the rights and by whether MainTable has a current record.
    void Ativa_Desativa_Botoes();
    // Title-click ordering of a data grid, and of a grid-pack view with a direction.
    void CliqueTitulo(TColumn* column);
    void CliqueTituloCxGrid(TcxGridDBTableView* view, TcxGridDBColumn* column);

protected:
    virtual void B_NovoClick() {}
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    // Only takes the focus off the focused control (its leave handler runs); descendants add
    // the search.
    virtual void B_LocalizaClick();
    virtual void B_Pesquisa_PrincipalClick() {}
    virtual void B_FiltroClick();
    virtual void B_PrintClick();
    virtual void B_SairClick();

    // Events of MainTable; descendants that extend them call these.
    virtual void MainTableAfterOpen();
    virtual void MainTableAfterPost();
    virtual void MainTableAfterDelete();

    void FormShow() override;
    void FormClose() override;

private:
    static void copyCriteria(db::Query& from, db::Query& to);

    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    ICriteriaFilterDialog* F_FiltroGlobal2 = nullptr;
};

} // namespace norva::fw
