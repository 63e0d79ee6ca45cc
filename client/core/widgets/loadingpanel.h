#pragma once

#include <QWidget>

class QLabel;

// A spinner with its label, centred in the space it is given.
class LoadingPanel : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPanel(const QString& label = tr("Loading…"), QWidget* parent = nullptr);

    QString label() const;
    void setLabel(const QString& label);

private:
    QLabel* m_label = nullptr;
};
