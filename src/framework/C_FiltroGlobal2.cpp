/*
 * Builds a filter from criteria rows, each holding a connective, a column, a named operator and up
 * to two values, and rewrites the dataset's statement with it. The rows live in Q_Criterio, a
 * client-only dataset. Inserting, removing or reloading its records rebuilds one panel of combos
 * and edits per record, a changed record redraws one panel, and user edits write straight back
 * through setValue. Filtro loads the dataset's columns and parameters and opens the dialog. On
 * acceptance, apply turns each row into a predicate with bound parameters, proves the new WHERE
 * with a no-row test in QryTeste, then swaps the statement's WHERE section and reopens the
 * dataset.
 */
#include "framework/C_FiltroGlobal2.h"

#include "db/Values.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/FilterCondition.h"
#include "framework/Guard.h"
#include "framework/TitleClick.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace norva::fw {

namespace {

// These are the combos' fixed choices. apply recognises exactly these operator words; any other
// raises the criteria error.
const QStringList kConnectives = {QStringLiteral("E"), QStringLiteral("OU")};
const QStringList kOperators = {QStringLiteral("CONTENDO"),    QStringLiteral("DENTRO"),     QStringLiteral("DIFERENTE"),
                                QStringLiteral("ENTRE"),       QStringLiteral("FINALIZADO"), QStringLiteral("IGUAL"),
                                QStringLiteral("INICIADO"),    QStringLiteral("MAIOR"),      QStringLiteral("MAIOR IGUAL"),
                                QStringLiteral("MENOR"),       QStringLiteral("MENOR IGUAL"), QStringLiteral("NULO")};
const QString kCriteriaError = QStringLiteral("Erro no Critério de Seleção!");
const QString kDateError = QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA");
// Name of the dynamic property that holds each editor's row index, read by eventFilter.
const char* const kRowProperty = "criteriaRow";

// Returns the index of the last line containing marker, or -1; e.g. [a, M, b, M] with marker M
// gives 3.
int lastLineWith(const QStringList& lines, const QString& marker)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines[i].contains(marker))
            return i;
    return -1;
}

// A criteria set the statement cannot be built from (a field or operator not in the lists).
struct BadCriteria {};

} // namespace

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* parent)
    : TFilter(parent)
{
    setObjectName(QStringLiteral("F_FiltroGlobal2"));
    setWindowTitle(QStringLiteral("Filtro"));

    // The criteria rows live only in the client: an empty statement on dual whose update
    // statements are comments.
    Q_Criterio = new db::Query(this);
    Q_Criterio->setObjectName(QStringLiteral("Q_Criterio"));
    Q_Criterio->setDatabaseName(QStringLiteral("Data_Base"));
    Q_Criterio->setSql({QStringLiteral("select  rpad(' ',2) conector, "), QStringLiteral("           rpad(' ',30) campo,"),
                        QStringLiteral("           rpad(' ',15) operador,"), QStringLiteral("           rpad(' ',40) valor1,"),
                        QStringLiteral("           rpad(' ',40) valor2"), QStringLiteral("    from dual"),
                        QStringLiteral("where 1 = 0")});
    Upd_Criterio.modifySql = {QStringLiteral("/* inserido para permitir alterar */")};
    Upd_Criterio.insertSql = {QStringLiteral("/* inserido para permitir inserir */")};
    Upd_Criterio.deleteSql = {QStringLiteral("/* inserido para permitir excluir */")};
    Q_Criterio->setCachedUpdates(true);
    Q_Criterio->setUpdateObject(&Upd_Criterio);
    // A new row starts as E and IGUAL on the dataset's first column, unless a column is already
    // set.
    Q_Criterio->onNewRecord = [this](db::Query& q) {
        q.fieldByName(QStringLiteral("conector")).setAsString(QStringLiteral("E"));
        q.fieldByName(QStringLiteral("operador")).setAsString(QStringLiteral("IGUAL"));
        if (q.fieldByName(QStringLiteral("campo")).asString().trimmed().isEmpty())
            q.fieldByName(QStringLiteral("campo")).setAsString(CampoDefault);
    };
    // Opens only the test statement in apply and never feeds the caller.
    QryTeste = new db::Query(this);
    QryTeste->setObjectName(QStringLiteral("QryTeste"));
    QryTeste->setDatabaseName(QStringLiteral("Data_Base"));

    auto* root = new QVBoxLayout(ClientArea());
    root->setContentsMargins(6, 6, 6, 6);
    auto* title = new QLabel(QStringLiteral("Critério de Seleção"), ClientArea());
    title->setObjectName(QStringLiteral("Label1"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    root->addWidget(title);
    auto* headings = new QHBoxLayout;
    headings->setContentsMargins(4, 0, 4, 0);
    // Headings use the same stretch as the row editors below, so Valor spans both value edits (3 +
    // 2). A blank cell 52 wide sits over the connective combo.
    auto heading = [&](const QString& text, int stretch, int width = 0) {
        auto* l = new QLabel(text, ClientArea());
        if (width)
            l->setFixedWidth(width);
        headings->addWidget(l, stretch);
    };
    heading(QString(), 0, 52);
    heading(QStringLiteral("Campo"), 3);
    heading(QStringLiteral("Operador"), 2);
    heading(QStringLiteral("Valor"), 5);
    root->addLayout(headings);

    DBCtrlGrid1 = new QScrollArea(ClientArea());
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setWidgetResizable(true);
    DBCtrlGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBCtrlGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rowsHost_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    rowsLayout_->addStretch(1);
    DBCtrlGrid1->setWidget(rowsHost_);
    // Exactly RowCount rows of RowHeight fit before scrolling; the frame is counted on both sides.
    DBCtrlGrid1->setFixedHeight(RowCount * RowHeight + 2 * DBCtrlGrid1->frameWidth());
    DBCtrlGrid1->setMinimumWidth(620);
    root->addWidget(DBCtrlGrid1);

    DBNavigator1 = new QWidget(ClientArea());
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nbInsert = new QToolButton(DBNavigator1);
    nbInsert->setObjectName(QStringLiteral("nbInsert"));
    nbInsert->setText(QStringLiteral("+"));
    nbInsert->setToolTip(QStringLiteral("Inserir critério"));
    nbDelete = new QToolButton(DBNavigator1);
    nbDelete->setObjectName(QStringLiteral("nbDelete"));
    nbDelete->setText(QStringLiteral("−"));
    nbDelete->setToolTip(QStringLiteral("Excluir critério"));
    for (QToolButton* b : {nbInsert, nbDelete}) {
        b->setFixedSize(28, 24);
        b->setFocusPolicy(Qt::NoFocus);
        nav->addWidget(b);
    }
    nav->addStretch(1);
    root->addWidget(DBNavigator1);
    connect(nbInsert, &QToolButton::clicked, this, guarded(this, [this] { insertRow(); }));
    connect(nbDelete, &QToolButton::clicked, this, guarded(this, [this] { deleteRow(); }));

    // Adding, removing or reloading records rebuilds every panel, a changed record redraws only
    // its own panel, and moving the current record only recolours.
    connect(Q_Criterio, &db::Query::dataReset, this, &TF_FiltroGlobal2::rebuildRows);
    connect(Q_Criterio, &db::Query::rowInserted, this, &TF_FiltroGlobal2::rebuildRows);
    connect(Q_Criterio, &db::Query::rowRemoved, this, &TF_FiltroGlobal2::rebuildRows);
    connect(Q_Criterio, &db::Query::rowChanged, this, &TF_FiltroGlobal2::showRow);
    connect(Q_Criterio, &db::Query::currentChanged, this, &TF_FiltroGlobal2::markCurrent);
}

TF_FiltroGlobal2::~TF_FiltroGlobal2()
{
    // The panels' handlers reach the table: let them go first.
    disconnect(Q_Criterio, nullptr, this, nullptr);
}

void TF_FiltroGlobal2::Register()
{
    setCriteriaFilterFactory([](QWidget* owner) -> std::unique_ptr<ICriteriaFilterDialog> {
        return std::make_unique<TF_FiltroGlobal2>(owner);
    });
}

// ---- the rows -----------------------------------------------------------------------------

void TF_FiltroGlobal2::rebuildRows()
{
    // The panels may be inside one of their own handlers: they go when it has returned.
    for (CriteriaRow& r : rows_) {
        r.panel->hide();
        rowsLayout_->removeWidget(r.panel);
        r.panel->deleteLater();
    }
    rows_.clear();
    // A closed table shows no rows.
    if (!Q_Criterio->active())
        return;
    const int count = Q_Criterio->recordCount();
    for (int i = 0; i < count; ++i) {
        CriteriaRow r;
        r.panel = new QWidget(rowsHost_);
        r.panel->setObjectName(QStringLiteral("Row%1").arg(i + 1));
        r.panel->setAutoFillBackground(true);
        r.panel->setFixedHeight(RowHeight);
        auto* h = new QHBoxLayout(r.panel);
        h->setContentsMargins(4, 2, 4, 2);
        h->setSpacing(4);
        r.DBComboBox3 = new QComboBox(r.panel);
        r.DBComboBox3->setObjectName(QStringLiteral("DBComboBox3"));
        r.DBComboBox3->addItems(kConnectives);
        r.DBComboBox3->setFixedWidth(52);
        r.DBComboBox1 = new QComboBox(r.panel);
        r.DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
        // fields_ must be filled before the first rebuild; Filtro fills it before opening the
        // table.
        r.DBComboBox1->addItems(fields_);
        r.DBComboBox2 = new QComboBox(r.panel);
        r.DBComboBox2->setObjectName(QStringLiteral("DBComboBox2"));
        r.DBComboBox2->addItems(kOperators);
        r.DBEdit1 = new QLineEdit(r.panel);
        r.DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
        r.DBEdit2 = new QLineEdit(r.panel);
        r.DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
        h->addWidget(r.DBComboBox3);
        h->addWidget(r.DBComboBox1, 3);
        h->addWidget(r.DBComboBox2, 2);
        h->addWidget(r.DBEdit1, 3);
        h->addWidget(r.DBEdit2, 2);
        for (QWidget* w : {static_cast<QWidget*>(r.DBComboBox3), static_cast<QWidget*>(r.DBComboBox1),
                           static_cast<QWidget*>(r.DBComboBox2), static_cast<QWidget*>(r.DBEdit1),
                           static_cast<QWidget*>(r.DBEdit2)}) {
            // Each editor carries its row index, so eventFilter can make that record current on
            // focus or click.
            w->setProperty(kRowProperty, i);
            w->installEventFilter(this);
        }
        // activated and textEdited fire only on user action, not on setCurrentIndex or setText, so
        // showRow's updates never write back.
        connect(r.DBComboBox3, &QComboBox::activated, this,
                guarded(this, [this, i, c = r.DBComboBox3] { setValue(i, "conector", c->currentText()); }));
        connect(r.DBComboBox1, &QComboBox::activated, this,
                guarded(this, [this, i, c = r.DBComboBox1] { setValue(i, "campo", c->currentText()); }));
        connect(r.DBComboBox2, &QComboBox::activated, this,
                guarded(this, [this, i, c = r.DBComboBox2] { setValue(i, "operador", c->currentText()); }));
        connect(r.DBEdit1, &QLineEdit::textEdited, this,
                guarded(this, [this, i](const QString& t) { setValue(i, "valor1", t); }));
        connect(r.DBEdit2, &QLineEdit::textEdited, this,
                guarded(this, [this, i](const QString& t) { setValue(i, "valor2", t); }));
        // Inserted at index i, ahead of the closing stretch, so the rows stack from the top.
        rowsLayout_->insertWidget(i, r.panel);
        r.panel->show();
        rows_.push_back(r);
    }
    // Values are shown only after every panel exists; then the current row is marked.
    for (int i = 0; i < count; ++i)
        showRow(i);
    markCurrent();
}

void TF_FiltroGlobal2::markCurrent()
{
    // The current record's panel gets a pale highlight, and the others take the dialog's window
    // colour.
    for (size_t i = 0; i < rows_.size(); ++i) {
        QPalette p = rows_[i].panel->palette();
        p.setColor(QPalette::Window,
                   int(i) == Q_Criterio->recNo() ? QColor(222, 222, 188) : palette().color(QPalette::Window));
        rows_[i].panel->setPalette(p);
    }
}

void TF_FiltroGlobal2::showRow(int row)
{
    // Rows with no panel are ignored.
    if (row < 0 || row >= int(rows_.size()) || !Q_Criterio->active())
        return;
    CriteriaRow& r = rows_[size_t(row)];
    auto text = [&](const char* field) {
        const db::Field* f = Q_Criterio->findField(QLatin1String(field));
        return f ? Q_Criterio->valueAt(row, f->index()).toString() : QString();
    };
    // Values are shown as typed (blanks included: the row is written at every key); an edit
    // that already shows its value keeps its cursor.
    auto show = [](QLineEdit* edit, const QString& value) {
        if (edit->text() != value)
            edit->setText(value);
    };
    loading_ = true;
    // Stored text is blank-padded, so it is trimmed before the lookup. Text not in the list gives
    // index -1 and an empty combo.
    r.DBComboBox3->setCurrentIndex(r.DBComboBox3->findText(text("conector").trimmed()));
    r.DBComboBox1->setCurrentIndex(r.DBComboBox1->findText(text("campo").trimmed()));
    const QString op = text("operador").trimmed();
    r.DBComboBox2->setCurrentIndex(r.DBComboBox2->findText(op));
    show(r.DBEdit1, text("valor1"));
    show(r.DBEdit2, text("valor2"));
    // The editors' read-only state follows the stored operator, not the combo.
    applyReadOnly(r, op);
    loading_ = false;
}

void TF_FiltroGlobal2::applyReadOnly(CriteriaRow& r, const QString& op)
{
    // valor2 is editable only for ENTRE, and valor1 is read-only only for NULO.
    const bool between = op == QLatin1String("ENTRE");
    const bool isNull = op == QLatin1String("NULO");
    r.DBEdit2->setReadOnly(!between);
    r.DBEdit2->setCursor(between ? Qt::IBeamCursor : Qt::ForbiddenCursor);
    r.DBEdit1->setReadOnly(isNull);
    r.DBEdit1->setCursor(isNull ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

void TF_FiltroGlobal2::setValue(int row, const char* field, const QString& value)
{
    // loading_ stops writes while showRow fills the editors. An index past the last record is
    // dropped.
    if (loading_ || row < 0 || row >= Q_Criterio->recordCount())
        return;
    // Every edit is posted at once, on the row it came from, after that row is made current.
    Q_Criterio->setRecNo(row);
    Q_Criterio->edit();
    Q_Criterio->fieldByName(QLatin1String(field)).setAsString(value);
    // E.g. switching a row to NULO clears both valor1 and valor2, while switching to MAIOR clears
    // only valor2.
    if (qstrcmp(field, "operador") == 0) {
        // "NULO" takes no value, and only "ENTRE" takes a second one.
        if (value == QLatin1String("NULO"))
            Q_Criterio->fieldByName(QStringLiteral("valor1")).clear();
        if (value != QLatin1String("ENTRE"))
            Q_Criterio->fieldByName(QStringLiteral("valor2")).clear();
    }
    Q_Criterio->post();
}

bool TF_FiltroGlobal2::eventFilter(QObject* watched, QEvent* event)
{
    // Focus or a click on a row's editor moves the current record to that row, which recolours the
    // panels.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        const QVariant row = watched->property(kRowProperty);
        if (row.isValid() && !loading_ && Q_Criterio->active() && row.toInt() < Q_Criterio->recordCount() &&
            Q_Criterio->recNo() != row.toInt()) {
            runGuarded(this, [&] { Q_Criterio->setRecNo(row.toInt()); });
        }
    }
    // This filter never consumes the event itself.
    return TFilter::eventFilter(watched, event);
}

void TF_FiltroGlobal2::insertRow()
{
    if (!Q_Criterio->active())
        Q_Criterio->open();
    // A new criterion goes below the others: the rows read top-down like the condition.
    Q_Criterio->append();
    Q_Criterio->post();
    // After the post, the new record is current, and focus goes to its column combo if its panel
    // exists.
    const int row = Q_Criterio->recNo();
    if (row >= 0 && row < int(rows_.size()))
        rows_[size_t(row)].DBComboBox1->setFocus();
}

void TF_FiltroGlobal2::deleteRow()
{
    // Deletes only the current record; an empty or closed table is left alone.
    if (Q_Criterio->active() && !Q_Criterio->isEmpty())
        Q_Criterio->deleteRecord();
}

// ---- the run ------------------------------------------------------------------------------

void TF_FiltroGlobal2::Filtro(db::Query& MTable)
{
    // fields_ and fieldTypes_ are parallel lists: the same index gives a column's name and its
    // type in apply.
    fields_.clear();
    fieldTypes_.clear();
    for (int i = 0; i < MTable.fieldCount(); ++i) {
        fields_ << MTable.field(i).fieldName();
        fieldTypes_.push_back(MTable.field(i).dataType());
    }
    // New rows default to the first column, or to nothing for a dataset without fields.
    CampoDefault = fields_.isEmpty() ? QString() : fields_.first();
    // The dataset's parameters are kept so apply can rebind them and keep generated names clear of
    // them.
    ParametersValues.clear();
    for (int i = 0; i < MTable.params().count(); ++i) {
        const db::Param& p = MTable.params().at(i);
        db::Param& kept = ParametersValues[p.name()];
        kept.setDataType(p.dataType());
        kept.setValue(p.value());
    }
    // The table is opened only once, so rows from a previous Filtro on this dialog are still
    // there.
    if (!Q_Criterio->active())
        Q_Criterio->open();
    rebuildRows();
    Q_Criterio->first();
    // OK stays false on cancel and when apply reports an error.
    OK = false;
    if (exec() != QDialog::Accepted)
        return;
    apply(MTable);
}

void TF_FiltroGlobal2::B_OKClick()
{
    // A row still being edited is posted so that apply reads it.
    if (Q_Criterio->state() == db::Query::State::Edit || Q_Criterio->state() == db::Query::State::Insert)
        Q_Criterio->post();
    accept();
}

void TF_FiltroGlobal2::B_CancelaClick()
{
    reject();
}

void TF_FiltroGlobal2::apply(db::Query& MTable)
{
    // Example lines [s, f, W, WHERE, x, O, order], with W and O the two markers. The last O splits
    // off [O, order]; the last W then leaves [s, f], which drops the previous criteria.
    QStringList lines = MTable.sql();
    QStringList orderLines;
    const int order = lastLineWith(lines, titleclick::kOrderByMarker);
    if (order >= 0) {
        orderLines = lines.mid(order);
        lines = lines.mid(0, order);
    }
    const int where = lastLineWith(lines, titleclick::kWhereMarker);
    if (where >= 0)
        lines = lines.mid(0, where);

    // Generated names must not clash with the dataset's own parameters.
    QStringList reserved;
    for (int i = 0; i < ParametersValues.count(); ++i)
        reserved << ParametersValues.at(i).name();
    db::Params criteria;
    // Names start after the ones already made and skip reserved ones: with no clash, the first
    // call gives :pCriterio1 and the next gives :pCriterio2.
    auto bind = [&](const QVariant& value, db::DataType type) {
        QString name;
        int n = criteria.count() + 1;
        do {
            name = QStringLiteral("pCriterio%1").arg(n++);
        } while (reserved.contains(name, Qt::CaseInsensitive));
        db::Param& p = criteria[name];
        p.setDataType(type);
        p.setValue(value);
        return QLatin1Char(':') + name;
    };

    QStringList rowLines;
    try {
        for (int r = 0; r < Q_Criterio->recordCount(); ++r) {
            auto text = [&](const char* field) {
                return Q_Criterio->valueAt(r, Q_Criterio->fieldByName(QLatin1String(field)).index()).toString().trimmed();
            };
            const QString fieldName = text("campo");
            // A row whose column is not in fields_ raises the criteria error, and nothing is
            // changed.
            const int column = int(fields_.indexOf(fieldName));
            if (column < 0)
                throw BadCriteria{};
            const db::DataType type = fieldTypes_[size_t(column)];
            const bool isDate = type == db::DataType::Date || type == db::DataType::DateTime;
            const QString quoted = filtercond::quoteIdentifier(fieldName);
            const QString op = text("operador");
            // A value of the row as a parameter: a date for a date column, else text that the
            // server reads as the column's type.
            auto value = [&](const QString& v) {
                if (!isDate)
                    return bind(v, db::DataType::Text);
                const QDate d = db::detail::parseDate(v);
                // An unreadable date shows the format message, then calls Abort.
                if (!d.isValid()) {
                    dialogs::error(kDateError, this);
                    Abort();
                }
                return bind(d, db::DataType::Date);
            };
            auto likeOf = [&](const QString& pattern) {
                // The column goes through displayTextSql with its type, and the pattern is bound
                // as text.
                return filtercond::displayTextSql(quoted, type) + QStringLiteral(" LIKE ") + bind(pattern, db::DataType::Text);
            };
            const QString v1 = text("valor1");
            QString predicate;
            // Values are never written into the text, only bound; e.g. IGUAL on UF with SP gives
            // the quoted UF, then = :pCriterio1, with SP as the parameter's value.
            if (op == QLatin1String("IGUAL"))
                predicate = quoted + QStringLiteral(" = ") + value(v1);
            else if (op == QLatin1String("DIFERENTE"))
                predicate = quoted + QStringLiteral(" <> ") + value(v1);
            else if (op == QLatin1String("MAIOR"))
                predicate = quoted + QStringLiteral(" > ") + value(v1);
            else if (op == QLatin1String("MAIOR IGUAL"))
                predicate = quoted + QStringLiteral(" >= ") + value(v1);
            else if (op == QLatin1String("MENOR"))
                predicate = quoted + QStringLiteral(" < ") + value(v1);
            else if (op == QLatin1String("MENOR IGUAL"))
                predicate = quoted + QStringLiteral(" <= ") + value(v1);
            else if (op == QLatin1String("INICIADO"))
                predicate = likeOf(filtercond::likeText(v1) + QLatin1Char('%'));
            else if (op == QLatin1String("CONTENDO"))
                predicate = likeOf(QLatin1Char('%') + filtercond::likeText(v1) + QLatin1Char('%'));
            else if (op == QLatin1String("FINALIZADO"))
                predicate = likeOf(QLatin1Char('%') + filtercond::likeText(v1));
            else if (op == QLatin1String("ENTRE")) {
                // low is bound first, so valor1 always gets the lower parameter number.
                const QString low = value(v1);
                predicate = quoted + QStringLiteral(" BETWEEN ") + low + QStringLiteral(" AND ") + value(text("valor2"));
            } else if (op == QLatin1String("DENTRO")) {
                // The list is split at commas, and each item loses one pair of surrounding
                // apostrophes: 'SP', RJ gives IN (:pCriterio1, :pCriterio2), bound to SP and RJ.
                QStringList items;
                for (QString element : v1.split(QLatin1Char(','))) {
                    element = element.trimmed();
                    if (element.size() >= 2 && element.startsWith(QLatin1Char('\'')) && element.endsWith(QLatin1Char('\'')))
                        element = element.mid(1, element.size() - 2);
                    items << value(element);
                }
                predicate = quoted + QStringLiteral(" IN (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
            } else if (op == QLatin1String("NULO"))
                predicate = quoted + QStringLiteral(" IS NULL");
            else
                throw BadCriteria{};
            // The first row's connective is ignored; OU becomes OR, and anything else becomes AND.
            const QString connective = r == 0 ? QString()
                                       : text("conector") == QLatin1String("OU") ? QStringLiteral("OR")
                                                                                 : QStringLiteral("AND");
            // E.g. two rows give the lines "  a = :pCriterio1" and "OR  b = :pCriterio2".
            rowLines << connective + QStringLiteral("  ") + predicate;
        }
    } catch (const BadCriteria&) {
        dialogs::error(kCriteriaError, this);
        return;
    }

    QStringList filtered = lines;
    QStringList test = lines;
    if (!rowLines.isEmpty()) {
        // The marker line goes before WHERE so that the next apply finds and drops this section.
        filtered << titleclick::kWhereMarker << QStringLiteral("WHERE ") << rowLines;
        // The rows' own AND/OR stay inside the parentheses, so the test fetches nothing.
        test << titleclick::kWhereMarker << QStringLiteral("WHERE (") << rowLines << QStringLiteral(") AND 1 = 0");
    } else {
        // With no rows, the statement keeps no WHERE section at all, which clears the filter.
        test << QStringLiteral("WHERE 1 = 0");
    }
    // Only parameters the text contains are set: the dataset's first, then the criteria's.
    auto giveParams = [&](db::Query& q) {
        for (const db::Params* set : {&ParametersValues, &criteria}) {
            for (int i = 0; i < set->count(); ++i) {
                if (db::Param* p = q.params().find(set->at(i).name())) {
                    p->setDataType(set->at(i).dataType());
                    p->setValue(set->at(i).value());
                }
            }
        }
    };
    bool valid = false;
    try {
        QryTeste->close();
        QryTeste->setSql(test);
        giveParams(*QryTeste);
        QryTeste->open();
        valid = true;
    } catch (const std::exception&) {
        valid = false;
    }
    // Closed on both paths, so QryTeste never holds an open statement.
    QryTeste->close();
    if (!valid) {
        dialogs::error(kCriteriaError, this);
        return;
    }
    // The ORDER BY section is put back after the new WHERE section.
    MTable.close();
    MTable.setSql(filtered + orderLines);
    giveParams(MTable);
    MTable.open();
    OK = true;
}

} // namespace norva::fw
