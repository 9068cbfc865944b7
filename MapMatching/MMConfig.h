#pragma once

#include <string>

// The settings of map matching from "config/mmconfig.ini". The two viewport
// values are read and kept; the matcher's scenes take their viewport from
// the tile size, not from them.
class MMConfig
{
public:
    MMConfig() = default;

    // Reads the file (key = value, "#" comments) and takes the keys
    // "MapSceneViewportWidth" and "MapSceneViewportHeight" when present; a
    // missing key keeps its value. 0; -1, with one error line in the "MM"
    // log, when the file cannot be opened (the values stay as they were).
    int LoadConfig(const std::string& strPath);

    unsigned int GetMapSceneViewportWidth() const { return m_uiViewportWidth; }
    unsigned int GetMapSceneViewportHeight() const { return m_uiViewportHeight; }

private:
    unsigned int m_uiViewportWidth = 0;
    unsigned int m_uiViewportHeight = 0;
};
