#pragma once
// Both sides of a benchmark measured in turns (subject, baseline, subject, baseline, ...), so a
// busy moment of the machine weighs on both alike; each round gives one ratio, and the figure a
// benchmark reports is the median of those ratios with the lowest and highest beside it.
#include <algorithm>
#include <cstdio>
#include <vector>

class PairedRounds
{
public:
    // One round: the subject's and the baseline's cost (times, or anything where less is better).
    void add(double subject, double baseline)
    {
        m_subject.push_back(subject);
        m_baseline.push_back(baseline);
        if (baseline > 0)
            m_ratios.push_back(subject / baseline);
    }

    int rounds() const { return int(m_ratios.size()); }
    double medianRatio() const { return median(m_ratios); }
    double minRatio() const { return m_ratios.empty() ? 0 : *std::min_element(m_ratios.begin(), m_ratios.end()); }
    double maxRatio() const { return m_ratios.empty() ? 0 : *std::max_element(m_ratios.begin(), m_ratios.end()); }
    double medianSubject() const { return median(m_subject); }
    double medianBaseline() const { return median(m_baseline); }

    // "ratio 1.08 median (min 1.02, max 1.21) over 7 rounds"
    void printRatio(const char *what, double target, bool atMost = true) const
    {
        std::printf("%s ratio %.2f median (min %.2f, max %.2f) over %d rounds (target %s %.2f)\n", what, medianRatio(),
                    minRatio(), maxRatio(), rounds(), atMost ? "<=" : ">=", target);
    }
    bool meets(double target, bool atMost = true) const
    {
        return atMost ? medianRatio() <= target : medianRatio() >= target;
    }

    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

private:
    std::vector<double> m_subject, m_baseline, m_ratios;
};
