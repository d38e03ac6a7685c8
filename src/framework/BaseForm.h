#pragma once

// Descendants work with the tool-bar buttons, menu items and menus the bases expose.
#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QKeySequence>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace norva::fw {

// What Enter does when the focus is in a data grid, a memo or a grid-pack grid (the rest of the
// controls always pass the focus on).
struct EnterKeyTable {
    enum class Grid { NextColumn, NextControl };
    enum class Memo { NextControl, Keep };
    enum class GridPack { NextControl, Keep };
    Grid dbGrid = Grid::NextColumn;
    Memo memo = Memo::NextControl;
    GridPack gridPack = GridPack::NextControl;
};

// The form every screen of the module derives from (the toolkit's form): a dialog window opened
// centred on the screen, with the white tool-bar strip of the family at its top (Panel_ToolBar
// holding Panel_TopToolBar, ToolBar1 and Bevel_Panel) and the client area below it.
//
// - The form previews keys (KeyPreview): Enter moves to the next control and is swallowed,
//   with the exceptions of the form's EnterKeys table.
// - Its pop-up menu (PopupMenu) opens on a right click and its items' short-cuts work anywhere
//   in the window; a menu attached to one control (attachPopupMenu) opens on that control and
//   its short-cuts win while the focus is inside it.
// - Handlers that the user triggers run through the guard (onClick).
// - Lifecycle: the constructor is the form's creation; OnShow runs on every show (by default
//   FormShow); FormActivate at least once after every show and whenever the window becomes
//   active again; FormCloseQuery may keep the window open; FormClose runs when it closes.
//   Escape does not close the window by itself: the menus decide what Escape does, or, in a
//   dialog with a cancel button (EscapeButton), Escape clicks it.
class BaseForm : public QDialog {
    Q_OBJECT
public:
    explicit BaseForm(QWidget* parent = nullptr);
    ~BaseForm() override;

    bool KeyPreview = true;
    EnterKeyTable EnterKeys;

    QMenu* PopupMenu() const { return popupMenu_; }
    void setPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    // Where descendants put their controls (below the tool bar).
    QWidget* ClientArea() const { return clientArea_; }

    // Takes the focus away from the focused control (ActiveControl := nil), so that an edit's
    // leave handler runs now.
    void clearActiveControl();

    // The show handler; the detail bases take it away in viewer mode and give it back.
    std::function<void()> OnShow;

    // Attaches a pop-up menu to a control: right click opens it, and its short-cuts take
    // precedence over the form's while the focus is inside the control.
    static void attachPopupMenu(QWidget* control, QMenu* menu);

    // Runs the Enter key as the form's table says. True when the key was used.
    virtual bool FormKeyEnter(QWidget* focus);

    // The glyph of a tool-bar button, drawn for the family (the platform's standard icons
    // differ from one style to another).
    enum class Glyph { None, New, Edit, Delete, Filter, Print, Exit, Save, Find, Search, View, Details, Chart, Refresh };
    static QIcon glyph(Glyph g);

protected:
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual bool FormCloseQuery() { return true; }
    virtual void FormClose() {}

    // Tool bar: a flat button with glyph and bold navy caption; placed before `before` when given.
    QToolButton* addButton(const char* name, const QString& caption, const QString& hint, Glyph glyph,
                           QWidget* before = nullptr);
    QFrame* addDivider(const char* name, QWidget* before = nullptr);
    // Pop-up menus and their items; an item given a button calls that button's click.
    QMenu* createMenu(const char* name);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption,
                         const QKeySequence& shortcut, QAbstractButton* button = nullptr);
    QAction* addMenuSeparator(QMenu* menu, const char* name);
    // Runs a handler through the guard on each click.
    void onClick(QAbstractButton* button, std::function<void()> handler);

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;

    // The dialog's cancel: Escape clicks it when it is enabled.
    QAbstractButton* EscapeButton = nullptr;

    QWidget* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QFrame* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QVBoxLayout* formLayout() const { return formLayout_; }

private:
    void runActivate();

    QVBoxLayout* formLayout_ = nullptr;
    QWidget* clientArea_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    bool shownOnce_ = false;
};

} // namespace norva::fw
