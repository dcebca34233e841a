// A fake Xtream panel to look at the app by hand: serves a generated catalogue whose streams all
// play a short clip made by ffmpeg, on 127.0.0.1, until stopped. Prints the address and the
// account to enter in the add dialog.
//
// Beside it runs a fake backend whose playlist table already holds, for this machine's device
// id, the panel's account, its M3U export and a protected playlist; point the app at it with the
// printed ZAVORA_BACKEND_URL and ZAVORA_BACKEND_KEY. Every upload of user data is printed.
//
//   fake_panel [--api-only] [live movies series]   (default 60 120 20)
//
// --api-only: the account's M3U export answers 404, so the player loads the catalogue through the
// panel's API (series with their seasons and episodes).
#include "device_identity.h"
#include "fakes/fake_backend.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"
#include "fakes/media_factory.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool apiOnly = args.removeAll(QStringLiteral("--api-only")) > 0;
    const auto count = [&](int i, int fallback) { return args.size() > i ? args.at(i).toInt() : fallback; };

    QTemporaryDir dir;
    MediaFactory::ClipOptions clip;
    clip.width = 640;
    clip.height = 360;
    const QString path = MediaFactory::makeClip(dir.path(), QStringLiteral("clip.ts"), 200, clip);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "ffmpeg could not make the clip\n";
        return 1;
    }
    const QByteArray media = file.readAll();

    FakeServer server;
    server.setFallback([media](const FakeRequest &) { return FakeResponse::ok(media, "video/mp2t"); });
    FakeXtream panel(server);
    panel.fillSample(count(1, 60), count(2, 120), count(3, 20));
    // Adult channels for the parental lock: a category its name gives away, and one the panel
    // only marks.
    panel.addCategory(xtream::EntryKind::Live, QStringLiteral("8"), QStringLiteral("XXX للكبار / Adults"));
    panel.addCategory(xtream::EntryKind::Live, QStringLiteral("9"), QStringLiteral("ليل / Night"));
    for (int i = 1; i <= 2; ++i) {
        panel.addLive(8000 + i, QStringLiteral("قناة ليلية %1 | Late %1").arg(i), QStringLiteral("8"));
        panel.addLive(9000 + i, QStringLiteral("سهرة %1 | Evening %1").arg(i), QStringLiteral("9"));
    }
    if (apiOnly)
        panel.override(FakeXtream::kExport, FakeResponse::status(404));

    // A guide for the live channels: every channel has a guide id, every other one keeps three
    // days of archive (its timeshift address plays the clip like every other path), and
    // xmltv.php serves half-hour programmes from a day before to a day after now (gzip).
    QJsonArray live = panel.entries(xtream::EntryKind::Live);
    QByteArray guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    const qint64 firstSlot = (QDateTime::currentSecsSinceEpoch() / 1800 - 48) * 1800;
    for (qsizetype i = 0; i < live.size(); ++i) {
        QJsonObject entry = live.at(i).toObject();
        const QByteArray key = "ch" + QByteArray::number(entry.value("stream_id").toInt()) + ".fake";
        entry["epg_channel_id"] = QString::fromLatin1(key);
        if (entry.value("stream_id").toInt() >= 8000)
            entry["is_adult"] = "1";
        if (i % 2 == 0) {
            entry["tv_archive"] = 1;
            entry["tv_archive_duration"] = 3;
        }
        live[i] = entry;
        guide += "  <channel id=\"" + key + "\"><display-name>" + entry.value("name").toString().toHtmlEscaped().toUtf8()
                 + "</display-name></channel>\n";
        const auto stamp = [](qint64 t) { return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString("yyyyMMddHHmmss +0000").toLatin1(); };
        for (qint64 t = firstSlot, n = 0; t < firstSlot + 96 * 1800;) {
            const qint64 length = (n + i) % 3 == 0 ? 3600 : 1800;
            guide += "  <programme start=\"" + stamp(t) + "\" stop=\"" + stamp(t + length) + "\" channel=\"" + key
                     + "\"><title>" + QStringLiteral("برنامج %1 | Show %1").arg(n + 1).toUtf8() + "</title><desc>"
                     + QStringLiteral("حلقة اليوم من البرنامج %1. Today's episode of show %1.").arg(n + 1).toUtf8()
                     + "</desc></programme>\n";
            t += length;
            ++n;
        }
    }
    guide += "</tv>\n";
    panel.setEntries(xtream::EntryKind::Live, live);
    server.route(QStringLiteral("/xmltv.php"), FakeResponse::ok(gzipBytes(guide), "application/gzip"));

    const QString m3u = panel.host() + "/get.php?username=" + panel.username() + "&password=" + panel.password()
                        + "&type=m3u_plus";

    // The id this machine gets on a first start (a data folder that already has one keeps it).
    DeviceIdentity identity(nullptr);
    const QString mac = QCoro::waitFor(identity._getStableDeviceId());
    FakeBackend backend;
    backend.addPlaylist({{"mac", mac}, {"name", "Panel (portal)"}, {"type", "xtream"}, {"host", panel.host()}, {"username", panel.username()}, {"password", panel.password()}, {"url", ""}, {"playlist_password", QJsonValue::Null}});
    backend.addPlaylist({{"mac", mac}, {"name", "Export link"}, {"type", "m3u"}, {"host", ""}, {"username", ""}, {"password", ""}, {"url", m3u}, {"playlist_password", QJsonValue::Null}});
    backend.addPlaylist({{"mac", mac}, {"name", "Kids (protected)"}, {"type", "m3u"}, {"host", ""}, {"username", ""}, {"password", ""}, {"url", panel.host() + "/kids.m3u"}, {"playlist_password", "1234"}});

    QTextStream out(stdout);
    out << "host " << panel.host() << "\nuser " << panel.username() << "\npassword " << panel.password()
        << "\nm3u " << m3u << "\ndevice " << mac << "\nZAVORA_BACKEND_URL=" << backend.base()
        << "\nZAVORA_BACKEND_KEY=" << FakeBackend::kKey << "\n";
    out.flush();

    // What the app uploads, as it arrives.
    qsizetype shown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QList<QByteArray> uploads = backend.uploads();
        for (; shown < uploads.size(); ++shown)
            out << "upload " << QDateTime::currentDateTimeUtc().toString(Qt::ISODate) << " " << uploads.at(shown) << "\n";
        out.flush();
    });
    watch.start(200);
    return app.exec();
}
