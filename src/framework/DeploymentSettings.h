#pragma once

#include <QString>

// Settings of one installation that have no built-in value (the identity of the module's own
// database connection, the web-portal link service's account). A setting "group/name" is read
// from the environment variable NORVA_GROUP_NAME (upper case, '/' as '_'), else from the
// settings file: the file named by NORVA_SETTINGS, else "norva-compras.ini" beside the host's
// executable, INI format ([group] name=value). Values are never logged nor shown.
namespace norva::fw {

// The value, empty when no source sets it.
QString deploymentSetting(const QString& key);

// Where the settings file is looked for (whether or not it exists).
QString deploymentSettingsFile();

} // namespace norva::fw
