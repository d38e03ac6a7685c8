#pragma once

#include <QObject>

class QWidget;

// The module's life inside the host's process: start when the library is loaded, the windows it
// owns, and the end that LibExit runs before the host unloads it.
namespace norva::host {

// Creates the module's globals (error dialog, data module) and sets the short date format.
// Needs the host's QApplication; without one the module stays unusable and says so.
void ModuleStart();
// Frees the globals and every window the module still owns; afterwards no Qt object of the
// module is left (the library's code may then be unmapped).
void ModuleEnd();
bool ModuleStarted();

// The module's application object: owner of the windows the module creates for the host
// (top-level windows cannot have a QObject parent). It deletes them at ModuleEnd.
void OwnWindow(QWidget* window);

} // namespace norva::host
