/*
 * Reads two unsigned viewport sizes from a settings file. LoadConfig zeroes both before it opens
 * the file, so a failed second load does not keep the values of the first, and ParseUnsigned turns
 * each key's text into a number.
 */
#include "MapDisplay/MDConfig.h"

#include <sstream>

#include "Common/CMConfig.h"
#include "Common/log/CMLog.h"

namespace
{
// Stream extraction of an unsigned decimal number; 0 when it does not parse
// (a sign or letters included).
uint32_t ParseUnsigned(const CMConfig& config, const std::string& strKey)
{
    std::string strValue;
    if (!config.ReadInto(strValue, strKey))
        return 0;
    // Extraction into an unsigned type accepts a minus sign and wraps: "-1" would come out as
    // 4294967295.
    if (!strValue.empty() && strValue[0] == '-')
        return 0;
    std::istringstream stream(strValue);
    uint32_t uiValue = 0;
    // Reading stops at the first character that is no digit, so "800px" gives 800; "px" or a
    // number above 4294967295 fails and gives 0.
    if (!(stream >> uiValue))
        return 0;
    return uiValue;
}
}  // namespace

int MDConfig::LoadConfig(std::string strPath)
{
    m_uiViewportWidth = 0;
    m_uiViewportHeight = 0;
    try
    {
        CMConfig config(strPath, "=", "#");
        m_uiViewportWidth = ParseUnsigned(config, "MapSceneViewportWidth");
        m_uiViewportHeight = ParseUnsigned(config, "MapSceneViewportHeight");
    }
    catch (const CMConfig::File_not_found& e)
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("MD"), "map display: cannot open %s; default settings used",
                            e.m_strFileName.c_str());
        return -1;
    }
    return 0;
}
