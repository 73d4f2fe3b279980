/*
 * Turns a file path into a small picture of its content, or into the PNG bytes of one.
 * contentThumbnailImage drives the work: every source it tries answers with an empty optional when
 * it fails, and control then falls through to the next, from the cache to decoding here to an
 * outside program. The file itself is opened only after the cache has missed and something is
 * known that could draw it. All content pixels come from PictureReader, and encodePng is the one
 * way from pixels to bytes. Nothing is remembered between calls. Icons are a separate path,
 * iconNames followed by renderIcon, which the caller chooses.
 */
#include "platform/Thumbnails.h"

#include "platform/PictureReader.h"
#include "platform/PngChunks.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Thumbnails {

namespace {

std::optional<QByteArray> encodePng(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A middle compression level: half the encoding time of the default for about 8 %
    // more bytes, which matters when a first refresh makes thousands of thumbnails.
    if (!image.save(&buffer, "PNG", 50))
        return std::nullopt;
    png.squeeze(); // these bytes are what the picture cache keeps
    return png;
}

std::optional<QByteArray> encodeReduced(const std::optional<PictureReader::Picture>& picture)
{
    if (!picture)
        return std::nullopt;
    return encodePng(picture->image);
}

// Folds "no picture" and "a picture with a null image" into one empty result, so that callers can
// simply test the optional and go on to their next source. The parameter is taken by value because
// the image is moved out of it; returning a member would otherwise copy.
std::optional<QImage> imageOf(std::optional<PictureReader::Picture> picture)
{
    if (!picture || picture->image.isNull())
        return std::nullopt;
    return std::move(picture->image);
}

std::optional<qint64> modificationSeconds(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec);
}

// The text chunks of a PNG before its image data (Qt's reader folds keys that hold a
// colon, such as "Thumb::MTime", so they are read here).
QHash<QByteArray, QByteArray> pngTexts(const QByteArray& bytes)
{
    QHash<QByteArray, QByteArray> texts;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PngChunks chunks(buffer);
    while (const auto chunk = chunks.next()) {
        // Image data can be large and nothing wanted here comes after it, so the walk ends at the
        // first IDAT.
        if (chunk->type == "IDAT" || chunk->type == "IEND")
            break;
        if (chunk->type == "tEXt") {
            const QByteArray data = chunks.data(*chunk);
            // A tEXt chunk is a key, a zero byte and the value. A chunk with no zero byte gives -1
            // and one with an empty key gives 0; both are skipped. A key that occurs twice keeps
            // its last value.
            const qsizetype nul = data.indexOf('\0');
            if (nul > 0)
                texts.insert(data.left(nul), data.mid(nul + 1));
        }
    }
    return texts;
}

// The freedesktop thumbnail cache: <md5 of the URI>.png in a folder per size, valid
// while its Thumb::MTime equals the file's modification time.
std::optional<QImage> fromFreedesktopCache(const QString& path, int pixelSide, const Options& options)
{
    const auto modified = modificationSeconds(path);
    if (!modified)
        return std::nullopt;
    const QString cache = options.freedesktopCache.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails")
        : options.freedesktopCache;
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    // Kept in ascending order, so that the smallest sufficient size is read first. For a pixelSide
    // of 200, "normal" is skipped and "large" is tried, then the two bigger ones; above 1024 every
    // folder is skipped and the cache gives nothing.
    static const std::pair<const char*, int> sizes[]
        = { { "normal", 128 }, { "large", 256 }, { "x-large", 512 }, { "xx-large", 1024 } };
    for (const auto& [folder, side] : sizes) {
        if (side < pixelSide)
            continue;
        const auto read
            = RegularFile::read(cache + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + name,
                options.maxOutputBytes);
        if (!read)
            continue;
        const QByteArray& bytes = *read;
        const auto texts = pngTexts(bytes);
        bool ok = false;
        // A missing or non-numeric time leaves ok false and the entry is refused, since nothing
        // then shows that it belongs to the present content. A missing URI is tolerated, but one
        // that names another file is not.
        const qint64 thumbTime = texts.value("Thumb::MTime").toLongLong(&ok);
        const QByteArray thumbUri = texts.value("Thumb::URI");
        if (!ok || thumbTime != *modified || (!thumbUri.isEmpty() && thumbUri != uri))
            continue;
        // An entry that passes the checks but cannot be decoded does not end the search; the next
        // larger folder is still tried. pixelSide goes along because the stored picture may be
        // larger than what was asked for.
        if (auto image = imageOf(PictureReader::readBytes(bytes, pixelSide, options.allocationLimitMB)))
            return image;
    }
    return std::nullopt;
}

std::optional<QImage> decodedInProcess(QFile& file, int pixelSide, const Options& options)
{
    if (!file.seek(0))
        return std::nullopt;
    return imageOf(PictureReader::read(file, pixelSide, options.allocationLimitMB));
}

// One entry file as read, with exec still unsplit and its field codes unfilled. readThumbnailer
// returns it only with a command and at least one MIME type, while tryExec may be empty, which
// means there is no such check.
struct Thumbnailer {
    QString tryExec;
    QString exec;
    QStringList mimeTypes;
};

std::optional<Thumbnailer> readThumbnailer(const QString& file)
{
    const auto text = RegularFile::read(file, 64 * 1024);
    if (!text)
        return std::nullopt;
    Thumbnailer entry;
    bool inGroup = false;
    for (const QByteArray& rawLine : text->split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header sets this anew, so keys of other groups are ignored even when they
            // have the same names.
            inGroup = line == QLatin1String("[Thumbnailer Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" and one with an empty key. Only the first "=" separates:
        // "Exec=tool --size=%s" gives the value "tool --size=%s".
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("TryExec"))
            entry.tryExec = value;
        else if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("MimeType"))
            entry.mimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    if (entry.exec.isEmpty() || entry.mimeTypes.isEmpty())
        return std::nullopt;
    return entry;
}

// Returns an empty string when there is nothing to run. A name with a slash must be an absolute
// path to an executable file, so "bin/tool" is refused rather than resolved against the current
// directory; a bare name is looked up in PATH.
QString findProgram(const QString& program)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isExecutable() && info.isFile() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// Runs one thumbnailer and reads back the file it wrote. The output lives in a temporary folder
// that is removed when this function returns, so the picture has to be decoded before then.
std::optional<QImage> runThumbnailer(
    const Thumbnailer& thumbnailer, const QString& path, int pixelSide, const Options& options)
{
    if (!thumbnailer.tryExec.isEmpty() && findProgram(thumbnailer.tryExec).isEmpty())
        return std::nullopt;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return std::nullopt;
    const QString output = scratch.filePath(QStringLiteral("thumbnail.png"));
    auto words = expandExec(thumbnailer.exec, path, output, pixelSide);
    if (!words)
        return std::nullopt;
    // takeFirst leaves only the arguments in words. It needs a non-empty list, which expandExec
    // guarantees whenever it returns one.
    const QString program = findProgram(words->takeFirst());
    if (program.isEmpty())
        return std::nullopt;

    QProcess process;
    process.setProgram(program);
    process.setArguments(*words);
    process.setWorkingDirectory(scratch.path());
    // With null devices the program cannot wait for input, and its messages need no pipe that
    // somebody would have to drain.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Copied to a plain number beforehand, because the modifier runs in the child between fork and
    // exec, where little more than direct system calls may be used.
    const rlim_t outputLimit = rlim_t(options.maxOutputBytes);
    process.setChildProcessModifier([outputLimit] {
        // Its own process group, so that a timeout ends whatever it started; and no
        // file it writes may grow beyond the output limit (the kernel stops it).
        ::setpgid(0, 0);
        // Soft and hard limit are equal, so an ordinary program cannot raise the limit again.
        // SIGXFSZ is set back to its default because an ignored signal stays ignored across exec,
        // and an oversized write would then only fail instead of ending the program.
        const rlimit limit { outputLimit, outputLimit };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    // One deadline covers starting and running together: if the start takes 300 ms of 10000, about
    // 9700 ms remain for the run. The waits below ask for at least 1 ms, which also keeps out
    // negative values, since QProcess reads -1 as no limit.
    QDeadlineTimer deadline(options.timeLimit);
    process.start();
    if (!process.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime()))))
        return std::nullopt;
    // Fetched while the process runs, since QProcess reports 0 once it has ended.
    const qint64 pid = process.processId();
    if (!process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())))) {
        // A negative number addresses the whole process group. The test matters because kill with
        // 0 would signal the group of this program itself. The short wait afterwards lets QProcess
        // collect the ended child.
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // A zero exit code alone is not enough: the program may have written nothing, or more than the
    // limit, and both count as failure.
    const auto result = RegularFile::read(output, options.maxOutputBytes);
    if (!result || result->isEmpty())
        return std::nullopt;
    return imageOf(PictureReader::readBytes(*result, pixelSide, options.allocationLimitMB));
}

// The thumbnailers whose MIME types the type matches, in the order of their folders and names.
QList<Thumbnailer> thumbnailersFor(const QMimeType& type, const Options& options)
{
    QStringList directories = options.thumbnailerDirectories;
    if (directories.isEmpty())
        directories = QStandardPaths::locateAll(
            QStandardPaths::GenericDataLocation, QStringLiteral("thumbnailers"), QStandardPaths::LocateDirectory);
    QList<Thumbnailer> found;
    for (const QString& directory : std::as_const(directories)) {
        const QStringList entries
            = QDir(directory).entryList({ QStringLiteral("*.thumbnailer") }, QDir::Files, QDir::Name);
        for (const QString& entry : entries) {
            const auto thumbnailer = readThumbnailer(directory + QLatin1Char('/') + entry);
            // inherits also accepts aliases and parent types, so an entry for text/plain takes a
            // file whose type derives from it. An entry that matches through several names is
            // still added once.
            if (thumbnailer
                && std::any_of(thumbnailer->mimeTypes.cbegin(), thumbnailer->mimeTypes.cend(),
                    [&](const QString& name) { return type.inherits(name); }))
                found.append(*thumbnailer);
        }
    }
    return found;
}

} // namespace

QMimeType typeByName(const QString& path)
{
    // By the name alone: finding the type from the contents would open every file asked
    // about, which on a folder kept in the cloud downloads it.
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

std::optional<QImage> contentThumbnailImage(const QString& path, int pixelSide, const Options& options)
{
    const QMimeType type = typeByName(path);
    const bool isPicture = type.name().startsWith(QLatin1String("image/"));
    // Stands before the cache lookup, so with picturesOnly a document gets no thumbnail even if
    // the cache holds one.
    if (!isPicture && options.picturesOnly)
        return std::nullopt;
    if (auto image = fromFreedesktopCache(path, pixelSide, options))
        return image;
    const QList<Thumbnailer> thumbnailers = thumbnailersFor(type, options);
    // Nothing can draw it: the file is not opened at all.
    if (!isPicture && thumbnailers.isEmpty())
        return std::nullopt;
    // Only a regular file, checked on what was opened: a pipe or a device under a
    // picture's name would leave a decoder or a thumbnailer waiting for ever.
    QFile file;
    if (!RegularFile::openForReading(file, path))
        return std::nullopt;
    if (isPicture) {
        // A picture that cannot be decoded here is not given up: a thumbnailer for its type may
        // still know the format.
        if (auto image = decodedInProcess(file, pixelSide, options))
            return image;
    }
    // The thumbnailers are given the path and open the file themselves, so this handle is no
    // longer needed.
    file.close();
    for (const Thumbnailer& thumbnailer : thumbnailers) {
        if (auto image = runThumbnailer(thumbnailer, path, pixelSide, options))
            return image;
    }
    return std::nullopt;
}

std::optional<QByteArray> contentThumbnail(const QString& path, int pixelSide, const Options& options)
{
    const auto image = contentThumbnailImage(path, pixelSide, options);
    return image ? encodePng(*image) : std::nullopt;
}

QStringList iconNames(const QString& path)
{
    const QMimeType type = typeByName(path);
    QStringList names = { type.iconName(), type.genericIconName() };
    // Empty names are dropped and a repeated name keeps its first place, so the order from
    // specific to generic survives and renderIcon does not look up the same name twice.
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

std::optional<QByteArray> renderIcon(const QStringList& iconNames, int pixelSide)
{
    // The first icon that yields a pixmap decides. QIcon may return a pixmap smaller than asked
    // for, but it does not enlarge one, so pixelSide is an upper bound here.
    for (const QString& name : iconNames) {
        const QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            continue;
        const QPixmap pixmap = icon.pixmap(QSize(pixelSide, pixelSide));
        if (pixmap.isNull())
            continue;
        return encodePng(pixmap.toImage());
    }
    return std::nullopt;
}

std::optional<QByteArray> scaledPng(const QByteArray& bytes, int pixelSide, int allocationLimitMB)
{
    return encodeReduced(PictureReader::readBytes(bytes, pixelSide, allocationLimitMB));
}

std::optional<QByteArray> scaledPngOfFile(const QString& path, int pixelSide, int allocationLimitMB)
{
    return encodeReduced(PictureReader::readFile(path, pixelSide, allocationLimitMB));
}

// Splits first and fills in afterwards, so a path with spaces stays one argument. With size 256
// and input "/tmp/a b.png", the line "tool -s %s %i" gives the four words "tool", "-s", "256" and
// "/tmp/a b.png".
std::optional<QStringList> expandExec(
    const QString& exec, const QString& inputPath, const QString& outputPath, int size)
{
    // Split into words as the desktop-entry rules do: spaces separate, double quotes
    // group, and a backslash inside quotes escapes the next character.
    QStringList words;
    QString word;
    bool inQuotes = false;
    // Tells an empty quoted word from no word at all: "" in the line adds an empty argument, while
    // two spaces in a row add nothing.
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            // Quotes may begin in the middle of a word and do not end it, so a"b c"d becomes the
            // single word "ab cd".
            inQuotes = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (inWord)
        words.append(word);
    if (words.isEmpty())
        return std::nullopt;

    // Field codes are filled in inside each word; a value never becomes more than one word.
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(inputPath).toEncoded());
    for (QString& w : words) {
        QString expanded;
        for (qsizetype i = 0; i < w.size(); ++i) {
            // A percent sign at the very end of a word stands for itself. Filled-in values go to a
            // separate string that is not scanned again, so a file named "%o.png" keeps its name,
            // and "%%i" gives "%i" rather than the path.
            if (w.at(i) != QLatin1Char('%') || i + 1 >= w.size()) {
                expanded += w.at(i);
                continue;
            }
            const QChar code = w.at(++i);
            if (code == QLatin1Char('i'))
                expanded += inputPath;
            else if (code == QLatin1Char('u'))
                expanded += uri;
            else if (code == QLatin1Char('o'))
                expanded += outputPath;
            else if (code == QLatin1Char('s'))
                expanded += QString::number(size);
            else if (code == QLatin1Char('%'))
                expanded += QLatin1Char('%');
            // Other codes mean nothing to a thumbnailer and are dropped.
        }
        w = expanded;
    }
    // The first word can end up empty when it was "" or held nothing but a dropped code, and then
    // there is no program to run.
    if (words.first().isEmpty())
        return std::nullopt;
    return words;
}

} // namespace Thumbnails
