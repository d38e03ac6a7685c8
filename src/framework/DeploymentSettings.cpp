/*
 * Looks up one installation setting: first the environment variable derived from the key, then the
 * INI settings file, giving an empty value when neither sets it.
 */
#include "framework/DeploymentSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace norva::fw {

QString deploymentSettingsFile()
{
    const QString named = qEnvironmentVariable("NORVA_SETTINGS");
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("norva-compras.ini"));
}

QString deploymentSetting(const QString& key)
{
    QString env = "NORVA_" + key.toUpper();
    // Key "db/user name" maps to NORVA_DB_USER_NAME.
    env.replace('/', '_').replace('.', '_').replace(' ', '_');
    const QString fromEnv = qEnvironmentVariable(env.toLatin1().constData());
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString file = deploymentSettingsFile();
    // A missing file gives an empty value without creating the file.
    if (!QFileInfo::exists(file))
        return {};
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(key).toString();
}

} // namespace norva::fw
