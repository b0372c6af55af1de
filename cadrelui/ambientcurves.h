#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QRegion>
#include <QSize>

class QPainter;

namespace cadrel {

// The backdrop's two dashed curves whose dashes travel: the thin band they can touch, the curves
// cut into vertical strips with the small boxes their dashes travel in, and what is kept to draw
// those boxes each frame: copies of the glows' layer scaled up under each box as it stands until
// the glows' next step, and the dashes of each strip at each phase, made at their first use.
class AmbientCurves
{
public:
    // Milliseconds between two of the backdrop's frames: the grid the dashes' phases stand on.
    static constexpr int FrameMs = 50;
    // Both dash patterns are 20 px long and travel 60 and 40 px a second: on the frames' grid
    // the dashes take this many pictures, over and over.
    static constexpr int DashPhases = 1000 / FrameMs;
    static constexpr qreal DashOpacity = 0.9;
    // The phase of the dashes at t seconds, on the frames' grid.
    static int dashPhase(qreal t);
    // How many of those phases the dashes of a curve take before they repeat.
    static int dashPhasesOf(int curve);

    // Lays the curves out for a widget of the size unless they are; what was kept of the old
    // layout goes.
    void ensureLaidOut(const QSize &size);
    // The widget's size changed: the next ensureLaidOut lays them out anew.
    void forgetLayout() { m_region = QRegion(); }
    // The band the curves' dashes can touch; empty until laid out.
    const QRegion &region() const { return m_region; }
    // The pieces' boxes: all that the moving dashes touch.
    const QRegion &dashBoxes() const { return m_dashBoxes; }
    bool hasPieces() const { return !m_pieces.isEmpty(); }

    // Draws the boxes that the region reaches from the layer's copies under them, with the
    // dashes of the phase laid over them, or none where phase is negative. The layer is the
    // glows' at layerVersion, drawn over bounds; ratio is the widget's pixel ratio.
    void drawBoxes(QPainter &painter, const QRegion &region, int phase, const QImage &layer,
                   int layerVersion, const QRect &bounds, qreal ratio);
    // Strokes the dashes at t within the region, strip by strip.
    void strokeDashes(QPainter &painter, const QRegion &region, qreal t) const;
    // Bytes of the layer's copies and the dashes' pictures.
    qint64 cachedBytes() const;

private:
    // The curves cut into vertical strips, each piece with its length from the curve's start
    // and the box in the strip its dashes can reach.
    struct CurvePiece
    {
        QRect strip;
        QPolygonF line[2];
        qreal startLength[2] = {0, 0};
        QRect box[2];
    };
    static constexpr int CurveStripWidth = 64;
    void buildCurvePieces(const QSize &size);
    // Strokes the piece's dashes at t, both curves or only the one given.
    void strokePiece(QPainter &painter, const CurvePiece &piece, qreal t, int only = -1) const;
    void ensureBoxBackgrounds(const QImage &layer, int layerVersion, const QRect &bounds,
                              qreal ratio);
    // The box's background with the dashes of the phase laid over it, in a scratch image
    // that the next call reuses.
    QImage boxWithDashes(int piece, int curve, int phase, qreal ratio);
    // The dashes of one curve in one strip at one phase, made at their first use.
    const QImage &dashPicture(int piece, int curve, int phase, qreal ratio);

    QPainterPath m_curves[2];
    QRegion m_region;
    QRegion m_dashBoxes;
    QList<CurvePiece> m_pieces;
    // The layer scaled up under each box the dashes travel in, as it stands until the glows'
    // next step: each frame copies these rather than scale the layer anew.
    QList<QImage> m_boxBackgrounds;
    int m_boxBackgroundsVersion = -1;
    QImage m_boxScratch;
    QList<QImage> m_dashPictures;
    qreal m_dashRatio = 0;
};

} // namespace cadrel
