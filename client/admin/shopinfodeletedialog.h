#pragma once

#include "admin/shopinfowidgets.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

class DataLoader;
class ErrorBar;
class QLineEdit;
class QPushButton;

// Deletes the whole shop account after the administrator's password. While the deletion is
// out the dialog cannot be closed; on success the client signs out (the loader says so), on
// failure the server's message shows and the password stays.
class ShopDeleteDialog : public QDialog {
    Q_OBJECT
public:
    ShopDeleteDialog(DataLoader& loader, const QString& shopName, QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return m_password; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    ErrorBar* errorBar() const { return m_error; }

    QCoro::Task<> confirm();
    void reject() override;

signals:
    // The deletion ended, whichever way.
    void deleteFinished(bool deleted);

private:
    void setBusy(bool busy);

    DataLoader& m_loader;
    bool m_busy = false;
    QLineEdit* m_password = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    BusyButton* m_confirm = nullptr;
};
