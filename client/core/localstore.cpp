#include "core/localstore.h"

#include "core/jsontext.h"

#include <QJsonDocument>
#include <QJsonParseError>

LocalStore::LocalStore(const QString& folder)
    : m_store(folder)
{
}

std::optional<QJsonValue> LocalStore::loadJson(const QString& key)
{
    const auto text = m_store.read(key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return std::nullopt;
}

QJsonObject LocalStore::loadRecord(const QString& key, const QJsonObject& defaults)
{
    QJsonObject record = defaults;
    const auto stored = loadJson(key);
    if (!stored || !stored->isObject())
        return record;
    const QJsonObject object = stored->toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

QJsonArray LocalStore::loadList(const QString& key)
{
    const auto stored = loadJson(key);
    return stored && stored->isArray() ? stored->toArray() : QJsonArray();
}

void LocalStore::saveRecord(const QString& key, const QJsonValue& value)
{
    m_store.write(key, jsonText(value));
}

void LocalStore::removeRecord(const QString& key)
{
    m_store.remove(key);
}

PrintPrefs LocalStore::readPrintPrefs()
{
    const QJsonObject prefs = loadRecord(kPrefsKey, {{QStringLiteral("doubleSided"), true}});
    return {prefs.value(QLatin1String("doubleSided")).toBool(true)};
}

void LocalStore::writePrintPrefs(const QJsonObject& change)
{
    QJsonObject prefs = loadRecord(kPrefsKey, {{QStringLiteral("doubleSided"), true}});
    for (auto it = change.begin(); it != change.end(); ++it)
        prefs.insert(it.key(), it.value());
    saveRecord(kPrefsKey, prefs);
}
