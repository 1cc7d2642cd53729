/*
 * Runs the registered steps in order against one shared context and writes a picture for each
 * shot. A step gets its devices from the context, drives the window, waits by serving Qt events on
 * the same thread, and then shoots. Failures are only collected, so a failing step does not stop
 * the ones after it. Because the window and simulator are shared, each step finds them as the
 * previous one left them.
 */
#include "Tour.h"

#include "DeviceProfile.h"
#include "GRVMainWindow.h"
#include "PhotoLibraryGenerator.h"
#include "SimulatedDevice.h"
#include "Simulator.h"
#include "UserDefaults.h"
#include "CameraDeviceBrowser.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>

TourContext::TourContext(GRVMainWindow &window, devicesim::Simulator &simulator, QString mediaRoot, QString outputDir)
    : window(window)
    , simulator(simulator)
    , m_mediaRoot(std::move(mediaRoot))
    , m_outputDir(std::move(outputDir))
{
}

devicesim::SimulatedDevice &TourContext::device(const QString &profileName)
{
    // The profile's udid is the key, so asking again by the same name returns the existing device
    // and does not write its library a second time.
    devicesim::DeviceProfile profile = devicesim::profile(profileName);
    if (devicesim::SimulatedDevice *existing = simulator.device(profile.udid()))
        return *existing;
    const QString media = QDir(m_mediaRoot).filePath(profileName);
    QString error;
    // A failure is recorded, but the device is still added, since the function has to return a
    // reference.
    if (!photolibgen::writeDemoLibrary(media, &error, profile.productVersion()))
        fail(QStringLiteral("demo library for %1: %2").arg(profileName, error));
    // The first device's camera interface is its media folder (libgphoto2's directory camera),
    // as "./dev run" sets it up for the demo.
    if (simulator.devices().empty())
        UserDefaults::standardUserDefaults().setObject(QString(QStringLiteral("disk:") + media),
                                                       CameraDeviceBrowser::portOverrideKey());
    return simulator.addDevice(profile, media);
}

// Tests the condition before the deadline, so one that already holds returns without serving
// events, and even a timeout of 0 tests it once. The condition runs again on every round, so
// anything it does is repeated.
bool TourContext::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void TourContext::settle(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

QWidget *TourContext::topLevel(const QString &objectName) const
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName().startsWith(objectName))
            return widget;
    }
    return nullptr;
}

void TourContext::shoot(const QString &name, QWidget *widget)
{
    QWidget *target = widget ? widget : &window;
    settle();
    const QPixmap grabbed = target->grab();
    // Leaves 16 pixels on each side: a 400 by 300 grab becomes a picture of 432 by 332.
    constexpr int kMargin = 16;
    QImage picture(grabbed.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_ARGB32);
    picture.fill(QColor(208, 212, 218));
    {
        QPainter painter(&picture);
        painter.drawPixmap(kMargin, kMargin, grabbed);
    }
    // A blank shot (one colour all over) means the screen did not draw.
    const QImage inner = grabbed.toImage();
    bool varied = false;
    const QRgb first = inner.isNull() ? 0 : inner.pixel(0, 0);
    // Looks at every third pixel of every third row and stops at the first that differs from the
    // corner. A null image has no rows, so it counts as blank.
    for (int y = 0; y < inner.height() && !varied; y += 3) {
        for (int x = 0; x < inner.width() && !varied; x += 3)
            varied = inner.pixel(x, y) != first;
    }
    if (!varied)
        fail(name + QStringLiteral(": blank picture"));
    const QString path = QDir(m_outputDir).filePath(name + QStringLiteral(".png"));
    if (!picture.save(path))
        fail(name + QStringLiteral(": cannot write ") + path);
    m_shots << name;
    std::fprintf(stderr, "corvo-tour: %s\n", qPrintable(path));
}

int Tour::run(TourContext &context, const QString &filter) const
{
    // "a|b" runs the steps whose names contain a or b.
    const QStringList wanted = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const Entry &entry : m_steps) {
        if (!wanted.isEmpty()
            && std::none_of(wanted.begin(), wanted.end(), [&](const QString &part) { return entry.name.contains(part); }))
            continue;
        // Remembers how many failures there were, so that only those added by this step are
        // printed for it.
        const int before = int(context.failures().size());
        std::fprintf(stderr, "corvo-tour: step %s\n", qPrintable(entry.name));
        entry.run(context);
        if (context.failures().size() > before)
            std::fprintf(stderr, "corvo-tour: step %s failed: %s\n", qPrintable(entry.name),
                         qPrintable(context.failures().mid(before).join(QStringLiteral("; "))));
    }
    return int(context.failures().size());
}
