#pragma once

#include <QLineEdit>

// A text field with a magnifier in front; 280 pixels wide and "Search" until told otherwise.
// Its placeholder is also its accessible name. Changes arrive through textChanged().
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(QWidget* parent = nullptr);

    void setPlaceholder(const QString& placeholder);
};
