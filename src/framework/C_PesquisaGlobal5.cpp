/*
 * Builds the TF_PesquisaGlobal5 dialog on top of the shared column search. Its operator list
 * starts with Iniciado, and its Localizar button is enabled only while the edit holds text. The
 * query's afterOpen hook hides any ROWID column on each open. Open wraps the caller's statement
 * with an optional ORDER BY on OrderField, and a search that finds exactly one row accepts it at
 * once.
 */
#include "framework/C_PesquisaGlobal5.h"

#include "db/Query.h"
#include "db/ScopeExit.h"
#include "framework/DBGrid.h"
#include "framework/Exceptions.h"
#include "framework/FilterCondition.h"
#include "framework/Guard.h"
#include "framework/TitleClick.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace norva::fw {

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {

// Matches ROWID in any letter case.
bool isRowId(const QString& name)
{
    return name.toUpper() == QLatin1String("ROWID");
}

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : TF_PesquisaColunas(parent,
                         {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                          QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                          QStringLiteral(">="), QStringLiteral("<>")},
                         QStringLiteral("&Localizar"), QStringLiteral("Localizar"))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    B_Localiza = new QPushButton(QStringLiteral("&Localizar"), Panel1);
    B_Localiza->setObjectName(QStringLiteral("B_Localiza"));
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    B_Localiza->setAutoDefault(false);
    B_Localiza->setEnabled(false);
    searchLine_->addWidget(B_Localiza);
    // An empty edit keeps Localizar disabled, so a search needs at least one typed character.
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });

    DBGrid1 = new TDBGrid(ClientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    DBGrid1->OnDblClick = [this] { B_OK->click(); };
    DBGrid1->OnTitleClick = [this](TColumn* column) { orderByColumn(column->FieldName); };
    setResultGrid(DBGrid1, DBGrid1);
    // Runs after every open, including the reopen done by each search and title click, so ROWID
    // stays hidden.
    Query->afterOpen = [this](db::Query&) { hideRowId(); };

    setSearchControls(Word_Search, B_Localiza);
    connect(B_Localiza, &QPushButton::clicked, this, guarded(this, [this] { B_LocalizaClick(); }));
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

// Hides both the field and grid column i, relying on the grid showing the fields in query order.
void TF_PesquisaGlobal5::hideRowId()
{
    for (int i = 0; i < Query->fieldCount(); ++i) {
        if (isRowId(Query->field(i).fieldName())) {
            Query->field(i).setVisible(false);
            DBGrid1->setColumnHidden(i, true);
        }
    }
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField)
{
    ScopeExit closeQuery([q = Query] { q->close(); });
    QStringList tail{QStringLiteral(")"), titleclick::kWhereMarker, titleclick::kOrderByMarker};
    // Unlike TF_PesquisaGlobal2, no ORDER BY 1 is added when OrderField is blank, so no order is
    // imposed.
    if (!OrderField.trimmed().isEmpty())
        tail << QStringLiteral("ORDER BY ") + filtercond::quoteIdentifier(OrderField.trimmed());
    openWrapped({QStringLiteral("SELECT * FROM (")}, SQL, tail);
    wordSearch_ = Style == pgWordSearch;
    B_Localiza->setVisible(wordSearch_);
    Panel1->setVisible(wordSearch_);
    Pesquisar1->setEnabled(wordSearch_);
    if (wordSearch_) {
        fillColumnList(DefaultField, DefaultOperator);
        // The preselection counts ROWID; the list then loses it.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (isRowId(ComboBox1->itemText(i)))
                ComboBox1->removeItem(i);
    }

    if (exec() != QDialog::Accepted || !Query->active() || Query->isEmpty())
        return {};
    // Checked after the dialog closes, against the fields of the last opened statement, ROWID
    // included.
    if (ResultField < 1 || ResultField > Query->fieldCount())
        throw Error(QStringLiteral("A pesquisa não tem a coluna %1.").arg(ResultField));
    return Query->field(ResultField - 1).value();
}

void TF_PesquisaGlobal5::FormShow()
{
    if (wordSearch_) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::B_LocalizaClick()
{
    // If the search raises, none of the steps below run. A search that finds nothing leaves an
    // empty list.
    runColumnSearch();
    // The only row found is the choice; with more the user picks from the first.
    if (Query->recordCount() == 1)
        B_OK->click();
    else if (Query->recordCount() > 1)
        Query->first();
}

} // namespace norva::fw
