/*
 * Binds Qt widgets to one field of a db::Query through a TDataSource, and converts between typed
 * text and field values. Each control owns a DataLink, which connects to the current dataset's
 * reset, move, state and row signals and calls the control's refresh callback. When the source's
 * dataSetChanged fires, every link reconnects. User input goes the other way: the control puts the
 * dataset into edit state and sets the field value. A loading_ flag stops the refresh that this
 * write triggers from overwriting the text still being typed.
 */
#include "framework/DBControls.h"

#include "db/DisplayFormat.h"

#include "framework/Exceptions.h"
#include "framework/Guard.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>

namespace norva::fw {

using db::DataType;
using db::Query;

// ---- TDataSource --------------------------------------------------------------------------

TDataSource::TDataSource(QObject* parent, Query* dataSet)
    : QObject(parent)
    , dataSet_(dataSet)
{
}

void TDataSource::setDataSet(Query* q)
{
    // Returning early for the same dataset spares every linked control a reconnect and a refresh.
    if (dataSet_ == q)
        return;
    dataSet_ = q;
    emit dataSetChanged();
}

// ---- DataLink -----------------------------------------------------------------------------

DataLink::DataLink(QObject* parent, std::function<void()> refresh)
    : QObject(parent)
    , refresh_(std::move(refresh))
{
}

void DataLink::setDataSource(TDataSource* ds)
{
    // Drops only this link's connections to the old source, so the link follows one source at a
    // time.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = ds;
    if (ds)
        connect(ds, &TDataSource::dataSetChanged, this, &DataLink::relink);
    // Runs even for a null source, so the old dataset's connections are dropped and the control is
    // cleared.
    relink();
}

void DataLink::setFieldName(const QString& name)
{
    fieldName_ = name;
    refresh_();
}

void DataLink::relink()
{
    // Old dataset connections go first; otherwise switching datasets would leave the control
    // refreshing on signals from both.
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    if (Query* q = dataSet()) {
        auto r = [this] { refresh_(); };
        connections_ = {
            connect(q, &Query::dataReset, this, r),
            connect(q, &Query::rowChanged, this, r),
            connect(q, &Query::currentChanged, this, r),
            connect(q, &Query::stateChanged, this, r),
            connect(q, &Query::rowInserted, this, r),
            connect(q, &Query::rowRemoved, this, r),
        };
    }
    // Refreshes once here, also with no dataset, so the control shows the new state at once.
    refresh_();
}

Query* DataLink::dataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}

db::Field* DataLink::field() const
{
    Query* q = dataSet();
    // A closed dataset or an empty name gives nullptr; the controls then show empty text and write
    // nothing.
    if (!q || !q->active() || fieldName_.isEmpty())
        return nullptr;
    return q->findField(fieldName_);
}

bool DataLink::canModify() const
{
    db::Field* f = field();
    return f && !f->readOnly();
}

void DataLink::edit()
{
    Query* q = dataSet();
    if (q && q->state() == Query::State::Browse)
        q->edit();
}

// ---- value conversion ---------------------------------------------------------------------

namespace {

bool readNumber(QString text, double* out)
{
    text = text.trimmed();
    // "1.234,56" and "1,234.56" and "1234.56": the last sign is the decimal one.
    const int comma = text.lastIndexOf(','), dot = text.lastIndexOf('.');
    // "1.234,56": the comma (5) is after the dot (1), so dots go and the comma becomes a dot,
    // giving "1234.56". "1,234.56" takes the next branch and drops the comma. With neither sign,
    // both indexes are -1 and the text is left as it is.
    if (comma > dot) {
        text.remove('.');
        text.replace(',', '.');
    } else if (dot > comma && comma >= 0) {
        text.remove(',');
    }
    bool ok = false;
    // After normalising, only '.' is a decimal sign, so the C locale reads it; on failure *out is
    // left untouched.
    const double v = QLocale::c().toDouble(text, &ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

QVariant parseFieldText(DataType type, const QString& text, bool* ok)
{
    *ok = true;
    const QString t = text.trimmed();
    // An empty text is null for every type except the text-like ones, which keep their empty
    // string through the default branch.
    if (t.isEmpty() && type != DataType::Text && type != DataType::Memo && type != DataType::Unknown)
        return {};
    switch (type) {
    case DataType::Integer: {
        double d = 0;
        // Only whole numbers pass: "12,5" reads as 12.5, which differs from 12, so ok is false.
        if (!readNumber(t, &d) || d != double(qlonglong(d))) {
            *ok = false;
            return {};
        }
        return QVariant(qlonglong(d));
    }
    case DataType::Number: {
        double d = 0;
        if (!readNumber(t, &d)) {
            *ok = false;
            return {};
        }
        return QVariant(d);
    }
    case DataType::Date:
    case DataType::DateTime: {
        const QLocale c = QLocale::c();
        // The formats are tried from longest to shortest and the first valid one wins, so a typed
        // time is kept when present.
        for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy",
                              "dd/MM/yy"}) {
            QDateTime dt = c.toDateTime(t, QString::fromLatin1(f));
            if (dt.isValid()) {
                // Qt reads "yy" as a year in the 1900s. Years below 1950 move on a century:
                // "01/02/25" becomes 2025, "01/02/75" stays 1975.
                if (QLatin1String(f) == QLatin1String("dd/MM/yy") && dt.date().year() < 1950)
                    dt = dt.addYears(100);
                // A Date field drops any time that was read.
                return type == DataType::Date ? QVariant(dt.date()) : QVariant(dt);
            }
        }
        *ok = false;
        return {};
    }
    case DataType::Boolean: {
        // Accepts "1", "true" and "s" for true, and "0", "false" and "n" for false, in any case.
        const QString l = t.toLower();
        if (l == QLatin1String("1") || l == QLatin1String("true") || l == QLatin1String("s"))
            return QVariant(true);
        if (l == QLatin1String("0") || l == QLatin1String("false") || l == QLatin1String("n"))
            return QVariant(false);
        *ok = false;
        return {};
    }
    default:
        return QVariant(text);
    }
}

QString valueEditText(const QVariant& value, DataType type, const QString& displayFormat)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (type) {
    case DataType::Date: return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case DataType::DateTime: {
        const QDateTime dt = value.toDateTime();
        // A DateTime at midnight is shown as a bare date.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case DataType::Number: {
        QString s = QString::number(value.toDouble(), 'f', 10);
        // The value is printed with 10 decimals, then trailing zeros and a lone dot are stripped:
        // 50 gives "50", 1234.5 gives "1234.5".
        s.remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        const int places = db::detail::minimumDecimals(displayFormat);
        // The result is padded to the format's minimum decimals. Under ",0.00", "50" becomes
        // "50.00" and "1234.5" becomes "1234.50".
        if (places > 0) {
            const qsizetype dot = s.indexOf(u'.');
            const qsizetype have = dot < 0 ? 0 : s.size() - dot - 1;
            if (dot < 0)
                s += u'.';
            s += QString(qMax<qsizetype>(0, places - have), u'0');
        }
        return s.replace(u'.', u',');
    }
    default: return value.toString();
    }
}

QString invalidValueMessage(const QString& text, const db::Field& field)
{
    return QStringLiteral("'%1' não é um valor válido para o campo %2.").arg(text, field.displayLabel());
}

QString fieldEditText(const db::Field& field)
{
    return valueEditText(field.value(), field.dataType(), field.displayFormat());
}

// ---- TDBEdit ------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent)
    : QLineEdit(parent)
    , link_(nullptr, [this] { refresh(); })
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        // runGuarded handles what writing the value throws, such as a refused edit state.
        runGuarded(this, [&] { onTextEdited(t); });
    });
}

void TDBEdit::refresh()
{
    // Skips the refresh caused by this edit's own write to the field, so the text being typed is
    // not replaced.
    if (loading_)
        return;
    const db::Field* f = link_.field();
    QString t;
    if (f)
        t = editing_ || f->displayFormat().isEmpty() ? fieldEditText(*f) : f->displayText();
    if (t != text()) {
        const bool was = blockSignals(true);
        setText(t);
        blockSignals(was);
    }
    // Reloading from the field clears any unreadable-text mark.
    invalid_ = false;
    if (f && f->size() > 0)
        setMaxLength(f->size());
}

void TDBEdit::startEditing()
{
    if (editing_)
        return;
    editing_ = true;
    // A refused text stays as the user typed it instead of being replaced by the field's value.
    if (invalid_)
        return;
    // A text selected whole (Tab entry, select all) stays selected whole, so typing replaces it.
    const bool whole = !text().isEmpty() && selectedText() == text();
    refresh();
    if (whole)
        selectAll();
}

void TDBEdit::focusInEvent(QFocusEvent* e)
{
    // The edit text goes in before the base selects it for a Tab entry.
    startEditing();
    QLineEdit::focusInEvent(e);
}

void TDBEdit::keyPressEvent(QKeyEvent* e)
{
    startEditing();
    QLineEdit::keyPressEvent(e);
}

void TDBEdit::onTextEdited(const QString& t)
{
    db::Field* f = link_.field();
    if (!f)
        return;
    // A read-only field puts the field's text back over what was typed.
    if (!link_.canModify()) {
        refresh();
        return;
    }
    bool ok = false;
    const QVariant v = parseFieldText(f->dataType(), t, &ok);
    invalid_ = !ok;
    if (!ok)
        return; // a half-typed number or date; checked when the edit is left
    loading_ = true;
    try {
        // The field is looked up again after the state change instead of reusing the pointer taken
        // before it.
        link_.edit();
        f = link_.field();
        if (f)
            f->setValue(v);
    } catch (...) {
        // On failure the text goes back to the field's value, then the exception goes on to
        // runGuarded.
        loading_ = false;
        refresh();
        throw;
    }
    loading_ = false;
}

void TDBEdit::updateRecord()
{
    db::Field* f = link_.field();
    // Throws only when the last typed text could not be read; a valid text was already written
    // while typing.
    if (!f || !invalid_)
        return;
    throw Error(invalidValueMessage(text(), *f));
}

void TDBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Another window taking the focus (a message box, a menu) is not leaving the edit.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    bool left = true;
    try {
        updateRecord();
        if (OnExit) {
            auto handler = OnExit; // the handler may replace itself
            handler(this);
        }
    } catch (const EAbort&) {
        left = false;
        // Focus is taken back only when the edit can hold it.
        if (isEnabled() && isVisible())
            setFocus();
    } catch (const std::exception& ex) {
        left = false;
        if (isEnabled() && isVisible())
            setFocus();
        handleException(this, ex);
    }
    // Left for good: the display text again (a refused text stays for the user to correct).
    if (left) {
        // editing_ stays true on failure, so the refused text is not swapped for the display text.
        editing_ = false;
        refresh();
    }
}

// ---- TDBMemo ------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , link_(nullptr, [this] { refresh(); })
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        runGuarded(this, [&] { onTextChanged(); });
    });
}

void TDBMemo::refresh()
{
    if (loading_)
        return;
    const db::Field* f = link_.field();
    const QString t = f ? f->asString() : QString();
    if (t != toPlainText()) {
        // setPlainText emits textChanged too. Without loading_, onTextChanged would write the
        // reloaded text back into the field.
        loading_ = true;
        setPlainText(t);
        loading_ = false;
    }
    // The memo becomes read-only when the field is, and editable with no field.
    setReadOnly(f && f->readOnly());
}

void TDBMemo::onTextChanged()
{
    if (loading_)
        return;
    db::Field* f = link_.field();
    if (!f || !link_.canModify())
        return;
    loading_ = true;
    try {
        link_.edit();
        if ((f = link_.field()))
            f->setValue(toPlainText());
    } catch (...) {
        loading_ = false;
        refresh();
        throw;
    }
    loading_ = false;
}

// ---- TDBCheckBox --------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget* parent)
    : QCheckBox(parent)
    , link_(nullptr, [this] { refresh(); })
{
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        runGuarded(this, [&] { onClicked(on); });
    });
}

void TDBCheckBox::refresh()
{
    const db::Field* f = link_.field();
    // Blocked so that setting the state from data raises no toggled signals.
    const bool was = blockSignals(true);
    // Compares the trimmed text exactly; a null field shows unchecked.
    setChecked(f && !f->isNull() && f->asString().trimmed() == ValueChecked);
    blockSignals(was);
}

void TDBCheckBox::onClicked(bool checked)
{
    db::Field* f = link_.field();
    // Without a writable field, the click is undone by reloading the state.
    if (!f || !link_.canModify()) {
        refresh();
        return;
    }
    try {
        link_.edit();
        bool ok = false;
        f = link_.field();
        // ValueChecked and ValueUnchecked are read through the field's type, so "1" and "0" fit
        // both integer and boolean fields.
        const QVariant v = parseFieldText(f->dataType(), checked ? ValueChecked : ValueUnchecked, &ok);
        if (!ok)
            throw Error(QStringLiteral("Valor inválido para o campo %1.").arg(f->displayLabel()));
        f->setValue(v);
    } catch (...) {
        refresh();
        throw;
    }
}

// ---- TDBText ------------------------------------------------------------------------------

TDBText::TDBText(QWidget* parent)
    : QLabel(parent)
    , link_(nullptr, [this] { refresh(); })
{
}

void TDBText::refresh()
{
    const db::Field* f = link_.field();
    // Shows the display text, or nothing when the dataset is closed or lacks the field.
    setText(f ? f->displayText() : QString());
}

} // namespace norva::fw
