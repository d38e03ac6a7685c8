/*
 * Reads an INI-like translation file into a list of languages, each a name and a key-to-text
 * table, and answers lookups for the selected language. Index 0 stands for the grids' built-in
 * English and always gives back the caller's fallback. The module-wide localizer is reached
 * through current(), a plain pointer that does not own it.
 */
#include "framework/GridLocalizer.h"

#include <QFile>
#include <QStringDecoder>

namespace norva::fw {
namespace {
GridLocalizer* g_current = nullptr;

// Strips one pair of surrounding double quotes after trimming; a lone quote stays as it is.
QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.mid(1, v.size() - 2);
    return v;
}
} // namespace

bool GridLocalizer::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Translation files are written as UTF-8 or in the Windows code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are read again as Latin-1.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);

    QList<Language> languages;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            languages.append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines with no key before '=' and pairs that come before the first section are skipped; a
        // repeated key keeps its last value.
        if (eq <= 0 || languages.isEmpty())
            continue;
        languages.last().texts.insert(line.left(eq).trimmed(), unquote(line.mid(eq + 1)));
    }
    languages_ = languages;
    index_ = 0;
    return true;
}

QStringList GridLocalizer::languages() const
{
    QStringList names{QStringLiteral("English")};
    for (const Language& l : languages_)
        names << l.name;
    return names;
}

void GridLocalizer::setLanguageIndex(int index)
{
    // Clamped to the languages present: with two sections, 5 becomes 2 and -1 becomes 0.
    index_ = qBound(0, index, languageCount() - 1);
}

QString GridLocalizer::text(const QString& key, const QString& fallback) const
{
    if (!active_ || index_ <= 0 || index_ > languages_.size())
        return fallback;
    return languages_[index_ - 1].texts.value(key, fallback);
}

GridLocalizer* GridLocalizer::current()
{
    return g_current;
}

void GridLocalizer::setCurrent(GridLocalizer* localizer)
{
    g_current = localizer;
}

} // namespace norva::fw
