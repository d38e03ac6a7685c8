/*
 * Makes plain F3 in a field click its search button, through an event filter owned by the field
 * and so deleted with it. The button is held through a QPointer, so a deleted button makes F3 do
 * nothing.
 */
#include "framework/SearchKey.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace norva::fw {

namespace {

class SearchKeyFilter : public QObject {
public:
    SearchKeyFilter(QWidget* field, QAbstractButton* search)
        : QObject(field)
        , search_(search)
    {
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // Only F3 without modifiers passes (the keypad flag ignored); Shift+F3 and the like go on
        // to the field.
        if (ke->key() != Qt::Key_F3 || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (search_ && search_->isEnabled() && search_->isVisible())
            search_->click();
        // F3 is consumed even when the button is disabled, hidden or gone.
        return true;
    }

private:
    QPointer<QAbstractButton> search_;
};

} // namespace

void bindSearchKey(QWidget* field, QAbstractButton* search)
{
    field->installEventFilter(new SearchKeyFilter(field, search));
}

} // namespace norva::fw
