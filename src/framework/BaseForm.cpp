/*
 * Base dialog for the module's screens. It builds the white tool-bar strip and the client area,
 * adds tool buttons, menus and short-cuts, and turns show, activate and close events into
 * FormShow, FormActivate, FormCloseQuery and FormClose calls. A single application-wide event
 * filter previews keys for every form. It first lets a menu attached to the focused control claim
 * its short-cut, then hands plain Enter to the form's FormKeyEnter. The filter and the glyph cache
 * are shared state: the first live form creates them and the last one frees them, counted through
 * the constructor and destructor.
 */
#include "framework/BaseForm.h"

#include "framework/CxGrid.h"
#include "framework/DBGrid.h"
#include "framework/Exceptions.h"
#include "framework/GridStyle.h"
#include "framework/Guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace norva::fw {

namespace {

// Name of the dynamic property that holds a control's attached menu; attachPopupMenu writes it and
// attachedShortcut reads it.
const char* const kAttachedMenu = "norvaPopupMenu";
// Used for the tool-button captions and the Details glyph's lines.
const QColor kNavy(0, 0, 128);

// The tool-bar strip: fixed children placed by hand, because the bottom line overlaps the last
// pixel row of the tool bar (5 + 30 + 3 pixels in a strip of 37).
class ToolBarPanel : public QWidget {
public:
    // The white background set here is copied by the strip's children through their palettes.
    explicit ToolBarPanel(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(37);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    // The form's constructor sets these pointers; resizeEvent skips any that are still null.
    QWidget* top = nullptr;
    QWidget* bar = nullptr;
    QWidget* line = nullptr;

protected:
    // The top band takes rows 0 to 4 and the bar rows 5 to 34. The line sits at height-3, rows 34
    // to 36 of 37, so it covers the bar's last row.
    void resizeEvent(QResizeEvent*) override
    {
        if (top)
            top->setGeometry(0, 0, width(), 5);
        if (bar)
            bar->setGeometry(0, 5, width(), 30);
        if (line)
            line->setGeometry(0, height() - 3, width(), 3);
    }
};

// Returns the first enabled, non-separator action in menu order whose single-chord short-cut
// equals the key and its modifiers. It returns null for a null menu or when nothing matches.
QAction* matchingAction(QMenu* menu, QKeyEvent* ke)
{
    if (!menu)
        return nullptr;
    const QKeyCombination combo = ke->keyCombination();
    // Keypad keys carry KeypadModifier, which short-cuts do not include; dropping it lets Ctrl
    // plus keypad Enter match Ctrl+Return.
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers() & ~Qt::KeypadModifier;
    int key = combo.key();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isEnabled())
            continue;
        for (const QKeySequence& ks : a->shortcuts()) {
            // Multi-chord sequences are skipped, since a single key press cannot complete them.
            if (ks.count() != 1)
                continue;
            const QKeyCombination want = ks[0];
            int wantKey = want.key();
            // Return and the keypad's Enter are the same key for a menu.
            const bool enterish = (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                                  (wantKey == Qt::Key_Return || wantKey == Qt::Key_Enter);
            if ((enterish || wantKey == key) && want.keyboardModifiers() == mods)
                return a;
        }
    }
    return nullptr;
}

// The menu attached to the focused control or one of its parents inside the window.
QAction* attachedShortcut(QWidget* w, QKeyEvent* ke)
{
    // Walks up from the focused control but stops before the window. The nearest control with an
    // attached menu wins, and the form's own pop-up is not looked at here.
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        // A missing property or a non-menu object gives null, which matchingAction treats as no
        // match.
        auto* menu = qobject_cast<QMenu*>(p->property(kAttachedMenu).value<QObject*>());
        if (QAction* a = matchingAction(menu, ke))
            return a;
    }
    return nullptr;
}

// Key preview of every form of the family, installed once on the application.
class KeyPreviewFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        const QEvent::Type t = ev->type();
        // Only key presses and their ShortcutOverride precursors, sent to widgets inside a
        // BaseForm window, are handled; everything else passes through.
        if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w)
            return false;
        auto* form = qobject_cast<BaseForm*>(w->window());
        if (!form)
            return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        if (QAction* a = attachedShortcut(w, ke)) {
            // Accepting the override makes Qt deliver the key as a KeyPress. That press comes back
            // through this filter and triggers the action, so the action fires only once.
            if (t == QEvent::ShortcutOverride) {
                ev->accept(); // keep the window's short-cuts off this key
                return true;
            }
            a->trigger();
            return true;
        }
        // Enter handling applies only when the form leaves KeyPreview on, and only to Return or
        // Enter without modifiers; the keypad modifier is ignored.
        if (t != QEvent::KeyPress || !form->KeyPreview)
            return false;
        const int key = ke->key();
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || mods != Qt::NoModifier)
            return false;
        // Classify by the focused control when the key is on its way to it or to one of its
        // parents (a key a child leaves alone travels up), so each delivery decides the same.
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = (focus && (focus == w || w->isAncestorOf(focus))) ? focus : w;
        bool used = false;
        // The key is consumed only when FormKeyEnter reports it used; false lets it reach the
        // control, e.g. a memo that keeps Enter.
        runGuarded(form, [&] { used = form->FormKeyEnter(target); });
        return used;
    }
};

// The filter lives while any form of the family does: the module's code may be unloaded after
// its last window is gone, and the application must not keep a filter pointing into it.
int g_liveForms = 0;
// Owned here rather than by the application; it is created with the first form and deleted with
// the last.
KeyPreviewFilter* g_filter = nullptr;
// Created lazily by glyph() and dropped with the last form, so a later form redraws the glyphs.
QHash<int, QIcon>* g_glyphs = nullptr;

void formCreated()
{
    // The filter is installed only when the count leaves zero; later forms just add to the count.
    if (g_liveForms++ == 0 && !g_filter) {
        g_filter = new KeyPreviewFilter;
        QCoreApplication::instance()->installEventFilter(g_filter);
    }
}

void formDestroyed()
{
    // Only the last form's destruction tears down the shared filter and glyph cache, and a form
    // opened afterwards recreates both.
    if (--g_liveForms > 0)
        return;
    delete g_filter; // leaves the application's filter list by itself
    g_filter = nullptr;
    delete g_glyphs;
    g_glyphs = nullptr;
}

template <class T>
T* enclosing(QWidget* w)
{
    // Starts with w itself and stops before the window, returning the nearest widget of type T or
    // null.
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto* t = qobject_cast<T*>(p))
            return t;
    return nullptr;
}

// Paints a 16×16 antialiased glyph on a transparent pixmap. Find and Search share one picture, and
// None leaves the pixmap empty.
QIcon drawGlyph(BaseForm::Glyph g)
{
    using G = BaseForm::Glyph;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen dark(QColor(40, 40, 40), 1);
    switch (g) {
    case G::New:
        p.setPen(dark);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}));
        p.setPen(QPen(QColor(0, 140, 0), 2));
        p.drawLine(8, 8, 14, 8);
        p.drawLine(11, 5, 11, 11);
        break;
    case G::Edit:
        p.setPen(dark);
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 10, 12);
        p.setPen(QPen(QColor(200, 120, 0), 3));
        p.drawLine(6, 12, 14, 4);
        break;
    case G::Delete:
        p.setPen(QPen(QColor(200, 0, 0), 3));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        break;
    case G::Filter:
        p.setPen(dark);
        p.setBrush(QColor(60, 110, 190));
        p.drawPolygon(QPolygon({{1, 2}, {15, 2}, {10, 8}, {10, 14}, {6, 12}, {6, 8}}));
        break;
    case G::Print:
        p.setPen(dark);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(1, 6, 14, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 8, 5);
        break;
    case G::Exit:
        p.setPen(dark);
        p.setBrush(QColor(150, 90, 40));
        p.drawRect(2, 1, 8, 14);
        p.setPen(QPen(QColor(0, 120, 0), 2));
        p.drawLine(7, 8, 15, 8);
        p.drawLine(12, 5, 15, 8);
        p.drawLine(12, 11, 15, 8);
        break;
    case G::Save:
        p.setPen(dark);
        p.setBrush(QColor(40, 70, 160));
        p.drawRect(1, 1, 14, 14);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 9, 8, 6);
        break;
    case G::Find:
    case G::Search:
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(2, 2, 8, 8);
        p.setPen(QPen(QColor(120, 80, 20), 3));
        p.drawLine(9, 9, 14, 14);
        break;
    case G::View:
        p.setPen(dark);
        p.setBrush(QColor(60, 110, 190));
        p.drawRect(1, 2, 14, 9);
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(5, 12, 6, 2);
        break;
    case G::Details:
        p.setPen(dark);
        p.setBrush(Qt::white);
        p.drawRect(2, 1, 12, 14);
        p.setPen(QPen(kNavy, 1));
        for (int y = 4; y <= 12; y += 3)
            p.drawLine(4, y, 12, y);
        break;
    case G::Chart:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(2, 8, 3, 7);
        p.setBrush(QColor(40, 150, 40));
        p.drawRect(7, 4, 3, 11);
        p.setBrush(QColor(40, 70, 180));
        p.drawRect(12, 1, 3, 14);
        break;
    case G::Refresh:
        p.setPen(QPen(QColor(0, 120, 0), 2));
        // Angles are in sixteenths of a degree, so the arc starts at 30° and spans 300°, leaving a
        // gap where the arrow head is drawn next.
        p.drawArc(2, 2, 12, 12, 30 * 16, 300 * 16);
        p.drawLine(13, 2, 13, 6);
        p.drawLine(13, 6, 9, 6);
        break;
    case G::None:
        break;
    }
    return QIcon(pm);
}

} // namespace

// Each glyph is drawn once and then served from the cache until the last form is destroyed.
QIcon BaseForm::glyph(Glyph g)
{
    if (!g_glyphs)
        g_glyphs = new QHash<int, QIcon>;
    auto it = g_glyphs->find(int(g));
    if (it == g_glyphs->end())
        it = g_glyphs->insert(int(g), drawGlyph(g));
    return *it;
}

BaseForm::BaseForm(QWidget* parent)
    : QDialog(parent)
{
    // Counted first, so the key filter exists before any control of this form can receive keys.
    formCreated();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(verdana8());
    // The lambda calls the virtual FormShow at show time, so a derived override is reached even
    // though the lambda is set in the base constructor.
    OnShow = [this] { FormShow(); };

    // Zero margins and spacing keep the strip flush with the window edges and put the client area
    // directly below it.
    formLayout_ = new QVBoxLayout(this);
    formLayout_->setContentsMargins(0, 0, 0, 0);
    formLayout_->setSpacing(0);

    auto* strip = new ToolBarPanel(this);
    strip->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar = strip;

    Panel_TopToolBar = new QWidget(strip);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setAutoFillBackground(true);
    Panel_TopToolBar->setPalette(strip->palette());
    // The strip places its children by hand in resizeEvent rather than through a layout, so each
    // child is handed to it here.
    strip->top = Panel_TopToolBar;

    ToolBar1 = new QFrame(strip);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setPalette(strip->palette());
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    // The trailing stretch keeps the buttons left-aligned; addButton and addDivider insert their
    // widgets before it.
    bar->addStretch(1);
    strip->bar = ToolBar1;

    Bevel_Panel = new QFrame(strip);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setLineWidth(1);
    strip->line = Bevel_Panel;
    formLayout_->addWidget(strip);

    clientArea_ = new QWidget(this);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    // Stretch factor 1 gives the client area all the height the fixed strip leaves over.
    formLayout_->addWidget(clientArea_, 1);
}

BaseForm::~BaseForm()
{
    formDestroyed();
}

// ---- tool bar and menus -------------------------------------------------------------------

QToolButton* BaseForm::addButton(const char* name, const QString& caption, const QString& hint,
                                 Glyph g, QWidget* before)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (g != Glyph::None)
        b->setIcon(glyph(g));
    b->setIconSize(QSize(16, 16));
    QFont f = font();
    f.setBold(true);
    b->setFont(f);
    // Navy captions for usable buttons only: a disabled button must look disabled.
    QPalette p = b->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::ButtonText, kNavy);
        p.setColor(group, QPalette::WindowText, kNavy);
    }
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    b->setPalette(p);
    b->setFixedHeight(26);
    b->setMinimumWidth(65);
    auto* layout = static_cast<QHBoxLayout*>(ToolBar1->layout());
    // indexOf gives -1 when before is null or not in the bar, and the widget then goes just before
    // the stretch at count-1. With the bar holding [Sair, stretch], a null before inserts at 1,
    // and before=Sair inserts at 0.
    const int at = before ? layout->indexOf(before) : -1;
    layout->insertWidget(at >= 0 ? at : layout->count() - 1, b);
    return b;
}

QFrame* BaseForm::addDivider(const char* name, QWidget* before)
{
    // Placed by the same rule as in addButton.
    auto* d = new QFrame(ToolBar1);
    d->setObjectName(QLatin1String(name));
    d->setFrameShape(QFrame::VLine);
    d->setFrameShadow(QFrame::Sunken);
    d->setFixedSize(8, 24);
    auto* layout = static_cast<QHBoxLayout*>(ToolBar1->layout());
    const int at = before ? layout->indexOf(before) : -1;
    layout->insertWidget(at >= 0 ? at : layout->count() - 1, d);
    return d;
}

QMenu* BaseForm::createMenu(const char* name)
{
    // The form owns the menu. The first menu created becomes the form's pop-up, unless a pop-up
    // was already set.
    auto* m = new QMenu(this);
    m->setObjectName(QLatin1String(name));
    if (!popupMenu_)
        popupMenu_ = m;
    return m;
}

QAction* BaseForm::addMenuItem(QMenu* menu, const char* name, const QString& caption,
                               const QKeySequence& shortcut, QAbstractButton* button)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    // With WindowShortcut, the short-cut works anywhere in the window, but only once the action is
    // added to the form.
    a->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(a);
    // Short-cuts of the form's menu work anywhere in the window; those of a menu attached to one
    // control are handled by the key preview while the focus is inside that control.
    if (menu == popupMenu_)
        addAction(a);
    if (button) {
        // The QPointer turns a destroyed button into a no-op instead of a call through a dangling
        // pointer from the form-owned action.
        QPointer<QAbstractButton> target(button);
        connect(a, &QAction::triggered, this, [target] {
            if (target)
                target->click(); // a disabled button does nothing, from its menu item either
        });
    }
    return a;
}

QAction* BaseForm::addMenuSeparator(QMenu* menu, const char* name)
{
    QAction* s = menu->addSeparator();
    s->setObjectName(QLatin1String(name));
    // Ownership moves from the menu to the form, as it does for the items.
    s->setParent(this);
    return s;
}

void BaseForm::attachPopupMenu(QWidget* control, QMenu* menu)
{
    // The key preview looks for this property while the focus is inside the control.
    control->setProperty(kAttachedMenu, QVariant::fromValue<QObject*>(menu));
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context, so the connection ends when the menu is destroyed.
    QObject::connect(control, &QWidget::customContextMenuRequested, menu,
                     [control, menu](const QPoint& pos) {
                         QWidget* origin = control;
                         // Scroll areas report the position in viewport coordinates, so it is
                         // mapped from the viewport.
                         if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
                             origin = area->viewport();
                         menu->exec(origin->mapToGlobal(pos));
                     });
}

void BaseForm::onClick(QAbstractButton* button, std::function<void()> handler)
{
    // Connected with the form as context, so clicks stop reaching the handler once the form is
    // gone; each click runs the handler through the guard.
    connect(button, &QAbstractButton::clicked, this, guarded(this, std::move(handler)));
}

// ---- behaviour ----------------------------------------------------------------------------

void BaseForm::clearActiveControl()
{
    if (QWidget* f = focusWidget())
        f->clearFocus();
}

bool BaseForm::FormKeyEnter(QWidget* focus)
{
    // A null focus leaves the key unused.
    if (!focus)
        return false;
    // Checked in this order, so a text editor inside a data grid follows the grid rule.
    if (auto* grid = enclosing<TDBGrid>(focus)) {
        // NextColumn moves within the grid, and otherwise the focus leaves the grid; both consume
        // the key.
        if (EnterKeys.dbGrid == EnterKeyTable::Grid::NextColumn) {
            grid->selectNextColumn();
            return true;
        }
        focusNextChild();
        return true;
    }
    if (enclosing<QPlainTextEdit>(focus) || enclosing<QTextEdit>(focus)) {
        // Keep returns false, so the editor gets Enter itself.
        if (EnterKeys.memo == EnterKeyTable::Memo::Keep)
            return false;
        focusNextChild();
        return true;
    }
    if (enclosing<TcxGridDBTableView>(focus)) {
        if (EnterKeys.gridPack == EnterKeyTable::GridPack::Keep)
            return false;
        focusNextChild();
        return true;
    }
    focusNextChild();
    return true;
}

void BaseForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows, such as a restore by the window system, run none of the hooks.
    if (e->spontaneous())
        return;
    if (!shownOnce_) {
        shownOnce_ = true;
        // The window is centred only on the first show and only when it is not maximized or full
        // screen; later shows keep the current position.
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            // Falls back to the primary screen while the window has none yet.
            if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
                QRect r = frameGeometry();
                r.moveCenter(s->availableGeometry().center());
                move(r.topLeft());
            }
        }
    }
    if (OnShow) {
        auto handler = OnShow; // the handler may take itself away
        runGuarded(this, handler);
    }
    QPointer<BaseForm> self(this);
    // Deferred to the event loop, so FormActivate runs after the show completes. It is skipped if
    // the form was destroyed or hidden meanwhile. Together with WindowActivate, FormActivate may
    // run twice for one show.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->runActivate();
    });
}

void BaseForm::runActivate()
{
    runGuarded(this, [this] { FormActivate(); });
}

bool BaseForm::event(QEvent* e)
{
    // Activation while the form is visible runs FormActivate before the base class handles the
    // event.
    if (e->type() == QEvent::WindowActivate && isVisible())
        runActivate();
    return QDialog::event(e);
}

void BaseForm::closeEvent(QCloseEvent* e)
{
    // A hidden form closes without asking FormCloseQuery.
    if (!isVisible()) {
        e->accept();
        return;
    }
    bool canClose = false;
    try {
        canClose = FormCloseQuery();
    } catch (const EAbort&) {
        // EAbort refuses the close silently; other exceptions are reported and also keep the
        // window open.
        canClose = false;
    } catch (const std::exception& ex) {
        canClose = false;
        handleException(this, ex);
    }
    if (!canClose) {
        e->ignore();
        return;
    }
    // FormClose runs only after the query allows the close, and then the base class finishes it.
    runGuarded(this, [this] { FormClose(); });
    QDialog::closeEvent(e);
}

void BaseForm::keyPressEvent(QKeyEvent* e)
{
    // No default button and no Escape-to-close: the forms' menus own those keys, or Escape is
    // the dialog's cancel.
    if (e->key() == Qt::Key_Escape) {
        // Escape is accepted with any modifiers, so it never reaches QDialog's own handling. Only
        // a plain Escape clicks the EscapeButton, and only when that button is enabled and
        // visible.
        e->accept();
        if (e->modifiers() == Qt::NoModifier && EscapeButton && EscapeButton->isEnabled()
            && EscapeButton->isVisible())
            EscapeButton->click();
        return;
    }
    // QWidget's handler is called, not QDialog's, so Return does not press a default button.
    QWidget::keyPressEvent(e);
}

void BaseForm::contextMenuEvent(QContextMenuEvent* e)
{
    // Controls with attached menus use CustomContextMenu and handle their own right click; the
    // form's pop-up covers the rest of the window.
    if (popupMenu_) {
        popupMenu_->exec(e->globalPos());
        e->accept();
        return;
    }
    QDialog::contextMenuEvent(e);
}

} // namespace norva::fw
