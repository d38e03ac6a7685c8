/*
 * Shows a readable text for an exception in a frameless modal dialog and keeps the raw text for a
 * technical report. HandleException is the entry point: it calls Translate, which stores the raw
 * message, asks a database function for the readable one, puts that in the memo and runs the modal
 * loop through showModal. showing_ is set for the length of that loop, so an error raised
 * meanwhile goes to a plain error box instead. The memo's context menu copies TechnicalReport to
 * the clipboard or closes the dialog, and F_Erro is cleared when the instance it names is
 * destroyed.
 */
#include "framework/U_Erro.h"

#include "db/Query.h"
#include "db/ScopeExit.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace norva::fw {

TF_Erro* F_Erro = nullptr;

namespace {

// The dialog and its background picture share this size, in pixels.
const QColor kNavy(0x00, 0x00, 0x80);
constexpr int kWidth = 479;
constexpr int kHeight = 208;

// The dialog's background: white with a soft blue band on the left and a thin navy frame.
QPixmap backgroundPicture()
{
    QPixmap pm(kWidth, kHeight);
    pm.fill(Qt::white);
    QPainter p(&pm);
    // The gradient runs horizontally over the first 100 pixels, from light blue to white.
    QLinearGradient band(0, 0, 100, 0);
    band.setColorAt(0, QColor(0xC8, 0xD8, 0xF0));
    band.setColorAt(1, Qt::white);
    p.fillRect(QRect(1, 1, 100, kHeight - 2), band);
    p.setPen(kNavy);
    p.drawRect(0, 0, kWidth - 1, kHeight - 1);
    p.setPen(QColor(0xC8, 0xD8, 0xF0));
    // Separator line at y 150, just above the OK button, which sits at y 162.
    p.drawLine(20, 150, kWidth - 20, 150);
    return pm;
}

} // namespace

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // This label is created first, so widgets created later stack above it.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setPixmap(backgroundPicture());
    // The background label lets mouse events through to whatever lies under it.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(32, 36, 53, 57);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(110, 36, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #000080; background: transparent; }"));
    // PopupMenu1 replaces the memo's own context menu and is shown by the handler connected below.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(200, 162, 80, 28);
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    SpeedButton1->setStyleSheet(QStringLiteral("QPushButton { color: #000080; }"));
    SpeedButton1->setDefault(true);
    connect(SpeedButton1, &QPushButton::clicked, this, guarded(this, [this] { accept(); }));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // While the memo holds the focus, Return or Enter triggers Fechar1 and closes the dialog.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The menu's short-cuts work while the memo has the focus, as the menu is the memo's.
    Memo1->addAction(Copiarinformaestcnicas1);
    Memo1->addAction(Fechar1);
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            guarded(this, [this] { Copiarinformaestcnicas1Click(); }));
    connect(Fechar1, &QAction::triggered, this, guarded(this, [this] { accept(); }));
    connect(Memo1, &QWidget::customContextMenuRequested, this, guarded(this, [this](const QPoint& pos) {
                // The request gives the position in viewport coordinates, so it is mapped from the
                // viewport to the screen.
                PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos));
            }));
}

TF_Erro::~TF_Erro()
{
    // The global is cleared only when it names this instance; any other instance it points to is
    // left untouched.
    if (F_Erro == this)
        F_Erro = nullptr;
}

void TF_Erro::Translate(QObject* sender, const std::exception& e)
{
    Q_UNUSED(sender);
    // The raw text is stored before the query runs, so the report still holds it when the query
    // throws.
    const QString message = exceptionMessage(e);
    sMensagemTecnica = message;
    {
        // The query is scoped to this block, so it is destroyed before the modal loop starts.
        db::Query q(this);
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.setSql({QStringLiteral("select norva.pkg_erro.mensagem_erro(:1) mensagem from dual")});
        // The parameter named 1 takes the raw text, and the result column mensagem fills the memo.
        q.paramByName(QStringLiteral("1")).setAsString(message);
        q.open();
        Memo1->setPlainText(q.fieldByName(QStringLiteral("mensagem")).asString());
    }
    showModal();
}

void TF_Erro::HandleException(QObject* sender, const std::exception& e) noexcept
{
    const QString message = exceptionMessage(e);
    try {
        // showing_ is true only inside showModal's exec.
        if (showing_) {
            // An error raised while the dialog is up (by a handler running under its modal
            // loop) must not re-enter it.
            dialogs::error(message);
            return;
        }
        try {
            Translate(sender, e);
        } catch (const std::exception& failure) {
            // The translation itself failed (function missing, connection lost): the raw text
            // is all there is to show.
            sMensagemTecnica = message + "\n" + exceptionMessage(failure);
            Memo1->setPlainText(message);
            showModal();
        }
    } catch (const std::exception& failure) {
        qCritical("norva: error dialog failed: %s (original error: %s)", failure.what(),
                  qUtf8Printable(message));
    } catch (...) {
        qCritical("norva: error dialog failed (original error: %s)", qUtf8Printable(message));
    }
}

QString TF_Erro::TechnicalReport() const
{
    // Example: memo "A" and raw text "B" give "****** Mensagem Exibida ******\nA\n\n******
    // Mensagem Técnica ******\nB\n".
    const QStringList lines{QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
                            QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    return lines.join('\n') + '\n';
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    dialogs::setClipboardText(TechnicalReport());
}

void TF_Erro::showModal()
{
    showing_ = true;
    // The flag is reset however exec ends, including by an exception.
    ScopeExit reset([this] { showing_ = false; });
    // Putting the focus on the memo lets the Return and Enter shortcuts of Fechar1 reach it.
    Memo1->setFocus();
    exec();
}

void TF_Erro::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QScreen* screen = QGuiApplication::primaryScreen();
    // The dialog is centred on the primary screen's available area each time it is shown. With an
    // area from 0,0 to 1920x1040, the centre (959,519) minus the rect centre (239,103) moves it to
    // (720,416).
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace norva::fw
