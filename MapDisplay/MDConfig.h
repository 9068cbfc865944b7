#pragma once

#include <cstdint>
#include <string>

// The settings of the map display, from config/mdconfig.ini. Both values are
// read and kept; the display scene is always allocated 0 by 0 and sized by
// the map view (MD_SetViewport).
class MDConfig
{
public:
    // Reads the keys MapSceneViewportWidth and MapSceneViewportHeight
    // ("=" delimiter, "#" comments). An absent key or a value that does not
    // parse as an unsigned number leaves 0. A missing file is logged once in
    // the "MD" log and leaves both values 0. 0; -1 for a missing file.
    int LoadConfig(std::string strPath);

    uint32_t GetMapSceneViewportWidth() const { return m_uiViewportWidth; }
    uint32_t GetMapSceneViewportHeight() const { return m_uiViewportHeight; }

private:
    uint32_t m_uiViewportWidth = 0;
    uint32_t m_uiViewportHeight = 0;
};
