/*
 * Draws a button face from three slices: fixed ends and a middle repeated to fill the gap. The
 * stored mouse status selects a look, the look selects three picture names, and layout computes
 * the slice rectangles from the pictures' natural sizes. drawWithFrame then paints from back to
 * front: border-coloured fill, slices, border line, title. Changing the status does not repaint;
 * the owner has to do that.
 */
#include "GRVCommonButtonCell.h"

#include "GRVMouseStatus.h"
#include "ImageStore.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

GRVCommonButtonCell::Look GRVCommonButtonCell::lookFor(int mouseStatus)
{
    switch (mouseStatus) {
    case MouseEntered:
    // After a release the hover look returns, not the normal one.
    case MouseUp:
        return Look::Enter;
    case MouseDown:
        return Look::Down;
    default:
        return Look::Out;
    }
}

GRVCommonButtonCell::Layout GRVCommonButtonCell::layout(qreal width, qreal height, qreal prefixWidth,
                                                        qreal suffixWidth, qreal middleWidth)
{
    Layout result;
    // Width 100 with prefix 10, suffix 12 and middle 30: the suffix starts at 88, and 78 pixels
    // remain for three middle pieces at x 10, 40 and 70, the last 18 wide. If the width is no more
    // than the prefix, the prefix takes it all and there is no suffix.
    const qreal pw = qMin(prefixWidth, width);
    result.prefix = QRectF(0, 0, pw, height);
    qreal rest = width - pw;
    if (rest > 0) {
        if (suffixWidth <= rest) {
            result.suffix = QRectF(width - suffixWidth, 0, suffixWidth, height);
            rest -= suffixWidth;
        } else {
            // Too little room squeezes the suffix: width 15 with prefix 10 leaves it 5 pixels and
            // no middle.
            result.suffix = QRectF(pw, 0, rest, height);
            rest = 0;
        }
    }
    // The test of middleWidth also prevents a division by zero below.
    if (rest > 0 && middleWidth > 0) {
        const int count = int(std::ceil(rest / middleWidth));
        for (int i = 0; i < count; ++i) {
            const qreal x = pw + i * middleWidth;
            const qreal w = i == count - 1 ? rest - i * middleWidth : middleWidth;
            result.middle.append(QRectF(x, 0, w, height));
        }
    }
    return result;
}

QStringList GRVCommonButtonCell::picNames(Look look) const
{
    // The names are stored in threes, prefix, middle, suffix, with the looks starting at 0, 3 and
    // 6.
    const int base = look == Look::Out ? 0 : (look == Look::Enter ? 3 : 6);
    return {m_names[base], m_names[base + 1], m_names[base + 2]};
}

void GRVCommonButtonCell::drawWithFrame(QPainter &painter, const QRectF &frame, const QString &title,
                                        const QFont &font, const QColor &titleColour) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool bordered = m_borderColor && m_lineWeight > 0;
    QPainterPath rounded;
    rounded.addRoundedRect(frame, m_radius, m_radius);

    const QStringList names = picNames(lookFor(m_mouseStatus));
    ImageStore &store = ImageStore::shared();
    const QPixmap prefix = store.named(names.at(0));
    const QPixmap middle = store.named(names.at(1));
    const QPixmap suffix = store.named(names.at(2));
    // One missing picture drops the whole face and its fill, but the border and title are still
    // drawn.
    if (!prefix.isNull() && !middle.isNull() && !suffix.isNull()) {
        // The fill lies under the slices and shows through their transparent parts.
        if (bordered)
            painter.fillPath(rounded, *m_borderColor);
        const QSizeF ps = ImageStore::naturalSize(prefix);
        const Layout parts = layout(frame.width(), ps.height(), ps.width(), ImageStore::naturalSize(suffix).width(),
                                    ImageStore::naturalSize(middle).width());
        // The prefix's height centres the face; all slices share its top edge.
        const QPointF origin(frame.x(), frame.y() + (frame.height() - ps.height()) / 2);
        const auto draw = [&](const QPixmap &pixmap, const QRectF &part) {
            const QSizeF natural = ImageStore::naturalSize(pixmap);
            // Each slice keeps its natural height: with a prefix 20 high, a middle 22 high is
            // extended 2 pixels downwards. The whole picture is the source, so a narrow piece is
            // squeezed, not cut.
            painter.drawPixmap(part.translated(origin).adjusted(0, 0, 0, natural.height() - part.height()), pixmap,
                               QRectF(pixmap.rect()));
        };
        draw(prefix, parts.prefix);
        if (parts.suffix)
            draw(suffix, *parts.suffix);
        for (const QRectF &piece : parts.middle)
            draw(middle, piece);
    }
    if (bordered) {
        // The pen is centred on the path, so half the line weight falls outside the frame.
        painter.setPen(QPen(*m_borderColor, m_lineWeight));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rounded);
    }
    if (!title.isEmpty()) {
        painter.setFont(font);
        painter.setPen(titleColour);
        // A positive offset moves the title up, a negative one down.
        painter.drawText(frame.translated(0, -m_textOffsetY), Qt::AlignCenter | Qt::TextSingleLine, title);
    }
    painter.restore();
}
