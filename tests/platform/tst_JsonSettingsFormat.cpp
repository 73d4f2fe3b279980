#include "platform/JsonSettingsFormat.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestJsonSettingsFormat : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_counter = 0;

    // A new file each time: QSettings keeps what it read of a file for the whole process.
    QString file(const QByteArray& content = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("s%1.json").arg(++m_counter));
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
        QCOMPARE(settings->value("text").typeId(), QMetaType::QString);
        QCOMPARE(settings->value("whole").toLongLong(), 420);
        QVERIFY(settings->value("whole").typeId() != QMetaType::QString);
        QCOMPARE(settings->value("fraction").typeId(), QMetaType::Double);
        QCOMPARE(settings->value("list").typeId(), QMetaType::QVariantList);
        QCOMPARE(settings->value("list").toStringList(), QStringList({ "a", "b" }));
        QCOMPARE(settings->value("empty").toList().size(), 0);
        QCOMPARE(settings->value("group/inner").toString(), "x");
        QVERIFY(settings->contains("nothing"));
        QVERIFY(!settings->contains("missing"));
    }

    void writesJsonWithTheTypesKept()
    {
        const QString path = file();
        {
            const auto settings = JsonSettingsFormat::open(path);
            settings->setValue("flag", true);
            settings->setValue("text", QStringLiteral("1"));
            settings->setValue("whole", 7);
            settings->setValue("list", QStringList { "open", "recall" });
            settings->setValue("group/inner", QStringLiteral("x"));
            settings->setValue("bytes", QByteArray("{\"keyCode\":49}"));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(root.value("flag"), QJsonValue(true));
        QCOMPARE(root.value("text"), QJsonValue("1"));
        QCOMPARE(root.value("whole"), QJsonValue(7));
        QCOMPARE(root.value("list"), QJsonValue(QJsonArray { "open", "recall" }));
        QCOMPARE(root.value("group"), QJsonValue(QJsonObject { { "inner", "x" } }));
        QCOMPARE(root.value("bytes"), QJsonValue("{\"keyCode\":49}"));
    }

    void unreadableFileIsSetAsideNotOverwritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("broken") << QByteArray("{ \"soundsEnabled\": false, not json");
        QTest::newRow("array") << QByteArray("[1, 2]");
    }

    void unreadableFileIsSetAsideNotOverwritten()
    {
        QFETCH(QByteArray, content);
        const QString path = file(content);
        LogCapture log;
        {
            const auto settings = JsonSettingsFormat::open(path);
            QCOMPARE(settings->status(), QSettings::NoError);
            QVERIFY(settings->allKeys().isEmpty());
            settings->setValue("placement", QStringLiteral("center"));
        }
        QFile aside(path + ".unreadable");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
        QCOMPARE(log.messages("com.vantorel.Cubbyhold.app").size(), 1);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(kept.readAll()).object(), QJsonObject({ { "placement", "center" } }));
    }

    void emptyFileIsNoSettingsYet()
    {
        const QString path = file("");
        const auto settings = JsonSettingsFormat::open(path);
        QCOMPARE(settings->status(), QSettings::NoError);
        QVERIFY(!QFile::exists(path + ".unreadable"));
    }

    void standardFileIsInTheConfigFolder()
    {
        const auto settings = JsonSettingsFormat::openStandard();
        QCOMPARE(settings->fileName(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/vantorel/Cubbyhold.json");
    }
};

QTEST_GUILESS_MAIN(TestJsonSettingsFormat)
#include "tst_JsonSettingsFormat.moc"
