#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace norva::fw {

class QuickRep;
class TNumEdit;
class TppViewer;

// The report preview (TF_Preview, "Visualização"): a maximised modal window with the viewer,
// the tool bar (close, print, paging, page edit, zoom list) and the status bar. The report is
// generated once per showing, when the page edit first takes the focus; an error while
// generating goes to the error dialog and closes the preview.
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);
    ~TF_Preview() override;

    TppViewer* ppViewer1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Primeira = nullptr;
    QToolButton* B_Anterior = nullptr;
    QToolButton* B_Proxima = nullptr;
    QToolButton* B_Ultima = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    QComboBox* AdrockComboBox1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* L_Status = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* IrParaPagina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Sair1 = nullptr;

    // Set once the report has been generated in this showing.
    bool Executed = false;

    // Attaches the report and shows the window modally; returns when it is closed.
    void Execute(QuickRep& report);
    // Shows a report in a preview owned by the owner and releases the preview afterwards, also
    // after an error.
    static void Show(QuickRep& report, QWidget* owner);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void generate();
    void zoomChanged(int index);
    void goToTypedPage();
    bool pageEditKey(QKeyEvent* e);
    void print();

    QuickRep* report_ = nullptr;
};

} // namespace norva::fw
