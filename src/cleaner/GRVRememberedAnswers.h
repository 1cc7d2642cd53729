#pragma once

#include "GRVJunkDevice.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// Answers about paths kept for one piece of work, so that the checks of many paths are asked in
// one batch first and then read one path at a time.
class GRVRememberedAnswers : public GRVJunkQuestionsThrough
{
public:
    explicit GRVRememberedAnswers(GRVJunkQuestions &device)
        : GRVJunkQuestionsThrough(device)
    { }

    // Asks about every component on the way to each path, side by side.
    void askAbout(const QStringList &paths);
    std::vector<GRVJunkAnswer> fileInfos(const QStringList &paths) override;

private:
    QHash<QString, GRVJunkAnswer> told_;
};
