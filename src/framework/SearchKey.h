#pragma once

class QAbstractButton;
class QWidget;

namespace norva::fw {

// F3 in a field opens its search: the key clicks the field's search button when that button is
// enabled (a disabled search swallows the key and does nothing).
void bindSearchKey(QWidget* field, QAbstractButton* search);

} // namespace norva::fw
