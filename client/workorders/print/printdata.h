#pragma once

#include "records/customer.h"
#include "records/inspection.h"
#include "records/media.h"
#include "records/payment.h"
#include "records/shop.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// Everything a printed copy shows, gathered by the editor from its working copies so that
// unsaved edits print as they are shown. A plain value: pages are laid out from it on a worker.
struct PrintData
{
    WorkOrder order;                      // totals recomputed, amount_paid the payments' sum
    std::optional<Customer> customer;
    std::optional<Vehicle> vehicle;
    QString technicianName;
    std::optional<Inspection> inspection; // technician_name resolved
    QList<Payment> payments;
    QList<Signature> signatures;
    QHash<QString, QImage> signatureImages; // by kind: "total_due", "terms"
    Shop shop;
    QImage logo;
    // The images as the client keeps them (data addresses), decoded by decodeImages on the
    // worker that lays the pages out rather than on the UI thread.
    QHash<QString, QString> signatureAddresses;
    std::optional<QString> logoAddress;
    QDate today = QDate::currentDate();   // the date a new work order prints
};

enum class PrintCopy { Customer, Shop };

// "customer" / "shop", as the editor's print menu names them.
std::optional<PrintCopy> printCopyFromName(const QString& name);
QList<PrintCopy> printCopiesFromNames(const QStringList& names);
// "Customer Copy", "Shop Copy".
QString printCopyTitle(PrintCopy copy);

// "NEW" for a work order never saved, else its display number.
QString printedNumber(const WorkOrder& order);
// The date under the number: created_at, else today.
QString printedDate(const PrintData& data);
// The vehicle record's title, else one built from the work order's own year, make and model.
QString printedVehicleTitle(const PrintData& data);
// The newest signature of a kind, or none.
std::optional<Signature> signatureOf(const PrintData& data, const QString& kind);
// A PDF's proposed name: "RO 1042 Customer Copy.pdf", "RO 1042 Customer and Shop Copies.pdf".
QString pdfFileName(const WorkOrder& order, const QList<PrintCopy>& copies);

// A data address ("data:image/png;base64,…") decoded; a null image when it is not one.
QImage imageFromDataAddress(const QString& address);
// Fills the logo and the signature images from their addresses; one that does not decode
// prints as none.
void decodeImages(PrintData& data);
