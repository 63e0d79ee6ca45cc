#pragma once

#include "timeclock/timerecords.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>

// The pay-rate list: each employee's name and rate field. A field shows what the user typed
// for that employee, or the stored rate until they touch it; every typed text counts as an
// edit, even one typed back to the old value.
class PayRateModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, RateColumn };

    explicit PayRateModel(QObject* parent = nullptr);

    void setRates(QList<PayRate> rates);
    const QList<PayRate>& rates() const { return m_rates; }
    // The typed texts by employee id, in ascending id order.
    const QMap<qint64, QString>& edits() const { return m_edits; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The rate column takes any text and keeps only its digits and points.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void editsChanged();

private:
    QList<PayRate> m_rates;
    QMap<qint64, QString> m_edits;
};
