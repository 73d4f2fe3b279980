#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <string>

// Writes JSON as a stream, in the layout of QJsonDocument (four spaces a level when
// indented), with every "/" inside a text written as "\/". Writers of objects give the
// keys in sorted order themselves. Used for the data files, which can be large and are
// written on the GUI thread: nothing is built in between.
class JsonWriter {
public:
    enum Format { Indented, Compact };
    explicit JsonWriter(Format format = Indented);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QLatin1String name); // then exactly one value

    void string(const QString& text);
    void boolean(bool value);
    void integer(qint64 value);
    void number(double value);
    void null();
    void value(const QJsonValue& value); // any JSON value, objects with their keys sorted

    QByteArray finish(); // the document, with a final newline when indented

private:
    void beforeValue();
    void newline();
    void escaped(const QString& text);

    Format m_format;
    std::string m_out;
    int m_level = 0;
    bool m_first = true;     // no element yet in the current container
    bool m_afterKey = false; // the next value belongs to a key just written
};

// The JSON object a record writes with its write(JsonWriter&).
template <class Record>
QJsonObject jsonObjectOf(const Record& record)
{
    JsonWriter writer(JsonWriter::Compact);
    record.write(writer);
    return QJsonDocument::fromJson(writer.finish()).object();
}
