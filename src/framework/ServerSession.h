#pragma once

#include <QDateTime>
#include <QString>

// The two server questions of the module's session that every layer may ask.
namespace norva::fw {

// Date and time of the database server (SYSDATE), asked fresh on every call; read as a local
// wall-clock time.
QDateTime ServerDateTime();

// The host's connection parameters left in NORVA.NORVA_SESSION: the rows whose name begins with
// "*BDE*", in n_value order, as "NAME=value" lines (the prefix removed from the name). The rows
// are deleted afterwards, on the same connection and in its transaction mode.
QString ReadSessionParameters();

// The short date format of the module ("dd/MM/yyyy"), set at module start.
QString ShortDateFormat();
void SetShortDateFormat(const QString& format);

} // namespace norva::fw
