/*
 * Runs the model client against a fake HTTP server that lives in the same process, so both sides
 * advance only while the event loop turns. Most tests start the server, build a LanguageModel from
 * its address and wait for the availability check that the constructor begins. Chat tests then
 * queue an answer before they send, because the server hands out what is already queued, and
 * compare both the finished reply and the recorded requests. Tables drive the address,
 * availability, failure and context cases. No server or model is shared between tests, so a test
 * can drop connections or destroy its server freely.
 */
#include "platform/LanguageModel.h"
#include "platform/LanguageModelReply.h"
#include "platform/LanguageModelSession.h"

#include "support/FakeModelServer.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using Availability = LanguageModel::Availability;

namespace {

// Fields other than the address and the name keep their defaults. An empty name asks for no model
// in particular, and the first one the server lists is then used.
LanguageModel::Settings settingsFor(const QUrl& url, const QString& model = {})
{
    LanguageModel::Settings settings;
    settings.baseUrl = url;
    settings.model = model;
    return settings;
}

// With a single property there is no order to choose, so this schema reads the same whether its
// properties follow "required" or the alphabet. Order is tested with a schema of its own in
// chatBodyIsWrittenByteForByte.
const QJsonObject kSchema { { QStringLiteral("type"), QStringLiteral("object") },
    { QStringLiteral("properties"),
        QJsonObject {
            { QStringLiteral("name"), QJsonObject { { QStringLiteral("type"), QStringLiteral("string") } } } } },
    { QStringLiteral("required"), QJsonArray { QStringLiteral("name") } } };

// Waits for a reply to finish and keeps it for inspection.
bool waitFor(LanguageModelReply* reply, int timeoutMs = 10000)
{
    // Polls the flag while events are processed, so a reply that had already finished before the
    // call is noticed too. The result is false when the time runs out, and the caller still owns
    // the reply.
    return QTest::qWaitFor([reply] { return reply->isFinished(); }, timeoutMs);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name without that ending.
class tst_LanguageModel : public QObject {
    Q_OBJECT

private slots:
    void loopbackAddresses_data();
    void loopbackAddresses();
    void settingsComeFromTheEnvironment();
    void nonLoopbackAddressIsRefused();

    void availabilityFollowsTheServer_data();
    void availabilityFollowsTheServer();
    void availabilityChangesAreSignalledOnce();
    void baseUrlMayCarryAPath();

    void chatRequestIsBuiltAsOllamaExpects();
    void chatBodyIsWrittenByteForByte();
    void prewarmLoadsTheModel();
    void sessionsAddTheSchemaToThePrompt();

    void failuresOfAChat_data();
    void failuresOfAChat();
    void contextFitsTheRequest_data();
    void contextFitsTheRequest();
    void slowAnswerTimesOut();
    void abortStopsTheRequest();
    void missingModelAndLostServerRefreshTheAvailability();
};

void tst_LanguageModel::loopbackAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("default") << "http://127.0.0.1:11434" << true;
    QTest::newRow("localhost") << "http://localhost:8080" << true;
    QTest::newRow("LOCALHOST") << "http://LOCALHOST:8080" << true;
    QTest::newRow("127/8") << "http://127.8.9.10:1" << true;
    QTest::newRow("ipv6") << "http://[::1]:11434" << true;
    QTest::newRow("lan") << "http://192.168.1.20:11434" << false;
    QTest::newRow("any") << "http://0.0.0.0:11434" << false;
    QTest::newRow("name") << "http://models.example.com" << false;
    // The host has to match as a whole: a test for the prefix "localhost" would let this name
    // through.
    QTest::newRow("localhost lookalike") << "http://localhost.example.com" << false;
    QTest::newRow("mapped ipv4") << "http://[::ffff:8.8.8.8]" << false;
}

void tst_LanguageModel::loopbackAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, loopback);
    QCOMPARE(LanguageModel::isLoopback(QUrl(url)), loopback);
}

void tst_LanguageModel::settingsComeFromTheEnvironment()
{
    // Both variables are cleared first, since the shell that starts the test may have them set and
    // the defaults would then not show.
    qunsetenv("CUBBYHOLD_MODEL_URL");
    qunsetenv("CUBBYHOLD_MODEL");
    LanguageModel::Settings defaults = LanguageModel::Settings::fromEnvironment();
    QCOMPARE(defaults.baseUrl, QUrl("http://127.0.0.1:11434"));
    QCOMPARE(defaults.model, QString());

    qputenv("CUBBYHOLD_MODEL_URL", "http://localhost:8081");
    qputenv("CUBBYHOLD_MODEL", "qwen2.5:3b");
    LanguageModel::Settings set = LanguageModel::Settings::fromEnvironment();
    QCOMPARE(set.baseUrl, QUrl("http://localhost:8081"));
    QCOMPARE(set.model, QStringLiteral("qwen2.5:3b"));
    qunsetenv("CUBBYHOLD_MODEL_URL");
    qunsetenv("CUBBYHOLD_MODEL");
}

void tst_LanguageModel::nonLoopbackAddressIsRefused()
{
    // The capture has to exist before the model, because the refusal is logged while the model is
    // constructed.
    LogCapture log;
    LanguageModel model(settingsFor(QUrl("http://10.255.255.1:11434")));
    QVERIFY(model.isAddressRefused());
    QCOMPARE(model.availability(), Availability::Unavailable);
    QCOMPARE(log.messages("com.vantorel.Cubbyhold.intelligence").size(), 1);

    // Asking again must not lift the refusal: availability is still Unavailable after this call
    // and the chat below.
    model.refreshAvailability();
    // A refused model still hands back a reply that finishes by itself, so callers need no special
    // case. Had the request gone out and waited through its 5 seconds, the error would be Timeout
    // rather than Connection.
    std::unique_ptr<LanguageModelReply> reply(model.chat("i", "p", kSchema, {}, 5s));
    QVERIFY(waitFor(reply.get()));
    QCOMPARE(reply->error(), LanguageModelReply::Error::Connection);
    QCOMPARE(model.availability(), Availability::Unavailable);

    // An address that is not a web address at all is refused the same way.
    LanguageModel other(settingsFor(QUrl("file:///run/ollama.sock")));
    QVERIFY(other.isAddressRefused());
}

void tst_LanguageModel::availabilityFollowsTheServer_data()
{
    QTest::addColumn<bool>("serverRuns");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("tagsStatus");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<Availability>("expected");
    QTest::addColumn<QString>("chosen");

    const QStringList two { "llama3.2:latest", "qwen2.5:7b" };
    // The list is filled in but plays no part, as the model is pointed at an address other than
    // the server's.
    QTest::newRow("no server") << false << two << 200 << "" << Availability::ServerMissing << "";
    QTest::newRow("no model") << true << QStringList() << 200 << "" << Availability::ModelMissing << "";
    QTest::newRow("first listed") << true << two << 200 << "" << Availability::Available << "llama3.2:latest";
    QTest::newRow("named") << true << two << 200 << "qwen2.5:7b" << Availability::Available << "qwen2.5:7b";
    // A name without a tag matches the listed ":latest" entry, and modelName() then gives the full
    // listed name, "llama3.2:latest", not the text that was asked for.
    QTest::newRow("untagged name") << true << two << 200 << "llama3.2" << Availability::Available << "llama3.2:latest";
    // A named model that is not listed does not fall back to the first one, so the chosen name
    // stays empty.
    QTest::newRow("named missing") << true << two << 200 << "mistral" << Availability::ModelMissing << "";
    // A server that answers with an error is told apart from one that does not answer: this is
    // Unavailable, not ServerMissing.
    QTest::newRow("server error") << true << two << 500 << "" << Availability::Unavailable << "";
}

void tst_LanguageModel::availabilityFollowsTheServer()
{
    QFETCH(bool, serverRuns);
    QFETCH(QStringList, listed);
    QFETCH(int, tagsStatus);
    QFETCH(QString, wanted);
    QFETCH(Availability, expected);
    QFETCH(QString, chosen);

    FakeModelServer server;
    QVERIFY(server.listen());
    server.setModels(listed);
    // The number in the row only decides whether a failure is queued. It is not passed on, so a
    // row with another status would still get the answer serverError() builds.
    if (tagsStatus != 200)
        server.enqueue("/api/tags", FakeModelServer::serverError("boom"));
    const QUrl url = serverRuns ? server.url() : FakeModelServer::unusedUrl();

    LanguageModel model(settingsFor(url, wanted));
    // True straight after construction, since the answer cannot be handled before the event loop
    // runs.
    QVERIFY(model.isRefreshing());
    // Waits for the check to end rather than for the expected value, so a row cannot pass on
    // whatever value the model held before the answer came.
    QTRY_VERIFY_WITH_TIMEOUT(!model.isRefreshing(), 10000);
    QCOMPARE(model.availability(), expected);
    QCOMPARE(model.modelName(), chosen);
}

void tst_LanguageModel::availabilityChangesAreSignalledOnce()
{
    FakeModelServer server;
    QVERIFY(server.listen());
    // The fake server lists a model unless told otherwise, so the list is emptied before the model
    // makes its first check.
    server.setModels({});
    LanguageModel model(settingsFor(server.url()));
    // Attached after construction without missing anything: the first change comes only once
    // events are processed.
    QSignalSpy changes(&model, &LanguageModel::availabilityChanged);
    QTRY_COMPARE(model.availability(), Availability::ModelMissing);
    QCOMPARE(changes.size(), 1);

    // The same answer again changes nothing.
    model.refreshAvailability();
    // Two requests are the constructor's own check and the one just asked for.
    QTRY_COMPARE(server.requests("/api/tags").size(), 2);
    // The server counts a request when it arrives, before the model has seen the answer. Without
    // this pause the count of signals could be read too early to catch a needless one.
    QTest::qWait(100);
    QCOMPARE(changes.size(), 1);

    server.setModels({ "phi3:latest" });
    model.refreshAvailability();
    QTRY_COMPARE(model.availability(), Availability::Available);
    // One signal for the change to ModelMissing and one for the change to Available; the repeated
    // check in between added none.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(model.modelName(), QStringLiteral("phi3:latest"));
}

void tst_LanguageModel::baseUrlMayCarryAPath()
{
    FakeModelServer server;
    QVERIFY(server.listen());
    QUrl url = server.url();
    // The trailing slash matters: "/ollama/" joined with "api/tags" must keep the path and give
    // one slash between them, not drop "/ollama" or double the slash.
    url.setPath("/ollama/");
    LanguageModel model(settingsFor(url));
    // Only the path of the request is of interest, so the test waits for the request and not for
    // an availability.
    QTRY_COMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().path, QStringLiteral("/ollama/api/tags"));
}

void tst_LanguageModel::chatRequestIsBuiltAsOllamaExpects()
{
    FakeModelServer server;
    QVERIFY(server.listen());
    LanguageModel model(settingsFor(server.url()));
    QTRY_COMPARE(model.availability(), Availability::Available);

    // Texts that look like JSON or carry quotes stay texts.
    const QString instructions = QStringLiteral("Be \"brief\"\n}");
    const QString prompt = QStringLiteral("Folder: \"a\", {\"x\": 1}\n\u00E9t\u00E9 \u203A \\");
    // Queued answers are used in order: the first chat gets "x", the second "y".
    server.enqueueChat(FakeModelServer::chatAnswer("{\"name\":\"x\"}"));
    server.enqueueChat(FakeModelServer::chatAnswer("{\"name\":\"y\"}"));

    GenerationOptions cold;
    // Zero is a temperature like any other and must be sent. The second chat, with default
    // options, shows that an unset temperature is left out instead.
    cold.temperature = 0.0;
    std::unique_ptr<LanguageModelReply> first(model.chat(instructions, prompt, kSchema, cold, 10s));
    QVERIFY(waitFor(first.get()));
    QCOMPARE(first->error(), LanguageModelReply::Error::None);
    QCOMPARE(first->content(), QStringLiteral("{\"name\":\"x\"}"));

    std::unique_ptr<LanguageModelReply> second(model.chat(instructions, prompt, kSchema, {}, 10s));
    QVERIFY(waitFor(second.get()));

    const QList<FakeModelServer::Request> chats = server.requests("/api/chat");
    QCOMPARE(chats.size(), 2);
    QCOMPARE(chats[0].method, QByteArray("POST"));
    QVERIFY(chats[0].headers.value("content-type").startsWith("application/json"));
    // Comparing parsed objects ignores the order of keys, so this test checks only what is sent;
    // chatBodyIsWrittenByteForByte checks how it is written.
    const QJsonObject body = chats[0].json();
    const QJsonObject expected {
        { "model", "test-model:latest" },
        { "messages",
            QJsonArray { QJsonObject { { "role", "system" }, { "content", instructions } },
                QJsonObject { { "role", "user" }, { "content", prompt } } } },
        { "stream", false },
        { "format", kSchema },
        { "options", QJsonObject { { "temperature", 0.0 }, { "num_ctx", 4096 } } },
    };
    QCOMPARE(body, expected);
    // Without a temperature the server's own temperature holds; the context is always sent.
    QCOMPARE(chats[1].json().value("options").toObject(), (QJsonObject { { "num_ctx", 4096 } }));
}

// The bytes on the wire: keys sorted as QJsonDocument writes them, the schema last with its
// properties in the order of its "required" list (the server's grammar follows that order),
// "/" plain and UTF-8 as it stands, the schema in the prompt as in "format".
void tst_LanguageModel::chatBodyIsWrittenByteForByte()
{
    FakeModelServer server;
    QVERIFY(server.listen());
    LanguageModel model(settingsFor(server.url()));
    QTRY_COMPARE(model.availability(), Availability::Available);

    // QJsonObject sorts its keys, so "alpha" comes before "zeta" in here whatever the order of
    // writing. Only the "required" array still holds the wanted order, zeta then alpha, and the
    // expected text below follows it. Inside a property the keys stay sorted, "description" before
    // "type".
    const QJsonObject schema { { QStringLiteral("type"), QStringLiteral("object") },
        { QStringLiteral("properties"),
            QJsonObject { { QStringLiteral("zeta"),
                              QJsonObject { { QStringLiteral("type"), QStringLiteral("string") },
                                  { QStringLiteral("description"), QStringLiteral("~/Plans \u00E9t\u00E9") } } },
                { QStringLiteral("alpha"), QJsonObject { { QStringLiteral("type"), QStringLiteral("integer") } } } } },
        { QStringLiteral("required"), QJsonArray { QStringLiteral("zeta"), QStringLiteral("alpha") } } };
    server.enqueueChat(FakeModelServer::chatAnswer("{}"));
    LanguageModelSession session(&model, QStringLiteral("Be \"brief\" / short\t"));
    GenerationOptions options;
    options.temperature = 0.5;
    std::unique_ptr<LanguageModelReply> reply(
        session.respond(QStringLiteral("In /home/ann:"), schema, true, options, 10s));
    QVERIFY(waitFor(reply.get()));

    // This text appears twice in the expected body: as it is after "format", and inside the user's
    // message as a JSON string. Escaping the quotes is enough for the second use, because the text
    // has no backslash and no control character.
    const QByteArray schemaText = R"({"properties":{"zeta":{"description":"~/Plans été","type":"string"},)"
                                  R"("alpha":{"type":"integer"}},"required":["zeta","alpha"],"type":"object"})";
    QCOMPARE(LanguageModel::schemaText(schema), schemaText);
    // The texts as JSON writes them: quotes, tabs and line breaks escaped.
    const QByteArray expected = "{\"messages\":[{\"content\":\"Be \\\"brief\\\" / short\\t\",\"role\":\"system\"},"
                                "{\"content\":\"In /home/ann:\\n\\nAnswer with JSON that matches this schema:\\n"
        + QByteArray(schemaText).replace("\"", "\\\"")
        + R"(","role":"user"}],"model":"test-model:latest","options":{"num_ctx":4096,"temperature":0.5},)"
          R"("stream":false,"format":)"
        + schemaText + "}";
    QCOMPARE(QString::fromUtf8(server.requests("/api/chat").first().body), QString::fromUtf8(expected));
}

void tst_LanguageModel::prewarmLoadsTheModel()
{
    FakeModelServer server;
    QVERIFY(server.listen());
    server.setModels({ "gemma3:4b" });
    LanguageModel model(settingsFor(server.url()));
    // The request needs a model name, and that is known only after the first check has picked one
    // from the server's list.
    QTRY_COMPARE(model.availability(), Availability::Available);
    model.prewarm();
    // prewarm() gives no reply to wait for, so its effect is read from the server. The body names
    // the model and how long to keep it, and carries no prompt.
    QTRY_COMPARE(server.requests("/api/generate").size(), 1);
    QCOMPARE(server.requests("/api/generate").first().json(),
        (QJsonObject { { "model", "gemma3:4b" }, { "keep_alive", "10m" } }));
}

void tst_LanguageModel::sessionsAddTheSchemaToThePrompt()
{
    FakeModelServer server;
    QVERIFY(server.listen());
    LanguageModel model(settingsFor(server.url()));
    QTRY_COMPARE(model.availability(), Availability::Available);

    LanguageModelSession session(&model, "Instructions.");
    server.enqueueChat(FakeModelServer::chatAnswer("{}"));
    // The third argument asks for the schema to be repeated in the prompt. It is added after a
    // blank line and an introducing sentence, while the instructions go out unchanged.
    std::unique_ptr<LanguageModelReply> reply(session.respond("Prompt", kSchema, true, {}, 10s));
    QVERIFY(waitFor(reply.get()));
    QCOMPARE(session.requestCount(), 1);

    const FakeModelServer::Request chat = server.requests("/api/chat").first();
    QCOMPARE(chat.message("system"), QStringLiteral("Instructions."));
    QCOMPARE(chat.message("user"),
        QStringLiteral("Prompt\n\nAnswer with JSON that matches this schema:\n")
            + QString::fromUtf8(QJsonDocument(kSchema).toJson(QJsonDocument::Compact)));
}

// Each row pairs an answer with the error and text it must lead to, under the 2000 byte limit set
// in failuresOfAChat. The long server error has 1500 characters so that it stays below that limit
// and shows the shortening of the message, not TooLarge.
void tst_LanguageModel::failuresOfAChat_data()
{
    QTest::addColumn<FakeModelServer::Answer>("answer");
    QTest::addColumn<LanguageModelReply::Error>("error");
    QTest::addColumn<QString>("description");

    QTest::newRow("server error") << FakeModelServer::serverError("out of memory") << LanguageModelReply::Error::Server
                                  << "Model server error 500: out of memory";
    // The server's words go into log lines: cut short, on one line.
    QTest::newRow("long server error")
        << FakeModelServer::serverError(QString(1500, QLatin1Char('x'))) << LanguageModelReply::Error::Server
        << "Model server error 500: " + QString(LanguageModel::kExcerptLength, QLatin1Char('x')) + QChar(0x2026);
    // The line break, the line separator U+2028 and the direction override U+202E each become one
    // space and are not merged, hence the two spaces before "!".
    QTest::newRow("server error over lines")
        << FakeModelServer::serverError("out of\nmemory\u2028\u202E!") << LanguageModelReply::Error::Server
        << "Model server error 500: out of memory  !";
    // A missing model has an error of its own, apart from Server, although the text is built in
    // the same way from status and message.
    QTest::newRow("model not found") << FakeModelServer::modelNotFound("test-model:latest")
                                     << LanguageModelReply::Error::ModelMissing
                                     << "Model server error 404: model \"test-model:latest\" not found, try "
                                        "pulling it first";
    FakeModelServer::Answer garbage;
    garbage.body = "<html>hello</html>";
    QTest::newRow("not json") << garbage << LanguageModelReply::Error::Protocol
                              << "The model server's answer could not be read.";
    // Valid JSON without a message is as unreadable as HTML: both end as Protocol with the same
    // text.
    FakeModelServer::Answer noMessage = FakeModelServer::jsonAnswer({ { "done", true } });
    QTest::newRow("no message") << noMessage << LanguageModelReply::Error::Protocol
                                << "The model server's answer could not be read.";
    // Following the redirect would send the prompt to another host, past the loopback rule. The
    // 307 is therefore reported as a plain server error, and without a message the text ends after
    // the number.
    FakeModelServer::Answer redirect;
    redirect.status = 307;
    redirect.extraHeaders = "Location: http://models.example.com/api/chat\r\n";
    QTest::newRow("redirect is not followed")
        << redirect << LanguageModelReply::Error::Server << "Model server error 307";
    // The 5000 characters alone exceed the 2000 bytes allowed, so the reply fails even though the
    // answer is well formed.
    FakeModelServer::Answer huge = FakeModelServer::chatAnswer(QString(5000, QLatin1Char('x')));
    QTest::newRow("too large") << huge << LanguageModelReply::Error::TooLarge
                               << "The model's answer is larger than 2000 bytes.";
    // An empty description means that the text is not compared, only that there is one.
    FakeModelServer::Answer dropped;
    dropped.closeWithoutAnswer = true;
    QTest::newRow("dropped") << dropped << LanguageModelReply::Error::Connection << "";
}

void tst_LanguageModel::failuresOfAChat()
{
    QFETCH(FakeModelServer::Answer, answer);
    QFETCH(LanguageModelReply::Error, error);
    QFETCH(QString, description);

    FakeModelServer server;
    QVERIFY(server.listen());
    LanguageModel::Settings settings = settingsFor(server.url());
    settings.maxResponseBytes = 2000;
    LanguageModel model(settings);
    QTRY_COMPARE(model.availability(), Availability::Available);

    server.enqueueChat(answer);
    std::unique_ptr<LanguageModelReply> reply(model.chat("i", "p", kSchema, {}, 10s));
    // Attached after chat() has returned, which is early enough because these replies finish only
    // when events are processed.
    QSignalSpy finished(reply.get(), &LanguageModelReply::finished);
    QVERIFY(waitFor(reply.get()));
    // Gives a second finished signal, from a late network event for instance, time to show up
    // before the count is checked.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(reply->error(), error);
    if (!description.isEmpty())
        QCOMPARE(reply->errorString(), description);
    QVERIFY(!reply->errorString().isEmpty());
    // A failed reply keeps no content, not even the part of a too large answer that had arrived.
    QCOMPARE(reply->content(), QString());
    // Nothing but the model server was asked, and the request went once.
    for (const FakeModelServer::Request& request : server.requests())
        QVERIFY(request.path.startsWith("/api/"));
    QCOMPARE(server.requests("/api/chat").size(), 1);
}

// The context asked of the server holds the whole request and room for the answer, so
// the server never drops the start of a long prompt; it grows in steps, up to a ceiling.
void tst_LanguageModel::contextFitsTheRequest_data()
{
    QTest::addColumn<int>("promptLength");
    QTest::addColumn<QChar>("character");
    QTest::addColumn<int>("context");
    // The expected sizes double from 4096 up to 32768. A prompt of 9000 letters no longer fits the
    // first step and gets 8192; one of 30000 gets 16384.
    QTest::newRow("short") << 10 << QChar(u'a') << 4096;
    QTest::newRow("filing batch") << 9000 << QChar(u'a') << 8192;
    QTest::newRow("long") << 30000 << QChar(u'a') << 16384;
    // As many characters as the "filing batch" row, but each takes three bytes in UTF-8, 27000 in
    // all, and the context is twice as large. An estimate from the character count alone would
    // give both rows the same size.
    QTest::newRow("one token a character") << 9000 << QChar(u'\u6587') << 16384;
    // However long the prompt, the context asked for stops at 32768.
    QTest::newRow("beyond the ceiling") << 200000 << QChar(u'a') << 32768;
}

void tst_LanguageModel::contextFitsTheRequest()
{
    QFETCH(int, promptLength);
    QFETCH(QChar, character);
    QFETCH(int, context);
    FakeModelServer server;
    QVERIFY(server.listen());
    LanguageModel::Settings settings = settingsFor(server.url());
    // The short row still expects 4096 under this limit of 1 MiB, so the room kept for the answer
    // must not grow in step with the response limit.
    settings.maxResponseBytes = 1 << 20;
    LanguageModel model(settings);
    QTRY_COMPARE(model.availability(), Availability::Available);
    server.enqueueChat(FakeModelServer::chatAnswer("{}"));
    std::unique_ptr<LanguageModelReply> reply(model.chat("i", QString(promptLength, character), kSchema, {}, 10s));
    QVERIFY(waitFor(reply.get()));
    // A missing num_ctx reads as 0 and fails the comparison with every row.
    const QJsonObject options = server.requests("/api/chat").first().json().value("options").toObject();
    QCOMPARE(options.value("num_ctx").toInt(), context);
}

void tst_LanguageModel::slowAnswerTimesOut()
{
    FakeModelServer server;
    QVERIFY(server.listen());
    LanguageModel model(settingsFor(server.url()));
    QTRY_COMPARE(model.availability(), Availability::Available);

    FakeModelServer::Answer slow = FakeModelServer::chatAnswer("{}");
    // Far longer than the 300 ms allowed below, so an elapsed time under 4 seconds proves that the
    // reply did not wait for the answer.
    slow.delay = 5s;
    server.enqueueChat(slow);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<LanguageModelReply> reply(model.chat("i", "p", kSchema, {}, 300ms));
    QVERIFY(waitFor(reply.get()));
    QVERIFY(clock.elapsed() < 4000);
    QCOMPARE(reply->error(), LanguageModelReply::Error::Timeout);
    // The text is made from the timeout that was passed in: 300 ms reads as 0.3 seconds.
    QCOMPARE(reply->errorString(), QStringLiteral("The model did not answer within 0.3 seconds."));
    // Timing out must also close the connection, not just finish the reply. The server notices the
    // closing only when events are processed, hence the wait.
    QTRY_COMPARE(server.droppedConnections(), 1);
}

void tst_LanguageModel::abortStopsTheRequest()
{
    FakeModelServer server;
    QVERIFY(server.listen());
    LanguageModel model(settingsFor(server.url()));
    QTRY_COMPARE(model.availability(), Availability::Available);

    FakeModelServer::Answer slow = FakeModelServer::chatAnswer("{}");
    slow.delay = 5s;
    server.enqueueChat(slow);
    std::unique_ptr<LanguageModelReply> reply(model.chat("i", "p", kSchema, {}, 10s));
    QSignalSpy finished(reply.get(), &LanguageModelReply::finished);
    // Makes sure that the request is under way. An abort before it arrived would leave the server
    // no chat connection to see dropped.
    QTRY_COMPARE(server.requests("/api/chat").size(), 1);
    reply->abort();
    // Read without processing events: abort() emits finished before it returns.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(reply->error(), LanguageModelReply::Error::Cancelled);
    QCOMPARE(reply->errorString(), QStringLiteral("The request was cancelled."));
    QTRY_COMPARE(server.droppedConnections(), 1);
    // Aborting a finished reply does nothing, so callers may abort without checking first.
    reply->abort();
    QCOMPARE(finished.size(), 1);
}

void tst_LanguageModel::missingModelAndLostServerRefreshTheAvailability()
{
    // Held by pointer so that the server can be destroyed while the model lives on.
    auto server = std::make_unique<FakeModelServer>();
    QVERIFY(server->listen());
    const QUrl url = server->url();
    LanguageModel model(settingsFor(url));
    QTRY_COMPARE(model.availability(), Availability::Available);

    // The model was removed since the last check.
    server->setModels({});
    // No answer is queued here: with an empty list the fake server itself reports the model as not
    // found.
    std::unique_ptr<LanguageModelReply> reply(model.chat("i", "p", kSchema, {}, 10s));
    QVERIFY(waitFor(reply.get()));
    QCOMPARE(reply->error(), LanguageModelReply::Error::ModelMissing);
    // The test asks for no refresh, so the new availability must come from the failed chat. It may
    // follow the reply's end by a moment, hence the wait.
    QTRY_COMPARE(model.availability(), Availability::ModelMissing);

    // The server went away.
    server->setModels({ "test-model:latest" });
    // Brings the model back to Available, so that the later change to ServerMissing can be put
    // down to the lost server alone.
    model.refreshAvailability();
    QTRY_COMPARE(model.availability(), Availability::Available);
    server.reset();
    // The new chat is started before reset() deletes the earlier, finished reply.
    reply.reset(model.chat("i", "p", kSchema, {}, 10s));
    QVERIFY(waitFor(reply.get()));
    QCOMPARE(reply->error(), LanguageModelReply::Error::Connection);
    // Only the start is compared, as the rest is the reason for the failed connection and may
    // differ between systems.
    QVERIFY(reply->errorString().startsWith("Could not reach the model server: "));
    QTRY_COMPARE(model.availability(), Availability::ServerMissing);
}

// Network replies and timers need an event loop but no display, so a core application without a
// GUI is enough.
QTEST_GUILESS_MAIN(tst_LanguageModel)
#include "tst_LanguageModel.moc"
