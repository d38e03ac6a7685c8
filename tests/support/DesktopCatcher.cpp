/*
 * Registers itself as the handler for file URLs while it lives, so desktop open requests reach
 * open(), which records their local paths.
 */
#include "support/DesktopCatcher.h"

#include <QDesktopServices>

namespace norva::test {

DesktopCatcher::DesktopCatcher()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

DesktopCatcher::~DesktopCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void DesktopCatcher::open(const QUrl& url)
{
    opened << url.toLocalFile();
}

} // namespace norva::test
