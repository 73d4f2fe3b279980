/*
 * Turns a file name into a MIME type name and a set of families packed as bits into one 32-bit
 * number. The public typeForName goes to a single Classifier, which asks the MIME database for the
 * type and then collects the family bits of that type and of the types it inherits from. The lists
 * of MIME names become a lookup table when the Classifier is built, and finished results are kept
 * in a cache guarded by a mutex. Names the database cannot place fall back to a short check of the
 * extension.
 */
#include "platform/FileTypes.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QSet>
#include <initializer_list>

namespace FileTypes {

namespace {

// Each family is the bit at its position in the enum, so Archive, the eleventh entry, is 1 << 10 =
// 1024. Type::conforms does the same shift and has to stay in step, and a quint32 has room for at
// most 32 families.
constexpr quint32 bit(Family family)
{
    return 1u << quint32(family);
}

// An initializer_list is only a view of its array. The arrays last here because familyLists is at
// namespace scope; a copy taken from a local FamilyList would dangle.
struct FamilyList {
    Family family;
    std::initializer_list<const char*> types;
};

// Members of each family by MIME type; subtypes follow through inheritance. Aliases are
// fine here: they are turned into the database's canonical names once.
const FamilyList familyLists[] = {
    { Family::Movie, { "application/vnd.rn-realmedia", "application/x-matroska", "application/mxf" } },
    { Family::SourceCode,
        { "text/x-csrc", "text/x-chdr", "text/x-c++src", "text/x-c++hdr", "text/x-objcsrc", "text/x-objc++src",
            "text/x-java", "text/x-csharp", "text/x-go", "text/rust", "text/x-kotlin", "text/x-scala", "text/x-swift",
            "text/x-dart", "text/x-haskell", "text/x-ocaml", "text/x-erlang", "text/x-elixir", "text/x-pascal",
            "text/x-fortran", "text/x-matlab", "text/x-vala", "text/x-dsrc", "text/x-qml", "text/x-python",
            "text/x-python3", "text/x-lua", "text/x-makefile", "text/x-cmake", "text/x-meson", "text/css",
            "text/x-scss", "text/x-sass", "text/x-less", "application/sql", "text/x-sql", "application/x-php",
            "application/javascript", "application/x-ruby", "application/x-perl", "text/x-tcl", "text/x-common-lisp",
            "text/x-scheme", "text/x-clojure", "text/x-r", "text/x-julia", "text/x-nim", "text/x-zig",
            "application/x-ipynb+json", "text/x-gradle", "text/x-groovy", "text/x-verilog", "text/x-vhdl",
            "text/x-asm" } },
    { Family::Script,
        { "application/x-shellscript", "application/x-csh", "text/x-python", "text/x-python3", "application/x-perl",
            "application/x-ruby", "application/x-php", "application/javascript", "text/x-lua", "application/x-awk",
            "text/x-tcl", "application/x-powershell" } },
    { Family::Json, { "application/json" } },
    { Family::Xml, { "application/xml" } },
    { Family::Yaml, { "application/x-yaml", "application/yaml" } },
    { Family::PropertyList, { "application/x-plist", "application/x-apple-binary-plist" } },
    { Family::Archive,
        { "application/zip", "application/x-tar", "application/gzip", "application/x-compressed-tar",
            "application/x-bzip", "application/x-bzip-compressed-tar", "application/x-xz",
            "application/x-xz-compressed-tar", "application/x-7z-compressed", "application/vnd.rar", "application/zstd",
            "application/x-zstd-compressed-tar", "application/x-lzma", "application/x-lzma-compressed-tar",
            "application/x-lz4", "application/x-lzip", "application/x-archive", "application/x-cpio",
            "application/x-compress", "application/x-arj", "application/x-lha", "application/x-ace",
            "application/x-stuffit", "application/x-xar", "application/vnd.ms-cab-compressed",
            "application/vnd.debian.binary-package", "application/x-rpm", "application/x-java-archive",
            "application/x-cbz", "application/x-cbr" } },
    { Family::DiskImage,
        { "application/x-cd-image", "application/x-raw-disk-image", "application/x-apple-diskimage",
            "application/x-qemu-disk", "application/x-vdi-disk", "application/x-vmdk-disk", "application/x-vhd-disk",
            "application/x-vhdx-disk" } },
    { Family::Pdf, { "application/pdf" } },
    { Family::Text, { "text/plain" } },
    { Family::Presentation,
        { "application/vnd.ms-powerpoint", "application/vnd.openxmlformats-officedocument.presentationml.presentation",
            "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
            "application/vnd.openxmlformats-officedocument.presentationml.template",
            "application/vnd.oasis.opendocument.presentation",
            "application/vnd.oasis.opendocument.presentation-template", "application/vnd.apple.keynote" } },
    { Family::Spreadsheet,
        { "application/vnd.ms-excel", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
            "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
            "application/vnd.oasis.opendocument.spreadsheet", "application/vnd.oasis.opendocument.spreadsheet-template",
            "application/vnd.apple.numbers", "text/csv" } },
    { Family::CompositeContent,
        { "application/msword", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.template",
            "application/vnd.oasis.opendocument.text", "application/vnd.oasis.opendocument.text-template",
            "application/vnd.oasis.opendocument.graphics", "application/vnd.apple.pages", "application/rtf",
            "application/x-abiword" } },
    { Family::Epub,
        { "application/epub+zip", "application/x-mobipocket-ebook", "application/vnd.amazon.mobi8-ebook",
            "application/x-fictionbook+xml", "application/x-zip-compressed-fb2", "image/vnd.djvu" } },
};

// Families of a few extensions that the MIME database does not know.
quint32 familiesForUnknownExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name without a dot gives -1 and a hidden name such as ".zsh" gives 0; neither counts as
    // having an extension.
    if (dot <= 0)
        return 0;
    const QString ext = fileName.mid(dot + 1).toLower();
    if (ext == QLatin1String("swift") || ext == QLatin1String("tsx") || ext == QLatin1String("jsx"))
        return bit(Family::SourceCode);
    if (ext == QLatin1String("zsh") || ext == QLatin1String("bash") || ext == QLatin1String("fish"))
        return bit(Family::Script);
    if (ext == QLatin1String("plist"))
        return bit(Family::PropertyList);
    return 0;
}

// Calls may overlap: m_members is complete when the constructor returns and is only read after
// that, QMimeDatabase is itself thread-safe, and m_cache is touched only under m_mutex.
class Classifier {
public:
    Classifier()
    {
        for (const FamilyList& list : familyLists) {
            for (const char* name : list.types) {
                // The key is the canonical name because familiesOf looks up canonical names, where
                // an alias would not be found. A new key starts at 0, so a type listed as both
                // SourceCode (16) and Script (32) ends at 48.
                const QMimeType type = m_db.mimeTypeForName(QLatin1String(name));
                // Types that this machine's database lacks still count by their own name.
                // Several families can share a type (Python is source code and a script).
                m_members[type.isValid() ? type.name() : QLatin1String(name)] |= bit(list.family);
            }
        }
    }

    Type typeForName(const QString& fileName)
    {
        const QList<QMimeType> candidates = m_db.mimeTypesForFileName(fileName);
        // The name stays generic here but the families need not be empty: a "main.swift" that the
        // database does not match is application/octet-stream with the SourceCode bit set.
        if (candidates.isEmpty())
            return Type { QStringLiteral("application/octet-stream"), familiesForUnknownExtension(fileName) };
        // Several patterns can match one name; the first candidate decides and the others are not
        // looked at.
        const QMimeType& type = candidates.first();
        return Type { type.name(), familiesOf(type) };
    }

private:
    quint32 familiesOf(const QMimeType& type)
    {
        {
            // The inner braces end this lock before the families are worked out. QMutex is not
            // recursive, so holding it until the second lock below would deadlock.
            QMutexLocker lock(&m_mutex);
            const auto it = m_cache.constFind(type.name());
            if (it != m_cache.constEnd())
                return *it;
        }
        // allAncestors leaves out the type itself, so it is added. The order of the names does not
        // matter, since their bits are only combined.
        QStringList names = type.allAncestors();
        names.prepend(type.name());
        quint32 families = 0;
        for (const QString& name : std::as_const(names)) {
            // value() gives 0 for a name in no list and leaves the table unchanged; operator[]
            // would insert the name and so write to a table that other threads are reading.
            families |= m_members.value(name);
            if (name.startsWith(QLatin1String("image/")))
                families |= bit(Family::Image);
            else if (name.startsWith(QLatin1String("video/")))
                families |= bit(Family::Movie) | bit(Family::Video);
            else if (name.startsWith(QLatin1String("audio/")))
                families |= bit(Family::Audio);
        }
        const quint32 documents
            = bit(Family::Presentation) | bit(Family::Spreadsheet) | bit(Family::CompositeContent) | bit(Family::Epub);
        // This has to follow the loop, because the bits to drop come from ancestors as well as
        // from the type itself. For image/vnd.djvu the loop gives Image (1) and Epub (131072), and
        // only 131072 remains. Text is not dropped, so a spreadsheet type that inherits text/plain
        // belongs to both families.
        if (families & documents)
            families &= ~(bit(Family::Archive) | bit(Family::Xml) | bit(Family::Json) | bit(Family::Image));
        // Two threads may have worked out the same type at once; both arrive at the same value, so
        // the second insert changes nothing.
        QMutexLocker lock(&m_mutex);
        m_cache.insert(type.name(), families);
        return families;
    }

    QMimeDatabase m_db;
    QHash<QString, quint32> m_members;
    QMutex m_mutex;
    // Keyed by canonical type name. A type with no family is stored too, as 0, and entries are
    // never removed.
    QHash<QString, quint32> m_cache;
};

Classifier& classifier()
{
    // Built on the first call; the language makes other threads wait until the constructor has
    // finished.
    static Classifier instance;
    return instance;
}

} // namespace

Type typeForName(const QString& fileName)
{
    return classifier().typeForName(fileName);
}

} // namespace FileTypes
