/*
 * Checks a QSettings format that keeps settings in a JSON file: types, nested keys and odd key
 * names must survive a write and a new read, and files that cannot be used must not cost the user
 * their content. Unusable content is set aside under .unreadable and the run starts empty, whereas
 * a path that cannot be opened is left alone and not written. Most tests open a file, change it,
 * let the settings go out of scope so that they are saved, and then look at the bytes on disk.
 * Because QSettings caches by path, reading back goes through a copy under a fresh name.
 */
#include "platform/JsonSettingsFormat.h"
#include "support/LogCapture.h"
#include "support/ResidentMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// While it lives, this thread reads and writes files as their permissions say, even as
// root (which otherwise overrides them).
class PermissionsApply {
public:
    // The raw system calls act on the calling thread alone, so files must be opened on the thread
    // that made this object. The version has to be set before capget, which fails on one it does
    // not know.
    PermissionsApply()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            qFatal("cannot read the capabilities");
        // Version 3 spreads the capabilities over two 32-bit words, and both of these lie in the
        // first. Only the effective set is cut; the permitted set stays whole, which is what lets
        // the destructor raise them again.
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (::syscall(SYS_capset, &m_header, reduced) != 0)
            qFatal("cannot drop the capabilities");
    }
    ~PermissionsApply() { ::syscall(SYS_capset, &m_header, m_saved); }

private:
    // Zeroed, so its pid is 0, which means the calling thread.
    __user_cap_header_struct m_header { };
    __user_cap_data_struct m_saved[2] { };
};

} // namespace

class TestJsonSettingsFormat : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Goes up before each use, so the files are s1.json, s2.json and so on, and no path is used
    // twice.
    int m_counter = 0;

    // A new file each time: QSettings keeps what it read of a file for the whole process.
    QString file(const QByteArray& content = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("s%1.json").arg(++m_counter));
        // Null and empty differ here: file() gives a path where nothing exists yet, while file("")
        // creates an empty file.
        if (!content.isNull()) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(content);
        }
        return path;
    }

private slots:
    void readsValuesWithTheirTypes()
    {
        const auto settings = JsonSettingsFormat::open(file(R"({"flag": false, "text": "true", "whole": 420,
            "fraction": 0.5, "list": ["a", "b"], "empty": [], "group": {"inner": "x"}, "nothing": null})"));
        QCOMPARE(settings->status(), QSettings::NoError);
        QCOMPARE(settings->value("flag").typeId(), QMetaType::Bool);
        QCOMPARE(settings->value("flag").toBool(), false);
        // The text "true" stays a string and is not taken for a boolean. QSettings' own INI format
        // hands back strings for both.
        QCOMPARE(settings->value("text").typeId(), QMetaType::QString);
        QCOMPARE(settings->value("whole").toLongLong(), 420);
        // Which numeric type it becomes is left open; it only must not turn into text.
        QVERIFY(settings->value("whole").typeId() != QMetaType::QString);
        QCOMPARE(settings->value("fraction").typeId(), QMetaType::Double);
        QCOMPARE(settings->value("list").typeId(), QMetaType::QVariantList);
        QCOMPARE(settings->value("list").toStringList(), QStringList({ "a", "b" }));
        QCOMPARE(settings->value("empty").toList().size(), 0);
        QCOMPARE(settings->value("group/inner").toString(), "x");
        // A member that is null still counts as present, unlike a key that is not in the file.
        QVERIFY(settings->contains("nothing"));
        QVERIFY(!settings->contains("missing"));
    }

    void writesJsonWithTheTypesKept()
    {
        const QString path = file();
        {
            // The block matters: QSettings writes its pending changes when it is destroyed, so the
            // file is complete only after the closing brace.
            const auto settings = JsonSettingsFormat::open(path);
            settings->setValue("flag", true);
            settings->setValue("text", QStringLiteral("1"));
            settings->setValue("whole", 7);
            settings->setValue("list", QStringList { "open", "recall" });
            settings->setValue("group/inner", QStringLiteral("x"));
            // Bytes are written as a JSON string. Their content looks like JSON but must not be
            // nested as an object.
            settings->setValue("bytes", QByteArray("{\"keyCode\":49}"));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(root.value("flag"), QJsonValue(true));
        // The string "1" must not come out as the number 1.
        QCOMPARE(root.value("text"), QJsonValue("1"));
        QCOMPARE(root.value("whole"), QJsonValue(7));
        QCOMPARE(root.value("list"), QJsonValue(QJsonArray { "open", "recall" }));
        QCOMPARE(root.value("group"), QJsonValue(QJsonObject { { "inner", "x" } }));
        QCOMPARE(root.value("bytes"), QJsonValue("{\"keyCode\":49}"));
    }

    // A key may hold a value and have keys below it ("sounds" and "sounds/volume"): both survive
    // a write and a new read, whichever was set first; plain groups stay plain objects.
    void aKeyWithKeysBelowItKeepsItsValue_data()
    {
        QTest::addColumn<bool>("parentFirst");
        QTest::newRow("parent first") << true;
        QTest::newRow("child first") << false;
    }

    void aKeyWithKeysBelowItKeepsItsValue()
    {
        QFETCH(bool, parentFirst);
        const QString path = file();
        {
            const auto settings = JsonSettingsFormat::open(path);
            // The order decides what the format meets first, a value that later gains keys below
            // it or a group that later gains a value. Just one of the two branches sets sounds in
            // a given run.
            if (parentFirst)
                settings->setValue("sounds", true);
            settings->setValue("sounds/volume", 3);
            settings->setValue("sounds/theme/name", QStringLiteral("soft"));
            if (!parentFirst)
                settings->setValue("sounds", true);
            settings->setValue("plain/inner", QStringLiteral("x"));
        }
        // Read by a second process: QSettings caches what it read within this one.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        const QJsonObject root = QJsonDocument::fromJson(written).object();
        // The special form for a key with both a value and children must not spread to ordinary
        // groups.
        QCOMPARE(root.value("plain"), QJsonValue(QJsonObject { { "inner", "x" } }));
        const auto again = JsonSettingsFormat::open(file(written));
        QCOMPARE(again->value("sounds").typeId(), QMetaType::Bool);
        QCOMPARE(again->value("sounds").toBool(), true);
        QCOMPARE(again->value("sounds/volume").toInt(), 3);
        QCOMPARE(again->value("sounds/theme/name").toString(), QStringLiteral("soft"));
        QCOMPARE(again->value("plain/inner").toString(), QStringLiteral("x"));
        // The four are sounds, sounds/volume, sounds/theme/name and plain/inner. A helper key used
        // to store the value of sounds must not show up as a fifth.
        QCOMPARE(again->allKeys().size(), 4);
    }

    // Keys the program does not use are written back as they were read, whatever they hold:
    // a slash in a key is no nesting, and the file keeps its shape when any setting is saved.
    void keysReadBackAsTheyWere_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Counts the values at the ends of the tree, not the top-level members: {"a/b": "t", "c":
        // {"d": 2}} holds two, a/b and c/d.
        QTest::addColumn<int>("count");
        QTest::newRow("leading slash") << QByteArray(R"({"/x": 1})") << 1;
        QTest::newRow("slash inside") << QByteArray(R"({"a/b": "t", "c": {"d": 2}})") << 2;
        QTest::newRow("trailing slash") << QByteArray(R"({"a/": true})") << 1;
        QTest::newRow("double slash") << QByteArray("{\"a//b\": 2}") << 1;
        QTest::newRow("only a slash") << QByteArray("{\"/\": 3, \"//\": 4}") << 2;
        QTest::newRow("slash in a nested key") << QByteArray(R"({"group": {"in/ner": "x", "plain": 1}})") << 2;
        // Both members would read as a/b if the slash were passed on as it is. They must get
        // different names, or one value would hide the other.
        QTest::newRow("beside the same path nested") << QByteArray(R"({"a": {"b": 1}, "a/b": 2})") << 2;
        // Names that already look percent-encoded must come back unchanged, so a%2Fb may not turn
        // into a/b.
        QTest::newRow("percent signs") << QByteArray(R"({"100%": 1, "a%2Fb": 2, "%": 3, "%25": 4})") << 4;
        QTest::newRow("empty key") << QByteArray(R"({"": 1})") << 1;
        QTest::newRow("empty key holding keys") << QByteArray(R"({"": {"x": 1}, "g": {"": {"y": [1]}}})") << 2;
    }

    void keysReadBackAsTheyWere()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        const QJsonObject original = QJsonDocument::fromJson(content).object();
        // fromJson() gives an empty object for text it cannot parse, so a slip in a row is caught
        // here instead of comparing nothing with nothing.
        QVERIFY(!original.isEmpty());
        const QString path = file(content);
        QVariantMap read;
        {
            const auto settings = JsonSettingsFormat::open(path);
            for (const QString& key : settings->allKeys()) {
                // A listed name must also work for looking up, so whatever allKeys() does to a
                // slash, value() and contains() have to accept.
                QVERIFY2(settings->contains(key), qPrintable(key));
                read.insert(key, settings->value(key));
            }
            QCOMPARE(read.size(), count);
            // Changing one setting makes the file be written anew, which puts the other keys at
            // risk.
            settings->setValue("placement", QStringLiteral("center"));
            settings->sync();
            QCOMPARE(settings->status(), QSettings::NoError);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QJsonObject expected = original;
        expected.insert("placement", "center");
        QCOMPARE(QJsonDocument::fromJson(written).object(), expected);

        // As at the next start: a file this process has not read yet.
        const auto again = JsonSettingsFormat::open(file(written));
        read.insert("placement", QStringLiteral("center"));
        QVariantMap reread;
        for (const QString& key : again->allKeys())
            reread.insert(key, again->value(key));
        // The names given to the keys must stay the same from run to run too, not just their
        // values.
        QCOMPARE(reread, read);
    }

    void unreadableFileIsSetAsideNotOverwritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("broken") << QByteArray("{ \"soundsEnabled\": false, not json");
        // Valid JSON, but not an object, so it holds no keys and is treated like broken text.
        QTest::newRow("array") << QByteArray("[1, 2]");
    }

    void unreadableFileIsSetAsideNotOverwritten()
    {
        QFETCH(QByteArray, content);
        const QString path = file(content);
        // Made before the settings are opened, so that a message logged while reading is caught.
        LogCapture log;
        {
            const auto settings = JsonSettingsFormat::open(path);
            // The bad file is not reported as an error status: the run begins with no settings and
            // can save new ones.
            QCOMPARE(settings->status(), QSettings::NoError);
            QVERIFY(settings->allKeys().isEmpty());
            settings->setValue("placement", QStringLiteral("center"));
        }
        QFile aside(path + ".unreadable");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The original bytes are kept whole, so the user can still repair them by hand.
        QCOMPARE(aside.readAll(), content);
        QCOMPARE(log.messages("com.vantorel.Cubbyhold.app").size(), 1);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Only the new value is in the file; nothing of the broken content has been guessed at or
        // merged.
        QCOMPARE(QJsonDocument::fromJson(kept.readAll()).object(), QJsonObject({ { "placement", "center" } }));
    }

    // Something far too long to be settings (a disk image saved under the wrong name) is set
    // aside without being read whole: half a gigabyte, sparse, so it costs no disk.
    void aHugeFileIsSetAsideUnread()
    {
        const QString path = file("");
        const qint64 size = qint64(512) * 1024 * 1024;
        {
            QFile f(path);
            // Growing an empty file this way leaves a hole that reads as zeros.
            QVERIFY(f.resize(size));
        }
        // The peak is a high-water mark, so a buffer that was filled and freed again during
        // opening still shows in it.
        const qint64 peakBefore = peakResidentKiB();
        // Guards the measurement: without a usable figure the growth below would mean nothing.
        QVERIFY(peakBefore > 0);
        LogCapture log;
        {
            const auto settings = JsonSettingsFormat::open(path);
            const qint64 peakGrowthKiB = peakResidentKiB() - peakBefore;
            // 128 MiB is a quarter of the file, which leaves room for ordinary allocations but not
            // for reading it whole.
            QVERIFY2(peakGrowthKiB < 128 * 1024, qPrintable(QString("memory grew by %1 KiB").arg(peakGrowthKiB)));
            QVERIFY(settings->allKeys().isEmpty());
            settings->setValue("placement", QStringLiteral("center"));
        }
        // The full size shows that the file was set aside as it was and not cut short.
        QCOMPARE(QFileInfo(path + ".unreadable").size(), size);
        QCOMPARE(log.messages("com.vantorel.Cubbyhold.app").size(), 1);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(kept.readAll()).object(), QJsonObject({ { "placement", "center" } }));
    }

    // A file that exists but cannot be opened is said once in the log and kept as it is:
    // the run goes on with the defaults and writes nothing over it.
    void unopenableFileIsLoggedAndKept_data()
    {
        QTest::addColumn<bool>("isFolder");
        QTest::newRow("no permission") << false;
        QTest::newRow("a folder") << true;
    }

    void unopenableFileIsLoggedAndKept()
    {
        QFETCH(bool, isFolder);
        const QByteArray content = R"({"soundsEnabled": false, "placement": "center"})";
        // A folder cannot come from file(), but it draws on the same counter so that its name
        // stays unique.
        const QString path = isFolder ? m_dir.filePath(QStringLiteral("s%1.json").arg(++m_counter)) : file(content);
        if (isFolder)
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        LogCapture log;
        {
            // Declared before the settings and so destroyed after them: the save in their
            // destructor also runs without root's override.
            PermissionsApply permissions;
            const auto settings = JsonSettingsFormat::open(path);
            QVERIFY(!settings->contains("soundsEnabled"));
            // Tries both ways of saving: sync() here, and the destructor for the value set after
            // it. Neither may touch the path.
            settings->setValue("placement", QStringLiteral("menuBar"));
            settings->sync();
            settings->setValue("soundsEnabled", true);
        }
        // One message for the whole run, although opening and two saves each meet the same
        // obstacle.
        QCOMPARE(log.messages("com.vantorel.Cubbyhold.app").size(), 1);
        QVERIFY(log.messages("com.vantorel.Cubbyhold.app").first().contains(path));
        QVERIFY(!QFile::exists(path + ".unreadable"));
        if (isFolder) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            // Access has to be given back before the test can read the file. The content must be
            // the original, with neither of the new values in it.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
        }
    }

    void emptyFileIsNoSettingsYet()
    {
        // A file of zero bytes is not valid JSON either, but it is taken as a fresh start and not
        // set aside.
        const QString path = file("");
        const auto settings = JsonSettingsFormat::open(path);
        QCOMPARE(settings->status(), QSettings::NoError);
        QVERIFY(!QFile::exists(path + ".unreadable"));
    }

    void standardFileIsInTheConfigFolder()
    {
        const auto settings = JsonSettingsFormat::openStandard();
        // Relies on the environment naming a config folder for the test run.
        QCOMPARE(settings->fileName(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/vantorel/Cubbyhold.json");
    }

    // A named pipe where the program's settings file belongs is never opened for reading (no
    // writer would ever answer): start-up goes on with the defaults and leaves the pipe as it is.
    void aPipeAtTheStandardPathDoesNotBlock()
    {
        // A config folder of its own, so that no settings file read earlier in this process applies.
        const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
        const QString home = m_dir.filePath(QStringLiteral("pipe-config"));
        // Set before the thread starts, as changing the environment while another thread reads it
        // is not safe.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
        // A failed QVERIFY returns from the slot at once, so the restoring is tied to the scope
        // and not put at the end.
        const auto restore = qScopeGuard([&savedHome] { qputenv("XDG_CONFIG_HOME", savedHome); });
        QVERIFY(QDir().mkpath(home + QStringLiteral("/vantorel")));
        const QString path = home + QStringLiteral("/vantorel/Cubbyhold.json");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

        LogCapture log;
        std::promise<std::unique_ptr<QSettings>> opened;
        std::future<std::unique_ptr<QSettings>> result = opened.get_future();
        // Opening runs on a thread of its own, so if it blocks, this one can still notice and
        // report it. The promise hands over the finished settings.
        std::thread opener([&opened] { opened.set_value(JsonSettingsFormat::openStandard()); });
        const bool prompt = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!prompt) {
            // A reader waits in the pipe: a writer that comes and goes lets it finish.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        // Must come before the check: a failing QVERIFY2 returns, and destroying a thread that has
        // not been joined ends the program.
        opener.join();
        QVERIFY2(prompt, "opening the settings waited on the pipe");
        // get() may be called only once, as it moves the pointer out of the future.
        const std::unique_ptr<QSettings> settings = result.get();

        QVERIFY(settings->allKeys().isEmpty());
        settings->setValue("placement", QStringLiteral("menuBar"));
        settings->sync();
        struct stat status { };
        // lstat() looks at the path without opening it, so the check cannot block on the pipe, and
        // it would not follow a link put in its place.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
        // The pipe is neither renamed nor replaced by the sync() above; the changed placement
        // stays in memory only.
        QVERIFY(!QFile::exists(path + ".unreadable"));
        QCOMPARE(log.messages("com.vantorel.Cubbyhold.app").size(), 1);
        QVERIFY(log.messages("com.vantorel.Cubbyhold.app").first().contains(path));
    }
};

QTEST_GUILESS_MAIN(TestJsonSettingsFormat)
#include "tst_JsonSettingsFormat.moc"
