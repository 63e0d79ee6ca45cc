#pragma once

#include <QString>
#include <QtGlobal>

// The signed-in employee a request acts for.
struct Session {
    qint64 shopId = 0;
    qint64 employeeId = 0;
    QString role;
    QString name;

    bool isAdmin() const { return role == QLatin1String("admin"); }
    // Administrators and service writers handle customers, work orders and payments.
    bool canManage() const { return isAdmin() || role == QLatin1String("service_writer"); }
    bool isTechnician() const { return !canManage(); }
};
