/*
 * Looks for three independent signs of a screenshot: an extended attribute, the start of the file
 * name, and the software named in a PNG text chunk. isScreenshot() stops at the first sign found
 * and leaves the chunk walk, which has to open and read the file, for last. A file that cannot be
 * opened or parsed simply lacks that sign; no error is reported.
 */
#include "platform/Screenshots.h"

#include "platform/PngChunks.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QStringList>

#include <sys/xattr.h>

namespace Screenshots {

namespace {

// PNG text chunks come before the image data; nobody writes megabytes of them.
constexpr qint64 headerReadLimit = 1 << 20;
// A longer text chunk is passed over without loading its data, and the walk goes on.
constexpr qint64 textChunkLimit = 64 * 1024;

bool namesScreenshotTool(const QString& software)
{
    static const QStringList tools = {
        QStringLiteral("gnome-screenshot"),
        QStringLiteral("gnome shell"),
        QStringLiteral("spectacle"),
        QStringLiteral("flameshot"),
        QStringLiteral("ksnip"),
        QStringLiteral("xfce4-screenshooter"),
        QStringLiteral("shutter"),
        QStringLiteral("sharex"),
        QStringLiteral("greenshot"),
    };
    // Lowered to match the list, whose entries must therefore be lower case.
    const QString text = software.trimmed().toLower();
    for (const QString& tool : tools) {
        if (text.contains(tool))
            return true;
    }
    // grim is too short a word to look for inside other names.
    return text == QLatin1String("grim") || text.startsWith(QLatin1String("grim "));
}

} // namespace

bool hasScreenCaptureAttribute(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // With no buffer and size 0 the call only reports the value's length, so an empty value counts
    // as set too; what it says is not looked at.
    return ::getxattr(encoded.constData(), "user.com.apple.metadata:kMDItemIsScreenCapture", nullptr, 0) >= 0;
}

bool hasScreenshotSoftwareTag(const QString& path)
{
    QFile file;
    if (!RegularFile::openForReading(file, path))
        return false;
    PngChunks chunks(file);
    while (const auto chunk = chunks.next()) {
        if (chunk->offset >= headerReadLimit || chunk->type == "IDAT" || chunk->type == "IEND")
            return false;
        if ((chunk->type == "tEXt" || chunk->type == "iTXt") && chunk->length <= textChunkLimit) {
            const QByteArray data = chunks.data(*chunk);
            // Fewer bytes than the chunk announces means a cut-off file or a failed read.
            if (data.size() != chunk->length)
                return false;
            const qsizetype nul = data.indexOf('\0');
            // No NUL gives -1 and an empty keyword 0, and both are passed over. The first
            // "Software" chunk read decides; later ones are not consulted.
            if (nul > 0 && data.left(nul) == "Software") {
                QString value;
                if (chunk->type == "tEXt") {
                    value = QString::fromLatin1(data.mid(nul + 1));
                } else {
                    // iTXt: keyword, compression flag and method, language, translated keyword, text.
                    if (nul + 2 >= data.size() || data.at(nul + 1) != 0)
                        return false; // compressed text: not worth inflating for this
                    // For "Software" the NUL is at 8, the flag at 9, the method at 10, and the
                    // language starts at 11. With language and translated keyword both empty,
                    // their NULs are at 11 and 12 and the text starts at 13.
                    const qsizetype language = data.indexOf('\0', nul + 3);
                    const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
                    if (translated < 0)
                        return false;
                    value = QString::fromUtf8(data.mid(translated + 1));
                }
                return namesScreenshotTool(value);
            }
        }
    }
    return false;
}

bool hasScreenshotName(const QString& fileName)
{
    static const QStringList prefixes = {
        QStringLiteral("Screenshot"),
        QStringLiteral("Screen Shot"),
        QStringLiteral("Bildschirmfoto"),
        QStringLiteral("Capture d’écran"),
        QStringLiteral("Capture d'écran"),
        QStringLiteral("Schermafbeelding"),
        QStringLiteral("Captura de pantalla"),
        QStringLiteral("Снимок экрана"),
    };
    // Composed first, since a name may hold "é" as "e" plus a combining accent, which would not
    // match the one-character form.
    const QString name = fileName.normalized(QString::NormalizationForm_C);
    for (const QString& prefix : prefixes) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isScreenshot(const QString& path)
{
    // Without a slash this is -1, and mid(0) below takes the whole path as the name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return hasScreenCaptureAttribute(path) || hasScreenshotName(path.mid(slash + 1)) || hasScreenshotSoftwareTag(path);
}

} // namespace Screenshots
