#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: said and aborted on, so that libFuzzer keeps the
// input and a replay fails, in release builds too (Q_ASSERT is compiled out there).
#define FUZZ_CHECK(condition, what)                                                              \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition);      \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return size ? QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)) : QByteArray();
}

// Count of Unicode code points, read on its own terms, to check length limits against.
inline qsizetype codePoints(const QString &s)
{
    return s.toUcs4().size();
}

} // namespace fuzz
