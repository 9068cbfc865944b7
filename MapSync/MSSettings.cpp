/*
 * Builds the settings in two layers: the defaults with the caller's root directory, then the
 * values of the file that pass their checks. Each checked value is read as text and tested by a
 * helper before it replaces a default, so one bad entry is logged and leaves the others
 * unaffected. The path and URI methods derive their results from the stored fields at each call
 * and thus follow whatever root and broker were loaded.
 */
#include "MapSync/MSSettings.h"

#include <sys/stat.h>

#include "Common/CMConfig.h"
#include "Common/log/CMLog.h"

namespace {

log4cplus::Logger Logger()
{
    return GetSubLogger("MapSync");
}

// A host name or a numeric address: letters, digits, '.', '-', ':' (IPv6)
// and '_' only, so that the server URI cannot be bent into another scheme,
// path or user part.
bool IsPlainHost(const std::string& strHost)
{
    if (strHost.empty() || strHost.size() > 253)
        return false;
    for (char c : strHost)
    {
        // Explicit ranges keep the test independent of the locale, and bytes outside ASCII fail
        // it. "user@host" is refused at '@' and "host/path" at '/'.
        const bool bOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '-' || c == ':' || c == '_';
        if (!bOk)
            return false;
    }
    return true;
}

bool IsPort(const std::string& strValue, int& iPort)
{
    // The digit test also refuses signs and blanks, and five digits at most keep std::stoi from
    // overflowing. "70000" gets past this line and fails the range below, with iPort already
    // changed, so callers use iPort only on true.
    if (strValue.empty() || strValue.size() > 5 || strValue.find_first_not_of("0123456789") != std::string::npos)
        return false;
    iPort = std::stoi(strValue);
    return iPort >= 1 && iPort <= 65535;
}

// A decimal number of at most 18 digits within nMin .. nMax.
bool IsNumberWithin(const std::string& strValue, unsigned long long nMin, unsigned long long nMax,
                    unsigned long long& nValue)
{
    // Eighteen digits always fit an unsigned long long, so std::stoull cannot throw here. As in
    // IsPort, nValue may hold a number out of range when the result is false.
    if (strValue.empty() || strValue.size() > 18 || strValue.find_first_not_of("0123456789") != std::string::npos)
        return false;
    nValue = std::stoull(strValue);
    return nValue >= nMin && nValue <= nMax;
}

}  // namespace

std::string MSSettings::ServerUri() const
{
    const bool bIpv6 = strBrokerHost.find(':') != std::string::npos;
    return "tcp://" + (bIpv6 ? "[" + strBrokerHost + "]" : strBrokerHost) + ":" + std::to_string(iBrokerPort);
}

std::string MSSettings::UpdateDirectory() const
{
    return strRootDirectory + "/mau/partial/zevra/hd/2";
}

std::string MSSettings::StateDirectory() const
{
    return strRootDirectory + "/state/";
}

std::string MSSettings::ProductDirectory() const
{
    return strRootDirectory + "/map/PRODUCT/TAVRIN/";
}

int MS_LoadSettings(const std::string& strFile, const std::string& strDefaultRoot, MSSettings& stSettings)
{
    // Drops whatever the caller's object held, so that nothing of an earlier load survives and
    // every early return leaves complete defaults.
    stSettings = MSSettings();
    stSettings.strRootDirectory = strDefaultRoot;
    struct stat st;
    if (stat(strFile.c_str(), &st) != 0)
    {
        LOG4CPLUS_INFO_FMT(Logger(), "map sync: no settings file %s; defaults used", strFile.c_str());
        return 0;
    }
    CMConfig config;
    try
    {
        // A directory or device is turned away before it is opened, by the same exception as an
        // unreadable file, so both end in the one handler below. stat follows symbolic links, so a
        // link to a regular file is accepted.
        if (!S_ISREG(st.st_mode))
            throw CMConfig::File_not_found(strFile);
        config.ReadFile(strFile, "=", "#");
    }
    catch (const CMConfig::File_not_found&)
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "map sync: settings file %s cannot be read; defaults used", strFile.c_str());
        return -1;
    }

    std::string strValue;
    // strValue is reused for one key after another; its content counts only when ReadInto returns
    // true.
    if (config.ReadInto(strValue, "BrokerHost"))
    {
        if (IsPlainHost(strValue))
            stSettings.strBrokerHost = strValue;
        else
            LOG4CPLUS_ERROR_FMT(Logger(), "map sync: BrokerHost \"%s\" in %s is no host name or address; %s used",
                                strValue.c_str(), strFile.c_str(), stSettings.strBrokerHost.c_str());
    }
    if (config.ReadInto(strValue, "BrokerPort"))
    {
        int iPort = 0;
        if (IsPort(strValue, iPort))
            stSettings.iBrokerPort = iPort;
        else
            LOG4CPLUS_ERROR_FMT(Logger(), "map sync: BrokerPort \"%s\" in %s is no port number; %d used",
                                strValue.c_str(), strFile.c_str(), stSettings.iBrokerPort);
    }
    if (config.ReadInto(strValue, "ConnectTimeout"))
    {
        unsigned long long nSeconds = 0;
        if (IsNumberWithin(strValue, 1, MSSettings::MAX_CONNECT_TIMEOUT_SECONDS, nSeconds))
            stSettings.iConnectTimeoutSeconds = static_cast<int>(nSeconds);
        else
            LOG4CPLUS_ERROR_FMT(Logger(),
                                "map sync: ConnectTimeout \"%s\" in %s is no number of seconds from 1 to %d; %d used",
                                strValue.c_str(), strFile.c_str(), MSSettings::MAX_CONNECT_TIMEOUT_SECONDS,
                                stSettings.iConnectTimeoutSeconds);
    }
    if (config.ReadInto(strValue, "MaxMessageBytes"))
    {
        unsigned long long nBytes = 0;
        // The upper bound of 1 << 30 also makes the cast to size_t lossless where size_t has 32
        // bits.
        if (IsNumberWithin(strValue, MSSettings::MIN_MESSAGE_BYTES, MSSettings::MAX_MESSAGE_BYTES, nBytes))
            stSettings.nMaxMessageBytes = static_cast<size_t>(nBytes);
        else
            LOG4CPLUS_ERROR_FMT(Logger(),
                                "map sync: MaxMessageBytes \"%s\" in %s is no number of bytes from %zu to %zu; "
                                "%zu used",
                                strValue.c_str(), strFile.c_str(), MSSettings::MIN_MESSAGE_BYTES,
                                MSSettings::MAX_MESSAGE_BYTES, stSettings.nMaxMessageBytes);
    }
    // nValue is a reference to the settings field, so an assignment through the constant table
    // changes stSettings itself, and the error line prints the default still in force.
    const struct
    {
        const char* szKey;
        size_t nMax;
        size_t& nValue;
        const char* szWhat;
    } bounds[] = {
        {"FailedMaxFiles", MSSettings::MAX_FAILED_FILES, stSettings.nFailedMaxFiles, "updates"},
        {"FailedMaxBytes", MSSettings::MAX_FAILED_BYTES, stSettings.nFailedMaxBytes, "bytes"},
    };
    for (const auto& bound : bounds)
    {
        unsigned long long nValue = 0;
        if (!config.ReadInto(strValue, bound.szKey))
            continue;
        // Zero is a valid bound here, unlike for the time-out and the message size. The largest
        // byte bound, 1099511627776, has 13 digits and so stays within the helper's limit of 18.
        if (IsNumberWithin(strValue, 0, bound.nMax, nValue))
            bound.nValue = static_cast<size_t>(nValue);
        else
            LOG4CPLUS_ERROR_FMT(Logger(), "map sync: %s \"%s\" in %s is no number of %s from 0 to %zu; %zu used",
                                bound.szKey, strValue.c_str(), strFile.c_str(), bound.szWhat, bound.nMax,
                                bound.nValue);
    }
    config.ReadInto(stSettings.strUserName, "UserName");
    config.ReadInto(stSettings.strPassword, "Password");
    // Any permission bit for group or others counts: mode 0640 leaves 040 under the mask and
    // warns, 0600 leaves nothing. It is only a warning; the password is still used.
    if (!stSettings.strPassword.empty() && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        LOG4CPLUS_WARN_FMT(Logger(), "map sync: settings file %s holds a password and is readable by others",
                           strFile.c_str());
    // An empty value keeps the default root without a log line, and the test also guards the
    // access to strValue[0] below.
    if (config.ReadInto(strValue, "RootDirectory") && !strValue.empty())
    {
        if (strValue[0] == '/')
        {
            // The directory methods append parts that begin with a slash, so trailing ones are
            // cut: "/data/nav//" becomes "/data/nav". The size test keeps a lone "/" from becoming
            // empty.
            while (strValue.size() > 1 && strValue.back() == '/')
                strValue.pop_back();
            stSettings.strRootDirectory = strValue;
        }
        else
            LOG4CPLUS_ERROR_FMT(Logger(), "map sync: RootDirectory \"%s\" in %s is not absolute; %s used",
                                strValue.c_str(), strFile.c_str(), stSettings.strRootDirectory.c_str());
    }
    return 0;
}
