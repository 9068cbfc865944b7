#pragma once

#include <QString>
#include <QVariant>

class QSettings;

// The window's settings, kept in "config/hmiconfig.ini" (relative to the
// working directory, which start-up sets to the program's directory) in the
// Qt INI format. Construction reads the file, adds any missing key with its
// default, or creates the file with every key at its default. Nothing changes
// the object after construction, so its getters may be read from any thread.
//
// Positions are in 1/3,686,400-degree units (1/1024 arc second), headings and
// the heading bias in degrees.
class QConfig
{
public:
    // Every field at its default, then readConfig().
    QConfig();

    // Reads every key (adding the missing ones with their defaults) when the
    // file exists; creates it with every field otherwise. The settings store
    // replaces the file atomically, so a failed write leaves the old file.
    void readConfig();
    // Writes every field under its group and key, groups and keys in the
    // fixed order of a new file, to the store's file. The file is written
    // directly and replaced atomically (QSaveFile); on failure the old file,
    // if any, stays and nothing is reported.
    void initConfig(QSettings* pSettings);
    // The stored value of group/key; when the key is missing, stores the
    // default under it and returns the default.
    QVariant parseGroupKey(QSettings* pSettings, const QString& strGroup, const QString& strKey,
                           const QVariant& varDefault);

    // Rewrites the lines "Lon=", "Lat=" (truncated toward zero to 32-bit
    // integers), "Alt=" and "Heading=" (printf "%g") of the file, wherever
    // they stand; every other line is kept as it is and missing lines are not
    // added. The fields of this object keep their values (the new start
    // position counts from the next start). Does nothing when the file cannot
    // be read; the file is replaced atomically, so a failed write leaves the
    // old file.
    void setOrgPosition(double dLon, double dLat, double dAlt, double dHeading);

    void getInitPosition(double& dLon, double& dLat, double& dAlt, double& dHeading) const;
    bool isShowGPS() const { return m_bShowGPS; }
    bool isUseCarPostion() const { return m_bUseCarPosition; }
    bool isTextVersion() const { return m_bTestVersion; }
    bool IsSaveSimulationLog() const { return m_bSaveSimulationLog; }
    bool IsSaveRoute() const { return m_bSaveRoute; }
    int getRecvType() const { return m_iRecvType; }
    int getMaxTreeNode() const { return m_iMaxTreeCount; }
    int getMaxLevel() const { return m_iMaxLevel; }
    double getMaxDispRegion() const { return m_dMaxDispRegion; }
    double getAngleBias() const { return m_dAngleBias; }
    QString getChannelRawINS() const { return m_strChannelRawINS; }
    QString getChannelIns300C() const { return m_strChannelIns300C; }
    QString getCANName() const { return m_strCANName; }

    // The file's path, relative to the working directory.
    static const char* const FILE_PATH;

private:
    double m_dLon = 446728187;  // 121.1827764 degrees east
    double m_dLat = 115303416;  // 31.2780534 degrees north
    double m_dAlt = 0;
    double m_dHeading = 0;
    bool m_bShowGPS = false;
    bool m_bUseCarPosition = true;
    bool m_bTestVersion = false;
    bool m_bSaveSimulationLog = false;
    bool m_bSaveRoute = false;
    QString m_strChannelRawINS = QStringLiteral("RAW_INS");
    QString m_strChannelIns300C = QStringLiteral("INS300C58");
    int m_iRecvType = 0;
    int m_iMaxTreeCount = 50;
    double m_dMaxDispRegion = 1600.0;
    int m_iMaxLevel = 13;
    double m_dAngleBias = 0.0;
    QString m_strCANName = QStringLiteral("vcan0");
};
