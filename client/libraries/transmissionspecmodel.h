#pragma once

#include "libraries/transmissionrules.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>

// One specification table's rows, in the order received, with a column per field of its
// section and, for an administrator, a last column holding each row's delete button.
class TransmissionSpecModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // data(): the address of an image_url cell, the id of a row in any column.
    static constexpr int LinkRole = Qt::UserRole + 40;
    static constexpr int RowIdRole = Qt::UserRole + 41;

    explicit TransmissionSpecModel(SpecSection section, QObject* parent = nullptr);

    const SpecSection& section() const { return m_section; }
    void setRows(QList<QJsonObject> rows);
    const QList<QJsonObject>& rows() const { return m_rows; }
    void setDeletable(bool deletable);
    bool isDeletable() const { return m_deletable; }
    // The delete column; -1 while rows can't be deleted.
    int deleteColumn() const { return m_deletable ? int(m_section.columns.size()) : -1; }
    // The column of an image_url field, whose cells are links; -1 for none.
    int linkColumn() const { return m_linkColumn; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SpecSection m_section;
    QList<QJsonObject> m_rows;
    bool m_deletable = false;
    int m_linkColumn = -1;
};
