#pragma once
#include "AlbumsHost.h"

#include <QKeySequence>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class GRVBaseViewController;
struct GRVRunNotice;
class WorkGeneration;
class QObject;
class GRVInformation;
class GRVAbstractProgress;
class GRVIPod;
class GRVMainWindowDelegate;
class GRVProgressViewController;
class GRVSelectedAllBtn;
class GRVSignOutButton;
class QWidget;

// What the three main pages share in building their tool bars.
namespace PageWidgets {

// The size of every main page, inside the main window's page area.
inline constexpr int kPageWidth = 795;
inline constexpr int kPageHeight = 572;

QString localized(const char *key);

// A tool-bar image button: face for the enabled, hover and exit looks, down for the pressed one;
// tip is the string-table key of its tool tip. It takes no keyboard focus (Space would press it).
GRVSignOutButton *imageButton(QWidget *parent, const QRect &frame, const char *name, const char *face,
                              const char *down, const char *tip);
// A key of the page that runs action: pressed anywhere inside the page, unless the widget with
// the focus takes that key itself.
void addPageKey(QWidget *page, const QKeySequence &key, std::function<void()> action);
// Runs action each time the window shows the page (not when the window itself is restored),
// once the showing is done.
void whenShown(QWidget *page, std::function<void()> action);
// The view of a page's photos that the keys act on: the grid or the list controller shows;
// null when it shows neither.
QWidget *photosKeyView(GRVBaseViewController *controller);
// The view of a page that the keys act on: its run's page while that is shown in place of the
// page's content (the photos behind it take no keys then), else the photos the controller
// shows, else the page itself.
QWidget *keyView(QWidget *page, const QWidget *content, QWidget *runPage, GRVBaseViewController *controller);
// Gives target the keys, unless a question has them (one of the page's or one the window shows
// over its pages): after a switch of view, tab, album or page, and when a run's page comes, the
// keys are on what the user looks at, never on a control of the window (the destination pop-up
// took them when the view the user left was hidden) nor on a view hidden behind a run's page.
void giveKeysTo(QWidget *target);
// The select-all box with its three pictures, state 0, and its tool tip.
GRVSelectedAllBtn *selectAllBox(QWidget *parent, const QRect &frame, const char *name);

// The progress view of a run, over the whole page: it follows the device's transfer notices.
GRVProgressViewController *progressView(const std::shared_ptr<GRVIPod> &ipod, const QString &iPodKey, QObject *delegate,
                                        QWidget *page);
// The bottom bar while a run works: the action button reads "Stop", the destination pop-up
// and the quick-list toggle wait.
void showRunning(GRVMainWindowDelegate *window);

// Choices stay with the page they were made on. The photo page and the convert page show the
// same records (the camera roll lists the videos the convert page converts), and a record's
// check is the choice: when the window puts another page in place of this one, the page keeps
// the records it had checked and the device model's records are unchecked, so the other page
// sees none of them; when the page is shown again, its records are checked again and its shown
// list or grid and its quick list are brought in line.
void keepChoicesOnThePage(QWidget *page, std::function<std::shared_ptr<GRVInformation>()> model,
                          std::function<GRVBaseViewController *()> shown, std::function<void()> showQuickList);
// Stops a page's run and lets it go: the run ends (and its device calls and converter with
// it) on its own threads, and its last reference is dropped on a worker, since a run's end
// waits for its queue. The GUI thread never waits for it.
void stopAndRelease(std::shared_ptr<GRVAbstractProgress> run);
// Only the last part: a run (finished or not) replaced by another goes on a worker.
void release(std::shared_ptr<GRVAbstractProgress> run);

// The notices runs of the device left for its next page (GRVRunNotices), once: those that must
// first ask the device how far their run got are settled on a worker with ipod (the page's
// device), then show() gets them all on the GUI thread. While page is alive and work's ticket
// current, that is; else they go back to the store.
void takeRunNotices(QObject *page, const WorkGeneration &work, const std::shared_ptr<GRVIPod> &ipod,
                    const QString &iPodKey, std::function<void(const QList<GRVRunNotice> &)> show);
// One notice panel's text for them: their texts one after another, ending in "Show in folder"
// (the link) when one names a folder (the first such folder is the link's), unless that one's
// text holds the link's words itself. A folder a text names is kept whole in its names.
struct NoticeText
{
    QString text;
    QString linkText;
    QString folder;
};
NoticeText noticeText(const QList<GRVRunNotice> &notices);

// The tool-bar controls an albums page moves (AlbumsHost::Control), for the photo and convert
// pages, whose buttons differ in name only.
struct HostControls
{
    QWidget *back = nullptr;
    QWidget *backLine = nullptr;
    QWidget *refresh = nullptr;
    QWidget *selectAll = nullptr;
    QWidget *list = nullptr;
    QWidget *grid = nullptr;
    QWidget *separator = nullptr;

    void setHidden(AlbumsHost::Control control, bool hidden) const;
    QRect frame(AlbumsHost::Control control) const;
    void setFrame(AlbumsHost::Control control, const QRect &frame) const;

private:
    QWidget *widget(AlbumsHost::Control control) const;
};

} // namespace PageWidgets
