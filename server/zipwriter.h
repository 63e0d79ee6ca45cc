#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// Writes a ZIP archive front to back, each file whole as it is added, so an archive is sent while
// it is made. Files are deflated unless that would not make them smaller. Classic ZIP only: the
// archive stays under 4 GiB and 65535 files, and add() or finish() fails once it would not.
class ZipWriter {
public:
    // Takes the archive's next bytes; false stops the writing.
    using Out = std::function<bool(const QByteArray &bytes)>;

    // stamp: the modification time every file carries.
    explicit ZipWriter(Out out, const QDateTime &stamp = QDateTime::currentDateTime());

    // path: '/'-separated, relative, unique in the archive.
    bool add(const QString &path, const QByteArray &data);
    // Writes the central directory; nothing may be added after.
    bool finish();

    // Why the last add() or finish() failed; empty when out refused the bytes.
    QString error() const { return m_error; }
    quint64 size() const { return m_offset; }

    // The most a classic archive holds.
    static constexpr quint64 kMostBytes = 0xFFFFFFFFull;
    static constexpr int kMostFiles = 0xFFFF;

private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint32 packed = 0;
        quint32 size = 0;
        quint16 method = 0;
        quint32 offset = 0;
    };
    bool send(const QByteArray &bytes);
    bool fail(const QString &why);

    Out m_out;
    quint16 m_time = 0, m_date = 0;
    quint64 m_offset = 0;
    QList<Entry> m_entries;
    QSet<QByteArray> m_names;
    QString m_error;
    bool m_finished = false;
};

// The CRC-32 of ZIP and PNG.
quint32 zipCrc32(const QByteArray &data);
