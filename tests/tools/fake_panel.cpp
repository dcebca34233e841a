// A fake Xtream panel to look at the app by hand: serves a generated catalogue whose streams all
// play a short clip made by ffmpeg, on 127.0.0.1, until stopped. Prints the address and the
// account to enter in the add dialog.
//
//   fake_panel [live movies series]   (default 60 120 20)
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"
#include "fakes/media_factory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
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

    QTextStream out(stdout);
    out << "host " << panel.host() << "\nuser " << panel.username() << "\npassword " << panel.password()
        << "\nm3u " << panel.host() << "/get.php?username=" << panel.username()
        << "&password=" << panel.password() << "&type=m3u_plus\n";
    out.flush();
    return app.exec();
}
