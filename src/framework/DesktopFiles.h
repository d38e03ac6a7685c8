#pragma once

#include <QByteArray>
#include <QString>

// Files handed to the desktop (attachments, proposals, documents read from the database): written
// to a folder private to this session and opened by the desktop's default viewer.
namespace norva::fw::desktop {

// The session's private temporary folder (owner-only access), created on first use and removed
// when the module ends; ends with a separator.
QString privateFolder();

// The plain file name of a stored name: its last path component, without folder separators,
// control characters or a leading dot; empty when nothing usable is left ("..", "/", "").
QString plainFileName(const QString& storedName);

// Writes the bytes under the plain stored name in the private folder, readable and writable by
// the owner only and never executable, and opens the file with the desktop's default viewer.
// Returns the path written. Raises an error with a message for the user when the name is
// unusable, the file cannot be written or nothing can open it.
QString openCopy(const QString& storedName, const QByteArray& content);

} // namespace norva::fw::desktop
