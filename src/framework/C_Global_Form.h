#pragma once

#include "framework/BaseForm.h"

namespace norva::fw {

// The bare tool-bar skeleton of the older generation.
class TF_Global_Form : public BaseForm {
    Q_OBJECT
public:
    explicit TF_Global_Form(QWidget* parent = nullptr);
};

} // namespace norva::fw
