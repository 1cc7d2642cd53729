/*
 * Builds the controls the main pages share and installs small event filters that let a page react
 * to keys and to being shown or hidden. The filters are children of the page, so they go when it
 * goes and nothing here keeps a pointer to them. Work that may block leaves the GUI thread: a
 * run's last reference is dropped through Dispatch, and notices that need settling are settled on
 * a worker before they are shown. Other functions choose the widget that takes the keys, join
 * notices into one text, and move a page's ticks out of and back into the records as pages change.
 */
#include "PageWidgets.h"

#include "GRVBaseViewController.h"
#include "GRVBlankDraggableCollectionView.h"
#include "GRVCameraRollViewController.h"
#include "GRVPhotoCollectionViewController.h"
#include "GRVPhotoRecords.h"

#include <GRVInformation.h>
#include <Dispatch.h>
#include <GRVAbstractProgress.h>
#include <GRVCustomHeaderTableView.h>
#include <GRVPage.h>
#include <GRVProgressViewController.h>
#include <GRVRunNotices.h>
#include <GRVSelectedAllBtn.h>
#include <GRVSignOutButton.h>
#include <HostDialogs.h>
#include <ImageStore.h>
#include <OffGuiThread.h>
#include <StringTable.h>
#include <TextBreaks.h>

#include <algorithm>

#include <QDir>
#include <QEvent>
#include <QKeyEvent>

#include <utility>

namespace PageWidgets {

QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

GRVSignOutButton *imageButton(QWidget *parent, const QRect &frame, const char *name, const char *face, const char *down,
                              const char *tip)
{
    auto *button = new GRVSignOutButton(frame, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(localized(tip));
    button->setFocusPolicy(Qt::NoFocus);
    ImageStore &images = ImageStore::shared();
    const QPixmap normal = images.named(QString::fromLatin1(face));
    button->setEnabledImage(normal);
    button->setMouseEnteredImage(normal);
    button->setMouseExitedImage(normal);
    button->setMouseDownImage(images.named(QString::fromLatin1(down)));
    button->setBackGroudCol(Qt::white);
    return button;
}

namespace {
// A key the page's views leave unhandled reaches the page: it runs the page's action for it.
class PageKey : public QObject
{
public:
    PageKey(QWidget *page, const QKeySequence &key, std::function<void()> action)
        : QObject(page)
        , m_key(key)
        , m_action(std::move(action))
    {
        // The filter sits on the page alone. Qt passes a key press that the focused child ignored
        // up to its parents, so the child has had its chance before the page's action is
        // considered.
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys of the number pad carry KeypadModifier; masking it off lets Key_Enter there match a
        // plain Key_Enter. Return and Enter stay two different keys and need one addPageKey()
        // each.
        const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
        // Only a sequence of a single key can match. Returning false passes the event on, so
        // several PageKey filters on one page each get to look at it; the one installed last looks
        // first.
        if (m_key.count() != 1 || m_key[0] != pressed)
            return false;
        m_action();
        return true;
    }

private:
    QKeySequence m_key;
    std::function<void()> m_action;
};
} // namespace

void addPageKey(QWidget *page, const QKeySequence &key, std::function<void()> action)
{
    new PageKey(page, key, std::move(action));
}

namespace {
class ShownWatcher : public QObject
{
public:
    ShownWatcher(QWidget *page, std::function<void()> action)
        : QObject(page)
        , m_action(std::move(action))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Spontaneous show events come from the window system, as when a minimised window is
        // restored, and are passed over.
        if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous()) {
            // Queued on this object: the action runs from the event loop once the show is
            // finished, and Qt drops the call if the page is destroyed before then.
            QMetaObject::invokeMethod(
                this, [this] { m_action(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};
}   // namespace

void whenShown(QWidget *page, std::function<void()> action)
{
    new ShownWatcher(page, std::move(action));
}

QWidget *photosKeyView(GRVBaseViewController *controller)
{
    // qobject_cast gives null for a null controller, so both tests fail and the result is null. A
    // controller whose view does not exist yet ends the same way.
    if (auto *grid = qobject_cast<GRVPhotoCollectionViewController *>(controller); grid && grid->collectionView())
        return grid->collectionView();
    if (auto *list = qobject_cast<GRVCameraRollViewController *>(controller); list && list->itemTableView())
        return list->itemTableView();
    return nullptr;
}

// isHidden() answers for the content itself, so content that is out of sight only because its page
// is hidden does not hand the keys to the run's page.
QWidget *keyView(QWidget *page, const QWidget *content, QWidget *runPage, GRVBaseViewController *controller)
{
    // Hiding the content leaves the keys on its photos when nothing else in the window takes
    // them: Return would open a photo nobody sees.
    if (runPage && content && content->isHidden())
        return runPage;
    QWidget *photos = photosKeyView(controller);
    return photos ? photos : page;
}

void giveKeysTo(QWidget *target)
{
    // isVisible() also depends on the ancestors, so a view on a page that is not on screen cannot
    // pull the focus away from the page that is.
    if (!target || !target->isVisible())
        return;
    // The window's own focus widget is asked, not the application's, so the answer holds while
    // another window is active.
    QWidget *focus = target->window()->focusWidget();
    if (focus == target || HostDialogs::inDialogView(focus))
        return;
    target->setFocus(Qt::OtherFocusReason);
}

GRVSelectedAllBtn *selectAllBox(QWidget *parent, const QRect &frame, const char *name)
{
    auto *box = new GRVSelectedAllBtn(frame, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(localized("Tip_SelectAll"));
    box->setFocusPolicy(Qt::NoFocus);
    box->setEmptyImgName(QStringLiteral("sel-none"));
    box->setHalfBtnImgName(QStringLiteral("sel-half"));
    box->setSelectedAllImgName(QStringLiteral("sel-true"));
    box->setButtonType(0);
    return box;
}

GRVProgressViewController *progressView(const std::shared_ptr<GRVIPod> &ipod, const QString &iPodKey, QObject *delegate,
                                        QWidget *page)
{
    // Without a device object the view is built from the key alone.
    auto *view = ipod ? new GRVProgressViewController(ipod, delegate, page)
                      : new GRVProgressViewController(iPodKey, delegate, page);
    view->setObjectName(QStringLiteral("progressController"));
    // The view keeps its own size and sits centred at the top of the page.
    if (page) {
        const QRect area = page->rect();
        // Placed once, from the page's size at this moment: on a page 795 wide a view 600 wide
        // lands at x = 97, the half pixel dropped.
        view->move(area.x() + (area.width() - view->width()) / 2, area.y());
    }
    return view;
}

void showRunning(GRVMainWindowDelegate *window)
{
    if (!window)
        return;
    window->applyBar(GRVBarRequest::running());
}

void stopAndRelease(std::shared_ptr<GRVAbstractProgress> run)
{
    if (!run)
        return;
    // Both flags are set while this function still holds the run; after release() the pointer is
    // empty.
    run->setIsCloseView(true);
    run->setThreadBreak(true);
    release(std::move(run));
}

void release(std::shared_ptr<GRVAbstractProgress> run)
{
    // The pointer is moved into the task and reset inside it, so this reference ends on the
    // worker. A copy kept by the caller would defeat that, as the last reference could then go on
    // the caller's thread.
    if (run)
        Dispatch::toGlobal([run = std::move(run)]() mutable { run.reset(); });
}

void takeRunNotices(QObject *page, const WorkGeneration &work, const std::shared_ptr<GRVIPod> &ipod,
                    const QString &iPodKey, std::function<void(const QList<GRVRunNotice> &)> show)
{
    QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(iPodKey);
    if (notices.isEmpty())
        return;
    // With nothing to settle, show runs before this function returns; otherwise it runs later.
    // Callers must have ready whatever show uses before they call.
    if (std::none_of(notices.cbegin(), notices.cend(), [](const GRVRunNotice &n) { return bool(n.settle); })) {
        show(notices);
        return;
    }
    // Settling asks the device: on a worker. A page that goes meanwhile puts them back as they
    // were, for the device's next page.
    runOffGuiThreadOrHandOver(
        page, work.current(),
        [notices, ipod] {
            QList<GRVRunNotice> settled;
            // Order is kept, and a notice without a settle step passes through unchanged. The
            // captured ipod keeps the device object alive while the worker asks it.
            for (const GRVRunNotice &notice : notices)
                settled << (notice.settle ? notice.settle(ipod) : notice);
            return settled;
        },
        [show = std::move(show)](const QList<GRVRunNotice> &settled) { show(settled); },
        [iPodKey, notices](const QList<GRVRunNotice> &) {
            // The original notices go back, not the settled ones, so their settle steps can run
            // again for the next page.
            for (const GRVRunNotice &notice : notices)
                GRVRunNotices::singleton().leave(iPodKey, notice);
        });
}

NoticeText noticeText(const QList<GRVRunNotice> &notices)
{
    NoticeText result;
    QStringList texts;
    bool linkInText = false;
    for (const GRVRunNotice &notice : notices) {
        // The folder it names wraps between its folders only, spaces in its names or not.
        texts << (notice.folder.isEmpty() ? notice.text
                                          : TextBreaks::keepingPath(notice.text, QDir::toNativeSeparators(notice.folder)));
        // The first folder wins, and linkInText is read from that same notice; a later notice's
        // folder stays plain text.
        if (result.folder.isEmpty() && !notice.folder.isEmpty()) {
            result.folder = notice.folder;
            linkInText = notice.linkInText;
        }
    }
    result.text = texts.join(QStringLiteral("\n\n"));
    // linkText is filled in whether or not the words are appended. Texts A and B with a folder in
    // B give A, a blank line, B, a space and the link's words.
    if (!result.folder.isEmpty()) {
        result.linkText = localized("Transfer_endBtn_success");
        if (!linkInText)
            result.text += QLatin1Char(' ') + result.linkText;
    }
    return result;
}

QWidget *HostControls::widget(AlbumsHost::Control control) const
{
    using C = AlbumsHost::Control;
    // ListButtons maps to the list button only, since one pointer is returned; setHidden() takes
    // care of the grid button.
    switch (control) {
    case C::Back: return back;
    case C::BackLine: return backLine;
    case C::Refresh: return refresh;
    case C::SelectAll: return selectAll;
    case C::ListButtons: return list;
    case C::Separator: return separator;
    }
    return nullptr;
}

void HostControls::setHidden(AlbumsHost::Control control, bool hidden) const
{
    if (QWidget *w = widget(control))
        w->setHidden(hidden);
    // The list and grid buttons hide and show as a pair, while frame() and setFrame() act on the
    // list button alone.
    if (control == AlbumsHost::Control::ListButtons && grid)
        grid->setHidden(hidden);
}

QRect HostControls::frame(AlbumsHost::Control control) const
{
    const QWidget *w = widget(control);
    return w ? w->geometry() : QRect();
}

void HostControls::setFrame(AlbumsHost::Control control, const QRect &frame) const
{
    if (QWidget *w = widget(control))
        w->setGeometry(frame);
}

} // namespace PageWidgets

namespace {

// Sees the page hidden and shown by the window (not by the window's own minimising).
class ChoicesKeeper : public QObject
{
public:
    ChoicesKeeper(QWidget *page, std::function<void()> leave, std::function<void()> back)
        : QObject(page)
        , m_leave(std::move(leave))
        , m_back(std::move(back))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && !event->spontaneous()) {
            // m_left makes leaving and coming back alternate. A second hide without a show between
            // would otherwise overwrite the kept ticks with an empty list, and the page's first
            // show would run m_back with nothing to restore.
            if (event->type() == QEvent::Hide && !m_left) {
                m_left = true;
                if (m_leave)
                    m_leave();
            } else if (event->type() == QEvent::Show && m_left) {
                m_left = false;
                if (m_back)
                    m_back();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_leave, m_back;
    bool m_left = false;
};

} // namespace

namespace PageWidgets {

void keepChoicesOnThePage(QWidget *page, std::function<std::shared_ptr<GRVInformation>()> model,
                          std::function<GRVBaseViewController *()> shown, std::function<void()> showQuickList)
{
    if (!page)
        return;
    // The page's own ticks while it is out of sight; the page keeps them, the model lets go.
    auto kept = std::make_shared<GRVPhotoList>();
    // Both lambdas share kept, which lives as long as the keeper holds them.
    const auto leave = [model, kept] {
        // The ticks must be read before clearChoices() removes them. Without a model nothing is
        // stored or cleared.
        if (const std::shared_ptr<GRVInformation> information = model()) {
            *kept = information->checkedRecords();
            information->clearChoices();
        }
    };
    // The exchange empties kept as it restores: three ticks stored on leaving are set again once,
    // and a later return cannot revive them. The header and the quick list come after the loop so
    // that they reflect the restored ticks.
    const auto back = [kept, shown = std::move(shown), showQuickList = std::move(showQuickList)] {
        // A record the model no longer holds (read again meanwhile) is shown nowhere: its tick
        // goes with it.
        for (const GRVPhotoEntityPtr &record : std::exchange(*kept, {}))
            GRVPhotoRecords::setChecked(*record, true);
        if (GRVBaseViewController *controller = shown())
            controller->setTableViewHeaderState();
        showQuickList();
    };
    new ChoicesKeeper(page, leave, back);
}

} // namespace PageWidgets
