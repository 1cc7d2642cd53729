/*
 * Shows a centred grey notice and keeps mouse events on it to itself.
 */
#include "GRVNoDataView.h"

#include <Theme.h>

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

GRVNoDataView::GRVNoDataView(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    m_label->setObjectName(QStringLiteral("noDataLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    Theme::setTextColour(m_label, Theme::rgb(102, 102, 102));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

void GRVNoDataView::setText(const QString &text)
{
    m_label->setText(text);
}

QString GRVNoDataView::text() const
{
    return m_label->text();
}

void GRVNoDataView::mousePressEvent(QMouseEvent *event)
{
    // QWidget's own handler ignores the press, which would pass it on to the parent; accepting it
    // without calling the base ends it here.
    event->accept();
}

void GRVNoDataView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void GRVNoDataView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}
