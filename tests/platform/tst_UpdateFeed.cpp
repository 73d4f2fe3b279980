/*
 * Checks an update feed from two sides: the UpdateFeed functions called directly, and
 * UpdateFeedReader run against an HTTP server on the loopback address. The direct checks cover
 * version order, notes turned into text, item parsing, address and redirect rules, and signatures.
 * The fetching checks put bodies and signatures on the server, let a reader run until its finished
 * signal, and judge the Result it carries. Qt Test calls a slot named with _data first and then
 * runs the matching slot once per row. A new server is started before each of those runs and
 * dropped after it, while one signing key serves the whole object.
 */
#include "platform/UpdateFeed.h"
#include "support/Ed25519TestKey.h"
#include "support/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using UpdateFeed::Item;

namespace {

// Wraps item markup in the RSS envelope. The envelope declares the sparkle prefix, without which
// elements such as sparkle:version would be namespace errors. The items go in unescaped, so
// callers must pass finished XML; an empty argument gives a channel that has a title and no items.
QByteArray feedWith(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
           "<channel><title>Cubbyhold</title>\n"
        + items + "</channel></rss>\n";
}

// The two items carry their versions in different places: the first in child elements, the second
// in attributes of the enclosure. The second also has no link and no notes, so the fallbacks show.
// Tests rely on the order, newest first. The description is CDATA, so its &amp; passes the XML
// parser untouched and is left for the notes conversion to decode.
const QByteArray twoReleases = feedWith(
    "<item>\n"
    "  <title>Version 1.3</title>\n"
    "  <sparkle:version>345</sparkle:version>\n"
    "  <sparkle:shortVersionString>1.3</sparkle:shortVersionString>\n"
    "  <sparkle:releaseNotesLink>https://example.org/notes/1.3.html</sparkle:releaseNotesLink>\n"
    "  <link>https://example.org/download/1.3</link>\n"
    "  <description><![CDATA[<p>Faster <b>search</b> &amp; fixes.</p><img "
    "src=\"https://tracker.example/x.png\">]]></description>\n"
    "  <enclosure url=\"https://example.org/Cubbyhold-1.3.tar.gz\" length=\"1234\" type=\"application/gzip\"/>\n"
    "</item>\n"
    "<item>\n"
    "  <title>Version 1.2</title>\n"
    "  <enclosure url=\"https://example.org/Cubbyhold-1.2.tar.gz\" sparkle:version=\"300\" "
    "sparkle:shortVersionString=\"1.2\"/>\n"
    "</item>\n");

} // namespace

// Qt Test runs the private slots as tests, apart from init(), cleanup() and the _data slots, which
// it treats specially. The helpers at the end are plain private methods so that they are not run
// as tests.
class TestUpdateFeed : public QObject {
    Q_OBJECT

private slots:
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The expected result for a against b must be exactly -1, 0 or 1, since it is compared by
        // value and not by sign.
        QTest::addColumn<int>("order");
        QTest::newRow("same") << "1.2"
                              << "1.2" << 0;
        // The second parts decide: 10 is more than 9, though as text "10" would sort before "9".
        QTest::newRow("numbers by value") << "1.10"
                                          << "1.9" << 1;
        QTest::newRow("build numbers") << "345"
                                       << "1000" << -1;
        QTest::newRow("longer is later") << "1.2.1"
                                         << "1.2" << 1;
        // Missing parts count as zero, so 1.0 and 1.0.0 are the same version.
        QTest::newRow("trailing zero") << "1.0"
                                       << "1.0.0" << 0;
        QTest::newRow("pre-release before release") << "1.0b1"
                                                    << "1.0" << -1;
        QTest::newRow("pre-release order") << "1.0b2"
                                           << "1.0b1" << 1;
        QTest::newRow("beta before rc") << "2.0beta"
                                        << "2.0rc" << -1;
        // Both start with 1.0; then a number stands against letters, and the number is later.
        QTest::newRow("patch after pre-release") << "1.0.1"
                                                 << "1.0b5" << 1;
        QTest::newRow("leading zeros") << "1.01"
                                       << "1.1" << 0;
        // The first parts have twenty digits and exceed the largest unsigned 64-bit value,
        // 18446744073709551615, so converting them to an integer type would lose the difference.
        // The second parts, 1 and 9, point the other way, which shows that the first parts decide.
        QTest::newRow("huge numbers") << "99999999999999999999.1"
                                      << "99999999999999999998.9" << 1;
        QTest::newRow("dashes as dots") << "1-3"
                                        << "1.2" << 1;
        // A leading "v" is no part of the version.
        QTest::newRow("leading v") << "v1.10"
                                   << "1.9" << 1;
        QTest::newRow("leading V on both") << "V2.0"
                                           << "v2.0.0" << 0;
        QTest::newRow("leading v, older") << "v1.2"
                                          << "1.3" << -1;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(UpdateFeed::compareVersions(a, b), order);
        // Swapping the arguments must flip the sign, so each row tests both directions. Rows that
        // expect 0 expect it both ways.
        QCOMPARE(UpdateFeed::compareVersions(b, a), -order);
    }

    // Notes given as HTML keep their text and their breaks, whatever their markup.
    void notesAsText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Faster search." << "Faster search.";
        // Decimal 233 and hexadecimal E9 are the same character. A non-breaking space stays U+00A0
        // and is not folded into a plain one, and an unknown entity is left as it was written.
        QTest::newRow("entities") << "Fish &amp; chips &lt;3 &#233;t&#xE9; &nbsp;&quot;x&quot; &bogus;"
                                  << "Fish & chips <3 \u00E9t\u00E9 \u00A0\"x\" &bogus;";
        // Ends of blocks become single line breaks, inline tags such as b leave no trace, list
        // items get no bullet, and no break is left at the end.
        QTest::newRow("paragraphs and lists") << "<h2>New</h2><p>Faster <b>search</b>.</p><ul><li>One</li><li>Two</li></ul>"
                                              << "New\nFaster search.\nOne\nTwo";
        QTest::newRow("line breaks") << "a<br>b<br/>c" << "a\nb\nc";
        // Inside markup a line break is mere white space, so the whole run folds to one space. The
        // next row has no tags, and there the line breaks carry meaning and stay.
        QTest::newRow("spaces fold") << "<p>  a \n\t b  </p>" << "a b";
        QTest::newRow("plain text keeps its lines") << "  First.\nSecond.\n" << "First.\nSecond.";
        QTest::newRow("scripts and styles dropped") << "<style>p{}</style><script>alert(1)</script>Text"
                                                    << "Text";
        QTest::newRow("pictures dropped") << "<img src=x>Text" << "Text";
        QTest::newRow("comment") << "a<!-- <p>hidden</p> -->b" << "ab";
        // Everything from the unclosed bracket on is dropped, and then the space before it is
        // trimmed.
        QTest::newRow("unclosed tag") << "a <b" << "a";
    }
    void notesAsText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(UpdateFeed::plainNotes(html), text);
    }

    // Deeply nested markup costs no more than its length.
    void deeplyNestedNotesAreQuick()
    {
        // This makes 110004 characters nested 10000 deep. A conversion that rescanned the text at
        // each level would need about a billion steps.
        const QString html = QString("<div>").repeated(10000) + "Deep" + QString("</div>").repeated(10000);
        const QByteArray feed = "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                                "<channel><item><sparkle:version>9</sparkle:version>"
                                "<link>https://example.org/d</link><description><![CDATA["
            + html.toUtf8() + "]]></description></item></channel></rss>";
        QElapsedTimer timer;
        timer.start();
        const auto items = UpdateFeed::parse(feed);
        // Read before any check, so that only parsing is timed. The notes are already text in the
        // parsed item, so their conversion falls within that time.
        const qint64 elapsed = timer.elapsed();
        QVERIFY(items);
        QCOMPARE(items->first().notes, "Deep");
        QVERIFY2(elapsed < 300, qPrintable(QString::number(elapsed)));
    }

    void parsesItems()
    {
        QString error;
        const auto items = UpdateFeed::parse(twoReleases, &error);
        // A failed parse gives an empty result. QVERIFY2 leaves the test at that point, so the
        // uses of items below never reach into an empty one.
        QVERIFY2(items, qPrintable(error));
        QCOMPARE(items->size(), 2);
        const Item& newest = items->at(0);
        QCOMPARE(newest.version, "345");
        QCOMPARE(newest.displayVersion, "1.3");
        QCOMPARE(newest.title, "Version 1.3");
        QCOMPARE(newest.releaseNotesURL, QUrl("https://example.org/notes/1.3.html"));
        QCOMPARE(newest.pageURL, QUrl("https://example.org/download/1.3"));
        QCOMPARE(newest.downloadURL, QUrl("https://example.org/Cubbyhold-1.3.tar.gz"));
        // An item with a link of its own sends the user there, even though it has an enclosure
        // too.
        QCOMPARE(newest.downloadPageURL(), newest.pageURL);
        // Only the text of HTML notes is kept.
        QCOMPARE(newest.notes, "Faster search & fixes.");
        // Versions may come from the enclosure.
        const Item& older = items->at(1);
        QCOMPARE(older.version, "300");
        QCOMPARE(older.displayVersion, "1.2");
        // This item has no link, so the address of the enclosure takes its place.
        QCOMPARE(older.downloadPageURL(), QUrl("https://example.org/Cubbyhold-1.2.tar.gz"));
    }

    // An unusable item is skipped by itself and does not fail the feed. The first item has a good
    // address but no version; the next three have versions but addresses that are not allowed.
    // Only the last has both, as plain HTTP is accepted for a loopback host.
    void leavesOutItemsWithoutVersionOrSafeAddress()
    {
        const QByteArray feed = feedWith(
            "<item><title>no version</title><enclosure url=\"https://example.org/a.tar.gz\"/></item>\n"
            "<item><sparkle:version>2</sparkle:version><enclosure url=\"http://example.org/plain.tar.gz\"/></item>\n"
            "<item><sparkle:version>3</sparkle:version><link>javascript:alert(1)</link></item>\n"
            "<item><sparkle:version>4</sparkle:version><link>file:///usr/bin/xterm</link></item>\n"
            "<item><sparkle:version>5</sparkle:version><link>http://127.0.0.1:8080/ok</link></item>\n");
        const auto items = UpdateFeed::parse(feed);
        QVERIFY(items);
        QCOMPARE(items->size(), 1);
        QCOMPARE(items->first().version, "5");
        // The shown version falls back to the compared one.
        QCOMPARE(items->first().displayVersion, "5");
    }

    // A channel with nothing in it is a success with an empty list, which callers can tell from a
    // failed parse that gives no list at all.
    void emptyChannelHasNoItems()
    {
        const auto items = UpdateFeed::parse(feedWith(""));
        QVERIFY(items);
        QVERIFY(items->isEmpty());
    }

    void refusesMalformedFeeds_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("{\"version\": \"9\"}");
        // The title is closed by the end tag of its parent, so the tags do not match.
        QTest::newRow("unclosed") << QByteArray("<rss version=\"2.0\"><channel><item><title>x</item></channel></rss>");
        QTest::newRow("not RSS") << QByteArray("<feed><entry/></feed>");
        QTest::newRow("no channel") << QByteArray("<rss version=\"2.0\"></rss>");
        // Apart from its document type this feed has the required rss and channel elements, so the
        // declaration itself must be what gets it refused.
        QTest::newRow("document type") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x \"1\">]><rss version=\"2.0\"><channel/></rss>");
        // A complete feed comes first, so the parser has to read on past the closing rss tag to
        // notice the rest.
        QTest::newRow("trailing garbage") << twoReleases + "<rss>";
    }
    void refusesMalformedFeeds()
    {
        QFETCH(QByteArray, feed);
        QString error;
        QVERIFY(!UpdateFeed::parse(feed, &error));
        QVERIFY(!error.isEmpty());
    }

    void verifiesSignatures()
    {
        Ed25519TestKey key;
        Ed25519TestKey otherKey;
        QVERIFY(key.isValid() && otherKey.isValid());
        const QByteArray signature = key.sign(twoReleases);
        QCOMPARE(signature.size(), 64);
        QVERIFY(UpdateFeed::verifySignature(twoReleases, signature, key.publicKey()));

        QString error;
        QByteArray changed = twoReleases;
        // The replacement has the same length and the feed stays well-formed, so nothing but the
        // signature can tell the two apart.
        changed.replace("345", "999");
        QVERIFY(!UpdateFeed::verifySignature(changed, signature, key.publicKey(), &error));
        QCOMPARE(error, "the signature does not match the feed");
        QVERIFY(!UpdateFeed::verifySignature(twoReleases, signature, otherKey.publicKey()));
        // Ed25519 signatures are 64 bytes and public keys 32. This line and the next each cut one
        // byte off, and both must give a refusal.
        QVERIFY(!UpdateFeed::verifySignature(twoReleases, signature.left(63), key.publicKey()));
        QVERIFY(!UpdateFeed::verifySignature(twoReleases, signature, key.publicKey().left(31)));
        QVERIFY(!UpdateFeed::verifySignature(twoReleases, QByteArray(64, '\0'), key.publicKey()));
    }

    void allowedAddresses_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QUrl("https://example.org/appcast.xml") << true;
        QTest::newRow("http elsewhere") << QUrl("http://example.org/appcast.xml") << false;
        QTest::newRow("http loopback v4") << QUrl("http://127.0.0.1:8080/appcast.xml") << true;
        QTest::newRow("http loopback 127/8") << QUrl("http://127.1.2.3/appcast.xml") << true;
        QTest::newRow("http loopback v6") << QUrl("http://[::1]:8080/appcast.xml") << true;
        QTest::newRow("http localhost") << QUrl("http://localhost/appcast.xml") << true;
        // The host merely begins like a loopback address, so comparing prefixes would wrongly let
        // it through.
        QTest::newRow("http lookalike") << QUrl("http://127.0.0.1.example.org/appcast.xml") << false;
        QTest::newRow("ftp") << QUrl("ftp://example.org/appcast.xml") << false;
        QTest::newRow("file") << QUrl("file:///tmp/appcast.xml") << false;
        QTest::newRow("empty") << QUrl() << false;
    }
    void allowedAddresses()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        QCOMPARE(UpdateFeed::isAllowedURL(url), allowed);
    }

    void allowedRedirects_data()
    {
        QTest::addColumn<QUrl>("from");
        QTest::addColumn<QUrl>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https to https") << QUrl("https://a.example/f") << QUrl("https://b.example/f") << true;
        QTest::newRow("https down to http") << QUrl("https://a.example/f") << QUrl("http://a.example/f") << false;
        // The target would be allowed as a starting address, but a redirect may not leave HTTPS,
        // not even for this machine. The rule therefore needs both addresses and not just the
        // target.
        QTest::newRow("https down to loopback http")
            << QUrl("https://a.example/f") << QUrl("http://127.0.0.1/f") << false;
        QTest::newRow("loopback to elsewhere http")
            << QUrl("http://127.0.0.1/f") << QUrl("http://a.example/f") << false;
        QTest::newRow("loopback to loopback") << QUrl("http://127.0.0.1/f") << QUrl("http://127.0.0.1:81/g") << true;
        QTest::newRow("loopback up to https") << QUrl("http://127.0.0.1/f") << QUrl("https://a.example/f") << true;
    }
    void allowedRedirects()
    {
        QFETCH(QUrl, from);
        QFETCH(QUrl, to);
        QFETCH(bool, allowed);
        QCOMPARE(UpdateFeed::isAllowedRedirect(from, to), allowed);
    }

    void signatureTravelsNextToTheFeed()
    {
        // The suffix goes on the path, ahead of the query. Added to the end of the whole address
        // it would change the channel to "beta.sig".
        QCOMPARE(UpdateFeed::signatureURL(QUrl("https://example.org/cubbyhold/appcast.xml?channel=beta")),
            QUrl("https://example.org/cubbyhold/appcast.xml.sig?channel=beta"));
    }

    // ---- Fetching from a server on this machine ----

    void init()
    {
        // Runs before each test and each data row. A new server starts with an empty request log,
        // which the exact comparisons of requests() depend on.
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
    }
    void cleanup() { m_server.reset(); }

    void readsASignedFeed()
    {
        serveSigned("/appcast.xml", twoReleases);
        const UpdateFeedReader::Result result = fetch("/appcast.xml");
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.items.size(), 2);
        // The full list in order: the feed first, then its signature, with nothing asked for
        // twice.
        QCOMPARE(m_server->requests(), (QStringList { "/appcast.xml", "/appcast.xml.sig" }));
    }

    void refusesFeedsThatAreNotSignedRight_data()
    {
        QTest::addColumn<QByteArray>("signatureFile");
        QTest::addColumn<QString>("error");
        // This key may go out of scope with the function, since the rows keep only finished
        // signature bytes.
        Ed25519TestKey stranger;
        // An empty value means that no signature file is served at all, not that an empty one is.
        QTest::newRow("no signature file") << QByteArray() << "Not Found";
        QTest::newRow("signed by another key")
            << stranger.sign(twoReleases).toBase64() << "the signature does not match the feed";
        // The right key, but over a feed that is one space longer.
        QTest::newRow("signature of another feed")
            << m_key.sign(twoReleases + " ").toBase64() << "the signature does not match the feed";
        QTest::newRow("not Base64") << QByteArray("not a signature!") << "cannot be read";
        // Forty bytes that decode cleanly from Base64, so the length is what gives them away.
        QTest::newRow("too short") << m_key.sign(twoReleases).left(40).toBase64() << "not an Ed25519 signature";
    }
    void refusesFeedsThatAreNotSignedRight()
    {
        QFETCH(QByteArray, signatureFile);
        QFETCH(QString, error);
        m_server->setBody("/appcast.xml", twoReleases);
        if (!signatureFile.isEmpty())
            m_server->setBody("/appcast.xml.sig", signatureFile);
        const UpdateFeedReader::Result result = fetch("/appcast.xml");
        QVERIFY(!result.ok);
        QVERIFY(result.items.isEmpty());
        // The column holds just a part of the message, so the reader may add words around it.
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
    }

    void refusesASignedMalformedFeed()
    {
        // The signature is valid here, so the refusal has to come from parsing.
        serveSigned("/appcast.xml", "<rss version=\"2.0\"><channel><item>");
        const UpdateFeedReader::Result result = fetch("/appcast.xml");
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("not well-formed"), qPrintable(result.error));
    }

    void refusesAFeedOverTheSizeCap()
    {
        // The padding alone is 307200 bytes, above the cap of 262144 and below the later one of
        // 524288. White space between elements is legal XML, so the feed parses once it fits.
        const QByteArray big = feedWith(QByteArray(300 * 1024, ' '));
        serveSigned("/appcast.xml", big);
        const UpdateFeedReader::Result result = fetch("/appcast.xml", 256 * 1024);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("larger than 262144 bytes"), qPrintable(result.error));
        // The same feed within the cap is fine.
        QVERIFY(fetch("/appcast.xml", 512 * 1024).ok);
    }

    void refusesAnOversizedAnswerWithoutLength()
    {
        const QByteArray big = feedWith(QByteArray(300 * 1024, ' '));
        m_server->setResponse("/appcast.xml", { 200, big, {}, 0, false });
        // The signature matches the big feed, which leaves its size as the reason for refusal.
        m_server->setBody("/appcast.xml.sig", m_key.sign(big).toBase64());
        // No length announced: the reader counts what arrives.
        const UpdateFeedReader::Result result = fetch("/appcast.xml", 256 * 1024);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("larger than 262144 bytes"), qPrintable(result.error));
    }

    void refusesARedirectToPlainHttp()
    {
        m_server->setRedirect("/appcast.xml", QUrl("http://updates.example.org/appcast.xml"));
        const UpdateFeedReader::Result result = fetch("/appcast.xml");
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("refused a redirect"), qPrintable(result.error));
        // After the refused redirect the reader stops and does not go on to ask for the signature.
        QCOMPARE(m_server->requests(), QStringList { "/appcast.xml" });
    }

    void followsARedirectOnThisMachine()
    {
        m_server->setRedirect("/appcast.xml", m_server->url("/moved/appcast.xml"));
        // No signature is served beside the moved feed, so looking for one there would fail the
        // test.
        m_server->setBody("/moved/appcast.xml", twoReleases);
        // The signature is looked up next to the address that was asked for.
        m_server->setBody("/appcast.xml.sig", m_key.sign(twoReleases).toBase64());
        const UpdateFeedReader::Result result = fetch("/appcast.xml");
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.items.size(), 2);
    }

    void refusesAPlainHttpFeedElsewhere()
    {
        UpdateFeedReader reader;
        QSignalSpy finished(&reader, &UpdateFeedReader::finished);
        // Calls the reader directly, because the fetch() helper can only build addresses on the
        // local server and hides when the signal comes.
        reader.fetch({ QUrl("http://updates.example.org/appcast.xml"), m_key.publicKey() });
        QCOMPARE(finished.count(), 0); // answered from the event loop
        // The wait succeeds only on a signal emitted after it begins, so an answer given inside
        // fetch() would fail here as well as on the count above.
        QVERIFY(finished.wait(5000));
        const auto result = finished.first().first().value<UpdateFeedReader::Result>();
        QVERIFY(!result.ok);
        QVERIFY(m_server->requests().isEmpty());
    }

    void aServerThatDoesNotAnswerTimesOut()
    {
        m_server->setResponse("/appcast.xml", { 200, twoReleases, {}, 5000, true });
        UpdateFeedReader reader;
        QSignalSpy finished(&reader, &UpdateFeedReader::finished);
        QElapsedTimer clock;
        clock.start();
        // The reader gets 300 ms, while the server is set to 5000. The test's limit of 4000 lies
        // between them, so passing shows that the reader gave up by itself and did not just
        // receive a late answer.
        reader.fetch({ m_server->url("/appcast.xml"), m_key.publicKey(), 1024 * 1024, std::chrono::milliseconds(300) });
        QVERIFY(finished.wait(4000));
        QVERIFY(clock.elapsed() < 4000);
        QVERIFY(!finished.first().first().value<UpdateFeedReader::Result>().ok);
        QVERIFY(!reader.isFetching());
    }

    void serverErrorsFail()
    {
        m_server->setResponse("/appcast.xml", { 500, "oops", {}, 0 });
        const UpdateFeedReader::Result result = fetch("/appcast.xml");
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
    }

private:
    // Signs the exact bytes that are served; any change to the feed afterwards would break the
    // match. The signature goes out as Base64 text with a line break at the end, so
    // readsASignedFeed() also shows that the reader accepts one.
    void serveSigned(const QString& path, const QByteArray& feed)
    {
        m_server->setBody(path, feed);
        m_server->setBody(path + ".sig", m_key.sign(feed).toBase64() + "\n");
    }

    // Each call uses a new reader, so no state passes from one fetch to the next. The spy is
    // attached before the fetch starts so that no signal is missed, and the wait runs the event
    // loop in which the answer arrives.
    UpdateFeedReader::Result fetch(const QString& path, qint64 maxSize = 1024 * 1024)
    {
        UpdateFeedReader reader;
        QSignalSpy finished(&reader, &UpdateFeedReader::finished);
        UpdateFeedReader::Options options { m_server->url(path), m_key.publicKey(), maxSize };
        reader.fetch(options);
        // Trouble in the helper comes back as a failed Result with its own message, so tests that
        // print or match the error show what happened.
        if (!finished.wait(15000))
            return { false, "no answer", {} };
        if (finished.count() != 1)
            return { false, "answered more than once", {} };
        // Takes the first argument of the first signal out of its QVariant. It is returned by
        // value, as the reader and the spy end with this function.
        return finished.first().first().value<UpdateFeedReader::Result>();
    }

    // Made once with the test object, so signatures prepared in a _data slot still match the
    // public key that fetch() hands to the reader later.
    Ed25519TestKey m_key;
    // Set only between init() and cleanup(). Qt Test calls the _data slots before init(), so they
    // must not use it.
    std::unique_ptr<LoopbackHttpServer> m_server;
};

// Creates a QCoreApplication, whose event loop the network code and the signal waits need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "tst_UpdateFeed.moc"
