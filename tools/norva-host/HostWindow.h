#pragma once

#include "HostSettings.h"
#include "ModuleLibrary.h"

#include <QMainWindow>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class SuiteSession;

// The host's main window: the suite's menu with "Compra de Suprimentos", a button for it, and
// the options the module is opened with (language, company, modal or not).
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(const HostSettings& settings, std::unique_ptr<SuiteSession> session);
    ~HostWindow() override;

    // Loads the module and hands it the connection (in the order the module requires).
    bool startModule();
    void openCompraSuprimentos();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void syncModule();
    void reloadModule();
    void unloadModule();
    void showFailure(const QString& what, const std::exception& e);
    int selectedCompany() const;

    HostSettings settings_;
    std::unique_ptr<SuiteSession> session_;
    ModuleLibrary module_;

    QComboBox* cbLanguage = nullptr;
    QComboBox* cbCompany = nullptr;
    QCheckBox* chkModal = nullptr;
    QPushButton* btnCompraSuprimentos = nullptr;
    QLabel* lblStatus = nullptr;
};
