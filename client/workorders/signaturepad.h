#pragma once

#include "records/shop.h"
#include "workorders/signaturestrokes.h"

#include <QDialog>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Spinner;
class WorkOrderAttachments;

// The white area the customer signs on. It shows the ink of a surface at twice its own
// resolution and draws while the primary button (or a finger or pen, as the mouse) is down.
class SignaturePad : public QWidget
{
    Q_OBJECT
public:
    explicit SignaturePad(QWidget* parent = nullptr);

    const SignatureStrokes& strokes() const { return m_strokes; }
    void clear();

signals:
    // Ink came or went.
    void inkChanged(bool hasInk);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF surfacePoint(QPointF displayed) const;

    SignatureStrokes m_strokes;
};

// The dialog that captures one kind of signature and posts it for the work order. A failure
// keeps it open with the drawing and the message; success reloads the attachments and closes it.
class SignaturePadDialog : public QDialog
{
    Q_OBJECT
public:
    SignaturePadDialog(WorkOrderAttachments& attachments, const QString& kind, const QList<ShopTerm>& terms,
                       const QString& printedName, QWidget* parent = nullptr);

    QString kind() const { return m_kind; }
    SignaturePad* pad() const { return m_pad; }
    QLineEdit* printedName() const { return m_name; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* clearButton() const { return m_clear; }
    // Null for total_due.
    QToolButton* termsToggle() const { return m_termsToggle; }
    QWidget* termsPanel() const { return m_termsPanel; }
    QString error() const;
    bool saving() const { return m_saving; }

    QCoro::Task<> save();

private:
    QWidget* termsDisclosure(const QList<ShopTerm>& terms);
    void setError(const QString& message);
    void refresh();

    WorkOrderAttachments& m_attachments;
    QString m_kind;
    SignaturePad* m_pad = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    Spinner* m_spinner = nullptr;
    QToolButton* m_termsToggle = nullptr;
    QWidget* m_termsPanel = nullptr;
    bool m_saving = false;
};
