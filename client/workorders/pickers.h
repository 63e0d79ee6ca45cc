#pragma once

#include "records/inventory.h"
#include "records/job.h"

#include <QFrame>
#include <QList>

class QLabel;
class QListWidget;
class SearchBox;
class StateStore;

// A pop-over anchored below a button: a search box that takes the focus, and a list of what
// matches. Enter in the search box picks the only result; picking or closing clears the search.
class PickerPopover : public QFrame
{
    Q_OBJECT
public:
    // Shows the pop-over below the anchor, built from the current state.
    void popUp(QWidget* anchor);

    SearchBox* searchBox() const { return m_search; }
    QListWidget* list() const { return m_list; }
    // The message shown instead of the list ("No parts match …"), empty while the list shows.
    QString message() const;
    // How many entries can be picked right now.
    int resultCount() const { return m_results; }
    // Picks the entry shown at that place among the results.
    void pickResult(int result);

protected:
    PickerPopover(const QString& placeholder, QWidget* parent);

    // Lists the entries for the query with addCaption/addRow, or calls showMessage.
    virtual void fill(const QString& query) = 0;
    virtual void picked(int result) = 0;

    void addCaption(const QString& caption);
    // `result` is what picked() receives; `description` is read out by screen readers.
    void addRow(QWidget* row, int result, const QString& description);
    void showMessage(const QString& message);
    void refill();

    void hideEvent(QHideEvent* event) override;

private:
    SearchBox* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_message = nullptr;
    int m_results = 0;
};

// The shop's canned jobs, grouped by category, each priced at the current labor rate.
class JobPicker : public PickerPopover
{
    Q_OBJECT
public:
    explicit JobPicker(StateStore& store, QWidget* parent = nullptr);

signals:
    void jobPicked(const Job& job);

protected:
    void fill(const QString& query) override;
    void picked(int result) override;

private:
    StateStore& m_store;
    QList<Job> m_shown;
};

// The local inventory, by description, with stock and price.
class InventoryPicker : public PickerPopover
{
    Q_OBJECT
public:
    explicit InventoryPicker(StateStore& store, QWidget* parent = nullptr);

signals:
    void partPicked(const InventoryPart& part);

protected:
    void fill(const QString& query) override;
    void picked(int result) override;

private:
    StateStore& m_store;
    QList<InventoryPart> m_shown;
};
