#pragma once

#include "ImageStore.h"
#include "ModalRunRegistry.h"
#include "TextMeasurer.h"

#include <QCursor>
#include <QPixmap>
#include <QTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Fixed text widths: every character is 7 pixels wide, lines 15 high.
class FixedWidthMeasurer : public TextMeasurer
{
public:
    QSizeF measure(const QString &text, const QFont &) const override { return {text.size() * 7.0, 15}; }
};

// Runs fn once the next modal run has started, from inside its wait (to answer or stop it).
inline void inNextModalRun(std::function<void()> fn)
{
    ModalRunRegistry &registry = ModalRunRegistry::shared();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&registry, &ModalRunRegistry::runStarted, &registry, [connection, fn](int) {
        QObject::disconnect(*connection);
        QTimer::singleShot(0, fn);
    });
}

inline QPixmap solidPixmap(const QSize &size, const QColor &colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// A shown top-level window to put a control in, with the shared image store limited to the
// pictures a test inserts and a fixed-width measurer.
class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ImageStore &store = ImageStore::shared();
        savedRoots = store.searchRoots();
        store.setSearchRoots({});
        store.setMissingPolicy(ImageStore::Missing::Nothing);
        store.clear();
        TextMeasurer::setCurrent(std::make_shared<FixedWidthMeasurer>());
        // The pointer starts away from every control, as in a process of its own: an earlier
        // test's last mouse move would otherwise leave it over this test's window, whose
        // controls would then be entered as soon as they show.
        QCursor::setPos(-1000, -1000);
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
    }

    void TearDown() override
    {
        window.reset();
        ImageStore &store = ImageStore::shared();
        store.clear();
        store.setSearchRoots(savedRoots);
        store.setMissingPolicy(ImageStore::Missing::Placeholder);
        TextMeasurer::setCurrent(nullptr);
    }

    void show()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Press inside a control and release at a point in its coordinates.
    static void pressAndRelease(QWidget *control, QPoint releaseAt)
    {
        const QPoint centre = control->rect().center();
        QTest::mouseMove(control, centre);
        QTest::mousePress(control, Qt::LeftButton, {}, centre);
        if (releaseAt != centre)
            QTest::mouseMove(control, releaseAt);
        QTest::mouseRelease(control, Qt::LeftButton, {}, releaseAt);
    }
    static void click(QWidget *control) { pressAndRelease(control, control->rect().center()); }
    static QPoint outside(QWidget *control) { return QPoint(control->width() + 20, control->height() + 20); }

    QStringList savedRoots;
    std::unique_ptr<QWidget> window;
};
