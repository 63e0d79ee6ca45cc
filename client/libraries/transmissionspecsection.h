#pragma once

#include "core/widgets/section.h"
#include "libraries/transmissionrules.h"

#include <QJsonObject>
#include <QList>
#include <QTableView>

class QLabel;
class QPushButton;
class TransmissionSpecModel;

// A specification table sized to its rows inside the scrolling page; it scrolls sideways when
// wider than the page. An image_url cell is a link "Open"; the delete column's cells are buttons,
// also reached with the Delete key on a row.
class TransmissionSpecTable : public QTableView {
    Q_OBJECT
public:
    explicit TransmissionSpecTable(TransmissionSpecModel* model, QWidget* parent = nullptr);

    // Sizes the columns and rows to what they hold, and the table to its rows.
    void fitToRows();

signals:
    void deleteRequested(qint64 rowId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitHeight();

    TransmissionSpecModel* m_model = nullptr;
};

// One specification section of a transmission's page: its table, or "Nothing yet." without rows.
// For an administrator an "Add" button in its header and a delete button on every row.
class TransmissionSpecSection : public Section {
    Q_OBJECT
public:
    explicit TransmissionSpecSection(const SpecSection& spec, QWidget* parent = nullptr);

    const SpecSection& spec() const;
    void setAdmin(bool admin);
    void setRows(QList<QJsonObject> rows);
    bool hasRows() const;

    QPushButton* addButton() const { return m_add; }
    TransmissionSpecTable* table() const { return m_table; }
    TransmissionSpecModel* model() const { return m_model; }
    QLabel* emptyNote() const { return m_empty; }

signals:
    void addRequested();
    void deleteRequested(qint64 rowId);

private:
    TransmissionSpecModel* m_model = nullptr;
    TransmissionSpecTable* m_table = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_empty = nullptr;
};
