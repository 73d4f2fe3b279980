#pragma once

#include <QDir>
#include <QHash>
#include <QString>
#include <QTranslator>

// "~/a/b" as a path in the test's home folder; other paths as they are.
inline QString inHome(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// Translates a few texts of one context, as an installed translation would.
class FakeTranslation : public QTranslator {
public:
    FakeTranslation(const char* context, QHash<QString, QString> texts)
        : m_context(context)
        , m_texts(std::move(texts))
    {
    }
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, m_context) != 0)
            return QString();
        return m_texts.value(QString::fromUtf8(source));
    }

private:
    const char* m_context;
    QHash<QString, QString> m_texts;
};
