#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct AuditEntry
{
    qint64 id = 0;
    std::optional<QString> actor_name{};
    std::optional<QString> action{};
    std::optional<QString> entity_type{};
    std::optional<qint64> entity_id{};
    std::optional<QString> summary{};
    std::optional<QString> created_at{};

    QJsonObject toJson() const;
    static AuditEntry fromJson(const QJsonValue& value);
    bool operator==(const AuditEntry&) const = default;
};

AuditEntry normAudit(const QJsonValue& value);
