#pragma once
#include <QObject>

#include <functional>

// The delegate an import or delete run gives its in-window dialog: the dialog's wiring sends the
// user's answer to the damaged-photo question here (removePhoto: go on; cancelBtnOperation: stop),
// and this hands it to the run. Both stay invokable by name for dialogs that know only a QObject.
class GRVSyncRunAnswer : public QObject
{
    Q_OBJECT

public:
    explicit GRVSyncRunAnswer(std::function<void(bool consent)> answer, QObject *parent = nullptr)
        : QObject(parent), m_answer(std::move(answer))
    {
    }

    Q_INVOKABLE void removePhoto() { m_answer(true); }
    Q_INVOKABLE void cancelBtnOperation() { m_answer(false); }

private:
    std::function<void(bool)> m_answer;
};
