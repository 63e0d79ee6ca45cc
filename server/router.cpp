#include "router.h"

namespace {

QStringList split(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// A positive id of at most 18 digits; anything else is not a path of ours.
bool readId(const QString &s, qint64 *id)
{
    if (s.isEmpty() || s.size() > 18)
        return false;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *id = s.toLongLong();
    return *id > 0;
}

} // namespace

void Router::add(const QString &method, const QString &pattern, Handler handler, Access access)
{
    m_routes.append({method, split(pattern), std::move(handler), access, DeferredHandler()});
}

void Router::addStandalone(const QString &method, const QString &pattern, Handler handler)
{
    m_routes.append({method, split(pattern), std::move(handler), Access::SignedIn, DeferredHandler(), true});
}

void Router::addDeferred(const QString &method, const QString &pattern, DeferredHandler handler, Access access)
{
    m_routes.append({method, split(pattern), Handler(), access, std::move(handler)});
}

Router::Match Router::match(const QString &method, const QString &path) const
{
    Match m;
    // A trailing slash or doubled slash would otherwise name the same record twice.
    if (path.contains(QLatin1String("//")) || (path.size() > 1 && path.endsWith(QLatin1Char('/'))))
        return m;
    const QStringList parts = split(path);
    for (const Route &r : m_routes) {
        if (r.segments.size() != parts.size())
            continue;
        QList<qint64> ids;
        bool fits = true;
        for (int i = 0; i < parts.size() && fits; ++i) {
            if (r.segments[i] == QLatin1String("{id}")) {
                qint64 id = 0;
                fits = readId(parts[i], &id);
                ids.append(id);
            } else {
                fits = r.segments[i] == parts[i];
            }
        }
        if (!fits)
            continue;
        m.pathKnown = true;
        if (!m.allowed.contains(r.method))
            m.allowed.append(r.method);
        if (r.method == method && !m.route) {
            m.route = &r;
            m.ids = ids;
        }
    }
    return m;
}
