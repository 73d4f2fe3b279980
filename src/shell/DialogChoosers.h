#pragma once

#include "platform/Choosers.h"

// The desktop's file choosers: non-modal Qt file dialogs, which the shell installs on the
// model.
class DialogChoosers : public Choosers {
public:
    void chooseFolders(
        const QString& prompt, const QString& message, std::function<void(const QStringList& paths)> done) override;
    void choosePicture(const QString& directory, const QString& prompt, const QString& message,
        std::function<void(const std::optional<QString>& path)> done) override;
};
