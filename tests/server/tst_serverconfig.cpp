// The server's settings from its flags, the environment and the config file: which one wins,
// which file is read, and what the file may hold. Linked straight from the server's library.

#include "serverconfig.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using Settings = QHash<QString, QString>;
// Test columns carry their values by metatype, so this is what lets addColumn<Settings> and
// QFETCH(Settings, ...) pass a whole map. The macro has to stay at global scope and ahead of the
// first such use.
Q_DECLARE_METATYPE(Settings)

namespace {

// serve's and create-shop's options, as main() hands them over.
const QStringList kServe{QStringLiteral("data-dir"),    QStringLiteral("listen"),          QStringLiteral("database"),
                         QStringLiteral("vin-decoder"), QStringLiteral("recalls-url"),     QStringLiteral("recalls-timeout-ms"),
                         QStringLiteral("clock-file"),  QStringLiteral("tls-cert"),        QStringLiteral("tls-key"),
                         QStringLiteral("workers"),     QStringLiteral("max-connections"), QStringLiteral("idle-timeout")};
// Shares only data-dir and database with kServe. whichFile() relies on listen being absent here,
// and "config" is in neither list.
const QStringList kCreateShop{QStringLiteral("data-dir"), QStringLiteral("database"), QStringLiteral("name"),
                              QStringLiteral("admin-name"), QStringLiteral("admin-email")};

// Starts from an empty environment, not the system's, so a TAVREL_ variable set on the machine
// running the tests cannot change a result.
QProcessEnvironment environment(const Settings &variables)
{
    QProcessEnvironment env;
    // A variable with an empty value is still inserted, so a row can tell "set to nothing" from
    // "not set at all".
    for (auto it = variables.begin(); it != variables.end(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

// True only if the file opened and took the whole text. The QFile closes as it leaves scope, so
// the text is on disk before resolve() reads it. Without the Text flag, line ends are written as
// given on every platform.
bool write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

// Qt Test pairs each slot with the one of the same name plus _data and runs it once per row, so
// the two must be renamed together. environmentNames() has no table and runs once.
class TestServerConfig : public QObject {
    Q_OBJECT

private slots:
    void precedence_data();
    void precedence();
    void fileText_data();
    void fileText();
    void whichFile_data();
    void whichFile();
    void environmentNames();
};

// Rows for layer(). Flags, file and expected are keyed by option name, the environment by variable
// name. Each row must stream its values in the order and types of the columns.
void TestServerConfig::precedence_data()
{
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<Settings>("flags");
    QTest::addColumn<Settings>("env");
    QTest::addColumn<Settings>("file");
    QTest::addColumn<Settings>("expected");

    const Settings none;
    const Settings flagListen{{"listen", "10.0.0.1:1"}};
    const Settings envListen{{"TAVREL_LISTEN", "10.0.0.2:2"}};
    const Settings fileListen{{"listen", "10.0.0.3:3"}};
    QTest::newRow("flag alone") << kServe << flagListen << none << none << flagListen;
    // The result is keyed "listen", not TAVREL_LISTEN: layer() has to turn the variable back into
    // its option name.
    QTest::newRow("environment alone") << kServe << none << envListen << none << Settings{{"listen", "10.0.0.2:2"}};
    QTest::newRow("file alone") << kServe << none << none << fileListen << fileListen;
    QTest::newRow("flag over environment") << kServe << flagListen << envListen << none << flagListen;
    QTest::newRow("flag over file") << kServe << flagListen << none << fileListen << flagListen;
    QTest::newRow("environment over file") << kServe << none << envListen << fileListen << Settings{{"listen", "10.0.0.2:2"}};
    QTest::newRow("flag over both") << kServe << flagListen << envListen << fileListen << flagListen;
    QTest::newRow("empty environment variable counts as unset") << kServe << none << Settings{{"TAVREL_LISTEN", ""}} << fileListen
                                                                << fileListen;
    // Each setting falls to its own next source: the flag gives one, the others still fill in.
    QTest::newRow("settings mixed from all three")
        << kServe << Settings{{"workers", "3"}} << Settings{{"TAVREL_DATA_DIR", "/env/data"}, {"TAVREL_WORKERS", "9"}}
        << Settings{{"data-dir", "/file/data"}, {"database", "postgres://u:p#w@db/shop"}, {"workers", "12"}}
        << Settings{{"workers", "3"}, {"data-dir", "/env/data"}, {"database", "postgres://u:p#w@db/shop"}};
    // create-shop finds the service's data, but not serve's address or thread count.
    QTest::newRow("a command takes only the settings it knows")
        << kCreateShop << Settings{{"name", "Shop"}} << Settings{{"TAVREL_LISTEN", "0.0.0.0:1"}, {"TAVREL_DATABASE", "postgres://db/x"}}
        << Settings{{"data-dir", "/var/lib/tavrel-server"}, {"workers", "4"}}
        << Settings{{"name", "Shop"}, {"data-dir", "/var/lib/tavrel-server"}, {"database", "postgres://db/x"}};
    // Both options are in kServe, so the list of known names would let them through. The empty
    // result pins a separate rule about which options have a variable.
    QTest::newRow("test-only flags never come from the environment")
        << kServe << none << Settings{{"TAVREL_CLOCK_FILE", "/tmp/now"}, {"TAVREL_RECALLS_TIMEOUT_MS", "100"}} << none << none;
    // Three near misses: a longer name that begins like TAVREL_DATABASE, a prefixed name for an
    // option serve does not know, and a setting's name without the prefix.
    QTest::newRow("unrelated variables are ignored")
        << kServe << none << Settings{{"TAVREL_DATABASE_PASSWORD", "secret"}, {"TAVREL_NAME", "x"}, {"LISTEN", "1.2.3.4:5"}} << none << none;
}

void TestServerConfig::precedence()
{
    QFETCH(QStringList, known);
    QFETCH(Settings, flags);
    QFETCH(Settings, env);
    QFETCH(Settings, file);
    QFETCH(Settings, expected);
    // Whole maps are compared, so a setting that slips in fails the row just as a missing one
    // does.
    QCOMPARE(serverconfig::layer(flags, known, environment(env), file), expected);
}

void TestServerConfig::fileText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Settings>("expected");
    QTest::addColumn<QString>("error"); // empty: the text is accepted

    QTest::newRow("empty") << QByteArray() << Settings() << QString();
    QTest::newRow("comments, blank lines, spaces and CRLF")
        << QByteArray("# the shop's server\r\n\r\n  data-dir   =  /var/lib/tavrel-server  \r\n#listen = 0.0.0.0:8470\r\n")
        << Settings{{"data-dir", "/var/lib/tavrel-server"}} << QString();
    // Only the first '=' splits the line, and '#' opens a comment only at the start of one. The
    // password p#ss=w0rd and the trailing ?sslmode=require both survive.
    QTest::newRow("a value keeps its '#' and '='")
        << QByteArray("database = postgres://tavrel:p#ss=w0rd@db:5432/shop?sslmode=require\n")
        << Settings{{"database", "postgres://tavrel:p#ss=w0rd@db:5432/shop?sslmode=require"}} << QString();
    QTest::newRow("quoted value") << QByteArray("tls-cert = \"/etc/ssl/my shop.pem\"\n") << Settings{{"tls-cert", "/etc/ssl/my shop.pem"}}
                                  << QString();
    // A blank value is no error, but it leaves the name out of the map instead of storing an empty
    // string.
    QTest::newRow("blank value is not set") << QByteArray("database =\nlisten = 0.0.0.0:8470\n") << Settings{{"listen", "0.0.0.0:8470"}}
                                            << QString();
    QTest::newRow("unknown name") << QByteArray("data-dir = /d\nlisten-on = 1.2.3.4:5\n") << Settings()
                                  << QStringLiteral("line 2: unknown setting \"listen-on\"");
    QTest::newRow("command option is no setting") << QByteArray("admin-email = a@b.c\n") << Settings()
                                                  << QStringLiteral("line 1: unknown setting \"admin-email\"");
    // Neither 4 nor 8 wins; the error points at the second occurrence.
    QTest::newRow("name given twice") << QByteArray("workers = 4\nworkers = 8\n") << Settings()
                                      << QStringLiteral("line 2: workers is set twice");
    // A stray address with its password must not reach the log through the error.
    QTest::newRow("line without '='") << QByteArray("postgres://tavrel:hunter22@db/shop\n") << Settings()
                                      << QStringLiteral("line 1: expected NAME = VALUE");
    QTest::newRow("unknown name that is not a name") << QByteArray("postgres://tavrel:hun=ter22@db/shop\n") << Settings()
                                                     << QStringLiteral("line 1: unknown setting");
}

void TestServerConfig::fileText()
{
    QFETCH(QByteArray, text);
    QFETCH(Settings, expected);
    QFETCH(QString, error);
    QString why;
    const auto parsed = serverconfig::parse(text, &why);
    // Compared on accepted rows too, where parse() must leave the message empty.
    QCOMPARE(why, error);
    QCOMPARE(parsed.has_value(), error.isEmpty());
    if (parsed)
        QCOMPARE(*parsed, expected);
}

void TestServerConfig::whichFile_data()
{
    QTest::addColumn<QString>("flagFile");    // the --config flag; names below are files in a temporary folder
    QTest::addColumn<QString>("envFile");     // TAVREL_CONFIG
    QTest::addColumn<QString>("defaultFile"); // what the package would install
    QTest::addColumn<QString>("dataDir");     // the data-dir that results; empty: none
    QTest::addColumn<QString>("error");       // the start of the error; empty: none

    // a.conf says data-dir=/a, b.conf /b, c.conf /c; bad.conf does not parse; gone.conf does not exist.
    QTest::newRow("the default file") << "" << "" << "c.conf" << "/c" << "";
    // A missing default file is no error, unlike a missing file that was named.
    QTest::newRow("no default file: nothing") << "" << "" << "gone.conf" << "" << "";
    QTest::newRow("TAVREL_CONFIG over the default") << "" << "b.conf" << "c.conf" << "/b" << "";
    QTest::newRow("--config over TAVREL_CONFIG") << "a.conf" << "b.conf" << "c.conf" << "/a" << "";
    // The named file's absence is not papered over by falling back to c.conf, which does exist.
    QTest::newRow("a named file must exist") << "" << "gone.conf" << "c.conf" << "" << "cannot read the config file";
    QTest::newRow("a file that does not parse") << "bad.conf" << "" << "" << "" << "bad.conf: line 1";
    // The default may be missing, but if it is there it has to parse.
    QTest::newRow("a default that does not parse") << "" << "" << "bad.conf" << "" << "bad.conf: line 1";
}

void TestServerConfig::whichFile()
{
    QFETCH(QString, flagFile);
    QFETCH(QString, envFile);
    QFETCH(QString, defaultFile);
    QFETCH(QString, dataDir);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(write(dir.filePath("a.conf"), "data-dir = /a\n"));
    QVERIFY(write(dir.filePath("b.conf"), "data-dir = /b\n"));
    QVERIFY(write(dir.filePath("c.conf"), "data-dir = /c\nlisten = 0.0.0.0:8470\n"));
    QVERIFY(write(dir.filePath("bad.conf"), "data_dir = /d\n"));
    // An empty name stays empty, because filePath("") would yield a path to the folder itself and
    // no longer mean "not given".
    const auto at = [&](const QString &name) { return name.isEmpty() ? QString() : dir.filePath(name); };

    Settings flags{{"name", "Shop"}};
    if (!flagFile.isEmpty())
        flags.insert("config", at(flagFile));
    QString why;
    // With no envFile the variable is left out altogether, not set to an empty string.
    const auto resolved = serverconfig::resolve(flags, kCreateShop, environment(envFile.isEmpty() ? Settings() : Settings{{"TAVREL_CONFIG", at(envFile)}}),
                                                at(defaultFile), &why);
    if (!error.isEmpty()) {
        QVERIFY(!resolved);
        // The folder's name changes from run to run, so only a part of the message can be matched.
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    // Stops the row here with the reason, before *resolved is read below.
    QVERIFY2(resolved, qPrintable(why));
    Settings expected{{"name", "Shop"}};
    if (!dataDir.isEmpty())
        expected.insert("data-dir", dataDir);
    // "config" is consumed, and c.conf's listen is no create-shop option.
    QCOMPARE(*resolved, expected);
}

void TestServerConfig::environmentNames()
{
    // Every setting has a variable of its own, and those the usage text names are spelled so.
    QSet<QString> names;
    for (const QString &setting : serverconfig::settings())
        names.insert(serverconfig::environmentName(setting));
    // The set drops duplicates, so two settings sharing one variable would make it smaller than
    // the list.
    QCOMPARE(names.size(), serverconfig::settings().size());
    for (const char *name : {"TAVREL_LISTEN", "TAVREL_DATA_DIR", "TAVREL_DATABASE", "TAVREL_WORKERS", "TAVREL_MAX_CONNECTIONS",
                             "TAVREL_IDLE_TIMEOUT", "TAVREL_TLS_CERT", "TAVREL_TLS_KEY", "TAVREL_VIN_DECODER", "TAVREL_RECALLS_URL"})
        QVERIFY2(names.contains(QString::fromLatin1(name)), name);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include follows
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestServerConfig)
#include "tst_serverconfig.moc"
