#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class GRVBaseInfo;
class GRVSignOutButton;

// One row of the device chooser: the device's picture, name and nominal capacity, the
// selection frame for the shown device and an eject button.
class GRVDeviceItem : public QWidget
{
    Q_OBJECT
public:
    GRVDeviceItem(const std::shared_ptr<GRVBaseInfo> &baseInfo, const QString &deviceClass, int index,
                  QWidget *parent = nullptr);

    std::shared_ptr<GRVBaseInfo> baseInfo() const { return m_baseInfo; }
    int index() const { return m_index; }
    bool isSelected() const { return m_isSelected; }
    GRVSignOutButton *exitButton() const { return m_exitButton; }
    // Redraws from the entry (the capacity line once the device has loaded).
    void refresh() { update(); }

    // The device picture for a device class ("iPhone", "iPad", "iPod").
    static QString pictureFor(const QString &deviceClass);
    // The name as drawn: cut to 18 characters and "..." only when longer than 18.
    static QString displayName(const QString &name);
    // "Capacity:  16GB" once loaded, "Loading..." before.
    static QString capacityText(const GRVBaseInfo &entry);

Q_SIGNALS:
    void clicked(const QString &key);
    // The row's eject button.
    void backdrive(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::shared_ptr<GRVBaseInfo> m_baseInfo;
    QString m_deviceClass;
    int m_index;
    bool m_isSelected;
    GRVSignOutButton *m_exitButton;
};

// The device chooser: a pop-up under the device button listing every connected device, the
// shown one on top. A click on a row asks the window to show that device; a row's eject
// button asks it to let the device go.
class GRVPopoverViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;
    static constexpr int kWidth = 262;
    // How far the chooser reaches up over the button it opens from.
    static constexpr int kAnchorInset = 6;

    using ClassOf = std::function<QString(const QString &key)>;

    GRVPopoverViewController(const QString &selectValue, const QList<std::shared_ptr<GRVBaseInfo>> &devices,
                             ClassOf deviceClassOf, QWidget *parent = nullptr);

    // The list drawn: the devices not shown first, then the shown one; entries without a key
    // are left out.
    static QList<std::shared_ptr<GRVBaseInfo>> orderedDevices(const QList<std::shared_ptr<GRVBaseInfo>> &devices);
    // Height of the chooser for a number of rows.
    static int heightFor(int rows) { return 57 * rows + 7; }

    QString selectValue() const { return m_selectValue; }
    QList<GRVDeviceItem *> rows() const;
    // A device finished loading: its row shows its capacity.
    void iPodLoadComplete(const QString &key);
    // Another selected device: the rows are laid out again, with room for one more row.
    void setSelectValue(const QString &value);
    void recountHeight();
    int itemCount() const { return m_itemCount; }
    // Shows the chooser under a widget.
    void popUnder(QWidget *anchor);

Q_SIGNALS:
    void itemClicked(const QString &key);
    void backdrive(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loadDeviceInfo();

    QString m_selectValue;
    ClassOf m_deviceClassOf;
    int m_itemCount = 0;
    QList<std::shared_ptr<GRVBaseInfo>> m_deviceInfoArray;
    QHash<QString, GRVDeviceItem *> m_deviceItemDic;
};
