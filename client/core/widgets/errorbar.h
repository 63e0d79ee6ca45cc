#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// An inline error message. Hidden while there is no error; the "Dismiss" button shows only
// when the bar is dismissible, and clears the error before emitting dismissed().
class ErrorBar : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBar(QWidget* parent = nullptr);

    QString error() const { return m_error; }
    void setError(const QString& error);
    void clear() { setError({}); }

    void setDismissible(bool dismissible);
    QPushButton* dismissButton() const { return m_dismiss; }

signals:
    void dismissed();

private:
    QString m_error;
    QLabel* m_text = nullptr;
    QPushButton* m_dismiss = nullptr;
};
