/*
 * Builds each ZIP record in memory and pushes it through the caller's output function, keeping
 * only the directory details of the files already sent. Adding a file checks its name and the size
 * limits, takes its CRC, picks stored or deflated, then sends a local header and the body.
 * Finishing turns the kept entries into the central directory and closes it with the end record.
 * The running offset counts the bytes the output accepted and becomes the positions in the
 * directory, so every byte has to go out through send().
 */
#include "zipwriter.h"

#include <zlib.h>

#include <optional>

namespace {

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint16 kStored = 0, kDeflated = 8;
constexpr quint16 kVersionNeeded = 20; // deflate
// The high byte names Unix as the maker, which tells unpackers to read the upper half of the
// external attributes as a file mode.
constexpr quint16 kMadeByUnix = (3 << 8) | 20;
constexpr quint16 kUtf8Names = 1 << 11;
// A plain file readable by all (rw-r--r--), so archives unpack with sane permissions on Unix.
constexpr quint32 kUnixFileMode = 0100644u << 16;

// Low byte first whatever the host's byte order, as ZIP wants: 0x4b50 goes out as 50 4b, the
// letters PK.
void put16(QByteArray &out, quint16 v)
{
    out += char(v & 0xff);
    out += char(v >> 8);
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

// Raw deflate (no zlib header), as ZIP stores it; empty when zlib fails.
std::optional<QByteArray> deflated(const QByteArray &data)
{
    z_stream zs{};
    // Negative window bits are what makes zlib leave out its own header and checksum.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound() gives the worst-case size, so one Z_FINISH call can take the whole input
    // without an output loop.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int r = deflate(&zs, Z_FINISH);
    const qsizetype written = qsizetype(zs.total_out);
    // Runs before the result is judged, so zlib's state is freed on failure too.
    deflateEnd(&zs);
    if (r != Z_STREAM_END)
        return std::nullopt;
    out.truncate(written);
    return out;
}

} // namespace

quint32 zipCrc32(const QByteArray &data)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB - 1 bytes a call.
    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype n = qMin<qsizetype>(data.size() - at, 1 << 30);
        // Each call continues from the last CRC, so the pieces give the same value as one pass;
        // 2.5 GiB takes three calls.
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data.constData() + at), uInt(n));
        at += n;
    }
    return quint32(crc);
}

ZipWriter::ZipWriter(Out out, const QDateTime &stamp) : m_out(std::move(out))
{
    // MS-DOS time: two-second steps, years from 1980.
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    const int year = qBound(1980, d.year(), 2107);
    // The year has seven bits, hence the bound of 1980 + 127. 2025-03-05 packs as 45 << 9 | 3 << 5
    // | 5 = 23141.
    m_date = quint16(((year - 1980) << 9) | (d.month() << 5) | d.day());
    m_time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

bool ZipWriter::fail(const QString &why)
{
    m_error = why;
    return false;
}

bool ZipWriter::send(const QByteArray &bytes)
{
    // A refusal leaves m_error as the caller cleared it, which is how error() tells it from a
    // failed check.
    if (!m_out(bytes))
        return false;
    m_offset += quint64(bytes.size());
    return true;
}

bool ZipWriter::add(const QString &path, const QByteArray &data)
{
    m_error.clear();
    if (m_finished)
        return fail(QStringLiteral("The archive is already finished."));
    const QByteArray name = path.toUtf8();
    // The length field is 16 bits and counts UTF-8 bytes, so the encoded name is measured, not the
    // characters.
    if (name.isEmpty() || name.size() > 0xFFFF || name.startsWith('/') || name.contains('\\'))
        return fail(QStringLiteral("\"%1\" is not a file name an archive holds.").arg(path));
    if (m_names.contains(name))
        return fail(QStringLiteral("The archive already holds \"%1\".").arg(path));
    if (m_entries.size() >= kMostFiles)
        return fail(QStringLiteral("The archive would hold more than %1 files.").arg(kMostFiles));
    if (quint64(data.size()) >= kMostBytes)
        return fail(QStringLiteral("\"%1\" is larger than 4 GiB.").arg(path));

    Entry e;
    e.name = name;
    e.crc = zipCrc32(data);
    e.size = quint32(data.size());
    // zlib counts in 32 bits: a file of a gigabyte or more is stored as it is.
    constexpr qsizetype kMostDeflated = qsizetype(1) << 30;
    // No packed data means empty, too large or a zlib failure; all three fall back to storing.
    std::optional<QByteArray> packed = data.isEmpty() || data.size() >= kMostDeflated ? std::nullopt : deflated(data);
    // Photos and other packed formats come out no smaller: they are stored as they are.
    const bool deflate = packed && packed->size() < data.size();
    e.method = deflate ? kDeflated : kStored;
    const QByteArray &body = deflate ? *packed : data;
    e.packed = quint32(body.size());

    QByteArray head;
    // The fixed part of a local header is 30 bytes.
    head.reserve(30 + name.size());
    put32(head, kLocalHeader);
    put16(head, kVersionNeeded);
    put16(head, kUtf8Names);
    put16(head, e.method);
    put16(head, m_time);
    put16(head, m_date);
    put32(head, e.crc);
    put32(head, e.packed);
    put32(head, e.size);
    put16(head, quint16(name.size()));
    put16(head, 0);
    head += name;
    // Offsets in the directory are 32 bits; the directory itself comes after this file.
    if (m_offset + quint64(head.size()) + quint64(body.size()) > kMostBytes)
        return fail(QStringLiteral("The archive would be larger than 4 GiB."));
    // Taken before send() moves m_offset, since the directory must point at the header's first
    // byte.
    e.offset = quint32(m_offset);
    if (!send(head) || !send(body))
        return false;
    // Recorded only after header and body were both accepted, so the directory lists no refused
    // file.
    m_entries.append(e);
    m_names.insert(name);
    return true;
}

bool ZipWriter::finish()
{
    m_error.clear();
    if (m_finished)
        return fail(QStringLiteral("The archive is already finished."));
    QByteArray dir;
    for (const Entry &e : std::as_const(m_entries)) {
        put32(dir, kCentralHeader);
        put16(dir, kMadeByUnix);
        put16(dir, kVersionNeeded);
        put16(dir, kUtf8Names);
        put16(dir, e.method);
        put16(dir, m_time);
        put16(dir, m_date);
        put32(dir, e.crc);
        put32(dir, e.packed);
        put32(dir, e.size);
        put16(dir, quint16(e.name.size()));
        put16(dir, 0); // extra field
        put16(dir, 0); // comment
        put16(dir, 0); // disk
        put16(dir, 0); // internal attributes
        put32(dir, kUnixFileMode);
        put32(dir, e.offset);
        dir += e.name;
    }
    const quint64 dirStart = m_offset;
    const quint64 dirSize = quint64(dir.size());
    // The end record adds 22 bytes.
    if (dirStart + dirSize + 22 > kMostBytes)
        return fail(QStringLiteral("The archive would be larger than 4 GiB."));
    put32(dir, kEndOfDirectory);
    put16(dir, 0); // this disk
    put16(dir, 0); // the directory's disk
    // Entries on this disk, then in total; add() keeps the count within 16 bits.
    put16(dir, quint16(m_entries.size()));
    put16(dir, quint16(m_entries.size()));
    put32(dir, quint32(dirSize));
    put32(dir, quint32(dirStart));
    put16(dir, 0); // comment
    // Set before sending, so a refused directory also closes the archive to further calls.
    m_finished = true;
    return send(dir);
}
