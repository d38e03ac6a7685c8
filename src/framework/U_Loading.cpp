/*
 * Shows a translucent wait overlay over an owner window, with a message and a spinning ring of
 * dots. ExecutaLoading sets the overlay's opacity, colours and geometry, lays out the message and
 * the Spinner, shows the overlay and starts the Spinner's timer. Hiding the overlay stops the
 * timer again. layoutChildren runs on every resize, so the layout follows the geometry taken from
 * the owner.
 */
#include "framework/U_Loading.h"

#include "framework/GridStyle.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace norva::fw {

namespace {

// A ring of dots going round, drawn on a transparent background.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent)
        , timer_(new QTimer(this))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // The head advances one dot every 80 ms, a full turn of 12 dots in 960 ms.
        timer_->setInterval(80);
        connect(timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % kDots;
            update();
        });
    }
    void start() { timer_->start(); }
    void stop() { timer_->stop(); }
    bool running() const { return timer_->isActive(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int side = std::min(width(), height());
        // The ring's radius is 35% of the shorter side, and each dot's radius is 6%.
        const double radius = side * 0.35;
        const QPointF c(width() / 2.0, height() / 2.0);
        for (int i = 0; i < kDots; ++i) {
            const double a = 2 * M_PI * i / kDots;
            // The age counts the steps since the head was at dot i; for example, step 2 and dot 5
            // give age 9.
            const int age = (step_ - i + kDots) % kDots;
            QColor col(Qt::white);
            // The head dot has alpha 1.0 and the oldest (age 11) about 0.22, so the ring fades
            // behind the head.
            col.setAlphaF(1.0 - double(age) / kDots * 0.85);
            p.setPen(Qt::NoPen);
            p.setBrush(col);
            const double r = side * 0.06;
            p.drawEllipse(QPointF(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a)), r, r);
        }
    }

private:
    static constexpr int kDots = 12;
    QTimer* timer_;
    int step_ = 0;
};

} // namespace

TF_Loading::TF_Loading(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Loading"));
    Panel_Mensagem = new QLabel(this);
    Panel_Mensagem->setObjectName(QStringLiteral("Panel_Mensagem"));
    Panel_Mensagem->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    Panel_Mensagem->setWordWrap(true);
    Panel_Mensagem->setAutoFillBackground(true);
    QFont f = tahoma10(true);
    f.setPointSize(16);
    Panel_Mensagem->setFont(f);
    Image_Animacao = new Spinner(this);
    Image_Animacao->setObjectName(QStringLiteral("Image_Animacao"));
}

void TF_Loading::ExecutaLoading(QWidget* AOwner, const QString& AMensagem, const QColor& ACorFundo,
                                quint8 ATransparencia)
{
    // The 0 to 255 alpha is scaled to an opacity; for example, 200 gives about 0.78.
    setWindowOpacity(ATransparencia / 255.0);
    Panel_Mensagem->setText(AMensagem);
    QPalette p = Panel_Mensagem->palette();
    p.setColor(QPalette::Window, ACorFundo);
    // White on dark backgrounds, black on light ones: the message stays readable on any colour.
    p.setColor(QPalette::WindowText, ACorFundo.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
    Panel_Mensagem->setPalette(p);
    QPalette own = palette();
    own.setColor(QPalette::Window, ACorFundo);
    setPalette(own);
    setAutoFillBackground(true);
    if (AOwner) {
        // The owner's outer rectangle, title bar included, as the owner's position and size.
        const QWidget* top = AOwner->window();
        // The owner's top-level window is used, so the overlay covers the whole window even when
        // the owner is a child widget. Without an owner, the geometry is left as it was.
        setGeometry(top->frameGeometry());
    }
    layoutChildren();
    show();
    raise();
    // repaint paints at once instead of waiting for the event loop, so the overlay is visible
    // before the caller's work starts.
    repaint();
    // The cast relies on Image_Animacao being built as a Spinner in the constructor.
    static_cast<Spinner*>(Image_Animacao)->start();
}

void TF_Loading::layoutChildren()
{
    // The message ends at the middle of the window; the animation runs below it.
    const int top = height() / 2 + Panel_Mensagem->font().pointSize();
    Panel_Mensagem->setGeometry(0, 0, width(), top);
    // The Spinner's height is a quarter of the window, kept between 32 and 96; at a height of 600
    // it is 96.
    const int h = std::max(32, std::min(96, height() / 4));
    Image_Animacao->setGeometry(0, top, width(), h);
    Image_Animacao->raise();
}

void TF_Loading::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutChildren();
}

void TF_Loading::hideEvent(QHideEvent* e)
{
    // The timer is stopped so that a hidden overlay does not keep repainting.
    static_cast<Spinner*>(Image_Animacao)->stop();
    QWidget::hideEvent(e);
}

} // namespace norva::fw
