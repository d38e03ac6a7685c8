/*
 * Builds the program's message boxes, input boxes and file dialogs, with titles and button
 * captions taken from the main language dispatcher. message is the core: it adds the requested
 * buttons from a fixed table, picks default and escape buttons, and maps the clicked button back
 * to a Button value. The file dialogs use the toolkit's own dialog and are owned by their callers.
 * openWithDefaultProgram goes through a replaceable handler, or the desktop services when none is
 * set.
 */
#include "framework/Dialogs.h"

#include "framework/Exceptions.h"
#include "framework/LangDispatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <memory>

namespace norva::fw::dialogs {
namespace {

int language()
{
    const LangDispatcher* d = LangDispatcher::main();
    // Without a main dispatcher, language 1 is used.
    return d ? d->activeLanguage() : 1;
}

QString tr3(const LangTexts& t)
{
    return langText(t, language());
}

QString title(Kind kind)
{
    switch (kind) {
    case Kind::Error: return tr3({"Erro", "Error", "Error"});
    case Kind::Warning: return tr3({"Aviso", "Advertencia", "Warning"});
    case Kind::Information: return tr3({"Informação", "Información", "Information"});
    case Kind::Confirmation: return tr3({"Confirmação", "Confirmación", "Confirm"});
    }
    // Reached only for a value outside the four kinds.
    return {};
}

QString okText() { return QStringLiteral("OK"); }
QString cancelText() { return tr3({"Cancelar", "Cancelar", "Cancel"}); }

QWidget* ownerOf(QWidget* parent)
{
    // Falls back to the active window, which may also be null.
    return parent ? parent : QApplication::activeWindow();
}

struct ButtonInfo {
    Button button;
    QMessageBox::StandardButton standard;
    QMessageBox::ButtonRole role;
    const char* objectName;
};

// The table order sets both the order buttons are added and the order used to match the clicked
// one.
constexpr ButtonInfo kButtons[] = {
    {Yes, QMessageBox::Yes, QMessageBox::YesRole, "Yes"},
    {No, QMessageBox::No, QMessageBox::NoRole, "No"},
    {Ok, QMessageBox::Ok, QMessageBox::AcceptRole, "OK"},
    {Cancel, QMessageBox::Cancel, QMessageBox::RejectRole, "Cancel"},
};

QString buttonText(Button b)
{
    switch (b) {
    case Yes: return tr3({"&Sim", "&Sí", "&Yes"});
    case No: return tr3({"&Não", "&No", "&No"});
    case Ok: return okText();
    case Cancel: return cancelText();
    default: return {};
    }
}

QFileDialog* makeFileDialog(const QString& caption, const QString& filter, const QString& folder,
                            QWidget* parent)
{
    auto* dlg = new QFileDialog(ownerOf(parent), caption, folder, filter);
    dlg->setObjectName(QStringLiteral("FileDialog"));
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    // Kept alive on close because callers delete it through a unique_ptr.
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    return dlg;
}

OpenHandler& openHandler()
{
    // Empty by default, so the desktop services open files until a handler is set.
    static OpenHandler handler;
    return handler;
}

} // namespace

int message(const QString& text, Kind kind, Buttons buttons, Button defaultButton, QWidget* parent)
{
    // A request with no buttons shows a single OK.
    if (buttons == NoButton)
        buttons = Ok;
    QMessageBox box(ownerOf(parent));
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(title(kind));
    box.setText(text);
    // Plain text, so markup in the message shows literally.
    box.setTextFormat(Qt::PlainText);
    switch (kind) {
    case Kind::Error: box.setIcon(QMessageBox::Critical); break;
    case Kind::Warning: box.setIcon(QMessageBox::Warning); break;
    case Kind::Information: box.setIcon(QMessageBox::Information); break;
    case Kind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    for (const ButtonInfo& info : kButtons) {
        if (!(buttons & info.button))
            continue;
        QPushButton* b = box.addButton(info.standard);
        b->setText(buttonText(info.button));
        b->setObjectName(QString::fromLatin1(info.objectName));
        if (info.button == defaultButton)
            box.setDefaultButton(b);
    }
    // Escape picks Cancel first, then No, then Ok: Yes|No escapes to No, while Yes|No|Cancel
    // escapes to Cancel.
    for (Button esc : {Cancel, No, Ok}) {
        if (buttons & esc) {
            for (const ButtonInfo& info : kButtons)
                if (info.button == esc)
                    box.setEscapeButton(box.button(info.standard));
            break;
        }
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const ButtonInfo& info : kButtons)
        if (clicked && clicked == box.button(info.standard))
            return info.button;
    // When no table button was clicked, the answer follows the same priority as escape.
    return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
}

void error(const QString& text, QWidget* parent) { message(text, Kind::Error, Ok, Ok, parent); }
void warning(const QString& text, QWidget* parent) { message(text, Kind::Warning, Ok, Ok, parent); }
void information(const QString& text, QWidget* parent) { message(text, Kind::Information, Ok, Ok, parent); }

bool confirm(const QString& text, QWidget* parent)
{
    return message(text, Kind::Confirmation, Yes | No, Yes, parent) == Yes;
}

int askYesNoCancel(const QString& text, QWidget* parent)
{
    return message(text, Kind::Confirmation, Yes | No | Cancel, Yes, parent);
}

bool inputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* parent)
{
    QInputDialog dlg(ownerOf(parent));
    dlg.setObjectName(QStringLiteral("InputBox"));
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setOkButtonText(okText());
    dlg.setCancelButtonText(cancelText());
    // On rejection, value keeps what the caller passed.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.textValue();
    return true;
}

QString inputBox(const QString& caption, const QString& prompt, const QString& defaultValue, QWidget* parent)
{
    QString value = defaultValue;
    return inputQuery(caption, prompt, value, parent) ? value : defaultValue;
}

QString openFileName(const QString& caption, const QString& filter, const QString& folder, QWidget* parent)
{
    // Only the first file of a multiple selection is returned; empty when cancelled.
    const QStringList files = openFileNames(caption, filter, folder, parent);
    return files.isEmpty() ? QString() : files.first();
}

QStringList openFileNames(const QString& caption, const QString& filter, const QString& folder, QWidget* parent)
{
    std::unique_ptr<QFileDialog> dlg(makeFileDialog(caption, filter, folder, parent));
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setFileMode(QFileDialog::ExistingFiles);
    if (dlg->exec() != QDialog::Accepted)
        return {};
    return dlg->selectedFiles();
}

QString saveFileName(const QString& caption, const QString& filter, const QString& suggested, QWidget* parent)
{
    std::unique_ptr<QFileDialog> dlg(makeFileDialog(caption, filter, {}, parent));
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    if (!suggested.isEmpty())
        dlg->selectFile(suggested);
    // An accepted dialog with no selection also yields an empty name.
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty())
        return {};
    return dlg->selectedFiles().first();
}

void setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

QString tempFolder()
{
    QString dir = QDir::tempPath();
    // The trailing separator lets callers append file names directly.
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

void openWithDefaultProgram(const QString& path)
{
    // An installed handler fully replaces the desktop services; a false result becomes an Error
    // naming the path in three languages.
    const bool opened = openHandler() ? openHandler()(path)
                                      : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        throw Error(tr3({"Não foi possível abrir o arquivo " + path + ".",
                         "No fue posible abrir el archivo " + path + ".",
                         "Could not open the file " + path + "."}));
}

// Returns the previous handler so a caller can restore it; passing an empty handler returns to the
// desktop services.
OpenHandler setOpenHandler(OpenHandler handler)
{
    OpenHandler previous = std::move(openHandler());
    openHandler() = std::move(handler);
    return previous;
}

} // namespace norva::fw::dialogs
