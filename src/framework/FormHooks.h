#pragma once

#include "db/Params.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace norva::db {
class Query;
}

// The seams through which the list bases reach the filter dialogs and the quick listings, which
// live in their own units: each of those units registers its factory when the module starts.
// Without a registered factory the list bases keep the matching buttons disabled.
namespace norva::fw {

class TDBGrid;
class TcxGridDBTableView;

// The field filter dialog (TF_FiltroGlobal) as the older list base drives it.
class IFieldFilterDialog {
public:
    virtual ~IFieldFilterDialog() = default;
    // What the list kept from the last run.
    virtual void setSqlInicial(const QString& sql) = 0;
    virtual void setCriterio(const QString& condition) = 0;     // into the condition memo
    virtual void setCondicaoExtra(const QString& condition) = 0;
    virtual void setOrderBy(const QString& commaList) = 0;      // chosen order columns
    // Runs on the dataset, interactively or not (oculto); returns the new statement, or the
    // unchanged one when the user cancelled.
    virtual QString Filtro(db::Query& mainTable, bool oculto) = 0;
    // After the run: the statement's parameters (value, name and data type), the condition text,
    // the order list and the extra condition used.
    virtual const db::Params& parameters() const = 0;
    virtual QString criterio() const = 0;
    virtual QString orderBy() const = 0;
    virtual QString condicaoExtra() const = 0;
};

// The criteria filter dialog (TF_FiltroGlobal2) as the newer list base drives it.
class ICriteriaFilterDialog {
public:
    virtual ~ICriteriaFilterDialog() = default;
    // Its in-memory criteria table (five text columns: connective, field, operator, values).
    virtual db::Query& criteria() = 0;
    // Runs it modally on the list's dataset.
    virtual void execute(db::Query& mainTable) = 0;
    // Set when the last run applied a filter.
    virtual bool ok() const = 0;
};

// A quick listing (TF_Listagem, TF_Listagem5) built from a grid.
class IListing {
public:
    virtual ~IListing() = default;
    virtual void setTitle(const QString& title) = 0;
    // Shows the report's preview and returns when it is closed.
    virtual void preview() = 0;
};

// Where a listing takes its columns from: exactly one member is set.
struct ListingSource {
    TDBGrid* grid = nullptr;
    TcxGridDBTableView* tableView = nullptr; // table view or banded view
    bool banded = false;
};
enum class ListingKind { Listagem, Listagem5 };

using FieldFilterFactory = std::function<std::unique_ptr<IFieldFilterDialog>(QWidget* owner)>;
using CriteriaFilterFactory = std::function<std::unique_ptr<ICriteriaFilterDialog>(QWidget* owner)>;
using ListingFactory =
    std::function<std::unique_ptr<IListing>(QWidget* owner, ListingKind kind, const ListingSource& source)>;

void setFieldFilterFactory(FieldFilterFactory f);
const FieldFilterFactory& fieldFilterFactory();
void setCriteriaFilterFactory(CriteriaFilterFactory f);
const CriteriaFilterFactory& criteriaFilterFactory();
void setListingFactory(ListingFactory f);
const ListingFactory& listingFactory();

// The print button of the list bases: builds the listing from the source, titles it, shows its
// preview and frees it afterwards (also after an error). Raises an error when no listing unit
// is registered.
void showListing(QWidget* owner, ListingKind kind, const ListingSource& source, const QString& title);

} // namespace norva::fw
