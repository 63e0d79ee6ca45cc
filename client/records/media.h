#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct Photo
{
    qint64 id = 0;
    std::optional<QString> caption{};
    std::optional<QString> inspection_result_key{}; // null for a general photo
    std::optional<QString> uploaded_by_name{};
    std::optional<QString> created_at{};

    QJsonObject toJson() const;
    static Photo fromJson(const QJsonValue& value);
    bool operator==(const Photo&) const = default;
};

Photo normPhoto(const QJsonValue& value);

struct WorkOrderFile
{
    qint64 id = 0;
    QString original_name = QStringLiteral("file");
    std::optional<QString> mime_type{};
    double size_bytes = 0;
    std::optional<QString> uploaded_by_name{};
    std::optional<QString> created_at{};

    QJsonObject toJson() const;
    static WorkOrderFile fromJson(const QJsonValue& value);
    bool operator==(const WorkOrderFile&) const = default;
};

WorkOrderFile normFile(const QJsonValue& value);

struct Signature
{
    qint64 id = 0;
    QString kind{}; // "total_due" or "terms", as received
    std::optional<QString> signed_name{};
    std::optional<QString> signed_at{};

    QJsonObject toJson() const;
    static Signature fromJson(const QJsonValue& value);
    bool operator==(const Signature&) const = default;
};

Signature normSignature(const QJsonValue& value);
