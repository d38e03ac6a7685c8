#pragma once

#include <QString>
#include <QStringList>

typedef struct pg_conn PGconn;

namespace norva::db {
class Connection;
}

// The session a screen test works in: the buyer COMPRADOR's connection adopted as the module's
// "Data_Base" (as the host hands it over), an administrator's connection for fixtures and
// checks, and the errors that reached the application's exception handler collected instead of
// shown.
namespace norva::sample {

void startSession();
void stopSession();

db::Connection& database();

// Runs a statement as the administrator; the first value of the first row (empty for none).
QString admin(const QString& sql);
int adminInt(const QString& sql);

// The buyer's rights on every screen (a row of norva.permissao_usuario); `none` removes it, so
// that the package answers null.
void setRights(bool noInsert, bool noUpdate, bool noDelete, bool noPrint = false);
void clearRights();

// Texts that reached the exception handler since the last call.
QStringList takeErrors();

} // namespace norva::sample
