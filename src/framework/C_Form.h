#pragma once

#include "framework/C_Global_Form.h"

class QAction;
class QMenu;
class QToolButton;

namespace norva::fw {

// Simple window of the older generation with "&Sair" (TF_Single_Form).
class TF_Single_Form : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_Single_Form(QWidget* parent = nullptr);

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Sair1 = nullptr;

protected:
    virtual void B_SairClick();
};

} // namespace norva::fw
