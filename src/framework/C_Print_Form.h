#pragma once

#include "framework/BaseForm.h"

#include <functional>
#include <memory>

class QPrintDialog;
class QPrinter;

namespace norva::fw {

// Report-parameter window (TF_Print_Form): "&Visualiza" and "&Imprime" run the descendant's
// handlers, one at a time (a second click while a report is being produced is ignored), and
// are enabled by the user's print right for the form.
class TF_Print_Form : public BaseForm {
    Q_OBJECT
public:
    explicit TF_Print_Form(QWidget* parent = nullptr);
    ~TF_Print_Form() override;

    QToolButton* B_Visualiza = nullptr;
    QToolButton* B_Imprime = nullptr;
    QFrame* ToolButton1 = nullptr;
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Visualiza1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Sair1 = nullptr;
    QPrintDialog* PrintDialog1 = nullptr;

    // Set while a report runs.
    bool BotaoClicado = false;
    // The handlers the buttons run under the busy guard; by default the descendant's
    // B_VisualizaClick and B_ImprimeClick.
    std::function<void()> EventoVisualizaFilho;
    std::function<void()> EventoImprimeFilho;

    // The print setup (with page numbers); no base button calls it.
    void B_ConfiguraClick();

protected:
    virtual void B_VisualizaClick() {}
    virtual void B_ImprimeClick() {}
    virtual void B_SairClick();

    void FormShow() override;

private:
    void guardado(const std::function<void()>& evento);

    std::unique_ptr<QPrinter> printer_;
};

} // namespace norva::fw
