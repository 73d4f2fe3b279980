/*
 * Turns the kind of a folder entry into a stored name and back, into a translated label, and works
 * the kind out from an entry's file type. Reading a stored name goes through the same function
 * that writes it, over the shared list of kinds, so the two directions cannot drift apart. A new
 * kind therefore needs a case in both switches, a place in that list and a test in the
 * classification.
 */
#include "insights/ContentKind.h"

#include <QCoreApplication>

namespace ContentKinds {

QString toString(ContentKind kind)
{
    // No default case, so a compiler that warns about unhandled enumerators can point at a kind
    // left out. The return after the switch serves a value outside the enumeration.
    switch (kind) {
    case ContentKind::Folders: return QStringLiteral("folders");
    case ContentKind::Images: return QStringLiteral("images");
    case ContentKind::Videos: return QStringLiteral("videos");
    case ContentKind::Audio: return QStringLiteral("audio");
    case ContentKind::Documents: return QStringLiteral("documents");
    case ContentKind::Code: return QStringLiteral("code");
    case ContentKind::Archives: return QStringLiteral("archives");
    case ContentKind::Other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

QString label(ContentKind kind)
{
    // Each literal is written out in its own call because Qt's lupdate collects translatable
    // strings from the source text.
    switch (kind) {
    case ContentKind::Folders: return QCoreApplication::translate("ContentKind", "folders");
    case ContentKind::Images: return QCoreApplication::translate("ContentKind", "images");
    case ContentKind::Videos: return QCoreApplication::translate("ContentKind", "videos");
    case ContentKind::Audio: return QCoreApplication::translate("ContentKind", "audio");
    case ContentKind::Documents: return QCoreApplication::translate("ContentKind", "documents");
    case ContentKind::Code: return QCoreApplication::translate("ContentKind", "code");
    case ContentKind::Archives: return QCoreApplication::translate("ContentKind", "archives");
    case ContentKind::Other: return QCoreApplication::translate("ContentKind", "other");
    }
    return QCoreApplication::translate("ContentKind", "other");
}

// Exact comparison: "images" gives Images, while "Images" or an unknown name gives nothing.
std::optional<ContentKind> fromString(const QString& raw)
{
    for (ContentKind kind : allCases()) {
        if (toString(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

const QList<ContentKind>& allCases()
{
    static const QList<ContentKind> cases = {
        ContentKind::Folders,
        ContentKind::Images,
        ContentKind::Videos,
        ContentKind::Audio,
        ContentKind::Documents,
        ContentKind::Code,
        ContentKind::Archives,
        ContentKind::Other,
    };
    return cases;
}

// The first test that matches wins, so the order decides for a type that belongs to several
// families.
ContentKind fromType(const std::optional<FileTypes::Type>& type, bool isDirectory, bool isPackage)
{
    using FileTypes::Family;
    // Comes before the test for a missing type, so a plain directory counts as a folder even
    // without one.
    if (isDirectory && !isPackage)
        return ContentKind::Folders;
    if (!type)
        return ContentKind::Other;
    if (type->conforms(Family::Image))
        return ContentKind::Images;
    if (type->conforms(Family::Movie) || type->conforms(Family::Video))
        return ContentKind::Videos;
    if (type->conforms(Family::Audio))
        return ContentKind::Audio;
    // Must stay ahead of the documents: a type that conforms to both Json and Text is Code here
    // and would be a document otherwise.
    for (Family family :
        { Family::SourceCode, Family::Script, Family::Json, Family::Xml, Family::Yaml, Family::PropertyList }) {
        if (type->conforms(family))
            return ContentKind::Code;
    }
    if (type->conforms(Family::Archive) || type->conforms(Family::DiskImage))
        return ContentKind::Archives;
    for (Family family : { Family::Pdf, Family::Text, Family::Presentation, Family::Spreadsheet,
             Family::CompositeContent, Family::Epub }) {
        if (type->conforms(family))
            return ContentKind::Documents;
    }
    return ContentKind::Other;
}

} // namespace ContentKinds
