#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// Top-level screen identifiers, as the sidebar and the screen registry name them.
namespace Screens {
inline const QString dashboard = QStringLiteral("dashboard");
inline const QString workOrders = QStringLiteral("workOrders");
inline const QString customers = QStringLiteral("customers");
inline const QString vehicles = QStringLiteral("vehicles");
inline const QString declined = QStringLiteral("declined");
inline const QString inventory = QStringLiteral("inventory");
inline const QString employees = QStringLiteral("employees");
inline const QString transLibrary = QStringLiteral("transLibrary");
inline const QString libraries = QStringLiteral("libraries");
inline const QString jobList = QStringLiteral("jobList");
inline const QString checklist = QStringLiteral("checklist");
inline const QString reports = QStringLiteral("reports");
inline const QString serverStorage = QStringLiteral("serverStorage");
inline const QString auditLog = QStringLiteral("auditLog");
inline const QString syncQueue = QStringLiteral("syncQueue");
inline const QString settings = QStringLiteral("settings");
inline const QString shopInfo = QStringLiteral("shopInfo");
inline const QString timeClock = QStringLiteral("timeClock");

// The screen's title ("Work Orders"); the identifier itself for an unknown one.
QString title(const QString& screen);
} // namespace Screens

// One open detail page. Only the fields of its kind are meaningful.
struct Route {
    enum class Kind { WorkOrder, NewWorkOrder, Customer, Vehicle, Transmission, Library, LibraryEntry };

    Kind kind = Kind::WorkOrder;
    qint64 id = 0;                     // workOrder, customer, vehicle, transmission, library
    std::optional<qint64> vehicleId = std::nullopt; // newWorkOrder: the vehicle to start with
    qint64 libraryId = 0;              // libraryEntry
    qint64 entryId = 0;                // libraryEntry; 0 for a new entry

    static Route workOrder(qint64 id) { return {.kind = Kind::WorkOrder, .id = id}; }
    static Route newWorkOrder(std::optional<qint64> vehicleId = std::nullopt)
    {
        return {.kind = Kind::NewWorkOrder, .vehicleId = vehicleId};
    }
    static Route customer(qint64 id) { return {.kind = Kind::Customer, .id = id}; }
    static Route vehicle(qint64 id) { return {.kind = Kind::Vehicle, .id = id}; }
    static Route transmission(qint64 id) { return {.kind = Kind::Transmission, .id = id}; }
    static Route library(qint64 id) { return {.kind = Kind::Library, .id = id}; }
    static Route libraryEntry(qint64 libraryId, qint64 entryId)
    {
        return {.kind = Kind::LibraryEntry, .libraryId = libraryId, .entryId = entryId};
    }

    // Two routes are equal when they show the same page with the same identity, so a page
    // is built afresh exactly when its route changes.
    bool operator==(const Route&) const = default;
};

// The route kind's identifier ("workOrder", "libraryEntry").
QString routeKindName(Route::Kind kind);
// The title of the page a route opens ("Work Order"), used until that page exists.
QString routeTitle(const Route& route);

// Which page the content area shows: the top of `stack` when there is one, else `screen`.
// Not stored; starts at the Dashboard with no detail pages at every start.
class Navigation : public QObject {
    Q_OBJECT
public:
    explicit Navigation(QObject* parent = nullptr);

    const QString& screen() const { return m_screen; }
    const QList<Route>& stack() const { return m_stack; }
    // The detail page on top, when one is open.
    std::optional<Route> top() const;

    // Shows a top-level screen and closes every detail page.
    void go(const QString& screen);
    void push(const Route& route);
    // Closes the top detail page; with none open nothing changes.
    void back();
    // With an empty stack the route becomes the only one.
    void replaceTop(const Route& route);
    // Back to the Dashboard with no detail pages (the signed-in user changed).
    void reset();

signals:
    void changed();

private:
    void set(const QString& screen, QList<Route> stack);

    QString m_screen = Screens::dashboard;
    QList<Route> m_stack;
};
