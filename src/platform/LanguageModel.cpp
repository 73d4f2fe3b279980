#include "platform/LanguageModel.h"

#include "platform/JsonWriter.h"
#include "platform/LanguageModelReply.h"

#include "platform/Logging.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <cstring>

namespace {

const char* const kKeepAlive = "10m";
// The context asked of the server: room for the answer, and the bounds.
constexpr qint64 kAnswerTokens = 2048;
constexpr qint64 kSmallestContext = 4096;
constexpr qint64 kLargestContext = 32768;

// A request body that can be read once only (see LanguageModel::post).
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_read);
        if (count <= 0)
            return m_read >= m_bytes.size() ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

// The schema as written: the objects under "properties" keep the order of their "required"
// list (the server's grammar, and so the answer, follows it), all other keys sorted.
void writeSchema(JsonWriter& out, const QJsonValue& value, const QJsonArray& order = {})
{
    if (value.isArray()) {
        out.beginArray();
        for (const QJsonValue& element : value.toArray())
            writeSchema(out, element);
        out.endArray();
        return;
    }
    if (!value.isObject()) {
        out.value(value);
        return;
    }
    const QJsonObject object = value.toObject();
    QStringList keys;
    for (const QJsonValue& name : order) {
        if (name.isString() && object.contains(name.toString()) && !keys.contains(name.toString()))
            keys.append(name.toString());
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!keys.contains(it.key()))
            keys.append(it.key());
    }
    const QJsonArray required = object.value(QLatin1String("required")).toArray();
    out.beginObject();
    for (const QString& key : std::as_const(keys)) {
        out.key(key);
        writeSchema(out, object.value(key), key == QLatin1String("properties") ? required : QJsonArray());
    }
    out.endObject();
}

// Text for another program: compact, and "/" plain, as QJsonDocument writes it.
JsonWriter requestWriter()
{
    return JsonWriter(JsonWriter::Compact, JsonWriter::Slashes::Plain);
}

} // namespace

// --- LanguageModel::Settings ---

QUrl LanguageModel::Settings::defaultUrl()
{
    return QUrl(QStringLiteral("http://127.0.0.1:11434"));
}

LanguageModel::Settings LanguageModel::Settings::fromEnvironment()
{
    Settings settings;
    const QString url = qEnvironmentVariable("CUBBYHOLD_MODEL_URL").trimmed();
    if (!url.isEmpty())
        settings.baseUrl = QUrl(url, QUrl::StrictMode);
    settings.model = qEnvironmentVariable("CUBBYHOLD_MODEL").trimmed();
    return settings;
}

// --- LanguageModel ---

bool LanguageModel::isConnectionFailure(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError;
}

LanguageModel::LanguageModel(const Settings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_network(new QNetworkAccessManager(this))
    , m_probeTimer(new QTimer(this))
{
    // Folder and file names go into the prompts: they must not travel through a proxy
    // or be redirected elsewhere.
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    m_probeTimer->setSingleShot(true);
    connect(m_probeTimer, &QTimer::timeout, this, [this] {
        if (QNetworkReply* probe = m_probe) {
            m_probe = nullptr;
            probe->disconnect(this);
            probe->abort();
            probe->deleteLater();
        }
        endCheck(Availability::Unavailable);
    });

    const QUrl& url = m_settings.baseUrl;
    m_refused = !url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || !isLoopback(url);
    if (m_refused) {
        qCWarning(lcIntelligence, "Model server refused: %s is not an address on this computer",
            qUtf8Printable(url.toString()));
        return;
    }
    refreshAvailability();
}

LanguageModel::~LanguageModel()
{
    if (QNetworkReply* probe = m_probe) {
        probe->disconnect(this);
        probe->abort();
    }
}

bool LanguageModel::isLoopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QUrl LanguageModel::endpoint(const QString& path) const
{
    QUrl url = m_settings.baseUrl;
    QString base = url.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    url.setPath(base + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QNetworkReply* LanguageModel::post(const QString& path, const QJsonObject& body)
{
    return post(path, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QNetworkReply* LanguageModel::post(const QString& path, const QByteArray& body)
{
    QNetworkRequest request(endpoint(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Sent once: Qt's network layer sends a request again when the server closes the
    // connection without answering, and the model would do the whole work twice. A body
    // that cannot be read a second time makes that attempt fail instead.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* device = new OneShotBody(body);
    QNetworkReply* reply = m_network->post(request, device);
    device->setParent(reply);
    return reply;
}

QByteArray LanguageModel::schemaText(const QJsonObject& schema)
{
    JsonWriter out = requestWriter();
    writeSchema(out, schema);
    return out.finish();
}

int LanguageModel::contextLength(qsizetype requestBytes)
{
    const qint64 tokens = qint64(requestBytes) / 3 + kAnswerTokens;
    qint64 context = kSmallestContext;
    while (context < tokens && context < kLargestContext)
        context *= 2;
    return int(std::min<qint64>(context, kLargestContext));
}

bool LanguageModel::breaksOrHidesText(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

QString LanguageModel::excerpt(const QString& text)
{
    QString line;
    qsizetype characters = 0;
    qsizetype i = 0;
    while (i < text.size() && characters < kExcerptLength) {
        char32_t c = text.at(i).unicode();
        qsizetype units = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        // Nothing from outside may start a log line of its own or turn the text around.
        line += breaksOrHidesText(c) ? QString(QLatin1Char(' ')) : text.mid(i, units);
        i += units;
        ++characters;
    }
    if (i < text.size())
        line += QChar(0x2026);
    return line;
}

void LanguageModel::setAvailability(Availability availability)
{
    if (m_availability == availability)
        return;
    m_availability = availability;
    emit availabilityChanged();
}

void LanguageModel::refreshAvailability()
{
    if (m_refused)
        return;
    if (QNetworkReply* old = m_probe) {
        m_probe = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }

    QNetworkReply* reply = m_network->get(QNetworkRequest(endpoint(QStringLiteral("api/tags"))));
    m_probe = reply;
    m_probeTimer->start(m_settings.probeTimeout);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply->bytesAvailable() > m_settings.maxResponseBytes) {
            m_probeTimer->stop();
            m_probe = nullptr;
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
            endCheck(Availability::Unavailable);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (m_probe != reply)
            return;
        m_probe = nullptr;
        m_probeTimer->stop();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0)
            endCheck(isConnectionFailure(reply->error()) ? Availability::ServerMissing : Availability::Unavailable);
        else if (status != 200)
            endCheck(Availability::Unavailable);
        else
            endCheck(applyModelList(reply->readAll()));
    });
}

void LanguageModel::endCheck(Availability availability)
{
    setAvailability(availability);
    emit availabilityChecked();
}

LanguageModel::Availability LanguageModel::applyModelList(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue models = document.isObject() ? document.object().value(QLatin1String("models")) : QJsonValue();
    if (!models.isArray())
        return Availability::Unavailable;
    QStringList names;
    for (const QJsonValue& entry : models.toArray()) {
        QJsonValue name = entry.toObject().value(QLatin1String("name"));
        if (!name.isString())
            name = entry.toObject().value(QLatin1String("model"));
        if (name.isString() && !name.toString().isEmpty())
            names.append(name.toString());
    }

    QString chosen;
    const QString& wanted = m_settings.model;
    if (wanted.isEmpty()) {
        if (!names.isEmpty())
            chosen = names.first();
    } else {
        // The server names an untagged model "name:latest".
        for (const QString& name : std::as_const(names)) {
            if (name == wanted || name == wanted + QLatin1String(":latest")) {
                chosen = name;
                break;
            }
        }
    }
    if (chosen.isEmpty())
        return Availability::ModelMissing;
    m_modelName = chosen;
    return Availability::Available;
}

void LanguageModel::replyFailedToConnect()
{
    refreshAvailability();
}

void LanguageModel::replyFoundNoModel()
{
    refreshAvailability();
}

LanguageModelReply* LanguageModel::chat(const QString& instructions, const QString& prompt, const QJsonObject& schema,
    const GenerationOptions& options, std::chrono::milliseconds timeout)
{
    if (m_refused || m_modelName.isEmpty()) {
        auto* reply = new LanguageModelReply(this, nullptr, m_settings.maxResponseBytes, timeout);
        const bool refused = m_refused;
        QTimer::singleShot(0, reply, [reply, refused] {
            if (refused)
                reply->fail(LanguageModelReply::Error::Connection,
                    QStringLiteral("The model server's address is not on this computer."));
            else
                reply->fail(LanguageModelReply::Error::ModelMissing, QStringLiteral("No model is ready."));
        });
        return reply;
    }

    // A server's default context may be smaller than the request: it would then drop
    // the start of the prompt without a word.
    const qsizetype requestBytes
        = instructions.toUtf8().size() + prompt.toUtf8().size() + schemaText(schema).size();

    JsonWriter out = requestWriter();
    out.beginObject();
    out.key(QLatin1String("messages"));
    out.beginArray();
    const auto message = [&out](QLatin1String role, const QString& content) {
        out.beginObject();
        out.key(QLatin1String("content"));
        out.string(content);
        out.key(QLatin1String("role"));
        out.string(role);
        out.endObject();
    };
    if (!instructions.isEmpty())
        message(QLatin1String("system"), instructions);
    message(QLatin1String("user"), prompt);
    out.endArray();
    out.key(QLatin1String("model"));
    out.string(m_modelName);
    out.key(QLatin1String("options"));
    out.beginObject();
    out.key(QLatin1String("num_ctx"));
    out.integer(contextLength(requestBytes));
    if (options.temperature) {
        out.key(QLatin1String("temperature"));
        out.value(QJsonValue(*options.temperature));
    }
    out.endObject();
    out.key(QLatin1String("stream"));
    out.boolean(false);
    // The schema goes in as written, its properties in their order.
    out.key(QLatin1String("format"));
    writeSchema(out, schema);
    out.endObject();
    const QByteArray text = out.finish();

    return new LanguageModelReply(this, post(QStringLiteral("api/chat"), text), m_settings.maxResponseBytes, timeout);
}

void LanguageModel::prewarm()
{
    if (m_refused || m_modelName.isEmpty())
        return;
    // A generate request without a prompt only loads the model.
    QNetworkReply* reply = post(QStringLiteral("api/generate"),
        QJsonObject {
            { QStringLiteral("model"), m_modelName }, { QStringLiteral("keep_alive"), QLatin1String(kKeepAlive) } });
    reply->setReadBufferSize(m_settings.maxResponseBytes);
    QTimer::singleShot(std::chrono::minutes(3), reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0
            && isConnectionFailure(reply->error()))
            replyFailedToConnect();
    });
}
