import QtQuick

// Dashed rounded outline (radius 12, stroke 1.5): 8 pixels drawn, 5 skipped along each contour,
// a dash that would pass the contour's end stopping there.
Canvas {
    id: canvas

    property color color: Qt.rgba(1, 1, 1, 0.24)
    readonly property real radius: 12

    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = canvas.color
        ctx.lineWidth = 1.5
        ctx.lineCap = "butt"
        const inset = 0.75
        const w = width - 2 * inset
        const h = height - 2 * inset
        const r = Math.max(0, Math.min(radius, w / 2, h / 2))
        // The outline as one closed contour: straight sides and quarter arcs, walked in order.
        const segments = [
            { line: [inset + r, inset, inset + w - r, inset] },
            { arc: [inset + w - r, inset + r, -Math.PI / 2, 0] },
            { line: [inset + w, inset + r, inset + w, inset + h - r] },
            { arc: [inset + w - r, inset + h - r, 0, Math.PI / 2] },
            { line: [inset + w - r, inset + h, inset + r, inset + h] },
            { arc: [inset + r, inset + h - r, Math.PI / 2, Math.PI] },
            { line: [inset, inset + h - r, inset, inset + r] },
            { arc: [inset + r, inset + r, Math.PI, Math.PI * 1.5] },
        ]
        const pointAt = (s, t) => {
            if (s.line) {
                const l = s.line
                return [l[0] + (l[2] - l[0]) * t, l[1] + (l[3] - l[1]) * t]
            }
            const a = s.arc
            const angle = a[2] + (a[3] - a[2]) * t
            return [a[0] + r * Math.cos(angle), a[1] + r * Math.sin(angle)]
        }
        const lengthOf = s => s.line ? Math.hypot(s.line[2] - s.line[0], s.line[3] - s.line[1])
                                     : r * Math.PI / 2
        const total = segments.reduce((sum, s) => sum + lengthOf(s), 0)
        const locate = d => {
            for (const s of segments) {
                const len = lengthOf(s)
                if (d <= len || s === segments[segments.length - 1])
                    return pointAt(s, len > 0 ? Math.min(1, d / len) : 0)
                d -= len
            }
        }
        ctx.beginPath()
        for (let start = 0; start < total; start += 13) {
            const end = Math.min(start + 8, total)
            const steps = Math.max(1, Math.ceil((end - start) / 2))
            const p0 = locate(start)
            ctx.moveTo(p0[0], p0[1])
            for (let i = 1; i <= steps; ++i) {
                const p = locate(start + (end - start) * i / steps)
                ctx.lineTo(p[0], p[1])
            }
        }
        ctx.stroke()
    }
}
