#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One priced line of a work order. For a labor line quantity is hours and unit_cost the rate.
struct PartLine
{
    QString key{}; // identity shared with the server, sent and read as "line_key"; new lines get newPartKey
    std::optional<qint64> id{};
    QString description{};
    double quantity = 0;
    double unit_cost = 0;
    QString line_type = QStringLiteral("part"); // "part" or "labor"

    QJsonObject toJson() const;
    static PartLine fromJson(const QJsonValue& value);
    bool operator==(const PartLine&) const = default;
};

PartLine normPartLine(const QJsonValue& value);
// A line made on this PC, with a fresh key and no server id.
PartLine makePartLine(const QString& description, double quantity, double unitCost,
                      const QString& lineType = QStringLiteral("part"));

struct Recall
{
    std::optional<QString> campaign{};
    std::optional<QString> component{};
    std::optional<QString> summary{};
    std::optional<QString> consequence{};
    std::optional<QString> remedy{};
    std::optional<QString> report_date{};
    bool park_it = false;
    bool park_outside = false;

    QJsonObject toJson() const;
    static Recall fromJson(const QJsonValue& value);
    bool operator==(const Recall&) const = default;
};

Recall normRecall(const QJsonValue& value);

struct RecallCheck
{
    std::optional<QString> checked_at{};
    std::optional<QString> checked_by{};
    std::optional<qint64> year{};
    std::optional<QString> make{};
    std::optional<QString> model{};
    std::optional<QString> model_searched{};
    std::optional<QString> vin{};
    double count = 0;
    QList<Recall> recalls{};

    QJsonObject toJson() const;
    static RecallCheck fromJson(const QJsonValue& value);
    bool operator==(const RecallCheck&) const = default;
};

// Anything that is not a JSON object gives null.
std::optional<RecallCheck> normRecallCheck(const QJsonValue& value);

struct WorkOrder
{
    qint64 id = 0;
    std::optional<QString> order_number{};
    std::optional<qint64> vehicle_id{};
    std::optional<qint64> employee_id{}; // assigned technician
    QString status = QStringLiteral("open"); // "open", "in_progress" or "completed"
    std::optional<QString> complaint{};
    std::optional<QString> diagnosis{};
    std::optional<QString> repair{};
    double labor = 0;
    double parts = 0; // derived: see recalcTotals
    double total = 0; // derived: labor + parts
    std::optional<QString> advisor_notes{};
    std::optional<QString> technician_notes{};
    std::optional<QString> created_at{};
    QList<PartLine> parts_lines{};
    std::optional<double> mileage{};
    // Copied by the server from the vehicle, its owner and the technician.
    std::optional<qint64> year{};
    std::optional<QString> make{};
    std::optional<QString> model{};
    std::optional<QString> vin{};
    std::optional<qint64> customer_id{};
    std::optional<QString> customer_name{};
    std::optional<QString> customer_phone{};
    std::optional<QString> customer_email{};
    std::optional<QString> technician_name{};
    double amount_paid = 0;
    std::optional<RecallCheck> recall_check{};

    QJsonObject toJson() const;
    static WorkOrder fromJson(const QJsonValue& value);
    bool operator==(const WorkOrder&) const = default;
};

WorkOrder normWorkOrder(const QJsonValue& value);
// Lines with a blank description are left out; each line goes with its key ("line_key"),
// never with its id. Derived fields are never sent.
QJsonObject workOrderBody(const WorkOrder& order);
// A new work order (id 0, status open): numbers 0, lists empty, everything else null.
WorkOrder emptyWorkOrder();
