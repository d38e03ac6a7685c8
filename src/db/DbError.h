#pragma once

#include <QString>

#include <stdexcept>

namespace norva::db {

// The one error type of the data layer: the server's SQLSTATE, primary message and detail.
// what() is the text the error dialog sends to the suite's message translation: the server's
// own message (with its detail on a second line when there is one).
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& sqlState = {}, const QString& detail = {},
            const QString& statement = {});

    const QString& sqlState() const { return sqlState_; }
    const QString& message() const { return message_; }
    const QString& detail() const { return detail_; }
    // The statement as sent, for the technical report; never shown to buyers as the message.
    const QString& statement() const { return statement_; }

private:
    QString sqlState_;
    QString message_;
    QString detail_;
    QString statement_;
};

} // namespace norva::db
