#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QTimer;

namespace norva::fw {

// The wait overlay (TF_Loading): a translucent borderless window placed exactly over its owner
// with a message and a looping animation. Callers hide it when their work is done.
class TF_Loading : public QWidget {
    Q_OBJECT
public:
    explicit TF_Loading(QWidget* parent = nullptr);

    // Shows the overlay over the owner with the message, the background colour and the
    // transparency (alpha, 0 transparent to 255 opaque).
    void ExecutaLoading(QWidget* AOwner, const QString& AMensagem, const QColor& ACorFundo, quint8 ATransparencia);

    QLabel* Panel_Mensagem = nullptr;
    QWidget* Image_Animacao = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void layoutChildren();
};

} // namespace norva::fw
