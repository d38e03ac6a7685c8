/*
 * Holds one factory each for the two filter dialogs and the quick listing in function-local
 * statics, empty until a unit registers one; the setters replace them by move. showListing builds,
 * titles and previews a listing through its factory.
 */
#include "framework/FormHooks.h"

#include "framework/Exceptions.h"

namespace norva::fw {
namespace {

FieldFilterFactory& fieldFilter()
{
    static FieldFilterFactory f;
    return f;
}

CriteriaFilterFactory& criteriaFilter()
{
    static CriteriaFilterFactory f;
    return f;
}

ListingFactory& listing()
{
    static ListingFactory f;
    return f;
}

} // namespace

void setFieldFilterFactory(FieldFilterFactory f) { fieldFilter() = std::move(f); }
const FieldFilterFactory& fieldFilterFactory() { return fieldFilter(); }
void setCriteriaFilterFactory(CriteriaFilterFactory f) { criteriaFilter() = std::move(f); }
const CriteriaFilterFactory& criteriaFilterFactory() { return criteriaFilter(); }
void setListingFactory(ListingFactory f) { listing() = std::move(f); }
const ListingFactory& listingFactory() { return listing(); }

void showListing(QWidget* owner, ListingKind kind, const ListingSource& source, const QString& title)
{
    // A missing factory throws, while a factory that returns no report ends the call quietly; the
    // unique_ptr frees the report after preview, also when preview throws.
    if (!listing())
        throw Error(QStringLiteral("A listagem não está disponível."));
    std::unique_ptr<IListing> report = listing()(owner, kind, source);
    if (!report)
        return;
    report->setTitle(title);
    report->preview();
}

} // namespace norva::fw
