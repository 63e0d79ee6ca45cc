#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct JobPart
{
    QString key{}; // local identity (newPartKey); never sent
    std::optional<qint64> inventory_id{};
    QString description{};
    double quantity = 1;
    double unit_cost = 0;
    std::optional<double> quantity_on_hand{}; // stock reported by the server, read only

    QJsonObject toJson() const;
    static JobPart fromJson(const QJsonValue& value);
    bool operator==(const JobPart&) const = default;
};

JobPart normJobPart(const QJsonValue& value);

// A canned job of the job catalogue.
struct Job
{
    qint64 id = 0;
    QString name{};
    std::optional<QString> category{};
    std::optional<QString> vehicles{}; // which vehicles it fits, free text
    std::optional<QString> notes{};
    double labor_hours = 0;
    double sort_order = 0;
    QList<JobPart> parts{};

    QJsonObject toJson() const;
    static Job fromJson(const QJsonValue& value);
    bool operator==(const Job&) const = default;
};

Job normJob(const QJsonValue& value);
QJsonObject jobBody(const Job& job);
