// tavrel-server: serve | create-shop | demo | sample-recalls. See usage() for the options.

#include "accounts.h"
#include "apiserver.h"
#include "backup.h"
#include "database.h"
#include "demo.h"
#include "migrations.h"
#include "samplerecalls.h"
#include "serverconfig.h"
#include "timeclock.h"
#include "workerpool.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QThread>
#include <QHash>
#include <QSocketNotifier>
#include <QTextStream>
#include <QUrl>

#include <sodium.h>

#include <csignal>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

void usage()
{
    std::fputs("Usage:\n"
               "  tavrel-server serve --data-dir DIR [--listen HOST:PORT] [--database URL] [--vin-decoder URL]\n"
               "      [--recalls-url URL] [--tls-cert FILE --tls-key FILE] [--workers N] [--max-connections N]\n"
               "      [--idle-timeout SECONDS]\n"
               "  tavrel-server create-shop --data-dir DIR [--database URL] --name NAME --admin-name \"FIRST LAST\" --admin-email EMAIL\n"
               "      (the password comes from TAVREL_ADMIN_PASSWORD, or else one line of standard input)\n"
               "  tavrel-server demo --data-dir DIR [--database URL]\n"
               "  tavrel-server sample-recalls [--listen HOST:PORT]\n"
               "      (a stand-in recalls service with sample answers, for a demo without internet;\n"
               "      give its address to serve's --recalls-url)\n"
               "URL: postgres://USER[:PASSWORD]@HOST:PORT/DATABASE; without it an SQLite file in DIR is used.\n"
               "      A URL without a password takes it from TAVREL_DATABASE_PASSWORD, or from the first line of\n"
               "      the file named by TAVREL_DATABASE_PASSWORD_FILE, so it need not show in the process list.\n"
               "--vin-decoder: the base address of a decoder that answers GET {URL}/DecodeVinValues/{VIN}?format=json\n"
               "      like NHTSA's vPIC (https://vpic.nhtsa.dot.gov/api/vehicles); without it VINs are decoded offline.\n"
               "--recalls-url: the address of a recalls service that answers GET {URL}?make=..&model=..&modelYear=..\n"
               "      like NHTSA's (default https://api.nhtsa.gov/recalls/recallsByVehicle).\n"
               "--tls-cert, --tls-key: PEM files; with them the server speaks HTTPS only. Without them it speaks plain\n"
               "      HTTP, fit for the shop's own network; beyond it, put it behind a TLS proxy.\n"
               "--workers: threads for database work (default: the number of cores + 2, at least 4);\n"
               "--max-connections: open connections at most (default 512); idle ones give way to new ones.\n"
               "--idle-timeout: a connection that sends no request this long is closed (default 30; a new\n"
               "      connection's first request head must arrive within 15 seconds, or this if shorter).\n",
               stderr);
}

void fail(const QString &message)
{
    std::fprintf(stderr, "tavrel-server: %s\n", qPrintable(message));
}

// --name VALUE or --name=VALUE; only the options the command knows. The commands that open the
// shop's data also take --config FILE, and the settings they were not given from the environment
// or the config file (serverconfig.h), so the packaged service and create-shop agree on them.
std::optional<QHash<QString, QString>> parseOptions(const QStringList &args, const QStringList &commandOptions)
{
    const bool configured = commandOptions.contains(QStringLiteral("data-dir"));
    const QStringList known = configured ? commandOptions + QStringList{QStringLiteral("config")} : commandOptions;
    QHash<QString, QString> out;
    for (int i = 0; i < args.size(); ++i) {
        QString name = args[i];
        QString value;
        if (!name.startsWith(QLatin1String("--"))) {
            fail(QStringLiteral("unexpected argument: %1").arg(name));
            return std::nullopt;
        }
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
        if (!known.contains(name)) {
            fail(QStringLiteral("unknown option --%1").arg(name));
            return std::nullopt;
        }
        out.insert(name, value);
    }
    if (!configured)
        return out;
    QString error;
    auto settings = serverconfig::resolve(out, commandOptions, QProcessEnvironment::systemEnvironment(), serverconfig::kDefaultFile, &error);
    if (!settings)
        fail(error);
    return settings;
}

// The database address with the password from the environment or a file when it has none.
QString withPassword(const QString &address)
{
    QUrl url(address);
    if (address.isEmpty() || !url.password().isEmpty())
        return address;
    QString password = qEnvironmentVariable("TAVREL_DATABASE_PASSWORD");
    const QString file = qEnvironmentVariable("TAVREL_DATABASE_PASSWORD_FILE");
    if (password.isEmpty() && !file.isEmpty()) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            password = QString::fromUtf8(f.readLine()).trimmed();
    }
    if (password.isEmpty())
        return address;
    url.setPassword(password);
    return url.toString();
}

std::unique_ptr<Database> openDatabase(const QHash<QString, QString> &opts)
{
    if (opts.value(QStringLiteral("data-dir")).isEmpty()) {
        fail(QStringLiteral("--data-dir is required"));
        return nullptr;
    }
    QString error;
    const auto db = Database::open(opts.value(QStringLiteral("data-dir")), withPassword(opts.value(QStringLiteral("database"))), &error);
    if (!db) {
        fail(error);
        return nullptr;
    }
    std::unique_ptr<Database> owned(*db);
    if (!migrate(*owned)) {
        fail(QStringLiteral("the database schema could not be brought up to date"));
        return nullptr;
    }
    return owned;
}

int serve(QCoreApplication &app, const QHash<QString, QString> &opts)
{
    const QString listen = opts.value(QStringLiteral("listen"), QStringLiteral("127.0.0.1:8470"));
    const int colon = listen.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const int port = colon > 0 ? listen.mid(colon + 1).toInt(&portOk) : -1;
    QString host = colon > 0 ? listen.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress address = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    if (!portOk || port < 0 || port > 65535 || address.isNull()) {
        fail(QStringLiteral("--listen must be HOST:PORT with an IP address or localhost, for example 127.0.0.1:8470"));
        return 2;
    }
    QUrl vinDecoder;
    if (opts.contains(QStringLiteral("vin-decoder"))) {
        vinDecoder = QUrl(opts.value(QStringLiteral("vin-decoder")), QUrl::StrictMode);
        const QString scheme = vinDecoder.scheme();
        if (!vinDecoder.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || vinDecoder.host().isEmpty()
            || vinDecoder.hasQuery() || vinDecoder.hasFragment()) {
            fail(QStringLiteral("--vin-decoder must be an http or https address, for example https://vpic.nhtsa.dot.gov/api/vehicles"));
            return 2;
        }
    }
    QUrl recalls = RecallLookup::defaultAddress();
    if (opts.contains(QStringLiteral("recalls-url"))) {
        recalls = QUrl(opts.value(QStringLiteral("recalls-url")), QUrl::StrictMode);
        const QString scheme = recalls.scheme();
        if (!recalls.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || recalls.host().isEmpty()
            || recalls.hasQuery() || recalls.hasFragment()) {
            fail(QStringLiteral("--recalls-url must be an http or https address, for example %1")
                     .arg(RecallLookup::defaultAddress().toString()));
            return 2;
        }
    }
    // Not in the usage text: only tests wait less than the real limit.
    bool timeoutOk = true;
    const int recallsTimeout = opts.contains(QStringLiteral("recalls-timeout-ms"))
        ? opts.value(QStringLiteral("recalls-timeout-ms")).toInt(&timeoutOk)
        : RecallLookup::kTimeoutMs;
    if (!timeoutOk || recallsTimeout < 100 || recallsTimeout > 60000) {
        fail(QStringLiteral("--recalls-timeout-ms must be a number from 100 to 60000"));
        return 2;
    }
    // Not in the usage text either: tests fix the time clock's "now" to the ISO 8601 time on the
    // first line of this file, read at each use; an empty or missing file means the real time.
    if (opts.contains(QStringLiteral("clock-file"))) {
        timeclock::setClock([file = opts.value(QStringLiteral("clock-file"))] {
            QFile f(file);
            const QDateTime fixed = f.open(QIODevice::ReadOnly)
                ? QDateTime::fromString(QString::fromUtf8(f.readLine()).trimmed(), Qt::ISODateWithMs)
                : QDateTime();
            return fixed.isValid() ? fixed : QDateTime::currentDateTimeUtc();
        });
    }
    auto db = openDatabase(opts);
    if (!db)
        return 1;

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        fail(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    QSocketNotifier notifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte;
        [[maybe_unused]] const auto r = ::read(signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    const QString certificate = opts.value(QStringLiteral("tls-cert"));
    const QString key = opts.value(QStringLiteral("tls-key"));
    if (certificate.isEmpty() != key.isEmpty()) {
        fail(QStringLiteral("--tls-cert and --tls-key go together"));
        return 2;
    }
    const int cores = std::max(1, QThread::idealThreadCount());
    bool countOk = true;
    const int workers = opts.contains(QStringLiteral("workers")) ? opts.value(QStringLiteral("workers")).toInt(&countOk) : std::max(4, cores + 2);
    if (!countOk || workers < 1 || workers > 256) {
        fail(QStringLiteral("--workers must be a number from 1 to 256"));
        return 2;
    }
    const int maxConnections = opts.contains(QStringLiteral("max-connections")) ? opts.value(QStringLiteral("max-connections")).toInt(&countOk) : 512;
    if (!countOk || maxConnections < 1 || maxConnections > 100000) {
        fail(QStringLiteral("--max-connections must be a number from 1 to 100000"));
        return 2;
    }

    const int idle = opts.contains(QStringLiteral("idle-timeout")) ? opts.value(QStringLiteral("idle-timeout")).toInt(&countOk) : 30;
    if (!countOk || idle < 1 || idle > 3600) {
        fail(QStringLiteral("--idle-timeout must be a number of seconds from 1 to 3600"));
        return 2;
    }

    // Each worker opens its own connection to the same database; the schema is already current.
    const QString dataDir = opts.value(QStringLiteral("data-dir"));
    const QString url = withPassword(opts.value(QStringLiteral("database")));
    // Hashing takes a core each, and its memory traffic slows the others: at most half the
    // cores, and never every worker.
    WorkerPool pool([dataDir, url]() -> std::unique_ptr<Database> {
        QString error;
        const auto opened = Database::open(dataDir, url, &error);
        if (!opened) {
            std::fprintf(stderr, "tavrel-server: %s\n", qPrintable(error));
            return nullptr;
        }
        return std::unique_ptr<Database>(*opened);
    }, workers, std::clamp(cores / 2, 1, std::max(1, workers - 2)));
    ApiServer api(*db, pool, dataDir);
    api.setVinDecoder(vinDecoder);
    api.setRecallService(recalls, recallsTimeout);

    HttpFront::Options options;
    options.host = address.toString();
    options.port = static_cast<quint16>(port);
    options.ioThreads = std::clamp(cores, 2, 8);
    options.maxConnections = maxConnections;
    options.idleTimeout = std::chrono::seconds(idle);
    options.headerTimeout = std::min(options.headerTimeout, options.idleTimeout);
    options.tlsCertificate = certificate;
    options.tlsKey = key;
    HttpFront front(options, [&api](HttpRequest &&request, std::shared_ptr<HttpExchange> exchange) {
        api.handle(std::move(request), std::move(exchange));
    });
    QString error;
    if (!front.start(&error)) {
        fail(QStringLiteral("cannot listen on %1: %2").arg(listen, error));
        return 1;
    }
    const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(host) : host;
    if (front.secure()) {
        std::fprintf(stdout, "listening on https://%s:%u\n", qPrintable(shown), static_cast<unsigned>(front.port()));
    } else {
        std::fprintf(stdout, "listening on http://%s:%u (plain HTTP: beyond the shop's own network, put it behind a TLS proxy "
                             "or start it with --tls-cert and --tls-key)\n",
                     qPrintable(shown), static_cast<unsigned>(front.port()));
    }
    std::fflush(stdout);
    const int rc = app.exec();
    // No new requests first; then the running ones finish and the waiting ones are dropped.
    front.stop();
    std::fprintf(stderr, "tavrel-server stopped\n");
    return rc;
}

int createShop(const QHash<QString, QString> &opts)
{
    const QString name = opts.value(QStringLiteral("name")).trimmed();
    const QString adminName = opts.value(QStringLiteral("admin-name")).trimmed();
    const QString email = opts.value(QStringLiteral("admin-email")).trimmed();
    if (name.isEmpty() || adminName.isEmpty() || email.isEmpty()) {
        fail(QStringLiteral("--name, --admin-name and --admin-email are required"));
        return 2;
    }
    QString password = qEnvironmentVariable("TAVREL_ADMIN_PASSWORD");
    if (password.isEmpty()) {
        std::string line;
        std::getline(std::cin, line);
        password = QString::fromStdString(line);
        while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
            password.chop(1);
    }
    if (password.size() < 8) {
        fail(QStringLiteral("the administrator's password needs at least 8 characters"));
        return 1;
    }
    auto db = openDatabase(opts);
    if (!db)
        return 1;
    const int space = adminName.indexOf(QLatin1Char(' '));
    const accounts::NewAdmin admin{space < 0 ? adminName : adminName.left(space), space < 0 ? QString() : adminName.mid(space + 1).trimmed(),
                                   email, password};
    Transaction tx(*db);
    const auto id = accounts::createShop(*db, name, admin);
    if (!id.ok()) {
        fail(id.fault().message);
        return 1;
    }
    if (!tx.commit()) {
        fail(QStringLiteral("the shop could not be saved"));
        return 1;
    }
    std::fprintf(stdout, "%lld\n", static_cast<long long>(*id));
    return 0;
}

int demo(const QHash<QString, QString> &opts)
{
    auto db = openDatabase(opts);
    if (!db)
        return 1;
    const auto text = createDemo(*db);
    if (!text.ok()) {
        fail(text.fault().message);
        return 1;
    }
    std::fputs(qPrintable(*text), stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (sodium_init() < 0) {
        fail(QStringLiteral("libsodium could not be initialised"));
        return 1;
    }
    const QStringList args = app.arguments().mid(1);
    // backup and restore of the SQLite database (backup.cpp); their usage follows the others'.
    if (const std::optional<int> rc = backup::runCommand(args, usage))
        return *rc;
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("serve")) {
        const auto opts = parseOptions(rest, {QStringLiteral("data-dir"), QStringLiteral("listen"), QStringLiteral("database"),
                                              QStringLiteral("vin-decoder"), QStringLiteral("recalls-url"), QStringLiteral("recalls-timeout-ms"),
                                              QStringLiteral("clock-file"),
                                              QStringLiteral("tls-cert"), QStringLiteral("tls-key"),
                                              QStringLiteral("workers"), QStringLiteral("max-connections"), QStringLiteral("idle-timeout")});
        return opts ? serve(app, *opts) : 2;
    }
    if (command == QLatin1String("create-shop")) {
        const auto opts = parseOptions(rest, {QStringLiteral("data-dir"), QStringLiteral("database"), QStringLiteral("name"),
                                              QStringLiteral("admin-name"), QStringLiteral("admin-email")});
        return opts ? createShop(*opts) : 2;
    }
    if (command == QLatin1String("demo")) {
        const auto opts = parseOptions(rest, {QStringLiteral("data-dir"), QStringLiteral("database")});
        return opts ? demo(*opts) : 2;
    }
    if (command == QLatin1String("sample-recalls")) {
        const auto opts = parseOptions(rest, {QStringLiteral("listen")});
        if (!opts)
            return 2;
        const QString listen = opts->value(QStringLiteral("listen"), QStringLiteral("127.0.0.1:0"));
        const int colon = listen.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        const int port = colon > 0 ? listen.mid(colon + 1).toInt(&portOk) : -1;
        const QHostAddress host(listen.left(colon) == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : listen.left(colon));
        if (!portOk || port < 0 || port > 65535 || host.isNull()) {
            fail(QStringLiteral("--listen must be HOST:PORT with an IP address, for example 127.0.0.1:0"));
            return 2;
        }
        return runSampleRecalls(host, quint16(port));
    }
    fail(QStringLiteral("unknown command %1").arg(command));
    usage();
    return 2;
}
