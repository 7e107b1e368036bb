#include "ZorvApp/agent/AgentSettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace zorv {

bool AgentSettings::agentsManageBackgrounds()
{
    const QString path
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Zorv/Zorvik.conf");
    QSettings settings(path, QSettings::IniFormat);
    settings.sync(); // pick up a change another process made since this process last looked
    const QVariant value = settings.value(QStringLiteral("agentsManageBackgrounds"));
    if (!value.isValid())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // INI stores booleans as the texts true and false.
    const QString text = value.toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

} // namespace zorv
