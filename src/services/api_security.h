#pragma once

#include <QString>

// Values that belong to an installation rather than to the user: service addresses and keys,
// and the data folder. Read from the environment first, then from zavora.ini in the
// configuration folder, then defaults. Nothing secret is compiled in: an empty key simply
// switches its feature off.
class ApiSecurity {
public:
    QString supabaseUrl;   // ZAVORA_BACKEND_URL, empty: no backend requests
    QString supabaseKey;   // ZAVORA_BACKEND_KEY
    QString tmdbApiKey;    // ZAVORA_TMDB_API_KEY, empty: no TMDB requests
    QString tmdbApiBase;   // ZAVORA_TMDB_API_BASE
    QString tmdbImageBase; // ZAVORA_TMDB_IMAGE_BASE
    QString portalUrl;     // ZAVORA_PORTAL_URL
    QString qrServiceBase; // ZAVORA_QR_SERVICE_BASE, empty: QR drawn locally
    QString dataDirectory; // ZAVORA_DATA_DIR or --data-dir

    // The settings in force, read once on first use.
    static const ApiSecurity &current();
    // Re-reads environment and file (tests change the environment between cases).
    static void reload();
    // A --data-dir given on the command line wins over everything else.
    static void setDataDirectoryOverride(const QString &dir);

    // Folder and path of zavora.ini (ZAVORA_CONFIG_DIR, else the platform's config folder).
    static QString configDirectory();
    static QString iniPath();

    static ApiSecurity read();
};
