#pragma once
#include <QMetaType>
#include <QString>

#include <memory>

// How a device is attached.
enum class AMDInterfaceType {
    Unknown = 0,
    USB = 1,
    WiFi = 2,
};

// A shared handle for one attached device, named by its UDID. Copies share one connection
// state (the library handles of a connect, a session). The handle stays valid after the
// device is unplugged: calls on it then fail with kAMDDeviceGoneError. Two handles are
// equal when they name the same UDID. Thread-safe: each call on the state is serialised.
class AMDeviceRef
{
public:
    AMDeviceRef() = default;
    explicit AMDeviceRef(const QString &udid, AMDInterfaceType interfaceType = AMDInterfaceType::USB);

    bool isNull() const { return !m_state; }
    QString udid() const;
    AMDInterfaceType interfaceType() const;

    friend bool operator==(const AMDeviceRef &a, const AMDeviceRef &b) { return a.udid() == b.udid(); }

    struct State;                              // library handles; defined by the implementation
    State *state() const { return m_state.get(); }

private:
    std::shared_ptr<State> m_state;
};

Q_DECLARE_METATYPE(AMDeviceRef)
