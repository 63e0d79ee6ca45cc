#pragma once

#include <QPushButton>

// A Dashboard shortcut: a card-sized button with an icon, a title and a subtitle.
class DashboardActionTile : public QPushButton
{
    Q_OBJECT
public:
    DashboardActionTile(const QIcon& icon, const QString& title, const QString& subtitle,
                        QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // Room for the texts, which a plain button would not measure.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QString m_title;
};
