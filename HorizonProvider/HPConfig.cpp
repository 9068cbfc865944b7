/*
 * Loads the horizon provider's settings from a key = value file, where a bad entry costs only that
 * entry. LoadConfig opens the file and hands each member to ReadUnsigned, which overwrites it only
 * after the text has passed its checks.
 */
#include "HorizonProvider/HPConfig.h"

#include <cstdlib>
#include <limits>

#include "Common/CMConfig.h"
#include "Common/log/CMLog.h"

namespace {

// Takes the key's value into uiValue when it is an unsigned decimal integer
// that fits; any other text is logged and leaves uiValue as it was.
void ReadUnsigned(const CMConfig& config, const std::string& strPath, const char* szKey, unsigned int& uiValue)
{
    std::string strText;
    if (!config.ReadInto(strText, szKey))
        return;
    // Ten digits are the most a 32-bit number needs, and the limit keeps strtoull from
    // overflowing. The digit test is needed as well, since strtoull would accept "-1". 4294967296
    // passes both and is refused by the range test below.
    bool bDigits = !strText.empty() && strText.size() <= 10;
    for (char c : strText)
        bDigits = bDigits && c >= '0' && c <= '9';
    const unsigned long long ullValue = bDigits ? std::strtoull(strText.c_str(), nullptr, 10) : 0;
    if (!bDigits || ullValue > std::numeric_limits<unsigned int>::max())
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("HP"), "horizon provider: %s: %s = \"%s\" is no unsigned number; %u kept",
                            strPath.c_str(), szKey, strText.c_str(), uiValue);
        return;
    }
    uiValue = static_cast<unsigned int>(ullValue);
}

}  // namespace

int HPConfig::LoadConfig(const std::string& strPath)
{
    try
    {
        CMConfig config(strPath, "=", "#");
        ReadUnsigned(config, strPath, "MapSceneViewportWidth", m_uiMapSceneViewportWidth);
        ReadUnsigned(config, strPath, "MapSceneViewportHeight", m_uiMapSceneViewportHeight);
        ReadUnsigned(config, strPath, "MaxLengthTransmittedPath", m_uiMaxLengthTransmittedPath);
        ReadUnsigned(config, strPath, "TrailingLength", m_uiTrailingLength);
        ReadUnsigned(config, strPath, "AdasisVersion", m_uiAdasisVersion);
    }
    catch (const CMConfig::File_not_found& e)
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("HP"), "horizon provider: cannot open %s; default settings used",
                            e.m_strFileName.c_str());
        return -1;
    }
    // Refused values do not change the result: 0 says that the file was read, not that every key
    // was taken.
    return 0;
}
