#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <list>
#include <memory>
#include <optional>

// One budget, in bytes, for the pictures the views keep between paints: the decoded
// pictures of the folder glyphs, the shadows' sources, the spread's thumbnails. Each such
// cache joins the budget; when the pictures of all of them together weigh more than the
// limit, the least recently used picture that no view holds goes first, whichever cache
// holds it. A picture a view holds (one that is shown) is never dropped, even when the
// shown ones alone weigh more than the limit. GUI thread only.
class PictureBudget {
public:
    static constexpr qint64 defaultLimit = 24 * 1024 * 1024;

    explicit PictureBudget(qint64 limit = defaultLimit);
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;

    // The budget of the program's views.
    static PictureBudget& shared();

    qint64 limit() const { return m_limit; }
    // A lower limit drops pictures at once.
    void setLimit(qint64 bytes);
    // The bytes of every picture of the caches on this budget.
    qint64 bytes() const { return m_bytes; }

    // What a cache on the budget offers it.
    class Member {
    public:
        virtual ~Member() = default;
        // When the least recently used picture no view holds was last used; none when
        // every picture is held (or there is none).
        virtual std::optional<quint64> oldestUnheld() const = 0;
        // Drops that picture.
        virtual void dropOldestUnheld() = 0;
    };

    void join(Member* member);
    void leave(Member* member);
    void add(qint64 bytes) { m_bytes += bytes; }
    void subtract(qint64 bytes) { m_bytes -= bytes; }
    // A stamp of use, later than every earlier one.
    quint64 nextStamp() { return ++m_stamp; }
    // Drops pictures, oldest use first across the caches, until the budget holds or only
    // held pictures are left.
    void shrink();

private:
    qint64 m_limit;
    qint64 m_bytes = 0;
    quint64 m_stamp = 0;
    QList<Member*> m_members;
};

// Whether a view holds a picture: something besides the cache shares it.
inline bool isPictureHeld(const QImage& image)
{
    return !image.isNull() && !image.isDetached();
}
inline bool isPictureHeld(const QPixmap& pixmap)
{
    return !pixmap.isNull() && !pixmap.isDetached();
}
template <class T>
bool isPictureHeld(const std::shared_ptr<T>& pointer)
{
    return pointer.use_count() > 1;
}

// A cache of pictures by key on a budget, with limits of its own too (bytes, count; none
// when negative). Finding an entry counts as a use. The value's weight is given on insert;
// isPictureHeld(value) says whether a view holds it.
template <class Key, class Value>
class BudgetedCache : public PictureBudget::Member {
public:
    struct Limits {
        qint64 bytes = -1;
        qsizetype count = -1;
    };

    explicit BudgetedCache(PictureBudget& budget = PictureBudget::shared(), Limits own = {})
        : m_budget(budget)
        , m_own(own)
    {
        m_budget.join(this);
    }
    ~BudgetedCache() override
    {
        clear();
        m_budget.leave(this);
    }
    BudgetedCache(const BudgetedCache&) = delete;
    BudgetedCache& operator=(const BudgetedCache&) = delete;

    // The entry, marked as used now; null when there is none.
    const Value* find(const Key& key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return nullptr;
        (*it)->stamp = m_budget.nextStamp();
        m_order.splice(m_order.end(), m_order, *it);
        return &(*it)->value;
    }
    bool contains(const Key& key) const { return m_index.contains(key); }

    // Replaces any entry of the key, then keeps the limits.
    void insert(const Key& key, Value value, qint64 bytes)
    {
        remove(key);
        m_order.push_back(Node { key, std::move(value), bytes, m_budget.nextStamp() });
        m_index.insert(key, std::prev(m_order.end()));
        m_bytes += bytes;
        m_budget.add(bytes);
        while ((m_own.bytes >= 0 && m_bytes > m_own.bytes) || (m_own.count >= 0 && m_order.size() > size_t(m_own.count))) {
            if (!oldestUnheld())
                break;
            dropOldestUnheld();
        }
        m_budget.shrink();
    }

    bool remove(const Key& key)
    {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return false;
        erase(*it);
        return true;
    }

    // Drops the entries for which `drop(key, value)` is true; how many.
    template <class Predicate>
    qsizetype removeIf(Predicate drop)
    {
        qsizetype removed = 0;
        for (auto it = m_order.begin(); it != m_order.end();) {
            auto next = std::next(it);
            if (drop(std::as_const(it->key), std::as_const(it->value))) {
                erase(it);
                ++removed;
            }
            it = next;
        }
        return removed;
    }

    void clear()
    {
        m_budget.subtract(m_bytes);
        m_bytes = 0;
        m_index.clear();
        m_order.clear();
    }

    qint64 bytes() const { return m_bytes; }
    qsizetype count() const { return m_index.size(); }

    std::optional<quint64> oldestUnheld() const override
    {
        for (const Node& node : m_order)
            if (!isPictureHeld(node.value))
                return node.stamp;
        return std::nullopt;
    }

    void dropOldestUnheld() override
    {
        for (auto it = m_order.begin(); it != m_order.end(); ++it) {
            if (!isPictureHeld(it->value)) {
                erase(it);
                return;
            }
        }
    }

private:
    struct Node {
        Key key;
        Value value;
        qint64 bytes;
        quint64 stamp;
    };
    using Iterator = typename std::list<Node>::iterator;

    void erase(Iterator it)
    {
        m_bytes -= it->bytes;
        m_budget.subtract(it->bytes);
        m_index.remove(it->key);
        m_order.erase(it);
    }

    PictureBudget& m_budget;
    Limits m_own;
    qint64 m_bytes = 0;
    // Oldest use first.
    std::list<Node> m_order;
    QHash<Key, Iterator> m_index;
};
