#include "shopdeletion.h"

#include "passwords.h"

namespace shopdeletion {

namespace {

// Every table that holds a shop's rows, children before their parents so no foreign key is left
// pointing at a deleted row whichever way the database checks them. A new table with a shop_id
// belongs here too (the tests look for rows left in any such table).
const char *const kShopTables[] = {
    "time_entry_changes",
    "time_entries",
    "pay_rates",
    "timeclock_settings",
    "library_attachments",
    "library_entries",
    "libraries",
    "transmission_specs",
    "transmissions",
    "work_order_photos",
    "work_order_files",
    "work_order_signatures",
    "payments",
    "inspection_results",
    "inspections",
    "work_order_lines",
    "work_orders",
    "vehicles",
    "customers",
    "job_parts",
    "jobs",
    "inventory",
    "inspection_items",
    "idempotency",
    "tombstones",
    "audit_log",
    "sessions",
    "employees",
};

Fault wrongPassword()
{
    return Fault{http::Forbidden, QStringLiteral("That password isn't right."), QStringLiteral("wrong_password")};
}

std::optional<Fault> deletable(const Session &who)
{
    if (!who.isAdmin())
        return Fault{http::Forbidden, QStringLiteral("Only an administrator can do this.")};
    if (who.shopId == kOperatorShop)
        return Fault{http::Forbidden, QStringLiteral("This shop can't be deleted."), QStringLiteral("shop_not_deletable")};
    return std::nullopt;
}

// The signed-in employee's stored hash; an empty text when the employee is gone.
Result<QString> storedHash(Database &db, const Session &who)
{
    auto q = db.run(QStringLiteral("SELECT password_hash FROM employees WHERE shop_id = ? AND id = ? AND deleted_at IS NULL"),
                    {who.shopId, who.employeeId});
    if (!q)
        return storageFault();
    return q->next() ? q->value(0).toString() : QString();
}

} // namespace

Result<QString> confirm(Database &db, const Session &who, const QString &password)
{
    if (auto refused = deletable(who))
        return *refused;
    const auto hash = storedHash(db, who);
    if (!hash.ok())
        return hash.fault();
    if (hash->isEmpty() || !passwords::verify(*hash, password))
        return wrongPassword();
    return *hash;
}

Done remove(Database &db, const Session &who, const QString &confirmedHash)
{
    if (auto refused = deletable(who))
        return *refused;
    // The password was checked before this transaction; a change of it since voids that check.
    const auto hash = storedHash(db, who);
    if (!hash.ok())
        return hash.fault();
    if (hash->isEmpty() || *hash != confirmedHash)
        return wrongPassword();
    for (const char *table : kShopTables) {
        if (!db.run(QStringLiteral("DELETE FROM %1 WHERE shop_id = ?").arg(QLatin1String(table)), {who.shopId}))
            return storageFault();
    }
    if (!db.run(QStringLiteral("DELETE FROM shops WHERE id = ?"), {who.shopId}))
        return storageFault();
    return done();
}

} // namespace shopdeletion
