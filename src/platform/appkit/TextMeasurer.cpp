/*
 * Measures text with font metrics through one replaceable measurer, which layout code reads
 * through current().
 */
#include "TextMeasurer.h"

#include <QFontMetricsF>

namespace {

std::shared_ptr<const TextMeasurer> &installed()
{
    static std::shared_ptr<const TextMeasurer> measurer = std::make_shared<TextMeasurer>();
    return measurer;
}

} // namespace

QSizeF TextMeasurer::measure(const QString &text, const QFont &font) const
{
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

QSizeF TextMeasurer::measureWrapped(const QString &text, const QFont &font, qreal width) const
{
    const QFontMetricsF metrics(font);
    // The height of 1e6 is in effect unlimited, so only the width shapes the lines.
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).size();
}

// Do not keep the reference across setCurrent, which may destroy the measurer behind it.
const TextMeasurer &TextMeasurer::current()
{
    return *installed();
}

void TextMeasurer::setCurrent(std::shared_ptr<const TextMeasurer> measurer)
{
    installed() = measurer ? std::move(measurer) : std::make_shared<TextMeasurer>();
}
