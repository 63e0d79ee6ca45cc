#pragma once

#include <QLabel>

class QPainter;

// A work order's status as a small coloured pill ("Open", "In Progress", "Completed").
class StatusBadge : public QLabel {
    Q_OBJECT
public:
    explicit StatusBadge(const QString& status = QStringLiteral("open"), QWidget* parent = nullptr);

    QString status() const { return m_status; }
    void setStatus(const QString& status);

    // The badge's colours, shared with table delegates that paint the same pill.
    static QString styleSheetFor(const QString& status);

private:
    QString m_status;
};

// Paints a status as the same pill as StatusBadge (same size on every page), at the left of
// `cell` and centred in its height; for table delegates.
void paintStatusPill(QPainter* painter, const QRect& cell, const QString& status, const QFont& font);
