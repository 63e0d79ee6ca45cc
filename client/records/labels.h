#pragma once

#include <QString>
#include <QStringList>

// UI labels of the enumerations. An unknown key gives the key itself.

const QStringList& workOrderStatuses(); // open, in_progress, completed
QString statusLabel(const QString& status);

const QStringList& roles(); // admin, service_writer, technician
QString roleLabel(const QString& role);

const QStringList& conditionOrder(); // green, yellow, red, na
QString conditionLabel(const QString& condition);
QString conditionShortLabel(const QString& condition);
// "#RRGGBB"; the empty text for an unknown condition.
QString conditionColor(const QString& condition);

const QStringList& decisions(); // pending, approved, declined
QString decisionLabel(const QString& decision);

const QStringList& paymentMethods(); // cash_app, cash, card, check, other
QString paymentMethodLabel(const QString& method);

QString signatureLabel(const QString& kind);
