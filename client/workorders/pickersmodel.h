#pragma once

#include "records/inventory.h"
#include "records/job.h"
#include "workorders/pickersfilter.h"

#include <QAbstractListModel>
#include <QList>

// The rows of a picker's list: group captions, and entries that can be picked. An entry's
// place among the entries (its "result") is what the picker hands on when it is picked.
class PickerModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        CaptionRole = Qt::UserRole + 1, // bool: a group caption, not an entry
        DetailRole,                     // the line under the title; empty for none
        DetailMonoRole,                 // bool: the detail is a code, shown in a monospace face
        FigureRole,                     // the small figure before the price ("2.5 hr", "4 on hand")
        FigureAlertRole,                // bool: the figure is a warning (low on stock)
        PriceRole,                      // the price at the right, as money
        ResultRole,                     // int: the entry's place among the results; none on captions
    };

    using QAbstractListModel::QAbstractListModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    virtual int resultCount() const = 0;
};

// Jobs under upper-case category captions, each priced at the given labor rate.
class JobPickerModel : public PickerModel
{
    Q_OBJECT
public:
    using PickerModel::PickerModel;

    void setGroups(const QList<JobGroup>& groups, double laborRate);
    const Job& job(int result) const { return m_jobs.at(result); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    int resultCount() const override { return int(m_jobs.size()); }

private:
    struct Row
    {
        QString caption; // set on caption rows only
        int job = -1;    // the result on entry rows
    };
    QList<Row> m_rows;
    QList<Job> m_jobs;
    double m_rate = 0;
};

// Inventory parts with their stock and price, one entry per part.
class InventoryPickerModel : public PickerModel
{
    Q_OBJECT
public:
    using PickerModel::PickerModel;

    void setParts(const QList<InventoryPart>& parts);
    const InventoryPart& part(int result) const { return m_parts.at(result); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    int resultCount() const override { return int(m_parts.size()); }

private:
    QList<InventoryPart> m_parts;
};
