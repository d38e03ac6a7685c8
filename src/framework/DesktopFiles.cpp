/*
 * Gives files to the desktop viewer through a temporary folder that this process reuses.
 * privateFolder creates the folder on first use and again whenever it is no longer valid.
 * plainFileName reduces a stored name to one safe component. openCopy chains the two: it cleans
 * the name, writes the bytes into the folder, makes the file owner-only and non-executable, then
 * asks the default program to open it.
 */
#include "framework/DesktopFiles.h"

#include "framework/Dialogs.h"
#include "framework/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace norva::fw::desktop {

namespace {

std::unique_ptr<QTemporaryDir>& folder()
{
    // Held until the program exits; a QTemporaryDir removes its folder when destroyed.
    static std::unique_ptr<QTemporaryDir> d;
    return d;
}

} // namespace

QString privateFolder()
{
    auto& d = folder();
    if (!d || !d->isValid()) {
        // QTemporaryDir creates the folder with owner-only permissions under a random name.
        d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/norva-XXXXXX"));
        if (!d->isValid())
            throw Error(QStringLiteral("Não foi possível criar a pasta temporária: %1").arg(d->errorString()));
    }
    // The trailing separator lets callers append a bare file name.
    return d->path() + QLatin1Char('/');
}

QString plainFileName(const QString& storedName)
{
    QString name = storedName;
    // Backslashes count as separators too, so "a\\b\\c.pdf" and "a/b/c.pdf" both end as "c.pdf".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString out;
    // Drops control characters and colons: "../x:y.txt" keeps "x:y.txt" from the section, then
    // becomes "xy.txt".
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c != QLatin1Char(':'))
            out += c;
    out = out.trimmed();
    // Strips every leading dot, so ".." becomes empty and ".profile" becomes "profile".
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out;
}

QString openCopy(const QString& storedName, const QByteArray& content)
{
    const QString name = plainFileName(storedName);
    if (name.isEmpty())
        throw Error(QStringLiteral("O nome do arquivo \"%1\" não é válido.").arg(storedName));
    const QString path = privateFolder() + name;
    QFile f(path);
    // A file left by an earlier opening of the same name is replaced, not appended to.
    if (f.exists())
        f.remove();
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, f.errorString()));
    f.close();
    // Only a viewer may open it: no execute bit for anyone.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Throws when nothing opens the file; the file stays written.
    dialogs::openWithDefaultProgram(path);
    return path;
}

} // namespace norva::fw::desktop
