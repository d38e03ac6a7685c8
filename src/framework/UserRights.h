#pragma once

#include <QString>

namespace norva::fw {

// The user's rights for the session and the screen in use, as the suite's package reports them.
struct UserRights {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

// Names the screen to the database (NORVA.PKG_NORVA.SET_TELA, the form's object name), so that
// a rights row of that screen overrides the user's row for every screen, then reads the rights
// on a fresh query over "Data_Base"; a flag is set exactly when its function answers 1 (null
// counts as 0). Errors (package missing, no grant) reach the caller.
UserRights ReadUserRights(const QString& screen);

} // namespace norva::fw
