#pragma once

#include "framework/BaseForm.h"

class QFrame;

namespace norva::fw {

// The tool-bar skeleton of the newer generation: the strip and a one-pixel separator under it.
class TF_Global_Form5 : public BaseForm {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    QFrame* Panel_Separator = nullptr;
};

} // namespace norva::fw
