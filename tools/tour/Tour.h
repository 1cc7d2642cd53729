#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class GRVMainWindow;
class QWidget;

namespace devicesim {
class Simulator;
class SimulatedDevice;
} // namespace devicesim

// What a tour step works with: the real main window over the simulated devices, and the
// camera.
class TourContext
{
public:
    TourContext(GRVMainWindow &window, devicesim::Simulator &simulator, QString mediaRoot, QString outputDir);

    GRVMainWindow &window;
    devicesim::Simulator &simulator;

    // A simulated device of a profile with the demo library ("iphone-9.3.5", "ipad-8.1.2"),
    // made once per profile, detached until attached.
    devicesim::SimulatedDevice &device(const QString &profile);
    // Serves events until the condition holds; false when timeoutMs passed first.
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 60000);
    // Serves events for a while (animations to end, pictures to settle).
    void settle(int milliseconds = 150);
    // Writes "<name>.png" of a top-level widget (the main window by default), over a neutral
    // backdrop. Fails the step when the picture is blank.
    void shoot(const QString &name, QWidget *widget = nullptr);
    // A top-level widget by object name (dialogs, pop-ups), or null.
    QWidget *topLevel(const QString &objectName) const;

    QStringList shots() const { return m_shots; }
    QStringList failures() const { return m_failures; }
    void fail(const QString &why) { m_failures << why; }

private:
    QString m_mediaRoot;
    QString m_outputDir;
    QStringList m_shots;
    QStringList m_failures;
};

// The screens of the tour, in order. A later screen is one more step: a name and a function
// that brings the window there and calls shoot().
class Tour
{
public:
    using Step = std::function<void(TourContext &)>;

    void step(const QString &name, Step run) { m_steps.push_back({name, std::move(run)}); }
    // Runs every step (or those whose names contain filter, or one of its "|"-separated parts);
    // the number of failures.
    int run(TourContext &context, const QString &filter = {}) const;

private:
    struct Entry
    {
        QString name;
        Step run;
    };
    std::vector<Entry> m_steps;
};

// Every screen built so far.
void addAllSteps(Tour &tour);
// The photo list, the albums page and the preview (PhotoBrowsingSteps.cpp).
void addPhotoBrowsingSteps(Tour &tour);
void addPageSteps(Tour &tour);
