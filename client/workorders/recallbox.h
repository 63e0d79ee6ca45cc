#pragma once

#include "records/workorder.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class DataLoader;
class EditorDraft;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StateStore;
class ValueLabel;

// The recall box of the work-order sheet: the last recall check of the open work order, with
// "Check Recalls" / "Check Again" and "Remove". It shows the state's copy of the work order
// (under the server's id once it has one), so a result shows at once even while the page holds
// unsaved edits. A failed call keeps the result shown and names the failure in the error line.
class RecallBox : public QWidget
{
    Q_OBJECT
public:
    // `loader` may be null: the result is shown, nothing can be run.
    RecallBox(StateStore& store, EditorDraft& draft, DataLoader* loader, QWidget* parent = nullptr);

    QPushButton* checkButton() const { return m_check; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* detailsButton() const { return m_toggle; }
    ValueLabel* resultLabel() const { return m_result; }
    QLabel* checkedLabel() const { return m_checked; }
    QLabel* checkingLabel() const { return m_checking; }
    QWidget* details() const { return m_details; }
    ValueLabel* errorLabel() const { return m_error; }
    // The check shown: the state's copy of the work order, else the draft's.
    std::optional<RecallCheck> shownCheck() const;
    // The work order's id on the server; 0 while the server does not know it.
    qint64 serverId() const;
    bool busy() const { return m_call != Call::None; }

private:
    enum class Call { None, Check, Remove };

    void refresh();
    void showDetails(const std::optional<RecallCheck>& check);
    QCoro::Task<> run(Call call);

    StateStore& m_store;
    EditorDraft& m_draft;
    DataLoader* m_loader;
    Call m_call = Call::None;
    bool m_detailsShown = true; // open when the editor opens
    std::optional<std::optional<RecallCheck>> m_detailsFor; // the check the details were built for

    ValueLabel* m_result = nullptr;
    QLabel* m_checked = nullptr;
    QLabel* m_checking = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_toggle = nullptr;
    QWidget* m_details = nullptr;
    QVBoxLayout* m_detailsLayout = nullptr;
    ValueLabel* m_error = nullptr;
};
