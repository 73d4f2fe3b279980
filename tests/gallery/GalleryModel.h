#pragma once

// A picture's widget together with the model it shows: the real model on the test services
// (model/ModelFixture.h), living as long as the widget. Folders are made in the temporary
// home, so that their locations read as a person's would ("Home › Documents").

#include "model/ModelFixture.h"

#include <QDir>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace gallery {

class ModelHost : public QWidget {
public:
    ModelHost()
        : fixture(std::make_unique<ModelFixture>())
    {
        setAttribute(Qt::WA_NoSystemBackground);
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
    }
    ~ModelHost() override
    {
        // The views go before the model they read.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

    AppModel* model() const { return fixture->model.get(); }

    // A folder in the home folder (made on disk), e.g. "Documents/Invoices".
    QString homeFolder(const QString& relative) const
    {
        const QString path = QDir::homePath() + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return path;
    }
    FolderItem keepHome(const QString& relative, const std::optional<QUuid>& theme = std::nullopt) const
    {
        const QList<FolderItem> added = fixture->store->addFolders({ homeFolder(relative) }, theme);
        return added.isEmpty() ? FolderItem {} : added.first();
    }

    std::unique_ptr<ModelFixture> fixture;
    QVBoxLayout* layout;
};

} // namespace gallery
