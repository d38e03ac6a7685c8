/*
 * Reads the insert, update and delete restrictions for one screen from the suite's database
 * package. It uses two short-lived queries over "Data_Base".
 */
#include "framework/UserRights.h"

#include "db/Query.h"

namespace norva::fw {

UserRights ReadUserRights(const QString& screen)
{
    // This must run first: the SELECT below reads the package's session state, which only names
    // this screen after SET_TELA has run.
    db::Query tela;
    tela.setDatabaseName(QStringLiteral("Data_Base"));
    tela.setSql({QStringLiteral("BEGIN NORVA.PKG_NORVA.SET_TELA(:tela); END;")});
    tela.paramByName(QStringLiteral("tela")).setAsString(screen);
    tela.execSql();

    db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("SELECT NVL(norva.pkg_norva.get_NO_INSERT,0) NO_INSERT, "
                             "NVL(norva.pkg_norva.get_NO_UPDATE,0) NO_UPDATE, "
                             "NVL(norva.pkg_norva.get_NO_DELETE,0) NO_DELETE from DUAL")});
    q.open();
    // All three flags start false, so each flag turns true only when its function answers exactly
    // 1.
    UserRights r;
    r.NO_Insert = q.fieldByName(QStringLiteral("NO_INSERT")).asInteger() == 1;
    r.NO_Update = q.fieldByName(QStringLiteral("NO_UPDATE")).asInteger() == 1;
    r.NO_Delete = q.fieldByName(QStringLiteral("NO_DELETE")).asInteger() == 1;
    return r;
}

} // namespace norva::fw
