/*
 * Builds one set of installation settings and keeps it for the whole process. read() first tries
 * to create a missing ini file, then walks kEntries, where each row ties an environment variable,
 * an ini key and a default to one field. current() stores that result in g_current on first use;
 * reload() replaces it, and setDataDirectoryOverride() empties it so that the next current() reads
 * again.
 */
#include "api_security.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace {

std::optional<ApiSecurity> g_current;
QString g_dataDirOverride;

struct Entry {
    const char *env;
    const char *iniKey;
    const char *fallback;
    QString ApiSecurity::*field;
};

const Entry kEntries[] = {
    {"ZAVORA_BACKEND_URL", "backend_url", "", &ApiSecurity::supabaseUrl},
    {"ZAVORA_BACKEND_KEY", "backend_key", "", &ApiSecurity::supabaseKey},
    {"ZAVORA_TMDB_API_KEY", "tmdb_api_key", "", &ApiSecurity::tmdbApiKey},
    {"ZAVORA_TMDB_API_BASE", "tmdb_api_base", "https://api.themoviedb.org/3",
     &ApiSecurity::tmdbApiBase},
    {"ZAVORA_TMDB_IMAGE_BASE", "tmdb_image_base", "https://image.tmdb.org/t/p",
     &ApiSecurity::tmdbImageBase},
    {"ZAVORA_PORTAL_URL", "portal_url", "https://portal.example.com", &ApiSecurity::portalUrl},
    {"ZAVORA_QR_SERVICE_BASE", "qr_service_base", "", &ApiSecurity::qrServiceBase},
    {"ZAVORA_DATA_DIR", "data_dir", "", &ApiSecurity::dataDirectory},
};

const char kIniTemplate[] =
    "; Installation settings of Zavora. Environment variables of the same name in upper case\n"
    "; with the ZAVORA_ prefix win over these values. Empty keys switch their feature off.\n"
    "[installation]\n"
    "backend_url=\n"
    "backend_key=\n"
    "tmdb_api_key=\n";

// Keys live in this file, so it is readable by its owner only; a missing file gets a
// commented template so the user knows what can be set.
void ensureIniExists(const QString &path)
{
    if (QFile::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // NewOnly makes the open fail if the file has appeared since the check above, so existing
    // settings are not overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(kIniTemplate);
}

} // namespace

QString ApiSecurity::configDirectory()
{
    QString env = qEnvironmentVariable("ZAVORA_CONFIG_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString ApiSecurity::iniPath()
{
    return QDir(configDirectory()).filePath(QStringLiteral("zavora.ini"));
}

ApiSecurity ApiSecurity::read()
{
    const QString ini = iniPath();
    ensureIniExists(ini);
    QSettings file(ini, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("installation"));

    ApiSecurity s;
    for (const Entry &e : kEntries) {
        QString value = qEnvironmentVariable(e.env);
        // An empty variable counts as unset and an empty ini value as missing, so a blank
        // tmdb_api_base still yields the default address.
        if (value.isEmpty())
            value = file.value(QLatin1String(e.iniKey)).toString().trimmed();
        if (value.isEmpty())
            value = QString::fromLatin1(e.fallback);
        s.*(e.field) = value;
    }
    // Applied after the loop so that it beats both the environment and the ini file; the
    // platform's folder is used only when all of them are empty.
    if (!g_dataDirOverride.isEmpty())
        s.dataDirectory = g_dataDirOverride;
    if (s.dataDirectory.isEmpty())
        s.dataDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return s;
}

// The reference points into g_current: callers must not hold it across setDataDirectoryOverride(),
// which destroys that object, and after reload() it shows the new values.
const ApiSecurity &ApiSecurity::current()
{
    if (!g_current)
        g_current = read();
    return *g_current;
}

void ApiSecurity::reload()
{
    g_current = read();
}

void ApiSecurity::setDataDirectoryOverride(const QString &dir)
{
    g_dataDirOverride = dir;
    g_current.reset();
}
