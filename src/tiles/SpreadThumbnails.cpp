#include "tiles/SpreadThumbnails.h"

#include "platform/Thumbnails.h"
#include "platform/WorkerPools.h"

#include <QCoreApplication>
#include <QFuture>
#include <QLocale>
#include <QThread>
#include <algorithm>

SpreadThumbnails::SpreadThumbnails(Decoder decoder, QObject* parent)
    : QObject(parent)
    , m_decoder(decoder ? std::move(decoder) : Decoder(&SpreadThumbnails::decode))
    , m_cache(PictureBudget::shared(), { byteLimit, countLimit })
{
    // A thumbnailer may take seconds: two at a time, apart from every other pool.
    m_pool.setMaxThreadCount(2);
    m_pool.setExpiryTimeout(30000);
    WorkerPools::add(&m_pool);
}

SpreadThumbnails::~SpreadThumbnails()
{
    WorkerPools::remove(&m_pool);
    m_pool.clear();
    m_pool.waitForDone();
}

SpreadThumbnails& SpreadThumbnails::shared()
{
    static SpreadThumbnails* instance = [] {
        auto* thumbnails = new SpreadThumbnails;
        // Gone with the application, before the GUI it draws icons with.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, thumbnails, [thumbnails] {
                thumbnails->m_pool.clear();
                thumbnails->m_pool.waitForDone();
            });
        return thumbnails;
    }();
    return *instance;
}

QString SpreadThumbnails::key(const SpreadContents::File& file)
{
    return file.url.toLocalFile() + QLatin1Char('|') + QString::number(file.date, 'g', QLocale::FloatingPointShortest);
}

SpreadThumbnails::EntryPtr SpreadThumbnails::cached(const SpreadContents::File& file) const
{
    const EntryPtr* entry = m_cache.find(key(file));
    return entry ? *entry : EntryPtr();
}

void SpreadThumbnails::thumbnail(const SpreadContents::File& file, QObject* context, Done done)
{
    if (!context)
        context = this;
    const QString k = key(file);
    if (const EntryPtr* entry = m_cache.find(k)) {
        done(*entry);
        return;
    }
    auto pending = m_pending.find(k);
    if (pending != m_pending.end()) {
        pending->append(Waiter { context, std::move(done) });
        return;
    }
    m_pending.insert(k, { Waiter { context, std::move(done) } });
    const QString path = file.url.toLocalFile();
    // The answer is posted from the worker: callers are answered from the event loop, never
    // inside thumbnail(). `this` outlives every task (the destructor waits for the pool), and
    // an answer still queued when it goes is dropped with it.
    m_pool.start([this, decoder = m_decoder, path, k] {
        const std::optional<Decoded> decoded = decoder(path, pixelSide);
        QMetaObject::invokeMethod(
            this, [this, k, decoded] { finish(k, decoded); }, Qt::QueuedConnection);
    });
}

void SpreadThumbnails::finish(const QString& key, const std::optional<Decoded>& decoded)
{
    EntryPtr entry;
    if (decoded && !decoded->image.isNull()) {
        entry = std::make_shared<const Entry>(Entry { decoded->image, false });
    } else if (decoded && !decoded->iconNames.isEmpty()) {
        const QImage icon = iconImage(decoded->iconNames);
        if (!icon.isNull())
            entry = std::make_shared<const Entry>(Entry { icon, true });
    }
    if (entry)
        m_cache.insert(key, entry, entry->image.sizeInBytes());
    const QList<Waiter> waiters = m_pending.take(key);
    for (const Waiter& waiter : waiters) {
        if (waiter.context)
            waiter.done(entry);
    }
}

QImage SpreadThumbnails::iconImage(const QStringList& iconNames)
{
    const QString names = iconNames.join(QLatin1Char(';'));
    const auto found = m_icons.constFind(names);
    if (found != m_icons.constEnd())
        return *found;
    QImage image;
    if (const auto png = Thumbnails::renderIcon(iconNames, pixelSide))
        image = QImage::fromData(*png, "PNG");
    // A type without an icon is asked again next time: the theme may have been missing.
    if (!image.isNull())
        m_icons.insert(names, image);
    return image;
}

std::optional<SpreadThumbnails::Decoded> SpreadThumbnails::decode(const QString& path, int pixelSide)
{
    // Pictures of content are decoded here, never on the GUI thread; icons are drawn there.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread());
    if (auto image = Thumbnails::contentThumbnailImage(path, pixelSide))
        return Decoded { std::move(*image), {} };
    QStringList names = Thumbnails::iconNames(path);
    if (names.isEmpty())
        return std::nullopt;
    return Decoded { QImage(), std::move(names) };
}
