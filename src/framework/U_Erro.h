#pragma once

#include <QDialog>
#include <QString>

#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace norva::fw {

// The error dialog: shows a readable text for an error that a screen left unhandled, asking the
// suite's database (norva.pkg_erro.mensagem_erro) for it, and keeps the raw text for support
// staff ("Copiar informações técnicas"). One instance, F_Erro, lives from module start to
// LibExit and is reused for every error.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    // Translates the exception's message and shows it modally; returns when the dialog is
    // closed. Errors of the translation query itself are not caught here.
    void Translate(QObject* sender, const std::exception& e);

    // The module's exception handler: Translate, never re-entering the dialog while it is shown
    // (a second error then gets a plain error box) and, when the translation query fails,
    // showing the raw text in the same dialog. Never throws.
    void HandleException(QObject* sender, const std::exception& e) noexcept;

    // The five-line report of the last translated error.
    QString TechnicalReport() const;
    const QString& TechnicalMessage() const { return sMensagemTecnica; }

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Copiarinformaestcnicas1Click();
    void showModal();

    QString sMensagemTecnica;
    bool showing_ = false;
};

// The module's one error dialog (created at module start, freed by LibExit).
extern TF_Erro* F_Erro;

} // namespace norva::fw
