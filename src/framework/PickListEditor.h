#pragma once

#include <QComboBox>
#include <QStringList>
#include <QVariant>

namespace norva::fw {

// The cell editor of a grid column with a pick list (a drop-down of fixed values). F4 or
// Alt+Down opens the list and the arrows choose, with the list open or closed; Enter takes the
// choice and ends the edit as Enter does in any cell (with the list open, one Enter both closes
// it and ends the edit); Esc closes an open list first, then drops the edit. With free text
// allowed (an edit list), a value can also be typed whole, and is checked where it is stored;
// otherwise typing a value's first character picks it.
class PickListEditor : public QComboBox {
    Q_OBJECT
public:
    PickListEditor(const QStringList& items, bool freeText, QWidget* parent);

    // The cell's value shown for editing: the matching item, else the text as it is (an edit
    // list) or no choice (a fixed list).
    void setValue(const QVariant& value);
    // The value to store: the chosen or typed text, null when empty.
    QVariant value() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace norva::fw
