#pragma once

#include <QFrame>
#include <QIcon>

class QLabel;

// A summary card: small upper-case title with an icon, a large value, an optional caption.
class StatTile : public QFrame {
    Q_OBJECT
public:
    explicit StatTile(const QString& title = {}, const QString& value = {},
                      const QIcon& icon = {}, QWidget* parent = nullptr);

    QString title() const { return m_titleText; }
    void setTitle(const QString& title);
    QString value() const;
    void setValue(const QString& value);
    void setCaption(const QString& caption);
    void setIcon(const QIcon& icon);

private:
    QString m_titleText;
    QLabel* m_title = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_value = nullptr;
    QLabel* m_caption = nullptr;
};
