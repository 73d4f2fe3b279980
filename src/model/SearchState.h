#pragma once

#include "insights/FolderSearch.h"
#include "library/FolderLocation.h"
#include "model/ModelState.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

// A folder found on disk by a search and not kept. Its identifier is made afresh each
// time the disk results are built.
struct DiskFolder {
    QUuid id;
    QUrl url;
    FolderLocation location;

    bool operator==(const DiskFolder&) const = default;
};

size_t qHash(const DiskFolder& folder, size_t seed = 0);

// The search as the panel shows it: the query and the three result lists. SearchController
// writes them all; a new query goes through AppModel::setQuery, which runs the search.
class SearchState : public ModelState {
    Q_OBJECT
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(QList<FolderSearch::Result> searchResults READ searchResults NOTIFY searchResultsChanged)
    Q_PROPERTY(QList<QUuid> intelligenceResults READ intelligenceResults NOTIFY intelligenceResultsChanged)
    Q_PROPERTY(bool isIntelligenceSearching READ isIntelligenceSearching NOTIFY isIntelligenceSearchingChanged)
    Q_PROPERTY(QList<DiskFolder> diskResults READ diskResults NOTIFY diskResultsChanged)
    Q_PROPERTY(qint64 searchFocusRequest READ searchFocusRequest NOTIFY searchFocusRequestChanged)

public:
    using ModelState::ModelState;

    const QString& query() const { return m_query; }
    const QList<FolderSearch::Result>& searchResults() const { return m_searchResults; }
    const QList<QUuid>& intelligenceResults() const { return m_intelligenceResults; }
    bool isIntelligenceSearching() const { return m_isIntelligenceSearching; }
    const QList<DiskFolder>& diskResults() const { return m_diskResults; }
    // Grows by one each time the search field is asked to take the keyboard again.
    qint64 searchFocusRequest() const { return m_searchFocusRequest; }

    // Whether the search field has the keyboard, as the panel reports it (not published).
    bool isSearchFocused() const { return m_isSearchFocused; }
    void setIsSearchFocused(bool focused) { m_isSearchFocused = focused; }

signals:
    void queryChanged();
    void searchResultsChanged();
    void intelligenceResultsChanged();
    void isIntelligenceSearchingChanged();
    void diskResultsChanged();
    void searchFocusRequestChanged();

private:
    friend class SearchController;
    bool setQuery(const QString& query) { return assign(m_query, query, &SearchState::queryChanged); }
    void setSearchResults(const QList<FolderSearch::Result>& results)
    {
        assign(m_searchResults, results, &SearchState::searchResultsChanged);
    }
    void setIntelligenceResults(const QList<QUuid>& results)
    {
        assign(m_intelligenceResults, results, &SearchState::intelligenceResultsChanged);
    }
    void setIsIntelligenceSearching(bool searching)
    {
        assign(m_isIntelligenceSearching, searching, &SearchState::isIntelligenceSearchingChanged);
    }
    void setDiskResults(const QList<DiskFolder>& results)
    {
        assign(m_diskResults, results, &SearchState::diskResultsChanged);
    }
    void setSearchFocusRequest(qint64 request)
    {
        assign(m_searchFocusRequest, request, &SearchState::searchFocusRequestChanged);
    }

    QString m_query;
    QList<FolderSearch::Result> m_searchResults;
    QList<QUuid> m_intelligenceResults;
    bool m_isIntelligenceSearching = false;
    QList<DiskFolder> m_diskResults;
    qint64 m_searchFocusRequest = 0;
    bool m_isSearchFocused = false;
};

Q_DECLARE_METATYPE(DiskFolder)
