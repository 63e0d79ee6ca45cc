#pragma once

#include <QColor>
#include <QJsonValue>
#include <QString>

// The server's disk use as GET /server-storage answers it. Each figure is 0 when the server
// sent none or something that is not a number.
struct StorageFigures {
    double total_bytes = 0;
    double used_bytes = 0;
    double free_bytes = 0;
    double percent_used = 0;

    bool operator==(const StorageFigures&) const = default;
};

StorageFigures normStorage(const QJsonValue& value);

// How full the disk is: from 75 % up it wants watching, from 90 % up it needs room soon.
enum class StorageLevel { Normal, High, Critical };
StorageLevel storageLevel(double percentUsed);
// The bar's fill colour for a level.
QColor storageLevelColour(StorageLevel level);

// The share of the bar that is filled, 0 to 1, whatever the server sent.
double storageFillFraction(double percentUsed);

// "12.5 GB free".
QString storageFreeText(const StorageFigures& figures);
// "3 GB used of 15.5 GB · 19.4%", the percentage as sent.
QString storageUsedText(const StorageFigures& figures);
// The percentage as sent, with "%": "74.9%", "75%".
QString storagePercentText(double percentUsed);
