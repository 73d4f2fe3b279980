/*
 * Presents the painted spread to assistive technology as a list with one button per item. A
 * factory gives the widget its list interface, which asks the spread for its children; the spread
 * makes each button on first request and remembers its identifier by URL. Buttons read the
 * spread's current items and model at each call. They go by m_targets, so that list must be up to
 * date before dropAccessibleItems(false) sorts out which ones stay.
 */
#include "tiles/FolderSpread.h"

#include "kit/FrameTicker.h"

#include <QAccessibleWidget>
#include <algorithm>
#include <cmath>

// One item of the spread for assistive technology: a button named after its file or subfolder
// that opens it. The item has no object of its own; it is found again by its URL on every call,
// so a rebuilt spread never leaves it pointing at a dead item.
class FolderSpread::AccessibleItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleItem(FolderSpread* spread, const QUrl& url)
        : m_spread(spread)
        , m_url(url)
    {
    }

    const QUrl& url() const { return m_url; }

    // Turns false once the spread is deleted or taken down, or no longer has an item with this
    // URL.
    bool isValid() const override { return m_spread && item(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_spread ? m_spread->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_spread.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text t) const override
    {
        const Item* i = item();
        if (!i)
            return {};
        switch (t) {
        case QAccessible::Name: return i->isFolder ? i->drawer.subfolder.name : i->paper.file.name;
        case QAccessible::Description:
            return i->isFolder ? SpreadTexts::itemCount(i->drawer.subfolder.itemCount) : i->paper.dateText;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override { }

    // Gives the placed rectangle, even during a flight, in screen coordinates. An item at (10, 20)
    // on a plate with origin (100, 50) lies at (110, 70) in the spread before mapping to the
    // screen.
    QRect rect() const override
    {
        const Item* i = item();
        if (!i)
            return {};
        const QRect local = i->rect.translated(m_spread->m_layout.origin).toAlignedRect();
        return QRect(m_spread->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const Item* i = item();
        // Anything but a placed item counts as invisible, and so does one whose stage is none,
        // because an empty optional never equals a stage.
        if (!i || !m_spread->isVisible()
            || m_spread->stageAt(*i, MotionClock::now()) != FolderSpread::Stage::placed) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        // The focus comes from the model, as the spread itself never takes keyboard focus.
        s.focused = m_spread->m_model && m_spread->m_model->spreading().spreadFocus() == m_url;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the press action only through this cast; without it the button could not be
        // activated.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return { pressAction() }; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        const Item* i = item();
        // Opens through the model. The item is looked up first, so a press on one that has gone
        // does nothing.
        if (name == pressAction() && i && m_spread->m_model)
            m_spread->m_model->openSpreadItem(m_url, i->isFolder, {});
    }

private:
    // Searched anew at each call and not to be stored, since a rebuild moves or destroys the
    // items. None when the spread is gone or not showing.
    const Item* item() const
    {
        if (!m_spread || !m_spread->m_showing)
            return nullptr;
        for (const Item& i : m_spread->m_items)
            if (i.url == m_url)
                return &i;
        return nullptr;
    }

    // Guarded, because an interface may still be asked after the spread is deleted.
    QPointer<FolderSpread> m_spread;
    QUrl m_url;
};

namespace {

// The spread itself: a list of its items, in the order the keyboard walks them.
class SpreadAccessible : public QAccessibleWidget {
public:
    explicit SpreadAccessible(FolderSpread* spread)
        : QAccessibleWidget(spread, QAccessible::List)
    {
    }
    FolderSpread* spread() const { return static_cast<FolderSpread*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins over the folder's display name.
        if (t == QAccessible::Name)
            return spread()->accessibleName().isEmpty() ? spread()->folderName() : spread()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return spread()->accessibleItemCount(); }
    QAccessibleInterface* child(int index) const override { return spread()->accessibleItem(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Comparing pointers works because accessibleItem() returns the same registered interface
        // for a URL until it is dropped.
        for (int i = 0; i < childCount(); ++i)
            if (spread()->accessibleItem(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* item = spread()->accessibleItem(i);
            // The point and rect() are both in screen coordinates. Items still in flight are
            // passed over, as their state is invisible.
            if (item && item->rect().contains(x, y) && !item->state().invisible)
                return item;
        }
        return nullptr;
    }
};

QAccessibleInterface* spreadAccessibleFactory(const QString& className, QObject* object)
{
    // Qt offers an object's class name and then those of its base classes, so a subclass of
    // FolderSpread gets this interface too. Returning null leaves other objects to other
    // factories.
    if (className == QLatin1String("FolderSpread") && object && object->isWidgetType())
        return new SpreadAccessible(static_cast<FolderSpread*>(object));
    return nullptr;
}

} // namespace

void FolderSpread::installAccessibleFactory()
{
    QAccessible::installFactory(spreadAccessibleFactory);
}

QString FolderSpread::folderName() const
{
    // Empty when nothing is shown or the library no longer has the folder.
    if (!m_showing || !m_model)
        return {};
    const std::optional<FolderItem> folder = m_model->store().folder(m_folderID);
    return folder ? folder->displayName() : QString();
}

int FolderSpread::accessibleItemCount() const
{
    // Counts the targets rather than m_items, so that the children match what the keyboard can
    // walk. m_targets can outlast the spread, hence the test.
    return m_showing ? int(m_targets.size()) : 0;
}

QAccessibleInterface* FolderSpread::accessibleItem(int index) const
{
    if (index < 0 || index >= accessibleItemCount())
        return nullptr;
    const QUrl url = m_targets[index].url;
    if (const auto it = m_accessibleItems.constFind(url); it != m_accessibleItems.cend())
        return QAccessible::accessibleInterface(*it);
    // Registering hands the interface to Qt's accessibility cache; only its identifier is kept
    // here, and dropAccessibleItems() must delete it through that. The const_cast is there because
    // the interface needs a mutable spread to open items.
    auto* item = new AccessibleItem(const_cast<FolderSpread*>(this), url);
    m_accessibleItems.insert(url, QAccessible::registerAccessibleInterface(item));
    return item;
}

// With `all` every interface goes; otherwise those whose URL is still in m_targets stay, so a
// client keeps the same button across a rebuild.
void FolderSpread::dropAccessibleItems(bool all)
{
    for (auto it = m_accessibleItems.begin(); it != m_accessibleItems.end();) {
        const bool kept = !all && std::any_of(m_targets.cbegin(), m_targets.cend(),
                                      [&](const SpreadTarget& t) { return t.url == it.key(); });
        if (kept) {
            ++it;
        } else {
            // Deleted before the entry is erased, since the identifier is read from it; erase()
            // then gives the next entry to go on with.
            QAccessible::deleteAccessibleInterface(*it);
            it = m_accessibleItems.erase(it);
        }
    }
}

void FolderSpread::announceFocus()
{
    // Does nothing without a listening client or a focused item, which also makes the dereference
    // below valid.
    if (!QAccessible::isActive() || !m_model || !m_model->spreading().spreadFocus())
        return;
    for (int i = 0; i < accessibleItemCount(); ++i) {
        if (m_targets[i].url == *m_model->spreading().spreadFocus()) {
            // Asking for the item creates its interface if nobody has before. A focused URL that
            // is not among the targets is not announced.
            QAccessibleEvent event(accessibleItem(i), QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
            return;
        }
    }
}
