/*
 * Builds JSON text by appending straight to one string, m_out, with no document tree in between.
 * The writers of values first call beforeValue(), which puts the comma and line break an array
 * element needs, or nothing right after a key; the key() methods place their own comma and set
 * m_afterKey. One m_level and one m_first serve all nesting, so begin and end calls must pair up
 * and each key needs one value after it. The text is taken at the end with finishInPlace() or
 * finish().
 */
#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

JsonWriter::JsonWriter(Format format, Slashes slashes)
    : m_format(format)
    , m_slashes(slashes)
{
    m_out.reserve(64 * 1024);
}

void JsonWriter::newline()
{
    if (m_format != Indented)
        return;
    m_out.push_back('\n');
    // Two levels deep gives eight spaces. The level must not be negative here, since the cast
    // would turn it into a huge count.
    m_out.append(std::size_t(m_level) * 4, ' ');
}

void JsonWriter::beforeValue()
{
    // The key has already written the comma and the indentation, so its value follows on the same
    // line.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // The outermost value has no siblings and starts the text without a line break.
    if (m_level == 0)
        return;
    if (!m_first)
        m_out.push_back(',');
    m_first = false;
    newline();
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_out.push_back('{');
    ++m_level;
    m_first = true;
}

void JsonWriter::endObject()
{
    // Lowered before the line break, so that the closing brace lines up with the line that opened
    // the object.
    --m_level;
    // An empty container still closes on a line of its own, as QJsonDocument writes it.
    newline();
    m_out.push_back('}');
    // The closed object is itself an element of its parent, so whatever follows there needs a
    // comma, even if the object was empty.
    m_first = false;
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_out.push_back('[');
    ++m_level;
    m_first = true;
}

void JsonWriter::endArray()
{
    --m_level;
    newline();
    m_out.push_back(']');
    m_first = false;
}

void JsonWriter::key(QLatin1String name)
{
    if (!m_first)
        m_out.push_back(',');
    m_first = false;
    newline();
    m_out.push_back('"');
    // Copied without escaping: a quote, backslash or control character in the name would break the
    // document.
    m_out.append(name.data(), std::size_t(name.size()));
    m_out.append(m_format == Indented ? "\": " : "\":");
    m_afterKey = true;
}

void JsonWriter::key(const QString& name)
{
    if (!m_first)
        m_out.push_back(',');
    m_first = false;
    newline();
    escaped(name);
    m_out.append(m_format == Indented ? ": " : ":");
    m_afterKey = true;
}

void JsonWriter::string(const QString& text)
{
    beforeValue();
    escaped(text);
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    m_out.append(value ? "true" : "false");
}

void JsonWriter::integer(qint64 value)
{
    beforeValue();
    m_out.append(std::to_string(value));
}

void JsonWriter::number(double value)
{
    beforeValue();
    // Qt's own form of a double (shortest text that reads back the same).
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only an array or an object at the top, so the number is wrapped in an
    // array and the brackets are cut off: "[0.5]" has five bytes, and the three from offset 1 are
    // kept.
    m_out.append(text.constData() + 1, std::size_t(text.size() - 2));
}

void JsonWriter::null()
{
    beforeValue();
    m_out.append("null");
}

void JsonWriter::value(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null: null(); break;
    case QJsonValue::Bool: boolean(v.toBool()); break;
    case QJsonValue::Double: {
        // toInteger() answers its default for a number that is not a whole qint64.
        const qint64 i = v.toInteger(0);
        // Two different defaults tell a real result from a failed one: 2.5 answers 0 and then 1,
        // so it goes to number(), while a true 0 answers 0 both times.
        if (i == v.toInteger(1))
            integer(i);
        else
            number(v.toDouble());
        break;
    }
    case QJsonValue::String: string(v.toString()); break;
    case QJsonValue::Array:
        beginArray();
        for (const QJsonValue& element : v.toArray())
            value(element);
        endArray();
        break;
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject o = v.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            key(it.key());
            value(it.value());
        }
        endObject();
        break;
    }
    case QJsonValue::Undefined: break;
    }
}

void JsonWriter::escaped(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    m_out.push_back('"');
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype run = 0; // start of a run of non-ASCII units, encoded together
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= 0x80)
            continue;
        // An ASCII unit ends the run. Encoding the run as a whole keeps the two halves of a
        // surrogate pair together, which separate conversion would destroy.
        if (run < i) {
            const QByteArray utf8 = QStringView(u + run, i - run).toUtf8();
            m_out.append(utf8.constData(), std::size_t(utf8.size()));
        }
        run = i + 1;
        if (c >= 0x20 && c != '"' && c != '\\' && (c != '/' || m_slashes == Slashes::Plain)) {
            m_out.push_back(char(c));
            continue;
        }
        m_out.push_back('\\');
        switch (c) {
        case '"': m_out.push_back('"'); break;
        case '\\': m_out.push_back('\\'); break;
        case '/': m_out.push_back('/'); break;
        case '\b': m_out.push_back('b'); break;
        case '\f': m_out.push_back('f'); break;
        case '\n': m_out.push_back('n'); break;
        case '\r': m_out.push_back('r'); break;
        case '\t': m_out.push_back('t'); break;
        default:
            m_out.append("u00");
            m_out.push_back(hex[c >> 4]);
            m_out.push_back(hex[c & 0xf]);
        }
    }
    // Text that ends in non-ASCII units has no ASCII unit after them to write them out.
    if (run < n) {
        const QByteArray utf8 = QStringView(u + run, n - run).toUtf8();
        m_out.append(utf8.constData(), std::size_t(utf8.size()));
    }
    m_out.push_back('"');
}

void JsonWriter::reserve(std::size_t bytes)
{
    m_out.reserve(bytes);
}

QByteArrayView JsonWriter::finishInPlace()
{
    // Each call adds a newline when indented, so call it once for a document.
    if (m_format == Indented)
        m_out.push_back('\n');
    return QByteArrayView(m_out.data(), qsizetype(m_out.size()));
}

QByteArray JsonWriter::finish()
{
    // Copied before the clear, because the view points into m_out.
    const QByteArray result = finishInPlace().toByteArray();
    m_out.clear();
    return result;
}
