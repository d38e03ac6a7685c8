/*
 * Builds the main window: a modules menu, a large button, and an options form for language,
 * company and modal. The company list comes from the SuiteSession, and the ModuleLibrary is driven
 * on the session's connection. startModule loads the library and then calls syncModule, which
 * writes the session rows before calling DBSync. Opening the screen loads the module on demand. A
 * change of language or company syncs again, and reload, close and destruction unload the library.
 * Every error passes through showFailure.
 */
#include "HostWindow.h"

#include "SuiteSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdio>

HostWindow::HostWindow(const HostSettings& settings, std::unique_ptr<SuiteSession> session)
    : settings_(settings), session_(std::move(session))
{
    setObjectName(QStringLiteral("NorvaHost"));
    setWindowTitle(QStringLiteral("Norva"));
    resize(640, 420);

    QMenu* modules = menuBar()->addMenu(QStringLiteral("&Módulos"));
    QAction* actCompra = modules->addAction(QStringLiteral("Compra de Suprimentos"));
    actCompra->setObjectName(QStringLiteral("actCompraSuprimentos"));
    connect(actCompra, &QAction::triggered, this, &HostWindow::openCompraSuprimentos);
    modules->addSeparator();
    QAction* actReload = modules->addAction(QStringLiteral("&Recarregar módulo"));
    actReload->setObjectName(QStringLiteral("actRecarregar"));
    connect(actReload, &QAction::triggered, this, &HostWindow::reloadModule);
    modules->addSeparator();
    QAction* actExit = modules->addAction(QStringLiteral("&Sair"));
    connect(actExit, &QAction::triggered, this, &QWidget::close);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    btnCompraSuprimentos = new QPushButton(QStringLiteral("Compra de Suprimentos"), central);
    btnCompraSuprimentos->setObjectName(QStringLiteral("btnCompraSuprimentos"));
    btnCompraSuprimentos->setMinimumHeight(64);
    QFont big = btnCompraSuprimentos->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    btnCompraSuprimentos->setFont(big);
    connect(btnCompraSuprimentos, &QPushButton::clicked, this, &HostWindow::openCompraSuprimentos);
    layout->addWidget(btnCompraSuprimentos);

    auto* options = new QGroupBox(QStringLiteral("Opções"), central);
    auto* form = new QFormLayout(options);
    cbLanguage = new QComboBox(options);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->addItem(QStringLiteral("1 - Português"), 1);
    cbLanguage->addItem(QStringLiteral("2 - Español"), 2);
    cbLanguage->addItem(QStringLiteral("3 - English"), 3);
    // After readHostSettings the language is always 1 to 3, so index language-1 matches the item
    // order.
    cbLanguage->setCurrentIndex(settings_.language - 1);
    form->addRow(QStringLiteral("Idioma:"), cbLanguage);

    cbCompany = new QComboBox(options);
    cbCompany->setObjectName(QStringLiteral("cbCompany"));
    // If the query fails, the list stays empty or partial and the window is still built.
    try {
        for (const auto& [code, name] : session_->companies())
            cbCompany->addItem(QStringLiteral("%1 - %2").arg(code).arg(name), code);
    } catch (const std::exception& e) {
        showFailure(QStringLiteral("Não foi possível ler as empresas."), e);
    }
    // A configured company that is not listed is appended as a bare number so the selection still
    // matches the settings; for example, company 7 with no row for it adds "7" at the end.
    int at = cbCompany->findData(settings_.company);
    if (at < 0) {
        cbCompany->addItem(QString::number(settings_.company), settings_.company);
        at = cbCompany->count() - 1;
    }
    // This runs before the currentIndexChanged connections below, so it triggers neither
    // setCompany nor a sync. The session already set the company when it was built.
    cbCompany->setCurrentIndex(at);
    form->addRow(QStringLiteral("Empresa:"), cbCompany);

    chkModal = new QCheckBox(QStringLiteral("Abrir a tela modal"), options);
    chkModal->setObjectName(QStringLiteral("chkModal"));
    chkModal->setChecked(settings_.modal);
    form->addRow(QString(), chkModal);
    layout->addWidget(options);
    layout->addStretch();
    setCentralWidget(central);

    lblStatus = new QLabel(this);
    statusBar()->addWidget(lblStatus);
    // The user and database are read back from the live connection, not from the settings.
    lblStatus->setText(QStringLiteral("Usuário %1 em %2").arg(session_->user(), session_->database()));

    // A change of language or company is handed to the module the way the suite does it: new
    // session rows and a new DBSync.
    connect(cbLanguage, &QComboBox::currentIndexChanged, this, [this] { syncModule(); });
    // The session company is changed first. If the server refuses, no sync happens, although the
    // combo keeps showing the new choice.
    connect(cbCompany, &QComboBox::currentIndexChanged, this, [this] {
        try {
            session_->setCompany(selectedCompany());
        } catch (const std::exception& e) {
            showFailure(QStringLiteral("Não foi possível trocar a empresa."), e);
            return;
        }
        syncModule();
    });
}

HostWindow::~HostWindow()
{
    // unload does nothing when the library is no longer loaded, so this call after closeEvent has
    // no effect.
    unloadModule();
}

int HostWindow::selectedCompany() const
{
    // An empty combo gives 0.
    return cbCompany->currentData().toInt();
}

bool HostWindow::startModule()
{
    try {
        // A load failure is reported and returns false. A later sync failure is only reported, so
        // the result comes from loaded(), which stays true in that case.
        module_.load(settings_.modulePath);
    } catch (const std::exception& e) {
        showFailure(QStringLiteral("Não foi possível carregar o módulo Compra de Suprimentos."), e);
        return false;
    }
    syncModule();
    return module_.loaded();
}

void HostWindow::syncModule()
{
    // Before the first load, option changes are kept only in the widgets; they are applied by the
    // sync that follows the next load.
    if (!module_.loaded())
        return;
    try {
        // The rows are written before DBSync, so the module finds the current language and company
        // when it takes the connection.
        session_->writeSessionRows(cbLanguage->currentData().toInt(), selectedCompany());
        module_.dbSync(session_->handle());
    } catch (const std::exception& e) {
        showFailure(QStringLiteral("Não foi possível entregar a conexão ao módulo."), e);
    }
}

void HostWindow::openCompraSuprimentos()
{
    // The first open loads the module; if loading fails, nothing is opened.
    if (!module_.loaded() && !startModule())
        return;
    try {
        // The modal choice is read from the checkbox at each open.
        module_.openCotacaoCompra(chkModal->isChecked());
    } catch (const std::exception& e) {
        showFailure(QStringLiteral("Compra de Suprimentos"), e);
    }
}

void HostWindow::reloadModule()
{
    unloadModule();
    startModule();
}

void HostWindow::unloadModule()
{
    try {
        module_.unload();
    } catch (const std::exception& e) {
        showFailure(QStringLiteral("Não foi possível descarregar o módulo."), e);
    }
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // Unloading here runs LibExit while the window and the connection still exist.
    unloadModule();
    event->accept();
}

void HostWindow::showFailure(const QString& what, const std::exception& e)
{
    // The message is the context line, a blank line, then the exception's text.
    const QString text = what + "\n\n" + QString::fromUtf8(e.what());
    std::fprintf(stderr, "norva-host: %s\n", qUtf8Printable(text));
    // A run that only takes a picture has nobody to answer a message box.
    if (settings_.screenshot.isEmpty())
        QMessageBox::critical(this, QStringLiteral("Norva"), text);
}
