#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

// The progress bar of the operation dialog, the transfer progress view and the photo-sync
// delete run, in percent (0 empty, 100 full). A new value is not shown at once: the bar glides
// to it in steps of 1/60 second and gets there within one glide's time (120 steps, two seconds)
// of being given it, however often values come: each step moves as far as the most pressing of
// the values still ahead needs. A value alone glides there in 120 equal steps. The step timer
// lives on the GUI thread and is parked between glides; the bar owns no thread. setProgress(),
// setProgressWithOutAnimation(), reInit() and stopAnimation() may be called from any thread:
// calls from another thread are queued to the bar.
//
// Typical use: reInit(), setProgress() with each new value, then setProgressWithOutAnimation(0)
// and stopAnimation() when the work is done.
class GRVAnimateProgressBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int GlideSteps = 120;
    static constexpr int StepIntervalMs = 16;   // 1/60 second, rounded down

    // The values of a glide, without a widget: what setProgress and each timer step do. Time
    // is counted in steps.
    struct Glide
    {
        // A value given and the step by which the bar shows it.
        struct Target
        {
            float value = 0;
            int due = 0;
        };
        float beforeProgress = 0;    // where the current glide started
        float currentProgress = 0;   // what the bar shows
        float progress = 0;          // the last value given
        int counter = 0;             // steps taken since the last value
        bool gliding = false;        // the step timer must run
        int clock = 0;               // steps taken in all
        QList<Target> ahead;         // the values given and not reached, in the order given

        void setProgress(float value);
        void setProgressWithOutAnimation(float value);
        // One step of a glide; true when it was the last one.
        bool step();
        void reset() { *this = Glide(); }
    };

    explicit GRVAnimateProgressBar(QWidget *parent = nullptr);
    explicit GRVAnimateProgressBar(const QRect &frame, QWidget *parent = nullptr);

    // Prepares the bar for a new task: empty, not stopped.
    void reInit();
    // Sets the target and glides there; 0 shows empty at once.
    void setProgress(float percent);
    // Sets the target and jumps there.
    void setProgressWithOutAnimation(float percent);
    // Ends the glide and parks the bar until the next reInit().
    void stopAnimation();

    float progress() const { return m_glide.progress; }
    float currentProgress() const { return m_glide.currentProgress; }
    bool isGliding() const { return m_timer.isActive(); }
    bool isStopped() const { return m_stopped; }
    const Glide &glide() const { return m_glide; }
    // The child view whose width follows the filled part.
    QWidget *backGView() const { return m_backGView; }

    // Width of the filled part for a bar width and a shown value (never wider than the bar).
    static double fillWidth(double barWidth, float currentProgress);

Q_SIGNALS:
    // After each step and jump, with the value shown.
    void progressShown(float currentProgress);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool queuedFromOtherThread(std::function<void()> call);
    void notifyWhenProgressChanged();
    void shown();

    Glide m_glide;
    QTimer m_timer;
    // Steps are due by the clock, not by the timer's beat: a busy GUI thread that fires it late
    // takes the steps it missed at once.
    QElapsedTimer m_beat;
    qint64 m_stepsTaken = 0;
    QWidget *m_backGView;
    bool m_stopped = true;
};
