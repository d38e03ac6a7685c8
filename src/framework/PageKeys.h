#pragma once

class QTabBar;
class QWidget;

namespace norva::fw {

// Ctrl+Tab (or Ctrl+PgDown) shows the next page of a tab bar and Ctrl+Shift+Tab (or Ctrl+PgUp)
// the previous one, going round, wherever the focus is in the window.
void bindPageKeys(QWidget* window, QTabBar* pages);

} // namespace norva::fw
