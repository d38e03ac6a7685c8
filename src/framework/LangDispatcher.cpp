/*
 * Implements the language switch and the per-screen localisation component. A LangDispatcher holds
 * the active language and emits languageChanged on each real change. Each LangComponent copies the
 * dispatcher's language when it is built, connects to that signal, and on each change rewrites
 * every bound property through Qt's property system, then runs its screen's callbacks. The
 * process-wide main dispatcher is kept in a guarded pointer, so components built after it is gone
 * get none and stay at language 1.
 */
#include "framework/LangDispatcher.h"

#include "framework/Guard.h"

#include <QVariant>


namespace norva::fw {
namespace {
// Guarded pointer: main() returns null once the registered dispatcher has been destroyed, without
// any call to setMain.
QPointer<LangDispatcher> g_main;
}

LangDispatcher::LangDispatcher(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("siLangDispatcher_Main"));
}

LangDispatcher::~LangDispatcher()
{
    // Cleared here explicitly, so main() already returns null while this destructor runs and not
    // only after the QObject part is torn down.
    if (g_main == this)
        g_main = nullptr;
}

QStringList LangDispatcher::langNames()
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

void LangDispatcher::setActiveLanguage(int language)
{
    // Values outside 1..3, such as 0 or 4, fall back to 1. Setting the language already active
    // emits nothing, so no component relabels needlessly.
    if (language < 1 || language > NumOfLanguages)
        language = 1;
    if (language == active_)
        return;
    active_ = language;
    emit languageChanged(language);
}

LangDispatcher* LangDispatcher::main()
{
    return g_main;
}

void LangDispatcher::setMain(LangDispatcher* dispatcher)
{
    g_main = dispatcher;
}

LangComponent::LangComponent(QObject* owner, LangDispatcher* dispatcher) : QObject(owner)
{
    setObjectName(QStringLiteral("siLang"));
    // Without a dispatcher the component keeps language 1 and never relabels on its own; relabel
    // can still be called directly.
    if (dispatcher) {
        language_ = dispatcher->activeLanguage();
        connect(dispatcher, &LangDispatcher::languageChanged, this, &LangComponent::relabel);
    }
}

void LangComponent::addProperty(QObject* target, const char* property, const LangTexts& texts)
{
    bindings_.push_back({target, property, texts});
    // Applied at once with the component's current language, so a binding added after a switch
    // still shows the right text.
    apply(bindings_.back());
}

void LangComponent::addCaption(QObject* target, const LangTexts& texts)
{
    // Buttons, labels and actions have a text, group boxes and menus a title, windows only
    // their title bar.
    const QMetaObject* mo = target->metaObject();
    // The property is found by probing the target's meta-object in this order, so a class with
    // both "text" and "title" gets "text".
    const char* property = mo->indexOfProperty("text") >= 0    ? "text"
                           : mo->indexOfProperty("title") >= 0 ? "title"
                                                               : "windowTitle";
    addProperty(target, property, texts);
}

void LangComponent::addText(const QString& key, const LangTexts& texts)
{
    // A key added twice keeps only the later triple.
    texts_.insert(key, texts);
}

QString LangComponent::text(const QString& key) const
{
    const auto it = texts_.constFind(key);
    if (it == texts_.constEnd()) {
        qWarning("norva: no localised text for key %s", qUtf8Printable(key));
        // An unknown key shows up on screen as the key itself rather than as an empty text.
        return key;
    }
    return langText(*it, language_);
}

void LangComponent::onRelabel(std::function<void(int)> callback)
{
    callbacks_.push_back(std::move(callback));
}

void LangComponent::relabel(int language)
{
    language_ = language;
    // Bindings whose target has been destroyed stay in the list; apply skips them because their
    // QPointer is null.
    for (const Binding& b : bindings_)
        apply(b);
    // One screen's failure must not keep the others in the old language.
    for (const auto& cb : callbacks_)
        runGuarded(parent(), [&] { cb(language); });
}

void LangComponent::apply(const Binding& b) const
{
    // setProperty with a name the class does not declare adds a dynamic property instead of
    // failing, so a misspelled property name changes nothing visible.
    if (b.target)
        b.target->setProperty(b.property.constData(), langText(b.texts, language_));
}

} // namespace norva::fw
