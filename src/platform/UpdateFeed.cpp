/*
 * Downloads an RSS update feed and its detached Ed25519 signature, and hands out the feed's items
 * only once the signature matches the downloaded bytes. UpdateFeedReader::fetch() requests the
 * feed, then onFinished() keeps the body and requests the signature; when that arrives, it runs
 * verifySignature() on the kept bytes and then parse(). Both downloads share m_reply, m_body,
 * m_stage and m_refusal, which request() sets up anew for each one. The functions in the
 * UpdateFeed namespace hold no state of the reader: they check addresses, turn notes into plain
 * text, read items and order versions. The outcome of a fetch is reported by finished(), while
 * cancel() ends one without a signal.
 */
#include "platform/UpdateFeed.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QHash>
#include <QLibrary>
#include <QXmlStreamReader>
#include <memory>
#include <openssl/evp.h>
#include <type_traits>

namespace UpdateFeed {

namespace {

// Compared as text with the namespace the XML declares; it is an identifier, and nothing is loaded
// from it.
const QString sparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Gives readItem() an empty URL for text that does not parse strictly or that isAllowedURL()
// refuses, so one bad address clears that field instead of failing the whole feed.
QUrl allowedOrEmpty(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && isAllowedURL(url) ? url : QUrl();
}

// The no-break space is left out on purpose of folding: plainNotes() copies it like a letter, so a
// run of them keeps its width.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The character an entity stands for ("amp", "#233", "#xE9"), or none.
std::optional<QString> entity(QStringView name)
{
    // Looked up with case, so "amp" is found and "AMP" is not; an unknown name gives none and the
    // caller keeps the text as written.
    static const QHash<QString, QString> named = {
        { QStringLiteral("amp"), QStringLiteral("&") },
        { QStringLiteral("lt"), QStringLiteral("<") },
        { QStringLiteral("gt"), QStringLiteral(">") },
        { QStringLiteral("quot"), QStringLiteral("\"") },
        { QStringLiteral("apos"), QStringLiteral("'") },
        { QStringLiteral("nbsp"), QString(QChar(0x00A0)) },
    };
    if (name.startsWith(u'#')) {
        bool ok = false;
        // For "#xE9" the digits start at index 2 and are read in base 16, giving 233; "#233"
        // starts at index 1 in base 10 and gives the same character. A lone "#" leaves no digits,
        // so the conversion fails and ok stays false.
        const uint code = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                          : name.mid(1).toUInt(&ok, 10);
        // Zero, values beyond the last Unicode code point and the surrogate range are no
        // characters of their own, so they are refused before the conversion to a QString.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        const char32_t character = code;
        return QString::fromUcs4(&character, 1);
    }
    const auto found = named.constFind(name.toString());
    return found == named.constEnd() ? std::nullopt : std::optional(*found);
}

// Tags that end a line of text.
bool breaksLine(QStringView tag)
{
    static const QStringList tags = { QStringLiteral("br"), QStringLiteral("p"), QStringLiteral("div"),
        QStringLiteral("li"), QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("tr"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
        QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("pre"), QStringLiteral("blockquote"),
        QStringLiteral("table"), QStringLiteral("hr") };
    for (const QString& name : tags) {
        if (tag.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// Markup is dropped and what is left is built up in `text`. Decoded entities go straight into the
// result and are not scanned again, so "&lt;b&gt;" comes out as the visible text "<b>" and not as
// a tag.
QString plainNotes(const QString& html)
{
    if (!html.contains(u'<') && !html.contains(u'&'))
        return html.trimmed(); // plain text keeps its lines
    // One pass over the text, so that no markup costs more than its length: tags are
    // dropped (block tags end a line), the contents of scripts and styles with them,
    // comments too, entities are read, and runs of spaces fold into one.
    QString text;
    text.reserve(html.size());
    bool pendingSpace = false;
    // Ends the current line at most once, and not at the start of the text. "<p>a</p><p>b</p>"
    // therefore gives "a", one line break and "b", although four tags call it; the last break is
    // cut off at the end.
    auto newline = [&] {
        while (text.endsWith(u' '))
            text.chop(1);
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text += u'\n';
        pendingSpace = false;
    };
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        if (c == u'<') {
            // Comments are tested before tags because they may hold a ">": read as a tag, "<!-- a
            // > b -->" would end at its first ">" and leak the rest into the notes. A comment that
            // is not closed swallows the remaining text.
            if (QStringView(html).mid(i, 4) == u"<!--") {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            const qsizetype close = html.indexOf(u'>', i + 1);
            if (close < 0)
                break; // an unclosed tag: the rest is markup
            QStringView tag = QStringView(html).mid(i + 1, close - i - 1).trimmed();
            const bool closing = tag.startsWith(u'/');
            if (closing)
                tag = tag.mid(1);
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && tag.at(nameEnd).isLetterOrNumber())
                ++nameEnd;
            const QStringView name = tag.left(nameEnd);
            i = close + 1;
            // What is between these tags is code, not prose, and may hold "<" itself, so the scan
            // jumps to the matching end tag instead of reading tags inside it. Without an end tag,
            // everything that follows is dropped.
            if (!closing
                && (name.compare(u"script", Qt::CaseInsensitive) == 0
                    || name.compare(u"style", Qt::CaseInsensitive) == 0)) {
                const QString end = QStringLiteral("</") + name.toString();
                const qsizetype found = html.indexOf(end, i, Qt::CaseInsensitive);
                const qsizetype after = found < 0 ? -1 : html.indexOf(u'>', found);
                i = after < 0 ? n : after + 1;
                continue;
            }
            // Opening and closing tags both come here; newline() merges the breaks of neighbouring
            // ones.
            if (breaksLine(name))
                newline();
            continue;
        }
        QString piece;
        if (c == u'&') {
            const qsizetype semicolon = html.indexOf(u';', i + 1);
            // The name must have at least one character and at most eleven, so a plain "&"
            // followed by a distant semicolon is not taken for an entity.
            if (semicolon > i + 1 && semicolon - i <= 12) {
                if (const auto decoded = entity(QStringView(html).mid(i + 1, semicolon - i - 1))) {
                    piece = *decoded;
                    i = semicolon + 1;
                }
            }
            // Nothing was decoded, so the "&" stands for itself and only that one character is
            // consumed: "AT&T" comes through unchanged.
            if (piece.isEmpty()) {
                piece = c;
                ++i;
            }
        } else if (isSpace(c)) {
            // A space is only noted here and written when further text follows on the same line.
            // That folds "a", three spaces and "b" into "a b", and leaves no blanks at the start
            // or end of the notes.
            pendingSpace = true;
            ++i;
            continue;
        } else {
            piece = c;
            ++i;
        }
        if (pendingSpace && !text.isEmpty() && !text.endsWith(u'\n'))
            text += u' ';
        pendingSpace = false;
        text += piece;
    }
    while (text.endsWith(u' ') || text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

namespace {

// Expects the reader on the item's start tag and leaves it at the item's end tag. Each branch must
// consume its element, by readElementText() or skipCurrentElement(), or the loop would step into
// children and lose its level. When an element is repeated, the later one wins.
Item readItem(QXmlStreamReader& xml)
{
    Item item;
    QString enclosureVersion;
    QString enclosureShortVersion;
    while (xml.readNextStartElement()) {
        const bool sparkle = xml.namespaceUri() == sparkleNamespace;
        const auto name = xml.name();
        if (sparkle && name == u"version") {
            item.version = xml.readElementText().trimmed();
        } else if (sparkle && name == u"shortVersionString") {
            item.displayVersion = xml.readElementText().trimmed();
        } else if (sparkle && name == u"releaseNotesLink") {
            item.releaseNotesURL = allowedOrEmpty(xml.readElementText());
        } else if (!sparkle && xml.namespaceUri().isEmpty() && name == u"title") {
            item.title = xml.readElementText().trimmed();
        } else if (xml.namespaceUri().isEmpty() && name == u"link") {
            item.pageURL = allowedOrEmpty(xml.readElementText());
        } else if (xml.namespaceUri().isEmpty() && name == u"description") {
            // readElementText() raises an XML error on a child element, which makes parse() refuse
            // the whole feed; HTML notes must therefore arrive escaped or as CDATA.
            item.notes = UpdateFeed::plainNotes(xml.readElementText());
        } else if (xml.namespaceUri().isEmpty() && name == u"enclosure") {
            const QXmlStreamAttributes attributes = xml.attributes();
            item.downloadURL = allowedOrEmpty(attributes.value(QStringLiteral("url")).toString());
            // Kept apart from item.version, since the enclosure may come before or after the
            // version element and the element has to win in either order.
            enclosureVersion = attributes.value(sparkleNamespace, QStringLiteral("version")).toString().trimmed();
            enclosureShortVersion
                = attributes.value(sparkleNamespace, QStringLiteral("shortVersionString")).toString().trimmed();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // The order of these fallbacks matters: the version is settled first, because it is the last
    // resort for the display version. An item with only an enclosure version of "42" ends up with
    // "42" in both.
    if (item.version.isEmpty())
        item.version = enclosureVersion;
    if (item.displayVersion.isEmpty())
        item.displayVersion = enclosureShortVersion;
    if (item.displayVersion.isEmpty())
        item.displayVersion = item.version;
    return item;
}

// The text is a view into the string given to tokens(), so that string has to outlive the token.
struct Token {
    bool isNumber;
    QStringView text;
};

// Splits a version into runs of digits and runs of letters; other characters only separate.
// "1.2b10" gives 1, 2, b, 10, the same as "1.2-b.10".
QList<Token> tokens(const QString& version)
{
    QList<Token> result;
    qsizetype i = 0;
    while (i < version.size()) {
        const QChar c = version.at(i);
        if (!c.isLetterOrNumber()) {
            ++i;
            continue;
        }
        const bool number = c.isDigit();
        qsizetype end = i;
        while (end < version.size() && version.at(end).isLetterOrNumber() && version.at(end).isDigit() == number)
            ++end;
        result.append({ number, QStringView(version).mid(i, end - i) });
        i = end;
    }
    // "v1.10" is version 1.10: a leading "v" is no pre-release mark.
    if (result.size() > 1 && !result.at(0).isNumber && result.at(1).isNumber
        && result.at(0).text.compare(u"v", Qt::CaseInsensitive) == 0)
        result.removeFirst();
    return result;
}

// Compares digit strings of any length by value.
int compareNumbers(QStringView a, QStringView b)
{
    // At least one digit is kept, so "000" becomes "0". Without leading zeros the longer string is
    // the larger number, and strings of equal length sort by value as text; nothing is converted,
    // so a long build number cannot overflow.
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

bool isZero(const Token& token)
{
    return token.isNumber && compareNumbers(token.text, u"0") == 0;
}

} // namespace

// Returns none, with the reason in `error` if given, for a feed that cannot be used as a whole; a
// channel without usable items gives an empty list instead.
std::optional<QList<Item>> parse(const QByteArray& bytes, QString* error)
{
    QXmlStreamReader xml(bytes);
    QList<Item> items;
    bool sawRss = false;
    bool sawChannel = false;
    auto failure = [&](const QString& reason) -> std::optional<QList<Item>> {
        if (error)
            *error = reason;
        return std::nullopt;
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Stopping here comes before any element is read, so entities declared by the feed are
        // never expanded in its content.
        if (token == QXmlStreamReader::DTD)
            return failure(QStringLiteral("the feed has a document type declaration"));
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The first element of the document has to be the root "rss" without a namespace; later
        // start elements are its children.
        if (!sawRss) {
            if (xml.name() != u"rss" || !xml.namespaceUri().isEmpty())
                return failure(QStringLiteral("the feed is not an RSS document"));
            sawRss = true;
            continue;
        }
        if (xml.name() == u"channel" && xml.namespaceUri().isEmpty()) {
            sawChannel = true;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"item" && xml.namespaceUri().isEmpty()) {
                    Item item = readItem(xml);
                    // An item that lacks a version or a valid downloadPageURL() is left out, and
                    // the others are still returned.
                    if (!item.version.isEmpty() && item.downloadPageURL().isValid())
                        items.append(item);
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // Has to follow the loop: an error inside readItem() merely ends the nested loops, and only
    // this check keeps the items gathered until then from being returned as a complete feed.
    if (xml.hasError())
        return failure(QStringLiteral("the feed is not well-formed XML (line %1: %2)")
                           .arg(xml.lineNumber())
                           .arg(xml.errorString()));
    if (!sawRss)
        return failure(QStringLiteral("the feed is empty"));
    if (!sawChannel)
        return failure(QStringLiteral("the feed has no channel"));
    return items;
}

// Returns -1, 0 or 1 as `a` is older than, equal to or newer than `b`. So 1.9 < 1.10, 1.2b1 < 1.2,
// 1.2 < 1.2.1, and 1.2 equals 1.2.0.
int compareVersions(const QString& a, const QString& b)
{
    const QList<Token> left = tokens(a);
    const QList<Token> right = tokens(b);
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const Token& x = left[i];
        const Token& y = right[i];
        if (x.isNumber && y.isNumber) {
            if (int order = compareNumbers(x.text, y.text))
                return order;
        } else if (!x.isNumber && !y.isNumber) {
            // Letter parts sort alphabetically without regard to case: alpha, beta, rc.
            const int order = x.text.compare(y.text, Qt::CaseInsensitive);
            if (order != 0)
                return order < 0 ? -1 : 1;
        } else {
            // A number where the other has letters: the letters mark a pre-release.
            return x.isNumber ? 1 : -1;
        }
    }
    // One is longer: a letter part makes it a pre-release of the shorter, a number part
    // other than zero a later release.
    const QList<Token>& longer = left.size() > right.size() ? left : right;
    // The sign is the result if the longer version is the newer one. For "1.2" and "1.2.0b1" the
    // rest is 0, b, 1: the zero decides nothing, the "b" then makes the longer one older, and with
    // sign -1 the result is 1.
    const int sign = left.size() > right.size() ? 1 : -1;
    for (qsizetype i = common; i < longer.size(); ++i) {
        if (!longer[i].isNumber)
            return -sign;
        if (!isZero(longer[i]))
            return sign;
    }
    return 0;
}

namespace {

// The few calls of libcrypto the check needs, looked up when a feed is first checked: the
// library is loaded only then, not by every start of a program that mostly never checks.
struct Crypto {
    // decltype takes only the types from the OpenSSL header and makes no reference to the
    // functions, so the program needs no link to libcrypto.
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;

    bool isComplete() const
    {
        return newRawPublicKey && freeKey && newContext && freeContext && verifyInit && verify;
    }

    // The loaded library, or none (with the reason) when it or one of its calls is missing.
    static const Crypto* instance(QString* reason)
    {
        static QString failure;
        // Runs once per process, and its result stays: after a failed load later calls get none
        // and the same stored reason, without another try. `failure` is declared first because the
        // lambda writes to it.
        static const Crypto* const loaded = [] () -> const Crypto* {
            // Never unloaded: the process keeps the library once it has it.
            QLibrary library(QStringLiteral("crypto"), 3);
            library.setLoadHints(QLibrary::PreventUnloadHint);
            if (!library.load()) {
                failure = library.errorString();
                return nullptr;
            }
            static Crypto crypto;
            const auto find = [&library](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            };
            find(crypto.newRawPublicKey, "EVP_PKEY_new_raw_public_key");
            find(crypto.freeKey, "EVP_PKEY_free");
            find(crypto.newContext, "EVP_MD_CTX_new");
            find(crypto.freeContext, "EVP_MD_CTX_free");
            find(crypto.verifyInit, "EVP_DigestVerifyInit");
            find(crypto.verify, "EVP_DigestVerify");
            // Checked after all lookups, since resolve() gives null for a missing symbol and
            // verifySignature() calls these pointers without testing them.
            if (!crypto.isComplete()) {
                failure = QStringLiteral("libcrypto lacks the Ed25519 calls");
                return nullptr;
            }
            return &crypto;
        }();
        if (!loaded && reason)
            *reason = failure;
        return loaded;
    }
};

} // namespace

// True only if `signature` is the Ed25519 signature of exactly these bytes under `publicKey`, both
// given raw and not as Base64. Every other outcome, including a missing library, is false with a
// reason.
bool verifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey, QString* error)
{
    auto failure = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // The lengths are checked before the library is loaded, so malformed input costs nothing and
    // gets a message of its own.
    if (publicKey.size() != 32)
        return failure(QStringLiteral("the public key is not an Ed25519 key"));
    if (signature.size() != 64)
        return failure(QStringLiteral("the signature is not an Ed25519 signature"));
    QString missing;
    const Crypto* crypto = Crypto::instance(&missing);
    if (!crypto)
        return failure(QStringLiteral("the signature cannot be checked: %1").arg(missing));
    // The deleter is the function pointer looked up at run time. The context is declared after the
    // key and so is freed before it.
    std::unique_ptr<EVP_PKEY, decltype(crypto->freeKey)> key(
        crypto->newRawPublicKey(EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char*>(publicKey.constData()), size_t(publicKey.size())),
        crypto->freeKey);
    if (!key)
        return failure(QStringLiteral("the public key cannot be read"));
    std::unique_ptr<EVP_MD_CTX, decltype(crypto->freeContext)> context(crypto->newContext(), crypto->freeContext);
    // No digest is named because Ed25519 does its own hashing; for the same reason the data is
    // passed in a single call and not in pieces.
    if (!context || crypto->verifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return failure(QStringLiteral("the signature cannot be checked"));
    const int verified = crypto->verify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
        size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    // The call returns 0 for a mismatch and may return other values, even negative ones, for
    // errors, so only 1 counts as a match; a plain truth test would accept an error.
    if (verified != 1)
        return failure(QStringLiteral("the signature does not match the feed"));
    return true;
}

// Admits https to any host and http only to this machine.
bool isAllowedURL(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    if (url.host().compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

// On top of the rule for single addresses, a hop from https to http is refused even when it leads
// to this machine; from local http to https is fine.
bool isAllowedRedirect(const QUrl& from, const QUrl& to)
{
    if (!isAllowedURL(to))
        return false;
    return !(from.scheme().compare(u"https", Qt::CaseInsensitive) == 0
        && to.scheme().compare(u"https", Qt::CaseInsensitive) != 0);
}

// The suffix goes on the path and the query stays: "/feed.xml?a=1" becomes "/feed.xml.sig?a=1".
QUrl signatureURL(const QUrl& feedURL)
{
    QUrl url = feedURL;
    url.setPath(feedURL.path() + QStringLiteral(".sig"));
    url.setFragment(QString());
    return url;
}

} // namespace UpdateFeed

UpdateFeedReader::UpdateFeedReader(QObject* parent)
    : QObject(parent)
{
}

UpdateFeedReader::~UpdateFeedReader()
{
    cancel();
}

// Drops a fetch still under way, without a signal for it, so one reader follows one download at a
// time.
void UpdateFeedReader::fetch(const Options& options)
{
    cancel();
    m_options = options;
    m_feed.clear();
    if (!UpdateFeed::isAllowedURL(options.feedURL)) {
        // Reported from the event loop, as every other outcome is.
        const QString error = QStringLiteral("the feed address %1 is neither https nor on this machine")
                                  .arg(options.feedURL.toDisplayString());
        QMetaObject::invokeMethod(
            this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    request(options.feedURL, Stage::feed);
}

void UpdateFeedReader::cancel()
{
    if (QNetworkReply* reply = m_reply) {
        // abort() emits finished() at once, so the reply is forgotten and disconnected first;
        // otherwise onFinished() would report the cancelled download as a failure.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

// Depends on m_stage, which request() therefore sets before any data can arrive.
qint64 UpdateFeedReader::limit() const
{
    // A Base64 signature is under 100 bytes; a little room for line ends.
    return m_stage == Stage::feed ? m_options.maxFeedSize : 1024;
}

void UpdateFeedReader::request(const QUrl& url, Stage stage)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_stage = stage;
    m_currentURL = url;
    m_body.clear();
    m_refusal.clear();

    QNetworkRequest request(url);
    // Every hop is checked by us: https only (http only on this machine), never down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Limits the time without any data moving, not the length of the whole download.
    request.setTransferTimeout(int(m_options.transferTimeout.count()));
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;

    // Under the user-verified policy the reply waits at each redirect until redirectAllowed() is
    // emitted. m_currentURL moves along with the hops, so every target is judged against the
    // address that sent it.
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (reply != m_reply)
            return;
        if (UpdateFeed::isAllowedRedirect(m_currentURL, target)) {
            m_currentURL = target;
            emit reply->redirectAllowed();
            return;
        }
        // The reason must be stored before abort(), which leads straight into onFinished(); there
        // it takes precedence over the general error text of an aborted reply. The size checks
        // below rely on the same order.
        m_refusal = QStringLiteral("refused a redirect from %1 to %2")
                        .arg(m_currentURL.toDisplayString(), target.toDisplayString());
        reply->abort();
    });
    // Refuses an oversized answer by its announced length, before the body is read. The header may
    // be absent, so readyRead counts the bytes that really arrive as well.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply == m_reply && length.isValid() && length.toLongLong() > limit()) {
            m_refusal = QStringLiteral("%1 is larger than %2 bytes").arg(m_currentURL.toDisplayString()).arg(limit());
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != m_reply)
            return;
        m_body += reply->readAll();
        if (m_body.size() > limit()) {
            m_refusal = QStringLiteral("%1 is larger than %2 bytes").arg(m_currentURL.toDisplayString()).arg(limit());
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &UpdateFeedReader::onFinished);
}

void UpdateFeedReader::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply || sender() != reply)
        return;
    // Cleared before any outcome is emitted, so a slot that calls fetch() from finished() finds no
    // old reply to cancel.
    m_reply = nullptr;
    reply->deleteLater();
    if (!m_refusal.isEmpty()) {
        fail(m_refusal);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("%1: %2").arg(m_currentURL.toDisplayString(), reply->errorString()));
        return;
    }
    // Picks up bytes left after the last readyRead, which is why the size is checked once more.
    m_body += reply->readAll();
    if (m_body.size() > limit()) {
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(m_currentURL.toDisplayString()).arg(limit()));
        return;
    }

    if (m_stage == Stage::feed) {
        // The feed is kept unchanged because the signature covers its exact bytes, and request()
        // clears m_body. The signature's address comes from the configured feed address, not from
        // where redirects led.
        m_feed = m_body;
        request(UpdateFeed::signatureURL(m_options.feedURL), Stage::signature);
        return;
    }

    // Only white space around the text is tolerated: with this option any other stray character, a
    // line break in the middle included, gives an empty result, which is reported below as an
    // unreadable signature.
    const QByteArray signature = QByteArray::fromBase64(m_body.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    QString error;
    if (signature.isEmpty() || !UpdateFeed::verifySignature(m_feed, signature, m_options.publicKey, &error)) {
        fail(error.isEmpty() ? QStringLiteral("the feed's signature cannot be read") : error);
        return;
    }
    // Comes after the signature check, so the XML reader sees only bytes whose signature matched.
    std::optional<QList<UpdateFeed::Item>> items = UpdateFeed::parse(m_feed, &error);
    if (!items) {
        fail(error);
        return;
    }
    emit finished({ true, QString(), *items });
}

void UpdateFeedReader::fail(const QString& error)
{
    emit finished({ false, error, {} });
}
