/*
 * Keeps the message both as text and as UTF-8 bytes, so that the pointer from what() stays valid
 * as long as the exception lives.
 */
#include "app/apperror.h"

TAppError::TAppError(const QString &message) : FMessage(message), FUtf8(message.toUtf8()) {}

const char *TAppError::what() const noexcept {
    return FUtf8.constData();
}
