/*
 * Builds the modal report preview and drives it. The constructor lays out the tool bar, the viewer
 * and the status panel, and wires the buttons, the menu shortcuts and the viewer's signals.
 * Execute attaches the report for the length of the modal loop. Each showing resets Executed and
 * applies the first zoom entry, which puts the focus on the page edit. The event filter on that
 * edit then queues generate. Once pages exist, the same filter turns the page edit's focus changes
 * and keys into page jumps and scrolling.
 */
#include "framework/U_Preview.h"

#include "framework/Guard.h"
#include "framework/NumEdit.h"
#include "framework/QuickRep.h"
#include "framework/ReportPrinter.h"
#include "framework/ReportViewer.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace norva::fw {
namespace {

QToolButton* toolButton(QToolBar* bar, const char* name, const QString& text, const QString& hint,
                        QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setIcon(bar->style()->standardIcon(icon));
    // Paging buttons are given an empty text, so they show only their icon.
    b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    // Without focus, a click on a button does not take the focus from the page edit, so the edit's
    // focus-out jump does not fire on every click.
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
}

QLabel* panelCaption(QToolBar* bar, const QString& text)
{
    auto* l = new QLabel(text, bar);
    l->setContentsMargins(8, 0, 4, 0);
    bar->addWidget(l);
    return l;
}

} // namespace

TF_Preview::TF_Preview(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    B_Sair = toolButton(ToolBar1, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                        QStyle::SP_DialogCloseButton);
    B_Imprime = toolButton(ToolBar1, "B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                           QStyle::SP_FileDialogDetailedView);
    ToolBar1->addSeparator();
    panelCaption(ToolBar1, QStringLiteral("Paginação"));
    B_Primeira = toolButton(ToolBar1, "B_Primeira", {}, QStringLiteral("Primeira página"), QStyle::SP_MediaSkipBackward);
    B_Anterior = toolButton(ToolBar1, "B_Anterior", {}, QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward);
    NumEdit1 = new TNumEdit(ToolBar1);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(Decimal(1));
    NumEdit1->setFixedWidth(60);
    ToolBar1->addWidget(NumEdit1);
    B_Proxima = toolButton(ToolBar1, "B_Proxima", {}, QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward);
    B_Ultima = toolButton(ToolBar1, "B_Ultima", {}, QStringLiteral("Última página"), QStyle::SP_MediaSkipForward);
    ToolBar1->addSeparator();
    panelCaption(ToolBar1, QStringLiteral("Zoom"));
    AdrockComboBox1 = new QComboBox(ToolBar1);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    AdrockComboBox1->setEditable(false);
    ToolBar1->addWidget(AdrockComboBox1);

    ppViewer1 = new TppViewer(this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    auto* status = new QHBoxLayout(Panel1);
    status->setContentsMargins(6, 2, 6, 2);
    status->addWidget(L_Status);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each menu item is also added to the dialog itself, so its window-wide shortcut works while
    // the menu is closed.
    auto item = [this](const char* name, const QString& text, const QKeySequence& key) {
        QAction* a = PopupMenu1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    Imprime1 = item("Imprime1", QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    IrParaPagina1 = item("IrParaPagina1", QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = item("Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    // Escape closes the preview through this action, the same way as the Sair button.
    Sair1 = item("Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));

    connect(B_Sair, &QToolButton::clicked, this, guarded(this, [this] { close(); }));
    connect(Sair1, &QAction::triggered, this, guarded(this, [this] { close(); }));
    connect(B_Imprime, &QToolButton::clicked, this, guarded(this, [this] { print(); }));
    connect(Imprime1, &QAction::triggered, this, guarded(this, [this] { print(); }));
    // Ctrl+G only moves the focus to the page edit; the jump happens on Enter or when the edit
    // loses focus.
    connect(IrParaPagina1, &QAction::triggered, this, guarded(this, [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); }));
    connect(Zoom1, &QAction::triggered, this, guarded(this, [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); }));
    connect(B_Primeira, &QToolButton::clicked, this, guarded(this, [this] { ppViewer1->firstPage(); }));
    connect(B_Anterior, &QToolButton::clicked, this, guarded(this, [this] { ppViewer1->priorPage(); }));
    connect(B_Proxima, &QToolButton::clicked, this, guarded(this, [this] { ppViewer1->nextPage(); }));
    connect(B_Ultima, &QToolButton::clicked, this, guarded(this, [this] { ppViewer1->lastPage(); }));
    connect(AdrockComboBox1, &QComboBox::activated, this, guarded(this, [this](int i) { zoomChanged(i); }));
    // Keeps the page edit showing the viewer's page after any move, including moves made by the
    // buttons.
    connect(ppViewer1, &TppViewer::pageChanged, this, [this](int page) { NumEdit1->setValue(Decimal(page)); });
    connect(ppViewer1, &TppViewer::statusChanged, L_Status, &QLabel::setText);
    // The filter must be installed for page keys, focus-driven generation and the jump on leaving
    // the edit to work.
    NumEdit1->installEventFilter(this);
}

TF_Preview::~TF_Preview() = default;

// report_ is cleared after the modal loop, so generate and print do nothing once Execute has
// returned.
void TF_Preview::Execute(QuickRep& report)
{
    report_ = &report;
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    report_ = nullptr;
}

void TF_Preview::Show(QuickRep& report, QWidget* owner)
{
    // The unique_ptr deletes the preview when Execute returns or throws.
    std::unique_ptr<TF_Preview> preview(new TF_Preview(owner));
    preview->Execute(report);
}

void TF_Preview::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Resetting the flag makes every new showing generate the report again.
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);
    // zoomChanged also focuses the page edit, which normally starts generation through the event
    // filter.
    zoomChanged(0);
    // The page edit normally takes the focus with the window; the timer covers a platform that
    // does not hand it over.
    QTimer::singleShot(0, this, [this] {
        if (!Executed && isVisible())
            generate();
    });
}

void TF_Preview::generate()
{
    // Generation runs at most once per showing; the flag is set before the work starts, so a
    // failed attempt is not retried.
    if (Executed || !report_)
        return;
    Executed = true;
    bool failed = false;
    runGuarded(this, [this, &failed] {
        try {
            report_->OnPage = [this](int page) {
                L_Status->setText(QStringLiteral("Gerando página %1 ...").arg(page));
                L_Status->repaint();
            };
            // The guard's destructor removes the page callback on both a normal return and an
            // exception, so the report never calls into a status label that may be gone.
            struct Clear {
                QuickRep* r;
                ~Clear() { r->OnPage = nullptr; }
            } clear{report_};
            ppViewer1->setPages(report_->generate());
        } catch (...) {
            failed = true;
            // The rethrow passes the exception on to runGuarded, so the flag only records the
            // failure without swallowing it.
            throw;
        }
    });
    // Rejecting is queued rather than done here, so the dialog closes only after runGuarded and
    // the current event have finished.
    if (failed)
        QTimer::singleShot(0, this, &QDialog::reject);
}

// Index 0 is page width, 1 is whole page and 2 is normal size (100%). From 3 on, the item text
// minus its last character gives the percentage, for example "150%" gives 150.
void TF_Preview::zoomChanged(int index)
{
    switch (index) {
    case 0: ppViewer1->setZoomSetting(TppViewer::ZoomSetting::PageWidth); break;
    case 1: ppViewer1->setZoomSetting(TppViewer::ZoomSetting::WholePage); break;
    case 2: ppViewer1->setZoomPercentage(100); break;
    default: ppViewer1->setZoomPercentage(AdrockComboBox1->itemText(index).chopped(1).toInt()); break;
    }
    // Handing the focus back to the page edit keeps paging keys working after a zoom choice; on
    // first showing, this also starts generation.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::goToTypedPage()
{
    const Decimal v = NumEdit1->Value();
    // After rounding to no decimals, the mantissa is the whole page number sent to the viewer.
    ppViewer1->gotoPage(int(v.rounded(0).mantissa()));
    // Writes back the page the viewer actually shows, so the edit never keeps a page that was not
    // reached.
    NumEdit1->setValue(Decimal(ppViewer1->absolutePageNo()));
}

void TF_Preview::print()
{
    if (!report_)
        return;
    // Printing before the pages exist generates them first.
    if (!Executed)
        generate();
    printing::print(ppViewer1->pages(), report_->ReportTitle, true, 1, this);
}

// Returns true for keys it consumes, so the page edit never sees them; any other key, such as a
// digit, reaches the edit.
bool TF_Preview::pageEditKey(QKeyEvent* e)
{
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: goToTypedPage(); return true;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); return true;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); return true;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); return true;
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); return true;
    case Qt::Key_PageUp:
        // At the top of a page that is not the first, PageUp goes to the previous page and lands
        // at its bottom. Otherwise it scrolls up ten steps.
        if (v->value() <= v->minimum() && ppViewer1->absolutePageNo() > 1) {
            ppViewer1->priorPage();
            v->setValue(v->maximum());
        } else {
            v->setValue(v->value() - 10 * v->singleStep());
        }
        return true;
    case Qt::Key_PageDown:
        // At the bottom of a page that is not the last, PageDown goes to the next page and lands
        // at its top. Otherwise it scrolls ten steps.
        if (v->value() >= v->maximum() && ppViewer1->absolutePageNo() < ppViewer1->pageCount()) {
            ppViewer1->nextPage();
            v->setValue(v->minimum());
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        return true;
    case Qt::Key_Home:
        // Ctrl+Home goes to the first page and then to its top; plain Home only scrolls to the top
        // of the current page.
        if (ctrl)
            ppViewer1->firstPage();
        v->setValue(v->minimum());
        return true;
    case Qt::Key_End:
        if (ctrl)
            ppViewer1->lastPage();
        v->setValue(v->maximum());
        return true;
    default: return false;
    }
}

bool TF_Preview::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == NumEdit1) {
        if (e->type() == QEvent::FocusIn && !Executed) {
            // Queued, so the report is generated after the focus change has completed rather than
            // inside the focus event.
            QTimer::singleShot(0, this, [this] { generate(); });
        } else if (e->type() == QEvent::FocusOut) {
            auto* fe = static_cast<QFocusEvent*>(e);
            // Focus lost to another window or to a popup such as the context menu does not jump to
            // the typed page. Before generation, no jump is made at all.
            if (Executed && fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason)
                runGuarded(this, [this] { goToTypedPage(); });
        } else if (e->type() == QEvent::KeyPress) {
            bool handled = false;
            runGuarded(this, [&] { handled = pageEditKey(static_cast<QKeyEvent*>(e)); });
            // A handled key is filtered out; an unhandled one goes on to the edit.
            return handled;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TF_Preview::contextMenuEvent(QContextMenuEvent* e)
{
    // Opens the menu at the mouse or keyboard position; its items are the same actions whose
    // shortcuts work without it.
    PopupMenu1->popup(e->globalPos());
}

} // namespace norva::fw
