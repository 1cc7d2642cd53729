#pragma once

#include <QAbstractButton>
#include <QMessageBox>

#include <memory>

// A modal alert that does not keep the user waiting when a device is unplugged: any
// "Device_DisConnected" stops the current modal run, and runModal() then returns Stopped.
// Texts are shown literally (a percent sign is a percent sign).
class GRVAlert : public QMessageBox
{
    Q_OBJECT

public:
    // What runModal() returns.
    enum Response {
        DefaultReturn = 1,
        AlternateReturn = 0,
        OtherReturn = -1,
        Stopped = -1000,
    };

    // Titles may be empty: no default title gives "OK", no alternate or other title no such
    // button. Takes the unplug subscription if nobody has yet.
    static std::unique_ptr<GRVAlert> alertWithMessageText(const QString &message, const QString &defaultButton,
                                                          const QString &alternateButton, const QString &otherButton,
                                                          const QString &informativeText, QWidget *parent = nullptr);

    // Runs the alert as the current modal run.
    int runModal();

    QAbstractButton *defaultButtonWidget() const { return m_default; }
    QAbstractButton *alternateButtonWidget() const { return m_alternate; }
    QAbstractButton *otherButtonWidget() const { return m_other; }

private:
    explicit GRVAlert(QWidget *parent);

    QAbstractButton *m_default = nullptr;
    QAbstractButton *m_alternate = nullptr;
    QAbstractButton *m_other = nullptr;
};
