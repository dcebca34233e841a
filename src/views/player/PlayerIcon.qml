import QtQuick

// The player's icons, drawn as simple vector shapes so they need no icon font.
Canvas {
    id: icon

    property string name: ""
    property color color: "white"

    implicitWidth: 28
    implicitHeight: 28

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function tri(ctx, x1, y1, x2, y2, x3, y3): void {
        ctx.beginPath()
        ctx.moveTo(x1, y1)
        ctx.lineTo(x2, y2)
        ctx.lineTo(x3, y3)
        ctx.closePath()
        ctx.fill()
    }

    function arrowArc(ctx, s, forward: bool): void {
        // A circular arrow with room for a number in the middle.
        ctx.beginPath()
        if (forward)
            ctx.arc(0.5 * s, 0.55 * s, 0.34 * s, -Math.PI * 0.5, Math.PI * 1.25, false)
        else
            ctx.arc(0.5 * s, 0.55 * s, 0.34 * s, -Math.PI * 0.5, -Math.PI * 2.25, true)
        ctx.stroke()
        if (forward)
            tri(ctx, 0.5 * s, 0.06 * s, 0.5 * s, 0.36 * s, 0.68 * s, 0.21 * s)
        else
            tri(ctx, 0.5 * s, 0.06 * s, 0.5 * s, 0.36 * s, 0.32 * s, 0.21 * s)
        ctx.font = "bold " + Math.round(0.28 * s) + "px sans-serif"
        ctx.textAlign = "center"
        ctx.textBaseline = "middle"
        ctx.fillText("30", 0.5 * s, 0.58 * s)
    }

    function corners(ctx, s, inward: bool): void {
        const a = 0.12 * s, b = 0.88 * s, l = 0.26 * s
        const pts = [[a, a, 1, 1], [b, a, -1, 1], [a, b, 1, -1], [b, b, -1, -1]]
        for (const p of pts) {
            const x = inward ? p[0] + p[2] * l : p[0]
            const y = inward ? p[1] + p[3] * l : p[1]
            const dx = inward ? -p[2] : p[2], dy = inward ? -p[3] : p[3]
            ctx.beginPath()
            ctx.moveTo(x + dx * l, y)
            ctx.lineTo(x, y)
            ctx.lineTo(x, y + dy * l)
            ctx.stroke()
        }
    }

    onPaint: {
        const ctx = getContext("2d")
        const s = Math.min(width, height)
        ctx.reset()
        ctx.fillStyle = icon.color
        ctx.strokeStyle = icon.color
        ctx.lineWidth = Math.max(1.5, s * 0.09)
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        switch (name) {
        case "live":
            // A dot with two broadcast arcs.
            ctx.beginPath()
            ctx.arc(0.5 * s, 0.5 * s, 0.1 * s, 0, Math.PI * 2)
            ctx.fill()
            for (const r of [0.24, 0.38]) {
                ctx.beginPath()
                ctx.arc(0.5 * s, 0.5 * s, r * s, -Math.PI * 0.3, Math.PI * 0.3)
                ctx.stroke()
                ctx.beginPath()
                ctx.arc(0.5 * s, 0.5 * s, r * s, Math.PI * 0.7, Math.PI * 1.3)
                ctx.stroke()
            }
            break
        case "play":
            tri(ctx, 0.28 * s, 0.16 * s, 0.28 * s, 0.84 * s, 0.84 * s, 0.5 * s)
            break
        case "pause":
            ctx.fillRect(0.24 * s, 0.18 * s, 0.18 * s, 0.64 * s)
            ctx.fillRect(0.58 * s, 0.18 * s, 0.18 * s, 0.64 * s)
            break
        case "skipNext":
            tri(ctx, 0.18 * s, 0.2 * s, 0.18 * s, 0.8 * s, 0.62 * s, 0.5 * s)
            ctx.fillRect(0.66 * s, 0.2 * s, 0.14 * s, 0.6 * s)
            break
        case "swap":
            // Two arrows, one each way: back and forth between two channels.
            ctx.beginPath()
            ctx.moveTo(0.2 * s, 0.36 * s)
            ctx.lineTo(0.8 * s, 0.36 * s)
            ctx.moveTo(0.62 * s, 0.2 * s)
            ctx.lineTo(0.8 * s, 0.36 * s)
            ctx.lineTo(0.62 * s, 0.52 * s)
            ctx.moveTo(0.8 * s, 0.66 * s)
            ctx.lineTo(0.2 * s, 0.66 * s)
            ctx.moveTo(0.38 * s, 0.5 * s)
            ctx.lineTo(0.2 * s, 0.66 * s)
            ctx.lineTo(0.38 * s, 0.82 * s)
            ctx.stroke()
            break
        case "skipPrevious":
            tri(ctx, 0.82 * s, 0.2 * s, 0.82 * s, 0.8 * s, 0.38 * s, 0.5 * s)
            ctx.fillRect(0.2 * s, 0.2 * s, 0.14 * s, 0.6 * s)
            break
        case "fastForward":
            tri(ctx, 0.1 * s, 0.22 * s, 0.1 * s, 0.78 * s, 0.5 * s, 0.5 * s)
            tri(ctx, 0.48 * s, 0.22 * s, 0.48 * s, 0.78 * s, 0.9 * s, 0.5 * s)
            break
        case "replay30":
            arrowArc(ctx, s, false)
            break
        case "forward30":
            arrowArc(ctx, s, true)
            break
        case "subtitles":
            ctx.strokeRect(0.1 * s, 0.2 * s, 0.8 * s, 0.6 * s)
            ctx.fillRect(0.22 * s, 0.5 * s, 0.22 * s, 0.08 * s)
            ctx.fillRect(0.5 * s, 0.5 * s, 0.28 * s, 0.08 * s)
            ctx.fillRect(0.22 * s, 0.64 * s, 0.4 * s, 0.08 * s)
            break
        case "audio":
            ctx.fillRect(0.14 * s, 0.38 * s, 0.18 * s, 0.24 * s)
            tri(ctx, 0.3 * s, 0.38 * s, 0.3 * s, 0.62 * s, 0.56 * s, 0.86 * s)
            tri(ctx, 0.3 * s, 0.38 * s, 0.56 * s, 0.14 * s, 0.56 * s, 0.86 * s)
            ctx.beginPath()
            ctx.arc(0.58 * s, 0.5 * s, 0.22 * s, -0.9, 0.9, false)
            ctx.stroke()
            break
        case "audioOff":
            ctx.fillRect(0.14 * s, 0.38 * s, 0.18 * s, 0.24 * s)
            tri(ctx, 0.3 * s, 0.38 * s, 0.3 * s, 0.62 * s, 0.56 * s, 0.86 * s)
            tri(ctx, 0.3 * s, 0.38 * s, 0.56 * s, 0.14 * s, 0.56 * s, 0.86 * s)
            ctx.beginPath()
            ctx.moveTo(0.66 * s, 0.36 * s); ctx.lineTo(0.9 * s, 0.64 * s)
            ctx.moveTo(0.9 * s, 0.36 * s); ctx.lineTo(0.66 * s, 0.64 * s)
            ctx.stroke()
            break
        case "text":
            ctx.font = "bold " + Math.round(0.8 * s) + "px serif"
            ctx.textAlign = "center"
            ctx.textBaseline = "middle"
            ctx.fillText("T", 0.5 * s, 0.55 * s)
            break
        case "cropFree":
            corners(ctx, s, false)
            break
        case "fitScreen":
            ctx.strokeRect(0.12 * s, 0.22 * s, 0.76 * s, 0.56 * s)
            ctx.fillRect(0.3 * s, 0.36 * s, 0.4 * s, 0.28 * s)
            break
        case "fullscreen":
            corners(ctx, s, false)
            break
        case "back":
            ctx.beginPath()
            ctx.moveTo(0.8 * s, 0.5 * s); ctx.lineTo(0.2 * s, 0.5 * s)
            ctx.moveTo(0.45 * s, 0.25 * s); ctx.lineTo(0.2 * s, 0.5 * s); ctx.lineTo(0.45 * s, 0.75 * s)
            ctx.stroke()
            break
        case "close":
            ctx.beginPath()
            ctx.moveTo(0.22 * s, 0.22 * s); ctx.lineTo(0.78 * s, 0.78 * s)
            ctx.moveTo(0.78 * s, 0.22 * s); ctx.lineTo(0.22 * s, 0.78 * s)
            ctx.stroke()
            break
        case "check":
            ctx.beginPath()
            ctx.moveTo(0.2 * s, 0.52 * s); ctx.lineTo(0.42 * s, 0.74 * s); ctx.lineTo(0.8 * s, 0.3 * s)
            ctx.stroke()
            break
        case "minus":
            ctx.fillRect(0.2 * s, 0.45 * s, 0.6 * s, 0.1 * s)
            break
        case "plus":
            ctx.fillRect(0.2 * s, 0.45 * s, 0.6 * s, 0.1 * s)
            ctx.fillRect(0.45 * s, 0.2 * s, 0.1 * s, 0.6 * s)
            break
        case "settings":
            ctx.beginPath()
            ctx.arc(0.5 * s, 0.5 * s, 0.3 * s, 0, Math.PI * 2)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(0.5 * s, 0.5 * s, 0.1 * s, 0, Math.PI * 2)
            ctx.fill()
            for (let i = 0; i < 8; ++i) {
                const a = i * Math.PI / 4
                ctx.beginPath()
                ctx.moveTo(0.5 * s + Math.cos(a) * 0.3 * s, 0.5 * s + Math.sin(a) * 0.3 * s)
                ctx.lineTo(0.5 * s + Math.cos(a) * 0.44 * s, 0.5 * s + Math.sin(a) * 0.44 * s)
                ctx.stroke()
            }
            break
        case "exit":
            ctx.strokeRect(0.12 * s, 0.15 * s, 0.42 * s, 0.7 * s)
            ctx.beginPath()
            ctx.moveTo(0.4 * s, 0.5 * s); ctx.lineTo(0.9 * s, 0.5 * s)
            ctx.moveTo(0.72 * s, 0.32 * s); ctx.lineTo(0.9 * s, 0.5 * s); ctx.lineTo(0.72 * s, 0.68 * s)
            ctx.stroke()
            break
        }
    }
}
