#pragma once

#include "records/inventory.h"
#include "records/job.h"

#include <QFrame>
#include <QPointer>

class InventoryPickerModel;
class JobPickerModel;
class PickerModel;
class QLabel;
class QListView;
class SearchBox;
class StateStore;

// A pop-over anchored below a button (above it near the bottom of the screen): a search box that takes the focus, and a list of what
// matches. Up and Down in the search box move through the entries; Enter picks the current
// entry, or the only result when there is no current one; a click picks too. Picking or
// closing clears the search.
class PickerPopover : public QFrame
{
    Q_OBJECT
public:
    // Shows the pop-over at the anchor, built from the current state; see popupGeometry().
    void popUp(QWidget* anchor);

    SearchBox* searchBox() const { return m_search; }
    QListView* list() const { return m_list; }
    // The message shown instead of the list ("No parts match …"), empty while the list shows.
    QString message() const;
    // How many entries can be picked right now.
    int resultCount() const;
    // Picks the entry shown at that place among the results.
    void pickResult(int result);

protected:
    PickerPopover(const QString& placeholder, const QString& listName, QWidget* parent);
    // The list's rows; subclasses set it once, from their constructor.
    void setModel(PickerModel* model);

    // Puts the entries for the query into the model; returns the message to show instead of
    // the list, or an empty text when the list shows.
    virtual QString fill(const QString& query) = 0;
    virtual void picked(int result) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refill();
    void moveCurrent(int step);
    void fitListHeight();
    void place();

    SearchBox* m_search = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_message = nullptr;
    PickerModel* m_model = nullptr;
    QPointer<QWidget> m_anchor;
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
    QString fill(const QString& query) override;
    void picked(int result) override;

private:
    StateStore& m_store;
    JobPickerModel* m_model = nullptr;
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
    QString fill(const QString& query) override;
    void picked(int result) override;

private:
    StateStore& m_store;
    InventoryPickerModel* m_model = nullptr;
};
