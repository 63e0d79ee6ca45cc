#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A bordered panel with a title row (actions at its right) over its body.
class Section : public QFrame {
    Q_OBJECT
public:
    explicit Section(const QString& title = {}, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    void addHeaderAction(QWidget* action);

    // Add the section's content here.
    QVBoxLayout* bodyLayout() const { return m_body; }
    void addBodyWidget(QWidget* widget);

private:
    QLabel* m_title = nullptr;
    QHBoxLayout* m_actions = nullptr;
    QVBoxLayout* m_body = nullptr;
};
