#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one exception type the program raises for failures a user should read:
// command handlers let it escape to RunGuarded, which shows its message.
class TAppError : public std::exception {
public:
    explicit TAppError(const QString &message);

    const QString &message() const { return FMessage; }
    const char *what() const noexcept override;

private:
    QString FMessage;
    QByteArray FUtf8;
};
