#include "framework/PickListEditor.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace norva::fw {

PickListEditor::PickListEditor(const QStringList& items, bool freeText, QWidget* parent)
    : QComboBox(parent)
{
    setFrame(false);
    setEditable(freeText);
    // Enter in the text never adds what was typed to the list: the items are fixed.
    setInsertPolicy(QComboBox::NoInsert);
    addItems(items);
    if (freeText)
        setCompleter(nullptr); // the typed text stays as typed: the check is the stored value's
    view()->installEventFilter(this);
}

void PickListEditor::setValue(const QVariant& value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    const int i = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    setCurrentIndex(i);
    if (QLineEdit* line = lineEdit()) {
        line->setText(text);
        line->selectAll(); // the first key typed replaces the value, as in any cell
    }
}

QVariant PickListEditor::value() const
{
    const QString text = isEditable() ? currentText() : (currentIndex() < 0 ? QString() : itemText(currentIndex()));
    return text.isEmpty() ? QVariant() : QVariant(text);
}

bool PickListEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the open list takes the item under the cursor and closes the list, then acts as
    // Enter on this editor: the edit ends as with Enter in any cell.
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex chosen = view()->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && chosen.isValid()) {
            setCurrentIndex(chosen.row());
            hidePopup();
            emit activated(chosen.row());
            QKeyEvent enter(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(this, &enter);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace norva::fw
