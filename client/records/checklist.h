#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// An item of the shop's inspection checklist.
struct ChecklistItem
{
    qint64 id = 0;
    QString category{};
    QString name{};
    std::optional<QString> measure_label{};
    double sort_order = 0;
    bool active = true;

    QJsonObject toJson() const;
    static ChecklistItem fromJson(const QJsonValue& value);
    bool operator==(const ChecklistItem&) const = default;
};

ChecklistItem normChecklistItem(const QJsonValue& value);
QJsonObject checklistItemBody(const ChecklistItem& item);
