/*
 * Works out the wording of a printed copy, picks its signatures and decodes its images. The text
 * functions only read their arguments, while decodeImages writes into the PrintData it is given,
 * so it has to run before pages are laid out from that data.
 */
#include "workorders/print/printdata.h"

#include "records/display.h"
#include "records/format.h"

std::optional<PrintCopy> printCopyFromName(const QString& name)
{
    if (name == QLatin1String("customer"))
        return PrintCopy::Customer;
    if (name == QLatin1String("shop"))
        return PrintCopy::Shop;
    return std::nullopt;
}

// Unknown names are dropped, while order and duplicates stay: "shop", "x", "shop" gives two shop
// copies.
QList<PrintCopy> printCopiesFromNames(const QStringList& names)
{
    QList<PrintCopy> copies;
    for (const QString& name : names) {
        if (const auto copy = printCopyFromName(name))
            copies.append(*copy);
    }
    return copies;
}

QString printCopyTitle(PrintCopy copy)
{
    return copy == PrintCopy::Customer ? QStringLiteral("Customer Copy") : QStringLiteral("Shop Copy");
}

QString printedNumber(const WorkOrder& order)
{
    return order.id == 0 ? QStringLiteral("NEW") : displayNumber(order);
}

QString printedDate(const PrintData& data)
{
    const QString created = formatDate(data.order.created_at);
    return created.isEmpty() ? formatDate(data.today.toString(Qt::ISODate)) : created;
}

QString printedVehicleTitle(const PrintData& data)
{
    return orderVehicleTitle(data.order, data.vehicle ? &*data.vehicle : nullptr);
}

std::optional<Signature> signatureOf(const PrintData& data, const QString& kind)
{
    std::optional<Signature> newest;
    for (const Signature& signature : data.signatures) {
        if (signature.kind != kind)
            continue;
        const auto at = parseDate(signature.signed_at);
        const auto best = newest ? parseDate(newest->signed_at) : std::nullopt;
        // The first match is kept even when its date can't be read. After that only a readable
        // date replaces it, if the one held is unreadable or not later, so equal dates go to the
        // entry further down the list.
        if (!newest || (at && (!best || *at >= *best)))
            newest = signature;
    }
    return newest;
}

QString pdfFileName(const WorkOrder& order, const QList<PrintCopy>& copies)
{
    // A leading # is cut for the file name, so #1042 becomes "RO 1042 Customer Copy.pdf".
    QString number = printedNumber(order);
    if (number.startsWith(u'#'))
        number.remove(0, 1);
    QString what;
    if (copies.size() == 1)
        what = printCopyTitle(copies.first());
    else
        what = QStringLiteral("Customer and Shop Copies");
    return QStringLiteral("RO %1 %2.pdf").arg(number, what);
}

QImage imageFromDataAddress(const QString& address)
{
    if (!address.startsWith(QLatin1String("data:")))
        return {};
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return {};
    return QImage::fromData(QByteArray::fromBase64(address.mid(comma + 1).toLatin1()));
}

void decodeImages(PrintData& data)
{
    if (data.logoAddress)
        data.logo = imageFromDataAddress(*data.logoAddress);
    for (auto it = data.signatureAddresses.cbegin(); it != data.signatureAddresses.cend(); ++it) {
        // A signature that does not decode is not inserted, whereas the logo above is overwritten
        // even by a null image.
        const QImage image = imageFromDataAddress(it.value());
        if (!image.isNull())
            data.signatureImages.insert(it.key(), image);
    }
}
