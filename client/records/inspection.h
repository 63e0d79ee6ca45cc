#pragma once

#include "records/checklist.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct InspectionResult
{
    QString result_key{}; // identity shared with the server (newKey)
    std::optional<qint64> id{};
    std::optional<qint64> item_id{};
    std::optional<QString> category{};
    QString name{};
    std::optional<QString> condition{}; // "green", "yellow", "red", "na", or null when not rated
    std::optional<QString> measurement{};
    std::optional<QString> notes{};
    std::optional<QString> recommendation{};
    double estimate = 0;
    QString decision = QStringLiteral("pending"); // "pending", "approved" or "declined"
    std::optional<QString> decided_by_name{};
    std::optional<QString> decided_at{};
    std::optional<qint64> resolved_work_order_id{};
    double sort_order = 0;

    QJsonObject toJson() const;
    static InspectionResult fromJson(const QJsonValue& value);
    bool operator==(const InspectionResult&) const = default;
};

InspectionResult normInspectionResult(const QJsonValue& value);

struct Inspection
{
    std::optional<qint64> technician_id{};
    std::optional<QString> technician_name{};
    QString status = QStringLiteral("in_progress"); // "in_progress" or "completed"
    std::optional<QString> notes{};
    std::optional<QString> started_at{};
    std::optional<QString> completed_at{};
    QList<InspectionResult> results{};

    QJsonObject toJson() const;
    static Inspection fromJson(const QJsonValue& value);
    bool operator==(const Inspection&) const = default;
};

// Anything that is not a JSON object gives null (no inspection yet).
std::optional<Inspection> normInspection(const QJsonValue& value);
QJsonObject inspectionBody(const Inspection& inspection);
// One unrated result per active item, by sort_order then id.
Inspection newInspection(const QList<ChecklistItem>& items, std::optional<qint64> technicianId);

bool needsAttention(const InspectionResult& result);

struct ConditionCounts
{
    int green = 0;
    int yellow = 0;
    int red = 0;
    bool operator==(const ConditionCounts&) const = default;
};

// "na" and unrated results are not counted.
ConditionCounts conditionCounts(const Inspection& inspection);
