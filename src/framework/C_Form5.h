#pragma once

#include "framework/C_Global_Form5.h"

class QAction;
class QMenu;
class QToolButton;

namespace norva::fw {

// Simple window of the newer generation with "&Sair" (TF_Single_Form5).
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Sair1 = nullptr;

protected:
    virtual void B_SairClick();
};

} // namespace norva::fw
