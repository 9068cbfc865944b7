/*
 * Loads the window's settings into fields and keeps the INI file complete. Construction starts
 * from the field defaults; an existing file then overrides them key by key, while a missing file
 * is written out from them as text. Saving a start position bypasses the settings store and edits
 * the file line by line, so the order and the other entries survive. Both text paths end in the
 * same atomic replacement.
 */
#include "MapView/QConfig.h"

#include <cmath>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

const char* const QConfig::FILE_PATH = "config/hmiconfig.ini";

namespace {

// v truncated toward zero to a 32-bit integer; out-of-range values stop at
// the nearest bound and NaN gives 0 rather than undefined behaviour.
qint32 TruncateToInt32(double v)
{
    // NaN fails both range tests below and would otherwise reach the cast, whose result is then
    // undefined.
    if (std::isnan(v))
        return 0;
    // For example 3e9 gives 2147483647, and -2.7 passes both tests and gives -2.
    if (v <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (v >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(v);
}

// Replaces the file with the content in one step; false (old file kept) on
// any failure.
bool WriteFileAtomically(const QString& strPath, const QByteArray& content)
{
    const QFileInfo info(strPath);
    // QSaveFile does not create missing directories. The result needs no check here, since opening
    // the file fails if the directory is still absent.
    QDir().mkpath(info.absolutePath());
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size())
    {
        file.cancelWriting();
        return false;
    }
    // The new content goes to a temporary file until commit renames it over the target, so a
    // reader sees either the old file or the new one.
    return file.commit();
}

}  // namespace

QConfig::QConfig()
{
    // The member initialisers have already run, so readConfig finds the defaults in the fields.
    readConfig();
}

void QConfig::readConfig()
{
    const QString strPath = QString::fromLatin1(FILE_PATH);
    QSettings settings(strPath, QSettings::IniFormat);
    settings.setAtomicSyncRequired(true);
    // This test must come before the first lookup: on a missing file each lookup would store its
    // default, and the settings store would then write the keys in its own order. On this path
    // nothing is set in the store, so it has no pending changes to write over the new file.
    if (!QFileInfo::exists(strPath))
    {
        initConfig(&settings);
        return;
    }

    // Each field passes its present value as the default, so a missing key leaves it unchanged. A
    // key that is present with text that is no number gives 0 instead, because the default stands
    // in just for missing keys.
    m_dLon = parseGroupKey(&settings, "InitPosition", "Lon", m_dLon).toDouble();
    m_dLat = parseGroupKey(&settings, "InitPosition", "Lat", m_dLat).toDouble();
    m_dAlt = parseGroupKey(&settings, "InitPosition", "Alt", m_dAlt).toDouble();
    m_dHeading = parseGroupKey(&settings, "InitPosition", "Heading", m_dHeading).toDouble();
    m_dMaxDispRegion = parseGroupKey(&settings, "Display", "MaxDispRegion", m_dMaxDispRegion).toDouble();
    m_iMaxTreeCount = parseGroupKey(&settings, "Display", "MaxTreeCount", m_iMaxTreeCount).toInt();
    m_bShowGPS = parseGroupKey(&settings, "Display", "ShowGPS", m_bShowGPS).toBool();
    m_bUseCarPosition = parseGroupKey(&settings, "Display", "UseCar", m_bUseCarPosition).toBool();
    m_iMaxLevel = parseGroupKey(&settings, "Display", "MaxLevel", m_iMaxLevel).toInt();
    m_dAngleBias = parseGroupKey(&settings, "Display", "AngleBias", m_dAngleBias).toDouble();
    m_bTestVersion = parseGroupKey(&settings, "Version", "Test", m_bTestVersion).toBool();
    m_bSaveRoute = parseGroupKey(&settings, "Debug", "SaveRoute", m_bSaveRoute).toBool();
    m_bSaveSimulationLog = parseGroupKey(&settings, "Debug", "SaveSimulationLog", m_bSaveSimulationLog).toBool();
    m_strChannelRawINS = parseGroupKey(&settings, "Channel", "RAW_INS", m_strChannelRawINS).toString();
    m_strChannelIns300C = parseGroupKey(&settings, "Channel", "INS300C58", m_strChannelIns300C).toString();
    m_iRecvType = parseGroupKey(&settings, "Communicate", "RecvType", m_iRecvType).toInt();
    m_strCANName = parseGroupKey(&settings, "CAN", "CanName", m_strCANName).toString();
    // The store writes the added keys (if any) when it goes out of scope.
}

void QConfig::initConfig(QSettings* pSettings)
{
    // The settings store would sort groups and keys; a new file keeps the
    // order below, so it is written as text.
    struct Entry
    {
        const char* pszGroup;
        const char* pszKey;
        QVariant value;
    };
    // Entries of one group must stay next to each other, since a heading is written whenever the
    // group changes; a split group would get two headings.
    const Entry entries[] = {
        {"InitPosition", "Lon", m_dLon},
        {"InitPosition", "Lat", m_dLat},
        {"InitPosition", "Alt", m_dAlt},
        {"InitPosition", "Heading", m_dHeading},
        {"Display", "MaxDispRegion", m_dMaxDispRegion},
        {"Display", "MaxTreeCount", m_iMaxTreeCount},
        {"Display", "ShowGPS", m_bShowGPS},
        {"Display", "UseCar", m_bUseCarPosition},
        {"Display", "MaxLevel", m_iMaxLevel},
        {"Display", "AngleBias", m_dAngleBias},
        {"Channel", "RAW_INS", m_strChannelRawINS},
        {"Channel", "INS300C58", m_strChannelIns300C},
        {"Communicate", "RecvType", m_iRecvType},
        {"Version", "Test", m_bTestVersion},
        {"Debug", "SaveRoute", m_bSaveRoute},
        {"Debug", "SaveSimulationLog", m_bSaveSimulationLog},
        {"CAN", "CanName", m_strCANName},
    };

    QByteArray content;
    QByteArray group;
    for (const Entry& entry : entries)
    {
        // The group starts empty, so the first entry writes its heading without a blank line
        // before it: "[InitPosition]", then "Lon=446728187" with the default longitude.
        if (group != entry.pszGroup)
        {
            if (!group.isEmpty())
                content += '\n';
            group = entry.pszGroup;
            content += '[' + group + "]\n";
        }
        // The store's own text forms: 446728187.0 as 446728187, booleans as
        // true or false. The texts are plain words that need no quoting.
        content += QByteArray(entry.pszKey) + '=' + entry.value.toString().toUtf8() + '\n';
    }
    WriteFileAtomically(pSettings->fileName(), content);
}

QVariant QConfig::parseGroupKey(QSettings* pSettings, const QString& strGroup, const QString& strKey,
                                const QVariant& varDefault)
{
    const QString strPath = strGroup + "/" + strKey;
    if (pSettings->contains(strPath))
        return pSettings->value(strPath);
    // The group must be closed again before returning, or the next lookup of "Display/ShowGPS"
    // would be made beneath the group left open.
    pSettings->beginGroup(strGroup);
    pSettings->setValue(strKey, varDefault);
    pSettings->endGroup();
    return varDefault;
}

void QConfig::getInitPosition(double& dLon, double& dLat, double& dAlt, double& dHeading) const
{
    dLon = m_dLon;
    dLat = m_dLat;
    dAlt = m_dAlt;
    dHeading = m_dHeading;
}

void QConfig::setOrgPosition(double dLon, double dLat, double dAlt, double dHeading)
{
    const QString strPath = QString::fromLatin1(FILE_PATH);
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;

    // The new text is gathered in memory, because the file on disk must stay whole until reading
    // has finished.
    QByteArray content;
    while (!file.atEnd())
    {
        // The prefixes include the equals sign and must match exactly, so "Latency=5" or "lat=5"
        // is copied unchanged. Altitude and heading keep six significant digits: 12.3456789 is
        // written as 12.3457.
        const QByteArray line = file.readLine();
        if (line.startsWith("Lat="))
            content += "Lat=" + QByteArray::number(TruncateToInt32(dLat)) + '\n';
        else if (line.startsWith("Lon="))
            content += "Lon=" + QByteArray::number(TruncateToInt32(dLon)) + '\n';
        else if (line.startsWith("Alt="))
            content += "Alt=" + QString::asprintf("%g", dAlt).toLatin1() + '\n';
        else if (line.startsWith("Heading="))
            content += "Heading=" + QString::asprintf("%g", dHeading).toLatin1() + '\n';
        else
            content += line;
    }
    if (file.error() != QFileDevice::NoError)
        return;  // a partial read must not replace the file
    // Closed before the replacement because Windows can refuse to rename over a file that is still
    // open.
    file.close();
    WriteFileAtomically(strPath, content);
}
