#include "backup.h"

#include "migrations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace backup {
namespace {

const QString kDatabaseFile = QStringLiteral("tavrel.sqlite");

void fail(const QString &message)
{
    std::fprintf(stderr, "tavrel-server: %s\n", qPrintable(message));
}

struct Options {
    QString dataDir, database, out, from;
    bool force = false;
};

// --name VALUE or --name=VALUE, and --force alone.
std::optional<Options> parse(const QStringList &args, const QStringList &known)
{
    QHash<QString, QString> values;
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        QString name = args[i];
        if (name == QLatin1String("--force") && known.contains(QStringLiteral("force"))) {
            o.force = true;
            continue;
        }
        if (!name.startsWith(QLatin1String("--"))) {
            fail(QStringLiteral("unexpected argument: %1").arg(name));
            return std::nullopt;
        }
        QString value;
        const int eq = name.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            fail(QStringLiteral("%1 needs a value").arg(name));
            return std::nullopt;
        }
        name = name.mid(2);
        if (name == QLatin1String("force") && known.contains(name)) {
            fail(QStringLiteral("--force takes no value"));
            return std::nullopt;
        }
        if (!known.contains(name)) {
            fail(QStringLiteral("unknown option --%1").arg(name));
            return std::nullopt;
        }
        values.insert(name, value);
    }
    o.dataDir = values.value(QStringLiteral("data-dir"));
    o.database = values.value(QStringLiteral("database"));
    o.out = values.value(QStringLiteral("out"));
    o.from = values.value(QStringLiteral("from"));
    return o;
}

// The standard tool's command for the database at url; never its password.
QString postgresCommand(const QString &tool, const QString &url)
{
    const QUrl u(url);
    const QString db = u.path(QUrl::FullyDecoded).mid(1);
    const QString target = QStringLiteral("--host=%1 --port=%2 --username=%3")
                               .arg(u.host().isEmpty() ? QStringLiteral("HOST") : u.host())
                               .arg(u.port(5432))
                               .arg(u.userName().isEmpty() ? QStringLiteral("USER") : u.userName());
    const QString name = db.isEmpty() ? QStringLiteral("DATABASE") : db;
    if (tool == QLatin1String("pg_dump"))
        return QStringLiteral("pg_dump --format=custom --file=tavrel.dump %1 %2").arg(target, name);
    // Into a new, empty database: over the old one, tables a later schema added would stay.
    return QStringLiteral("createdb %1 %2_restored\n    pg_restore --no-owner --single-transaction %1 --dbname=%2_restored tavrel.dump")
        .arg(target, name);
}

QString firstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// A connection of its own to one SQLite file, gone with the object.
class SqliteFile {
public:
    SqliteFile(const QString &path, int busyTimeoutMs)
        : m_name(QStringLiteral("tavrel-backup-%1").arg(QRandomGenerator::global()->generate64(), 0, 16))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!db.open())
            m_error = firstLine(db.lastError().text());
    }
    ~SqliteFile()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    // The first column of every row; nullopt when the statement fails, with the reason in error().
    std::optional<QVariantList> column(const QString &sql, const QVariantList &args = {})
    {
        if (!m_error.isEmpty())
            return std::nullopt;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        for (const QVariant &a : args)
            q.addBindValue(a);
        ok = ok && q.exec();
        if (!ok) {
            m_error = firstLine(q.lastError().databaseText());
            if (m_error.isEmpty())
                m_error = firstLine(q.lastError().text());
            return std::nullopt;
        }
        QVariantList out;
        while (q.next())
            out << q.value(0);
        return out;
    }
    QString error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};

// fsync on a file or a directory, so a rename is not seen before the bytes it names.
bool sync(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Removes a file made on the way, and SQLite's files beside it, unless released.
class Scratch {
public:
    explicit Scratch(QString path) : m_path(std::move(path)) {}
    ~Scratch()
    {
        if (m_path.isEmpty())
            return;
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(m_path + QLatin1String(suffix));
    }
    void release() { m_path.clear(); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

QString scratchName(const QString &dir, const QString &base)
{
    return QDir(dir).filePath(QStringLiteral(".%1.partial-%2").arg(base).arg(QRandomGenerator::global()->generate64(), 0, 16));
}

// The schema version of a sound Tavrel database at path, or nullopt with why it is not one.
std::optional<int> check(const QString &path, QString *why)
{
    SqliteFile file(path, 5000);
    const auto integrity = file.column(QStringLiteral("PRAGMA integrity_check"));
    if (!integrity) {
        *why = QStringLiteral("it is not a readable SQLite database (%1)").arg(file.error());
        return std::nullopt;
    }
    if (integrity->size() != 1 || integrity->first().toString() != QLatin1String("ok")) {
        *why = QStringLiteral("its integrity check failed (%1)").arg(integrity->value(0).toString());
        return std::nullopt;
    }
    const auto version = file.column(QStringLiteral("SELECT MAX(version) FROM schema_version"));
    if (!version || version->isEmpty() || version->first().toInt() < 1) {
        *why = QStringLiteral("it is not a Tavrel database (it has no schema version)");
        return std::nullopt;
    }
    const int v = version->first().toInt();
    if (v > latestSchemaVersion()) {
        *why = QStringLiteral("a newer tavrel-server made it (schema version %1; this one knows up to %2)").arg(v).arg(latestSchemaVersion());
        return std::nullopt;
    }
    return v;
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

int runBackup(const Options &o)
{
    if (!o.database.isEmpty()) {
        fail(QStringLiteral("backup copies the SQLite database only; back up PostgreSQL with its own pg_dump, for example\n    %1\n"
                            "(the password from PGPASSWORD or ~/.pgpass; see \"Backup and restore\" in README.md)")
                 .arg(postgresCommand(QStringLiteral("pg_dump"), o.database)));
        return 2;
    }
    if (o.dataDir.isEmpty() || o.out.isEmpty()) {
        fail(QStringLiteral("--data-dir and --out are required"));
        return 2;
    }
    const QString live = QDir(o.dataDir).filePath(kDatabaseFile);
    if (!QFileInfo(live).isFile()) {
        fail(QStringLiteral("there is no database in %1 (no %2)").arg(o.dataDir, kDatabaseFile));
        return 1;
    }
    const QFileInfo out(o.out);
    if (sameFile(live, out.absoluteFilePath()) || out.isDir()) {
        fail(QStringLiteral("--out must name a file other than the database"));
        return 2;
    }
    if (out.exists() && !o.force) {
        fail(QStringLiteral("%1 exists; give --force to replace it").arg(o.out));
        return 1;
    }
    if (!out.absoluteDir().exists()) {
        fail(QStringLiteral("there is no directory %1").arg(out.absolutePath()));
        return 1;
    }

    // The copy is written under a name of its own and renamed only when checked, so FILE is
    // never a half-written database.
    Scratch partial(scratchName(out.absolutePath(), out.fileName()));
    {
        SqliteFile source(live, 10000);
        if (!source.column(QStringLiteral("VACUUM INTO ?"), {partial.path()})) {
            fail(QStringLiteral("the database could not be copied: %1").arg(source.error()));
            return 1;
        }
    }
    // VACUUM INTO does not sync what it wrote.
    if (!sync(partial.path(), false)) {
        fail(QStringLiteral("the copy could not be written to disk"));
        return 1;
    }
    QString why;
    const auto version = check(partial.path(), &why);
    if (!version) {
        fail(QStringLiteral("the copy is not sound, so none was kept: %1").arg(why));
        return 1;
    }
    const QByteArray from = QFile::encodeName(partial.path());
    const QByteArray to = QFile::encodeName(out.absoluteFilePath());
    int renamed = o.force ? ::rename(from.constData(), to.constData())
                          : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (renamed != 0 && !o.force && errno == EINVAL) {
        // A file system without RENAME_NOREPLACE: the check before the copy has to do.
        renamed = QFileInfo::exists(out.absoluteFilePath()) ? -1 : ::rename(from.constData(), to.constData());
    }
    if (renamed != 0) {
        fail(errno == EEXIST || QFileInfo::exists(out.absoluteFilePath())
                 ? QStringLiteral("%1 appeared meanwhile; give --force to replace it").arg(o.out)
                 : QStringLiteral("the copy could not be renamed to %1").arg(o.out));
        return 1;
    }
    partial.release();
    sync(out.absolutePath(), true);
    std::fprintf(stdout, "backup written to %s: schema version %d, integrity check ok, %lld bytes\n", qPrintable(o.out), *version,
                 static_cast<long long>(QFileInfo(out.absoluteFilePath()).size()));
    return 0;
}

int runRestore(const Options &o)
{
    if (!o.database.isEmpty()) {
        fail(QStringLiteral("restore puts back an SQLite database only; restore PostgreSQL with its own pg_restore into a new,\n"
                            "empty database, then serve with --database naming it, for example\n    %1\n"
                            "(see \"Backup and restore\" in README.md)")
                 .arg(postgresCommand(QStringLiteral("pg_restore"), o.database)));
        return 2;
    }
    if (o.dataDir.isEmpty() || o.from.isEmpty()) {
        fail(QStringLiteral("--data-dir and --from are required"));
        return 2;
    }
    if (!QFileInfo(o.from).isFile()) {
        fail(QStringLiteral("there is no file %1").arg(o.from));
        return 1;
    }
    if (!QDir().mkpath(o.dataDir)) {
        fail(QStringLiteral("cannot create the data directory %1").arg(o.dataDir));
        return 1;
    }
    const QString live = QDir(o.dataDir).filePath(kDatabaseFile);
    if (sameFile(live, o.from)) {
        fail(QStringLiteral("--from is the database itself"));
        return 2;
    }

    // What is checked is the very copy that is put in place; the backup itself is only read.
    Scratch incoming(scratchName(o.dataDir, kDatabaseFile));
    if (!QFile::copy(o.from, incoming.path()) || !sync(incoming.path(), false)) {
        fail(QStringLiteral("%1 could not be copied into %2").arg(o.from, o.dataDir));
        return 1;
    }
    QString why;
    const auto version = check(incoming.path(), &why);
    if (!version) {
        fail(QStringLiteral("%1 cannot be restored: %2").arg(o.from, why));
        return 1;
    }

    std::optional<SqliteFile> holder;
    QString side;
    if (QFileInfo::exists(live)) {
        // Out of WAL mode only when no other connection has the file open; the open transaction
        // keeps the exclusive lock until the new file is in place. Leaving WAL also folds a
        // crashed server's last writes into the old file, so none of them is lost with it.
        holder.emplace(live, 1000);
        const bool exclusive = holder->column(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")).has_value();
        const auto mode = exclusive ? holder->column(QStringLiteral("PRAGMA journal_mode=DELETE")) : std::nullopt;
        if (!mode || mode->value(0).toString() != QLatin1String("delete") || !holder->column(QStringLiteral("BEGIN EXCLUSIVE"))) {
            const QString reason = holder->error();
            fail(reason.contains(QLatin1String("locked"))
                     ? QStringLiteral("%1 is in use by a running tavrel-server (or a backup); stop it first").arg(o.dataDir)
                     : QStringLiteral("the database in %1 cannot be locked: %2").arg(o.dataDir, reason.isEmpty() ? QStringLiteral("still in WAL mode") : reason));
            return 1;
        }
        // Leaving WAL removed the WAL file but not its shared-memory index, which belongs to the old file.
        QFile::remove(live + QLatin1String("-shm"));
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        side = live + QStringLiteral(".before-restore-") + stamp;
        for (int n = 2; QFileInfo::exists(side); ++n)
            side = live + QStringLiteral(".before-restore-%1-%2").arg(stamp).arg(n);
        const bool kept = ::link(QFile::encodeName(live).constData(), QFile::encodeName(side).constData()) == 0
            || (QFile::copy(live, side) && sync(side, false));
        if (!kept) {
            fail(QStringLiteral("the current database could not be kept as %1, so nothing was restored").arg(side));
            return 1;
        }
    }
    if (::rename(QFile::encodeName(incoming.path()).constData(), QFile::encodeName(live).constData()) != 0) {
        fail(QStringLiteral("the restored database could not be put in place"));
        return 1;
    }
    incoming.release();
    sync(o.dataDir, true);
    holder.reset();

    std::fprintf(stdout, "restored %s into %s: schema version %d, integrity check ok\n", qPrintable(o.from), qPrintable(live), *version);
    if (!side.isEmpty())
        std::fprintf(stdout, "the previous database is kept as %s\n", qPrintable(side));
    if (*version < latestSchemaVersion())
        std::fprintf(stdout, "serve brings its schema up to date (version %d) when it starts\n", latestSchemaVersion());
    return 0;
}

} // namespace

std::optional<int> runCommand(const QStringList &args, void (*printUsage)())
{
    const QString command = args.value(0);
    if (args.isEmpty() || command == QLatin1String("--help") || command == QLatin1String("-h")) {
        printUsage();
        std::fputs("  tavrel-server backup --data-dir DIR --out FILE [--force]\n"
                   "      (a consistent copy of the SQLite database, also while a server uses it; --force replaces FILE)\n"
                   "  tavrel-server restore --data-dir DIR --from FILE\n"
                   "      (puts a backup in place while no server uses DIR; the database it replaces is kept beside it)\n"
                   "      For PostgreSQL use pg_dump and pg_restore; see README.md.\n",
                   stderr);
        return args.isEmpty() ? 2 : 0;
    }
    if (command == QLatin1String("backup")) {
        const auto o = parse(args.mid(1), {QStringLiteral("data-dir"), QStringLiteral("database"), QStringLiteral("out"), QStringLiteral("force")});
        return o ? runBackup(*o) : 2;
    }
    if (command == QLatin1String("restore")) {
        const auto o = parse(args.mid(1), {QStringLiteral("data-dir"), QStringLiteral("database"), QStringLiteral("from")});
        return o ? runRestore(*o) : 2;
    }
    return std::nullopt;
}

} // namespace backup
