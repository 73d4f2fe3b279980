#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a private home, a Qt application, and the way a failed
// check is reported.
namespace Fuzz {

// Points HOME and the XDG folders into a temporary folder of this process (so that no
// target ever reads or writes the real home), silences the program's logging (set
// CUBBYHOLD_FUZZ_LOG=1 to see it) and makes the offscreen QGuiApplication. Call it from
// LLVMFuzzerInitialize.
void initialize(int* argc, char*** argv);

// The private temporary folder of this process.
QString workDirectory();

// Writes `bytes` to `name` in the work folder, replacing what was there, and returns its
// path. Aborts when the file cannot be written: that is no finding of the target.
QString writeFile(const QString& name, const QByteArray& bytes);

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Reports a broken property of the reader (what was written does not read back the same,
// say) with the two sides, and aborts so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const QString& expected = QString(), const QString& actual = QString());

// Checks a property; fails with `what` when it does not hold.
inline void check(bool holds, const char* what, const QString& expected = QString(), const QString& actual = QString())
{
    if (!holds)
        fail(what, expected, actual);
}

} // namespace Fuzz
