#pragma once

#include <QString>

// Kinds of file by MIME type (shared-mime-info through QMimeDatabase). The families below
// are the broad kinds that the folder summaries sort files into; a type belongs to a
// family when it is one of the family's MIME types or inherits from one, so every
// image/* subtype is an image and a C++ header is source code.
namespace FileTypes {

enum class Family : quint32 {
    Image,
    Movie,
    Video,
    Audio,
    SourceCode,
    Script,
    Json,
    Xml,
    Yaml,
    PropertyList,
    Archive,
    DiskImage,
    Pdf,
    Text,
    Presentation,
    Spreadsheet,
    CompositeContent,
    Epub,
};

// A file's type: its MIME type name and the families it belongs to.
struct Type {
    QString name;
    quint32 families = 0;

    bool conforms(Family family) const { return families & (1u << quint32(family)); }
    bool operator==(const Type&) const = default;
};

// The type of a file judged by its name alone: the file is never opened, so this is
// cheap enough for every entry of a large folder. A name that matches nothing is
// application/octet-stream, which belongs to no family. A few common extensions that
// shared-mime-info does not know (Swift, property lists, TypeScript, zsh) are placed in
// their family all the same.
//
// Office and e-book formats are zip or XML files underneath (shared-mime-info makes them
// subclasses of application/zip or application/xml), but to a person they are
// documents: they belong to no archive and no XML family.
//
// Safe to call from any thread; families are worked out once per MIME type.
Type typeForName(const QString& fileName);

} // namespace FileTypes
