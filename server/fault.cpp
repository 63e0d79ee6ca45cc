#include "fault.h"

QString errorCode(int status, const QString &code)
{
    if (!code.isEmpty())
        return code;
    switch (status) {
    case http::Unauthorized: return QStringLiteral("unauthenticated");
    case http::Forbidden: return QStringLiteral("forbidden");
    case http::NotFound: return QStringLiteral("not_found");
    case http::MethodNotAllowed: return QStringLiteral("method_not_allowed");
    case http::Conflict: return QStringLiteral("conflict");
    case http::TooLarge: return QStringLiteral("too_large");
    case http::UnsupportedMediaType: return QStringLiteral("unsupported_media_type");
    case http::TooManyRequests: return QStringLiteral("throttled");
    case http::Unavailable: return QStringLiteral("unavailable");
    default: break;
    }
    return status >= 500 ? QStringLiteral("server_error") : QStringLiteral("invalid");
}
