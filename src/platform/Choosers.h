#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The desktop's file choosers, shown without blocking: each answer comes later through
// its callback, and a chooser that was cancelled answers with nothing.
class Choosers {
public:
    virtual ~Choosers() = default;

    // Several folders, no files. `prompt` names the accept button.
    virtual void chooseFolders(const QString& prompt, const QString& message,
        std::function<void(const QStringList& paths)> done)
        = 0;

    // One picture, starting in `directory`.
    virtual void choosePicture(const QString& directory, const QString& prompt, const QString& message,
        std::function<void(const std::optional<QString>& path)> done)
        = 0;
};
