#pragma once

#include <QColor>
#include <QWidget>

// A flat bar 10 pixels high, filled from the left to a share of its width in one colour. A
// screen reader hears it as a progress bar named by its caption, with the value it is given.
class StorageBar : public QWidget {
    Q_OBJECT
public:
    explicit StorageBar(const QString& caption, QWidget* parent = nullptr);

    // `fraction` 0 to 1; `spokenValue` what a screen reader says for it ("74.9%").
    void setFill(double fraction, const QColor& colour, const QString& spokenValue);
    double fillFraction() const { return m_fraction; }
    QColor fillColour() const { return m_colour; }
    QString spokenValue() const { return m_spoken; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction = 0;
    QColor m_colour;
    QString m_spoken;
};
