#pragma once
#include <QWidget>

// The view of one album tile as the layouts know it: whether the tile is checked and whether
// a click on it finished (done). The albums page keeps checks in its tile model; this view
// only carries the two flags for layouts that embed it.
class GRVICloudDriveCollectionItemView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    bool done() const { return m_done; }
    void setDone(bool done) { m_done = done; }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QWidget::mouseReleaseEvent(event);
        m_done = true;
    }

private:
    bool m_done = false;
    bool m_isSelected = false;
};
