#pragma once

#include "framework/BaseForm.h"

class QToolButton;

namespace norva::fw {

// The plain base of the module's small dialogs (TFilter): a tool bar with "&OK" and "&Cancela",
// a fixed border, centred. Enter moves to the next control, except in a memo (a new line) and in
// a data grid (the next column). Both buttons close the window; descendants replace the handlers
// and decide by their own state what closing means.
class TFilter : public BaseForm {
    Q_OBJECT
public:
    explicit TFilter(QWidget* parent = nullptr);

    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;

protected:
    virtual void B_OKClick();
    virtual void B_CancelaClick();

    void showEvent(QShowEvent* e) override;

private:
    bool sized_ = false;
};

} // namespace norva::fw
