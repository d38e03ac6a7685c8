#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Translation of the grids' own texts (group box, filter and menu captions), read from the
// translation file "traducaodevexpress.ini": one [section] per language, lines key=value.
namespace norva::fw {

class GridLocalizer {
public:
    // Reads the file; false (and nothing loaded) when it is missing or unreadable.
    bool loadFromFile(const QString& path);
    // Languages of the file: position 0 is the grids' built-in English, then the file's
    // sections in file order.
    int languageCount() const { return int(languages_.size()) + 1; }
    QStringList languages() const;
    void setLanguageIndex(int index);
    int languageIndex() const { return index_; }
    void setActive(bool active) { active_ = active; }
    bool active() const { return active_; }

    // The translation of a text of the grids, or the fallback when inactive or not translated.
    QString text(const QString& key, const QString& fallback) const;

    // The localizer of the module, or none before the data module exists.
    static GridLocalizer* current();
    static void setCurrent(GridLocalizer* localizer);

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts;
    };
    QList<Language> languages_;
    int index_ = 0;
    bool active_ = false;
};

} // namespace norva::fw
