#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// What a page or list shows when it has nothing: a dimmed icon, a title, a message and
// optional extra content (for example a button that creates the first record).
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(const QString& title = {}, const QString& message = {},
                        QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    void setMessage(const QString& message);
    void setIcon(const QIcon& icon);
    // The widget goes under the message; the empty state takes ownership.
    void setExtra(QWidget* extra);

private:
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QVBoxLayout* m_extra = nullptr;
};
