/*
 * Implements a modal editor for the current record of a dataset, shared by two generations that
 * differ in texts, shortcuts and when a focused edit is committed. NovoRegistro, AlteraRegistro
 * and ConsultaRegistro set MainTable, put the dataset into insert or edit mode, and show the
 * window. A guard cancels any edit still pending when the window returns. Grava and excluiAtual
 * apply cached updates inside a transaction and call OnCommit before committing. Viewer mode
 * records, in SavedObjects and savedOverflow_, the states it takes from buttons, actions and
 * grids, and saiModoVisualizacao gives them back. FormCloseQuery decides whether closing saves,
 * discards or stays open.
 */
#include "framework/DetailGridBase.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/ScopeExit.h"
#include "db/TransactionScope.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/FamilyTexts.h"
#include "framework/TDateEdit.h"
#include "framework/FieldMessages.h"
#include "framework/U_NORVA.h"
#include "framework/UserRights.h"

#include <QMenu>
#include <QShowEvent>
#include <QToolButton>

namespace norva::fw {

using State = db::Query::State;

namespace {

// A null query counts as not editing.
bool editing(const db::Query* q)
{
    return q && (q->state() == State::Edit || q->state() == State::Insert);
}

} // namespace

// The generation picks hint texts, the Modifica1 shortcut and whether the localized close question
// exists.
DetailGridBase::DetailGridBase(QWidget* parent, Generation generation)
    : BaseForm(parent)
    , generation_(generation)
{
    EnterKeys = {EnterKeyTable::Grid::NextColumn, EnterKeyTable::Memo::Keep, EnterKeyTable::GridPack::NextControl};
    const bool five = generation == Generation::Five;

    B_Novo = addButton("B_Novo", QStringLiteral("&Novo"),
                       five ? QStringLiteral("Gravar e inserir um registro")
                            : QStringLiteral("Grava e insere um novo registro"),
                       Glyph::New);
    B_Grava = addButton("B_Grava", QStringLiteral("&Grava"),
                        five ? QStringLiteral("Gravar e fechar a tela") : QStringLiteral("Grava e fecha a tela"),
                        Glyph::Save);
    B_Sair = addButton("B_Sair", QStringLiteral("&Sair"),
                       five ? QStringLiteral("Fechar a janela") : QStringLiteral("Fechar a tela"), Glyph::Exit);

    PopupMenu1 = createMenu("PopupMenu1");
    Novo1 = addMenuItem(PopupMenu1, "Novo1", QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert), B_Novo);
    Grava1 = addMenuItem(PopupMenu1, "Grava1", QStringLiteral("&Grava"), QKeySequence(Qt::CTRL | Qt::Key_S), B_Grava);
    N1 = addMenuSeparator(PopupMenu1, "N1");
    Sair1 = addMenuItem(PopupMenu1, "Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape), B_Sair);

    PopupMenu2 = createMenu("PopupMenu2");
    Adiciona1 = addMenuItem(PopupMenu2, "Adiciona1", QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert));
    // Generation Five modifies with Return alone, Two with Alt+Return.
    Modifica1 = addMenuItem(PopupMenu2, "Modifica1", QStringLiteral("&Modifica"),
                            five ? QKeySequence(Qt::Key_Return) : QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = addMenuItem(PopupMenu2, "Exclui1", QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete));

    siLang = new LangComponent(this);
    siLang->setObjectName(QStringLiteral("siLang"));
    // Each button and its menu item get the same caption text.
    for (auto [target, caption] : std::initializer_list<std::pair<QObject*, const LangTexts*>>{
             {B_Novo, &texts::Novo}, {Novo1, &texts::Novo}, {B_Grava, &texts::Grava}, {Grava1, &texts::Grava},
             {B_Sair, &texts::Sair}, {Sair1, &texts::Sair}, {Adiciona1, &texts::Adiciona},
             {Modifica1, &texts::Modifica}, {Exclui1, &texts::Exclui}})
        siLang->addCaption(target, *caption);
    // Only generation Five registers IDS_0 and IDS_1; FormCloseQuery falls back to a fixed
    // Portuguese question for Two.
    if (five) {
        siLang->addHint(B_Novo, {"Gravar e inserir um registro", "Grabar e insertar un registro",
                                 "Save and insert a record"});
        siLang->addHint(B_Grava, {"Gravar e fechar a tela", "Grabar y cerrar la pantalla", "Save and close the screen"});
        siLang->addHint(B_Sair, texts::HintFecharJanela);
        siLang->addText(QStringLiteral("IDS_0"),
                        {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
        siLang->addText(QStringLiteral("IDS_1"), {"Dados alterados. Deseja gravar o registro?",
                                                  "Desea gravar el registro?", "Do you save record?"});
    } else {
        siLang->addHint(B_Novo, {"Grava e insere um novo registro", "Graba e inserta un nuevo registro",
                                 "Save and insert a new record"});
        siLang->addHint(B_Grava, {"Grava e fecha a tela", "Graba y cierra la pantalla", "Save and close the screen"});
        siLang->addHint(B_Sair, texts::HintFecharTela);
    }

    onClick(B_Novo, [this] { B_NovoClick(); });
    onClick(B_Grava, [this] { B_GravaClick(); });
    onClick(B_Sair, [this] { B_SairClick(); });
}

DetailGridBase::~DetailGridBase() = default;

// Generation Two always takes the first entry of the text set.
QString DetailGridBase::localized(const LangTexts& t) const
{
    // The older base speaks Portuguese only; the newer one follows the language.
    return generation_ == Generation::Five ? langText(t, siLang->language()) : t[0];
}

// The warning has no owner while the window is hidden, as when NovoRegistro refuses before showing
// it. The function is declared not to return, so callers never run the code after a refusal.
void DetailGridBase::recusa(const LangTexts& message)
{
    dialogs::warning(localized(message), isVisible() ? this : nullptr);
    Abort();
}

void DetailGridBase::lerDireitos()
{
    // Rights are looked up by the form's object name, so descendants with different names get
    // different rights.
    const UserRights r = ReadUserRights(objectName());
    NO_Insert = r.NO_Insert;
    NO_Update = r.NO_Update;
    NO_Delete = r.NO_Delete;
}

// ---- record operations --------------------------------------------------------------------

void DetailGridBase::showModal()
{
    exec();
}

void DetailGridBase::cancelaPendente()
{
    if (editing(MainTable))
        MainTable->cancel();
}

// Rights are checked before the dataset is touched. Leaving viewer mode first restores controls
// that an earlier read-only session disabled. Clearing SaveObjectsNow keeps FormActivate from
// entering viewer mode.
void DetailGridBase::NovoRegistro(db::Query* query)
{
    lerDireitos();
    if (NO_Insert)
        recusa(texts::SemDireitoIncluir);
    saiModoVisualizacao();
    MainTable = query;
    SaveObjectsNow = false;
    Novo();
    // Created after Novo, so an insert that fails is not cancelled; once created, it cancels an
    // unsaved insert whether showModal returns or throws.
    ScopeExit afterClose([this] { cancelaPendente(); });
    showModal();
}

void DetailGridBase::AlteraRegistro(db::Query* query)
{
    MainTable = query;
    lerDireitos();
    // Takes the show handler back from slot 0 when an earlier viewer session cleared it.
    if (!OnShow && SavedObjectsCount > 0)
        OnShow = SavedObjects[0].ShowHandler;
    // A user who may change the record again gets the editor back, not the viewer's leftovers.
    if (!NO_Update)
        saiModoVisualizacao();
    // Without the right to change, FormActivate will switch the window into viewer mode.
    SaveObjectsNow = NO_Update;
    Altera();
    ScopeExit afterClose([this] { cancelaPendente(); });
    showModal();
}

void DetailGridBase::ConsultaRegistro(db::Query* query)
{
    MainTable = query;
    struct Saved {
        QObject* o;
        bool enabled;
    };
    // Records the four save and new controls so the guard can restore them after the consultation.
    const std::array<Saved, 4> saved{{{B_Grava, B_Grava->isEnabled()}, {B_Novo, B_Novo->isEnabled()},
                                      {Grava1, Grava1->isEnabled()}, {Novo1, Novo1->isEnabled()}}};
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    consulting_ = true;
    // Capturing saved by reference is sound because the guard runs before this function returns.
    ScopeExit afterClose([this, &saved] {
        consulting_ = false;
        // Nothing typed while consulting survives the window.
        cancelaPendente();
        const bool five = generation_ == Generation::Five;
        for (const Saved& s : saved) {
            // Generation Two re-enables all four controls; Five restores the states recorded
            // before.
            const bool on = five ? s.enabled : true;
            if (auto* w = qobject_cast<QWidget*>(s.o))
                w->setEnabled(on);
            else if (auto* a = qobject_cast<QAction*>(s.o))
                a->setEnabled(on);
        }
    });
    showModal();
}

void DetailGridBase::Novo()
{
    MainTable->insert();
}

void DetailGridBase::Altera()
{
    MainTable->edit();
}

void DetailGridBase::Cancela()
{
    MainTable->cancelUpdates();
}

void DetailGridBase::Grava()
{
    // Generation Two commits the focused edit here; Five does it in the button handlers and in
    // FormCloseQuery instead.
    if (generation_ == Generation::Two)
        ExecutaOnExit();
    if (!MainTable)
        return;
    if (consulting_)
        recusa(texts::SemDireitoAlterar);
    lerDireitos();
    if (MainTable->state() == State::Insert && NO_Insert)
        recusa(texts::SemDireitoIncluir);
    if (MainTable->state() == State::Edit && NO_Update)
        recusa(texts::SemDireitoAlterar);
    // In browse mode with pending cached updates, the save is refused only when the user lacks
    // both rights.
    if (MainTable->state() == State::Browse && MainTable->updatesPending() && NO_Insert && NO_Update)
        recusa(texts::SemDireitoAlterar);

    try {
        // tx.commit is reached only when post, applyUpdates and OnCommit all succeed.
        db::TransactionScope tx(MainTable->connection());
        if (editing(MainTable))
            MainTable->post();
        MainTable->applyUpdates();
        OnCommit(0);
        tx.commit();
    } catch (...) {
        try {
            // Back into edit, so that the user corrects the record and saves again.
            if (MainTable->active() && MainTable->state() == State::Browse && !MainTable->isEmpty())
                Altera();
        } catch (const std::exception& e) {
            qWarning("norva: after a failed save: %s", e.what());
        }
        rethrowNamingFields(MainTable);
    }
    // The cached updates are marked done only after the transaction committed.
    MainTable->commitUpdates();
}

void DetailGridBase::excluiAtual(db::Query* query)
{
    MainTable = query;
    try {
        // Same sequence as Grava, but OnCommit receives 1 to mark a delete.
        db::TransactionScope tx(MainTable->connection());
        MainTable->deleteRecord();
        MainTable->applyUpdates();
        OnCommit(1);
        tx.commit();
    } catch (...) {
        try {
            // Cancela reverts the cached delete; its own failure is logged, so the rethrow still
            // carries the original error.
            Cancela();
        } catch (const std::exception& e) {
            qWarning("norva: after a failed delete: %s", e.what());
        }
        throw;
    }
    MainTable->commitUpdates();
}

// Returns at once when nothing has focus. With a TDBEdit focused, the typed value is written to
// the record. Its OnExit handler is taken out while the focus is cleared, then called once
// directly. The guard puts the handler back unless something installed another meanwhile, and
// returns the focus if the control can still take it.
void DetailGridBase::ExecutaOnExit()
{
    QWidget* focus = focusWidget();
    if (!focus)
        return;
    // A date typed in a date field is read when the field is left, after the focus settles; a
    // save from the keyboard must not run before it. A refused date was shown: nothing is saved.
    if (auto* date = qobject_cast<TDateEdit*>(focus); date && !date->commit())
        Abort();
    auto* edit = qobject_cast<TDBEdit*>(focus);
    // Generation Five continues without a data edit, so the focus is still cleared and restored.
    if (!edit && generation_ == Generation::Two)
        return;
    if (edit)
        edit->updateRecord(); // a value that cannot be stored stops here, focus kept
    std::function<void(QObject*)> handler;
    if (edit)
        std::swap(handler, edit->OnExit);
    ScopeExit restore([focus, edit, &handler] {
        if (edit && !edit->OnExit)
            edit->OnExit = handler;
        if (focus->isEnabled() && focus->isVisible() && focus->focusPolicy() != Qt::NoFocus)
            focus->setFocus();
    });
    focus->clearFocus();
    if (handler)
        handler(edit);
}

// ---- buttons ------------------------------------------------------------------------------

void DetailGridBase::B_NovoClick()
{
    if (generation_ == Generation::Five)
        ExecutaOnExit();
    lerDireitos();
    if (NO_Insert)
        recusa(texts::SemDireitoIncluir);
    Grava();
    Novo();
    if (OnShow) {
        // Called through a copy, so the handler may replace OnShow while running.
        auto handler = OnShow;
        handler();
    }
    guardaNovoIntacto();
}

void DetailGridBase::B_GravaClick()
{
    if (generation_ == Generation::Five)
        ExecutaOnExit();
    Grava();
    // A failed Grava throws before close, so the window stays open with the record.
    close();
}

void DetailGridBase::B_SairClick()
{
    close();
}

// ---- show, activation, close --------------------------------------------------------------

void DetailGridBase::FormShow()
{
    // The first field gets focus only if it is enabled, visible and accepts focus.
    if (!FirstTabField)
        return;
    if (generation_ == Generation::Two) {
        try {
            if (FirstTabField->isEnabled() && FirstTabField->isVisible() && FirstTabField->focusPolicy() != Qt::NoFocus)
                FirstTabField->setFocus();
        } catch (const std::exception&) {
            // the older base ignores a control that cannot take the focus
        }
        return;
    }
    if (FirstTabField->isEnabled() && FirstTabField->isVisible() && FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus();
}

void DetailGridBase::FormActivate()
{
    // SaveObjectsNow is cleared inside, so activation switches to viewer mode once per
    // AlteraRegistro.
    if (SaveObjectsNow)
        entraModoVisualizacao();
}

void DetailGridBase::entraModoVisualizacao()
{
    SaveObjectsNow = false;
    if (SavedObjectsCount > 0) {
        // Already a viewer: keep the states recorded the first time (recording again would
        // take the disabled states for the real ones) and just take everything away again.
        OnShow = nullptr;
        // Slot 0 holds the form, not a control, so the loop starts at 1.
        for (int i = 1; i < SavedObjectsCount; ++i) {
            const TSavedObject& s = SavedObjects[size_t(i)];
            if (auto* grid = qobject_cast<TDBGrid*>(s.Control.data()))
                grid->setReadOnly(true);
            else if (auto* w = qobject_cast<QWidget*>(s.Control.data()))
                w->setEnabled(false);
            else if (auto* a = qobject_cast<QAction*>(s.Control.data()))
                a->setEnabled(false);
        }
        for (const TSavedObject& s : savedOverflow_)
            if (auto* a = qobject_cast<QAction*>(s.Control.data()))
                a->setEnabled(false);
            else if (auto* w = qobject_cast<QWidget*>(s.Control.data()))
                w->setEnabled(false);
        return;
    }
    // Slot 0 keeps the form and its show handler. OnShow is then cleared so the viewer does not
    // run it.
    SavedObjects[0] = TSavedObject{this, QString::fromLatin1(metaObject()->className()), true, OnShow};
    OnShow = nullptr;
    // Controls start at slot 1, leaving 512 table slots. For example, 600 controls fill slots 1 to
    // 512, put 88 in savedOverflow_, and leave SavedObjectsCount at 513.
    int n = 1;
    savedOverflow_.clear();
    auto record = [&](QObject* o, bool state) {
        TSavedObject s{o, QString::fromLatin1(o->metaObject()->className()), state, {}};
        // The table holds 512 controls; any further ones are kept aside, so that every control
        // taken away is also given back.
        if (n < SavedObjectsCapacity)
            SavedObjects[size_t(n++)] = s;
        else
            savedOverflow_.push_back(s);
    };
    // Exact class names, as the toolkit's component list is walked: descendants of these
    // classes are not touched.
    const QList<QObject*> all = findChildren<QObject*>();
    for (QObject* o : all) {
        const char* cls = o->metaObject()->className();
        // Buttons and actions record their enabled state; grids record their read-only flag
        // instead.
        if (qstrcmp(cls, "QToolButton") == 0) {
            if (o->objectName() == QLatin1String("B_Sair"))
                continue;
            auto* b = static_cast<QToolButton*>(o);
            record(o, b->isEnabled());
            b->setEnabled(false);
        } else if (qstrcmp(cls, "QAction") == 0) {
            if (o->objectName() == QLatin1String("Sair1"))
                continue;
            auto* a = static_cast<QAction*>(o);
            record(o, a->isEnabled());
            a->setEnabled(false);
        } else if (qstrcmp(cls, TDBGrid::staticMetaObject.className()) == 0) {
            auto* g = static_cast<TDBGrid*>(o);
            record(o, g->ReadOnly());
            g->setReadOnly(true);
        }
    }
    SavedObjectsCount = n;
}

// Does nothing when viewer mode recorded nothing. Otherwise it restores the show handler and every
// recorded state, skipping controls already deleted. It then empties the table so the next viewer
// session records fresh states.
void DetailGridBase::saiModoVisualizacao()
{
    if (SavedObjectsCount == 0)
        return;
    if (SavedObjects[0].ShowHandler)
        OnShow = SavedObjects[0].ShowHandler;
    auto restore = [](const TSavedObject& s) {
        QObject* o = s.Control.data();
        if (!o)
            return;
        // The stored class name decides how State is read, since for a grid it means read-only.
        if (s.ClassName == QLatin1String(TDBGrid::staticMetaObject.className()))
            static_cast<TDBGrid*>(o)->setReadOnly(s.State);
        else if (auto* a = qobject_cast<QAction*>(o))
            a->setEnabled(s.State);
        else if (auto* w = qobject_cast<QWidget*>(o))
            w->setEnabled(s.State);
    };
    for (int i = 1; i < SavedObjectsCount; ++i)
        restore(SavedObjects[size_t(i)]);
    for (const TSavedObject& s : savedOverflow_)
        restore(s);
    savedOverflow_.clear();
    for (TSavedObject& s : SavedObjects)
        s = TSavedObject{};
    SavedObjectsCount = 0;
}

// Only a show requested by the program takes the snapshot, not one coming from the window system.
void DetailGridBase::showEvent(QShowEvent* e)
{
    BaseForm::showEvent(e);
    if (!e->spontaneous())
        guardaNovoIntacto();
}

// Requires MainTable to be set.
QVariantList DetailGridBase::valoresRegistro() const
{
    QVariantList out;
    for (int i = 0; i < MainTable->fieldCount(); ++i)
        out << MainTable->field(i).value();
    return out;
}

// The snapshot stays empty unless an active dataset is inserting.
void DetailGridBase::guardaNovoIntacto()
{
    novoPreparado_.clear();
    if (MainTable && MainTable->active() && MainTable->state() == State::Insert)
        novoPreparado_ = valoresRegistro();
}

// An empty snapshot never counts as intact.
bool DetailGridBase::novoIntacto() const
{
    // The record being inserted counts as a pending update by itself; its values tell.
    return !novoPreparado_.isEmpty() && MainTable->state() == State::Insert && valoresRegistro() == novoPreparado_;
}

// Each early return lets the window close without asking. Generation Five first commits the
// focused edit, so RecordModified sees what was typed. Yes saves, and a failed save propagates. No
// reverts the cached updates. Cancel or Escape returns false and keeps the window open.
bool DetailGridBase::FormCloseQuery()
{
    if (!MainTable)
        return true;
    if (generation_ == Generation::Five && editing(MainTable))
        ExecutaOnExit();
    if (consulting_)
        return true; // nothing can be saved from a consultation
    if (NO_Update || !MainTable->cachedUpdates())
        return true;
    if (!MainTable->updatesPending() && !RecordModified(MainTable))
        return true;
    if (novoIntacto())
        return true; // a new record the buyer never touched is simply dropped

    const QString question = generation_ == Generation::Five ? siLang->text(QStringLiteral("IDS_1"))
                                                             : QStringLiteral("Dados alterados. Deseja gravar o registro?");
    switch (dialogs::askYesNoCancel(question, this)) {
    case dialogs::Yes:
        Grava();
        return true;
    case dialogs::No:
        Cancela();
        return true;
    default:
        return false;
    }
}

} // namespace norva::fw
