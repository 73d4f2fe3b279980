// The update feed (an appcast, downloaded) and its detached signature. The input is the
// feed's bytes, optionally followed by a NUL byte and the signature file's text.

#include "FuzzSupport.h"

#include "Ed25519TestKey.h"
#include "platform/UpdateFeed.h"

namespace {

int sign(int order)
{
    return (order > 0) - (order < 0);
}

// The version as compared: a "v" before the number ("v1.10") does not count.
QString withoutLeadingV(const QString& version)
{
    if (version.size() > 1 && (version.front() == u'v' || version.front() == u'V') && version.at(1).isDigit())
        return version.mid(1);
    return version;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Ed25519TestKey key;
    const QByteArray input = Fuzz::bytes(data, size);
    const qsizetype nul = input.indexOf('\0');
    const QByteArray feed = nul < 0 ? input : input.left(nul);
    const QByteArray signatureText = nul < 0 ? QByteArray() : input.mid(nul + 1);

    // The signature file as the reader takes it; a signature of other bytes never verifies.
    const QByteArray signature
        = QByteArray::fromBase64(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    Fuzz::check(!UpdateFeed::verifySignature(feed, signature, key.publicKey()),
        "a signature made without the key verifies");
    const QByteArray made = key.sign(feed);
    Fuzz::check(UpdateFeed::verifySignature(feed, made, key.publicKey()), "the feed's own signature does not verify");
    QByteArray tampered = feed;
    tampered.append('\n');
    Fuzz::check(!UpdateFeed::verifySignature(tampered, made, key.publicKey()), "a signature verifies other bytes");

    const auto items = UpdateFeed::parse(feed);
    if (!items)
        return 0;

    QStringList versions { QStringLiteral("1.9"), QStringLiteral("1.10"), QStringLiteral("2.0b1"),
        QStringLiteral("2.0"), QStringLiteral("10") };
    for (const UpdateFeed::Item& item : *items) {
        Fuzz::check(!item.version.isEmpty(), "an item without a version was kept");
        Fuzz::check(UpdateFeed::isAllowedURL(item.downloadPageURL()), "an item leads to an address not allowed",
            QString(), item.downloadPageURL().toString());
        if (item.releaseNotesURL.isValid())
            Fuzz::check(UpdateFeed::isAllowedURL(item.releaseNotesURL), "release notes at an address not allowed",
                QString(), item.releaseNotesURL.toString());
        if (versions.size() < 12)
            versions.append(item.version);
        const QString bare = withoutLeadingV(item.version);
        for (qsizetype i = 0; i < 5; ++i)
            Fuzz::check(UpdateFeed::compareVersions(item.version, versions.at(i))
                    == UpdateFeed::compareVersions(bare, versions.at(i)),
                "a leading \"v\" changes how a version compares", bare + QStringLiteral(" vs ") + versions.at(i),
                item.version + QStringLiteral(" vs ") + versions.at(i));
    }

    // Versions are ordered: each equals itself, a < b exactly when b > a, and no cycles.
    for (const QString& a : std::as_const(versions)) {
        Fuzz::check(UpdateFeed::compareVersions(a, a) == 0, "a version differs from itself", a);
        for (const QString& b : std::as_const(versions)) {
            const int ab = sign(UpdateFeed::compareVersions(a, b));
            Fuzz::check(ab == -sign(UpdateFeed::compareVersions(b, a)), "versions compare both ways alike", a, b);
            for (const QString& c : std::as_const(versions)) {
                if (ab <= 0 && sign(UpdateFeed::compareVersions(b, c)) <= 0)
                    Fuzz::check(sign(UpdateFeed::compareVersions(a, c)) <= 0, "versions compare in a cycle",
                        a + QStringLiteral(" <= ") + b + QStringLiteral(" <= ") + c, QStringLiteral("but a > c"));
            }
        }
    }
    return 0;
}
