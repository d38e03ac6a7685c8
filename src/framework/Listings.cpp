/*
 * Builds the quick listings that the list bases print. create picks a report class by kind and
 * lets it build its layout from a grid or a table view. It then wraps the report in a Listing,
 * which owns it, sets its title label and shows its preview over the owner widget. Register
 * installs create as the listing factory and Unregister clears it.
 */
#include "framework/Listings.h"

#include "framework/CxGrid.h"
#include "framework/FormHooks.h"
#include "framework/U_Listagem.h"
#include "framework/U_Listagem5.h"
#include "framework/U_Preview.h"

#include <QWidget>

#include <memory>

namespace norva::fw::listings {
namespace {

// A built listing as the list bases drive it: title, preview, release.
class Listing : public IListing {
public:
    Listing(QWidget* owner, std::unique_ptr<TF_Relatorio_Default> report)
        : owner_(owner), report_(std::move(report)) {}
    void setTitle(const QString& title) override { report_->QRLabel1->Caption = title; }
    void preview() override { TF_Preview::Show(*report_, owner_); }

private:
    QWidget* owner_;
    std::unique_ptr<TF_Relatorio_Default> report_;
};

std::unique_ptr<IListing> create(QWidget* owner, ListingKind kind, const ListingSource& source)
{
    // The Listagem kind passes source.grid as it is. Other kinds prefer the grid, then a banded
    // view when one is asked for, and otherwise the plain table view.
    if (kind == ListingKind::Listagem) {
        auto report = std::make_unique<TF_Listagem>();
        report->CriaRelatorio(source.grid);
        return std::make_unique<Listing>(owner, std::move(report));
    }
    auto report = std::make_unique<TF_Listagem5>();
    if (source.grid)
        report->CriaRelatorio(source.grid);
    else if (auto* banded = qobject_cast<TcxGridDBBandedTableView*>(source.tableView); banded && source.banded)
        report->CriaRelatorio(banded);
    else
        report->CriaRelatorio(source.tableView);
    return std::make_unique<Listing>(owner, std::move(report));
}

} // namespace

void Register()
{
    setListingFactory(create);
}

void Unregister()
{
    setListingFactory({});
}

} // namespace norva::fw::listings
