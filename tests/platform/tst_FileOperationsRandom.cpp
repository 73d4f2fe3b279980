// A thousand drops of generated trees: files, nested folders, links, names already taken,
// both modifiers, within one file system and onto another, a failure injected now and
// then. After each drop every dropped item is whole at its source or at its destination
// (at both for a copy), nothing else appeared in the folder, and nothing that was there
// changed. The seed is printed; CUBBYHOLD_DROP_SEED replays a run.

#include "DropFixture.h"
#include "platform/FileOperations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

using namespace FileOperations;
using DropFixture::Tree;
using Outcome = ItemResult::Outcome;

namespace {

// The link itself is examined, not what it points to, so a link keeps an identity of its own. A
// path that can't be examined gives 0.
ino_t inodeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Seven names are few enough that items drawn from separate folders, and names already in the
// target, collide often.
const QStringList names { "a.txt", "a 2.txt", "Photos", "archive.tar.gz", "notes", ".hidden", "Report.pdf" };

// All random choices come from one engine, so a sequence depends on the seed and on the order and
// number of draws. An added or removed draw changes everything generated after it.
class Generator {
public:
    explicit Generator(quint32 seed)
        : m_rng(seed)
    {
    }

    // Gives 0 to n - 1, so n must be positive: below(7) picks an index into the seven names.
    int below(int n) { return int(m_rng.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // Two in a hundred contents hold 1,100,000 to 2,099,999 bytes. A third of the rest are empty
    // and the others stay below 20,000 bytes.
    QByteArray content()
    {
        // Now and then larger than one chunk of a copy, so that a copy can fail half-way.
        const int size = chance(2) ? 1'100'000 + below(1'000'000) : below(3) == 0 ? 0 : below(20'000);
        // Rounded up to whole words, since the engine fills 32-bit values: 5 bytes take two words,
        // of which the last three bytes are cut off.
        QList<quint32> words((size + 3) / 4);
        m_rng.fillRange(words.data(), words.size());
        return QByteArray(reinterpret_cast<const char*>(words.constData()), size);
    }

    QString name() { return names.at(below(names.size())); }

    // A file, a folder tree or a link at `path`.
    void makeItem(const QString& path, int depth = 0)
    {
        // Half the items are files, three in ten folders, two in ten links. Below depth 2 only
        // files are made, which ends the recursion: folders can stand at depths 0, 1 and 2.
        const int kind = depth > 2 ? 0 : below(10);
        if (kind < 5) {
            DropFixture::writeFile(path, content());
        } else if (kind < 8) {
            QDir().mkpath(path);
            // Zero to four children, so empty folders occur too. The index in front of each
            // child's name keeps siblings apart even when the same name is drawn twice, as in
            // "0-notes" and "1-notes".
            const int children = below(5);
            for (int i = 0; i < children; ++i)
                makeItem(path + QStringLiteral("/%1-%2").arg(i).arg(name()), depth + 1);
        } else {
            // Absolute and relative targets are mixed, and none is checked for existence.
            // Following ".." would lead back up the tree, and "/tmp" out of it.
            const QString targets[]
                = { QStringLiteral("/nowhere"), QStringLiteral(".."), QStringLiteral("a.txt"), QStringLiteral("/tmp") };
            DropFixture::makeLink(targets[below(4)], path);
        }
    }

private:
    QRandomGenerator m_rng;
};

} // namespace

class tst_FileOperationsRandom : public QObject {
    Q_OBJECT

public:
    explicit tst_FileOperationsRandom(bool privateNamespace)
        : m_private(privateNamespace)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void thousandDrops();

private:
    bool m_private = false;
    QTemporaryDir m_tmp;
    // Declared after m_tmp and therefore destroyed before it, as it was given a path inside that
    // folder.
    DropFixture::SecondFileSystem m_second;
};

void tst_FileOperationsRandom::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    DropFixture::makeSecondFileSystem(
        &m_second, m_tmp.filePath(QStringLiteral("second")), m_tmp.path(), m_private, "size=1g");
    qInfo("second file system: %s", qPrintable(m_second.kind));
}

void tst_FileOperationsRandom::cleanupTestCase()
{
    // Released while m_tmp still exists, because the folder is removed only when the test object
    // is destroyed.
    m_second.release();
}

void tst_FileOperationsRandom::thousandDrops()
{
    bool seedGiven = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("CUBBYHOLD_DROP_SEED", &seedGiven));
    const quint32 used = seedGiven ? seed : QRandomGenerator::global()->generate();
    qInfo("seed %u (replay with CUBBYHOLD_DROP_SEED=%u)", used, used);
    Generator gen(used);

    const bool haveSecond = !m_second.root.isEmpty();
    // Without a second file system both entries are the same folder. The two indices drawn for a
    // drop can still differ, and then the fault hook plays the boundary.
    const QString roots[] = { m_tmp.filePath(QStringLiteral("first")),
        haveSecond ? m_second.root : m_tmp.filePath(QStringLiteral("first")) };
    const Qt::KeyboardModifiers modifierChoices[]
        = { Qt::NoModifier, Qt::AltModifier, Qt::ControlModifier, Qt::AltModifier | Qt::ControlModifier };
    const Step steps[] = { Step::Rename, Step::CreateFile, Step::CreateFolder, Step::CreateLink, Step::WriteData,
        Step::Sync, Step::Publish };
    // EXDEV is not among these: the hook returns it separately, to mean a crossing and not a
    // failure.
    const int errors[] = { EIO, ENOSPC, EACCES, EDQUOT };

    QMap<Outcome, int> tally;
    int injected = 0;
    int across = 0;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < 1000; ++round) {
        const QString where = QStringLiteral("seed %1, drop %2").arg(used).arg(round);
        const int fromFs = gen.below(2);
        const int toFs = gen.below(2);
        const bool crossing = fromFs != toFs; // on one file system when there is no second one: forced by EXDEV
        across += crossing;
        // The round number keeps drops apart, and "-dst" keeps source and destination apart when
        // both lie under one root.
        const QString base = roots[fromFs] + QStringLiteral("/r%1").arg(round);
        const QString destination = roots[toFs] + QStringLiteral("/r%1-dst").arg(round);
        QVERIFY(QDir().mkpath(destination));

        // Items, each from a folder of its own so that their names can collide.
        QStringList items;
        // At -1 these match no index, so the special outcomes are expected only in drops that set
        // them.
        int intoItself = -1;
        int alreadyThere = -1;
        const int count = 1 + gen.below(4);
        for (int i = 0; i < count; ++i) {
            const QString folder = base + QStringLiteral("/s%1").arg(i);
            QDir().mkpath(folder);
            const QString item = folder + QLatin1Char('/') + gen.name();
            gen.makeItem(item);
            items.append(item);
        }
        QString target = destination;
        if (gen.chance(4)) {
            // A folder dropped onto a folder inside it.
            const QString item = base + QStringLiteral("/nest/Project");
            QDir().mkpath(item + QStringLiteral("/inner"));
            DropFixture::writeFile(item + QStringLiteral("/file"), gen.content());
            // The items generated above leave the drop but stay on disk under base, and go when
            // base is removed.
            items = { item };
            intoItself = 0;
            target = item + QStringLiteral("/inner");
        } else if (gen.chance(8)) {
            // The upper bound is one past the last index, so the item can also go at the end: with
            // three items, positions 0 to 3.
            alreadyThere = gen.below(items.size() + 1);
            const QString item = destination + QStringLiteral("/already-") + gen.name();
            gen.makeItem(item);
            items.insert(alreadyThere, item);
        }
        // Names already taken in the folder.
        const int taken = gen.below(4);
        for (int i = 0; i < taken; ++i) {
            const QString path = target + QLatin1Char('/') + gen.name();
            // A name drawn twice keeps its first item, so fewer than `taken` may be added.
            if (!DropFixture::exists(path))
                gen.makeItem(path);
        }

        // Contents and inode are both kept, as an entry replaced by an identical copy would show
        // only in its inode.
        QMap<QString, QPair<Tree, ino_t>> before;
        for (const QString& name : DropFixture::entries(target))
            before.insert(name,
                { DropFixture::readTree(target + QLatin1Char('/') + name), inodeOf(target + QLatin1Char('/') + name) });
        // Read after the taken names are in place: for a folder dropped into itself they lie
        // inside the source, and an earlier reading would no longer match it.
        QList<Tree> sources;
        for (const QString& item : std::as_const(items))
            sources.append(DropFixture::readTree(item));

        const Qt::KeyboardModifiers modifiers = modifierChoices[gen.below(4)];
        // The step, call and error are drawn whether or not a failure is injected, so this choice
        // doesn't shift later draws.
        const bool inject = gen.chance(15);
        const Step failingStep = steps[gen.below(int(std::size(steps)))];
        const int failingCall = gen.below(4);
        const int failingError = errors[gen.below(int(std::size(errors)))];
        int calls = 0;
        bool failed = false;
        Options options;
        options.fault = [&](Step step, const QString&, qint64) {
            // Only calls of the chosen step are counted, so one call at most fails: with
            // failingCall 2, the third. If the step comes up less often, nothing fails and
            // `failed` stays false.
            if (inject && step == failingStep && calls++ == failingCall) {
                failed = true;
                return failingError;
            }
            if (!haveSecond && crossing && step == Step::Rename)
                return EXDEV;
            return 0;
        };
        // Taken from the real devices before anything moves. When a crossing is only simulated
        // they are equal, so the operation expected is still the one for a single file system.
        const bool sameDevice = DropFixture::deviceOf(base) == DropFixture::deviceOf(target);
        const DropResult result = performDrop({ items, target, modifiers }, options);
        injected += failed;

        QVERIFY2(result.refusal.isEmpty(), qPrintable(where));
        // Checked before the loop, which pairs result, item and source tree by index.
        QVERIFY2(result.items.size() == items.size(), qPrintable(where));
        QSet<QString> landedNames;
        for (int i = 0; i < items.size(); ++i) {
            const ItemResult& r = result.items.at(i);
            const QString what = where + QStringLiteral(", item %1 (%2): %3").arg(i).arg(items.at(i), r.message);
            ++tally[r.outcome];
            if (i == intoItself) {
                QVERIFY2(r.outcome == Outcome::IntoItself, qPrintable(what));
            } else if (i == alreadyThere) {
                QVERIFY2(r.outcome == Outcome::AlreadyThere, qPrintable(what));
            } else if (r.landed()) {
                const Operation expected = decideOperation(modifiers, sameDevice);
                // Compares two yes-or-no answers, so it catches a copy where a move was due as
                // well as the reverse.
                QVERIFY2((r.outcome == Outcome::Moved) == (expected == Operation::Move), qPrintable(what));
                QVERIFY2(QFileInfo(r.destination).path() == target, qPrintable(what));
                const QString name = QFileInfo(r.destination).fileName();
                // The name must have been free before the drop and not used by an earlier item of
                // it, so two dropped items called "notes" need different names.
                QVERIFY2(!before.contains(name) && !landedNames.contains(name), qPrintable(what));
                landedNames.insert(name);
                QVERIFY2(DropFixture::readTree(r.destination) == sources.at(i), qPrintable(what));
                if (r.outcome == Outcome::Moved)
                    QVERIFY2(!DropFixture::exists(items.at(i)), qPrintable(what));
                continue;
            } else {
                // A failure is accepted only if the injected error really fired. The simulated
                // EXDEV doesn't set `failed`, so a crossing alone is no excuse.
                QVERIFY2(r.outcome == Outcome::Failed && failed, qPrintable(what));
            }
            // Not dropped: the source is as it was.
            QVERIFY2(DropFixture::readTree(items.at(i)) == sources.at(i), qPrintable(what));
        }
        // Nothing appeared in the folder but what landed, and nothing that was there changed.
        QStringList expectedNames = before.keys();
        for (const QString& name : std::as_const(landedNames))
            expectedNames.append(name);
        expectedNames.sort();
        QStringList namesAfter = DropFixture::entries(target);
        namesAfter.sort();
        QVERIFY2(namesAfter == expectedNames,
            qPrintable(
                where + QStringLiteral(": %1 instead of %2").arg(namesAfter.join('|'), expectedNames.join('|'))));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QString path = target + QLatin1Char('/') + it.key();
            QVERIFY2(DropFixture::readTree(path) == it.value().first && inodeOf(path) == it.value().second,
                qPrintable(where + QStringLiteral(": %1 changed").arg(path)));
        }

        // Clearing up after each round keeps a thousand trees from piling up on disk.
        QDir(base).removeRecursively();
        QDir(destination).removeRecursively();
    }
    qInfo("1000 drops in %.1f s (%d onto another file system%s, %d with a failure injected): %d moved, %d copied, "
          "%d failed, %d already there, %d into themselves",
        timer.elapsed() / 1000.0, across, haveSecond ? "" : " by injected EXDEV", injected, tally.value(Outcome::Moved),
        tally.value(Outcome::Copied), tally.value(Outcome::Failed), tally.value(Outcome::AlreadyThere),
        tally.value(Outcome::IntoItself));
}

int main(int argc, char** argv)
{
    // Done before the application object exists. The result travels through the constructor to
    // initTestCase, and a constructor with an argument is why main is written out here.
    const bool privateNamespace = DropFixture::enterPrivateMountNamespace();
    QCoreApplication app(argc, argv);
    tst_FileOperationsRandom test(privateNamespace);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FileOperationsRandom.moc"
