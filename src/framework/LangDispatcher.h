#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace norva::fw {

// One text in the three languages of the module, in language order: Portuguese, Spanish, English.
using LangTexts = std::array<QString, 3>;

// The module's language switch (siLangDispatcher_Main): languages 1 Portuguese, 2 Spanish,
// 3 English. Every screen of the newer generation has a LangComponent linked to it; changing the
// active language re-labels all of them at once.
class LangDispatcher : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeLanguage READ activeLanguage WRITE setActiveLanguage NOTIFY languageChanged)
public:
    static constexpr int NumOfLanguages = 3;

    explicit LangDispatcher(QObject* parent = nullptr);
    ~LangDispatcher() override;

    static QStringList langNames(); // "Portuguese", "Spanish", "English"

    int activeLanguage() const { return active_; }
    // 1, 2 or 3; any other value selects Portuguese.
    void setActiveLanguage(int language);

    // The dispatcher that new components link to: the data module's one while the module is
    // loaded, none otherwise (components then stay in Portuguese).
    static LangDispatcher* main();
    static void setMain(LangDispatcher* dispatcher);

signals:
    void languageChanged(int language);

private:
    int active_ = 1;
};

// The localisation component of one screen (siLang): the captions and texts of that screen in
// three languages. Owned by the screen it labels.
class LangComponent : public QObject {
    Q_OBJECT
public:
    explicit LangComponent(QObject* owner, LangDispatcher* dispatcher = LangDispatcher::main());

    int language() const { return language_; }

    // A property of a control that follows the language ("text", "windowTitle", "toolTip",
    // "title", ...). The value of the active language is set at once.
    void addProperty(QObject* target, const char* property, const LangTexts& texts);
    // The caption: the "text" of buttons, labels and actions, the "title" of group boxes and
    // menus, the window title of a window.
    void addCaption(QObject* target, const LangTexts& texts);
    void addHint(QObject* target, const LangTexts& texts) { addProperty(target, "toolTip", texts); }

    // Message texts by key (IDS_0, IDS_1, ...).
    void addText(const QString& key, const LangTexts& texts);
    // The text of the key in the active language; the key itself (and a warning) when unknown.
    QString text(const QString& key) const;

    // Extra work of the screen after each re-labelling (texts it composes itself).
    void onRelabel(std::function<void(int language)> callback);

    // Applies a language to every registered caption and runs the callbacks.
    void relabel(int language);

private:
    struct Binding {
        QPointer<QObject> target;
        QByteArray property;
        LangTexts texts;
    };

    void apply(const Binding& b) const;

    int language_ = 1;
    std::vector<Binding> bindings_;
    QHash<QString, LangTexts> texts_;
    std::vector<std::function<void(int)>> callbacks_;
};

// The text of one language (1..3) out of a triple; Portuguese for anything else.
inline const QString& langText(const LangTexts& texts, int language)
{
    return texts[size_t(language >= 1 && language <= 3 ? language - 1 : 0)];
}

} // namespace norva::fw
