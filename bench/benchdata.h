#pragma once

#include <QJsonArray>

// Ten years of a busy shop, as the server's JSON answers would carry it. The same seed
// gives the same shop, so runs on different machines compare.
struct ShopData
{
    QJsonArray workOrders; // newest first, as /work-orders answers
    QJsonArray customers;
    QJsonArray vehicles;
    QJsonArray employees;
    QJsonArray inventory;
    QJsonArray jobs;
    QJsonArray auditLog;
    QJsonArray inspectionItems;
    // Details the client keeps for the work orders it has opened, keyed by work-order id.
    QJsonArray payments;    // {work_order_id, payments: [...]}
    QJsonArray inspections; // {work_order_id, inspection: {...}}
};

struct ShopSize
{
    int workOrders = 40'000;
    int customers = 12'000;
    int vehicles = 15'000;
    int employees = 60;
    int inventory = 2'000;
    int jobs = 300;
    int auditLog = 500;         // the admin refresh asks for the last 500
    int openedWithPayments = 3'000;
    int openedWithInspection = 1'000;
};

ShopData generateShop(const ShopSize& size, quint32 seed = 20240601);
