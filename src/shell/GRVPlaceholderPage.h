/*
 * Declares a small view holder and four page classes that each keep one by value and return its
 * widget from view(). Most of the page operations have empty bodies, so callers can drive these
 * pages through the base interfaces without effect. The photo page is the one that feeds text into
 * the detail label after its view has been built.
 */
#pragma once

#include "GRVPage.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

// The stand-in of a page that is not built yet: a white view with the page's title and, for
// the photo page, what the device's library load gave. It does nothing else.
class GRVPlaceholderView
{
public:
    explicit GRVPlaceholderView(const QString &title);
    ~GRVPlaceholderView();
    // The destructor deletes the widget, so a copy would share it and lose it as soon as the other
    // holder went away.
    GRVPlaceholderView(const GRVPlaceholderView &) = delete;
    GRVPlaceholderView &operator=(const GRVPlaceholderView &) = delete;

    QWidget *view() const { return m_view; }
    void setDetail(const QString &detail);
    QString title() const;
    QString detail() const;

private:
    // Clears itself when the widget is destroyed from outside, for example by a Qt parent; view()
    // then returns null.
    QPointer<QWidget> m_view;
    // Both labels are children of the view and are deleted with it, so these plain pointers are
    // valid only while m_view is not null.
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
};

class GRVPlaceholderPhotoPage : public GRVPhotoPage
{
public:
    GRVPlaceholderPhotoPage(const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load);
    QWidget *view() override { return m_view.view(); }
    void backView(const std::optional<QString> &) override {}
    void stopbtn() override {}
    void teardown() override {}
    void exportToMac() override {}
    void showQuickListView() override {}
    void changeBtnRext() override {}
    void hiddenQuickListVeiw(int) override {}
    void retLoadNewDataiPod(const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load) override;
    void jumpView(bool) override {}

    // What the page says about the device's library: its name and the load's outcome.
    static QString describe(const QString &deviceName, const GRVPhotoLoadResult &load);
    QString detail() const { return m_view.detail(); }

private:
    // Held by value, so destroying the page destroys its widget too, even while that widget sits
    // in another layout.
    GRVPlaceholderView m_view;
};

class GRVPlaceholderImportPage : public GRVImportPage
{
public:
    GRVPlaceholderImportPage();
    QWidget *view() override { return m_view.view(); }
    void backView(const std::optional<QString> &) override {}
    void stopbtn() override {}
    void teardown() override {}
    void addPhoto() override {}
    void numberOfStatistics() override;
    void disdevice() override {}

private:
    GRVPlaceholderView m_view;
};

class GRVPlaceholderConvertPage : public GRVConvertPage
{
public:
    GRVPlaceholderConvertPage();
    QWidget *view() override { return m_view.view(); }
    void backView(const std::optional<QString> &) override {}
    void stopbtn() override {}
    void teardown() override {}
    void convertToMac() override {}
    void showQuickListView() override {}
    void changeBtnRext() override {}
    void hiddenQuickListVeiw(int) override {}

private:
    GRVPlaceholderView m_view;
};

class GRVPlaceholderPhotoJunkPage : public GRVPhotoJunkPage
{
public:
    GRVPlaceholderPhotoJunkPage();
    QWidget *view() override { return m_view.view(); }
    void backView(const std::optional<QString> &) override {}
    void stopbtn() override {}
    void teardown() override {}
    void scanPhotoTrash() override {}
    void stopScanPhotoTrash() override {}
    void cleanPhotoTrash() override {}
    // A fixed zero, since scanPhotoTrash() gathers nothing that could be counted.
    qint64 getCheckSize() const override { return 0; }

private:
    GRVPlaceholderView m_view;
};
