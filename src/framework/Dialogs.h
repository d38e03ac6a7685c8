#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The one way the module's screens show message boxes, input boxes and file dialogs, and reach
// the clipboard, the temporary folder and the desktop's "open" action. Titles, icons and button
// texts are the same everywhere and follow the active language. Every box is a real modal Qt
// dialog with a fixed objectName ("MessageBox", "InputBox", "FileDialog"), so tests find and
// answer them like a user would.
namespace norva::fw::dialogs {

enum class Kind { Error, Warning, Information, Confirmation };

enum Button : int { NoButton = 0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
using Buttons = int;

// Shows a message box and returns the button chosen. Escape (or closing the box) answers Cancel
// when the box has it, else No, else Ok. Without a parent the box belongs to the active window.
int message(const QString& text, Kind kind, Buttons buttons = Ok, Button defaultButton = NoButton,
            QWidget* parent = nullptr);

void error(const QString& text, QWidget* parent = nullptr);
void warning(const QString& text, QWidget* parent = nullptr);
void information(const QString& text, QWidget* parent = nullptr);
// Yes and No, Yes first and default; true for Yes.
bool confirm(const QString& text, QWidget* parent = nullptr);
// Yes, No and Cancel; returns the button.
int askYesNoCancel(const QString& text, QWidget* parent = nullptr);

// Input box: true and the typed text in value when the user confirms; value unchanged otherwise.
bool inputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* parent = nullptr);
// The typed text, or the default when the user cancels.
QString inputBox(const QString& caption, const QString& prompt, const QString& defaultValue,
                 QWidget* parent = nullptr);

// File dialogs (the toolkit's own, never the platform's); empty when cancelled.
QString openFileName(const QString& caption, const QString& filter = {}, const QString& folder = {},
                     QWidget* parent = nullptr);
QStringList openFileNames(const QString& caption, const QString& filter = {}, const QString& folder = {},
                          QWidget* parent = nullptr);
QString saveFileName(const QString& caption, const QString& filter = {}, const QString& suggested = {},
                     QWidget* parent = nullptr);

// The clipboard, as plain text.
void setClipboardText(const QString& text);
QString clipboardText();

// The user's temporary folder, ending with a separator.
QString tempFolder();

// Opens a file with the program the desktop associates with it. Raises an error when nothing
// can open it.
void openWithDefaultProgram(const QString& path);
// Replaces the desktop's "open" action (an empty function restores it); returns the previous one.
using OpenHandler = std::function<bool(const QString& path)>;
OpenHandler setOpenHandler(OpenHandler handler);

} // namespace norva::fw::dialogs
