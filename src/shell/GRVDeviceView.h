#pragma once

#include "GRVDeviceArc.h"

#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

// The capacity ring of the device panel: a grey track, a coloured arc over it for the used
// share of the device's space, drawn in over one second, and two centred lines (a caption and
// the free space) set by the owner.
class GRVDeviceView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRadius = 33;
    static constexpr int kLineWidth = 3;

    explicit GRVDeviceView(QWidget *parent = nullptr);

    void setArcColor(const QColor &color) { m_arcColor = color; }
    QColor arcColor() const { return m_arcColor; }
    // Replaces the arc shown (and its running animation) and draws the new one in.
    void setArcLayer(const GRVDeviceArc &arc);
    // Removes the arc.
    void clearArc();
    std::optional<GRVDeviceArc> arcLayer() const { return m_arc; }
    // How far the arc is drawn in, 0 to 1.
    double arcProgress() const { return m_progress; }
    bool isAnimating() const;
    void setFreeFieldStr(const QString &text);
    void setSizeFieldStr(const QString &text);
    QString freeFieldStr() const;
    QString sizeFieldStr() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_freeField;
    QLabel *m_sizeField;
    QColor m_arcColor = GRVDeviceArc::normalColor();
    std::optional<GRVDeviceArc> m_arc;
    QColor m_shownColor;
    double m_progress = 1.0;
    QVariantAnimation *m_animation = nullptr;
};
