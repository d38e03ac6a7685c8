#pragma once

#include "db/Query.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

namespace norva::fw {

// The link between data-aware controls and a dataset (TDataSource). Controls follow the
// dataset the source points at; pointing it at another dataset re-links them all.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr, db::Query* dataSet = nullptr);

    db::Query* DataSet() const { return dataSet_; }
    void setDataSet(db::Query* q);

signals:
    void dataSetChanged();

private:
    QPointer<db::Query> dataSet_;
};

// What a data-aware control shares: the source, the field name, and the refresh when the
// dataset moves, opens, closes or changes state.
class DataLink : public QObject {
    Q_OBJECT
public:
    explicit DataLink(QObject* parent, std::function<void()> refresh);

    void setDataSource(TDataSource* ds);
    TDataSource* dataSource() const { return source_; }
    void setFieldName(const QString& name);
    const QString& fieldName() const { return fieldName_; }

    db::Query* dataSet() const;
    // The field when the dataset is open and has it; nullptr otherwise.
    db::Field* field() const;
    bool canModify() const;
    // Puts the dataset into edit state when it browses (throws what the dataset throws).
    void edit();

private:
    void relink();

    QPointer<TDataSource> source_;
    QString fieldName_;
    std::function<void()> refresh_;
    QList<QMetaObject::Connection> connections_;
};

// Reads a typed text into a value of the field's type: numbers with either decimal sign, dates
// as dd/mm/yyyy (with an optional time). An empty text is null. ok is false when the text
// cannot be read.
QVariant parseFieldText(db::DataType type, const QString& text, bool* ok);
// The text an edit shows for a value while it edits it: dates as dd/mm/yyyy, numbers with a
// decimal comma and no thousands separators, with at least the decimals the display format
// always shows ("50,00" under ",0.00") and every significant decimal beyond them.
QString fieldEditText(const db::Field& field);
QString valueEditText(const QVariant& value, db::DataType type, const QString& displayFormat);
// The refusal of a typed text that is no value of the field.
QString invalidValueMessage(const QString& text, const db::Field& field);

// Data-aware single-line edit (TDBEdit). The typed text reaches the field as the user types;
// OnExit is the leave handler, run through the guard when the edit loses the focus (on error the
// focus comes back). Unfocused it shows the field's display text ("1.234,50"); while the user
// edits it, the edit text ("1234,50").
class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    void setDataSource(TDataSource* ds) { link_.setDataSource(ds); }
    TDataSource* DataSource() const { return link_.dataSource(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    const QString& DataField() const { return link_.fieldName(); }
    db::Field* Field() const { return link_.field(); }

    // The leave handler (OnExit); the sender is the edit.
    std::function<void(QObject* sender)> OnExit;

    // Writes the text to the field now; throws when it is not a valid value of the field.
    void updateRecord();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();
    void startEditing();
    void onTextEdited(const QString& text);

    DataLink link_;
    bool loading_ = false;
    bool invalid_ = false;
    bool editing_ = false; // between entering the edit (focus or a key) and leaving it
};

// Data-aware memo (TDBMemo).
class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);

    void setDataSource(TDataSource* ds) { link_.setDataSource(ds); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    const QString& DataField() const { return link_.fieldName(); }

private:
    void refresh();
    void onTextChanged();

    DataLink link_;
    bool loading_ = false;
};

// Data-aware check box (TDBCheckBox): checked when the field's text equals ValueChecked.
class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);

    void setDataSource(TDataSource* ds) { link_.setDataSource(ds); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    QString ValueChecked = QStringLiteral("1");
    QString ValueUnchecked = QStringLiteral("0");

private:
    void refresh();
    void onClicked(bool checked);

    DataLink link_;
};

// Data-aware label (TDBText): shows the field's display text.
class TDBText : public QLabel {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr);

    void setDataSource(TDataSource* ds) { link_.setDataSource(ds); }
    void setDataField(const QString& name) { link_.setFieldName(name); }

private:
    void refresh();

    DataLink link_;
};

} // namespace norva::fw
