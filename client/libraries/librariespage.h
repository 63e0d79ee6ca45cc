#pragma once

#include "core/widgets/pageframe.h"
#include "libraries/libraryservices.h"
#include "records/library.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>

class EmptyState;
class LibraryDialog;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

// One library on the Libraries screen: its symbol, name, description and number of entries. The
// border lights up under the pointer; a click opens the library.
class LibraryCard : public QAbstractButton {
    Q_OBJECT
public:
    LibraryCard(const Library& library, int entries, QWidget* parent = nullptr);

    qint64 libraryId() const { return m_id; }
    QString countText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qint64 m_id = 0;
    QLabel* m_count = nullptr;
    bool m_hovered = false;
};

// "Libraries": the shop's own reference libraries as cards in columns at least 260 pixels wide;
// an administrator also starts new ones here.
class LibrariesPage : public PageFrame {
    Q_OBJECT
public:
    explicit LibrariesPage(LibraryServices services, QWidget* parent = nullptr);

    QPushButton* newButton() const { return m_new; }
    EmptyState* emptyState() const { return m_empty; }
    // The cards shown, in order.
    QList<LibraryCard*> cards() const { return m_cards; }
    int columnCount() const { return m_columns; }
    LibraryDialog* dialog() const;

    void openNewLibrary();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void placeCards();

    LibraryServices m_services;
    QPushButton* m_new = nullptr;
    QStackedWidget* m_pages = nullptr;
    EmptyState* m_empty = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<LibraryCard*> m_cards;
    int m_columns = 0;
    QPointer<LibraryDialog> m_dialog;
};
