#include "platform/FileOperations.h"

#include "platform/DropPerformer.h"
#include "platform/Files.h"

#include <QFile>

#include <algorithm>

namespace FileOperations {

// ---- Pure rules ----

namespace {

qsizetype encodedSize(const QString& text)
{
    return QFile::encodeName(text).size();
}

// The length in UTF-16 units of the first character of `text` (a surrogate pair is one).
qsizetype firstCharacterLength(const QString& text)
{
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return 2;
    return qMin<qsizetype>(text.size(), 1);
}

// Removes the last character of `text`, never half of a surrogate pair.
void chopCharacter(QString* text)
{
    const qsizetype size = text->size();
    text->chop(size >= 2 && text->at(size - 1).isLowSurrogate() && text->at(size - 2).isHighSurrogate() ? 2 : 1);
}

} // namespace

QString numberedName(const QString& name, int n, int maxBytes)
{
    // The extension starts at the last dot, unless that dot begins or ends the name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString number = QLatin1Char(' ') + QString::number(n);
    QString base = hasExtension ? name.left(dot) : name;
    QString extension = hasExtension ? name.mid(dot) : QString();
    const qsizetype fixed = encodedSize(number) + encodedSize(extension);
    // An extension that leaves no room for a character of the name before the number
    // is cut with the rest.
    if (hasExtension && fixed + encodedSize(base.left(firstCharacterLength(base))) > maxBytes) {
        base = name;
        extension.clear();
    }
    const qsizetype tail = encodedSize(number) + encodedSize(extension);
    while (!base.isEmpty() && encodedSize(base) + tail > maxBytes)
        chopCharacter(&base);
    return base + number + extension;
}

QString uniqueName(const QString& name, const std::function<std::optional<bool>(const QString&)>& taken, int maxBytes)
{
    for (int n = 1; n <= lastNumber; ++n) {
        const QString candidate = n == 1 ? name : numberedName(name, n, maxBytes);
        const std::optional<bool> isTaken = taken(candidate);
        if (!isTaken)
            return QString();
        if (!*isTaken)
            return candidate;
    }
    return QString();
}

QString uniqueDestination(
    const QString& itemPath, const QString& folder, const std::function<bool(const QString&)>& exists)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString name = Files::lastPathComponent(itemPath);
    const QString unique = uniqueName(name, [&](const QString& candidate) { return exists(base + candidate); });
    return unique.isEmpty() ? QString() : base + unique;
}

Operation decideOperation(Qt::KeyboardModifiers modifiers, std::optional<bool> sameFileSystem)
{
    if (modifiers.testFlag(Qt::AltModifier))
        return Operation::Copy;
    if (modifiers.testFlag(Qt::ControlModifier))
        return Operation::Move;
    return sameFileSystem.value_or(false) ? Operation::Move : Operation::Copy;
}

int DropResult::landedCount() const
{
    return int(std::count_if(items.cbegin(), items.cend(), [](const ItemResult& item) { return item.landed(); }));
}

QString checkDestination(const QString& folder)
{
    DropPerformer::Destination destination;
    return DropPerformer::openDestination(Files::standardizedPath(folder), &destination);
}

DropResult performDrop(const DropRequest& request, const Options& options)
{
    DropPerformer performer(options);
    return performer.run(request);
}

} // namespace FileOperations
