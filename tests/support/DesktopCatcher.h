#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace norva::test {

// Catches the files the code under test hands to the desktop's default viewer (file URLs), in
// the order they were handed over, instead of opening them; the desktop is given back when it goes.
class DesktopCatcher : public QObject {
    Q_OBJECT
public:
    DesktopCatcher();
    ~DesktopCatcher() override;
    QStringList opened;
public slots:
    void open(const QUrl& url);
};

} // namespace norva::test
