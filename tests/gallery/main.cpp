// The gallery program: see Gallery.h for what it does and how states are added.

#include "Gallery.h"

#include "kit/Appearance.h"
#include "kit/FrameTicker.h"
#include "tiles/AuroraBackground.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "platform/WorkerPools.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QRawFont>
#include <QSaveFile>
#include <QLayout>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QSysInfo>
#include <QThread>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    QString name;
    gallery::Builder build;
};

std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

struct Options {
    QString out;
    QString only;
    int scale = 0; // 0: both
    bool list = false;
};

int usage()
{
    std::fprintf(stderr, "usage: gallery [--out DIR] [--only REGEX] [--scale 1|2] [--list]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue)
            options.out = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--only" && hasValue)
            options.only = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--scale" && hasValue)
            options.scale = QByteArray(argv[++i]).toInt();
        else if (arg == "--list")
            options.list = true;
        else
            return false;
    }
    return options.scale == 0 || options.scale == 1 || options.scale == 2;
}

// The views that show the desktop's own font most: they are pictured a second time in DejaVu
// Sans, the font of a plain Debian desktop, whose wider letters cut labels that Inter fits.
const QRegularExpression& desktopFontStates()
{
    static const QRegularExpression states(
        QStringLiteral("^(board|search|footer|banners|tour|onboarding|empty|settings)-|^card-new$"));
    return states;
}

void pinFont(const QString& wanted)
{
    // The same widths on every machine: Inter from the fonts-inter package, else DejaVu Sans.
    QString family = wanted;
    if (!QFontDatabase::families().contains(family)) {
        std::fprintf(stderr, "gallery: the font %s is not installed (scripts/install-deps --with-tests); "
                             "using DejaVu Sans\n", qPrintable(wanted));
        family = QStringLiteral("DejaVu Sans");
    }
    QFont font(family);
    font.setPixelSize(13);
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
}

void applyAppearance(bool dark)
{
    QApplication::setPalette(Appearance::standardPalette(dark));
    Appearance::instance()->setOverride(dark);
}

// Counts what background work hands back to the GUI thread: queued calls (a worker's result,
// a future's continuation, a queued signal) and a future watcher's news.
class HandBacks : public QObject {
public:
    quint64 count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall || event->type() == QEvent::FutureCallOut)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

HandBacks* handBacks = nullptr;

// Lets every running frame ticker tick at least once at the pinned time, so that what a view
// settles only on a frame (an entrance that drops its effect once over, a spring that comes
// to rest) is settled in every picture, not only when the machine happened to be slow. The
// pinned clock makes further ticks draw the same. A ticker slower than 10 frames a second
// only repaints what the pinned time already says.
void awaitFrames(const QString& name)
{
    for (int round = 0; round < 3; ++round) {
        int longest = 0;
        const QList<FrameTicker*> tickers = qApp->findChildren<FrameTicker*>(Qt::FindDirectChildrenOnly);
        for (const FrameTicker* ticker : tickers) {
            if (ticker->isRunning() && ticker->framesPerSecond() >= 10)
                longest = std::max(longest, 1000 / ticker->framesPerSecond());
        }
        if (longest == 0)
            return;
        // Two frames and a margin: a timer due by then is delivered by the last pass.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() <= 2 * longest + 5)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        gallery::awaitBackgroundWork(name);
    }
}

QImage photograph(QWidget* widget, qreal scale, const QString& name)
{
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    if (!widget->testAttribute(Qt::WA_Resized)) {
        widget->adjustSize();
        // adjustSize() keeps a window within two thirds of the screen, 266 px high at scale 2 on
        // the test display: a taller state would be cut off. It gets the whole height it asks for.
        QSize wanted = widget->sizeHint();
        if (QLayout* layout = widget->layout(); layout && layout->hasHeightForWidth())
            wanted.setHeight(layout->totalHeightForWidth(wanted.width()));
        if (wanted.isValid())
            widget->resize(widget->size().expandedTo(wanted));
    }
    widget->show();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    gallery::awaitBackgroundWork(name);
    awaitFrames(name);
    const QList<QLayout*> layouts = widget->findChildren<QLayout*>();
    for (QLayout* layout : layouts)
        layout->activate();
    // The aurora keeps the parts of its wash that drifted too little to show; the picture takes
    // the wash of the pinned time whole, whatever was painted before.
    const QList<AuroraBackground*> auroras = widget->findChildren<AuroraBackground*>();
    for (AuroraBackground* aurora : auroras)
        aurora->drawWhole();
    QCoreApplication::processEvents();

    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(widget->palette().color(QPalette::Window));
    widget->render(&image);
    widget->hide();
    return image;
}

// What else the pictures are drawn with, besides this program: a picture's pixels may change
// with any of these, so the manifest of the pictures is kept for one set of them
// (tests/gallery/manifest).
QString freeTypeVersion()
{
    // Qt's own FreeType, whichever it is: looked up in the process, not built against.
    using Init = int (*)(void**);
    using Version = void (*)(void*, int*, int*, int*);
    using Done = int (*)(void*);
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FT_Init_FreeType"));
    const auto version = reinterpret_cast<Version>(dlsym(RTLD_DEFAULT, "FT_Library_Version"));
    const auto done = reinterpret_cast<Done>(dlsym(RTLD_DEFAULT, "FT_Done_FreeType"));
    void* library = nullptr;
    if (!init || !version || !done || init(&library) != 0)
        return QStringLiteral("unknown");
    int major = 0, minor = 0, patch = 0;
    version(library, &major, &minor, &patch);
    done(library);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

// A font's revision and the checksum of its whole file, from its head table.
QString fontVersion(const QString& family)
{
    QFont font(family);
    font.setPixelSize(13);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || raw.familyName() != family)
        return QStringLiteral("missing");
    const QByteArray head = raw.fontTable("head");
    if (head.size() < 12)
        return QStringLiteral("unknown");
    const auto word = [&head](int at) {
        return quint32(quint8(head[at])) << 24 | quint32(quint8(head[at + 1])) << 16
            | quint32(quint8(head[at + 2])) << 8 | quint32(quint8(head[at + 3]));
    };
    return QStringLiteral("%1 %2")
        .arg(QString::number(word(4) / 65536.0, 'f', 3), QString::number(word(8), 16).rightJustified(8, u'0'));
}

QStringList drawnWith()
{
    QStringList lines { QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
        QStringLiteral("FreeType ") + freeTypeVersion() };
    for (const QString& family : { QStringLiteral("Inter"), QStringLiteral("DejaVu Sans"), Symbols::fontFamily() })
        lines.append(QStringLiteral("font %1 %2").arg(family, fontVersion(family)));
    // Qt's raster engine picks its blending code by the processor's instructions.
    QStringList cpu;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3"))
        cpu.append(QStringLiteral("ssse3"));
    if (__builtin_cpu_supports("sse4.1"))
        cpu.append(QStringLiteral("sse4.1"));
    if (__builtin_cpu_supports("avx2"))
        cpu.append(QStringLiteral("avx2"));
#endif
    lines.append(QStringLiteral("cpu %1").arg((QStringList { QSysInfo::currentCpuArchitecture() } + cpu).join(u' ')));
    return lines;
}

// The picture's pixels, not its PNG file (whose bytes depend on the PNG library's version).
QString pixelHash(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QStringLiteral("%1x%2@%3\n").arg(pixels.width()).arg(pixels.height()).arg(image.devicePixelRatio()).toUtf8());
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 4));
    return QString::fromLatin1(hash.result().toHex());
}

int renderAll(const Options& options, int scale, int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    if (!qFuzzyCompare(app.devicePixelRatio(), qreal(scale))) {
        std::fprintf(stderr, "gallery: asked for scale %d, the screen has %.2f\n", scale, app.devicePixelRatio());
        return 1;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    MotionPreference::instance()->setOverride(false);
    gallery::installApplications();
    HandBacks counter;
    handBacks = &counter;
    app.installEventFilter(&counter);

    QDir out(options.out);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "gallery: cannot create %s\n", qPrintable(options.out));
        return 1;
    }
    const QRegularExpression only(options.only);
    int written = 0;
    int failed = 0;
    // What this run drew, for tests/gallery/manifest: written only when every state was drawn.
    const QString manifestFile = out.filePath(QStringLiteral("manifest@%1x.txt").arg(scale));
    QFile::remove(manifestFile);
    QStringList hashes;
    // Every state in Inter, light then dark; then the desktop-font states in DejaVu Sans.
    struct Pass {
        QString family;
        QString suffix;
        bool dark;
    };
    const Pass passes[] = { { QStringLiteral("Inter"), QString(), false }, { QStringLiteral("Inter"), QString(), true },
        { QStringLiteral("DejaVu Sans"), QStringLiteral("-dejavu"), false },
        { QStringLiteral("DejaVu Sans"), QStringLiteral("-dejavu"), true } };
    for (const Pass& pass : passes) {
        pinFont(pass.family);
        applyAppearance(pass.dark);
        for (const Entry& entry : registry()) {
            const QString name = entry.name + pass.suffix;
            if (!pass.suffix.isEmpty() && !desktopFontStates().match(entry.name).hasMatch())
                continue;
            if (!options.only.isEmpty() && !only.match(name).hasMatch())
                continue;
            MotionClock::pin(gallery::kTime);
            MotionPreference::instance()->setOverride(false);
            const gallery::Context context { pass.dark, qreal(scale) };
            std::unique_ptr<QWidget> widget = entry.build(context);
            const QString file = QStringLiteral("%1-%2@%3x.png")
                                     .arg(name, pass.dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(scale);
            if (!widget) {
                std::fprintf(stderr, "gallery: state %s built no widget\n", qPrintable(name));
                ++failed;
                continue;
            }
            const QImage image = photograph(widget.get(), scale, name);
            if (image.isNull() || !image.save(out.filePath(file))) {
                std::fprintf(stderr, "gallery: could not write %s\n", qPrintable(out.filePath(file)));
                ++failed;
                continue;
            }
            hashes.append(pixelHash(image) + QStringLiteral("  ") + file);
            ++written;
        }
    }
    MotionClock::pin(std::nullopt);
    handBacks = nullptr;
    if (failed == 0) {
        QSaveFile manifest(manifestFile);
        QByteArray text;
        for (const QString& line : drawnWith())
            text += "drawn with " + line.toUtf8() + '\n';
        for (const QString& line : std::as_const(hashes))
            text += line.toUtf8() + '\n';
        if (!manifest.open(QIODevice::WriteOnly) || manifest.write(text) != text.size() || !manifest.commit()) {
            std::fprintf(stderr, "gallery: could not write %s\n", qPrintable(manifestFile));
            ++failed;
        }
    }
    std::printf("gallery: %d pictures at scale %d in %s\n", written, scale, qPrintable(out.absolutePath()));
    return failed == 0 ? 0 : 1;
}

} // namespace

namespace gallery {

Registrar::Registrar(const char* name, Builder build)
{
    registry().push_back({ QString::fromUtf8(name), std::move(build) });
}

void setTime(double secondsAfterKTime)
{
    MotionClock::pin(kTime + secondsAfterKTime);
}

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    awaitBackgroundWork();
    awaitFrames({});
}

// Waits until the background work the state set going is done and its results are shown:
// the pools are idle, and handing back what they posted set nothing new going. A folder's
// contents, its pictures and a spread's listing are then in every picture, however fast the
// machine. Work that never settles is said, and the picture is taken as it is.
void awaitBackgroundWork(const QString& name)
{
    if (!handBacks)
        return;
    QElapsedTimer timer;
    timer.start();
    constexpr qint64 limit = 30000;
    for (;;) {
        while (!WorkerPools::idle() && timer.elapsed() < limit)
            QThread::msleep(1);
        const quint64 before = handBacks->count;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (handBacks->count == before && WorkerPools::idle())
            return;
        if (timer.elapsed() >= limit) {
            std::fprintf(stderr, "gallery: the background work of %s did not settle in %lld ms\n",
                qPrintable(name.isEmpty() ? QStringLiteral("a state") : name), limit);
            return;
        }
    }
}

std::unique_ptr<QWidget> framed(QWidget* content, int margin, QColor backdrop)
{
    auto frame = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    if (backdrop.isValid()) {
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, backdrop);
        frame->setPalette(palette);
        frame->setAutoFillBackground(true);
    }
    return frame;
}

} // namespace gallery

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return usage();

    auto& entries = registry();
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].name == entries[i - 1].name) {
            std::fprintf(stderr, "gallery: two states are named %s\n", qPrintable(entries[i].name));
            return 1;
        }
    }
    if (options.list) {
        for (const Entry& entry : entries)
            std::printf("%s\n", qPrintable(entry.name));
        for (const Entry& entry : entries) {
            if (desktopFontStates().match(entry.name).hasMatch())
                std::printf("%s-dejavu\n", qPrintable(entry.name));
        }
        return 0;
    }

    // Without a folder the pictures go to a temporary one that is removed again: a smoke run.
    std::unique_ptr<QTemporaryDir> scratch;
    if (options.out.isEmpty()) {
        scratch = std::make_unique<QTemporaryDir>();
        options.out = scratch->path();
    }

    if (options.scale != 0)
        return renderAll(options, options.scale, argc, argv);

    // The scale of a Qt process is fixed when its application starts: one child process per scale.
    int result = 0;
    for (const int scale : { 1, 2 }) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("gallery: fork");
            return 1;
        }
        if (child == 0) {
            const int status = renderAll(options, scale, argc, argv);
            std::fflush(nullptr);
            _exit(status);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status))
            std::fprintf(stderr, "gallery: the run at scale %d ended by signal %d\n", scale, WTERMSIG(status));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            result = 1;
    }
    return result;
}
