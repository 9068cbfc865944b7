#pragma once

#include <string>

// The settings of the horizon provider from "config/hpconfig.ini". Only the
// ADASIS version steers anything; the other values are read and kept (the
// ADASIS v2 horizon reaches a fixed 2000 m ahead whatever the transmitted
// path length says).
class HPConfig
{
public:
    HPConfig() = default;

    // Reads the file (key = value, "#" comments) and takes the keys
    // "MapSceneViewportWidth", "MapSceneViewportHeight",
    // "MaxLengthTransmittedPath", "TrailingLength" and "AdasisVersion" when
    // present, as unsigned decimal integers; a missing key keeps its value,
    // and so does a value that is no such number (one error line each).
    // 0; -1, with one error line in the "HP" log, when the file cannot be
    // opened (the values stay as they were, the defaults at start-up).
    int LoadConfig(const std::string& strPath);

    unsigned int GetMapSceneViewportWidth() const { return m_uiMapSceneViewportWidth; }
    unsigned int GetMapSceneViewportHeight() const { return m_uiMapSceneViewportHeight; }
    // Metres.
    unsigned int GetMaxLengthTransmittedPath() const { return m_uiMaxLengthTransmittedPath; }
    // Metres.
    unsigned int GetTrailingLength() const { return m_uiTrailingLength; }
    // 1: ADASIS v2, and v3 too when the map has lane data; 2: v2 only; 3: v3
    // only; any other value: no horizon.
    unsigned int GetAdasisVersion() const { return m_uiAdasisVersion; }

private:
    unsigned int m_uiMapSceneViewportWidth = 0;
    unsigned int m_uiMapSceneViewportHeight = 0;
    unsigned int m_uiMaxLengthTransmittedPath = 200;
    unsigned int m_uiTrailingLength = 100;
    unsigned int m_uiAdasisVersion = 3;
};
