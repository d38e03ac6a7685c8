#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace norva::fw {

// An error raised by the module's own code with a text meant for the user (the message boxes
// and the error dialog show it as it is). what() is the text in UTF-8.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The silent abort: ends a user action without any message. The guard drops it before the
// exception handler ever sees it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// The text of any exception as the user would read it.
inline QString exceptionMessage(const std::exception& e)
{
    if (const auto* err = dynamic_cast<const Error*>(&e))
        return err->message();
    return QString::fromUtf8(e.what());
}

} // namespace norva::fw
