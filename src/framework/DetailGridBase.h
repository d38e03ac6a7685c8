#pragma once

#include "framework/BaseForm.h"
#include "framework/LangDispatcher.h"

#include <QPointer>
#include <QVariantList>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QToolButton;

namespace norva::db {
class Query;
}

namespace norva::fw {

class LangComponent;

// A state that viewer mode took away from one control: the control, its class name and its
// former enabled state (read-only state for a data grid). Index 0 of the table keeps the form's
// show handler instead.
struct TSavedObject {
    QPointer<QObject> Control;
    QString ClassName;
    bool State = false;
    std::function<void()> ShowHandler;
};

// What the two detail bases share (TF_DetailGrid2, TF_DetailGrid5): a modal editor of the current
// record of a list's dataset (MainTable) that saves and deletes inside a database transaction.
//
// Rights: each record operation reads them; NovoRegistro and "&Novo" refuse without the right to
// insert, Grava refuses to save a new record without it and a changed record without the right
// to change, ExcluiRegistro refuses without the right to delete. A user without the right to
// change sees the record in viewer mode: every speed button but "&Sair", every menu item but
// "Sair1" disabled and every data grid read-only.
class DetailGridBase : public BaseForm {
    Q_OBJECT
public:
    ~DetailGridBase() override;

    db::Query* MainTable = nullptr;
    QWidget* FirstTabField = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // Called inside the saving transaction after the cached updates are applied: 0 after a save,
    // 1 after a delete.
    std::function<void(int)> OnCommit = [](int) {};
    std::function<void()> OnCancel = [] {};

    static constexpr int SavedObjectsCapacity = 513;
    std::array<TSavedObject, SavedObjectsCapacity> SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;

    QToolButton* B_Novo = nullptr;
    QToolButton* B_Grava = nullptr;
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Novo1 = nullptr;
    QAction* Grava1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Sair1 = nullptr;
    // For item grids of descendants (attach it with attachPopupMenu); no actions of its own.
    QMenu* PopupMenu2 = nullptr;
    QAction* Adiciona1 = nullptr;
    QAction* Modifica1 = nullptr;
    QAction* Exclui1 = nullptr;
    LangComponent* siLang = nullptr;

    // Inserts a record into the dataset and edits it modally.
    void NovoRegistro(db::Query* query);
    // Edits the current record modally (viewer mode without the right to change).
    void AlteraRegistro(db::Query* query);
    // Shows the current record modally with saving disabled.
    void ConsultaRegistro(db::Query* query);

    virtual void Novo();
    void Altera();
    virtual void Grava();
    void Cancela();
    // Runs the focused data edit's leave handler now (speed buttons never take the focus).
    void ExecutaOnExit();

    // True while ConsultaRegistro shows the record.
    bool consulting() const { return consulting_; }

protected:
    enum class Generation { Two, Five };
    DetailGridBase(QWidget* parent, Generation generation);

    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick();

    void FormShow() override;
    void FormActivate() override;
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* e) override;

    // The shared part of the delete operations, after the question.
    void excluiAtual(db::Query* query);
    // Reads the rights into NO_Insert, NO_Update and NO_Delete.
    void lerDireitos();
    // Shows a refusal and ends the action silently.
    [[noreturn]] void recusa(const LangTexts& message);
    QString localized(const LangTexts& t) const;

    Generation generation() const { return generation_; }

private:
    void showModal();
    void entraModoVisualizacao();
    void saiModoVisualizacao();
    void cancelaPendente();
    // The values of a new record once the window has prepared it (defaults, show handler):
    // closing asks about saving only when the buyer changed one of them.
    QVariantList valoresRegistro() const;
    void guardaNovoIntacto();
    bool novoIntacto() const;

    Generation generation_;
    bool consulting_ = false;
    std::vector<TSavedObject> savedOverflow_;
    QVariantList novoPreparado_;
};

} // namespace norva::fw
