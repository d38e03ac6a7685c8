#pragma once

namespace norva::fw {

// The user's rights for the session and the screen in use, as the suite's package reports them.
struct UserRights {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

// Reads the rights on a fresh query over "Data_Base"; a flag is set exactly when its function
// answers 1 (null counts as 0). Errors (package missing, no grant) reach the caller.
UserRights ReadUserRights();

} // namespace norva::fw
