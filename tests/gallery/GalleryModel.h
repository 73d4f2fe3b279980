#pragma once

// A picture's widget together with the model it shows: the real model on the test services
// (support/ModelFixture.h), living as long as the widget. Folders are made in the temporary
// home, so that their locations read as a person's would ("Home › Documents").

#include "support/ModelFixture.h"
#include "support/ModelServices.h"

#include <QDir>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace gallery {

// The program's services and the model on them (support/ModelServices.h), owned by a widget
// and deleted with it, after the widget's own children that were made before: for views
// that run on the desktop's real services rather than on the fixture's fakes.
class OwnedServices : public QObject {
public:
    explicit OwnedServices(QObject* owner)
        : QObject(owner)
    {
    }
    ModelServices services;
};

// The model fixture of a picture, its folders in "Folders" in the (temporary) home: where a
// folder lives then reads the same on every run ("Home › Folders"), never showing the name
// of a temporary folder.
inline std::unique_ptr<ModelFixture> makeFixture(bool withModelServer = false)
{
    auto fixture = std::make_unique<ModelFixture>(ModelFixtureSetup { .modelServer = withModelServer });
    fixture->placeFoldersIn(QDir::homePath() + QStringLiteral("/Folders"));
    return fixture;
}

class ModelHost : public QWidget {
public:
    ModelHost()
        : fixture(makeFixture())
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
