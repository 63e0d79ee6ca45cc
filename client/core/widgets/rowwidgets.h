#pragma once

#include <QBoxLayout>
#include <QList>
#include <QWidget>

// Takes the widgets of `rows` (each row's `widget`) out of `body` and clears the list. They are
// deleted later: the button that asked for the rebuild may still be inside its click.
template<class Row>
void dropRowWidgets(QBoxLayout* body, QList<Row>& rows)
{
    for (Row& row : rows) {
        body->removeWidget(row.widget);
        row.widget->hide();
        row.widget->deleteLater();
    }
    rows.clear();
}
