#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

struct GRVRunNotice;
class GRVAnimateProgressBar;
class GRVIPod;
class GRVInformationManager;
class GRVWhiteView;
class NotificationCenter;
class SeenOnScreen;
class QLabel;
class QScrollArea;
class QVariantAnimation;
struct Notification;

// The view a page shows while a transfer runs (export, conversion, import) and that turns into
// the transfer's result when the run ends. It is driven by the transfer notifications alone:
//
//   "Trans_Current_Message"  the run's message
//   "Trans_CounterProgress"  "n of m" and the bar (100 % at once, other values glide)
//   "Trans_Complete"         two seconds later the result: title, summary with a link (and an
//                            export's "renderings"); a run that left items out is titled partly
//                            done (failed when it did none) and lists its "leftOut" with why
//   "Trans_Error"            the failure result at once, with the error and how far the run got
//                            (its "CurItemIndex" of "TotalItemCount" when it says, else the last
//                            "n of m"); an "ExprotPath" makes the summary end in its folder's link
//   "backView"               (import cancelled) stops listening; what is shown stays. Only
//                            the notice that names the view's parent (the page) counts.
//
// Notifications carrying another device's "IPodUniqueKey" are dropped; keyless ones count.
// Handlers may run on any thread (the runs post from their workers); the view's work always
// happens on the GUI thread, and nothing arrives after the view is gone.
//
// The summary's link reveals the export folder ("Transfer_endBtn_success") through
// DesktopServices, or asks to show the imported photos: importJumpRequested(bool), and the
// delegate's slot or Q_INVOKABLE importJumpView(bool) when it has one, get true when the import
// went into the photo library.
// A web address under "Export_LikeUrl", "Import_LikeUrl" or "Convert_LikeUrl" shows as a link
// opened in the browser; nothing is embedded.
class GRVProgressViewController : public QWidget
{
    Q_OBJECT

public:
    enum class State { Progress, Result };

    // What the result area shows, from string-table texts.
    struct ResultTexts
    {
        QString title;
        QString summary;   // plain text
        QString linkText;  // empty: no link
        QString likeUrl;   // empty unless an http(s) address
        bool success = false;
    };
    // One moving arrow: its offset along x from the arrows' centre and its opacity.
    struct Arrow
    {
        double dx;
        double opacity;
    };

    static constexpr int ResultDelayMs = 2000;
    static constexpr int ArrowCycleMs = 1000;

    // current / total in percent; 0 for a total of 0.
    static float percent(double current, double total);
    // "TransComplete_Text_2" with the current item and the total.
    static QString counterText(int current, int total);
    // The result of "Trans_Complete" of a run of this type ("export", "import", else conversion);
    // a run the user stopped before its end is titled as stopped, one that left items out as
    // partly done (failed when it did none of them); an export says how many smaller renderings
    // it copied besides. An import that brought nothing failed, with no link to what it brought.
    static ResultTexts resultTexts(const QString &type, int successNum, int allTotalCount, bool stopped = false,
                                   int renderings = 0);
    // The items a run left out, each with its reason ("name: reason", the run's result log),
    // under their heading; the first kLeftOutShown, then how many more the log names. Empty
    // for none.
    static constexpr qsizetype kLeftOutShown = 20;
    static QString leftOutText(const QStringList &leftOut);
    // The result of "Trans_Error": the error text and how far the run got; with folderLink, the
    // summary ends in the link to the export folder.
    static ResultTexts errorTexts(const QString &error, int current, int total, bool folderLink = false);
    // The summary as rich text: escaped, its first occurrence of the link text made a link.
    static QString summaryHtml(const QString &summary, const QString &linkText);
    // The four arrows a fraction (0..1) into their one-second cycle.
    static std::array<Arrow, 4> arrowsAt(double phase);

    explicit GRVProgressViewController(QWidget *parent = nullptr);
    // initWithIpod / initWithIpod:withDelegate: the device (held) and the delegate (not owned).
    explicit GRVProgressViewController(std::shared_ptr<GRVIPod> iPod, QObject *delegate = nullptr,
                                       QWidget *parent = nullptr);
    // The same by device key, for a device object that is not at hand.
    explicit GRVProgressViewController(const QString &iPodKey, QObject *delegate = nullptr, QWidget *parent = nullptr);
    ~GRVProgressViewController() override;

    // Where the device's export and import folders are looked up; the process-wide one unless
    // set. Not owned.
    void setInformationManager(GRVInformationManager *manager);
    QObject *delegate() const { return m_delegate; }
    QString iPodKey() const { return m_iPodKey; }

    State state() const { return m_state; }
    // The result of a run that came to its end (not one cut short), from its completion on,
    // also in the seconds before it shows; nothing before. The folder is where an export put
    // what it copied (empty for other runs).
    struct Completion
    {
        ResultTexts texts;
        QString folder;

        // The result as a notice for a page that shows it later: the summary whole, as it was
        // shown, and the folder its link reveals (the link where the summary has it).
        GRVRunNotice notice() const;
    };
    std::optional<Completion> completion() const;
    // The result stayed on the screen long enough to read it since it showed (its page shown):
    // the user saw it, and a page that goes does not leave it for the device's next page.
    bool resultSeen() const;
    QString exprotPath() const { return m_exprotPath; }
    int allTotalCount() const { return m_allTotalCount; }
    bool isObserving() const { return !m_tokens.isEmpty(); }
    bool arrowsRunning() const;
    GRVAnimateProgressBar *animateProgressView() const { return m_bar; }

    // The summary's link was clicked.
    void textViewClickedOnLink(const QString &link);
    // Starts the moving arrows.
    void move_Animation();

Q_SIGNALS:
    void resultShown();
    // The import result's link: show the imported photos (true: they went into the photo library).
    void importJumpRequested(bool toPhotoLibrary);

private:
    void build();
    void addCustomObserver();
    void removeObservers();
    bool isForeign(const Notification &notification) const;
    void transMessage(const QString &message);
    void transCount(const QVariantMap &userInfo);
    void transComplete(const QVariantMap &userInfo);
    void transError(const QString &error, const QVariantMap &userInfo);
    void showResult(const ResultTexts &texts);
    // Makes the summary as high as its lines, the link below it, the view as high as both.
    void fitResultText();
    ResultTexts completionTexts(const QVariantMap &userInfo) const;
    void backView();

    QString m_iPodKey;
    std::shared_ptr<GRVIPod> m_iPod;
    QPointer<QObject> m_delegate;
    // The page view this view was made in; compared only, never used.
    QObject *const m_page;
    GRVInformationManager *m_information;
    NotificationCenter *m_nc;
    QList<quint64> m_tokens;
    std::atomic<bool> m_detached{false};   // "backView" arrived: nothing more is shown
    State m_state = State::Progress;
    std::optional<QVariantMap> m_completionInfo;   // the run's completion, once it came
    SeenOnScreen *m_resultSeen = nullptr;
    int m_allTotalCount = 0;
    int m_lastIndex = 0;
    QString m_exprotPath;
    QString m_linkText;

    GRVWhiteView *m_cleanView = nullptr;
    GRVWhiteView *m_resultView = nullptr;
    QLabel *m_titleStr = nullptr;
    QLabel *m_progressTag = nullptr;
    GRVAnimateProgressBar *m_bar = nullptr;
    QWidget *m_animationView = nullptr;
    QVariantAnimation *m_arrows = nullptr;
    QLabel *m_completeTitleText = nullptr;
    QScrollArea *m_textScroll = nullptr;   // holds m_textView
    QLabel *m_textView = nullptr;
    QLabel *m_likeLink = nullptr;
};
