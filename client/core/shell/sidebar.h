#pragma once

#include "core/shell/sidebarsections.h"

#include <QFrame>
#include <QHash>

class ElidedLabel;
class Navigation;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class StateStore;

// The sidebar: shop badge and user line, the sections the user's role reaches, the "App"
// section, the sync status area and the sign-out button.
class Sidebar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 236;

    Sidebar(StateStore& state, Navigation& navigation, QWidget* parent = nullptr);

    // The sync status area, shown above the sign-out button; the sidebar takes ownership.
    void setStatusArea(QWidget* area);

    // The entry of a screen, when the user's sidebar has one.
    QPushButton* entry(const QString& screen) const { return m_entries.value(screen); }
    // Section titles and entry labels, top to bottom, as shown.
    QStringList sectionTitles() const;
    QStringList entryLabels() const;
    QToolButton* signOutButton() const { return m_signOut; }

    // Asks first when changes are waiting; emits signOutRequested unless the user declines.
    void requestSignOut();

signals:
    void signOutRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shape {
        QString role;
        qint64 shopId = 0;
        qsizetype waiting = 0;
        bool operator==(const Shape&) const = default;
    };

    Shape currentShape() const;
    void refresh();
    void rebuildSections();
    void highlight();
    void showCurrentEntry();

    StateStore& m_state;
    Navigation& m_navigation;
    ElidedLabel* m_shopName = nullptr;
    QLabel* m_userLine = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_statusLayout = nullptr;
    QToolButton* m_signOut = nullptr;
    QHash<QString, QPushButton*> m_entries;
    QList<QLabel*> m_titles;
    QList<QString> m_order;
    std::optional<Shape> m_shape;
};
