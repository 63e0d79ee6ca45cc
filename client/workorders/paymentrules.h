#pragma once

#include "records/payment.h"
#include "records/workorder.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The rules of a work order's payment list, apart from the widgets. Each takes the list and
// gives it back changed; the editor hands the result to EditorDraft::setPayments.

// What the work order comes to: Labor + Parts of the working copy.
double orderTotal(const WorkOrder& order);
// The sum of the amounts, added in whole cents.
double paymentsSum(const QList<Payment>& payments);
// The total less what is paid, never below 0.
double openBalance(double total, const QList<Payment>& payments);
// "Paid $200.00 · Balance $650.00".
QString paymentsSummary(double total, const QList<Payment>& payments);

// "+ Record payment": a Cash App payment of the open balance, paid `now`. The first one thus
// proposes the full total and a later one what is left.
QList<Payment> recordPayment(QList<Payment> payments, double total,
                             const QDateTime& now = QDateTime::currentDateTimeUtc());
// The payment with the same key replaced; no match changes nothing.
QList<Payment> changePayment(QList<Payment> payments, const Payment& payment);
QList<Payment> removePayment(QList<Payment> payments, const QString& key);

// The local calendar day a payment shows; `today` when it has no readable time.
QDate paidDay(const std::optional<QString>& paidAt, const QDate& today = QDate::currentDate());
// A chosen day is stored as its local noon in UTC, so the day survives the trip through UTC
// in any time zone a few hours off; no day stores null.
std::optional<QString> paidAtOf(const QDate& day);
