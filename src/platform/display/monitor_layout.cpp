#include "platform/display/monitor_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>

#include "platform/angle_mapping.h"

namespace monitor_layout {

namespace {

// One axis of a rectangle: 0 is x (left edge, width), 1 is y (top edge, height).
int startOf(const QRect& r, int axis) { return axis == 0 ? r.x() : r.y(); }
int lengthOf(const QRect& r, int axis) { return axis == 0 ? r.width() : r.height(); }
int lengthOf(const QSize& s, int axis) { return axis == 0 ? s.width() : s.height(); }

int overlapOn(const QRect& a, const QRect& b, int axis)
{
    const int lo = std::max(startOf(a, axis), startOf(b, axis));
    const int hi = std::min(startOf(a, axis) + lengthOf(a, axis), startOf(b, axis) + lengthOf(b, axis));
    return hi - lo;
}

// How monitor q sits against monitor p along one axis, from the layout before the turn.
struct Tie {
    int p = 0, q = 0;
    bool edge = false; // q touches p's edge across this axis: q's start follows p's far edge
    bool after = false; // edge: q lies after p (right of or below it)
    enum class Align { Start, End, Centre } align = Align::Start; // not an edge: q's alignment with p
    int offset = 0; // Start: q.start - p.start; End: q.end - p.end; Centre: 2 * (q.centre - p.centre)
    bool sameLength = false; // not an edge: p and q are as long along this axis
};

QList<Tie> tiesOn(const QList<QRect>& rects, int axis)
{
    const int other = 1 - axis;
    QList<Tie> ties;
    for (int p = 0; p < rects.size(); ++p) {
        for (int q = 0; q < rects.size(); ++q) {
            if (p == q)
                continue;
            const QRect& a = rects.at(p);
            const QRect& b = rects.at(q);
            const int aStart = startOf(a, axis), aEnd = aStart + lengthOf(a, axis);
            const int bStart = startOf(b, axis), bEnd = bStart + lengthOf(b, axis);
            Tie t;
            t.p = p;
            t.q = q;
            if (overlapOn(a, b, other) > 0 && (bStart == aEnd || bEnd == aStart)) {
                t.edge = true;
                t.after = bStart == aEnd;
                ties.append(t);
                continue;
            }
            const int aOtherEnd = startOf(a, other) + lengthOf(a, other);
            const int bOtherEnd = startOf(b, other) + lengthOf(b, other);
            const bool stacked = startOf(b, other) == aOtherEnd || bOtherEnd == startOf(a, other);
            if (!stacked || overlapOn(a, b, axis) <= 0)
                continue;
            // Side by side across the other axis: keep the nearest of the three alignments.
            const int start = bStart - aStart, end = bEnd - aEnd, centre = (bStart + bEnd) - (aStart + aEnd);
            t.align = Tie::Align::Start;
            t.offset = start;
            if (std::abs(end) < std::abs(t.offset)) {
                t.align = Tie::Align::End;
                t.offset = end;
            }
            if (std::abs(centre) < 2 * std::abs(t.offset)) {
                t.align = Tie::Align::Centre;
                t.offset = centre;
            }
            t.sameLength = lengthOf(a, axis) == lengthOf(b, axis);
            ties.append(t);
        }
    }
    // Two monitors of the same length are aligned all three ways at once; once one
    // of them turns, only one of those holds. Take the one their other neighbours
    // use (a row aligned at the bottom stays so), else the start.
    for (Tie& t : ties) {
        if (t.edge || !t.sameLength)
            continue;
        int votes[3] = {0, 0, 0};
        for (const Tie& u : ties) {
            if (!u.edge && !u.sameLength && (u.p == t.p || u.q == t.q || u.p == t.q || u.q == t.p))
                ++votes[static_cast<int>(u.align)];
        }
        const int best =
            static_cast<int>(std::max_element(std::begin(votes), std::end(votes)) - std::begin(votes));
        t.align = static_cast<Tie::Align>(best);
        t.offset = t.align == Tie::Align::Centre ? 2 * t.offset : t.offset;
    }
    return ties;
}

// Where a tie puts q, given p's new start and the new lengths.
int placeBy(const Tie& t, int pStart, int pLength, int qLength)
{
    if (t.edge)
        return t.after ? pStart + pLength : pStart - qLength;
    int at = 0;
    switch (t.align) {
    case Tie::Align::Start: at = pStart + t.offset; break;
    case Tie::Align::End: at = pStart + pLength + t.offset - qLength; break;
    case Tie::Align::Centre:
        at = static_cast<int>(std::floor((2.0 * pStart + pLength + t.offset - qLength) / 2));
        break;
    }
    // A neighbour that would slide off p's side is held where it still shares it.
    const int shared = std::min(pLength, qLength);
    return std::clamp(at, pStart - qLength + shared, pStart + pLength - shared);
}

// New starts along one axis: from the anchor outwards, an edge tie before an
// alignment, and among those the one that moves its monitor least.
QList<int> solveAxis(const QList<QRect>& current, const QList<QSize>& next, int anchor, int axis)
{
    const qsizetype n = current.size();
    const QList<Tie> ties = tiesOn(current, axis);
    QList<int> start(n, 0);
    QList<bool> placed(n, false);
    start[anchor] = startOf(current.at(anchor), axis);
    placed[anchor] = true;
    for (qsizetype done = 1; done < n; ++done) {
        std::optional<std::tuple<int, int, int, int>> best; // (alignment?, movement, q, value)
        for (const Tie& t : ties) {
            if (!placed.at(t.p) || placed.at(t.q))
                continue;
            const int value =
                placeBy(t, start.at(t.p), lengthOf(next.at(t.p), axis), lengthOf(next.at(t.q), axis));
            const std::tuple<int, int, int, int> key{
                t.edge ? 0 : 1, std::abs(value - startOf(current.at(t.q), axis)), t.q, value};
            if (!best || key < *best)
                best = key;
        }
        if (best) {
            start[std::get<2>(*best)] = std::get<3>(*best);
            placed[std::get<2>(*best)] = true;
            continue;
        }
        // Not joined to anything placed: it stays where it is.
        const auto loose = static_cast<int>(std::find(placed.begin(), placed.end(), false) - placed.begin());
        start[loose] = startOf(current.at(loose), axis);
        placed[loose] = true;
    }
    const int lowest = *std::min_element(start.begin(), start.end());
    for (int& s : start)
        s -= lowest;
    return start;
}

bool hasNeighbour(const QList<QRect>& rects, qsizetype i)
{
    for (qsizetype j = 0; j < rects.size(); ++j) {
        if (j != i && adjacent(rects.at(i), rects.at(j)))
            return true;
    }
    return false;
}

// The plain arrangement: a column stays a column at x = 0, anything else becomes
// a row at y = 0 in left-to-right order.
QList<QPoint> lineUp(const QList<QRect>& current, const QList<QSize>& next)
{
    const qsizetype n = std::min(current.size(), next.size());
    QList<QPoint> out(n);
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);

    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return current.at(a).y() < current.at(b).y(); });
    bool column = n > 1;
    for (qsizetype k = 1; k < n && column; ++k) {
        const QRect& above = current.at(order.at(k - 1));
        column = current.at(order.at(k)).y() >= above.y() + above.height();
    }

    if (column) {
        int y = 0;
        for (const int i : order) {
            out[i] = QPoint(0, y);
            y += next.at(i).height();
        }
        return out;
    }

    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (current.at(a).x() != current.at(b).x())
            return current.at(a).x() < current.at(b).x();
        return current.at(a).y() < current.at(b).y();
    });
    int x = 0;
    for (const int i : order) {
        out[i] = QPoint(x, 0);
        x += next.at(i).width();
    }
    return out;
}

} // namespace

QSize logicalSize(QSize modeSize, std::uint32_t transform, double scale, bool logicalLayout)
{
    QSize s = angle_mapping::transformSwapsSize(transform) ? modeSize.transposed() : modeSize;
    if (logicalLayout && scale > 0) {
        // Mutter rounds the divided size as a float; do the same so positions match its check.
        const auto f = static_cast<float>(scale);
        s = QSize(static_cast<int>(std::roundf(static_cast<float>(s.width()) / f)),
                  static_cast<int>(std::roundf(static_cast<float>(s.height()) / f)));
    }
    return s;
}

bool adjacent(const QRect& a, const QRect& b)
{
    const bool side = (a.x() + a.width() == b.x() || b.x() + b.width() == a.x()) && overlapOn(a, b, 1) > 0;
    const bool stacked =
        (a.y() + a.height() == b.y() || b.y() + b.height() == a.y()) && overlapOn(a, b, 0) > 0;
    return side || stacked;
}

bool noOverlap(const QList<QRect>& rects)
{
    for (qsizetype i = 0; i < rects.size(); ++i) {
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            if (overlapOn(rects.at(i), rects.at(j), 0) > 0 && overlapOn(rects.at(i), rects.at(j), 1) > 0)
                return false;
        }
    }
    return true;
}

QList<QPoint> relayout(const QList<QRect>& current, const QList<QSize>& next)
{
    const qsizetype n = std::min(current.size(), next.size());
    if (n == 0)
        return {};
    const QList<QRect> before = current.first(n);
    const QList<QSize> sizes = next.first(n);

    int anchor = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (before.at(i).size() != sizes.at(i)) {
            anchor = static_cast<int>(i);
            break;
        }
    }
    const QList<int> xs = solveAxis(before, sizes, anchor, 0);
    const QList<int> ys = solveAxis(before, sizes, anchor, 1);

    QList<QPoint> out(n);
    QList<QRect> after(n);
    for (qsizetype i = 0; i < n; ++i) {
        out[i] = QPoint(xs.at(i), ys.at(i));
        after[i] = QRect(out.at(i), sizes.at(i));
    }
    // What Mutter accepts: no overlap, and no monitor without a neighbour.
    bool kept = noOverlap(after);
    for (qsizetype i = 0; i < n && kept && n > 1; ++i)
        kept = hasNeighbour(after, i);
    return kept ? out : lineUp(before, sizes);
}

} // namespace monitor_layout
