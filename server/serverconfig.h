#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// The server's settings from three places, the first that has one winning: the command's own
// flags, the environment (TAVREL_DATA_DIR for --data-dir), the config file. A packaged server
// runs with no flags at all, and `create-shop` run by hand finds the service's data the same way.
namespace serverconfig {

// Where the package puts the config file.
inline const QString kDefaultFile = QStringLiteral("/etc/tavrel-server/server.conf");

// The settings that may come from the environment or the file: serve's flags (without the
// ones only tests use). Each command takes those it knows.
const QStringList &settings();

// "data-dir" -> "TAVREL_DATA_DIR".
QString environmentName(const QString &setting);

// Reads "name = value" lines, name being a flag without its dashes. A line starting with '#'
// is a comment; a '#' later in a line is part of the value (database passwords may hold one).
// Blank values count as not set. Unknown names, lines without '=' and a name given twice
// are errors, so a typing mistake does not go unnoticed.
std::optional<QHash<QString, QString>> parse(const QByteArray &text, QString *error);

// The command's options: its flags, and for each setting it knows and was not given, the
// environment's value, else the file's. An empty environment variable counts as not set.
QHash<QString, QString> layer(const QHash<QString, QString> &flags, const QStringList &known,
                              const QProcessEnvironment &environment, const QHash<QString, QString> &file);

// All of it: the file named by the "config" flag, else by TAVREL_CONFIG, else defaultFile if it
// exists, read and layered under the flags and the environment. A file named but missing, or
// one that exists but cannot be read or parsed, is an error.
std::optional<QHash<QString, QString>> resolve(QHash<QString, QString> flags, const QStringList &known,
                                               const QProcessEnvironment &environment, const QString &defaultFile,
                                               QString *error);

} // namespace serverconfig
