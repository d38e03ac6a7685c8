#pragma once

#include <QDialog>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace norva::quotation {

// The purchase-process list that the host opens ("Compra de Suprimentos"). For now the window
// with its tool bar and "&Sair"; the list itself goes into Body.
class TF_CotacaoCompra : public QDialog {
    Q_OBJECT
public:
    explicit TF_CotacaoCompra(QWidget* parent = nullptr);
    ~TF_CotacaoCompra() override;

    QWidget* Panel_ToolBar = nullptr;
    QPushButton* B_Sair = nullptr;
    QWidget* Body = nullptr;

private:
    void B_SairClick();
};

// The list most recently opened by the host.
extern TF_CotacaoCompra* F_CotacaoCompra;

} // namespace norva::quotation
