#pragma once

#include "framework/BaseForm.h"

#include <QString>

class QAction;
class QFrame;
class QMenu;
class QToolButton;

namespace norva::db {
class Query;
}

namespace norva::fw {

class TColumn;
class TDBGrid;
class TcxGridDBTableView;
class TcxGridDBBandedTableView;

// List form of the older generation (TF_EntryGrid2): the descendant sets MainTable (and may
// choose another dataset for filtering and ordering with SetMaintableFiltro) and gives "&Novo",
// "&Altera" and "&Exclui" their work, typically the record operations of its detail form.
class TF_EntryGrid2 : public BaseForm {
    Q_OBJECT
public:
    explicit TF_EntryGrid2(QWidget* parent = nullptr);
    ~TF_EntryGrid2() override;

    db::Query* MainTable = nullptr;
    db::Query* MainTableFiltro = nullptr;
    QString SQL_INICIAL_Filtro;
    QString ULTIMO_CRITERIO_Filtro;
    QString ULTIMO_ORDER_BY_Filtro;
    QString ULTIMA_CONDICAO_EXTRA;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // What "&Imprime" prints, in this order of preference.
    TDBGrid* Grid = nullptr;
    TcxGridDBTableView* cxGridTV = nullptr;
    TcxGridDBBandedTableView* cxGridBandTV = nullptr;

    QToolButton* B_Novo = nullptr;
    QToolButton* B_Altera = nullptr;
    QToolButton* B_Exclui = nullptr;
    QFrame* ToolButton1 = nullptr;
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
    QAction* N3 = nullptr;
    QAction* Permisses1 = nullptr;

    void SetMaintableFiltro(db::Query* query);
    QString GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
    QString GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }
    // Re-filters without showing the filter dialog, with this extra condition.
    void AplicaFiltro(const QString& condicaoExtra);
    // Re-reads the current record of MainTable from the server into the cache (nothing is
    // written to the server).
    void AtualizaValueFields(const QString& keyColumn);
    // Title-click ordering: ascending, then descending on the next click of the same column.
    void OnCliqueTitulo(TColumn* column);

protected:
    // The same ordering without a direction (the request list uses it).
    void OnCliqueTituloSemDirecao(TColumn* column);

    virtual void B_NovoClick() {}
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    virtual void B_FiltroClick();
    virtual void B_PrintClick();
    virtual void B_SairClick();

    void FormShow() override;

private:
    void runFieldFilter(bool oculto, const QString* extra);
    static void rememberOrder(db::Query& dataset, const QString& quoted);
};

} // namespace norva::fw
