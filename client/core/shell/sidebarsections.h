#pragma once

#include <QList>
#include <QString>

// One titled group of sidebar entries; each entry is a screen identifier.
struct SidebarSection {
    QString title;
    QList<QString> screens;

    bool operator==(const SidebarSection&) const = default;
};

// The sections a role reaches, before the "App" section. Unknown roles get the technician's.
// Server Storage belongs to the operator's own shop, which is always shop 1.
QList<SidebarSection> sidebarSections(const QString& role, qint64 shopId);

// The "App" section every role has; the Waiting to Sync entry only while changes wait.
SidebarSection appSection(qsizetype waitingChanges);

// The label of a sidebar entry: the screen's title, with the count for Waiting to Sync.
QString sidebarLabel(const QString& screen, qsizetype waitingChanges);

// The question asked before signing out with unsent changes.
QString signOutQuestion(qsizetype waitingChanges);

// Whether the role may open the screen at all. Waiting to Sync stays reachable after the
// last change has gone, so its page can say so.
bool screenReachable(const QString& role, qint64 shopId, const QString& screen);
