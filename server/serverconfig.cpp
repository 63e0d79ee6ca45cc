#include "serverconfig.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace serverconfig {

const QStringList &settings()
{
    static const QStringList names{QStringLiteral("data-dir"),    QStringLiteral("listen"),   QStringLiteral("database"),
                                   QStringLiteral("vin-decoder"), QStringLiteral("recalls-url"),
                                   QStringLiteral("tls-cert"),    QStringLiteral("tls-key"),  QStringLiteral("workers"),
                                   QStringLiteral("max-connections"), QStringLiteral("idle-timeout")};
    return names;
}

QString environmentName(const QString &setting)
{
    return QStringLiteral("TAVREL_") + QString(setting).replace(QLatin1Char('-'), QLatin1Char('_')).toUpper();
}

std::optional<QHash<QString, QString>> parse(const QByteArray &text, QString *error)
{
    QHash<QString, QString> out;
    QSet<QString> seen;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq).trimmed();
        // Values are never shown: a database address may carry a password.
        if (eq < 0) {
            *error = QStringLiteral("line %1: expected NAME = VALUE").arg(i + 1);
            return std::nullopt;
        }
        if (!settings().contains(name)) {
            // A name is shown only when it looks like one, never a stray piece of an address.
            static const QRegularExpression plainName(QStringLiteral("^[a-z][a-z0-9-]{0,39}$"));
            *error = plainName.match(name).hasMatch() ? QStringLiteral("line %1: unknown setting \"%2\"").arg(i + 1).arg(name)
                                                      : QStringLiteral("line %1: unknown setting").arg(i + 1);
            return std::nullopt;
        }
        if (seen.contains(name)) {
            *error = QStringLiteral("line %1: %2 is set twice").arg(i + 1).arg(name);
            return std::nullopt;
        }
        seen.insert(name);
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (!value.isEmpty())
            out.insert(name, value);
    }
    return out;
}

QHash<QString, QString> layer(const QHash<QString, QString> &flags, const QStringList &known,
                              const QProcessEnvironment &environment, const QHash<QString, QString> &file)
{
    QHash<QString, QString> out = flags;
    for (const QString &name : settings()) {
        if (!known.contains(name) || out.contains(name))
            continue;
        const QString fromEnvironment = environment.value(environmentName(name));
        if (!fromEnvironment.isEmpty())
            out.insert(name, fromEnvironment);
        else if (file.contains(name))
            out.insert(name, file.value(name));
    }
    return out;
}

std::optional<QHash<QString, QString>> resolve(QHash<QString, QString> flags, const QStringList &known,
                                               const QProcessEnvironment &environment, const QString &defaultFile,
                                               QString *error)
{
    QString path = flags.take(QStringLiteral("config"));
    if (path.isEmpty())
        path = environment.value(QStringLiteral("TAVREL_CONFIG"));
    // Only the default may be missing: a server without the package has no file at all.
    if (path.isEmpty() && QFileInfo::exists(defaultFile))
        path = defaultFile;
    QHash<QString, QString> file;
    if (!path.isEmpty()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the config file %1: %2").arg(path, f.errorString());
            return std::nullopt;
        }
        QString why;
        const auto parsed = parse(f.readAll(), &why);
        if (!parsed) {
            *error = QStringLiteral("%1: %2").arg(path, why);
            return std::nullopt;
        }
        file = *parsed;
    }
    return layer(flags, known, environment, file);
}

} // namespace serverconfig
