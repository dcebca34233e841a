#include <QtQml/qqmlextensionplugin.h>

// The QML module lives in a static library; its plugin must be pulled in explicitly.
Q_IMPORT_QML_PLUGIN(ZavoraPlugin)
