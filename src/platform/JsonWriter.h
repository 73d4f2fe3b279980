#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <string>

// Writes JSON as a stream, in the layout of QJsonDocument (four spaces a level when
// indented), with every "/" inside a text written as "\/" unless told otherwise (the data
// files have always had it; what goes to another program has the plain "/" that
// QJsonDocument writes). Writers of objects give the keys in the order they want, sorted
// for the data files. Used for the data files, which can be large and are written on the
// GUI thread: nothing is built in between.
class JsonWriter {
public:
    enum Format { Indented, Compact };
    enum class Slashes { Escaped, Plain };
    explicit JsonWriter(Format format = Indented, Slashes slashes = Slashes::Escaped);

    // Room for a document of about this many bytes (the size of the last one written), so that
    // a large document is not moved while it grows.
    void reserve(std::size_t bytes);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QLatin1String name); // then exactly one value; the name as it stands (ASCII)
    void key(const QString& name); // the same, for any name: escaped as a text is

    void string(const QString& text);
    void boolean(bool value);
    void integer(qint64 value);
    void number(double value);
    void null();
    void value(const QJsonValue& value); // any JSON value, objects with their keys sorted

    // Ends the document (with a final newline when indented) and answers it, left in the
    // writer: the view lasts as long as the writer and nothing more is written.
    QByteArrayView finishInPlace();
    QByteArray finish(); // the same, as a copy

private:
    void beforeValue();
    void newline();
    void escaped(const QString& text);

    Format m_format;
    Slashes m_slashes;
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
